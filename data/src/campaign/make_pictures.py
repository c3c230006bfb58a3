# The campaign terrain's pictures: a flat height map of 1024 x 1024 16-bit samples at height 0
# (sample 32768), and the AI grid's picture of one free cell (aimpack pads the rest with free cells).
import struct, zlib, os
def grey_png(path, w, h, bits, value):
    row = b'\x00' + (struct.pack('>H', value) if bits == 16 else bytes([value])) * w
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, bits, 0, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(row * h, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)
here = os.path.dirname(os.path.abspath(__file__))
grey_png(os.path.join(here, 'flat_height.png'), 1024, 1024, 16, 32768)
grey_png(os.path.join(here, 'free_ai.png'), 1, 1, 8, 0)
