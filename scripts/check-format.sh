#!/usr/bin/env bash
# Checks C++ files against .clang-format without changing them; lists the files that differ and
# exits 1 if any do.
#   scripts/check-format.sh            every tracked .cpp/.h file
#   scripts/check-format.sh BASE       only files changed since the commit BASE (e.g. origin/main)
#   FIX=1 scripts/check-format.sh ...  formats those files in place instead
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (apt-get install clang-format)" >&2; exit 2; }
if [ $# -gt 0 ] && [ -n "$1" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$1" -- '*.cpp' '*.h')
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if [ "${FIX:-0}" = 1 ]; then
    clang-format -i "$f"
  elif ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done
if [ $bad -ne 0 ]; then
  echo "check-format: run FIX=1 scripts/check-format.sh ${1:-} to format these files" >&2
fi
exit $bad
