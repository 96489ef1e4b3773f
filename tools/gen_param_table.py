#!/usr/bin/env python3
"""Writes the parameter store's descriptor table (MainBoard/app/store/app_confdata_table.cpp) from
the readable layout in data/param_layout.txt.

    tools/gen_param_table.py            rewrite the table
    tools/gen_param_table.py --check    exit 1 when the committed table differs from the layout

The build uses the committed table; run this after changing the layout and commit both.
"""

import argparse
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYOUT = ROOT / "data" / "param_layout.txt"
TABLE = ROOT / "MainBoard" / "app" / "store" / "app_confdata_table.cpp"

PAGE_COUNT = 104
PAGE_DATA_SIZE = 253  # bytes 0-252 hold parameters
PARAM_COUNT = 419

VALUE_KINDS = {"float": ("kFloat", 4), "byte": ("kByte", 1), "16-bit": ("kU16", 2),
               "32-bit": ("kU32", 4)}
DEFAULT_KINDS = {"byte": "kByte", "16-bit": "kU16", "32-bit": "kU32"}


class LayoutError(Exception):
    pass


def split_row(line):
    return [cell.strip() for cell in line.split("|")]


def parse_ids(text):
    first, _, last = text.partition("-")
    return int(first), int(last or first)


def parse_value(text):
    if text.startswith("text "):
        return "kByte", int(text[5:])
    if text not in VALUE_KINDS:
        raise LayoutError(f"unknown value kind {text!r}")
    return VALUE_KINDS[text]


def parse_offset(text):
    first, _, step = text.partition(", then every ")
    return int(first), int(step) if step else 0


def parse_check(text):
    if not text:
        return "kNone", 0.0, 0.0
    if text == "printable":
        return "kPrintable", 0.0, 0.0
    low, _, high = text.partition("..")
    return "kRange", float(low), float(high)


def parse_default(text):
    if not text:
        return None
    words = text.split()
    count = 1
    if words[-2:-1] == ["count"]:
        count = int(words[-1])
        words = words[:-2]
    if len(words) != 2 or words[0] not in DEFAULT_KINDS:
        raise LayoutError(f"bad default {text!r}")
    return DEFAULT_KINDS[words[0]], float(words[1]), count


def read_layout(path):
    rows, records, section = [], {}, "rows"
    header_seen = {"rows": False, "records": False}
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        if line == "[records]":
            section = "records"
            continue
        if not header_seen[section]:
            header_seen[section] = True  # the column names
            continue
        cells = split_row(line)
        try:
            if section == "rows":
                rows.append(expand_row(cells))
            else:
                first, last = parse_ids(cells[0])
                for pid in range(first, last + 1):
                    records[pid] = (int(cells[1]), int(cells[2]), int(cells[3]))
        except (LayoutError, ValueError, IndexError) as error:
            raise LayoutError(f"{path}:{number}: {error}") from error
    return [row for run in rows for row in run], records


def expand_row(cells):
    ids, page, offset, value, room, check, default = cells
    first, last = parse_ids(ids)
    start, step = parse_offset(offset)
    value_type, size = parse_value(value)
    check_kind, minimum, maximum = parse_check(check)
    run = []
    for index, pid in enumerate(range(first, last + 1)):
        at = start + index * step
        count = (PAGE_DATA_SIZE - at) // size if room == "-" else int(room)
        run.append({"id": pid, "value_type": value_type, "page": int(page), "offset": at,
                    "size": size, "check": check_kind, "minimum": minimum, "maximum": maximum,
                    "default": parse_default(default), "count": count})
    return run


def apply_records(rows, records):
    for row in rows:
        if row["id"] in records:
            record_size, per_page, count = records[row["id"]]
            row.update(record_size=record_size, per_page=per_page, count=count)
        else:
            row.update(record_size=0, per_page=0)


def validate(rows):
    if [row["id"] for row in rows] != list(range(PARAM_COUNT)):
        raise LayoutError("ids must run 0-418 in order")
    pages = [row["page"] for row in rows]
    if pages != sorted(pages) or pages[-1] >= PAGE_COUNT:
        raise LayoutError("ids must be numbered page by page within pages 0-103")
    for row in rows:
        if not 0 < row["count"] < 255:
            raise LayoutError(f"parameter {row['id']}: room {row['count']}")


def float_text(value):
    text = repr(float(value))
    return text + "f"


def format_row(row):
    fields = [f".id = {row['id']}", f".value_type = Type::{row['value_type']}",
              f".page = {row['page']}", f".offset = {row['offset']}",
              f".element_size = {row['size']}"]
    if row["check"] != "kNone":
        fields.append(f".check_kind = Check::{row['check']}")
    if row["check"] == "kRange":
        fields += [f".minimum = {float_text(row['minimum'])}",
                   f".maximum = {float_text(row['maximum'])}"]
    if row["default"] is not None:
        kind, value, count = row["default"]
        fields += [f".default_value = {float_text(value)}", f".default_count = {count}",
                   f".default_kind = Default::{kind}"]
    fields.append(f".element_count = {row['count']}")
    if row["record_size"]:
        fields += [f".record_size = {row['record_size']}",
                   f".records_per_page = {row['per_page']}"]
    return wrap(fields)


def wrap(fields, width=100):
    """One row: the fields joined, broken between fields so that no line passes width."""
    lines, line = [], "    {"
    for index, field in enumerate(fields):
        text = field + ("}," if index == len(fields) - 1 else ",")
        candidate = line + text if line.endswith("{") else line + " " + text
        if len(candidate) > width:
            lines.append(line)
            line = "     " + text
        else:
            line = candidate
    lines.append(line)
    return "\n".join(lines)


HEADER = """\
// Generated by tools/gen_param_table.py from data/param_layout.txt: change those and run the
// script; do not edit this file.
#include "app_confdata.h"

namespace {

using Type = ParamValueType;
using Check = ParamCheckKind;
using Default = ParamDefaultKind;

}  // namespace

// clang-format off
constexpr ParamDescriptor ParamDescriptorTable[APP_CONFDATA_PARAM_COUNT] = {
"""

FOOTER = """\
};
// clang-format on

namespace {

consteval bool IdsRunInPageOrder() {
    for (std::uint32_t i = 0; i < APP_CONFDATA_PARAM_COUNT; ++i) {
        if (ParamDescriptorTable[i].id != i ||
            (i > 0 && ParamDescriptorTable[i].page < ParamDescriptorTable[i - 1].page)) {
            return false;
        }
    }
    return true;
}
static_assert(IdsRunInPageOrder(), "the layout upgrade relies on ids numbered page by page");

}  // namespace
"""


def render(rows):
    return HEADER + "\n".join(format_row(row) for row in rows) + "\n" + FOOTER


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    arguments = parser.parse_args()
    try:
        rows, records = read_layout(LAYOUT)
        apply_records(rows, records)
        validate(rows)
    except LayoutError as error:
        print(f"gen_param_table: {error}", file=sys.stderr)
        return 2
    text = render(rows)
    if arguments.check:
        if TABLE.read_text() != text:
            print(f"gen_param_table: {TABLE} is not generated from {LAYOUT}", file=sys.stderr)
            return 1
        return 0
    TABLE.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
