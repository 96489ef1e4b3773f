#!/usr/bin/env python3
"""Answers of the analog input's commands worked out independently of the C++ code, for the known
answers of the analog tests: big-endian floats, divisions in double precision rounded to single.

Usage: analog_answers.py 101 H0 H1 H2 H3 H4 H5   the mode-0 answer of 101 after a push of the host
                                                 values (A2 = H2 x 1e6, A3 = H3 x 1e3)
       analog_answers.py 101raw A0 A1 A2 A3 A4 A5    the same over the input values themselves
       analog_answers.py 106                     the answer of 106 on the factory set
"""
import struct
import sys

from eeprom_image import factory_set


def single(value):
    return struct.unpack(">f", struct.pack(">f", value))[0]


def be(value):
    return struct.pack(">f", value)


def resistance_status(r):
    return 3 if r > 350000 or r < 0 or abs(r) < 1e-9 else 0


def answer_101_mode0(a):
    a0_status = 1 if a[0] > 1500 else 2 if a[0] < -1500 else 0
    slots = [(a[0], a0_status), (0.0, 3), (a[1], resistance_status(a[1])), (0.0, 3),
             (single(a[2] / 1e6), 0), (single(a[3] / 1e3), 0)]
    return b"\x00" + b"".join(be(v) + bytes([s]) for v, s in slots) + b"\x00"


def answer_106():
    values = [struct.unpack("<f", v)[0] for v in factory_set()]
    out = []
    for b in range(5):
        out.append(values[18 + b])
        out.append(single(values[23 + b]) - (1.0 if b == 0 else 0.0))
    out += [values[0] / 0.0002980232, values[1] / 1000]
    out += [values[4] / 0.00010955882, values[6] / -750, values[5] / 0.0017529412,
            values[7] / -7500]
    out += [values[12] / 1938570, values[13] / 6260928000, values[14] / 990.54162]
    out += [values[38], values[39], values[42], values[43]]
    return b"".join(be(single(v)) for v in out)


if __name__ == "__main__":
    if sys.argv[1] == "101":
        h = [single(float(x)) for x in sys.argv[2:8]]
        a = [h[0], h[1], single(h[2] * 1e6), single(h[3] * 1e3), h[4], h[5]]
        data = answer_101_mode0(a)
    elif sys.argv[1] == "101raw":
        data = answer_101_mode0([single(float(x)) for x in sys.argv[2:8]])
    else:
        data = answer_106()
    print(", ".join(f"0x{b:02X}" for b in data))
