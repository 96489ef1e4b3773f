#!/usr/bin/env python3
"""The sensor board's image after a first start in an empty folder, worked out independently of
the C++ code, for the known answers of the EEPROM tests: records 0-28 of 32 bytes (30 data bytes
and their check, high byte first), bank B a copy of bank A, then 58 'F' states and 0xFF to 2048.
The check is that of tests/Sondrix/link_frames.py. Floats are little-endian.

Usage: eeprom_image.py [PRODUCT_NUMBER]        prints every record as hex
       eeprom_image.py PRODUCT_NUMBER --image  writes the 2048 bytes to stdout
"""
import struct
import sys

from link_frames import crc16


def f32(value):
    return struct.pack("<f", value)


def bits(pattern):
    return struct.pack("<I", pattern)


def factory_set():
    values = [None] * 46
    values[0:4] = [bits(0x399C3FFF), f32(0.0), f32(-1.5), f32(1.5)]
    for i, v in enumerate([bits(0x38E5C2F2), bits(0x3727C5AC), f32(0.0), f32(-750.0)]):
        values[4 + 2 * i] = v
    for i, v in enumerate([bits(0x3AE5C2F2), bits(0x3727C5AC), f32(-750.0), f32(-7500.0)]):
        values[5 + 2 * i] = v
    values[12:18] = [f32(1938570.0), f32(6260928000.0), bits(0x4477A2AA), f32(1000.0),
                     f32(3000.0), f32(66000.0)]
    for b in range(5):
        values[18 + b] = f32(1.0)
        values[23 + b] = f32(1.0 if b == 0 else 0.0)
        values[28 + b] = f32(10.0 ** (6 - b))
        values[33 + b] = f32(10.0 ** (7 - b))
    values[38:46] = [f32(v) for v in (1.0, 0.0, 30.0, 500.0, 1.0, 0.0, 30.0, 200.0)]
    return values


def rows_of_set():
    """Floats of one set in row order: values by the row they sit in, then the coefficients."""
    row_values = {}
    for v in range(4):
        row_values[7 + v] = v
    for k in range(4):
        row_values[11 + k] = 4 + 2 * k
        row_values[15 + k] = 5 + 2 * k
    for v in range(12, 18):
        row_values[19 + v - 12] = v
    for b in range(5):
        row_values[25 + 4 * b] = 18 + b
        row_values[26 + 4 * b] = 23 + b
        row_values[27 + 4 * b] = 28 + b
        row_values[28 + 4 * b] = 33 + b
    for v in range(38, 46):
        row_values[45 + v - 38] = v
    values = factory_set()
    floats = [values[row_values[row]] for row in range(7, 53)]
    floats += [bits(0xB9D36814), bits(0x3EEABC49), f32(-750.0), f32(750.0)]
    return floats


def records(product):
    data = [bytearray(b"\xff" * 30) for _ in range(29)]
    data[0][6:8] = b"TU"
    data[1][0:17] = b"0000000000000001\x00"
    data[2][0:11] = product.encode() + b"\x00"
    data[3][0:12] = b"1.0.02".ljust(12, b"\x00")
    data[4][0:12] = b"A   ".ljust(12, b"\x00")
    for first in (5, 17):
        floats = rows_of_set()
        record = first
        while floats:
            count = 6 if record in (8, 20) else 4
            block = b"".join(floats[:count])
            floats = floats[count:]
            data[record][:] = block.ljust(30, b"\x00")
            record += 1
    out = []
    for body in data:
        check = crc16(body)
        out.append(bytes(body) + bytes([check >> 8, check & 0xFF]))
    return out


def image(product):
    bank = b"".join(records(product))
    return bank + bank + b"F" * 58 + b"\xff" * (2048 - 2 * len(bank) - 58)


if __name__ == "__main__":
    number = sys.argv[1] if len(sys.argv) > 1 else "5000000001"
    if "--image" in sys.argv:
        sys.stdout.buffer.write(image(number))
    else:
        for index, record in enumerate(records(number)):
            print(f"{index:2d}: " + " ".join(f"{b:02X}" for b in record))
