#!/usr/bin/env bash
# Start-up of several builds side by side: each build's wordsight (headless, first run on the
# privacy screen and returning player on the home screen, data folders kept so their start-up
# cache serves) and the bare SDL program, round robin, RUNS times each. Two times per run, both
# from spawn: to the first presented frame (wordsight's WS_TRACE_STARTUP mark, bare SDL's
# --print-present) and to exit; and the main thread's processor time to that frame (exec and the
# library loading included), which a busy machine disturbs far less than the wall clock. Medians
# and the ratios to bare SDL from the same rounds: compare ratios, not times. With COUNT=1 it also counts the first
# run's instructions under callgrind (repeatable whatever the load).
# Usage: bench/startup_compare.sh BUILD [BUILD...]   (environment: RUNS=31 COUNT=1)
#   e.g. bench/startup_compare.sh /tmp/wt-old/build build
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-31}
[ $# -ge 1 ] || { echo "usage: $0 BUILD [BUILD...]" >&2; exit 2; }
for b in "$@"; do
  [ -x "$b/wordsight" ] || { echo "startup_compare.sh: $b/wordsight is not built" >&2; exit 1; }
done
BARE="${@: -1}/bench/bare_sdl"  # the last build's: the newest, when older ones come first
[ -x "$BARE" ] || { echo "startup_compare.sh: $BARE is not built" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "== start-up, headless, $RUNS rounds (load: $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$RUNS" "$tmp" "$BARE" "$@" <<'EOF'
import math, os, statistics, subprocess, sys, time
runs, tmp, bare, builds = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
null = os.open(os.devnull, os.O_WRONLY)
def run(cmd):
    """(seconds to the first presented frame, seconds to exit), both from spawn."""
    env = dict(os.environ)
    r, w = os.pipe()
    t = time.perf_counter()
    spawned = time.time_ns()
    env["WS_TRACE_STARTUP"] = str(spawned)
    pid = os.posix_spawn(cmd[0], cmd, env,
                         file_actions=[(os.POSIX_SPAWN_DUP2, w, 1), (os.POSIX_SPAWN_DUP2, w, 2),
                                       (os.POSIX_SPAWN_CLOSE, r)])
    os.close(w)
    out = b""
    while chunk := os.read(r, 65536):
        out += chunk
    os.close(r)
    _, status = os.waitpid(pid, 0)
    total = time.perf_counter() - t
    if status != 0:
        sys.exit(f"startup_compare.sh: {' '.join(cmd)} failed ({status})")
    frame = cpu = None
    for line in out.decode(errors="replace").splitlines():
        f = line.split()
        if line.startswith("presented "):  # bare SDL: realtime and thread-time nanoseconds after its first present
            frame, cpu = (int(f[1]) - spawned) * 1e-9, int(f[2]) * 1e-9 if len(f) > 2 else float("nan")
        elif line.startswith("startup:") and line.endswith("first frame presented"):
            # "startup: W ms  (thread T ms)  first frame presented", W since the spawn given above
            # (builds before the thread time was traced: no processor time)
            frame, cpu = float(f[1]) * 1e-3, float(f[4]) * 1e-3 if f[3] == "(thread" else float("nan")
    if frame is None:
        sys.exit(f"startup_compare.sh: {' '.join(cmd)} reported no presented frame")
    return frame, total, cpu
cmds = {}
for i, b in enumerate(builds):
    ws = os.path.join(b, "wordsight")
    first, back = f"{tmp}/first{i}", f"{tmp}/back{i}"
    # Privacy accepted once, by a script, for the returning player.
    with open(f"{tmp}/accept.txt", "w") as f:
        f.write("wait 1 frame\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 1 frame\n")
    subprocess.run([ws, "--headless", "--script", f"{tmp}/accept.txt", "--data-dir", back],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    cmds[f"{b} first run"] = [ws, "--headless", "--frames", "1", "--data-dir", first]
    cmds[f"{b} returning"] = [ws, "--headless", "--frames", "1", "--data-dir", back]
cmds["bare SDL"] = [bare, "--headless", "--print-present"]
for _ in range(3):  # file cache and start-up caches warm
    for c in cmds.values(): run(c)
times = {k: [] for k in cmds}
for _ in range(runs):
    for k, c in cmds.items(): times[k].append(run(c))
for which, label in ((0, "to the first presented frame"), (1, "to exit"),
                     (2, "main thread's processor time to the first presented frame (steadier under load)")):
    print(f"-- {label}")
    series = {k: [t[which] for t in v] for k, v in times.items()}
    series = {k: t for k, t in series.items() if not any(math.isnan(x) for x in t)}
    if "bare SDL" not in series:
        continue
    base = statistics.median(series["bare SDL"])
    for k, t in series.items():
        m = statistics.median(t)
        # Ratio of each round to that round's bare SDL, then the median: drift hits both alike.
        rr = statistics.median(a / b for a, b in zip(t, series["bare SDL"]))
        print(f"{k:52s} {m*1000:6.2f} ms  {m/base:5.2f}x (per-round median {rr:4.2f}x)  min {min(t)*1000:6.2f}")
if os.environ.get("COUNT") == "1":
    print("== instructions (callgrind, whole process, all threads; first run, cache warm)")
    for k, c in cmds.items():
        if "returning" in k: continue
        exe = c[0]
        # Debug information split into .dwo files trips valgrind 3.19: count a stripped copy.
        plain = f"{tmp}/exe"
        subprocess.run(["objcopy", "--strip-debug", exe, plain], check=True)
        out = f"{tmp}/cg.out"
        p = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", plain] + c[1:],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        total = [l for l in p.stderr.splitlines() if "refs:" in l]
        frame = subprocess.run(["callgrind_annotate", "--inclusive=yes", out], capture_output=True, text=True).stdout
        parts = {}
        for line in frame.splitlines():
            for name in ("eng::App::run(", "ws::app::runProgram(", "eng::ui::UiSystem::render()"):
                if name in line and name not in parts:
                    parts[name] = line.split()[0]
        print(f"{k:52s} {total[0].split()[-1] if total else '?':>12s} total; main "
              f"{parts.get('ws::app::runProgram(', '?')}, first frame render {parts.get('eng::ui::UiSystem::render()', '?')}")
EOF
