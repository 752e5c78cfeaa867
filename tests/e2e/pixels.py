"""Grey pixels of a part of a screenshot, read through ImageMagick, and two measures taken of
them: whether text touches the edge of its box, and how soft the edges of a drawing are."""

import subprocess
from collections import Counter

INK = 60  # this much darker than the background counts as drawn


class Grey:
    def __init__(self, png, box):
        x, y, w, h = box
        out = subprocess.run(["/usr/bin/convert", png, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                              "-colorspace", "gray", "-depth", "8", "pgm:-"],
                             capture_output=True, check=True).stdout
        magic, size, _maxval, data = out.split(b"\n", 3)
        if magic != b"P5":
            raise ValueError(f"not a grey picture: {magic!r}")
        self.width, self.height = map(int, size.split())
        self.data = data[:self.width * self.height]
        self.background = Counter(self.data).most_common(1)[0][0]

    def ink(self, x, y):
        return self.data[y * self.width + x] < self.background - INK

    def has_ink(self):
        return any(self.ink(x, y) for y in range(self.height) for x in range(self.width))

    def ink_at_edge(self):
        """Which of the right, top and bottom edges the drawing touches: text cut off by
        its box runs into them (text starts at the left one)."""
        w, h = self.width, self.height
        edges = {"right": any(self.ink(w - 1, y) for y in range(h)),
                 "top": any(self.ink(x, 0) for x in range(w)),
                 "bottom": any(self.ink(x, h - 1) for x in range(w))}
        return [edge for edge, touched in edges.items() if touched]

    def softness(self):
        """Share of the drawn pixels that lie between background and full ink: the edge
        pixels. Drawing with twice the pixels halves it; blowing a picture up keeps it."""
        darkest = min(self.data)
        drawn = [p for p in self.data if p < self.background - 12]
        between = [p for p in drawn if p > darkest + 12]
        return len(between) / max(1, len(drawn))
