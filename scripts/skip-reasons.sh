#!/bin/sh
# Prints why each skipped test of the last ctest run was skipped, from
# ctest's log: ctest itself lists a skipped test by name only.
# Usage: scripts/skip-reasons.sh BUILD/Testing/Temporary/LastTest.log
[ -r "$1" ] || exit 0
awk '
/^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; taking = 0; next }
/^<end of output>$/ { taking = 0; next }
# GoogleTest prints "FILE:LINE: Skipped", then the reason, then "[  SKIPPED ]".
/: Skipped$/ { taking = 1; next }
/^\[  SKIPPED \]/ { taking = 0; next }
taking && NF { reason = reason (reason == "" ? "" : " ") $0; next }
/^Skip regular expression found in output/ {
    if (!shown++) print "\nwhy they were skipped:"
    print "  " name ": " (reason == "" ? "(no reason given)" : reason)
}
' "$1"
