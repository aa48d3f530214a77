#!/usr/bin/env bash
# Runs every benchmark, then the two whole-program measurements:
#   start-up  wordsight --headless --frames 1 against bare_sdl --headless (median of RUNS
#             interleaved runs each; also the stages wordsight reports, and hyperfine's figures
#             when it is installed); target <= 1.5x
#   idle      processor time of the idle window over IDLE_SECONDS under Xvfb, from /proc/<pid>/stat
#             utime+stime; target < 1% of one core
#   animated  bench/window_cpu.py: the tutorial ring, a tile tap and home -> game in a window
# Usage: bench/run.sh [build-dir]   (environment: RUNS=21 IDLE_SECONDS=10 IDLE_SETTLE=8 SKIP_GBENCH=1
#        BASELINE=older/wordsight)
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
# Whole runs of each program, interleaved (so drift on a busy machine hits all alike), timed from
# spawn to exit. "first run" starts on the privacy screen (its data folder never accepts it);
# "returning player" on the home screen with the level's pictures (privacy accepted once, by a
# script); both keep their data folder, and so their start-up cache, from run to run. "new data
# folder" is the very first start after installing: no store, no start-up cache. The first is the
# one held to the target. Then the stages inside wordsight from its own
# WS_TRACE_STARTUP readout, and hyperfine's view of the main pair when it is installed.
echo "== start-up to first frame (headless, $RUNS runs each, interleaved, median)"
"$WS" --headless --frames 1 --data-dir "$tmp/data" >/dev/null 2>&1 || { echo "run.sh: wordsight --headless failed" >&2; exit 1; }
printf 'wait 1 frame\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1 frame\n' >"$tmp/accept.txt"
"$WS" --headless --script "$tmp/accept.txt" --data-dir "$tmp/returning" >/dev/null 2>&1 ||
  echo "run.sh: could not accept the privacy terms for the returning-player runs (the UI may have changed)" >&2
python3 - "$RUNS" "$tmp" "$WS" "$BARE" <<'EOF'
import os, shutil, statistics, subprocess, sys, time
runs, tmp, ws, bare = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
cmds = {  # label: command; the first is the one held to the target
    "wordsight (first run)": [ws, "--headless", "--frames", "1", "--data-dir", tmp + "/data"],
    "wordsight (returning player)": [ws, "--headless", "--frames", "1", "--data-dir", tmp + "/returning"],
    "wordsight (new data folder)": [ws, "--headless", "--frames", "1", "--data-dir", tmp + "/fresh"],
    "wordsight --demo (engine only)": [ws, "--headless", "--demo", "--frames", "1", "--data-dir", tmp + "/demo"],
    "wordsight --help (loading only)": [ws, "--help"],
    "bare SDL": [bare, "--headless"],
}
null = os.open(os.devnull, os.O_WRONLY)
def once(cmd):
    if cmd is cmds.get("wordsight (new data folder)"):
        shutil.rmtree(tmp + "/fresh", ignore_errors=True)  # not timed
    t = time.perf_counter()
    pid = os.posix_spawn(cmd[0], cmd, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status = os.waitpid(pid, 0)
    if status != 0:
        sys.exit(f"run.sh: {' '.join(cmd)} failed ({status})")
    return time.perf_counter() - t
for _ in range(3):  # warm the file cache
    for c in cmds.values(): once(c)
times = {k: [] for k in cmds}
for _ in range(runs):
    for k, c in cmds.items(): times[k].append(once(c))
base = statistics.median(times["bare SDL"])
for label, t in times.items():
    m = statistics.median(t)
    print(f"{label:34s} {m*1000:6.1f} ms  {m/base:4.2f}x bare SDL   (min {min(t)*1000:5.1f} ms)")
ratio = statistics.median(times["wordsight (first run)"]) / base
print(f"start-up ratio {ratio:.2f}x ({'within' if ratio <= 1.5 else 'ABOVE'} the 1.5x target)")

# To the first present itself, without the exit: wordsight reports it against the launch time it
# is given (WS_TRACE_STARTUP=<ns>), bare_sdl prints the time just after its present.
def toPresent(cmd, isBare):
    r, w = os.pipe()
    env = dict(os.environ)
    t0 = time.time_ns()
    if not isBare:
        env["WS_TRACE_STARTUP"] = str(t0)
    fa = [(os.POSIX_SPAWN_DUP2, w, 1 if isBare else 2), (os.POSIX_SPAWN_DUP2, null, 2 if isBare else 1)]
    pid = os.posix_spawn(cmd[0], cmd, env, file_actions=fa)
    os.close(w)
    with os.fdopen(r) as f:
        out = f.read()
    os.waitpid(pid, 0)
    for line in out.splitlines():
        if isBare and line.startswith("presented "):
            return (int(line.split()[1]) - t0) / 1e9
        if not isBare and line.endswith("first frame presented"):
            return float(line.split()[1]) / 1e3
    sys.exit(f"run.sh: {' '.join(cmd)} did not report its first present")
present = {"wordsight (first run)": (cmds["wordsight (first run)"], False),
           "wordsight (returning player)": (cmds["wordsight (returning player)"], False),
           "bare SDL": ([bare, "--headless", "--print-present"], True)}
ptimes = {k: [] for k in present}
for _ in range(runs):
    for k, (c, b) in present.items(): ptimes[k].append(toPresent(c, b))
pbase = statistics.median(ptimes["bare SDL"])
print("  to the first present (launch to present, no exit):")
for label, t in ptimes.items():
    m = statistics.median(t)
    print(f"  {label:32s} {m*1000:6.1f} ms  {m/pbase:4.2f}x bare SDL")

# Stages as wordsight reports them: ms since the process started, medians.
for label in ("wordsight (first run)", "wordsight (returning player)"):
    stages = {}
    for _ in range(max(5, runs // 2)):
        p = subprocess.run(cmds[label], env=dict(os.environ, WS_TRACE_STARTUP="1"), stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        for line in p.stderr.splitlines():
            if line.startswith("startup:"):
                f = line.split()
                stages.setdefault(" ".join(f[6:]), []).append(float(f[1]))  # after "(thread N ms)"
    print(f"  {label}: " + ", ".join(f"{k} {statistics.median(v):.1f}" for k, v in stages.items()))
EOF
if command -v hyperfine >/dev/null; then
  echo "== the same with hyperfine (one program after the other)"
  hyperfine -N --warmup 3 --runs "$RUNS" --style basic \
    "$WS --headless --frames 1 --data-dir $tmp/data" "$BARE --headless" 2>&1 | grep -E "Benchmark|Time|Range"
fi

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

# --- animated window under Xvfb: the tutorial ring, a tile tap, home -> game ---
# BASELINE=path/to/an/older/wordsight measures it side by side.
if command -v Xvfb >/dev/null; then
  python3 bench/window_cpu.py "$BUILD" ${BASELINE:+"$BASELINE"}
else
  echo "animated window: skipped (Xvfb not installed: apt-get install xvfb)"
fi
