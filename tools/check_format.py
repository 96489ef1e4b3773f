#!/usr/bin/env python3
"""Fails when a C++ source of the tree is off the tree's .clang-format.

  check_format.py [ROOT]   lists every file clang-format would change; exit 1 when there is one
                           (fix with: clang-format -i FILE)

Sources: *.cpp and *.h under the top folders, without build/ and hidden folders.
"""
import pathlib
import shutil
import subprocess
import sys

SKIP = {"build", ".git"}


def sources(root):
    for path in sorted(root.rglob("*")):
        parts = path.relative_to(root).parts
        if parts and (parts[0] in SKIP or any(p.startswith(".") for p in parts)):
            continue
        if path.suffix in (".cpp", ".h") and path.is_file():
            yield path


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    tool = shutil.which("clang-format")
    if tool is None:
        print("check_format: clang-format is missing (scripts/setup installs it)")
        return 1
    off = []
    files = list(sources(root))
    for start in range(0, len(files), 200):
        batch = [str(f) for f in files[start:start + 200]]
        result = subprocess.run([tool, "--dry-run", "--style=file"] + batch,
                                cwd=root, capture_output=True, text=True)
        for line in result.stderr.splitlines():
            if ": warning:" in line or ": error:" in line:
                name = line.split(":", 1)[0]
                if name not in off:
                    off.append(name)
    for name in off:
        print(f"{pathlib.Path(name).relative_to(root)}: not formatted (clang-format -i)")
    print(f"check_format: {len(files)} sources, {len(off)} off the format")
    return 1 if off else 0


if __name__ == "__main__":
    sys.exit(main())
