#!/usr/bin/env bash
# Runs every benchmark, then the two whole-program measurements:
#   start-up  wordsight --headless --frames 1 against bare_sdl --headless (median of RUNS runs
#             each; hyperfine when installed, else a timing loop in Python); target <= 1.5x
#   idle      processor time of the idle window over IDLE_SECONDS under Xvfb, from /proc/<pid>/stat
#             utime+stime; target < 1% of one core
# Usage: bench/run.sh [build-dir]   (environment: RUNS=21 IDLE_SECONDS=10 IDLE_SETTLE=8 SKIP_GBENCH=1)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${RUNS:-21}
IDLE_SECONDS=${IDLE_SECONDS:-10}
# The game's first screen fades in over its first six seconds; idle starts after that.
IDLE_SETTLE=${IDLE_SETTLE:-8}
WS="$BUILD/wordsight"
BARE="$BUILD/bench/bare_sdl"
for f in "$WS" "$BARE"; do
  [ -x "$f" ] || { echo "run.sh: $f is not built (make bench builds it)" >&2; exit 1; }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

# --- Google Benchmark executables ---
if [ -z "${SKIP_GBENCH:-}" ]; then
  for b in "$BUILD"/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 2>/dev/null
  done
fi

# --- start-up to the first presented frame, headless ---
echo "== start-up to first frame (headless, $RUNS runs each, median)"
"$WS" --headless --frames 1 --data-dir "$tmp/data" >/dev/null 2>&1 || { echo "run.sh: wordsight --headless failed" >&2; exit 1; }
python3 - "$RUNS" "$tmp" "$WS" "$BARE" <<'EOF'
import json, shutil, statistics, subprocess, sys, time
runs, tmp, ws, bare = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
data = tmp + "/data"
cmds = {  # label: command; the first is the one held to the target
    "wordsight": [ws, "--headless", "--frames", "1", "--data-dir", data],
    "wordsight --demo (engine only)": [ws, "--headless", "--demo", "--frames", "1", "--data-dir", data],
    "wordsight --help (loading only)": [ws, "--help"],
    "bare SDL": [bare, "--headless"],
}
medians = {}
if shutil.which("hyperfine"):
    out = tmp + "/hyperfine.json"
    subprocess.run(["hyperfine", "-N", "--warmup", "3", "--runs", str(runs), "--export-json", out]
                   + [" ".join(c) for c in cmds.values()], stdout=subprocess.DEVNULL, check=True)
    for label, r in zip(cmds, json.load(open(out))["results"]):
        medians[label] = r["median"]
else:
    def once(cmd):
        t = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return time.perf_counter() - t
    for _ in range(3):  # warm the file cache
        for c in cmds.values(): once(c)
    times = {k: [] for k in cmds}
    for _ in range(runs):  # interleaved, so drift hits all alike
        for k, c in cmds.items(): times[k].append(once(c))
    medians = {k: statistics.median(v) for k, v in times.items()}
base = medians["bare SDL"]
for label, m in medians.items():
    print(f"{label:34s} {m*1000:6.1f} ms  {m/base:4.2f}x bare SDL")
ratio = medians["wordsight"] / base
print(f"start-up ratio {ratio:.2f}x ({'within' if ratio <= 1.5 else 'ABOVE'} the 1.5x target)")
EOF

# --- idle window under Xvfb ---
idle() {  # label, extra wordsight arguments...
  local label=$1; shift
  if ! command -v Xvfb >/dev/null; then
    echo "$label: skipped (Xvfb not installed: apt-get install xvfb)"
    return
  fi
  : >"$tmp/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  local xpid=$!
  pids+=("$xpid")
  local display="" i
  for i in $(seq 100); do  # Xvfb writes its display number once it accepts clients
    display=$(tr -d '[:space:]' <"$tmp/display")
    [ -n "$display" ] && break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "$label: skipped (Xvfb did not start)"
    return
  fi
  DISPLAY=":$display" SDL_AUDIODRIVER=dummy "$WS" --data-dir "$tmp/data" "$@" >"$tmp/ws.log" 2>&1 &
  local wpid=$!
  pids+=("$wpid")
  sleep "$IDLE_SETTLE"  # start-up and its animations are not idle time
  local hz a b
  hz=$(getconf CLK_TCK)
  a=$(awk '{print $14 + $15}' "/proc/$wpid/stat" 2>/dev/null || true)
  sleep "$IDLE_SECONDS"
  b=$(awk '{print $14 + $15}' "/proc/$wpid/stat" 2>/dev/null || true)
  if [ -z "$a" ] || [ -z "$b" ]; then
    wait "$wpid" 2>/dev/null; local rc=$?
    echo "$label: wordsight ended early (exit $rc); its last lines:"
    tail -5 "$tmp/ws.log" | sed 's/^/    /'
    kill "$xpid" 2>/dev/null || true
    return
  fi
  kill "$wpid" "$xpid" 2>/dev/null || true
  wait "$wpid" "$xpid" 2>/dev/null || true
  python3 -c "
t = ($b - $a) / $hz
pct = 100 * t / $IDLE_SECONDS
print(f'$label: {t*1000:.0f} ms of processor time in $IDLE_SECONDS s = {pct:.2f}% of one core ' +
      ('(within' if pct < 1 else '(ABOVE') + ' the 1% target)')"
}
echo "== idle window, ${IDLE_SECONDS} s under Xvfb"
idle "demo scene" --demo
idle "default scene"
