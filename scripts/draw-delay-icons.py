# Draws the multi-action delay icons (resources/images): python3 scripts/draw-delay-icons.py resources/images
# keydownup: a key pressed then released; keykey: one key, then the next.
import zlib, struct, math, sys
W, H = 100, 48
def png(path, alpha):
    raw = b''
    for y in range(H):
        raw += b'\x00' + b''.join(bytes((208, 208, 208, max(0, min(255, int(alpha(x + 0.5, y + 0.5) * 255))))) for x in range(W))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
def cov(d): return max(0.0, min(1.0, 0.5 - d))
def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay; t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))); return math.hypot(px - ax - t * dx, py - ay - t * dy)
def rrect(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2; hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
def key(x, y, x0): return cov(abs(rrect(x, y, x0, 10, x0 + 28, 38, 5)) - 2)
def arrow(x, y, x0, x1, cy, up):
    stem = seg(x, y, (x0 + x1) / 2, cy - 10, (x0 + x1) / 2, cy + 10)
    tip = cy - 10 if up else cy + 10
    back = 7 if up else -7
    head = min(seg(x, y, (x0 + x1) / 2, tip, (x0 + x1) / 2 - 6, tip + back), seg(x, y, (x0 + x1) / 2, tip, (x0 + x1) / 2 + 6, tip + back))
    return cov(min(stem, head) - 1.8)
def keydownup(x, y):
    return max(key(x, y, 36), arrow(x, y, 4, 28, 24, False), arrow(x, y, 72, 96, 24, True))
def keykey(x, y):
    right = min(seg(x, y, 40, 24, 60, 24), seg(x, y, 60, 24, 53, 18), seg(x, y, 60, 24, 53, 30))
    return max(key(x, y, 6), key(x, y, 66), cov(right - 1.8))
out = sys.argv[1] if len(sys.argv) > 1 else 'resources/images'
png(out + '/keydownup.png', keydownup)
png(out + '/keykey.png', keykey)
