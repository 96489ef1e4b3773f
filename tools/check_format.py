#!/usr/bin/env python3
"""Fails when a C++ source of the tree is off the tree's .clang-format.

  check_format.py [ROOT]        lists every file clang-format would change; exit 1 when there is
                                one (fix with: clang-format -i FILE), or when clang-format fails
  check_format.py --self-test   the rules against made-up trees (the tree's .clang-format)

Sources: *.cpp and *.h under the top folders, without build/ and hidden folders.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

SKIP = {"build", ".git"}
HERE = pathlib.Path(__file__).resolve().parent.parent


def sources(root):
    for path in sorted(root.rglob("*")):
        parts = path.relative_to(root).parts
        if parts and (parts[0] in SKIP or any(p.startswith(".") for p in parts)):
            continue
        if path.suffix in (".cpp", ".h") and path.is_file():
            yield path


def check(root, tool):
    """(sources checked, files off the format, errors): clang-format's verdict over root."""
    off, errors = [], []
    files = list(sources(root))
    for start in range(0, len(files), 200):
        batch = [str(f) for f in files[start:start + 200]]
        result = subprocess.run([tool, "--dry-run", "--style=file"] + batch,
                                cwd=root, capture_output=True, text=True)
        for line in result.stderr.splitlines():
            if ": warning:" in line or ": error:" in line:
                name = line.split(":", 1)[0]
                if name in batch and name not in off:
                    off.append(name)
        # A dry run ends 0 even with files off the format; anything else (an unreadable style, a
        # file it cannot parse) must not pass as "formatted".
        if result.returncode != 0:
            errors.append(result.stderr.strip() or f"clang-format ended {result.returncode}")
    return len(files), [pathlib.Path(name).relative_to(root) for name in off], errors


def run(root):
    tool = shutil.which("clang-format")
    if tool is None:
        print("check_format: clang-format is missing (scripts/setup installs it)")
        return 1
    count, off, errors = check(root, tool)
    for name in off:
        print(f"{name}: not formatted (clang-format -i)")
    for error in errors:
        print(f"check_format: clang-format failed: {error}")
    print(f"check_format: {count} sources, {len(off)} off the format")
    return 1 if off or errors else 0


FORMATTED = "int f() {\n    return 0;\n}\n"
UNFORMATTED = "int  f( ){return 0;}\n"

# (name, files of the made-up tree, files expected off the format, clang-format expected to fail)
SELF_TEST_CASES = (
    ("formatted sources pass", {"a/x.cpp": FORMATTED, "a/x.h": "#pragma once\n"}, [], False),
    ("a source off the format", {"a/x.cpp": FORMATTED, "a/b/y.cpp": UNFORMATTED}, ["a/b/y.cpp"],
     False),
    ("a header off the format", {"common/z.h": UNFORMATTED}, ["common/z.h"], False),
    ("build output and hidden folders are not sources",
     {"build/release/g.cpp": UNFORMATTED, ".cache/h.h": UNFORMATTED, "a/.x/i.cpp": UNFORMATTED,
      "a/notes.txt": UNFORMATTED}, [], False),
    ("an unreadable style fails", {".clang-format": "BasedOnStyle: [\n", "a/x.cpp": FORMATTED},
     [], True),
)


def self_test():
    tool = shutil.which("clang-format")
    if tool is None:
        print("check_format: clang-format is missing (scripts/setup installs it)")
        return 1
    style = (HERE / ".clang-format").read_text(encoding="utf-8")
    wrong = []
    for name, files, expected_off, expected_error in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / ".clang-format").write_text(style, encoding="utf-8")
            for path, text in files.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(text, encoding="utf-8")
            _, off, errors = check(root, tool)
            got = (sorted(p.as_posix() for p in off), bool(errors))
            if got != (sorted(expected_off), expected_error):
                wrong.append(f"{name}: got off {got[0]}, failed {got[1]}; expected off "
                             f"{sorted(expected_off)}, failed {expected_error}")
    print("\n".join(wrong) if wrong else f"{len(SELF_TEST_CASES)} cases as expected")
    return 1 if wrong else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    return run(pathlib.Path(argv[0] if argv else ".").resolve())


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
