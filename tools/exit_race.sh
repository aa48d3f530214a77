#!/usr/bin/env bash
# Starts and ends the game N times (default 5000), several at once, with frame counts around the
# moment the remote-configuration request starts its HTTP worker; reports every run that exits
# non-zero or with a sanitizer report. Meant for the sanitizer build:
#   tools/exit_race.sh build-asan 5000
set -uo pipefail
build=${1:-build-asan}
runs=${2:-5000}
par=${PAR:-$(( $(nproc) / 2 > 1 ? $(nproc) / 2 : 1 ))}
bin="$(cd "$build" && pwd)/wordsight"
[ -x "$bin" ] || { echo "exit_race: no wordsight in $build" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export bin out
seq 1 "$runs" | xargs -P "$par" -I{} bash -c '
  i={}; d="$out/$i"; mkdir -p "$d"
  f=$(( i % 24 + 1 ))
  timeout 60 "$bin" --headless --frames "$f" --data-dir "$d/data" >/dev/null 2>"$d/err"; rc=$?
  if [ $rc -ne 0 ] || grep -q "Sanitizer\|runtime error" "$d/err"; then
    echo "run $i (--frames $f): exit $rc $(grep -m1 -o "ERROR: [A-Za-z]*Sanitizer: [a-z-]*\|runtime error.*" "$d/err")"
    touch "$out/bad-$i"
  fi
  rm -rf "$d"'
bad=$(find "$out" -name "bad-*" | wc -l)
echo "exit_race: $bad of $runs runs failed"
[ "$bad" -eq 0 ]
