#!/usr/bin/env python3
"""Fails when MainBoard compares a sensor type with a bare number.

Sensor types have names (common/sensor_type.h: SENSOR_TYPE_*, and family functions such as
IsAmperometricO2). This check finds, in the firmware's sources, a comparison `== N` / `!= N` of an
expression that holds a sensor type, and `case N:` labels of a switch over one. Which expressions
hold a sensor type is the table SENSOR_TYPE_EXPRESSIONS. A local named `type` counts as a sensor
type everywhere: a variable that holds another kind of type takes a name that says which
(`packet_type`, `item_kind`), so that no file is exempt and a sensor type compared in it is found.

    tools/check_sensor_type_numbers.py [--count] [root]

Without --count: prints every finding as file:line and exits 1 when there is one. With --count:
prints the number of comparisons (==, != and the ordering operators) and case labels found, and
exits 0. root defaults to the repository (the folder above tools/).
"""

import re
import sys
from pathlib import Path

from cpp_source import blank_comments_and_strings

# Folders searched, relative to the root: the firmware and the simulated boards that test the
# same sensor types.
SEARCHED = ["MainBoard", "simulator", "Sondrix"]

# Expressions that hold a sensor type (regular expressions for the whole operand).
SENSOR_TYPE_EXPRESSIONS = [
    r"type",  # a local or parameter named type
    r"sensor_type",
    r"sensor_type_",
    r"[\w.>()\[\]-]*(\.|->)sensor_type(_analog|_digital)?",
    r"[\w.>()\[\]-]*(\.|->)(detected|configured|reported)_type",
    r"(detected|configured|reported)_type",
    r"t\.type",  # the calibration pages' target record
    r"CalSensorType",
    r"[\w.>()\[\]-]*(\.|->)sensorType",
    r"DetectedType\([^()]*\)",
    r"ConfiguredType\([^()]*\)",
    r"ValidatedType\(\)",
    r"(Mode|Reading)?Type\([^()]*\)",  # the files' own accessors of the channel's type
    r"CAL_SensorType\([^()]*\)",
    r"SENSOR_MEM_GetChannelType\([^()]*\)",
    r"APP_CHANNEL_(GetConfigured|TakeDetected)Type\([^()]*\)",
    r"UI_EditCopy_SensorType\([^()]*\)",
]

OPERAND = "(?:" + "|".join(SENSOR_TYPE_EXPRESSIONS) + ")"
NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+)[uU]?"
COMPARISON = re.compile(
    r"(?<![\w.>])" + OPERAND + r"\s*(==|!=|<=|>=|<|>)\s*" + NUMBER + r"(?![\w.])"
    r"|(?<![\w.])" + NUMBER + r"\s*(==|!=)\s*" + OPERAND + r"(?![\w(])")
SWITCH = re.compile(r"\bswitch\s*\(\s*(" + OPERAND + r")\s*\)\s*\{")
# A list of numbers that a sensor type is looked up in: IsOneOf(type, {1, 2, 3}).
ONE_OF = re.compile(r"\bIsOneOf\(\s*" + OPERAND + r"\s*,\s*\{[^}]*?\b\d+\b[^}]*\}")
CASE = re.compile(r"\bcase\s+" + NUMBER + r"\s*:")


def switch_body(text, open_brace):
    """The offsets of the body of the block opened at open_brace."""
    depth = 0
    for i in range(open_brace, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return open_brace + 1, i
    return open_brace + 1, len(text)


def top_level_cases(text, begin, end):
    """Offsets of the case labels of the switch whose body is text[begin:end], not of nested ones."""
    nested = [switch_body(text, m.end() - 1)
              for m in re.compile(r"\bswitch\s*\([^{;]*\)\s*\{").finditer(text, begin, end)]
    return [m.start() for m in CASE.finditer(text, begin, end)
            if not any(b <= m.start() < e for b, e in nested)]


def findings(root):
    """(path, line, kind, text) of every bare-number comparison and case label."""
    result = []
    for folder in SEARCHED:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            relative = path.relative_to(root).as_posix()
            text = blank_comments_and_strings(path.read_text(encoding="utf-8", errors="replace"))

            def line_of(offset):
                return text.count("\n", 0, offset) + 1

            for match in COMPARISON.finditer(text):
                op = re.search(r"==|!=|<=|>=|<|>", match.group(0).replace("->", "..")).group(0)
                kind = "comparison" if op in ("==", "!=") else "ordering"
                result.append((relative, line_of(match.start()), kind, match.group(0).strip()))
            for match in ONE_OF.finditer(text):
                result.append((relative, line_of(match.start()), "comparison", match.group(0)))
            for match in SWITCH.finditer(text):
                begin, end = switch_body(text, match.end() - 1)
                for offset in top_level_cases(text, begin, end):
                    label = CASE.match(text, offset).group(0)
                    result.append((relative, line_of(offset), "case", label))
    return result


def main(argv):
    count = "--count" in argv
    rest = [a for a in argv if a != "--count"]
    root = Path(rest[0]) if rest else Path(__file__).resolve().parent.parent
    found = findings(root)
    if count:
        for kind in ("comparison", "ordering", "case"):
            print(f"{kind}: {sum(1 for f in found if f[2] == kind)}")
        return 0
    failing = [f for f in found if f[2] in ("comparison", "case")]
    for path, line, kind, text in failing:
        print(f"{path}:{line}: sensor type {kind} with a bare number: {text}")
    if failing:
        print(f"{len(failing)} finding(s): name the sensor type (common/sensor_type.h)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
