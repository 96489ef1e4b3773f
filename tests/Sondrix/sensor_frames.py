#!/usr/bin/env python3
"""Sensor frames worked out independently of the C++ code, for the known answers of the RS485
sensor tests. A frame is start (03 01 for a request, 01 03 for a reply), the big-endian length of
the frame minus 4, the payload, and the check over the payload alone: start 0xFFFF, each byte b
gives crc = (crc << 8) ^ T[crc >> 8] ^ b with T[i] i shifted bit by bit through 0x1021 (computed
here, not copied), stored high byte first. A reply's payload is the code with a lower-case letter,
the data and a status byte.

Usage: sensor_frames.py request CODE [DATA_HEX...]
       sensor_frames.py reply CODE STATUS [DATA_HEX...]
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


def frame(start, payload):
    check = crc16(payload)
    length = len(payload) + 2
    return bytes(start) + bytes([length >> 8, length & 0xFF]) + payload + bytes(
        [check >> 8, check & 0xFF])


def request(code, data=b""):
    return frame([0x03, 0x01], code.encode() + bytes(data))


def reply(code, status, data=b""):
    return frame([0x01, 0x03], (code[0].lower() + code[1:]).encode() + bytes(data) + bytes([status]))


if __name__ == "__main__":
    kind, code = sys.argv[1], sys.argv[2]
    rest = [int(text, 16) for text in sys.argv[3:]]
    out = request(code, rest) if kind == "request" else reply(code, rest[0], rest[1:])
    print(" ".join(f"{b:02X}" for b in out))
