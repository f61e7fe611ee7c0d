#!/usr/bin/env python3
"""Writes a tiny VobSub pair, NAME.idx and NAME.sub: two pictures (a white bar) shown at 0.1 s and
0.6 s, one English stream. The .sub is an MPEG-2 program stream of 2048-byte packs, each holding
one DVD subpicture unit in private stream 1; the .idx names the picture size, the palette and
where each unit starts. Made from the format, as no Debian package writes VobSub from text."""

import struct
import sys

PACK_SIZE = 2048
CLOCK = 90000  # the program stream's clock, in ticks per second
MUX_RATE = 25200  # in 50 bytes per second, as DVDs carry it
BAR = (32, 8)  # width and height of the picture
POSITION = (344, 400)  # its top left corner in the 720x480 frame
CUES = [(0.1, 0.4), (0.6, 0.3)]  # start and duration in seconds


def pack_header(scr):
    return bytes([
        0x00, 0x00, 0x01, 0xBA,
        0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 0x03),
        (scr >> 20) & 0xFF,
        ((scr >> 12) & 0xF8) | 0x04 | ((scr >> 13) & 0x03),
        (scr >> 5) & 0xFF,
        ((scr << 3) & 0xF8) | 0x04,
        0x01,
        (MUX_RATE >> 14) & 0xFF, (MUX_RATE >> 6) & 0xFF, ((MUX_RATE << 2) & 0xFC) | 0x03,
        0xF8,
    ])


def pts_bytes(pts):
    return bytes([
        0x21 | ((pts >> 29) & 0x0E),
        (pts >> 22) & 0xFF,
        ((pts >> 14) & 0xFE) | 0x01,
        (pts >> 7) & 0xFF,
        ((pts << 1) & 0xFE) | 0x01,
    ])


def subpicture(duration):
    width, height = BAR
    # Every line of either field: "colour 1 to the end of the line", a 16-bit run code.
    field = b"\x00\x01" * (height // 2)
    top = 4
    bottom = top + len(field)
    first_sequence = bottom + len(field)
    x1, y1 = POSITION
    x2, y2 = x1 + width - 1, y1 + height - 1
    show = (
        b"\x03\x00\x10"  # colours: background 0, picture 1 (white in the palette)
        + b"\x04\x00\xF0"  # contrast: background clear, picture opaque
        + bytes([0x05, x1 >> 4, ((x1 & 0xF) << 4) | (x2 >> 8), x2 & 0xFF,
                 y1 >> 4, ((y1 & 0xF) << 4) | (y2 >> 8), y2 & 0xFF])
        + struct.pack(">BHH", 0x06, top, bottom)
        + b"\x01"  # start showing
        + b"\xFF"
    )
    second_sequence = first_sequence + 4 + len(show)
    hide = b"\x02\xFF"  # stop showing
    delay = round(duration * CLOCK / 1024)  # sequence delays count in 1024 clock ticks
    body = (field + field
            + struct.pack(">HH", 0, second_sequence) + show
            + struct.pack(">HH", delay, second_sequence) + hide)
    return struct.pack(">HH", 4 + len(body), first_sequence) + body


def pack(start, duration):
    pts = round(start * CLOCK)
    payload = b"\x81\x80\x05" + pts_bytes(pts) + b"\x20" + subpicture(duration)
    data = pack_header(pts) + b"\x00\x00\x01\xBD" + struct.pack(">H", len(payload)) + payload
    padding = PACK_SIZE - len(data) - 6
    return data + b"\x00\x00\x01\xBE" + struct.pack(">H", padding) + b"\xFF" * padding


def timestamp(seconds):
    ms = round(seconds * 1000)
    return "%02d:%02d:%02d:%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def main(name):
    palette = ", ".join(["000000", "ffffff", "808080", "c0c0c0"] + ["000000"] * 12)
    index = [
        "# VobSub index file, v7 (do not modify this line!)",
        "size: 720x480",
        "org: 0, 0",
        "scale: 100%, 100%",
        "alpha: 100%",
        "smooth: OFF",
        "fadein/out: 0, 0",
        "align: OFF at LEFT TOP",
        "time offset: 0",
        "forced subs: OFF",
        "palette: " + palette,
        "custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000",
        "",
        "langidx: 0",
        "id: en, index: 0",
    ]
    stream = b""
    for start, duration in CUES:
        index.append("timestamp: %s, filepos: %09x" % (timestamp(start), len(stream)))
        stream += pack(start, duration)
    with open(name + ".sub", "wb") as sub:
        sub.write(stream)
    with open(name + ".idx", "w", newline="\r\n") as idx:
        idx.write("\n".join(index) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
