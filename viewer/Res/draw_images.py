#!/usr/bin/env python3
"""Draws the viewer's pictures (edition logos, connection and bubble-mode pictures, window icons) as plain
shapes and writes them as PNG and ICO files beside this script. Run it again after changing a drawing."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [[background for _ in range(width)] for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = colour

    def polygon(self, points, colour):
        # Even-odd fill, sampled at pixel centres.
        for y in range(self.h):
            cy = y + 0.5
            xs = []
            for i, (ax, ay) in enumerate(points):
                bx, by = points[(i + 1) % len(points)]
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, int(a + 0.5)), min(self.w, int(b + 0.5))):
                    self.px[y][x] = colour

    def circle(self, cx, cy, r, colour):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.px[y][x] = colour

    def png(self):
        raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")

    def ico(self):
        # One 32-bit BMP image with its (empty) AND mask.
        rows = b"".join(b"".join(struct.pack("4B", p[2], p[1], p[0], p[3]) for p in row) for row in reversed(self.px))
        mask_row = ((self.w + 31) // 32) * 4
        mask = b"\x00" * (mask_row * self.h)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
        image = info + rows + mask
        directory = struct.pack("<HHH", 0, 1, 1)
        entry = struct.pack("<BBBBHHII", self.w % 256, self.h % 256, 0, 0, 1, 32, len(image), 6 + 16)
        return directory + entry + image


def save(path, data):
    with open(os.path.join(HERE, path), "wb") as out:
        out.write(data)


def logo(background, accent, mark):
    c = Canvas(200, 50, background + (255,))
    c.polygon([(10, 8), (22, 8), (30, 34), (38, 8), (50, 8), (34, 44), (26, 44)], accent + (255,))
    for i, height in enumerate(mark):
        c.rect(62 + i * 16, 44 - height, 74 + i * 16, 44, accent + (255,))
    return c


def icon(background, accent):
    c = Canvas(32, 32)
    c.circle(16, 16, 15, background + (255,))
    c.polygon([(7, 7), (12, 7), (16, 20), (20, 7), (25, 7), (18, 26), (14, 26)], accent + (255,))
    return c


STEEL_BLUE = (0x46, 0x82, 0xB4)
WHITE_SMOKE = (0xF5, 0xF5, 0xF5)

save("Res/CORVANE_app_logo.png", logo(WHITE_SMOKE, STEEL_BLUE, [10, 18, 26, 34, 26, 18, 10, 6]).png())
save("Res/TESKEL_app_logo.png", logo((0xF1, 0xF3, 0xF5), (0x14, 0x92, 0xD2), [34, 28, 22, 16, 22, 28, 34, 8]).png())
save("Res/MORRIK_app_logo.png", logo((0xFA, 0xFA, 0xFA), (0x00, 0x00, 0x00), [8, 30, 8, 30, 8, 30, 8, 30]).png())
save("Res/ALDANE_app_logo.png", logo((0xDC, 0xDC, 0xDC), (0x80, 0x80, 0x80), [20, 20, 30, 30, 20, 20, 30, 30]).png())
save("Res/LogoCorvaneBlack.png", logo((0xFF, 0xFF, 0xFF), (0x00, 0x00, 0x00), [10, 18, 26, 34, 26, 18, 10, 6]).png())

usb = Canvas(64, 64)
usb.rect(29, 8, 35, 50, (0x30, 0x30, 0x30, 255))
usb.polygon([(32, 2), (40, 12), (24, 12)], (0x30, 0x30, 0x30, 255))
usb.rect(14, 22, 18, 34, (0x30, 0x30, 0x30, 255))
usb.rect(14, 32, 32, 36, (0x30, 0x30, 0x30, 255))
usb.rect(44, 18, 52, 26, (0x30, 0x30, 0x30, 255))
usb.rect(46, 26, 50, 40, (0x30, 0x30, 0x30, 255))
usb.rect(32, 38, 50, 42, (0x30, 0x30, 0x30, 255))
usb.circle(32, 54, 7, (0x30, 0x30, 0x30, 255))
save("Res/USB_logo.png", usb.png())

https = Canvas(64, 64)
https.circle(32, 24, 14, (0x2E, 0x8B, 0x57, 255))
https.circle(32, 24, 8, (0, 0, 0, 0))
https.rect(14, 28, 50, 58, (0x2E, 0x8B, 0x57, 255))
https.rect(30, 36, 34, 50, (0xFF, 0xFF, 0xFF, 255))
save("Res/HTTPS_logo.png", https.png())

above = Canvas(40, 40)
above.rect(2, 26, 38, 28, (0x80, 0x80, 0x80, 255))
above.circle(14, 14, 8, (0x46, 0x82, 0xB4, 255))
above.circle(28, 10, 6, (0x46, 0x82, 0xB4, 255))
save("Res/AboveThreshold.png", above.png())

below = Canvas(40, 40)
below.rect(2, 12, 38, 14, (0x80, 0x80, 0x80, 255))
below.circle(14, 28, 8, (0xB2, 0x22, 0x22, 255))
below.circle(28, 32, 5, (0xB2, 0x22, 0x22, 255))
save("Res/BelowThreshold.png", below.png())

save("Res/icon.ico", icon(STEEL_BLUE, (0xFF, 0xFF, 0xFF)).ico())
save("TESKEL/icon.ico", icon((0x14, 0x92, 0xD2), (0xFF, 0xFF, 0xFF)).ico())
save("MORRIK/icon.ico", icon((0xFA, 0xB9, 0x32), (0x00, 0x00, 0x00)).ico())
save("ALDANE/icon.ico", icon((0x80, 0x80, 0x80), (0xFF, 0xFF, 0xFF)).ico())
