#!/usr/bin/env python3
"""Renders every picture of the game from twemoji SVGs.

Level pictures are CARD x CARD cards (512 by default; a zoomed picture is about 810
design pixels wide, 405 screen pixels in a 540-wide window): the emoji on a soft
rounded tile whose colour follows the emoji, so the same thing is the same file in
every level that shows it, and then reduced to a palette by pngquant. Interface
icons and flags are 128x128 on transparent ground. Needs rsvg-convert
(librsvg2-bin), ImageMagick's convert and pngquant; the SVGs come from the npm
package @twemoji/svg, found via --twemoji DIR or installed into a temporary folder.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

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


# Side of a level card and logo in pixels; the geometry below is drawn for 256 and scaled.
CARD = 512


def colours_for(emoji):
    """A tile colour that depends on the emoji only (crc32 is stable across runs, hash() is not)."""
    return PALETTE[zlib.crc32(emoji.encode("utf-8")) % len(PALETTE)]


def card(svg, colours, out, tmp, logo=False, size=None):
    """Emoji on a rounded gradient tile with a soft shadow under it."""
    size = size or CARD
    k = size / 256.0

    def n(v):
        return str(int(round(v * k)))

    emoji = os.path.join(tmp, os.path.basename(out) + ".emoji.png")
    rasterise(svg, int(round((168 if logo else 180) * k)), emoji)
    box = "%dx%d" % (size, size)
    if logo:
        # Level-complete badge: a round golden medallion.
        shape = ["-size", box, "xc:none", "-fill", "white", "-draw",
                 "circle %s,%s %s,%s" % (n(128), n(128), n(128), n(6))]
        tile = ["-size", box, "radial-gradient:#fff6c9-#f4b63c"]
    else:
        shape = ["-size", box, "xc:none", "-fill", "white", "-draw",
                 "roundrectangle %s,%s %s,%s %s,%s" % (n(6), n(6), str(size - 1 - int(round(6 * k))),
                                                      str(size - 1 - int(round(6 * k))), n(44), n(44))]
        tile = ["-size", box, "gradient:%s-%s" % colours]
    run(["convert",
         "(", *tile, "-alpha", "set", ")",
         # Soft highlight on the upper half for a card-like sheen.
         "(", "-size", box, "xc:none", "-fill", "rgba(255,255,255,0.35)",
         "-draw", "ellipse %s,%s %s,%s 0,360" % (n(128), n(40), n(150), n(70)), "-blur", "0x" + n(18), ")",
         "-composite",
         "(", *shape, ")", "-compose", "DstIn", "-composite", "-compose", "Over",
         # Shadow of the emoji, then the emoji itself.
         "(", emoji, "-background", "rgba(0,0,0,0.28)", "-shadow", "60x%s+0+%s" % (n(6), n(6)), ")",
         "-gravity", "center", "-geometry", "+0+" + n(4), "-composite",
         emoji, "-gravity", "center", "-geometry", "+0+0", "-composite",
         *DETERMINISTIC, out])
    os.remove(emoji)


def quantise(path):
    """Level cards to a 256-colour palette with alpha: a quarter of the size, no visible change.

    pngquant's result is the same for the same input; it keeps the RGBA file when the palette
    would not reach the quality floor (exit 99) or would not be smaller (98).
    """
    r = subprocess.run(["pngquant", "--force", "--ext", ".png", "--speed", "3", "--quality", "80-98",
                        "--skip-if-larger", "--strip", path], stdout=subprocess.DEVNULL)
    if r.returncode not in (0, 98, 99):
        raise RuntimeError("pngquant failed on %s (%d)" % (path, r.returncode))


def rendered_card(svg, colours, out, tmp, logo=False, size=None):
    card(svg, colours, out, tmp, logo, size)
    quantise(out)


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
    for episode in LEVELS:
        for answers, pictures in episode:
            base = os.path.join(levels_dir, answers[0].lower())
            for k, (emoji, _shows, _tie) in enumerate(pictures):
                yield rendered_card, (twe.path(emoji), colours_for(emoji), "%s_%d.png" % (base, k + 1), tmp)
            yield rendered_card, (twe.path(pictures[0][0]), None, base + "_logo.png", tmp, True)
    for name, (emoji, treatment) in UI_ICONS.items():
        yield icon, (twe.path(emoji), treatment, os.path.join(content, "Pictures", "UI", name + ".png"), tmp)
    for name, letters in FLAGS.items():
        yield icon, (twe.path(letters), "plain", os.path.join(content, "Pictures", "Flags", name + ".png"), tmp)
    for name, emoji in CROSSPROMO_ICONS.items():
        yield card, (twe.path(emoji), PALETTE[len(name) % len(PALETTE)],
                     os.path.join(content, "Pictures", "Crosspromo", name + ".png"), tmp, False, 256)


def main():
    global CARD
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--content", default=os.path.join(here, "..", "..", "content"))
    ap.add_argument("--twemoji", help="folder of twemoji SVG files (skips npm)")
    ap.add_argument("--card", type=int, default=CARD, help="side of level cards and logos (default %(default)s)")
    args = ap.parse_args()
    CARD = args.card
    # One thread per tool: the pool below already runs one job per core (up to six).
    os.environ.setdefault("MAGICK_THREAD_LIMIT", "1")
    os.environ.setdefault("OMP_NUM_THREADS", "1")
    for tool in ("rsvg-convert", "convert", "pngquant"):
        if not shutil.which(tool):
            sys.exit(tool + " is needed (apt-get install librsvg2-bin imagemagick pngquant)")
    with tempfile.TemporaryDirectory(prefix="wordsight-pictures-") as tmp:
        twe = Twemoji(args.twemoji or fetch_twemoji(tmp))
        pictures = os.path.join(args.content, "Pictures")
        # Start clean so pictures of dropped levels do not linger.
        for sub in ("Levels", "UI", "Flags", "Crosspromo"):
            shutil.rmtree(os.path.join(pictures, sub), ignore_errors=True)
            os.makedirs(os.path.join(pictures, sub))
        work = list(jobs(twe, args.content, tmp))
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 2)) as pool:
            for f in [pool.submit(fn, *a) for fn, a in work]:
                f.result()
    print("rendered %d pictures" % len(work))


if __name__ == "__main__":
    main()
