#!/usr/bin/env python3
"""Cases for tools/check_includes.py: each case is a small tree (files and their includes) with a
rule table; the check's findings are compared with the expected ones (a fragment of each)."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_includes as check  # noqa: E402

APP = "MainBoard/app"

# (name, rule table, {path: [included headers]}, expected findings as text fragments)
CASES = [
    ("an allowed pair passes", "MainBoard/ui -> MainBoard/app/*\n",
     {"MainBoard/ui/a.cpp": ["app_x.h"], f"{APP}/base/app_x.h": []}, []),
    ("a pair not in the table fails", "MainBoard/ui -> MainBoard/app/*\n",
     {f"{APP}/base/app_x.cpp": ["ui_a.h"], "MainBoard/ui/ui_a.h": []},
     ["app_x.cpp: includes MainBoard/ui/ui_a.h (MainBoard/app/base -> MainBoard/ui"]),
    ("within one folder needs no rule", "",
     {"MainBoard/ui/a.cpp": ["b.h"], "MainBoard/ui/b.h": ["a.h"], "MainBoard/ui/a.h": []}, []),
    ("several targets on one line, a star inside a name",
     "MainBoard/screens/* -> MainBoard/ui MainBoard/app/*\n",
     {"MainBoard/screens/home/s.cpp": ["u.h", "app_x.h"], "MainBoard/ui/u.h": [],
      f"{APP}/main/app_x.h": []}, []),
    ("a star matches one folder level only", "MainBoard/* -> common\n",
     {"MainBoard/ui/db/d.cpp": ["c.h"], "common/c.h": []},
     ["MainBoard/ui/db -> common is not in"]),
    ("a header outside the tree is not checked", "",
     {"MainBoard/ui/a.cpp": ["generated_ids.h"]}, []),
    ("a circle inside one app folder passes", "",
     {f"{APP}/link/app_a.cpp": ["app_b.h"], f"{APP}/link/app_b.cpp": ["app_a.h"],
      f"{APP}/link/app_a.h": [], f"{APP}/link/app_b.h": []}, []),
    ("a circle across app folders fails even when both directions are allowed",
     f"{APP}/link -> {APP}/channel\n{APP}/channel -> {APP}/link\n",
     {f"{APP}/link/app_a.cpp": ["app_b.h"], f"{APP}/channel/app_b.cpp": ["app_c.h"],
      f"{APP}/link/app_c.cpp": ["app_a.h"], f"{APP}/link/app_a.h": [],
      f"{APP}/channel/app_b.h": [], f"{APP}/link/app_c.h": []},
     ["include circle of 3 modules across MainBoard/app/channel, MainBoard/app/link: "
      "app_a app_b app_c"]),
    ("a header-only module breaks the circle", f"{APP}/link -> {APP}/channel\n"
     f"{APP}/channel -> {APP}/link\n",
     {f"{APP}/link/app_a.cpp": ["app_b_table.h"], f"{APP}/channel/app_b.cpp": ["app_a.h"],
      f"{APP}/link/app_a.h": [], f"{APP}/channel/app_b_table.h": [],
      f"{APP}/channel/app_b.h": []}, []),
    ("a circle across folders outside the application core passes",
     "MainBoard/runtime/* -> MainBoard/runtime/*\n",
     {"MainBoard/runtime/core/a.cpp": ["b.h"], "MainBoard/runtime/desktop/b.cpp": ["a.h"],
      "MainBoard/runtime/core/a.h": [], "MainBoard/runtime/desktop/b.h": []}, []),
    ("a header name twice in the tree is a finding", "MainBoard/ui -> MainBoard/app/*\n",
     {"MainBoard/ui/a.cpp": ["app_x.h"], f"{APP}/base/app_x.h": [], f"{APP}/main/app_x.h": []},
     ["a.cpp: app_x.h names several headers: MainBoard/app/base/app_x.h MainBoard/app/main"]),
    ("a malformed rule is a finding", "MainBoard/ui MainBoard/app\n", {},
     ["include_rules.txt:1: expected 'FROM -> TO [TO ...]'"]),
]


def make_tree(root, rules, files):
    (root / "tools").mkdir()
    (root / "tools" / "include_rules.txt").write_text(rules)
    for path, includes in files.items():
        file = root / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text("".join(f'#include "{name}"\n' for name in includes))


class CheckIncludes(unittest.TestCase):
    def test_cases(self):
        for name, rules, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                root = Path(folder)
                make_tree(root, rules, files)
                found = check.findings(root)
                self.assertEqual(len(found), len(expected), found)
                for finding, fragment in zip(found, expected):
                    self.assertIn(fragment, finding)

    def test_exit_status_and_a_missing_table(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            make_tree(root, "", {"MainBoard/ui/a.cpp": ["app_x.h"], f"{APP}/base/app_x.h": []})
            self.assertEqual(check.main([folder]), 1)
            (root / "tools" / "include_rules.txt").write_text("MainBoard/ui -> MainBoard/app/*\n")
            self.assertEqual(check.main([folder]), 0)
            (root / "tools" / "include_rules.txt").unlink()
            self.assertEqual(check.findings(root), ["tools/include_rules.txt: missing"])


if __name__ == "__main__":
    unittest.main()
