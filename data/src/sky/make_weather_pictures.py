# Writes the demo weather's pictures (committed beside this script): a moon with soft maria, a
# lightning ribbon bright along its middle, a rain bead fading to its tail and a splash ring.
# Run from this folder: python3 make_weather_pictures.py
import math
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pictures import png, clamp
def moon(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    r = math.hypot(u, v)
    edge = max(0.0, min(1.0, (1.0 - r) * 16.0))
    mare = 0.18 * math.exp(-((u + 0.3) ** 2 + (v + 0.2) ** 2) * 9) + 0.12 * math.exp(-((u - 0.35) ** 2 + (v - 0.3) ** 2) * 14)
    c = 235 * (1.0 - mare) * (0.85 + 0.15 * math.sqrt(max(0.0, 1.0 - r * r)))
    return [clamp(c), clamp(c), clamp(c * 0.95), clamp(255 * edge)]
png('sky_moon.png', 64, 64, moon)
# Across the ribbon is v: a bolt's two edges take v 0 and 1, its middle is the brightest.
def bolt(x, y):
    v = (y + 0.5) / 16.0 * 2.0 - 1.0
    a = math.exp(-v * v * 6.0)
    return [255, 255, 255, clamp(255 * a)]
png('sky_bolt.png', 16, 16, bolt)
def bead(x, y):
    u, v = (x + 0.5) / 16.0 * 2.0 - 1.0, (y + 0.5) / 16.0
    a = (1.0 - abs(u)) * (1.0 - v) ** 0.5
    return [255, 255, 255, clamp(255 * a)]
png('rain_bead.png', 16, 16, bead)
def ring(x, y):
    u, v = (x + 0.5) / 16.0 - 1.0, (y + 0.5) / 16.0 - 1.0
    r = math.hypot(u, v)
    a = math.exp(-((r - 0.7) ** 2) * 60.0)
    return [255, 255, 255, clamp(255 * a)]
png('rain_splat.png', 32, 32, ring)
