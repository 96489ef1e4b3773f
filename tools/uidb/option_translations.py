#!/usr/bin/env python3
"""Translations of the option-list texts and unit names into texts.csv.

  option_translations.py <uidb-dir> <lang> <translations.tsv>
      fills column <lang> of texts.csv from <translations.tsv> (`en<TAB>translation` a line, a
      header line `en<TAB>...` allowed, a literal \\n for a line break)
  option_translations.py <uidb-dir> --rows <translations.tsv>...
      only gives a row of its own to every text that some file translates, fills nothing

An option list's text that a translation changes must live in texts.csv: the first time one is
met, it gets a row without id (key opt_<words of the English>, note "option text") and every
`en: "<text>"` of option_lists.yaml and every units.csv cell that is that text name the key
instead (`text: <key>`, `@<key>`). A text no translation changes (a symbol such as "pH" or
"mS/cm") stays written where it is. Record ids do not move: the compiler gives option texts their
ids in the order the lists first name them, wherever the text is written.
"""
import csv
import io
import os
import re
import sys

LANGS = ['en', 'zh', 'fr', 'de', 'it', 'es', 'pt', 'ru', 'ja', 'ko']
NOTE = 'option text'


def read_translations(path):
    pairs = {}
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f.read().split('\n'), 1):
            if not line or (n == 1 and line.startswith('en\t')):
                continue
            parts = line.split('\t')
            if len(parts) < 2:
                sys.exit(f'{path}:{n}: expected en<TAB>translation')
            pairs.setdefault(parts[0], parts[1].replace('\\n', '\n'))
    return pairs


def cell(value):
    if any(c in value for c in ',"\n\r') or value[:1] == ' ' or value[-1:] == ' ':
        return '"' + value.replace('"', '""') + '"'
    return value


class Sources:
    def __init__(self, root):
        self.root = root
        with open(os.path.join(root, 'texts.csv'), encoding='utf-8', newline='') as f:
            self.rows = list(csv.reader(f))
        self.head = self.rows[0]
        with open(os.path.join(root, 'option_lists.yaml'), encoding='utf-8') as f:
            self.lists = f.read()
        with open(os.path.join(root, 'units.csv'), encoding='utf-8') as f:
            self.units = f.read().split('\n')
        self.keys = {r[1] for r in self.rows[1:] if len(r) > 1}
        self.by_english = {r[2]: r[1] for r in self.rows[1:]
                           if len(r) == len(self.head) and r[-1] == NOTE}

    def key_for(self, english):
        words = re.sub(r'[^a-z0-9]+', '_', english.lower()).strip('_')[:40].strip('_')
        base = 'opt_' + (words or 'text')
        key, n = base, 2
        while key in self.keys:
            key, n = f'{base}_{n}', n + 1
        return key

    def literal_uses(self, english):
        quoted = '"' + english.replace('\\', '\\\\').replace('"', '\\"') + '"'
        return quoted, self.lists.count('en: ' + quoted)

    def row_of(self, english):
        """The key of the text's row, made (and the text's literal uses replaced) when needed."""
        if english in self.by_english:
            return self.by_english[english]
        quoted, uses = self.literal_uses(english)
        unit_uses = sum(1 for line in self.units[1:] for c in line.split(',')[1:3] if c == english)
        if uses == 0 and unit_uses == 0:
            return None
        key = self.key_for(english)
        self.keys.add(key)
        self.by_english[english] = key
        row = [''] * len(self.head)
        row[1], row[2], row[-1] = key, english, NOTE
        self.rows.append(row)
        self.lists = self.lists.replace('en: ' + quoted, 'text: ' + key)
        for i, line in enumerate(self.units):
            if i == 0 or not line:
                continue
            cells = line.split(',')
            for c in (1, 2):
                if cells[c] == english:
                    cells[c] = '@' + key
            self.units[i] = ','.join(cells)
        return key

    def write(self):
        with open(os.path.join(self.root, 'texts.csv'), 'w', encoding='utf-8', newline='') as f:
            f.writelines(','.join(cell(v) for v in r) + '\n' for r in self.rows)
        with open(os.path.join(self.root, 'option_lists.yaml'), 'w', encoding='utf-8') as f:
            f.write(self.lists)
        with open(os.path.join(self.root, 'units.csv'), 'w', encoding='utf-8') as f:
            f.write('\n'.join(self.units))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    sources = Sources(sys.argv[1])
    unknown = 0
    if sys.argv[2] == '--rows':
        for path in sys.argv[3:]:
            for english, text in read_translations(path).items():
                if text != english and sources.row_of(english) is None:
                    print(f'{path}: "{english}" is in no option list or unit')
                    unknown += 1
    else:
        lang = sys.argv[2]
        if lang not in LANGS[1:]:
            sys.exit(f'unknown language {lang}')
        column = sources.head.index(lang)
        filled = 0
        for english, text in read_translations(sys.argv[3]).items():
            key = sources.row_of(english) if text != english else sources.by_english.get(english)
            if key is None:
                if text != english or sources.literal_uses(english)[1] == 0 and not any(
                        english in line.split(',')[1:3] for line in sources.units[1:]):
                    print(f'{sys.argv[3]}: "{english}" is in no option list or unit')
                    unknown += 1
                continue
            for row in sources.rows[1:]:
                if len(row) > 1 and row[1] == key:
                    row[column] = text
                    filled += 1
        print(f'{lang}: {filled} option texts filled')
    sources.write()
    sys.exit(1 if unknown else 0)


main()
