#!/usr/bin/env python3
"""Makes the saver's built-in pictures in this folder.

    python3 make_pictures.py

The puzzle picture is written directly, from one scene, in two forms: SVG
for the Qt backend and an enhanced metafile (EMF) for the Win32 one, which
GDI plays at any size. The three bitmaps are drawn with ImageMagick's
`convert` (Liberation fonts) and reduced to a 256-colour palette, since the
forms expect 8-bit palette bitmaps of fixed sizes; the icon of Tezsaver.scr
is made from the first:

    marquee1.bmp  115 x 117   "TEZ" in white on dark blue
    marquee2.bmp  553 x 130   the title banner on a blue gradient
    seal.bmp      140 x 128   the seal of the about box, white on dark blue
    marquee1@2x.png, seal@2x.png   the two pictures of the about box drawn at
                  twice the size, for screens of two device pixels to a pixel
    puzzle.svg    474 x 474   the puzzle picture, cut into tiles by the saver
    puzzle.emf    474 x 474   the same picture for Windows
    tezsaver.ico  48, 32, 16  the icon of Tezsaver.scr

Only run when the pictures change; the build uses the committed files.
"""

import math
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def run_convert(args, out_name):
    # +dither keeps the gradients smooth: 256 colours are plenty for them, and
    # dither noise looks bad when the marquee moves one pixel per tick.
    cmd = ["convert"] + args + ["+dither", "-colors", "256", "-type", "Palette",
                                "-compress", "None", "BMP3:" + os.path.join(HERE, out_name)]
    subprocess.run(cmd, check=True)


def write_png(args, out_name):
    # The pictures for screens of two device pixels to a pixel: PNG in full
    # colour, which only the Qt dialogs read.
    subprocess.run(["convert"] + args + ["-strip", "PNG24:" + os.path.join(HERE, out_name)],
                   check=True)


def draw(primitive):
    return ["-draw", primitive]


def diamond(cx, cy, rx, ry):
    return draw("polygon %g,%g %g,%g %g,%g %g,%g" %
                (cx, cy - ry, cx + rx, cy, cx, cy + ry, cx - rx, cy))


def star_points(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        a = turn + math.pi * i / points
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def marquee1(scale=1):
    """At scale 1 the bitmap; at 2 the same drawing at twice the pixels, which
    a dialog shows on a screen of two device pixels to a pixel."""
    def k(v):
        return "%g" % (v * scale)
    args = ["-size", "%dx%d" % (117 * scale, 115 * scale), "gradient:#1b3a8f-#040c30",
            "-rotate", "90", "-fill", "none", "-stroke", "white", "-strokewidth", k(2)]
    args += draw("roundrectangle %s,%s %s,%s %s,%s" % (k(4), k(4), k(110), k(112), k(9), k(9)))
    args += ["-strokewidth", k(1)]
    args += draw("roundrectangle %s,%s %s,%s %s,%s" % (k(9), k(9), k(105), k(107), k(5), k(5)))
    args += ["-stroke", "none", "-fill", "white",
             "-font", "Liberation-Sans-Bold", "-pointsize", k(42),
             "-gravity", "center", "-annotate", "+0-" + k(6), "TEZ",
             "-gravity", "northwest"]
    args += diamond(57 * scale, 22 * scale, 5 * scale, 7 * scale)
    args += ["-stroke", "white", "-strokewidth", k(1.5)]
    args += draw("line %s,%s %s,%s" % (k(24), k(80), k(50), k(80)))
    args += draw("line %s,%s %s,%s" % (k(64), k(80), k(90), k(80)))
    args += ["-stroke", "none"] + draw("circle %s,%s %s,%s" % (k(57), k(80), k(59.5), k(80)))
    args += ["-font", "Liberation-Sans", "-pointsize", k(9), "-gravity", "south",
             "-annotate", "+0+" + k(16), "PROTECTOR"]
    if scale == 1:
        run_convert(args, "marquee1.bmp")
    else:
        write_png(args, "marquee1@%dx.png" % scale)


def marquee2():
    args = ["-size", "130x553", "gradient:#2a5bd0-#06123f", "-rotate", "-90",
            "-fill", "none", "-stroke", "#cfe0ff", "-strokewidth", "2"]
    args += draw("line 14,12 539,12") + draw("line 14,118 539,118")
    args += ["-strokewidth", "1"]
    args += draw("line 14,17 539,17") + draw("line 14,113 539,113")
    args += ["-stroke", "none", "-fill", "white"]
    for y in (12, 118):
        args += diamond(276, y, 6, 8) + diamond(14, y, 4, 4) + diamond(539, y, 4, 4)
    args += ["-font", "Liberation-Serif-Bold-Italic", "-pointsize", "38",
             "-gravity", "center", "-annotate", "+0-8", "Protector de pantalla da TEZ",
             "-font", "Liberation-Sans", "-pointsize", "11", "-annotate", "+0+28",
             "C R E B A C A B E Z A S   ·   R Ó T U L O S"]
    run_convert(args, "marquee2.bmp")


def seal(scale=1):
    """At scale 1 the bitmap; at 2 the same drawing at twice the pixels."""
    def k(v):
        return "%g" % (v * scale)
    cx, cy = 70 * scale, 64 * scale
    args = ["-size", "%dx%d" % (140 * scale, 128 * scale), "radial-gradient:#1d3f96-#040b2e",
            "-fill", "none", "-stroke", "white", "-strokewidth", k(3)]
    args += draw("circle %d,%d %d,%d" % (cx, cy, cx, cy - 61 * scale))
    args += ["-strokewidth", k(1.5)] + draw("circle %d,%d %d,%d" % (cx, cy, cx, cy - 46 * scale))
    args += ["-stroke", "none", "-fill", "white"]
    for i in range(32):
        a = 2 * math.pi * i / 32
        x, y = cx + 52 * scale * math.cos(a), cy + 52 * scale * math.sin(a)
        args += draw("circle %.2f,%.2f %.2f,%.2f" % (x, y, x + 1.6 * scale, y))
    star = star_points(cx, 37 * scale, 11 * scale, 4.4 * scale)
    args += draw("polygon " + " ".join("%.2f,%.2f" % p for p in star))
    args += ["-font", "Liberation-Serif-Bold", "-pointsize", k(30), "-gravity", "center",
             "-annotate", "+0+" + k(4), "TEZ",
             "-font", "Liberation-Sans", "-pointsize", k(8), "-annotate", "+0+" + k(27), "MMXXVI"]
    if scale == 1:
        run_convert(args, "seal.bmp")
    else:
        write_png(args, "seal@%dx.png" % scale)


def clip_polygon(points, left, top, right, bottom):
    """Sutherland-Hodgman: the polygon cut to the rectangle."""
    def clip(pts, inside, cross):
        out = []
        for i, cur in enumerate(pts):
            prev = pts[i - 1]
            if inside(cur):
                if not inside(prev):
                    out.append(cross(prev, cur))
                out.append(cur)
            elif inside(prev):
                out.append(cross(prev, cur))
        return out

    def at_x(x):
        return lambda a, b: (x, a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]))

    def at_y(y):
        return lambda a, b: (a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]), y)

    pts = points
    for inside, cross in [(lambda p: p[0] >= left, at_x(left)), (lambda p: p[0] <= right, at_x(right)),
                          (lambda p: p[1] >= top, at_y(top)), (lambda p: p[1] <= bottom, at_y(bottom))]:
        if not pts:
            break
        pts = clip(pts, inside, cross)
    return pts


# Enhanced metafile records (the few the puzzle needs), by their numbers.
EMR_HEADER, EMR_EOF = 1, 14
EMR_SETBKMODE, EMR_SETPOLYFILLMODE = 18, 19
EMR_INTERSECTCLIPRECT = 30
EMR_SAVEDC, EMR_RESTOREDC = 33, 34
EMR_SELECTOBJECT, EMR_CREATEBRUSHINDIRECT, EMR_DELETEOBJECT = 37, 39, 40
EMR_ELLIPSE, EMR_MOVETOEX, EMR_LINETO = 42, 27, 54
EMR_BEGINPATH, EMR_ENDPATH, EMR_CLOSEFIGURE, EMR_FILLPATH, EMR_STROKEPATH = 59, 60, 61, 62, 64
EMR_SELECTCLIPPATH, EMR_SETMITERLIMIT = 67, 58
EMR_POLYGON16, EMR_POLYBEZIERTO16 = 86, 88
EMR_EXTCREATEPEN, EMR_ALPHABLEND, EMR_GRADIENTFILL = 95, 114, 118
NULL_PEN, NULL_BRUSH = 0x80000008, 0x80000005


def colour_of(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def lerp_colour(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def gradient_at(stops, t):
    """The colour and opacity of a gradient's stops at offset t."""
    t = min(max(t, 0.0), 1.0)
    for (o1, c1, a1), (o2, c2, a2) in zip(stops, stops[1:]):
        if t <= o2:
            f = 0.0 if o2 == o1 else (t - o1) / (o2 - o1)
            return lerp_colour(c1, c2, f), a1 + (a2 - a1) * f
    return stops[-1][1], stops[-1][2]


class Emf:
    """An enhanced metafile of a square picture of `size` units (pixels at 96
    dots per inch), each unit `scale` device units, so that coordinates keep
    a sixteenth of a pixel in 16-bit points."""

    def __init__(self, size, scale=16):
        self.size = size
        self.scale = scale
        self.records = []

    def record(self, kind, *parts):
        body = b"".join(parts)
        body += b"\0" * (-len(body) % 4)
        self.records.append(struct.pack("<II", kind, 8 + len(body)) + body)

    def unit(self, v):
        return int(round(v * self.scale))

    def rectl(self, left, top, right, bottom):
        return struct.pack("<4i", self.unit(left), self.unit(top), self.unit(right) - 1,
                           self.unit(bottom) - 1)

    def bounds(self, points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return self.rectl(min(xs), min(ys), max(xs), max(ys))

    def points16(self, points):
        return b"".join(struct.pack("<2h", self.unit(x), self.unit(y)) for x, y in points)

    # Objects: one brush and one pen at a time, in handles 1 and 2.
    def brush(self, colour):
        r, g, b = (int(round(c)) for c in colour)
        self.record(EMR_CREATEBRUSHINDIRECT, struct.pack("<I3I", 1, 0, r | g << 8 | b << 16, 0))
        self.record(EMR_SELECTOBJECT, struct.pack("<I", 1))

    def drop_brush(self):
        self.record(EMR_SELECTOBJECT, struct.pack("<I", NULL_BRUSH))
        self.record(EMR_DELETEOBJECT, struct.pack("<I", 1))

    def round_pen(self, colour, width):
        r, g, b = colour
        # Geometric, solid, round caps, mitred joins.
        self.record(EMR_EXTCREATEPEN, struct.pack("<5I", 2, 0, 0, 0, 0),
                    struct.pack("<6I", 0x00010000 | 0x2000, self.unit(width), 0,
                                r | g << 8 | b << 16, 0, 0))
        self.record(EMR_SELECTOBJECT, struct.pack("<I", 2))

    def drop_pen(self):
        self.record(EMR_SELECTOBJECT, struct.pack("<I", NULL_PEN))
        self.record(EMR_DELETEOBJECT, struct.pack("<I", 2))

    # Figures.
    def polygon(self, points):
        self.record(EMR_POLYGON16, self.bounds(points), struct.pack("<I", len(points)),
                    self.points16(points))

    def ellipse(self, cx, cy, r):
        self.record(EMR_ELLIPSE, self.rectl(cx - r, cy - r, cx + r, cy + r))

    def path(self, figures):
        """Figures of ('M', x, y), ('L', x, y), ('Q', cx, cy, x, y), ('Z',);
        quadratic curves go as the cubic ones GDI draws."""
        self.record(EMR_BEGINPATH)
        at = (0.0, 0.0)
        for command in figures:
            if command[0] == "M":
                at = command[1:]
                self.record(EMR_MOVETOEX, struct.pack("<2i", self.unit(at[0]), self.unit(at[1])))
            elif command[0] == "L":
                at = command[1:]
                self.record(EMR_LINETO, struct.pack("<2i", self.unit(at[0]), self.unit(at[1])))
            elif command[0] == "Q":
                (qx, qy), end = command[1:3], command[3:5]
                c1 = (at[0] + 2 / 3 * (qx - at[0]), at[1] + 2 / 3 * (qy - at[1]))
                c2 = (end[0] + 2 / 3 * (qx - end[0]), end[1] + 2 / 3 * (qy - end[1]))
                pts = [c1, c2, end]
                self.record(EMR_POLYBEZIERTO16, self.bounds([at] + pts), struct.pack("<I", 3),
                            self.points16(pts))
                at = end
            elif command[0] == "Z":
                self.record(EMR_CLOSEFIGURE)
        self.record(EMR_ENDPATH)

    def all_bounds(self):
        return self.rectl(0, 0, self.size, self.size)

    def fill_path(self):
        self.record(EMR_FILLPATH, self.all_bounds())

    def stroke_path(self):
        self.record(EMR_STROKEPATH, self.all_bounds())

    def clip_to_path(self):
        """Saves the state, and cuts the drawing to the path just made."""
        self.record(EMR_SAVEDC)
        self.record(EMR_SELECTCLIPPATH, struct.pack("<I", 1))  # RGN_AND

    def restore(self):
        self.record(EMR_RESTOREDC, struct.pack("<i", -1))

    def vertical_gradient(self, left, top, right, bottom, stops):
        """Fills the rectangle with the gradient from its top to its bottom,
        one band per pair of stops."""
        vertices = []
        rects = []
        for (o1, c1, _), (o2, c2, _) in zip(stops, stops[1:]):
            y1, y2 = top + (bottom - top) * o1, top + (bottom - top) * o2
            n = len(vertices)
            for x, y, c in ((left, y1, c1), (right, y2, c2)):
                vertices.append(struct.pack("<2i4H", self.unit(x), self.unit(y),
                                            *(int(v) << 8 for v in c), 0))
            rects.append(struct.pack("<2I", n, n + 1))
        self.record(EMR_GRADIENTFILL, self.rectl(left, top, right, bottom),
                    struct.pack("<3I", len(vertices), len(rects), 1),  # GRADIENT_FILL_RECT_V
                    b"".join(vertices), b"".join(rects))

    def blend(self, left, top, right, bottom, colour, alpha):
        """Lays the colour over the rectangle with the opacity alpha, as a
        one-pixel bitmap stretched over it (cut by the clip)."""
        r, g, b = (max(0, min(255, int(round(c)))) for c in colour)
        x, y = self.unit(left), self.unit(top)
        w, h = self.unit(right) - x, self.unit(bottom) - y
        header = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 32, 0, 4, 0, 0, 0, 0)
        bits = struct.pack("<4B", b, g, r, 0)
        fixed = 8 + 100
        self.record(EMR_ALPHABLEND, self.rectl(left, top, right, bottom),
                    struct.pack("<4i", x, y, w, h),
                    struct.pack("<4B", 0, 0, int(round(alpha * 255)), 0),
                    struct.pack("<2i", 0, 0), struct.pack("<6f", 1, 0, 0, 1, 0, 0),
                    struct.pack("<2I", 0, 0),
                    struct.pack("<4I", fixed, len(header), fixed + len(header), len(bits)),
                    struct.pack("<2i", 1, 1), header, bits)

    def write(self, name):
        device = self.unit(self.size)
        # The reference device: 1,536 dots per inch, 16 device units to a
        # pixel at 96, over 254 mm exactly; the frame in hundredths of a mm.
        frame = int(round(self.size / 96 * 2540))
        description = "Tezsaver\0Puzle\0\0".encode("utf-16-le")
        records = list(self.records)
        records.append(struct.pack("<5I", EMR_EOF, 20, 0, 16, 20))
        header_size = 108  # with both extensions of the header
        body_size = sum(len(r) for r in records)
        n_bytes = header_size + len(description) + body_size
        header = struct.pack("<II", EMR_HEADER, header_size + len(description))
        header += struct.pack("<4i", 0, 0, device - 1, device - 1)
        header += struct.pack("<4i", 0, 0, frame, frame)
        header += struct.pack("<IIII", 0x464D4520, 0x10000, n_bytes, len(records) + 1)
        header += struct.pack("<HH", 3, 0)
        header += struct.pack("<III", len(description) // 2, header_size, 0)
        header += struct.pack("<2i2i", 15360, 15360, 254, 254)
        header += struct.pack("<III", 0, 0, 0)
        header += struct.pack("<2i", 254000, 254000)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(header + description + b"".join(records))


class PuzzleCanvas:
    """The puzzle picture drawn once, written twice: as SVG for the Qt
    backend and as an enhanced metafile for the Win32 one. Each call writes
    the SVG element and the metafile records of the same shape."""

    def __init__(self, size, gradients):
        self.size = size
        self.gradients = gradients
        self.svg = ['<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
                    'width="%d" height="%d" viewBox="0 0 %d %d">' % (size, size, size, size)]
        self.svg.append("<defs>" + "".join(self.gradient_svg(g) for g in gradients) + "</defs>")
        self.emf = Emf(size)
        self.emf.record(EMR_SETBKMODE, struct.pack("<I", 1))          # TRANSPARENT
        self.emf.record(EMR_SETPOLYFILLMODE, struct.pack("<I", 2))    # WINDING, as SVG's nonzero
        self.emf.record(EMR_SETMITERLIMIT, struct.pack("<f", 4.0))    # SVG's default
        self.emf.record(EMR_SELECTOBJECT, struct.pack("<I", NULL_PEN))
        # The drawing reaches past its square; the view box cuts it.
        self.emf.record(EMR_INTERSECTCLIPRECT, self.emf.rectl(0, 0, size, size))

    @staticmethod
    def gradient_svg(g):
        stops = "".join('<stop offset="%g" stop-color="%s"%s/>' %
                        (o, c, "" if a == 1 else ' stop-opacity="%g"' % a) for o, c, a in g["stops"])
        if g["kind"] == "radial":
            return '<radialGradient id="%s" cx="0.5" cy="0.5" r="0.5">%s</radialGradient>' % (
                g["id"], stops)
        units = ' gradientUnits="userSpaceOnUse"' if "y2" in g else ""
        return '<linearGradient id="%s"%s x1="0" y1="0" x2="0" y2="%g">%s</linearGradient>' % (
            g["id"], units, g.get("y2", 1), stops)

    def gradient(self, fill):
        if not fill.startswith("url(#"):
            return None
        name = fill[5:-1]
        g = next(g for g in self.gradients if g["id"] == name)
        return g, [(o, colour_of(c), a) for o, c, a in g["stops"]]

    def area(self, left, top, right, bottom, fill, shape, opacity=1.0):
        """Fills the shape that `shape` draws (inside a path bracket when
        clipped), over its bounding box."""
        found = self.gradient(fill)
        emf = self.emf
        if found is None and opacity == 1.0:
            emf.brush(colour_of(fill))
            shape()
            emf.drop_brush()
            return
        emf.record(EMR_BEGINPATH)
        shape()
        emf.record(EMR_ENDPATH)
        emf.clip_to_path()
        if found is None:
            emf.blend(left, top, right, bottom, colour_of(fill), opacity)
        else:
            g, stops = found
            if g["kind"] == "radial":
                self.radial(left, top, right, bottom, stops)
            elif "y2" in g:
                emf.vertical_gradient(0, 0, self.size, g["y2"], stops)
            else:
                emf.vertical_gradient(left, top, right, bottom, stops)
        emf.restore()

    def radial(self, left, top, right, bottom, stops, rings=48):
        """A radial gradient that fades out: discs from the outside in, each
        laid over the last with the colour and opacity that make the sum of
        them the gradient's value at its ring's middle."""
        cx, cy, radius = (left + right) / 2, (top + bottom) / 2, (right - left) / 2
        targets = []
        for k in range(rings):
            colour, alpha = gradient_at(stops, (k + 0.5) / rings)
            targets.append(([c * alpha for c in colour], alpha))
        below_p, below_a = [0.0, 0.0, 0.0], 0.0
        for k in reversed(range(rings)):
            p, a = targets[k]
            da = a if below_a == 0 else 1 - (1 - a) / (1 - below_a)
            if da <= 0:
                continue
            dp = [pk - bk * (1 - da) for pk, bk in zip(p, below_p)]
            r = radius * (k + 1) / rings
            self.emf.record(EMR_SAVEDC)
            self.emf.record(EMR_BEGINPATH)
            self.emf.ellipse(cx, cy, r)
            self.emf.record(EMR_ENDPATH)
            self.emf.record(EMR_SELECTCLIPPATH, struct.pack("<I", 1))
            self.emf.blend(cx - r, cy - r, cx + r, cy + r, [c / da for c in dp], da)
            self.emf.restore()
            below_p, below_a = p, a

    def rect(self, x, y, w, h, fill):
        self.svg.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (x, y, w, h, fill))
        pts = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
        self.area(x, y, x + w, y + h, fill, lambda: self.emf.polygon(pts))

    def polygon(self, points, fill, fmt="%.1f,%.1f", opacity=1.0):
        extra = "" if opacity == 1.0 else ' fill-opacity="%g"' % opacity
        self.svg.append('<polygon points="%s" fill="%s"%s/>' %
                        (" ".join(fmt % p for p in points), fill, extra))
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        self.area(min(xs), min(ys), max(xs), max(ys), fill, lambda: self.emf.polygon(points),
                  opacity)

    def circle(self, cx, cy, r, fill):
        self.svg.append('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (cx, cy, r, fill))
        self.area(cx - r, cy - r, cx + r, cy + r, fill, lambda: self.emf.ellipse(cx, cy, r))

    def fill_path(self, d, figures, fill):
        self.svg.append('<path d="%s" fill="%s"/>' % (d, fill))
        self.emf.brush(colour_of(fill))
        self.emf.path(figures)
        self.emf.fill_path()
        self.emf.drop_brush()

    def stroke_path(self, d, figures, colour, width):
        self.svg.append('<path d="%s" fill="none" stroke="%s" stroke-width="%d" '
                        'stroke-linecap="round"/>' % (d, colour, width))
        self.emf.round_pen(colour_of(colour), width)
        self.emf.path(figures)
        self.emf.stroke_path()
        self.emf.drop_pen()

    def border(self, colour, width):
        """A stroke along the square's edge: the half inside it shows."""
        size = self.size
        self.svg.append('<rect x="0" y="0" width="%d" height="%d" fill="none" stroke="%s" '
                        'stroke-width="%d"/>' % (size, size, colour, width))
        inner = width / 2
        self.emf.brush(colour_of(colour))
        for x0, y0, x1, y1 in [(0, 0, size, inner), (0, size - inner, size, size),
                               (0, 0, inner, size), (size - inner, 0, size, size)]:
            self.emf.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])
        self.emf.drop_brush()

    def write(self, svg_name, emf_name):
        self.svg.append("</svg>")
        with open(os.path.join(HERE, svg_name), "w", encoding="utf-8") as f:
            f.write("\n".join(self.svg) + "\n")
        self.emf.write(emf_name)


def wave_figures(x, y, wave, amp, thick, size):
    """The outline of a crest: a wavy line right, down, and back wavy."""
    figures = [("M", x, y)]
    while x < size + wave:
        figures.append(("Q", x + wave / 2, y - amp, x + wave, y))
        x += wave
    y += thick
    figures.append(("L", x, y))
    while x > -wave:
        figures.append(("Q", x - wave / 2, y - amp, x - wave, y))
        x -= wave
    figures.append(("Z",))
    return figures


# The puzzle picture: a coast at sunset. Tiles must be told apart, so every
# part of the square carries its own shapes: rays in the sky, the sun's rings,
# cliffs, a lighthouse, a boat, rows of waves, and a chequered frame. It is
# written as puzzle.svg (Qt) and as puzzle.emf (Win32), from the same calls.
def puzzle():
    size = 474
    gradients = [
        {"id": "sky", "kind": "linear", "y2": 302,
         "stops": [(0, "#3b1c6e", 1), (0.55, "#e8454f", 1), (1, "#ffb347", 1)]},
        {"id": "rays", "kind": "linear", "y2": 302,
         "stops": [(0, "#5a3a78", 1), (0.55, "#ef6a5e", 1), (1, "#ffc56a", 1)]},
        {"id": "glow", "kind": "radial", "stops": [(0, "#fff4b0", 1), (1, "#ffb347", 0)]},
        {"id": "sea", "kind": "linear",
         "stops": [(0, "#1f6fb5", 1), (1, "#0a2350", 1)]},
    ]
    pic = PuzzleCanvas(size, gradients)
    horizon = 300
    sx, sy = 237, 250
    pic.rect(0, 0, size, horizon + 2, "url(#sky)")
    # Sun rays: alternate wedges of lighter sky fanning from the sun, cut to
    # the sky so that each is a small opaque polygon (large translucent ones
    # make the drawing several times slower to render).
    rays = 36
    for i in range(0, rays, 2):
        a1 = math.pi * 2 * i / rays
        a2 = math.pi * 2 * (i + 1) / rays
        r = 800
        wedge = [(sx, sy), (sx + r * math.cos(a1), sy + r * math.sin(a1)),
                 (sx + r * math.cos(a2), sy + r * math.sin(a2))]
        cut = clip_polygon(wedge, 0, 0, size, horizon + 2)
        if len(cut) >= 3:
            # Both files take the points as the SVG states them.
            pic.polygon([(round(x, 1), round(y, 1)) for x, y in cut], "url(#rays)")
    # Stars in the upper sky.
    for i, (x, y, r) in enumerate([(60, 40, 6), (140, 70, 4), (330, 50, 5), (410, 95, 7),
                                   (95, 130, 3.5), (380, 160, 3), (200, 30, 3.5),
                                   (270, 85, 3), (30, 180, 3), (450, 200, 3.5)]):
        pts = star_points(x, y, r, r * 0.42, turn=-math.pi / 2 + i * 0.3)
        pic.polygon([(round(px, 1), round(py, 1)) for px, py in pts], "#fff6c8")
    # Birds.
    for x, y, s in [(120, 180, 1.0), (150, 165, 0.8), (170, 190, 0.7), (330, 130, 0.9)]:
        x0, half, lift = round(x - 14 * s, 1), round(7 * s, 1), round(-8 * s, 1)
        span = round(14 * s, 1)
        d = "M%.1f %.1f q%.1f %.1f %.1f 0 q%.1f %.1f %.1f 0" % (
            x - 14 * s, y, 7 * s, -8 * s, 14 * s, 7 * s, -8 * s, 14 * s)
        figures = [("M", x0, y), ("Q", x0 + half, y + lift, x0 + span, y),
                   ("Q", x0 + span + half, y + lift, x0 + 2 * span, y)]
        pic.stroke_path(d, figures, "#2a1040", 3)
    # The sun: glow, then rings of strong colour.
    pic.circle(sx, sy, 130, "url(#glow)")
    for r, colour in [(92, "#ff6b35"), (78, "#ffb400"), (62, "#ffe066"), (44, "#fff8dc"),
                      (28, "#ffd000"), (12, "#e63946")]:
        pic.circle(sx, sy, r, colour)
    # Cliffs left and right, in two shades each.
    pic.polygon([(0, 150), (40, 170), (70, 210), (95, 250), (120, 300), (0, 300)], "#2b1b4d", "%d,%d")
    pic.polygon([(0, 200), (30, 215), (60, 260), (75, 300), (0, 300)], "#4a2c7a", "%d,%d")
    pic.polygon([(474, 120), (440, 140), (405, 200), (380, 240), (360, 300), (474, 300)],
                "#1e3d2f", "%d,%d")
    pic.polygon([(474, 180), (450, 195), (425, 250), (410, 300), (474, 300)], "#2f6b4f", "%d,%d")
    # Lighthouse on the right cliff, with its beam.
    lx, ly = 432, 142
    pic.polygon([(lx - 6, ly - 18), (250, ly - 70), (250, ly - 30)], "#fff6c8", "%d,%d", 0.3)
    for k in range(5):
        colour = "#e63946" if k % 2 == 0 else "#ffffff"
        y0 = ly - 10 + k * 12
        w0 = 9 + k * 1.2
        pic.polygon([(round(lx - w0, 1), y0), (round(lx + w0, 1), y0),
                     (round(lx + w0 + 1.2, 1), y0 + 12), (round(lx - w0 - 1.2, 1), y0 + 12)],
                    colour, "%.1f,%d")
    pic.rect(lx - 8, ly - 24, 16, 12, "#ffe066")
    pic.polygon([(lx - 11, ly - 24), (lx + 11, ly - 24), (lx, ly - 38)], "#2a1040", "%d,%d")
    # The sea and its rows of waves.
    pic.rect(0, horizon, size, size - horizon, "url(#sea)")
    # The sun's reflection: bars that narrow towards the shore.
    for k in range(9):
        half = 60 - k * 6
        pic.rect(sx - half, horizon + 6 + k * 20, half * 2, 5, "#ffd76a")
    colours = ["#7fd3ff", "#4fb0e8", "#ffffff", "#2f8fd8", "#a6e4ff", "#1a5fa8", "#d9f4ff"]
    # Each crest is a filled band under a wavy line: filling is much cheaper
    # to render than stroking the same curve.
    row = 0
    for y in range(horizon + 14, size + 20, 20):
        amp = 5 + row * 0.7
        wave = 38 - row * 2
        thick = 2.5 + row * 0.4
        d = "M%d %d" % (-wave, y)
        x = -wave
        while x < size + wave:
            d += " q%.1f %.1f %.1f 0" % (wave / 2, -amp, wave)
            x += wave
        d += " v%.1f" % thick
        while x > -wave:
            d += " q%.1f %.1f %.1f 0" % (-wave / 2, -amp, -wave)
            x -= wave
        d += " z"
        figures = wave_figures(-wave, y, wave, round(amp, 1), round(thick, 1), size)
        pic.fill_path(d, figures, colours[row % len(colours)])
        row += 1
    # A sailing boat on the left.
    bx, by = 120, 372
    pic.polygon([(bx - 40, by), (bx + 40, by), (bx + 28, by + 16), (bx - 28, by + 16)],
                "#5a2d0c", "%d,%d")
    pic.rect(bx - 2, by - 78, 4, 78, "#3a1c08")
    pic.polygon([(bx + 4, by - 76), (bx + 4, by - 6), (bx + 40, by - 6)], "#ffffff", "%d,%d")
    pic.polygon([(bx - 4, by - 66), (bx - 4, by - 6), (bx - 34, by - 6)], "#e63946", "%d,%d")
    pic.polygon([(bx + 2, by - 78), (bx + 20, by - 72), (bx + 2, by - 66)], "#ffd000", "%d,%d")
    # Buoys on the right.
    for x, y in [(340, 400), (395, 430)]:
        pic.rect(x - 7, y - 18, 14, 18, "#ff6b35")
        pic.rect(x - 7, y - 12, 14, 6, "#ffffff")
    # Chequered frame, so that even the edge tiles are told apart.
    cell = 12
    n = size // cell
    edge = (size - n * cell) / 2
    pic.border("#14213d", cell * 2 + 2)
    frame_colours = ["#ffd000", "#e63946", "#2ec4b6", "#ffffff"]
    # One path per colour: a few elements render much faster than many.
    cells = {c: [] for c in frame_colours}
    squares = {c: [] for c in frame_colours}
    for i in range(n):
        p = edge + i * cell
        c = frame_colours[i % len(frame_colours)]
        for x, y in [(p, 0), (p, size - cell), (0, p), (size - cell, p)]:
            cells[c].append("M%.1f %.1fh%dv%dh-%dz" % (x + 2, y + 2, cell - 4, cell - 4, cell - 4))
            left, top, side = round(x + 2, 1), round(y + 2, 1), cell - 4
            squares[c] += [("M", left, top), ("L", left + side, top),
                           ("L", left + side, top + side), ("L", left, top + side), ("Z",)]
    for c in frame_colours:
        pic.fill_path("".join(cells[c]), squares[c], c)
    pic.write("puzzle.svg", "puzzle.emf")


# The icon of Tezsaver.scr: the small marquee picture, squared, at the sizes
# Explorer shows.
def icon():
    subprocess.run(["convert", os.path.join(HERE, "marquee1.bmp"), "-gravity", "center",
                    "-background", "#040c30", "-extent", "117x117",
                    "-define", "icon:auto-resize=48,32,16", os.path.join(HERE, "tezsaver.ico")],
                   check=True)


if __name__ == "__main__":
    marquee1()
    marquee1(2)
    marquee2()
    seal()
    seal(2)
    puzzle()
    icon()
