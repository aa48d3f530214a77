#!/usr/bin/env python3
"""Synthesises the game's sound effects and two looping tunes as WAV files.

Standard library only: additive tones with envelopes, mixed and normalised to
-1 dBFS peak. 16-bit mono at 22050 Hz keeps the files small. The output is
byte-identical on every run (noise uses a seeded generator).
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
PEAK = 0.89  # about -1 dBFS

NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def freq(name):
    """'A4' -> 440.0; sharps as 'C#5'."""
    pitch, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((NOTE[pitch] + 12 * (octave + 1) - 69) / 12)


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def tone(f, seconds, shape="bell", vol=1.0, attack=0.005, slide=0.0):
    """One note. shape picks the harmonics and decay; slide bends the pitch (octaves over the note)."""
    n = int(seconds * RATE)
    out = [0.0] * n
    phase = 0.0
    harmonics = {"bell": [(1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.06)],
                 "soft": [(1, 1.0), (2, 0.15)],
                 "square": [(1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14)],
                 "pluck": [(1, 1.0), (2, 0.5), (3, 0.25), (4, 0.12)]}[shape]
    decay = {"bell": 5.0, "soft": 2.5, "square": 6.0, "pluck": 9.0}[shape]
    for i in range(n):
        t = i / RATE
        fi = f * 2 ** (slide * t / seconds)
        phase += 2 * math.pi * fi / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t / max(seconds, 0.05) * 0.5)
        # Short release so notes end without a click.
        env *= min(1.0, (n - i) / (0.01 * RATE))
        out[i] = vol * env * sum(a * math.sin(h * phase) for h, a in harmonics)
    return out


def noise(seconds, vol=1.0, seed=1, low=0.15):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, prev = [0.0] * n, 0.0
    for i in range(n):
        prev += low * (rng.uniform(-1, 1) - prev)  # one-pole low-pass
        env = math.exp(-6 * i / n) * min(1.0, (n - i) / (0.01 * RATE))
        out[i] = vol * env * prev
    return out


def mix(*parts):
    """parts: (start_seconds, samples)."""
    length = max(int(s * RATE) + len(p) for s, p in parts)
    out = [0.0] * length
    for s, p in parts:
        o = int(s * RATE)
        for i, v in enumerate(p):
            out[o + i] += v
    return out


def seq(notes, step, shape="bell", length=None, vol=1.0, start=0.0):
    """Notes one after another, each sounding `length` (default a step)."""
    return [(start + i * step, tone(freq(n), length or step * 1.6, shape, vol))
            for i, n in enumerate(notes) if n]


def normalise(samples, peak=PEAK):
    top = max(abs(v) for v in samples) or 1.0
    return [v * peak / top for v in samples]


def write(path, samples):
    samples = normalise(samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in samples))


def tune(melody, bass, chords, step, bars_len):
    """A loop: the tail of every note is wrapped to the start so it repeats seamlessly."""
    parts = seq(melody, step, "pluck", vol=0.55)
    parts += seq(bass, step * 2, "soft", length=step * 2, vol=0.5)
    for i, chord in enumerate(chords):
        for n in chord:
            parts.append((i * bars_len, tone(freq(n), bars_len, "soft", 0.12, attack=0.08)))
    total = int(len(melody) * step * RATE)
    raw = mix(*parts)
    loop = raw[:total]
    for i, v in enumerate(raw[total:]):
        loop[i % total] += v
    return loop


def tune_1():
    # Bright major tune in C, 8 s at 120 bpm (16 beats of eighths).
    m = ("E5 G5 C6 G5 E5 G5 D5 G5 "
         "F5 A5 C6 A5 F5 A5 E5 G5 "
         "D5 G5 B5 G5 D5 G5 F5 E5 "
         "C5 E5 G5 E5 C5 D5 E5 -").split()
    b = "C3 G3 C3 G3 F3 C4 F3 C4 G3 D4 G3 D4 C3 G3 C3 G3".split()
    chords = [["C4", "E4", "G4"], ["F4", "A4", "C5"], ["G4", "B4", "D5"], ["C4", "E4", "G4"]]
    return tune([x if x != "-" else None for x in m], b, chords, 0.25, 2.0)


def tune_2():
    # Calmer tune in A minor / C, 9.6 s at 100 bpm.
    m = ("A4 C5 E5 - D5 C5 B4 - "
         "C5 E5 G5 - F5 E5 D5 - "
         "F5 E5 D5 C5 B4 - G4 - "
         "A4 B4 C5 E5 D5 B4 A4 -").split()
    b = "A2 E3 A2 E3 C3 G3 C3 G3 D3 A3 G2 D3 A2 E3 A2 E3".split()
    chords = [["A3", "C4", "E4"], ["C4", "E4", "G4"], ["D4", "F4", "A4"], ["A3", "C4", "E4"]]
    return tune([x if x != "-" else None for x in m], b, chords, 0.3, 2.4)


SOUNDS = {
    "click": lambda: tone(freq("A5"), 0.06, "pluck") + silence(0.01),
    "back": lambda: mix((0, tone(freq("E5"), 0.07, "pluck")), (0.05, tone(freq("A4"), 0.09, "pluck"))),
    "letter_in": lambda: tone(freq("E6"), 0.09, "pluck", slide=0.15),
    "letter_back": lambda: tone(freq("B5"), 0.1, "pluck", slide=-0.25),
    "wrong": lambda: mix((0, tone(freq("D#3"), 0.18, "square", 0.6)), (0.16, tone(freq("C#3"), 0.3, "square", 0.6))),
    "coin": lambda: mix((0, tone(freq("B5"), 0.08, "bell")), (0.07, tone(freq("E6"), 0.35, "bell"))),
    "reveal": lambda: mix(*seq("C6 E6 G6 C7".split(), 0.05, "bell", length=0.25, vol=0.7)),
    "remove": lambda: mix((0, noise(0.35, 0.9)), (0, tone(freq("G3"), 0.3, "soft", 0.6, slide=-1.0))),
    "level_complete": lambda: mix(*seq("C5 E5 G5 C6".split(), 0.11, "bell", length=0.5),
                                  (0.44, tone(freq("E6"), 0.7, "bell", 0.5))),
    "levelup": lambda: mix(*seq("G4 C5 E5 G5 C6 E6".split(), 0.08, "bell", length=0.35),
                           (0.48, tone(freq("G6"), 0.8, "bell", 0.6)), (0.48, tone(freq("C6"), 0.8, "soft", 0.4))),
    "intro": lambda: mix(*seq("C5 G5 E5 C6".split(), 0.18, "bell", length=0.8),
                         (0.0, tone(freq("C3"), 1.4, "soft", 0.5, attack=0.05)),
                         (0.72, tone(freq("G5"), 1.0, "soft", 0.35, attack=0.05))),
    "music_1": tune_1,
    "music_2": tune_2,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "Sounds")
    os.makedirs(out, exist_ok=True)
    for name, make in SOUNDS.items():
        write(os.path.join(out, name + ".wav"), make())
    print("wrote %d sounds" % len(SOUNDS))


if __name__ == "__main__":
    main()
