# Writes the demo sky's pictures (committed beside this script): a dome band, a tileable cloud sheet
# and an overlay of soft shade. Run from this folder: python3 make_pictures.py
import math, struct, zlib, random
def png(path, w, h, pixels, alpha):
    raw = b''
    for y in range(h):
        raw += b'\x00'
        for x in range(w):
            p = pixels(x, y)
            raw += bytes(p if alpha else p[:3])
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6 if alpha else 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)
random.seed(7)
def noise(n, octaves):
    grids = []
    for o in range(octaves):
        s = 4 << o
        grids.append((s, [[random.random() for _ in range(s)] for _ in range(s)]))
    def f(u, v):
        t, amp, tot = 0.0, 1.0, 0.0
        for s, g in grids:
            x, y = u * s, v * s
            x0, y0 = int(x) % s, int(y) % s
            fx, fy = x - int(x), y - int(y)
            fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
            a = g[y0][x0] * (1 - fx) + g[y0][(x0 + 1) % s] * fx
            b = g[(y0 + 1) % s][x0] * (1 - fx) + g[(y0 + 1) % s][(x0 + 1) % s] * fx
            t += amp * (a * (1 - fy) + b * fy)
            tot += amp
            amp *= 0.5
        return t / tot
    return f
n = noise(0, 4)
def dome(x, y):
    v = y / 127.0
    top, low = (70, 110, 175), (190, 210, 230)
    c = [int(top[i] + (low[i] - top[i]) * v ** 1.5) for i in range(3)]
    k = max(0.0, n(x / 256.0, y / 128.0) - 0.55) * 2.2 * (1 - v * 0.5)
    c = [min(255, int(ch + (255 - ch) * k)) for ch in c]
    return c + [255]
png('sky_dome.png', 256, 128, dome, False)
m = noise(0, 5)
def clouds(x, y):
    a = max(0.0, m(x / 128.0, y / 128.0) - 0.45) * 3.0
    return [255, 255, 255, min(255, int(255 * a))]
png('sky_clouds.png', 128, 128, clouds, True)
o = noise(0, 3)
def overlay(x, y):
    g = int(150 + 105 * o(x / 64.0, y / 64.0))
    return [g, g, g, 255]
png('sky_overlay.png', 64, 64, overlay, False)
