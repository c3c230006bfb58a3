# Writes the in-mission HUD's pictures (committed beside this script): the bars' atlas and the
# craft's unit icon, the squad-order diagrams, the radar's ring, disc and pulse arrow, the objective
# markers' corners, edge arrows and list bullet, the cross-hairs' corner, edge arrow and reticule, the
# zoom frame's pieces and compass tape, and the health bar (empty above, full below).
# Run from this folder: python3 make_hud_pictures.py
import math, struct, zlib


def png(path, w, h, pixels):
    raw = bytearray()
    for y in range(h):
        raw += b'\x00'
        for x in range(w):
            raw += bytes(pixels[y * w + x])

    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


class Canvas:
    """RGBA pictures painted with coverage: every shape is a function of the pixel centre giving
    how much of it the shape covers (0 to 1), laid over what is there."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def paint(self, colour, cover, box=None):
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        r, g, b, a = [c / 255.0 for c in colour]
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                k = cover(x + 0.5, y + 0.5)
                if k <= 0.0:
                    continue
                k = min(1.0, k) * a
                p = self.px[y * self.w + x]
                out = k + p[3] * (1.0 - k)
                if out > 0.0:
                    for i, c in enumerate((r, g, b)):
                        p[i] = (c * k + p[i] * p[3] * (1.0 - k)) / out
                p[3] = out

    def rect(self, colour, x, y, w, h):
        self.paint(colour, lambda px, py: 1.0, (x, y, x + w, y + h))

    def save(self, name):
        png(name + '.png', self.w, self.h,
            [[clamp(p[0] * 255), clamp(p[1] * 255), clamp(p[2] * 255), clamp(p[3] * 255)] for p in self.px])


def edge(d):
    """Coverage of a pixel whose centre lies d pixels inside a shape's border."""
    return max(0.0, min(1.0, d + 0.5))


def disc(cx, cy, r):
    return lambda x, y: edge(r - math.hypot(x - cx, y - cy))


def ring(cx, cy, r, width):
    return lambda x, y: edge(0.5 * width - abs(math.hypot(x - cx, y - cy) - r))


def segment(ax, ay, bx, by, width):
    def cover(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return edge(0.5 * width - math.hypot(x - ax - t * dx, y - ay - t * dy))
    return cover


def polygon(points):
    """Convex or concave polygon, by the signed distance to its nearest edge."""
    def cover(x, y):
        inside = False
        best = 1e9
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
        return edge(best if inside else -best)
    return cover


WHITE = (255, 255, 255, 255)
RED = (235, 60, 50, 255)
PANEL = (20, 30, 40, 170)
FRAME = (190, 210, 220, 255)

# ---- the bars' atlas: the special-ammunition gauge frame (0, 0, 64, 168) and its filling
# (64, 0, 64, 168), the secondary-ammunition panel (0, 169, 94, 35) and ten weapon icons of 24 x 24
# from (0, 205), five to a row.
hud = Canvas(128, 256)
for left, filled in ((0, False), (64, True)):
    # A slim tube along the left of the unit icon, from top to bottom.
    hud.paint(FRAME, lambda x, y, l=left: max(segment(l + 6, 14, l + 6, 154, 9)(x, y) - segment(l + 6, 14, l + 6, 154, 5)(x, y), 0.0),
              (left, 0, left + 64, 168))
    if filled:
        hud.paint((90, 170, 255, 255), segment(left + 6, 15, left + 6, 153, 5), (left, 0, left + 64, 168))
hud.rect(PANEL, 2, 171, 90, 31)
hud.paint(FRAME, lambda x, y: 1.0 if min(x - 1, y - 170, 93 - x, 203 - y) < 2 else 0.0, (0, 169, 94, 204))
# Weapon icons: 0 none, then cannon, missile, mine, grenade, beam, charge, rack, launcher, bolt.
icons = [
    [],
    [segment(5, 12, 19, 12, 4), disc(6, 12, 3.5)],
    [polygon([(4, 10), (16, 10), (21, 12), (16, 14), (4, 14)]), polygon([(3, 8), (7, 11), (7, 13), (3, 16)])],
    [disc(12, 13, 6), segment(12, 4, 12, 8, 2), segment(5, 18, 19, 18, 2)],
    [disc(12, 14, 5.5), segment(12, 8, 15, 4, 2)],
    [segment(3, 12, 21, 12, 2), segment(3, 12, 21, 12, 6)],
    [ring(12, 12, 7, 2), disc(12, 12, 3)],
    [segment(5, 7, 19, 7, 3), segment(5, 12, 19, 12, 3), segment(5, 17, 19, 17, 3)],
    [polygon([(4, 15), (18, 7), (20, 10), (6, 18)]), segment(5, 19, 19, 19, 2)],
    [polygon([(13, 3), (7, 13), (12, 13), (10, 21), (17, 10), (12, 10)])],
]
for n, shapes in enumerate(icons):
    ox, oy = 24 * (n % 5), 205 + 24 * (n // 5)
    for shape in shapes:
        hud.paint(WHITE, lambda x, y, s=shape: s(x - ox, y - oy), (ox, oy, ox + 24, oy + 24))
hud.save('HUD')

# ---- the player's craft seen from above for the bars: its left half (0, 0, 64, 128), drawn
# mirrored, and three shells of its shield (65, 0), (97, 0) and (65, 64), 31 x 64 each, drawn
# mirrored over the whole icon, innermost first.
icon = Canvas(128, 128)
icon.paint(WHITE, polygon([(64, 6), (50, 30), (44, 62), (22, 78), (20, 96), (44, 100), (48, 120), (64, 122)]),
           (0, 0, 64, 128))
for i, (ox, oy) in enumerate(((65, 0), (97, 0), (65, 64))):
    r = 0.55 + 0.15 * i
    # A half ellipse open to the right, the mirror's side; 31 x 64 texels stand for 64 x 128 pixels.
    icon.paint((120, 200, 255, 255),
               lambda x, y, ox=ox, oy=oy, r=r: edge(1.6 - abs(math.hypot((x - ox - 31) / 31.0, (y - oy - 32) / 32.0) - r) * 32.0),
               (ox, oy, ox + 31, oy + 64))
icon.save('hover_icon')


# ---- the squad-order diagram: four fields around a centre, "follow" at the top (0, 0, 256, 100),
# "hold" at the right (128, 100, 128, 56), "attack" at the bottom (0, 156, 256, 100), "defend" at
# the left (0, 100, 128, 56); the toggles are the same fields lit.
def squad(name, base, lit):
    c = Canvas(256, 256)
    fields = [(0, 0, 256, 100), (128, 100, 128, 56), (0, 156, 256, 100), (0, 100, 128, 56)]
    signs = [
        [polygon([(128, 22), (108, 52), (148, 52)]), segment(128, 48, 128, 80, 8)],
        [segment(208, 114, 208, 142, 8), segment(226, 114, 226, 142, 8)],
        [polygon([(128, 234), (108, 204), (148, 204)]), segment(128, 176, 128, 208, 8)],
        [polygon([(30, 128), (46, 112), (62, 128), (46, 144)])],
    ]
    for (x, y, w, h), sign in zip(fields, signs):
        inset = (x + 6, y + 6, x + w - 6, y + h - 6)
        if lit:
            c.rect(lit, *inset[:2], inset[2] - inset[0], inset[3] - inset[1])
        else:
            c.paint(base, lambda px, py, b=inset: 1.0 if min(px - b[0], py - b[1], b[2] - px, b[3] - py) < 3 else 0.0, inset)
        for s in sign:
            c.paint(WHITE, s, (x, y, x + w, y + h))
    c.paint(WHITE, disc(128, 128, 10))
    c.save(name)


squad('squad', (150, 200, 150, 255), None)
squad('squad_toggle', None, (120, 220, 120, 150))
squad('squad_multi', (150, 180, 220, 255), None)
squad('squad_toggle_multi', None, (120, 160, 240, 150))

# ---- the radar: a rim with a notch at the front, the disc that masks the map (and marks objective
# rings), and the pulse arrow pointing along u.
rim = Canvas(128, 128)
rim.paint((200, 220, 230, 255), ring(64, 64, 61, 4))
for k in range(12):
    a = k * math.pi / 6
    rim.paint((200, 220, 230, 255), segment(64 + 55 * math.sin(a), 64 - 55 * math.cos(a), 64 + 59 * math.sin(a), 64 - 59 * math.cos(a), 2))
rim.paint(WHITE, polygon([(64, 1), (58, 10), (70, 10)]))
rim.save('RadarMapRing')
mask = Canvas(128, 128)
mask.paint(WHITE, disc(64, 64, 61))
mask.save('RadarMapAlpha')
arrow = Canvas(32, 32)
arrow.paint(WHITE, polygon([(30, 16), (4, 4), (10, 16), (4, 28)]))
arrow.save('arrow')

# ---- objective markers: a chevron for the corners, the edge arrow pointing left, red for enemies;
# the list's bullet.
for suffix, colour in (('', (255, 230, 90, 255)), ('Red', RED)):
    corner = Canvas(16, 16)
    corner.paint(colour, polygon([(2, 3), (8, 9), (14, 3), (14, 7), (8, 13), (2, 7)]))
    corner.save('objectiveCorner' + suffix)
    edge_arrow = Canvas(32, 32)
    edge_arrow.paint(colour, polygon([(2, 16), (22, 4), (17, 16), (22, 28)]))
    edge_arrow.paint(colour, polygon([(14, 16), (30, 7), (27, 16), (30, 25)]))
    edge_arrow.save('objectiveArrow' + suffix)
dot = Canvas(8, 8)
dot.paint(WHITE, disc(4, 4, 3))
dot.save('volume_dot')

# ---- cross-hairs: the target box's top-left corner with its vertex at the middle, the edge arrow
# pointing left, and the reticule: its left half (0, 0, 64, 128) drawn mirrored, the health bar's
# tube (89, 0, 20, 59) and its filling (109, 1, 20, 57).
corner = Canvas(32, 32)
corner.paint(WHITE, segment(16, 16, 31, 16, 3))
corner.paint(WHITE, segment(16, 16, 16, 31, 3))
corner.save('targetCorner')
tarrow = Canvas(32, 32)
tarrow.paint(WHITE, polygon([(3, 16), (27, 5), (21, 16), (27, 27)]))
tarrow.save('targetArrow')
ret = Canvas(128, 128)
ret.paint(WHITE, lambda x, y: ring(64, 64, 40, 3)(x, y) if x < 64 and abs(y - 64) > 12 else 0.0, (0, 0, 64, 128))
ret.paint(WHITE, segment(14, 64, 40, 64, 3), (0, 0, 64, 128))
ret.paint(WHITE, segment(54, 64, 64, 64, 2), (0, 0, 64, 128))
ret.paint(WHITE, segment(64, 20, 64, 34, 3), (0, 0, 64, 128))
ret.paint(WHITE, segment(64, 94, 64, 108, 3), (0, 0, 64, 128))
ret.paint(FRAME, lambda x, y: 1.0 if min(x - 89, y, 109 - x, 59 - y) < 2 else 0.0, (89, 0, 109, 59))
ret.rect(WHITE, 113, 1, 12, 57)
ret.save('reticule')

# ---- the zoom frame's pieces: the side column (0, 0, 64, 240), the corner (64, 0, 160, 80) whose
# inner lines give the stretched rules (192, 71, 8, 8) and (203, 60, 4, 8), the gauge (176, 80, 48,
# 80), the ammunition bar's frame (64, 80, 96, 32) and filling (64, 112, 96, 32), the weapon box (64,
# 144, 80, 48), the bottom band (160, 160, 89, 22) and the compass frame (120, 224, 136, 32).
zoom = Canvas(256, 256)
DARK = (10, 20, 30, 200)
zoom.paint(DARK, lambda x, y: 1.0 if x < 40 - 20 * max(0.0, (y - 180) / 60.0) else 0.0, (0, 0, 64, 240))
zoom.paint(FRAME, lambda x, y: edge(1.5 - abs(x - (40 - 20 * max(0.0, (y - 180) / 60.0)))), (0, 0, 64, 240))
zoom.paint(DARK, lambda x, y: 1.0 if y < 56 - 0.2 * (x - 64) else 0.0, (64, 0, 224, 80))
zoom.paint(FRAME, lambda x, y: edge(1.5 - abs(y - (56 - 0.2 * (x - 64)))), (64, 0, 224, 80))
zoom.rect(FRAME, 192, 60, 8, 20)
zoom.rect(FRAME, 200, 60, 24, 8)
zoom.paint(WHITE, lambda x, y: 1.0 if (x - 176) < 48 * (1.0 - (y - 80) / 80.0) + 8 and (y - 80) % 8 < 6 else 0.0, (176, 80, 224, 160))
zoom.rect(PANEL, 64, 80, 96, 32)
zoom.paint(FRAME, lambda x, y: 1.0 if min(x - 64, y - 80, 160 - x, 112 - y) < 2 else 0.0, (64, 80, 160, 112))
zoom.paint((90, 170, 255, 255), lambda x, y: 1.0 if (x - 64) % 6 < 4 else 0.0, (66, 116, 158, 140))
zoom.rect(PANEL, 64, 144, 80, 48)
zoom.paint(FRAME, lambda x, y: 1.0 if min(x - 64, y - 144, 144 - x, 192 - y) < 2 else 0.0, (64, 144, 144, 192))
zoom.rect(DARK, 160, 160, 89, 22)
zoom.paint(FRAME, lambda x, y: edge(1.5 - abs(y - 162)), (160, 160, 249, 182))
zoom.paint(FRAME, lambda x, y: 1.0 if min(x - 120, y - 224, 256 - x, 256 - y) < 2 else 0.0, (120, 224, 256, 256))
zoom.save('zoomPieces')
tape = Canvas(256, 32)
for k in range(32):
    x = 4 + 8 * k
    tall = 14 if k % 4 == 0 else 7
    tape.paint(WHITE, segment(x, 29 - tall, x, 29, 2))
tape.paint(WHITE, polygon([(128, 2), (121, 12), (135, 12)]))
tape.save('zoomScroll')

# ---- the health bar: rows 0 to 15 the empty bar, rows 16 to 31 the full one.
bar = Canvas(128, 32)
for top, fill in ((0, (40, 40, 40, 200)), (16, (80, 230, 60, 255))):
    bar.rect(fill, 2, top + 3, 124, 10)
    bar.paint(WHITE, lambda x, y, t=top: 1.0 if min(x - 1, y - t - 2, 127 - x, t + 14 - y) < 1.5 else 0.0, (0, top, 128, top + 16))
bar.save('HealthBar')
