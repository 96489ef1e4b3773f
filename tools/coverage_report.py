#!/usr/bin/env python3
"""Per-function report of a gcc coverage build (scripts/coverage runs it after the suite).

Reads every object's notes (.gcno) in the build folder with the counts the runs left (.gcda; an
object without counts never ran) through gcov's JSON output, keeps the functions of the source
tree (the build folder and outside headers left out) and merges what several objects compiled
from one place (inline functions of headers, template instances): a function ran when any of
them ran. Writes into the build folder:

  coverage-functions.tsv   every function: count, source:line, name
  coverage-never-run.txt   the functions that never ran, by folder
  coverage-summary.txt     functions and functions never run per top folder (MainBoard's by its
                           sub-folders too)
  coverage-named-never-run.txt  with --named: the never-run functions whose names the given
                           documents write in backticks (qualified, or by their last components:
                           a method by class and name or by name, functions in anonymous
                           namespaces too), and how many named ones the code has; lambdas
                           inside named functions on lines of their own. With --reasons FILE
                           the ones the file gives a reason for (no user of this product can
                           reach them, say) are listed apart under their reasons, those without
                           one first, and a name the file lists that ran or no longer exists
                           is named too, so the file stays true.

Reasons file: a line "[reason]" starts a reason; each further line names a function under it:
"NAME  (FILE)" names the function of that qualified name, as the report writes it (a lambda as
"Fn::{lambda#1}"), defined in FILE (its path under the source folder), and no other; a NAME alone
names every function whose qualified name is NAME or ends in NAME's components ("Cls::Method"),
in any file. A line starting with "#" is a comment, blank lines are skipped.

Usage: coverage_report.py BUILD_DIR SOURCE_DIR [--named DOC ...] [--reasons FILE] [--jobs N]
Prints the summary. Not a check: it counts nothing against a threshold.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile


def gcov_functions(gcno, work_dir):
    """The functions gcov reports for one object: (file, function record) pairs."""
    result = subprocess.run(['gcov', '--json-format', '--stdout', gcno], cwd=work_dir,
                            capture_output=True, text=True, check=False)
    if result.returncode != 0 or not result.stdout.strip():
        print(f'coverage_report: gcov failed on {gcno}: {result.stderr.strip()[:200]}',
              file=sys.stderr)
        return []
    found = []
    decoder = json.JSONDecoder()
    text = result.stdout
    at = 0
    while at < len(text):
        while at < len(text) and text[at].isspace():
            at += 1
        if at >= len(text):
            break
        document, at = decoder.raw_decode(text, at)
        for entry in document.get('files', []):
            for function in entry.get('functions', []):
                found.append((entry['file'], function))
    return found


def in_tree(path, source_dir, build_dir):
    path = os.path.realpath(path)
    return path.startswith(source_dir + os.sep) and not path.startswith(build_dir + os.sep)


# An operator's own name, which may hold the brackets that otherwise open parameters or template
# arguments (operator(), operator<<, operator[] ...).
OPERATOR = re.compile(r'operator\s*(?:\(\)|\[\]|<=>|<<=|>>=|<<|>>|->\*|->|&&|\|\||\+\+|--|'
                      r'(?:new|delete)(?:\[\])?|""\s*\w+|[-+*/%^&|~!=<>,]=?)')
ANONYMOUS = '(anonymous namespace)'


def name_parts(demangled):
    """The demangled name split at its scope operators: a list of (component, has_parameters),
    each component without parameters, template arguments, ABI tags and qualifiers, the return
    type of a template instance left out. A lambda reads '{lambda#N}', an anonymous namespace
    '(anonymous namespace)'. has_parameters tells a function from a namespace or class, so that
    'Run()::{lambda()#1}::operator()() const' reads as a lambda inside the function Run."""
    text = re.sub(r'\[abi:[^\]]*\]', '', demangled).replace(ANONYMOUS, '{anonymous}')
    parts = []
    name, fixed, called, depth, group = '', False, False, 0, ''
    at = 0
    while at < len(text):
        c = text[at]
        if depth == 0 and not fixed and text.startswith('operator', at) and \
                (at == 0 or not (text[at - 1].isalnum() or text[at - 1] == '_')):
            match = OPERATOR.match(text, at)
            if not match:
                # a conversion ('operator bool() const'): always the last component
                parts.append(('operator cast', True))
                return [(part.strip(), has) for part, has in parts if part.strip()]
            symbol = match.group(0)[len('operator'):].strip()
            name += 'operator' + (' ' if symbol[:1].isalpha() else '') + symbol
            at = match.end()
            continue
        if depth == 0 and text.startswith('::', at):
            parts.append((name, called))
            name, fixed, called = '', False, False
            at += 2
            continue
        if c in '<([{':
            if depth == 0 and c == '{' and not fixed:
                group = ''
            elif depth == 0:
                fixed = True
                called = called or c == '('
            depth += 1
        elif c in '>)]}':
            depth -= 1
            if depth == 0 and c == '}' and not fixed:
                # '{lambda(int)#1}' -> '{lambda#1}', '{anonymous}' -> the namespace's name
                label = re.sub(r'\(.*\)', '', group)
                name = ANONYMOUS if label == 'anonymous' else '{' + label + '}'
                fixed = True
        elif depth == 0 and c == ' ':
            if not called:
                # what came before is a template instance's return type (after the parameters
                # a space starts a qualifier: const, &&)
                parts, name, fixed = [], '', False
        elif depth == 0 and not fixed:
            name += c
        if depth >= 1 and not fixed:
            group += c if depth > 1 or c not in '{' else ''
        at += 1
    parts.append((name, called))
    return [(part.strip(), has) for part, has in parts if part.strip()]


def bare_name(demangled):
    """Qualified name without parameters, template arguments and qualifiers after them."""
    return '::'.join(part for part, _ in name_parts(demangled))


def named_entity(demangled):
    """What --named looks the name of a function up by: (scope, local).
    scope: the function's own components, anonymous namespaces left out; for a lambda or a
    member of a local class, those of the function it stands in. local: the lambda's (or local
    class member's) own components after that function, empty for a function itself."""
    parts = name_parts(demangled)
    components = [part for part, _ in parts]
    for at, (_, has) in enumerate(parts[:-1]):
        if has:
            return ([c for c in components[:at + 1] if c != ANONYMOUS],
                    components[at + 1:])
    return [c for c in components if c != ANONYMOUS], []


def lookup_names(scope):
    """The names a document may write for a function of these components: its qualified name
    and every shorter one down to the last component alone (a method by its class and name or by
    its name, a function without its namespaces). A constructor is named with its class only
    ('Cls::Cls'): the class's name alone names the class."""
    names = ['::'.join(scope[at:]) for at in range(len(scope))]
    if len(scope) >= 2 and scope[-1] == scope[-2]:
        names.pop()
    return names


def folder_of(relative):
    parts = relative.split('/')
    top = parts[0] if len(parts) > 1 else '.'
    sub = '/'.join(parts[:2]) if top == 'MainBoard' and len(parts) > 2 else None
    return top, sub


def collect(build_dir, source_dir, jobs):
    gcnos = []
    for root, _, files in os.walk(build_dir):
        gcnos.extend(os.path.join(root, f) for f in files if f.endswith('.gcno'))
    functions = {}
    with tempfile.TemporaryDirectory() as work_dir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for found in pool.map(lambda g: gcov_functions(g, work_dir), sorted(gcnos)):
            for path, function in found:
                if not in_tree(path, source_dir, build_dir):
                    continue
                relative = os.path.relpath(os.path.realpath(path), source_dir)
                key = (relative, function['start_line'], function['start_column'])
                count = function['execution_count']
                if key in functions:
                    functions[key]['count'] += count
                else:
                    functions[key] = {'count': count,
                                      'name': function.get('demangled_name', function['name'])}
    return functions, len(gcnos)


def summarise(functions):
    tops = collections.defaultdict(lambda: [0, 0])
    subs = collections.defaultdict(lambda: [0, 0])
    for (relative, _, _), f in functions.items():
        top, sub = folder_of(relative)
        for table, name in ((tops, top), (subs, sub)):
            if name is None:
                continue
            table[name][0] += 1
            table[name][1] += f['count'] == 0
    lines = [f'{"folder":<28} {"functions":>9} {"never run":>9} {"share":>6}']

    def rows(table):
        for name in sorted(table):
            total, never = table[name]
            lines.append(f'{name:<28} {total:>9} {never:>9} {100.0 * never / total:>5.1f}%')

    rows(tops)
    total = sum(t[0] for t in tops.values())
    never = sum(t[1] for t in tops.values())
    lines.append(f'{"all":<28} {total:>9} {never:>9} {100.0 * never / max(total, 1):>5.1f}%')
    lines.append('')
    rows(subs)
    return '\n'.join(lines) + '\n'


def backticked_names(documents):
    names = set()
    pattern = re.compile(r'`([A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*)`')
    for document in documents:
        with open(document, encoding='utf-8') as f:
            names.update(pattern.findall(f.read()))
    return names


# A reasons line that gives the file: the name, white space, the path in brackets.
LISTED_IN_FILE = re.compile(r'^(\S.*?)\s+\(([^()\s]+)\)$')


def listed_form(line):
    """A reasons line as the report looks it up: "NAME  (FILE)" (two spaces) or the name alone."""
    match = LISTED_IN_FILE.match(line)
    return f'{match.group(1)}  ({match.group(2)})' if match else line


def read_reasons(path):
    """The reasons file as {listed: reason}, in its order; listed is the line's listed_form. A
    name before any reason, a line listed twice, or a reason with no names, is refused (ValueError
    with the line)."""
    reasons, reason, named = {}, None, 0
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith('#'):  # a lambda's name holds a '#' of its own
                continue
            if line.startswith('[') and line.endswith(']'):
                if reason is not None and named == 0:
                    raise ValueError(f'{path}:{number}: reason before it names no function')
                reason, named = line[1:-1].strip(), 0
            elif reason is None:
                raise ValueError(f'{path}:{number}: "{line}" has no reason above it')
            else:
                listed = listed_form(line)
                if listed in reasons:
                    raise ValueError(f'{path}:{number}: "{line}" is listed twice')
                reasons[listed] = reason
                named += 1
    if reason is not None and named == 0:
        raise ValueError(f'{path}: the last reason names no function')
    return reasons


def reason_of(name, relative, reasons):
    """The reason given for a reported name defined in relative (its path under the source
    folder), and the line that gives it: "NAME  (FILE)" by the whole name and the file; a name
    alone by the whole name or by its last components."""
    listed = f'{name}  ({relative})'
    if listed in reasons:
        return listed, reasons[listed]
    parts = name.split('::')
    for at in range(len(parts)):
        reason = reasons.get('::'.join(parts[at:]))
        if reason is not None:
            return '::'.join(parts[at:]), reason
    return None, None


def named_report(functions, documents, reasons=None):
    """The functions whose name a document writes in backticks, by their qualified name or any
    shorter one down to the last component (lookup_names), in anonymous namespaces too, and the
    never-run ones among them. A lambda (or a member of a local class) is no function of its own
    to a document: it is counted apart, on its own line under its function's name
    ('Run::{lambda#1}'), so that a lambda never called does not make the function around it look
    never run, nor the reverse. Returns the text and its counts in one line."""
    names = backticked_names(documents)
    named, local = {}, {}
    for key, f in functions.items():
        scope, inner = named_entity(f['name'])
        if not any(name in names for name in lookup_names(scope)):
            continue
        if inner and inner[-1] == 'operator()':
            inner = inner[:-1]
        entry = {'count': f['count'], 'name': '::'.join(scope + inner)}
        (local if inner else named)[key] = entry
    never = sorted(key for key, f in named.items() if f['count'] == 0)
    never_local = sorted(key for key, f in local.items() if f['count'] == 0)
    lines = [f'# {len(named)} functions of the code are named in the documents; '
             f'{len(never)} never ran',
             f'# and {len(local)} lambdas or local class members inside them, '
             f'{len(never_local)} never ran (each on its own line, under its function\'s name)',
             '']
    reasons = reasons or {}
    entries = {**named, **local}
    explained = collections.defaultdict(list)
    used = set()
    by_folder = collections.defaultdict(list)
    for key in never + never_local:
        listed, reason = reason_of(entries[key]['name'], key[0], reasons)
        if reason is None:
            by_folder[os.path.dirname(key[0])].append(key)
        else:
            explained[reason].append(key)
            used.add(listed)

    def place(key):
        relative, line, _ = key
        return f'    {entries[key]["name"]}  ({os.path.basename(relative)}:{line})'

    if reasons:
        unexplained = sum(len(keys) for keys in by_folder.values())
        lines.append(f'# never run with no reason given: {unexplained}')
    for folder in sorted(by_folder):
        lines.append(f'{folder}/')
        lines.extend(place(key) for key in sorted(by_folder[folder]))
    if reasons:
        lines += ['', f'# never run for a reason given: {len(never) + len(never_local) - unexplained}']
        for reason in dict.fromkeys(reasons.values()):
            if explained[reason]:
                lines.append(f'[{reason}]')
                lines.extend(place(key) for key in sorted(explained[reason]))
        stale = [name for name in reasons if name not in used]
        lines += ['', f'# given a reason but ran, or no such named function: {len(stale)}']
        lines.extend(f'    {name}' for name in stale)
    counts = lines[0][2:] + ' ' + lines[1][2:]
    if reasons:
        counts += f'; {unexplained} of them with no reason given, {len(stale)} reasons stale'
    return '\n'.join(lines) + '\n', counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build_dir')
    parser.add_argument('source_dir')
    parser.add_argument('--named', nargs='+', default=[], metavar='DOC')
    parser.add_argument('--reasons', metavar='FILE')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 4)
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    source_dir = os.path.realpath(args.source_dir)

    reasons = None
    if args.reasons:
        if not args.named:
            parser.error('--reasons needs --named')
        try:
            reasons = read_reasons(args.reasons)
        except (OSError, ValueError) as error:
            print(f'coverage_report: {error}', file=sys.stderr)
            return 2
    functions, objects = collect(build_dir, source_dir, args.jobs)
    if not functions:
        print('coverage_report: no coverage notes found (was the build made with coverage?)',
              file=sys.stderr)
        return 1
    ordered = sorted(functions.items())
    with open(os.path.join(build_dir, 'coverage-functions.tsv'), 'w', encoding='utf-8') as f:
        f.write('count\tplace\tfunction\n')
        for (relative, line, _), fn in ordered:
            f.write(f'{fn["count"]}\t{relative}:{line}\t{fn["name"]}\n')
    with open(os.path.join(build_dir, 'coverage-never-run.txt'), 'w', encoding='utf-8') as f:
        folder = None
        for (relative, line, _), fn in ordered:
            if fn['count'] != 0:
                continue
            if os.path.dirname(relative) != folder:
                folder = os.path.dirname(relative)
                f.write(f'{folder}/\n')
            f.write(f'    {fn["name"]}  ({os.path.basename(relative)}:{line})\n')
    summary = summarise(functions)
    with open(os.path.join(build_dir, 'coverage-summary.txt'), 'w', encoding='utf-8') as f:
        f.write(summary)
    print(f'{objects} objects read')
    print(summary, end='')
    if args.named:
        text, counts = named_report(functions, args.named, reasons)
        path = os.path.join(build_dir, 'coverage-named-never-run.txt')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        print(f'{counts} ({path})')
    print(f'written: {build_dir}/coverage-summary.txt, coverage-never-run.txt, '
          'coverage-functions.tsv')
    return 0


if __name__ == '__main__':
    sys.exit(main())
