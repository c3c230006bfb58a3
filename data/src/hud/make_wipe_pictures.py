# Writes the screen transitions' pictures (committed beside this script): "wipe_black", a black
# square the fade, the sideways and the closing wipes stretch over the screen, and "wipe_ring", the
# iris: opaque black with a clear round hole in its middle whose soft edge is four texels wide. The
# transition shows an ever larger window round the hole, the texture's edge texels repeated beyond
# it, so the hole shrinks to a point as the screen covers.
# Run from this folder: python3 make_wipe_pictures.py
import math, os, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pictures import png, clamp

png('wipe_black.png', 8, 8, lambda x, y: (0, 0, 0, 255))

SIZE, HOLE, SOFT = 128, 30.0, 4.0


def ring(x, y):
    d = math.hypot(x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2)
    return (0, 0, 0, clamp(255 * min(max((d - HOLE) / SOFT, 0.0), 1.0)))


png('wipe_ring.png', SIZE, SIZE, ring)
