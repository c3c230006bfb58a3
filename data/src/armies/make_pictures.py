# Writes the pictures of the background armies (committed beside this script): the two soldier
# kinds as sprite sheets (eight walking frames in a row, one standing and one aiming frame), the red
# and blue laser bolts and the bolts' glow.
# Run from this folder: python3 make_pictures.py
import math
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from pictures import png, clamp
S = 32
# A soldier seen side-on in a 32 x 32 frame: head, body, two legs at the swing angle and, when
# aiming, the rifle held forward. body and head are the kind's colours.
def soldier(x, y, swing, aim, body, head):
    u, v = (x + 0.5) / S, (y + 0.5) / S
    if math.hypot(u - 0.5, v - 0.18) < 0.09:
        return head + [255]
    if abs(u - 0.5) < 0.1 and 0.26 < v < 0.6:
        return body + [255]
    for side in (-1, 1):
        a = side * swing
        # A leg from the hip (0.5, 0.6) down 0.36 at angle a.
        t = (v - 0.6) / 0.36
        if 0.0 <= t <= 1.0 and abs(u - (0.5 + math.sin(a) * 0.36 * t)) < 0.05:
            return [int(c * 0.7) for c in body] + [255]
    if aim and 0.32 < v < 0.38 and 0.5 < u < 0.95:
        return [40, 40, 40, 255]
    if not aim and abs(u - 0.62) < 0.03 and 0.28 < v < 0.62:
        return [40, 40, 40, 255]
    return [0, 0, 0, 0]
def sheets(name, body, head):
    png(name + '.png', 8 * S, S,
        lambda x, y: soldier(x % S, y, 0.45 * math.sin(2 * math.pi * (x // S) / 8), False, body, head))
    png(name + '_stand.png', S, S, lambda x, y: soldier(x, y, 0.0, False, body, head))
    png(name + '_aim.png', S, S, lambda x, y: soldier(x, y, 0.12, True, body, head))
sheets('Trooper_Sprite', [225, 225, 230], [240, 240, 245])
sheets('Battle_Vrok_Sprite', [120, 85, 50], [150, 110, 70])
# A bolt: a bright core along the picture's length, soft at its sides and ends.
def bolt(r, g, b):
    def pixel(x, y):
        u, v = (x + 0.5) / 32.0 - 0.5, (y + 0.5) / 8.0 - 0.5
        a = max(0.0, 1.0 - abs(v) * 2.0) * max(0.0, 1.0 - max(0.0, abs(u) * 2.0 - 0.8) * 5.0)
        return [clamp(r + (255 - r) * a), clamp(g + (255 - g) * a), clamp(b + (255 - b) * a), clamp(255 * a)]
    return pixel
png('redlaser.png', 32, 8, bolt(255, 40, 30))
png('bluelaser.png', 32, 8, bolt(40, 90, 255))
def glow(x, y):
    u, v = (x + 0.5) / 16.0 - 1.0, (y + 0.5) / 16.0 - 1.0
    a = max(0.0, 1.0 - math.hypot(u, v)) ** 2
    return [255, 255, 255, clamp(255 * a)]
png('lightglow.png', 32, 32, glow)
