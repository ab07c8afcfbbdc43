// The bash completion script, rendered from the command rows: the commands,
// each command's options, and what each option's value and each command's
// arguments are (ports, files, protocols, formats, fixed words).
#include "cli/Docs.h"
#include "cli/Help.h"
#include "ircode/formats/Format.h"
#include "sim/Signal.h"

namespace {

// What the script's value completer calls each kind; empty: nothing to offer.
std::string KindWord(EArgKind kind, const char* choices)
{
    switch (kind) {
    case EArgKind::Port: return "port";
    case EArgKind::File: return "file";
    case EArgKind::Protocol: return "protocol";
    case EArgKind::Format: return "format";
    case EArgKind::Signal: return "signal";
    case EArgKind::ProtocolThenWords: return "first:protocol";
    case EArgKind::Choice: return std::string("choice:") + (choices ? choices : "");
    default: return "";
    }
}

std::string OptionWords(std::span<const COptionSpec> options, bool withHelp)
{
    std::string words;
    for (const COptionSpec& option : options) {
        words += std::string(words.empty() ? "" : " ") + "--" + option.pszName;
        if (option.chShort) words += std::string(" -") + option.chShort;
    }
    if (withHelp) words += std::string(words.empty() ? "" : " ") + "--help -h";
    return words;
}

// ["scope --name"]=kind for every option that takes a value.
std::string ValueKinds(const std::string& scope, std::span<const COptionSpec> options)
{
    std::string rows;
    for (const COptionSpec& option : options) {
        if (!option.TakesValue()) continue;
        const std::string kind = KindWord(option.eArg, option.pszChoices);
        rows += "    [\"" + scope + " --" + option.pszName + "\"]=\"" + kind + "\"\n";
        if (option.chShort) rows += "    [\"" + scope + " -" + option.chShort + "\"]=\"" + kind + "\"\n";
    }
    return rows;
}

std::string FormatNames()
{
    std::string names;
    for (const ircode::CFormatRow* row : ircode::FormatTable())
        names += std::string(names.empty() ? "" : " ") + row->pszName;
    return names;
}

// The fixed part: finding the command and the option before the cursor, and
// offering values by kind. Protocol names come from the program itself, so a
// protocol file edited after installation is completed too; a program that
// cannot list them offers none.
constexpr const char* kFunctions = R"SCRIPT(
_irlearner_offer()
{
    local kind=$1 cur=$2 self=$3 before=${4:-0}
    case $kind in
    port)
        mapfile -t COMPREPLY < <(compgen -W "$(compgen -G '/dev/ttyS*'; compgen -G '/dev/ttyUSB*';
            compgen -G '/dev/ttyACM*'; compgen -G '/dev/serial/by-id/*')" -- "$cur") ;;
    file)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    protocol)
        # One name a line; names such as "Nova Pace" hold spaces, offered escaped.
        local name
        COMPREPLY=()
        while IFS= read -r name; do
            [[ -n $name && $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
        done < <("$self" --help-protocol-names 2>/dev/null) ;;
    format)
        mapfile -t COMPREPLY < <(compgen -W "$_irlearner_formats" -- "$cur") ;;
    signal)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -W "$_irlearner_signals" -- "$cur"; compgen -f -- "$cur") ;;
    first:*)
        # The kind holds for the first argument only (encode's protocol; its
        # parameters are the protocol's own).
        COMPREPLY=()
        [[ $before -eq 0 ]] && _irlearner_offer "${kind#first:}" "$cur" "$self" ;;
    choice:*)
        mapfile -t COMPREPLY < <(compgen -W "${kind#choice:}" -- "$cur") ;;
    *)
        COMPREPLY=() ;;
    esac
}

_irlearner()
{
    local cur=${COMP_WORDS[COMP_CWORD]} self=${COMP_WORDS[0]} command="" scope=global word i
    # The command is the first word that is neither a global option nor its
    # value; "--name=value" reaches here as three words, since bash breaks
    # words at "=".
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        -)
            ;;
        -*)
            if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                ((i += 2))
            elif [[ -n ${_irlearner_kinds["global $word"]+set} ]]; then
                ((i++))
            fi ;;
        *)
            command=$word
            scope=$word
            break ;;
        esac
    done

    local option=${COMP_WORDS[COMP_CWORD - 1]}
    if [[ $cur == = ]]; then
        cur=""
    elif [[ $option == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    # The global options go before or after the command.
    local key
    for key in "$scope $option" "global $option"; do
        if [[ $option == -* && -n ${_irlearner_kinds["$key"]+set} ]]; then
            _irlearner_offer "${_irlearner_kinds["$key"]}" "$cur" "$self"
            return
        fi
    done

    if [[ $cur == -* ]]; then
        local options=${_irlearner_options[global]}
        [[ $scope != global ]] && options+=" ${_irlearner_options[$scope]}"
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command || $command == help ]]; then
        [[ $command == help && $i -lt $((COMP_CWORD - 1)) ]] && return
        mapfile -t COMPREPLY < <(compgen -W "$_irlearner_commands" -- "$cur")
    else
        # The arguments before the cursor, less options and their values.
        local before=0 j
        for ((j = i + 1; j < COMP_CWORD; j++)); do
            word=${COMP_WORDS[j]}
            if [[ $word == -* ]]; then
                if [[ ${COMP_WORDS[j + 1]} == = ]]; then
                    ((j += 2))
                elif [[ -n ${_irlearner_kinds["$scope $word"]+set} || -n ${_irlearner_kinds["global $word"]+set} ]]; then
                    ((j++))
                fi
            else
                ((before++))
            fi
        done
        _irlearner_offer "${_irlearner_arguments[$command]}" "$cur" "$self" "$before"
    fi
}
complete -F _irlearner irlearner
)SCRIPT";

} // namespace

std::string BashCompletion()
{
    std::string out = "# bash completion for irlearner: made from the program's table of commands by\n"
                      "# `irlearner --help-completion` when it was built.\n\n";
    std::string commands = "help";
    for (const CCommand* command : Commands()) commands += std::string(" ") + command->pszName;
    out += "_irlearner_commands=\"" + commands + "\"\n";
    out += "_irlearner_formats=\"" + FormatNames() + "\"\n";
    std::string signals;
    for (const std::string& name : Signals::Names()) signals += (signals.empty() ? "" : " ") + name;
    out += "_irlearner_signals=\"" + signals + "\"\n";
    // -g: bash-completion sources this file inside a function.
    out += "declare -gA _irlearner_options=(\n    [global]=\"" + OptionWords(GlobalOptionSpecs(), false) + "\"\n";
    for (const CCommand* command : Commands())
        out += std::string("    [") + command->pszName + "]=\"" + OptionWords(command->options, true) + "\"\n";
    out += ")\ndeclare -gA _irlearner_kinds=(\n" + ValueKinds("global", GlobalOptionSpecs());
    for (const CCommand* command : Commands()) out += ValueKinds(command->pszName, command->options);
    out += ")\ndeclare -gA _irlearner_arguments=(\n";
    for (const CCommand* command : Commands())
        out += std::string("    [") + command->pszName + "]=\"" + KindWord(command->ePositional, nullptr) + "\"\n";
    return out + ")\n" + kFunctions;
}
