#!/usr/bin/env python3
"""Board-link frames worked out independently of the C++ codec, for the known answers of the
sensor-board tests. The check starts at 0xFFFF and takes each byte as
crc = (crc << 8) ^ T[crc >> 8] ^ byte, where T[i] is i shifted bit by bit through the polynomial
0x1021 (computed here, not copied); it covers destination .. payload and is stored big-endian.

Usage: link_frames.py DEST SRC CONTROL [PAYLOAD_HEX...]   e.g. link_frames.py 11 10 6b
"""
import sys


def table_entry(index):
    value = index << 8
    for _ in range(8):
        value = ((value << 1) ^ 0x1021) if value & 0x8000 else value << 1
    return value & 0xFFFF


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc = ((crc << 8) ^ table_entry(crc >> 8) ^ byte) & 0xFFFF
    return crc


def frame(dest, src, control, payload=b""):
    body = bytes([dest, src, control, len(payload) >> 8, len(payload) & 0xFF]) + bytes(payload)
    check = crc16(body)
    return b"\x01\x02" + body + bytes([check >> 8, check & 0xFF, 0x03, 0x04])


def control(direction, sequence, final, status, kind):
    return direction | sequence << 1 | final << 3 | status << 4 | kind << 5


if __name__ == "__main__":
    numbers = [int(text, 16) for text in sys.argv[1:]]
    print(" ".join(f"{b:02X}" for b in frame(numbers[0], numbers[1], numbers[2], numbers[3:])))
