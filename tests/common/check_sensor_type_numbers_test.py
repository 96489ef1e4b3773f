#!/usr/bin/env python3
"""Cases for tools/check_sensor_type_numbers.py: each source text is put into a scratch tree and
the check's findings are compared with the expected (kind, text) pairs."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_sensor_type_numbers as check  # noqa: E402

# (name, path inside the tree, source, expected findings as (kind, text))
CASES = [
    ("named comparison passes", "MainBoard/a.cpp",
     "bool f(std::uint8_t type) { return type == SENSOR_TYPE_TDL; }", []),
    ("bare comparison is found", "MainBoard/a.cpp",
     "bool f(std::uint8_t type) { return type == 21; }", [("comparison", "type == 21")]),
    ("number on the left", "MainBoard/a.cpp",
     "bool f(std::uint8_t sensor_type) { return 12 != sensor_type; }",
     [("comparison", "12 != sensor_type")]),
    ("member through a pointer", "MainBoard/a.cpp",
     "bool f(const R* r) { return r->sensor_type == 0; }",
     [("comparison", "r->sensor_type == 0")]),
    ("accessor call", "MainBoard/a.cpp",
     "bool f(int c) { return APP_CHANNEL_GetConfiguredType(c) == 11; }",
     [("comparison", "APP_CHANNEL_GetConfiguredType(c) == 11")]),
    ("ordering is counted, not failed", "MainBoard/a.cpp",
     "bool f(std::uint8_t type) { return type >= 9; }", [("ordering", "type >= 9")]),
    ("lookup list", "MainBoard/a.cpp",
     "bool f(std::uint8_t type) { return IsOneOf(type, {1, 2}); }",
     [("comparison", "IsOneOf(type, {1, 2}")]),
    ("case labels of a switch over a type", "MainBoard/a.cpp",
     "void f(std::uint8_t sensor_type) { switch (sensor_type) { case 5: case SENSOR_TYPE_TDL: "
     "break; } }", [("case", "case 5:")]),
    ("nested switch over something else", "MainBoard/a.cpp",
     "void f(std::uint8_t type, int k) { switch (type) { case SENSOR_TYPE_O3: switch (k) { "
     "case 1: break; } break; } }", []),
    ("switch over something else", "MainBoard/a.cpp",
     "void f(int kind) { switch (kind) { case 3: break; } }", []),
    ("comments and strings are ignored", "MainBoard/a.cpp",
     "// type == 3\nconst char* s = \"type == 4\";\n/* case 5: */", []),
    ("other names are not sensor types", "MainBoard/a.cpp",
     "bool f(int prototype, int type_count) { return prototype == 3 || type_count == 2; }", []),
    # No file is exempt: these once were, for another kind held in `type`, and hid sensor types.
    ("the key links", "MainBoard/ui/ui_key_links.cpp",
     "void f(int c) { const std::uint8_t type = APP_CHANNEL_GetConfiguredType(c); "
     "if (type == 13) {} }", [("comparison", "type == 13")]),
    ("the value field", "MainBoard/ui/ui_value_field.cpp",
     "bool f(std::uint8_t type) { return type == 1 || type == 12; }",
     [("comparison", "type == 1"), ("comparison", "type == 12")]),
    ("the sensor alarm screen", "MainBoard/screens/service/ui_screen_sensor_alarm.cpp",
     "bool f(std::uint8_t type) { return type >= 9 || type == 13; }",
     [("ordering", "type >= 9"), ("comparison", "type == 13")]),
    ("the page database", "MainBoard/ui/db/gui_item.cpp",
     "bool f(int type) { return type == 3; }", [("comparison", "type == 3")]),
    ("another kind under its own name", "MainBoard/ui/db/gui_item.cpp",
     "bool f(int item_kind, int packet_type) { return item_kind == 38 || packet_type != 0; }", []),
    ("the simulated boards are searched", "Sondrix/b.cpp",
     "bool f(int type) { return type == 6; }", [("comparison", "type == 6")]),
    ("other folders are not", "tools/c.cpp", "bool f(int type) { return type == 6; }", []),
]


class CheckSensorTypeNumbers(unittest.TestCase):
    def test_cases(self):
        for name, path, source, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                file = Path(root) / path
                file.parent.mkdir(parents=True)
                file.write_text(source)
                found = [(kind, text) for _, _, kind, text in check.findings(Path(root))]
                self.assertEqual(found, expected)

    def test_exit_status_fails_only_on_comparisons_and_cases(self):
        for source, status in [("bool f(int type) { return type >= 1; }", 0),
                               ("bool f(int type) { return type == 1; }", 1)]:
            with self.subTest(source), tempfile.TemporaryDirectory() as root:
                (Path(root) / "MainBoard").mkdir()
                (Path(root) / "MainBoard" / "a.cpp").write_text(source)
                self.assertEqual(check.main([root]), status)


if __name__ == "__main__":
    unittest.main()
