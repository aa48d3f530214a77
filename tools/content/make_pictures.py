#!/usr/bin/env python3
"""Renders every picture of the game from twemoji SVGs.

Level pictures are 256x256 cards: the emoji on a soft rounded tile. Interface
icons and flags are 128x128 on transparent ground. Needs rsvg-convert
(librsvg2-bin) and ImageMagick's convert; the SVGs come from the npm package
@twemoji/svg, found via --twemoji DIR or installed into a temporary folder.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from catalog import CROSSPROMO_ICONS, FLAGS, LEVELS, UI_ICONS  # noqa: E402
from emoji import Twemoji  # noqa: E402

TWEMOJI_PACKAGE = "@twemoji/svg@15.0.0"

# Pastel tile colours (top, bottom of the gradient).
PALETTE = [
    ("#ffe8a3", "#ffcf66"), ("#bfe8ff", "#8fd0f5"), ("#c9f2c7", "#96dc95"),
    ("#ffd0dc", "#f7a5bb"), ("#e2d4ff", "#c2a9f5"), ("#ffd9b8", "#f9b27f"),
    ("#c8f1ec", "#8bdcd2"), ("#f3f0c0", "#dfd985"),
]

# Flags for ImageMagick so the same input gives byte-identical PNGs.
DETERMINISTIC = ["-strip", "-depth", "8", "-define", "png:compression-level=9",
                 "-define", "png:exclude-chunks=date,time"]


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


def rasterise(svg, size, out):
    run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", out, svg])


def card(svg, colours, out, tmp, logo=False):
    """Emoji on a rounded gradient tile with a soft shadow under it."""
    emoji = os.path.join(tmp, os.path.basename(out) + ".emoji.png")
    rasterise(svg, 168 if logo else 180, emoji)
    if logo:
        # Level-complete badge: a round golden medallion.
        shape = ["-size", "256x256", "xc:none", "-fill", "white", "-draw", "circle 128,128 128,6"]
        tile = ["-size", "256x256", "radial-gradient:#fff6c9-#f4b63c"]
    else:
        shape = ["-size", "256x256", "xc:none", "-fill", "white", "-draw", "roundrectangle 6,6 249,249 44,44"]
        tile = ["-size", "256x256", "gradient:%s-%s" % colours]
    run(["convert",
         "(", *tile, "-alpha", "set", ")",
         # Soft highlight on the upper half for a card-like sheen.
         "(", "-size", "256x256", "xc:none", "-fill", "rgba(255,255,255,0.35)",
         "-draw", "ellipse 128,40 150,70 0,360", "-blur", "0x18", ")", "-composite",
         "(", *shape, ")", "-compose", "DstIn", "-composite", "-compose", "Over",
         # Shadow of the emoji, then the emoji itself.
         "(", emoji, "-background", "rgba(0,0,0,0.28)", "-shadow", "60x6+0+6", ")",
         "-gravity", "center", "-geometry", "+0+4", "-composite",
         emoji, "-gravity", "center", "-geometry", "+0+0", "-composite",
         *DETERMINISTIC, out])
    os.remove(emoji)


def icon(svg, treatment, out, tmp, size=128):
    raw = os.path.join(tmp, os.path.basename(out) + ".raw.png")
    rasterise(svg, size, raw)
    if treatment == "plain":
        run(["convert", raw, *DETERMINISTIC, out])
    elif treatment == "grey":
        run(["convert", raw, "-colorspace", "Gray", "-level", "0%,70%", "-channel", "A",
             "-evaluate", "multiply", "0.9", "+channel", "-colorspace", "sRGB", *DETERMINISTIC, out])
    elif treatment == "muted":
        s = size
        run(["convert", raw, "-channel", "A", "-evaluate", "multiply", "0.55", "+channel",
             "-stroke", "#e0304a", "-strokewidth", str(s // 10), "-fill", "none",
             "-draw", "line %d,%d %d,%d" % (s // 8, s - s // 8, s - s // 8, s // 8),
             *DETERMINISTIC, out])
    else:
        raise ValueError(treatment)
    os.remove(raw)


def fetch_twemoji(workdir):
    npm = shutil.which("npm")
    if not npm:
        sys.exit("npm is needed to fetch %s (or pass --twemoji DIR)" % TWEMOJI_PACKAGE)
    run([npm, "install", "--prefix", workdir, "--no-save", "--no-audit", "--no-fund", TWEMOJI_PACKAGE])
    return os.path.join(workdir, "node_modules", "@twemoji", "svg")


def jobs(twe, content, tmp):
    levels_dir = os.path.join(content, "Pictures", "Levels")
    for e, episode in enumerate(LEVELS):
        for n, (answers, pictures) in enumerate(episode):
            base = os.path.join(levels_dir, answers[0].lower())
            shift = (e * 20 + n) * 3  # vary the colours from level to level
            for k, emoji in enumerate(pictures):
                yield card, (twe.path(emoji), PALETTE[(shift + k) % len(PALETTE)], "%s_%d.png" % (base, k + 1), tmp)
            yield card, (twe.path(pictures[0]), None, base + "_logo.png", tmp, True)
    for name, (emoji, treatment) in UI_ICONS.items():
        yield icon, (twe.path(emoji), treatment, os.path.join(content, "Pictures", "UI", name + ".png"), tmp)
    for name, letters in FLAGS.items():
        yield icon, (twe.path(letters), "plain", os.path.join(content, "Pictures", "Flags", name + ".png"), tmp)
    for name, emoji in CROSSPROMO_ICONS.items():
        yield card, (twe.path(emoji), PALETTE[len(name) % len(PALETTE)],
                     os.path.join(content, "Pictures", "Crosspromo", name + ".png"), tmp)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--content", default=os.path.join(here, "..", "..", "content"))
    ap.add_argument("--twemoji", help="folder of twemoji SVG files (skips npm)")
    args = ap.parse_args()
    for tool in ("rsvg-convert", "convert"):
        if not shutil.which(tool):
            sys.exit(tool + " is needed (apt-get install librsvg2-bin imagemagick)")
    with tempfile.TemporaryDirectory(prefix="wordsight-pictures-") as tmp:
        twe = Twemoji(args.twemoji or fetch_twemoji(tmp))
        pictures = os.path.join(args.content, "Pictures")
        # Start clean so pictures of dropped levels do not linger.
        for sub in ("Levels", "UI", "Flags", "Crosspromo"):
            shutil.rmtree(os.path.join(pictures, sub), ignore_errors=True)
            os.makedirs(os.path.join(pictures, sub))
        work = list(jobs(twe, args.content, tmp))
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            for f in [pool.submit(fn, *a) for fn, a in work]:
                f.result()
    print("rendered %d pictures" % len(work))


if __name__ == "__main__":
    main()
