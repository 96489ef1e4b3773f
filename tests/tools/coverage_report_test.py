#!/usr/bin/env python3
"""Cases for tools/coverage_report.py's --named view: which functions a document's backticked
names reach (functions in anonymous namespaces, methods by their name, lambdas apart from the
function around them), on a table of demangled names and on a small program built with gcc's
coverage, run once, and read back through gcov; and the reasons file's lines, by name alone or by
qualified name and file."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import coverage_report as report  # noqa: E402

# (demangled name as gcov gives it, the names to look it up by, the lambda's own part or None)
NAMES = [
    ("(anonymous namespace)::UI_ScreenX_Back(GUI_Item*)", ["UI_ScreenX_Back"], None),
    ("ns::(anonymous namespace)::Helper(int)", ["ns::Helper", "Helper"], None),
    ("CalMea_Sensor_COND::MeasureProcessPoint(int) const",
     ["CalMea_Sensor_COND::MeasureProcessPoint", "MeasureProcessPoint"], None),
    ("std::vector<int, std::allocator<int> > ns::Make<int>(int)", ["ns::Make", "Make"], None),
    ("UI_Run(int)::{lambda(int)#1}& std::_Any_data::_M_access<UI_Run(int)::{lambda(int)#1}>()",
     ["std::_Any_data::_M_access", "_Any_data::_M_access", "_M_access"], None),
    ("Meter::Meter(int)", ["Meter::Meter"], None),
    ("Meter::~Meter()", ["Meter::~Meter", "~Meter"], None),
    ("Meter::operator()(int) const", ["Meter::operator()", "operator()"], None),
    ("Meter::operator<<(int)", ["Meter::operator<<", "operator<<"], None),
    ("Name[abi:cxx11](std::string const&)", ["Name"], None),
    ("UI_Run(int)::{lambda(int)#2}::operator()(int) const", ["UI_Run"],
     ["{lambda#2}", "operator()"]),
    ("(anonymous namespace)::UI_Run(int)::{lambda()#1}::_FUN()", ["UI_Run"],
     ["{lambda#1}", "_FUN"]),
    ("Cls::Run()::{lambda(int)#1}::operator int (*)(int)() const", ["Cls::Run", "Run"],
     ["{lambda#1}", "operator cast"]),
    ("Outer::Run(int)::Local::Get() const", ["Outer::Run", "Run"], ["Local", "Get"]),
]

FIXTURE = """\
namespace {
int UI_Hidden_Ran(int x) { return x + 1; }
int UI_Hidden_Never(int x) { return x - 1; }
}  // namespace
namespace ns {
struct Meter {
    Meter() {}
    int MeasurePoint(int x) const;
    int RequestPoint(int x) const;
};
int Meter::MeasurePoint(int x) const { return x * 2; }
int Meter::RequestPoint(int x) const { return x * 3; }
}  // namespace ns
int UI_Run(int x) {
    auto never = [](int y) { return y * 5; };
    auto ran = [x](int y) { return x + y; };
    return ran(x) + (x > 100 ? never(x) : 0);
}
int UI_Never(int x) {
    auto inner = [](int y) { return y; };
    return inner(x);
}
int Unnamed(int x) { return x; }
int main(int argc, char**) {
    ns::Meter meter;
    return UI_Hidden_Ran(argc) + meter.MeasurePoint(argc) + UI_Run(argc) > 0 ? 0 : 1;
}
"""

DOCUMENT = ("The view runs `UI_Hidden_Ran`, `UI_Hidden_Never`, `Meter` with `MeasurePoint` and "
            "`ns::Meter::RequestPoint`, `UI_Run` and `UI_Never`; `main` starts it.\n")


class DemangledNames(unittest.TestCase):
    def test_lookup_names_and_lambdas(self):
        for demangled, names, local in NAMES:
            with self.subTest(demangled):
                scope, inner = report.named_entity(demangled)
                self.assertEqual(report.lookup_names(scope), names)
                self.assertEqual(inner or None, local)


@unittest.skipUnless(shutil.which("g++") and shutil.which("gcov"), "needs g++ and gcov")
class NamedViewOfARun(unittest.TestCase):
    """The fixture built with coverage in a source folder of its own, run once."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        root = Path(cls.scratch.name).resolve()
        cls.source = root / "src"
        cls.build = cls.source / "build"
        cls.build.mkdir(parents=True)
        (cls.source / "view.cpp").write_text(FIXTURE)
        (root / "doc.md").write_text(DOCUMENT)
        cls.document = root / "doc.md"
        program = cls.build / "view"
        subprocess.run(["g++", "--coverage", "-O0", "-c", str(cls.source / "view.cpp"), "-o",
                        str(cls.build / "view.o")], check=True)
        subprocess.run(["g++", "--coverage", str(cls.build / "view.o"), "-o", str(program)],
                       check=True)
        subprocess.run([str(program)], check=True)
        cls.functions, objects = report.collect(str(cls.build), str(cls.source), 1)
        assert objects == 1

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_named_never_run_functions_methods_and_lambdas(self):
        text, counts = report.named_report(self.functions, [str(self.document)])
        listed = [line.split("  (")[0].strip() for line in text.splitlines()
                  if line.startswith("    ")]
        # named: both hidden ones, MeasurePoint, RequestPoint, UI_Run, UI_Never, main; the class
        # name alone does not name its constructor
        self.assertIn("7 functions of the code are named in the documents; 3 never ran", counts)
        self.assertIn("3 lambdas or local class members inside them, 2 never ran", counts)
        self.assertEqual(set(listed), {"UI_Hidden_Never", "ns::Meter::RequestPoint", "UI_Never",
                                       "UI_Never::{lambda#1}", "UI_Run::{lambda#1}"})
        # each lambda on its own line: the run function around an unrun lambda is not listed
        self.assertNotIn("UI_Run", listed)

    def test_named_view_written_by_the_command(self):
        subprocess.run([sys.executable, report.__file__, str(self.build), str(self.source),
                        "--jobs", "1", "--named", str(self.document)], check=True,
                       capture_output=True)
        text = (self.build / "coverage-named-never-run.txt").read_text()
        self.assertIn("    UI_Hidden_Never  (view.cpp:3)", text)
        self.assertIn("    UI_Run::{lambda#1}  (view.cpp:15)", text)

    def test_reasons_set_the_explained_apart_and_name_the_stale(self):
        reasons = {"UI_Never": "no caller", "Meter::RequestPoint": "no caller",
                   "UI_Run": "a reason for a function that ran", "UI_Gone": "none such",
                   "UI_Run::{lambda#1}": "a lambda's own reason"}
        text, counts = report.named_report(self.functions, [str(self.document)], reasons)
        sections = text.split("\n\n")
        unexplained = [line.split("  (")[0].strip() for line in sections[1].splitlines()
                       if line.startswith("    ")]
        # a lambda's own line is explained by its own reason, not by its function's
        self.assertEqual(set(unexplained), {"UI_Hidden_Never", "UI_Never::{lambda#1}"})
        self.assertIn("[a lambda's own reason]\n    UI_Run::{lambda#1}  (view.cpp:15)", text)
        self.assertIn("[no caller]\n    ns::Meter::RequestPoint  (view.cpp:12)\n"
                      "    UI_Never  (view.cpp:19)", sections[2])
        self.assertIn("with no reason given: 2", text)
        self.assertIn("given a reason but ran, or no such named function: 2\n    UI_Run\n"
                      "    UI_Gone", text)
        self.assertIn("2 of them with no reason given, 2 reasons stale", counts)

    def test_reasons_file_is_read_and_refused_when_malformed(self):
        cases = [("# comment\n[no caller]\nUI_Never\n\n[other]\nA::B\n  # indented\n"
                  "UI_Run::{lambda#1}\n",
                  {"UI_Never": "no caller", "A::B": "other", "UI_Run::{lambda#1}": "other"}),
                 ("UI_Never\n", "has no reason above it"),
                 ("[empty]\n[no caller]\nUI_Never\n", "names no function"),
                 ("[no caller]\nUI_Never\n[last]\n", "names no function")]
        for content, expected in cases:
            with self.subTest(content):
                path = self.build / "reasons.txt"
                path.write_text(content)
                if isinstance(expected, dict):
                    self.assertEqual(report.read_reasons(str(path)), expected)
                    continue
                done = subprocess.run([sys.executable, report.__file__, str(self.build),
                                       str(self.source), "--named", str(self.document),
                                       "--reasons", str(path)], capture_output=True, text=True)
                self.assertEqual(done.returncode, 2)
                self.assertIn(expected, done.stderr)

    def test_named_without_a_document_is_refused(self):
        done = subprocess.run([sys.executable, report.__file__, str(self.build), str(self.source),
                               "--named"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("--named", done.stderr)


# Two files with a function of the same last name each, neither run: a test's stand-in and the
# real one, as the fake board library's exports and the real library's are.
TWIN_REAL = """\
namespace board {
int Twin(int x) { return x + 2; }
}  // namespace board
int main() { return 0; }
"""
TWIN_FAKE = """\
namespace {
int Twin(int x) { return x + 1; }
}  // namespace
int UseTwin(int x) { return Twin(x); }
"""


@unittest.skipUnless(shutil.which("g++") and shutil.which("gcov"), "needs g++ and gcov")
class ReasonsByFile(unittest.TestCase):
    """A reason that gives its file names the function of that qualified name in that file only:
    the same name elsewhere stays without a reason, and a line whose name or file names nothing is
    stale. A name alone keeps naming it in every file."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        root = Path(cls.scratch.name).resolve()
        cls.source = root / "src"
        cls.build = cls.source / "build"
        (cls.source / "fake").mkdir(parents=True)
        cls.build.mkdir()
        (cls.source / "real.cpp").write_text(TWIN_REAL)
        (cls.source / "fake" / "twin.cpp").write_text(TWIN_FAKE)
        cls.document = root / "doc.md"
        cls.document.write_text("The board's `Twin`.\n")
        objects = []
        for name in ("real.cpp", "fake/twin.cpp"):
            objects.append(cls.build / (name.replace("/", "_") + ".o"))
            subprocess.run(["g++", "--coverage", "-O0", "-c", str(cls.source / name), "-o",
                            str(objects[-1])], check=True)
        cls.functions, _ = report.collect(str(cls.build), str(cls.source), 1)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def explained_and_stale(self, reasons):
        text, _ = report.named_report(self.functions, [str(self.document)], reasons)
        sections = text.split("\n\n")
        unexplained = sorted(line.strip() for line in sections[1].splitlines()
                             if line.startswith("    "))
        stale = [line.strip() for line in sections[3].splitlines() if line.startswith("    ")]
        return unexplained, stale

    def test_a_reason_with_its_file_names_that_file_only(self):
        cases = [
            ("the fake's twin by its file",
             {"Twin  (fake/twin.cpp)": "a stand-in"}, ["board::Twin  (real.cpp:2)"], []),
            ("the real one by its qualified name and file",
             {"board::Twin  (real.cpp)": "no caller"}, ["Twin  (twin.cpp:2)"], []),
            ("a name alone names both",
             {"Twin": "either"}, [], []),
            ("a last name with a file is no qualified name",
             {"Twin  (real.cpp)": "no caller"},
             ["Twin  (twin.cpp:2)", "board::Twin  (real.cpp:2)"], ["Twin  (real.cpp)"]),
            ("a file with no such function",
             {"Twin  (gone.cpp)": "gone"},
             ["Twin  (twin.cpp:2)", "board::Twin  (real.cpp:2)"], ["Twin  (gone.cpp)"]),
        ]
        for what, reasons, unexplained, stale in cases:
            with self.subTest(what):
                self.assertEqual(self.explained_and_stale(reasons), (sorted(unexplained), stale))

    def test_reasons_lines_with_a_file_are_read_as_the_report_looks_them_up(self):
        path = self.build / "reasons.txt"
        path.write_text("[a stand-in]\nTwin (fake/twin.cpp)\nboard::Twin\t(real.cpp)\n"
                        "Meter::operator()\n")
        self.assertEqual(report.read_reasons(str(path)),
                         {"Twin  (fake/twin.cpp)": "a stand-in",
                          "board::Twin  (real.cpp)": "a stand-in",
                          "Meter::operator()": "a stand-in"})
        path.write_text("[a stand-in]\nTwin  (fake/twin.cpp)\n[again]\nTwin (fake/twin.cpp)\n")
        with self.assertRaisesRegex(ValueError, "listed twice"):
            report.read_reasons(str(path))


if __name__ == "__main__":
    unittest.main()
