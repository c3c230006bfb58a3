# Writes the memory-card save's pictures (committed beside this script), packed by tplpack into
# "banner.tpl" and "Data/Interface/icon.tpl": "banner", 96 x 32, a night sky over a ridge with a
# glowing disc and a soft translucent border; "icon_0" to "icon_7", 32 x 32, the eight frames of a
# three-bladed emblem turning a third of a turn, drawn in a few flat shades so that the frames
# share one palette.
# Run from this folder: python3 make_pictures.py
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pictures import png, clamp


def banner(x, y):
    # The border fades over its outer three texels.
    edge = min(x, y, 95 - x, 31 - y)
    alpha = 255 if edge >= 3 else 90 + 55 * edge
    ridge = 22 + 4 * math.sin(x / 9.0) + 2 * math.sin(x / 3.7)
    if y > ridge:
        return (20, 40 + (y - 20) * 3, 30, alpha)
    d = math.hypot(x - 70.5, y - 11.5)
    if d < 7:
        return (clamp(255 - d * 6), clamp(220 - d * 10), clamp(120 - d * 12), alpha)
    glow = max(0.0, 1.0 - (d - 7) / 14.0)
    return (clamp(20 + 120 * glow), clamp(24 + 80 * glow), clamp(70 + 40 * glow - y), alpha)


# The emblem's shades: blade faces darker towards the rim, a gold hub, an outline.
BLADE = [(230, 70, 40), (200, 55, 35), (170, 45, 30), (140, 35, 25)]
HUB = (250, 210, 80)
OUTLINE = (40, 20, 20)


def icon(frame):
    turn = frame * (2 * math.pi / 3) / 8

    def pixel(x, y):
        dx, dy = x + 0.5 - 16, y + 0.5 - 16
        r = math.hypot(dx, dy)
        if r < 4:
            return HUB + (255,)
        if r > 15:
            return (0, 0, 0, 0)
        a = (math.atan2(dy, dx) - turn) % (2 * math.pi / 3)
        width = 0.55 + 0.25 * (1 - r / 15)
        if a < width:
            return BLADE[min(3, int(r / 4))] + (255,)
        if a < width + 0.18:
            return OUTLINE + (255,)
        # Between the blades a faint translucent disc.
        return (60, 60, 120, 96)

    return pixel


png('banner.png', 96, 32, banner)
for frame in range(8):
    png('icon_%d.png' % frame, 32, 32, icon(frame))
