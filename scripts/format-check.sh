#!/bin/sh
# Checks that every tracked .cpp and .h file is laid out as .clang-format says.
# Usage: scripts/format-check.sh   (exit 1 and the list of files when one differs)
set -e
cd "$(dirname "$0")/.."
# The layout depends on the formatter's version; 14 is the one the tree is kept with.
FORMAT=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$FORMAT" ]; then
  echo "format-check: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
differ=""
for file in $(git ls-files '*.cpp' '*.h'); do
  "$FORMAT" --dry-run -Werror "$file" >/dev/null 2>&1 || differ="$differ $file"
done
if [ -n "$differ" ]; then
  echo "format-check: these files are not laid out as .clang-format says:" >&2
  for file in $differ; do echo "  $file" >&2; done
  echo "fix each with: $FORMAT -i FILE" >&2
  exit 1
fi
echo "format-check: $(git ls-files '*.cpp' '*.h' | wc -l) files laid out as .clang-format says"
