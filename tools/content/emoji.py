"""Maps the catalog's emoji names to twemoji SVG files."""
import os
import unicodedata

ZWJ = 0x200D
VS16 = 0xFE0F


def codepoints(emoji):
    """'A+B' -> [cp(A), ZWJ, cp(B)]; a two-letter code -> regional indicators."""
    if len(emoji) == 2 and emoji.isupper() and emoji.isalpha():
        return [0x1F1E6 + ord(c) - ord("A") for c in emoji]
    cps = []
    for i, name in enumerate(emoji.split("+")):
        if i:
            cps.append(ZWJ)
        cps.append(ord(unicodedata.lookup(name)))
    return cps


class Twemoji:
    def __init__(self, svg_dir):
        self.dir = svg_dir
        # Twemoji keeps VS16 in some file names and drops it in others: match without it.
        self.index = {}
        for f in os.listdir(svg_dir):
            if f.endswith(".svg"):
                key = "-".join(p for p in f[:-4].split("-") if p != "fe0f")
                self.index[key] = os.path.join(svg_dir, f)

    def path(self, emoji):
        key = "-".join("%x" % c for c in codepoints(emoji) if c != VS16)
        if key not in self.index:
            raise KeyError("no twemoji for %r (%s)" % (emoji, key))
        return self.index[key]
