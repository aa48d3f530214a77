"""Maps the catalog's emoji names to twemoji SVG files."""
import os
import unicodedata

ZWJ = 0x200D
VS16 = 0xFE0F


def codepoints(spec):
    """'A+B' -> [cp(A), ZWJ, cp(B)]; a two-letter code -> regional indicators."""
    if len(spec) == 2 and spec.isupper() and spec.isalpha():
        return [0x1F1E6 + ord(c) - ord("A") for c in spec]
    cps = []
    for i, name in enumerate(spec.split("+")):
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

    def path(self, spec):
        key = "-".join("%x" % c for c in codepoints(spec) if c != VS16)
        if key not in self.index:
            raise KeyError("no twemoji for %r (%s)" % (spec, key))
        return self.index[key]
