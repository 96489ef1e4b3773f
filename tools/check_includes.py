#!/usr/bin/env python3
"""Fails when an include runs in a direction the folder table does not allow, or when an include
circle spans several folders of the application core.

Every `#include "x.h"` of the searched folders is resolved to the folder that holds x.h. Header
names must be unique in the tree (the build finds headers by name through include directories); a
name found twice is a finding, a name not found is a generated or outside header and is not
checked. An include between two folders must match a line of the rule table
(tools/include_rules.txt):

    FROM -> TO [TO ...]     # the files of FROM may include the headers of each TO

FROM and TO are folders relative to the root; `*` matches any part of one folder name. Includes
within one folder are always allowed.

Include circles: a module is a file name without its extension (x.h and x.cpp are module x). Module
x depends on module y when a file of x includes y.h. A circle is a strongly connected component
of that graph with more than one module; one spanning several folders below MainBoard/app fails
the check.

    tools/check_includes.py [--report] [root]

Without --report: prints every finding and exits 1 when there is one. With --report: prints the
circles (size and folders, largest first) and the include count per folder pair, and exits 0.
root defaults to the repository (the folder above tools/).
"""

import re
import sys
from collections import defaultdict
from pathlib import Path

# Folders searched, relative to the root: the firmware and the code that runs it.
SEARCHED = ["MainBoard", "common", "platform", "Sondrix", "simulator", "programs"]
SOURCE_SUFFIXES = {".h", ".cpp", ".c", ".inc"}
RULES_FILE = "tools/include_rules.txt"
# Circles may not span several folders below this one.
ROOMS = "MainBoard/app"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_rules(path):
    """The rule table as a list of (from pattern, to pattern) and the table's own errors."""
    rules, errors = [], []
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        parts = [p.strip() for p in line.split("->")]
        if len(parts) != 2 or not parts[0] or not parts[1].split():
            errors.append(f"{path.name}:{number}: expected 'FROM -> TO [TO ...]': {raw.strip()}")
            continue
        for target in parts[1].split():
            rules.append((pattern_regex(parts[0]), pattern_regex(target)))
    return rules, errors


def pattern_regex(pattern):
    """A folder pattern (`*`: any part of one folder name) as a regular expression."""
    return re.compile(re.escape(pattern.strip("/")).replace(r"\*", "[^/]*") + "$")


def allowed(rules, source, target):
    return any(f.match(source) and t.match(target) for f, t in rules)


def collect(root):
    """The searched files: {relative path: [included names]}, {header name: [relative paths]}."""
    files, headers = {}, {}
    for top in SEARCHED:
        if not (root / top).is_dir():
            continue
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            relative = path.relative_to(root).as_posix()
            files[relative] = INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))
            if path.suffix in (".h", ".inc"):
                headers.setdefault(path.name, []).append(relative)
    return files, headers


def folder_of(relative):
    return relative.rsplit("/", 1)[0]


def module_of(relative):
    return relative.rsplit(".", 1)[0]


def candidates(name, including, headers):
    """The headers an include may name, relative to the root: the one beside the including file,
    else every header of the tree with that name (none for a header outside the tree)."""
    beside = folder_of(including) + "/" + name
    found = headers.get(Path(name).name, [])
    if beside in found:
        return [beside]
    return [c for c in found if c.endswith("/" + name)]


def resolve(name, including, headers):
    """The header an include names; None when it is outside the tree or not unique."""
    found = candidates(name, including, headers)
    return found[0] if len(found) == 1 else None


def module_graph(files, headers):
    graph = defaultdict(set)
    for relative, names in files.items():
        source = module_of(relative)
        graph[source]  # every module is a node, also one that includes nothing
        for name in names:
            target = resolve(name, relative, headers)
            if target and module_of(target) != source:
                graph[source].add(module_of(target))
    return graph


def circles(graph):
    """Strongly connected components with more than one module (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found, key=lambda c: (-len(c), c))


def analyse(root):
    """The include findings, the circles and the include count per folder pair of the tree."""
    rules_path = root / RULES_FILE
    if not rules_path.is_file():
        return [f"{RULES_FILE}: missing"], [], {}, []
    rules, findings = read_rules(rules_path)
    files, headers = collect(root)
    pairs = defaultdict(int)
    for relative, names in sorted(files.items()):
        for name in names:
            found = candidates(name, relative, headers)
            if len(found) > 1:
                findings.append(f"{relative}: {name} names several headers: {' '.join(found)}")
            if len(found) != 1:
                continue
            target = found[0]
            source_folder, target_folder = folder_of(relative), folder_of(target)
            if source_folder == target_folder:
                continue
            pairs[(source_folder, target_folder)] += 1
            if not allowed(rules, source_folder, target_folder):
                findings.append(f"{relative}: includes {target} ({source_folder} -> "
                                f"{target_folder} is not in {RULES_FILE})")
    found = circles(module_graph(files, headers))
    for component in found:
        rooms = sorted({folder_of(m) for m in component if folder_of(m).startswith(ROOMS + "/")})
        if len(rooms) > 1:
            names = " ".join(sorted(Path(m).name for m in component))
            findings.append(f"include circle of {len(component)} modules across "
                            f"{', '.join(rooms)}: {names}")
    return findings, found, pairs, rules


def findings(root):
    """What fails the check, one text per finding."""
    return analyse(root)[0]


def report(root):
    _, found, pairs, rules = analyse(root)
    print(f"{sum(pairs.values())} includes between folders")
    for component in found:
        folders = sorted({folder_of(m) for m in component})
        print(f"circle of {len(component)} modules in {', '.join(folders)}:")
        print("    " + " ".join(Path(m).name for m in component))
    for (source, target), count in sorted(pairs.items()):
        mark = "" if allowed(rules, source, target) else "   (not allowed)"
        print(f"{source} -> {target}: {count}{mark}")


def main(argv):
    rest = [a for a in argv if a != "--report"]
    root = Path(rest[0]) if rest else Path(__file__).resolve().parent.parent
    if "--report" in argv:
        report(root)
        return 0
    found = findings(root)
    for finding in found:
        print(finding)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
