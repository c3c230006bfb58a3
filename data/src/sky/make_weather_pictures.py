# Writes the demo weather's pictures (committed beside this script): a moon with soft maria, a
# lightning ribbon bright along its middle, a rain bead fading to its tail and a splash ring.
# Run from this folder: python3 make_weather_pictures.py
import math, struct, zlib
def png(path, w, h, pixels):
    raw = b''
    for y in range(h):
        raw += b'\x00'
        for x in range(w):
            raw += bytes(pixels(x, y))
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)
def clamp(v):
    return max(0, min(255, int(v)))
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
