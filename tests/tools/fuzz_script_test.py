#!/usr/bin/env python3
"""Cases for scripts/fuzz: stand-in fuzz programs (a clean one, one that leaves a finding, one that
fails without one, one that was not built) in a made-up build folder (CORVANE_FUZZ_BUILD). Every
target runs whatever the ones before it did, the summary gives each one's result, and the script
ends non-zero when any target was not clean."""

import os
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "fuzz"

# Shell bodies of the stand-ins; each notes that it ran and with which arguments.
CLEAN = 'echo "stat::number_of_executed_units: 1234"; exit 0'
FINDING = ('for a in "$@"; do case $a in -artifact_prefix=*) p=${a#-artifact_prefix=};; esac; '
           'done; echo crash > "${p}crash-1"; echo "==1==ERROR: AddressSanitizer"; exit 1')
FAILED = "echo 'out of memory'; exit 3"

# (target, stand-in body or None when not built, expected result at the end of its summary line)
TARGETS = [
    ("first_clean", CLEAN, "1234 executions  clean"),
    ("finds", FINDING, "? executions  FINDING"),
    ("fails", FAILED, "? executions  FAILED with status 3, no finding written"),
    ("not_built", None, "? executions  NOT BUILT"),
    ("last_clean", CLEAN, "1234 executions  clean"),
]


class FuzzScript(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.build = Path(self.folder.name)
        (self.build / "tests" / "fuzz").mkdir(parents=True)
        (self.build / "fuzz_targets.txt").write_text("".join(t + "\n" for t, _, _ in TARGETS))
        for target, body, _ in TARGETS:
            if body is None:
                continue
            program = self.build / "tests" / "fuzz" / f"{target}_fuzzer"
            ran = self.build / f"{target}.ran"
            program.write_text(f'#!/bin/bash\necho "$@" > "{ran}"\n{body}\n')
            program.chmod(program.stat().st_mode | stat.S_IXUSR)

    def tearDown(self):
        self.folder.cleanup()

    def run_script(self, *arguments):
        environment = dict(os.environ, CORVANE_FUZZ_BUILD=str(self.build))
        return subprocess.run([str(SCRIPT), *arguments], env=environment, capture_output=True,
                              text=True, timeout=120)

    def test_every_target_runs_and_is_reported(self):
        result = self.run_script("all", "1")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        summary = result.stdout[result.stdout.index("fuzz: summary"):].splitlines()[1:]
        self.assertEqual(len(summary), len(TARGETS), result.stdout)
        for line, (target, body, expected) in zip(summary, TARGETS):
            with self.subTest(target):
                self.assertTrue(line.split()[0] == target, line)
                self.assertIn(expected, line)
                ran = self.build / f"{target}.ran"
                self.assertEqual(ran.exists(), body is not None)
                if body is not None:
                    self.assertIn("-max_total_time=1", ran.read_text())
        self.assertTrue((self.build / "findings" / "finds" / "crash-1").exists())

    def test_one_clean_target_ends_with_status_0(self):
        result = self.run_script("last_clean", "1")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("1234 executions  clean", result.stdout)
        self.assertFalse((self.build / "first_clean.ran").exists())

    def test_an_unknown_target_is_refused(self):
        result = self.run_script("nonesuch", "1")
        self.assertEqual(result.returncode, 2)
        self.assertIn('no target "nonesuch"', result.stderr)


if __name__ == "__main__":
    unittest.main()
