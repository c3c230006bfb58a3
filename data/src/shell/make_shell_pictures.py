# Writes the front end's widget pictures (committed beside this script): the glow box's panel
# background, its four border sheets (32 x 32, four 16 x 16 corners whose edges are stretched from
# the two middle rows and columns), the fine scan lines laid over a glowing box and the bright band
# that sweeps down it, and the meter's full dot.
# Run from this folder: python3 make_shell_pictures.py
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pictures import png, clamp


def coverage(d):
    """How much of a pixel whose centre lies d pixels inside a shape's border the shape covers."""
    return max(0.0, min(1.0, d + 0.5))


# The panel: a deep blue at 60 % alpha, a little lighter towards its top.
png('bgn_60.png', 64, 64, lambda x, y: (12, 24 + y // 8, 48 + y // 4, 153))


def rounded_box_distance(x, y, left, top, right, bottom, radius):
    """Signed distance of (x, y) from the outline of a rounded rectangle (positive inside)."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return radius - math.hypot(x - cx, y - cy)


# A border sheet: the frame's line lies just outside the box, whose edge is 12 pixels in from the
# sheet's (the corners are drawn 12 pixels outside the box); a faint glow spreads outwards.
def border(name, thickness):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        outer = rounded_box_distance(px, py, 12 - thickness, 12 - thickness, 20 + thickness, 20 + thickness, 5)
        inner = rounded_box_distance(px, py, 12, 12, 20, 20, 3)
        line = coverage(outer) * (1.0 - coverage(inner))
        glow = max(0.0, 1.0 - abs(outer) / 6.0) * 0.35 if outer < 0 else 0.0
        a = max(line, glow)
        return (clamp(150 + 105 * line), clamp(200 + 55 * line), 255, clamp(255 * a))
    png(name + '.png', 32, 32, pixel)


for name, thickness in (('thick_border', 4), ('med_border', 3), ('thin_border', 2), ('fine_border', 1)):
    border(name, thickness)

# The scan lines: two clear rows, then two dark ones.
png('interlace2.png', 8, 4, lambda x, y: (0, 8, 24, 0 if y < 2 else 72))

# The band: light blue, brightest at its middle row, fading to nothing at its top and bottom.
png('interlace.png', 8, 16, lambda x, y: (120, 190, 255, clamp(110 * math.sin(math.pi * (y + 0.5) / 16))))


# The meter's full dot: a bright disc with a soft rim.
def pica(x, y):
    d = 5.5 - math.hypot(x + 0.5 - 8, y + 0.5 - 8)
    return (200, 235, 255, clamp(255 * coverage(d)))


png('volume_pica.png', 16, 16, pica)
