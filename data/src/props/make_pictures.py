# Writes the pictures of the valley's grass, props and light effects (committed beside this script):
# the grass blades and their mask, a lantern drawn as a distant sprite, the light halo and
# flare, three lens-flare blooms, a dust mote, the heat haze's bump map and the whip antenna's
# streak.
# Run from this folder: python3 make_pictures.py
import math
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pictures import png, clamp
def noise(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2246822519) & 0xffffffff
    h = ((h ^ (h >> 13)) * 1274126177) & 0xffffffff
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0
# A smooth noise that tiles every `period` texels.
def smooth(x, y, period, seed):
    fx, fy = x / period * 8.0, y / period * 8.0
    x0, y0 = int(math.floor(fx)), int(math.floor(fy))
    tx, ty = fx - x0, fy - y0
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    def n(i, j):
        return noise(i % 8, j % 8, seed)
    a = n(x0, y0) + (n(x0 + 1, y0) - n(x0, y0)) * tx
    b = n(x0, y0 + 1) + (n(x0 + 1, y0 + 1) - n(x0, y0 + 1)) * tx
    return a + (b - a) * ty
# Grass blades: streaks of greens, tiled six times across a square.
def blades(x, y):
    streak = noise(x, 0, 11)
    v = 0.75 + 0.5 * (streak - 0.5) + 0.2 * (noise(x, y, 12) - 0.5)
    return [clamp(70 * v), clamp(140 * v), clamp(45 * v), 255]
png('grass_blades.png', 64, 64, blades)
# The mask stretched once over the square: dense tufts in the middle thinning to nothing at the
# edges, so that the squares do not show their outlines.
def mask(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    r = math.hypot(u, v)
    tuft = smooth(x, y, 64, 13)
    a = max(0.0, 1.0 - r * r) * (0.4 + 0.9 * tuft)
    return [255, 255, 255, clamp(255 * a)]
png('grass_mask.png', 64, 64, mask)
# A lantern on a post: the post dark, the glass box at the top warm.
def lantern(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 64.0
    if abs(u) < 0.08 and v > 0.2:
        return [60, 55, 50, 255]
    if abs(u) < 0.3 and 0.05 < v < 0.22:
        return [255, clamp(210 + 40 * (0.22 - v)), 120, 255]
    if abs(u) < 0.38 and 0.02 < v < 0.06:
        return [50, 45, 40, 255]
    return [0, 0, 0, 0]
png('lantern_sprite.png', 64, 64, lantern)
# The halo: a soft round glow.
def halo(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    r = math.hypot(u, v)
    a = max(0.0, 1.0 - r) ** 2
    return [255, 255, 255, clamp(255 * a)]
png('lighthalo.png', 64, 64, halo)
# The flare: a bright core with four thin rays.
def flare(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    r = math.hypot(u, v)
    core = math.exp(-r * r * 30.0)
    rays = max(math.exp(-abs(u) * 40.0), math.exp(-abs(v) * 40.0)) * max(0.0, 1.0 - r)
    return [255, 255, 255, clamp(255 * min(1.0, core + rays))]
png('lightflare.png', 64, 64, flare)
# Blooms: a thin ring, a soft disc and a hexagon, faint so that several can overlap.
def ring(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    r = math.hypot(u, v)
    a = math.exp(-((r - 0.8) * 12.0) ** 2)
    return [255, 255, 255, clamp(200 * a)]
png('bloom_ring.png', 64, 64, ring)
def disc(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    r = math.hypot(u, v)
    a = max(0.0, min(1.0, (1.0 - r) * 6.0)) * (0.5 + 0.5 * r)
    return [255, 255, 255, clamp(160 * a)]
png('bloom_disc.png', 64, 64, disc)
def hexagon(x, y):
    u, v = (x + 0.5) / 32.0 - 1.0, (y + 0.5) / 32.0 - 1.0
    d = max(abs(u) * 0.866 + abs(v) * 0.5, abs(v))
    a = max(0.0, min(1.0, (0.85 - d) * 10.0)) * (0.4 + 0.6 * d)
    return [255, 255, 255, clamp(170 * a)]
png('bloom_hex.png', 64, 64, hexagon)
# A dust mote: a faint soft dot.
def mote(x, y):
    u, v = (x + 0.5) / 16.0 - 1.0, (y + 0.5) / 16.0 - 1.0
    r = math.hypot(u, v)
    return [255, 255, 255, clamp(255 * max(0.0, 1.0 - r) ** 1.5)]
png('dust_mote.png', 32, 32, mote)
# The heat haze's bump map: smooth offsets in red and green around the middle grey, tiling.
def bump(x, y):
    return [clamp(128 + 100 * (smooth(x, y, 64, 31) - 0.5)), clamp(128 + 100 * (smooth(x, y, 64, 32) - 0.5)), 128, 255]
png('heat_bumpmap.png', 64, 64, bump)
# The whip antenna's streak: a dark thin rod across v, soft at its edges.
def antenna(x, y):
    v = (y + 0.5) / 8.0 - 1.0
    return [40, 40, 45, clamp(255 * max(0.0, 1.0 - abs(v)) ** 0.5)]
png('YOV_tank_antenna.png', 16, 16, antenna)
