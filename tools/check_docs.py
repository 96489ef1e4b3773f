#!/usr/bin/env python3
"""Fails when the architecture page stops being a map or a folder's README.md is missing or empty.

docs/architecture.md is the one-page map of the tree: at most MAX_LINES lines of at most
MAX_COLUMNS characters; the detail lives in the README.md of each top folder. Top folders are the
folders at the repository root that do not start with '.' and are not build output (IGNORED).
A README.md anywhere in the tree (outside those) says something: at least one line that is
neither blank nor a heading.

    tools/check_docs.py [repository root]   check the tree; exit 1 with one line per finding
    tools/check_docs.py --self-test         the rules against a table of made-up trees
"""

import os
import pathlib
import sys
import tempfile

MAX_LINES = 300
MAX_COLUMNS = 120
MAP = pathlib.Path("docs/architecture.md")
IGNORED = {"build"}


def findings(root):
    """The rule breaks under root, each as one printable line."""
    found = []
    page = root / MAP
    if not page.is_file():
        found.append(f"{MAP}: missing")
    else:
        lines = page.read_text(encoding="utf-8").splitlines()
        if len(lines) > MAX_LINES:
            found.append(f"{MAP}: {len(lines)} lines, at most {MAX_LINES}")
        for number, line in enumerate(lines, start=1):
            if len(line) > MAX_COLUMNS:
                found.append(f"{MAP}:{number}: {len(line)} characters, at most {MAX_COLUMNS}")
    for folder in sorted(root.iterdir()):
        if folder.is_dir() and not folder.name.startswith(".") and folder.name not in IGNORED:
            if not (folder / "README.md").is_file():
                found.append(f"{folder.name}/: no README.md")
    for readme in tree_readmes(root):
        if not says_something(readme.read_text(encoding="utf-8", errors="replace")):
            found.append(f"{readme.relative_to(root).as_posix()}: empty (no text beside headings)")
    return found


def tree_readmes(root):
    """Every README.md under root, outside hidden folders and the top build output."""
    readmes = []
    for folder, subfolders, files in os.walk(root):
        top = pathlib.Path(folder) == root
        subfolders[:] = sorted(d for d in subfolders
                               if not d.startswith(".") and not (top and d in IGNORED))
        if "README.md" in files:
            readmes.append(pathlib.Path(folder) / "README.md")
    return readmes


def says_something(text):
    """True when text has a line that is neither blank nor a Markdown heading."""
    return any(line.strip() and not line.lstrip().startswith("#") for line in text.splitlines())


def self_test():
    """Each case: (files to make, number of findings expected)."""
    fits = "x" * MAX_COLUMNS + "\n"
    said = "# a\n\nWhat the folder holds.\n"
    cases = [
        ({"docs/architecture.md": fits * MAX_LINES, "docs/README.md": said, "a/README.md": said}, 0),
        ({"docs/architecture.md": fits * (MAX_LINES + 1), "docs/README.md": said}, 1),
        ({"docs/architecture.md": "x" * (MAX_COLUMNS + 1) + "\n" + fits, "docs/README.md": said},
         1),
        ({"docs/architecture.md": fits, "docs/README.md": said, "a/x.cpp": "",
          "b/README.md": said}, 1),
        ({"docs/architecture.md": fits, "docs/README.md": said, ".ci/run": "", "build/x": ""}, 0),
        ({"docs/README.md": said}, 1),
        # Empty READMEs: no bytes, blank lines only, a heading only; a top folder's or a deeper one.
        ({"docs/architecture.md": fits, "docs/README.md": ""}, 1),
        ({"docs/architecture.md": fits, "docs/README.md": " \n\n"}, 1),
        ({"docs/architecture.md": fits, "docs/README.md": "# docs\n\n## more\n"}, 1),
        ({"docs/architecture.md": fits, "docs/README.md": said, "docs/x/README.md": ""}, 1),
        # Build output and hidden folders are not the tree's.
        ({"docs/architecture.md": fits, "docs/README.md": said, "build/README.md": "",
          ".git/README.md": ""}, 0),
    ]
    failed = 0
    for number, (files, expected) in enumerate(cases):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text, encoding="utf-8")
            got = findings(root)
            if len(got) != expected:
                print(f"case {number}: expected {expected} findings, got {got}")
                failed += 1
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    here = pathlib.Path(__file__).resolve().parent.parent
    root = pathlib.Path(argv[1]) if len(argv) > 1 else here
    found = findings(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
