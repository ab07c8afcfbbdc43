#!/bin/bash
# The installed tree, tested as a host sees it: installed into a DESTDIR under
# one prefix and moved elsewhere before anything is built against it.
# Usage: InstallTest.sh BUILD_DIR WORK_DIR CHECK
#   stage               install and move the tree, check its layout
#   headers             each public header compiles alone; no internal one is installed
#   consumer-cmake      a host project built with find_package learns a key
#   consumer-pkgconfig  the same program built with pkg-config
#   manpage             man -l renders the page without warnings, every command and option in it
#   completion          bash completes commands, options and their values
set -euo pipefail
build=$(cd "$1" && pwd)
work=$2
check=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tree=$work/tree
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# The words of a list that start with $1.
starting() {
    tr ' ' '\n' | grep -- "^$1" | tr '\n' ' '
}
# The long options a help text lists, one a line ("  -o, --output FILE ...").
help_options() {
    grep -oE -- '^ +(-[a-zA-Z], +)?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+'
}

stage() {
    rm -rf "$work"
    mkdir -p "$work"
    DESTDIR=$work/destdir cmake --install "$build" --prefix /opt/irlearner >"$work/install.log"
    mv "$work/destdir/opt/irlearner" "$tree"
    rm -rf "$work/destdir"
    local libdir
    libdir=$(dirname "$(find "$tree" -name libirlearner.so.0 | head -1)")
    for file in bin/irlearner share/man/man1/irlearner.1 share/bash-completion/completions/irlearner \
        share/doc/irlearner/README.md share/irlearner/irlearner.irp include/irlearner/learner/IrLearner.h \
        "${libdir#"$tree"/}/cmake/irlearner/irlearnerConfig.cmake" "${libdir#"$tree"/}/pkgconfig/irlearner.pc"; do
        [[ -e $tree/$file ]] || fail "not installed: $file"
    done
    # The code library counts its binary interface apart from the driver's.
    local library soname
    for soname in libirlearner.so.0 libirplatform.so.0 libircode.so.1; do
        library=${soname%.so.*}
        [[ -L $libdir/$library.so && -L $libdir/$soname ]] || fail "$library.so links missing"
        [[ $(readelf -d "$libdir/$soname" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p') == "$soname" ]] ||
            fail "$library: SONAME is not $soname"
    done
    if [[ -e $build/lirc/plugins/irlearner.so ]]; then
        local plugin
        plugin=$(find "$tree" -path '*/lirc/plugins/irlearner.so')
        [[ -n $plugin ]] || fail "the LIRC plugin was built but not installed"
        # LIRC's own loader finds the driver in it and the libraries beside the moved tree.
        if command -v lirc-lsplugins >/dev/null; then
            local listed
            listed=$(env -u LD_LIBRARY_PATH lirc-lsplugins -q -U "$(dirname "$plugin")" 2>&1)
            grep -Eq '^irlearner +[a-zA-Z-]*s' <<<"$listed" && ! grep -Eq '^irlearner +[a-zA-Z-]*F' <<<"$listed" ||
                fail "LIRC cannot load the installed plugin: $listed"
        fi
    fi
    # The moved tree runs without help from the environment.
    [[ $(env -u LD_LIBRARY_PATH "$tree/bin/irlearner" --version) == "irlearner "* ]] || fail "installed irlearner does not run"
}

headers() {
    local list=$work/headers.txt
    (cd "$tree/include" && find irlearner -name '*.h' | sort) >"$list"
    [[ -s $list ]] || fail "no headers installed"
    # Internals of their libraries, which a host must not be able to include.
    if grep -E '^irlearner/(capture|transmit|firmware|resources|sim|cli|tests)/|/(FormatRows|TextScan|NamedBlocks|KeySignal|Irp|IrpDecode|IrpRender|IrpShape|ProtocolFile|SerialPort|FileReplace|Resources|RepeatSearch|Assembly)\.h$' "$list"; then
        fail "internal headers installed (above)"
    fi
    if grep -l '#include "' $(sed "s|^|$tree/include/|" "$list"); then
        fail "installed headers with includes that resolve only in the source tree (above)"
    fi
    # One translation unit per header, with nothing before it, under each
    # compiler a host may use.
    local compiler
    for compiler in g++ clang++; do
        command -v $compiler >/dev/null || continue
        xargs -P 8 -I{} sh -c 'printf "#include <%s>\n" "$1" |
            $3 -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Werror -fsyntax-only -I"$2" -x c++ - ||
            { echo "does not compile alone with $3: $1" >&2; exit 255; }' _ {} "$tree/include" $compiler <"$list"
    done
}

# Learns a key from a simulated learner on a pseudo-terminal, first with the
# installed command (the reference) and then with the consumer program.
learn_with() {
    local program=$1 irlearner=$tree/bin/irlearner profile=$work/$2.ini port="" pid line
    "$irlearner" --profile "$profile" prefs reset >/dev/null
    coproc SIM { exec "$irlearner" --quiet sim --signal nec --press-after 0.2 </dev/null; }
    pid=$SIM_PID
    trap 'kill $pid 2>/dev/null || true' EXIT
    read -r -t 10 port <&"${SIM[0]}" || fail "the simulator printed no port"
    local reference
    reference=$("$irlearner" --profile "$profile" --port "$port" --quiet learn --format pronto)
    local output
    output=$(env -u LD_LIBRARY_PATH -u IRLEARNER_PROTOCOLS IRLEARNER_COM1="$port" "$program" "$profile") || fail "$program failed: $output"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    trap - EXIT
    echo "$output"
    grep -qx 'type: 2' <<<"$output" || fail "not detected as type 2"
    grep -qx 'version: .*' <<<"$output" || fail "no version lines"
    grep -qx 'status: 100' <<<"$output" || fail "learning did not succeed"
    grep -qx "pronto: $reference" <<<"$output" || fail "learned '$(grep pronto <<<"$output")', the command learned '$reference'"
    [[ $reference == "0000 006D "* ]] || fail "the reference is no NEC code at 38 kHz: $reference"
    # The installed library finds the protocol file from its own folder.
    grep -qx 'protocol: NEC1' <<<"$output" || fail "decoded as '$(grep protocol <<<"$output")', not NEC1"
}

consumer_cmake() {
    local dir=$work/consumer-cmake
    rm -rf "$dir"
    cmake -S "$source_dir/tests/install/consumer" -B "$dir" -G Ninja -DCMAKE_PREFIX_PATH="$tree" \
        -DCMAKE_BUILD_TYPE=Release >"$work/consumer-cmake.log" || { cat "$work/consumer-cmake.log"; fail "configure"; }
    cmake --build "$dir" >>"$work/consumer-cmake.log" || { cat "$work/consumer-cmake.log"; fail "build"; }
    learn_with "$dir/learn-once" cmake
}

consumer_pkgconfig() {
    local dir=$work/consumer-pkgconfig pc
    pc=$(dirname "$(find "$tree" -name irlearner.pc | head -1)")
    mkdir -p "$dir"
    export PKG_CONFIG_LIBDIR=$pc PKG_CONFIG_PATH=""
    [[ $(pkg-config --modversion irlearner) == "$(sed -n 's/^Version: //p' "$pc/irlearner.pc")" ]] || fail "pkg-config"
    # shellcheck disable=SC2046
    c++ -std=c++20 -Wall -Wextra -Werror "$source_dir/tests/install/consumer/LearnOnce.cpp" -o "$dir/learn-once" \
        $(pkg-config --cflags --libs irlearner) -Wl,-rpath,"$(pkg-config --variable=libdir irlearner)"
    learn_with "$dir/learn-once" pkgconfig
}

manpage() {
    local page=$tree/share/man/man1/irlearner.1 text=$work/man.txt
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$text")
    [[ -z $warnings ]] || fail "man -l warns: $warnings"
    warnings=$(groff -ww -z -man "$page" 2>&1)
    [[ -z $warnings ]] || fail "groff warns: $warnings"
    # Every command and every option that --help shows is in the page.
    local irlearner=$tree/bin/irlearner command option options=0
    for command in $("$irlearner" --help | sed -n '/^commands:/,/^$/s/^  \([a-z]*\) .*/\1/p'); do
        grep -qx "   $command" "$text" || fail "no section for command $command"
        for option in $("$irlearner" "$command" --help | help_options); do
            grep -qE -- "^       (-[a-zA-Z], )?$option\b" "$text" || fail "$command: option $option not in the page"
            options=$((options + 1))
        done
    done
    for option in $("$irlearner" --help | sed -n '/^global options/,/^$/p' | help_options); do
        grep -q -- "$option\b" "$text" || fail "global option $option not in the page"
        options=$((options + 1))
    done
    [[ $options -gt 10 ]] || fail "only $options options found in the help texts"
    # Each form of a command is a synopsis line of its own.
    [[ $(grep -cE '^       irlearner encode ' "$text") == 3 ]] || fail "encode's three forms (protocol, .ir protocol, --irp) are not three synopsis lines"
    # An option's help is filled into one paragraph: a further line that starts
    # a sentence must follow one that ends a sentence, or they run together.
    local runon
    for command in $("$irlearner" --help | sed -n '/^commands:/,/^$/s/^  \([a-z]*\) .*/\1/p'); do
        runon=$("$irlearner" "$command" --help | awk '/^ +(-[a-zA-Z], +)?--[a-z]/ { inside = 1 } /^$/ { inside = 0 }
            inside && previous ~ /[a-z0-9)]$/ && /^ {20,}[A-Z][a-z]/ { print previous " / " $0 } { previous = $0 }')
        [[ -z $runon ]] || fail "$command: an option's help runs into the next sentence: $runon"
    done
    # What the command reads from its environment and keeps on disk.
    for word in IRLEARNER_COM IRLEARNER_PROFILE IRLEARNER_TRACE IRLEARNER_PROTOCOLS XDG_CONFIG_HOME XDG_STATE_HOME \
        irlearner/irlearner.ini irlearner/toggles; do
        sed -n '/^ENVIRONMENT/,/^NOTES/p' "$text" | grep -q -- "$word" || fail "ENVIRONMENT and FILES do not name $word"
    done
}

completion() {
    local script=$tree/share/bash-completion/completions/irlearner files=$work/files
    mkdir -p "$files/sub"
    touch "$files/code.hex" "$files/code.json"
    local commands ports formats detect_options protocols_n global learn_options
    global=$("$tree/bin/irlearner" --help | sed -n '/^global options/,/^$/p' | help_options | tr '\n' ' ')
    learn_options=$("$tree/bin/irlearner" learn --help | help_options | tr '\n' ' ')
    protocols_n=$("$tree/bin/irlearner" protocols | sed -n 's/^\(NE[^ =]*\) *=.*/\1/p' | tr '\n' ' ')
    [[ $protocols_n == *NEC1* ]] || fail "irlearner protocols lists no NEC protocols"
    detect_options="--help $("$tree/bin/irlearner" detect --help | help_options | tr '\n' ' ')"
    detect_options+=" $(starting -- <<<"$global")"
    formats=$("$tree/bin/irlearner" convert --list | sed -n 's/^\([a-z0-9-][a-z0-9-]*\) .*/\1/p' | tr '\n' ' ')
    [[ -n $formats ]] || fail "convert --list names no formats"
    commands="help $("$tree/bin/irlearner" --help | sed -n '/^commands:/,/^$/s/^  \([a-z]*\) .*/\1/p' | tr '\n' ' ')"
    ports=$(compgen -G '/dev/ttyS*'; compgen -G '/dev/ttyUSB*'; compgen -G '/dev/ttyACM*'; compgen -G '/dev/serial/by-id/*' || true)
    # As after installation: the command on the PATH, the script sourced.
    export PATH=$tree/bin:$PATH
    # shellcheck disable=SC1090
    source "$script"
    [[ $(complete -p irlearner) == "complete -F _irlearner irlearner" ]] || fail "complete -p: $(complete -p irlearner)"
    # The words as bash splits them ("--to=j" is "--to" "=" "j"), the cursor
    # on the last | what is offered.
    local cases=(
        "irlearner |$commands"
        "irlearner de|$(starting de <<<"$commands")"
        "irlearner protocols NE|$protocols_n"
        "irlearner --p|$(starting --p <<<"$global")"
        "irlearner --port |$ports"
        "irlearner --port =|$ports"
        "irlearner --quiet --port 3 le|learn"
        "irlearner learn --f|$(starting --f <<<"$learn_options")"
        "irlearner learn --format |text json pronto"
        "irlearner learn --format = js|json"
        "irlearner learn --output $files/c|$files/code.hex $files/code.json"
        "irlearner --trace $files/s|$files/sub"
        "irlearner send $files/code.|$files/code.hex $files/code.json"
        "irlearner sim --type |1 2"
        "irlearner sim --signal nec|nec nec-single $(compgen -f nec || true)"
        "irlearner sim --signal $files/code.|$files/code.hex $files/code.json"
        "irlearner encode NE|$protocols_n"
        "irlearner encode --format json NE|$protocols_n"
        "irlearner encode NEC1 |"
        "irlearner encode NEC1 D=4 F|"
        "irlearner learn --port |$ports"
        "irlearner learn --prof|--profile"
        "irlearner convert $files/code.json --to |$formats"
        "irlearner convert --from =|$formats"
        "irlearner show $files/code.j|$files/code.json"
        "irlearner detect --|$detect_options"
        "irlearner help |$commands"
        "irlearner help learn |"
        "irlearner detect |"
    )
    local row words expected got
    for row in "${cases[@]}"; do
        words=${row%%|*}
        expected=$(tr ' ' '\n' <<<"${row#*|}" | sed '/^$/d' | sort | tr '\n' ' ')
        read -r -a COMP_WORDS <<<"$words"
        [[ $words == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        # As bash runs a completion: without errexit (compopt fails outside one).
        set +e
        _irlearner
        set -e
        got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
        [[ $got == "$expected" ]] || fail "'$words': offered '$got', expected '$expected'"
    done
    # Protocol names come from the installed program; one that cannot list
    # them offers nothing and says nothing.
    # Offered as the shell would take them: "Nova Pace" as Nova\ Pace.
    expected=$("$tree/bin/irlearner" --help-protocol-names | while IFS= read -r name; do printf '%q\n' "$name"; done |
        sort | tr '\n' ' ')
    [[ $expected == *'Nova\ Pace '* ]] || fail "the installed program lists no protocol name with a space: '$expected'"
    [[ $expected == *"NEC1 "* ]] || fail "the installed program lists no protocols: '$expected'"
    COMPREPLY=()
    set +e
    _irlearner_offer protocol "" "$tree/bin/irlearner"
    set -e
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    [[ $got == "$expected" ]] || fail "protocols: offered '$got', expected '$expected'"
    got=$(_irlearner_offer protocol "" /nonexistent/irlearner 2>&1; printf '%s' "${COMPREPLY[*]}")
    [[ -z $got ]] || fail "a missing program: '$got'"
}

case $check in
stage) stage ;;
headers) headers ;;
consumer-cmake) consumer_cmake ;;
consumer-pkgconfig) consumer_pkgconfig ;;
manpage) manpage ;;
completion) completion ;;
*) fail "unknown check $check" ;;
esac
