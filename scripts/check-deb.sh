#!/bin/sh
# Checks the Debian package that `make package` built: its file list, its
# dependencies and control files, and lintian's verdict (the tags that
# remain are listed in scripts/lintian-expected, each with its reason).
# Usage: scripts/check-deb.sh irlearner_VERSION_ARCH.deb
set -eu
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() {
    echo "check-deb: $*" >&2
    exit 1
}
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for want in /usr/bin/irlearner \
    /usr/lib/$multiarch/libirlearner.so.0 /usr/lib/$multiarch/libircode.so.1 /usr/lib/$multiarch/libirplatform.so.0 \
    /usr/lib/$multiarch/libirlearner.so /usr/lib/$multiarch/pkgconfig/irlearner.pc \
    /usr/lib/$multiarch/cmake/irlearner/irlearnerConfig.cmake /usr/include/irlearner/learner/IrLearner.h \
    /usr/share/man/man1/irlearner.1.gz /usr/share/bash-completion/completions/irlearner /usr/share/irlearner/irlearner.irp \
    /usr/share/doc/irlearner/copyright /usr/share/doc/irlearner/changelog.Debian.gz; do
    echo "$files" | grep -qx -- "$want" || fail "missing $want"
done
if dpkg -s liblirc-dev >/dev/null 2>&1 && [ -e "$(dirname "$deb")/lirc/plugins/irlearner.so" ]; then
    echo "$files" | grep -qx "/usr/lib/$multiarch/lirc/plugins/irlearner.so" || fail "missing the LIRC plugin"
    dpkg-deb -f "$deb" Depends | grep -q liblirc || fail "the plugin's LIRC library is not a dependency"
fi
if echo "$files" | grep -E '^/usr/(local|src)/|/include/irlearner/(capture|transmit|firmware|resources|sim|cli)/'; then
    fail "files that do not belong in the package (above)"
fi

# Unpacked anywhere, the command runs on the package's own libraries and
# finds the package's protocol file.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
version=$(env -u LD_LIBRARY_PATH "$unpacked/usr/bin/irlearner" --version) || fail "the packaged command does not run"
[ "$version" = "irlearner $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')" ] || fail "version: $version"
env -u LD_LIBRARY_PATH -u IRLEARNER_PROTOCOLS "$unpacked/usr/bin/irlearner" --help-protocol-names | grep -qx NEC1 ||
    fail "the packaged library does not find the packaged protocol file"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libc6 (>=' || fail "no versioned libc6 dependency from the libraries"
echo "$depends" | grep -q 'libstdc++6 (>=' || fail "no libstdc++6 dependency"
if echo "$depends" | grep -q 'irlearner'; then fail "depends on itself: $depends"; fi
[ "$(dpkg-deb -f "$deb" Recommends)" = lirc ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed -n 's|^\./\(..*\)|\1|p' | sort | tr '\n' ' ')
[ "$control" = "control md5sums shlibs triggers " ] || fail "control files: $control (no maintainer scripts wanted)"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' || fail "no ldconfig trigger"

if ! command -v lintian >/dev/null 2>&1; then
    fail "lintian is not installed (scripts/setup.sh lintian)"
fi
# lintian exits 1 when it finds tags and 2 when it could not run.
status=0
report=$(lintian -I --no-tag-display-limit "$deb" 2>&1) || status=$?
echo "$report"
[ "$status" -le 1 ] || fail "lintian did not run (status $status)"
tags=$(echo "$report" | sed -n 's/^[EWIPX]: irlearner[^:]*: \([a-z0-9-]*\).*/\1/p' | sort -u)
unexpected=$(echo "$tags" | grep -vxF -f "$here/lintian-expected" || true)
[ -z "$unexpected" ] || fail "lintian tags not accounted for: $unexpected"
echo "check-deb: $(basename "$deb") is as expected"
