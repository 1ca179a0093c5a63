#!/usr/bin/env python3
"""Makes the saver's built-in pictures in this folder.

    python3 make_pictures.py

puzzle.svg is written directly; the three bitmaps are drawn with
ImageMagick's `convert` (Liberation fonts) and reduced to a 256-colour
palette, since the forms expect 8-bit palette bitmaps of fixed sizes:

    marquee1.bmp  115 x 117   "TEZ" in white on dark blue
    marquee2.bmp  553 x 130   the title banner on a blue gradient
    seal.bmp      140 x 128   the seal of the about box, white on dark blue
    puzzle.svg    474 x 474   the puzzle picture, cut into tiles by the saver

Only run when the pictures change; the build uses the committed files.
"""

import math
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))


def run_convert(args, out_name):
    # +dither keeps the gradients smooth: 256 colours are plenty for them, and
    # dither noise looks bad when the marquee moves one pixel per tick.
    cmd = ["convert"] + args + ["+dither", "-colors", "256", "-type", "Palette",
                                "-compress", "None", "BMP3:" + os.path.join(HERE, out_name)]
    subprocess.run(cmd, check=True)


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


def marquee1():
    args = ["-size", "117x115", "gradient:#1b3a8f-#040c30", "-rotate", "90",
            "-fill", "none", "-stroke", "white", "-strokewidth", "2"]
    args += draw("roundrectangle 4,4 110,112 9,9")
    args += ["-strokewidth", "1"] + draw("roundrectangle 9,9 105,107 5,5")
    args += ["-stroke", "none", "-fill", "white",
             "-font", "Liberation-Sans-Bold", "-pointsize", "42",
             "-gravity", "center", "-annotate", "+0-6", "TEZ",
             "-gravity", "northwest"]
    args += diamond(57, 22, 5, 7)
    args += ["-stroke", "white", "-strokewidth", "1.5"]
    args += draw("line 24,80 50,80") + draw("line 64,80 90,80")
    args += ["-stroke", "none"] + draw("circle 57,80 59.5,80")
    args += ["-font", "Liberation-Sans", "-pointsize", "9", "-gravity", "south",
             "-annotate", "+0+16", "PROTECTOR"]
    run_convert(args, "marquee1.bmp")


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


def seal():
    cx, cy = 70, 64
    args = ["-size", "140x128", "radial-gradient:#1d3f96-#040b2e",
            "-fill", "none", "-stroke", "white", "-strokewidth", "3"]
    args += draw("circle %d,%d %d,%d" % (cx, cy, cx, cy - 61))
    args += ["-strokewidth", "1.5"] + draw("circle %d,%d %d,%d" % (cx, cy, cx, cy - 46))
    args += ["-stroke", "none", "-fill", "white"]
    for i in range(32):
        a = 2 * math.pi * i / 32
        x, y = cx + 52 * math.cos(a), cy + 52 * math.sin(a)
        args += draw("circle %.2f,%.2f %.2f,%.2f" % (x, y, x + 1.6, y))
    star = star_points(cx, 37, 11, 4.4)
    args += draw("polygon " + " ".join("%.2f,%.2f" % p for p in star))
    args += ["-font", "Liberation-Serif-Bold", "-pointsize", "30", "-gravity", "center",
             "-annotate", "+0+4", "TEZ",
             "-font", "Liberation-Sans", "-pointsize", "8", "-annotate", "+0+27", "MMXXVI"]
    run_convert(args, "seal.bmp")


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


# The puzzle picture: a coast at sunset. Tiles must be told apart, so every
# part of the square carries its own shapes: rays in the sky, the sun's rings,
# cliffs, a lighthouse, a boat, rows of waves, and a chequered frame.
def puzzle():
    size = 474
    out = []
    add = out.append
    add('<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
        'width="%d" height="%d" viewBox="0 0 %d %d">' % (size, size, size, size))
    add('<defs>'
        '<linearGradient id="sky" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="302">'
        '<stop offset="0" stop-color="#3b1c6e"/><stop offset="0.55" stop-color="#e8454f"/>'
        '<stop offset="1" stop-color="#ffb347"/></linearGradient>'
        '<linearGradient id="rays" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="302">'
        '<stop offset="0" stop-color="#5a3a78"/><stop offset="0.55" stop-color="#ef6a5e"/>'
        '<stop offset="1" stop-color="#ffc56a"/></linearGradient>'
        '<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">'
        '<stop offset="0" stop-color="#fff4b0"/><stop offset="1" stop-color="#ffb347" '
        'stop-opacity="0"/></radialGradient>'
        '<linearGradient id="sea" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#1f6fb5"/><stop offset="1" stop-color="#0a2350"/>'
        '</linearGradient></defs>')
    horizon = 300
    sx, sy = 237, 250
    add('<rect x="0" y="0" width="%d" height="%d" fill="url(#sky)"/>' % (size, horizon + 2))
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
            add('<polygon points="%s" fill="url(#rays)"/>' %
                " ".join("%.1f,%.1f" % p for p in cut))
    # Stars in the upper sky.
    for i, (x, y, r) in enumerate([(60, 40, 6), (140, 70, 4), (330, 50, 5), (410, 95, 7),
                                   (95, 130, 3.5), (380, 160, 3), (200, 30, 3.5),
                                   (270, 85, 3), (30, 180, 3), (450, 200, 3.5)]):
        pts = star_points(x, y, r, r * 0.42, turn=-math.pi / 2 + i * 0.3)
        add('<polygon points="%s" fill="#fff6c8"/>' %
            " ".join("%.1f,%.1f" % p for p in pts))
    # Birds.
    for x, y, s in [(120, 180, 1.0), (150, 165, 0.8), (170, 190, 0.7), (330, 130, 0.9)]:
        add('<path d="M%.1f %.1f q%.1f %.1f %.1f 0 q%.1f %.1f %.1f 0" fill="none" '
            'stroke="#2a1040" stroke-width="3" stroke-linecap="round"/>' %
            (x - 14 * s, y, 7 * s, -8 * s, 14 * s, 7 * s, -8 * s, 14 * s))
    # The sun: glow, then rings of strong colour.
    add('<circle cx="%d" cy="%d" r="130" fill="url(#glow)"/>' % (sx, sy))
    for r, colour in [(92, "#ff6b35"), (78, "#ffb400"), (62, "#ffe066"), (44, "#fff8dc"),
                      (28, "#ffd000"), (12, "#e63946")]:
        add('<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (sx, sy, r, colour))
    # Cliffs left and right, in two shades each.
    add('<polygon points="0,150 40,170 70,210 95,250 120,300 0,300" fill="#2b1b4d"/>')
    add('<polygon points="0,200 30,215 60,260 75,300 0,300" fill="#4a2c7a"/>')
    add('<polygon points="474,120 440,140 405,200 380,240 360,300 474,300" fill="#1e3d2f"/>')
    add('<polygon points="474,180 450,195 425,250 410,300 474,300" fill="#2f6b4f"/>')
    # Lighthouse on the right cliff, with its beam.
    lx, ly = 432, 142
    add('<polygon points="%d,%d %d,%d %d,%d" fill="#fff6c8" fill-opacity="0.3"/>' %
        (lx - 6, ly - 18, 250, ly - 70, 250, ly - 30))
    for k in range(5):
        colour = "#e63946" if k % 2 == 0 else "#ffffff"
        y0 = ly - 10 + k * 12
        w0 = 9 + k * 1.2
        add('<polygon points="%.1f,%d %.1f,%d %.1f,%d %.1f,%d" fill="%s"/>' %
            (lx - w0, y0, lx + w0, y0, lx + w0 + 1.2, y0 + 12, lx - w0 - 1.2, y0 + 12, colour))
    add('<rect x="%d" y="%d" width="16" height="12" fill="#ffe066"/>' % (lx - 8, ly - 24))
    add('<polygon points="%d,%d %d,%d %d,%d" fill="#2a1040"/>' %
        (lx - 11, ly - 24, lx + 11, ly - 24, lx, ly - 38))
    # The sea and its rows of waves.
    add('<rect x="0" y="%d" width="%d" height="%d" fill="url(#sea)"/>' %
        (horizon, size, size - horizon))
    # The sun's reflection: bars that narrow towards the shore.
    for k in range(9):
        half = 60 - k * 6
        add('<rect x="%d" y="%d" width="%d" height="5" fill="#ffd76a"/>' %
            (sx - half, horizon + 6 + k * 20, half * 2))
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
        add('<path d="%s" fill="%s"/>' % (d, colours[row % len(colours)]))
        row += 1
    # A sailing boat on the left.
    bx, by = 120, 372
    add('<polygon points="%d,%d %d,%d %d,%d %d,%d" fill="#5a2d0c"/>' %
        (bx - 40, by, bx + 40, by, bx + 28, by + 16, bx - 28, by + 16))
    add('<rect x="%d" y="%d" width="4" height="78" fill="#3a1c08"/>' % (bx - 2, by - 78))
    add('<polygon points="%d,%d %d,%d %d,%d" fill="#ffffff"/>' %
        (bx + 4, by - 76, bx + 4, by - 6, bx + 40, by - 6))
    add('<polygon points="%d,%d %d,%d %d,%d" fill="#e63946"/>' %
        (bx - 4, by - 66, bx - 4, by - 6, bx - 34, by - 6))
    add('<polygon points="%d,%d %d,%d %d,%d" fill="#ffd000"/>' %
        (bx + 2, by - 78, bx + 20, by - 72, bx + 2, by - 66))
    # Buoys on the right.
    for x, y in [(340, 400), (395, 430)]:
        add('<rect x="%d" y="%d" width="14" height="18" fill="#ff6b35"/>' % (x - 7, y - 18))
        add('<rect x="%d" y="%d" width="14" height="6" fill="#ffffff"/>' % (x - 7, y - 12))
    # Chequered frame, so that even the edge tiles are told apart.
    cell = 12
    n = size // cell
    edge = (size - n * cell) / 2
    add('<rect x="0" y="0" width="%d" height="%d" fill="none" stroke="#14213d" '
        'stroke-width="%d"/>' % (size, size, cell * 2 + 2))
    frame_colours = ["#ffd000", "#e63946", "#2ec4b6", "#ffffff"]
    # One path per colour: a few elements render much faster than many.
    cells = {c: [] for c in frame_colours}
    for i in range(n):
        p = edge + i * cell
        c = frame_colours[i % len(frame_colours)]
        for x, y in [(p, 0), (p, size - cell), (0, p), (size - cell, p)]:
            cells[c].append("M%.1f %.1fh%dv%dh-%dz" % (x + 2, y + 2, cell - 4, cell - 4, cell - 4))
    for c in frame_colours:
        add('<path d="%s" fill="%s"/>' % ("".join(cells[c]), c))
    add('</svg>')
    with open(os.path.join(HERE, "puzzle.svg"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    marquee1()
    marquee2()
    seal()
    puzzle()
