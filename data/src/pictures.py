# What the picture scripts beside this file share: an 8-bit PNG writer and a byte clamp.
import struct, zlib
# Writes a w x h picture whose pixel (x, y) is pixels(x, y) as (r, g, b, a); without alpha the
# fourth value is dropped and the file is RGB.
def png(path, w, h, pixels, alpha=True):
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
def clamp(v):
    return max(0, min(255, int(v)))
