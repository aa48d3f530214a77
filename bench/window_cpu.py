#!/usr/bin/env python3
"""Processor time of an animated window under Xvfb (540 x 960, 60 frames a second), from
/proc/<pid>/stat (utime + stime), for this build and, side by side, for a baseline wordsight:

  tutorial ring   the first level's tutorial pulsing, over SECONDS, against bare_sdl redrawing
                  forty 128 x 128 alpha quads a frame (target: at most 0.1 x that)
  tile tap        one tap of a letter tile on level 2 (no tutorial): a run with the tap minus the
                  same run without it, medians of REPS
  home -> game    the Play button to the level shown, measured the same way (target for both:
                  at least 5 x cheaper than the baseline); both read from 1.5 s after launch to
                  10 s, on the process's CPU-time clock
  start-up        launch to the first frame on screen, against bare_sdl opening the same window
                  (target: at most 1.1 x)

Usage: bench/window_cpu.py BUILD [BASELINE_WORDSIGHT]   (environment: SECONDS=10 REPS=3)
"""
import os, shutil, signal, statistics, subprocess, sys, tempfile, time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
programs = {"this build": os.path.join(build, "wordsight")}
if len(sys.argv) > 2:
    programs["baseline"] = sys.argv[2]
bare = os.path.join(build, "bench", "bare_sdl")
SECONDS = float(os.environ.get("SECONDS", "10"))
REPS = int(os.environ.get("REPS", "3"))
HZ = os.sysconf("SC_CLK_TCK")
if not shutil.which("Xvfb"):
    sys.exit("window_cpu.py: Xvfb is not installed (scripts/install-deps.sh bench)")
tmp = tempfile.mkdtemp(prefix="ws_window_cpu_")


try:
    import ctypes

    _libc = ctypes.CDLL(None, use_errno=True)

    class _Timespec(ctypes.Structure):
        _fields_ = [("sec", ctypes.c_long), ("nsec", ctypes.c_long)]
except OSError:
    _libc = None


def cpu(pid):
    """Processor seconds of the whole process (all its threads, ended ones too): from its CPU-time
    clock to the nanosecond where the system lets us read it, else /proc in clock ticks (10 ms)."""
    if _libc is not None:
        clock = ctypes.c_int()
        ts = _Timespec()
        if _libc.clock_getcpuclockid(pid, ctypes.byref(clock)) == 0 and \
                _libc.clock_gettime(clock, ctypes.byref(ts)) == 0:
            return ts.sec + ts.nsec * 1e-9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ  # utime, stime


class Display:
    def __enter__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        with os.fdopen(r) as f:
            self.name = ":" + f.readline().strip()
        return self

    def __exit__(self, *a):
        self.proc.terminate()
        self.proc.wait()


def window(cmd, start, end):
    """Processor seconds the program spends between `start` and `end` seconds after launch."""
    with Display() as d:
        env = dict(os.environ, DISPLAY=d.name, SDL_AUDIODRIVER="dummy")
        p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t0 = time.monotonic()
        time.sleep(start)
        a = cpu(p.pid) if start > 0 else 0.0
        time.sleep(max(0.0, end - (time.monotonic() - t0)))
        b = cpu(p.pid)
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        return b - a


def script(name, text):
    path = os.path.join(tmp, name + ".txt")
    with open(path, "w") as f:
        f.write(text)
    return path


def data(name, template=None):
    path = os.path.join(tmp, name)
    shutil.rmtree(path, ignore_errors=True)
    if template:
        shutil.copytree(template, path)
    return path


first_level = script("tutorial", "wait 0.5s\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 0.5s\n"
                                 "tap Canvas/HomeScreen/Play\nwait 1s\n")
# A returning player past level 1: starts on the home screen, level 2 has no tutorial.
solve = script("solve", "wait 0.5s\ntap Canvas/ForcedPrivacyPolicy/Panel/Accept\nwait 0.5s\ntap Canvas/HomeScreen/Play\n"
                        "wait 1s\ntype S\nwait 2 frames\ntap Canvas/GameScreen/PlayArea/AnswerRow/btn-char-0\n"
                        "wait 0.5s\ntype SUN\nwait 1.5s\ntap Canvas/LevelComplete/Card/Continue\nwait 1s\n")
level2 = {}
for label, ws in programs.items():
    level2[label] = data("level2-" + label.replace(" ", "_"))
    subprocess.run([ws, "--headless", "--data-dir", level2[label], "--script", solve], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The game ends on level 2; the next start opens on the home screen.

steps = {
    "home": "wait 2s\nwait 3s\n",
    "home->game": "wait 2s\ntap Canvas/HomeScreen/Play\nwait 3s\n",
    "game": "wait 2s\ntap Canvas/HomeScreen/Play\nwait 3s\nwait 2s\n",
    "game+tap": "wait 2s\ntap Canvas/HomeScreen/Play\nwait 3s\ntype C\nwait 2s\n",  # level 2 is CAT
}
steps = {k: script(k.replace(">", "").replace("+", "_"), v) for k, v in steps.items()}

results = {}
for label, ws in programs.items():
    r = {}
    r["tutorial"] = window([ws, "--data-dir", data("tut"), "--script", first_level], 4, 4 + SECONDS)
    runs = {k: [] for k in steps}
    for _ in range(REPS):
        for k, path in steps.items():
            # Read from 1.5 s (start-up is over, the first tap comes at 2 s: start-up's own spread,
            # tens of ms from run to run, stays out of the differences) to 10 s (every script is
            # over by 9 s and the window idles).
            runs[k].append(window([ws, "--data-dir", data("run", level2[label]), "--script", path], 1.5, 10))
    med = {k: statistics.median(v) for k, v in runs.items()}
    r["tile tap"] = med["game+tap"] - med["game"]
    r["home -> game"] = med["home->game"] - med["home"]
    results[label] = r



def to_first_present(cmd, is_bare, display):
    """Seconds from launch to the first frame on screen, as the program reports it."""
    t0 = time.time_ns()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    if not is_bare:
        env["WS_TRACE_STARTUP"] = str(t0)
    p = subprocess.run(cmd, env=env, capture_output=True, text=True)
    for line in (p.stdout if is_bare else p.stderr).splitlines():
        if is_bare and line.startswith("presented "):
            return (int(line.split()[1]) - t0) / 1e9
        if not is_bare and line.endswith("first frame presented"):
            return float(line.split()[1]) / 1e3
    return None


# Start-up to the first visible frame (a first run's privacy screen), interleaved runs.
starts = {k: [] for k in list(programs) + ["bare SDL"]}
with Display() as d:
    for _ in range(4 * REPS):
        for label, ws in programs.items():
            v = to_first_present([ws, "--data-dir", os.path.join(tmp, "start-" + label.replace(" ", "_")), "--frames", "2"],
                                 False, d.name)
            if v:
                starts[label].append(v)
        starts["bare SDL"].append(to_first_present([bare, "--print-present"], True, d.name))

quads = window([bare, "--quads", "40", "--seconds", str(SECONDS + 6)], 4, 4 + SECONDS)
print(f"== animated window under Xvfb, 540 x 960 ({REPS} runs each, medians)")
print(f"bare SDL, 40 alpha quads a frame: {100 * quads / SECONDS:5.1f} % of a core")
for label, r in results.items():
    t = 100 * r["tutorial"] / SECONDS
    print(f"{label:10s} tutorial ring {t:5.1f} % of a core ({t / (100 * quads / SECONDS):.3f} x bare SDL; "
          f"target <= 0.1 x)   tile tap {1000 * r['tile tap']:6.1f} ms   home -> game {1000 * r['home -> game']:6.1f} ms")
sb = statistics.median(starts["bare SDL"])
print(f"window start-up to the first frame: bare SDL {1000 * sb:.1f} ms", end="")
for label in programs:
    m = statistics.median(starts[label])
    print(f"; {label} {1000 * m:.1f} ms = {m / sb:.2f} x", end="")
print(" (target <= 1.1 x)")
if "baseline" in results:
    b, n = results["baseline"], results["this build"]
    for k in ("tile tap", "home -> game"):
        print(f"{k}: {b[k] / max(n[k], 1e-3):.1f} x cheaper than the baseline (target >= 5 x)")
shutil.rmtree(tmp, ignore_errors=True)
