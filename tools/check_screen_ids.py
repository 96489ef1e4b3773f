#!/usr/bin/env python3
"""Fails when a screen file names a text or a shared widget by number.

Texts: the database compiler names every keyed text in ui_db_text_ids.h (TEXT_ID_<KEY>), so a
screen file declares no kText... constant holding a number (a range of texts starts from the
generated name of its first text), and no other constant named for a text or a title holds the
number of a keyed text of data/uidb/texts.csv. Nor does a screen file pass a keyed text as a bare
number to a call: an argument in the place of a text parameter (a parameter of MainBoard whose
name speaks of a text or a title, TEXT_PARAMETER) or the last argument of a function named for a
text id (...TextId, ...TitleId). Widgets: the items every screen page shares (back, home, path and
page keys, the pager) are defined once in MainBoard/ui/gui_widget.h; no other file of the UI or
the screens defines a constant with one of their numbers.

    tools/check_screen_ids.py [repository root]   check the tree; exit 1 with file:line lines
    tools/check_screen_ids.py --self-test         the rules against a table of known lines
"""
import csv
import pathlib
import re
import sys

from cpp_source import blank_comments_and_strings

# Folders whose files are screens, and the toolkit that holds screens of its own.
SCREEN_DIRS = ("MainBoard/screens", "MainBoard/ui")
# Where the functions a screen calls are declared.
DECLARING_DIR = "MainBoard"
SHARED_HEADER = "MainBoard/ui/gui_widget.h"
TEXTS = "data/uidb/texts.csv"
SHARED_NAMES = ("WID_BACK_KEY", "WID_HOME_KEY", "WID_PATH_KEY", "WID_PAGE_UP", "WID_PAGE_DOWN",
                "WID_PAGER")

NUMBER = re.compile(r"^\s*(?:0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*\s*$")
# A text-id constant: the types a text id is stored in (not sizes or counts).
TEXT_CONSTANT = re.compile(
    r"\bconstexpr\s+(?:std::)?(?:uint16_t|uint32_t|int|unsigned)\s+(kText\w*)\s*(\[[^\]]*\])?"
    r"\s*(?:=\s*)?(\{[^;]*\}|[^;{]+);", re.S)
ANY_CONSTANT = re.compile(r"\bconstexpr\s+[\w:]+\s+(\w+)\s*=\s*([^;]+);")
# A constant named for a text (a scalar or an array); names of sizes, limits and variable indices
# are not texts.
TEXT_NAMED_CONSTANT = re.compile(
    r"\bconstexpr\s+(?:std::)?(?:uint16_t|uint32_t|int|unsigned)\s+(\w*(?:TEXT|Text|TITLE|Title)\w*)"
    r"\s*(\[[^\]]*\])?\s*(?:=\s*)?(\{[^;]*\}|[^;{]+);", re.S)
NOT_A_TEXT_NAME = re.compile(r"(?i)units|max|count|bytes|size|length|capacity|var|param")
# A parameter that takes a text id: an integer named for a text or a title.
TEXT_PARAMETER = re.compile(
    r"^\s*(?:const\s+)?(?:std::)?(?:uint16_t|uint32_t|int|unsigned)\s+(\w*(?:text|title)\w*)"
    r"\s*(?:=[^,]*)?$", re.I)
# A function declaration or definition: a name, then a parameter list without calls in it.
DECLARATION = re.compile(r"\b([A-Za-z_]\w*)\s*\(([^;{}()]*)\)\s*(?:const\s*)?(?:noexcept\s*)?[;{]")
# A call, also of a function template with its arguments given (Row<SCREEN_X>(...)).
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*(?:<[^<>;(){}]*>\s*)?\(")
# Functions named for the text id they set take it last.
NAMED_FOR_TEXT_ID = re.compile(r"(?:TextId|TitleId)$")


def holds_number(initialiser):
    """True when the initialiser is a number or a brace list with a bare number in it."""
    initialiser = initialiser.strip()
    if initialiser.startswith("{"):
        return any(NUMBER.match(part) for part in initialiser.strip("{}").split(","))
    return bool(NUMBER.match(initialiser))


def numbers(initialiser):
    """The bare numbers of an initialiser (a number or the elements of a brace list)."""
    parts = initialiser.strip().strip("{}").split(",")
    return [int(part.strip().rstrip("uUlL"), 0) for part in parts if NUMBER.match(part)]


def text_findings(text, keyed):
    """(offset, message) for each numeric text-id constant; keyed: the ids that have a key."""
    hint = "use the generated TEXT_ID_ name of the text (ui_db_text_ids.h)"
    flagged = set()
    for match in TEXT_CONSTANT.finditer(text):
        if holds_number(match.group(3)):
            flagged.add(match.start())
            yield match.start(), f"{match.group(1)} holds a number: {hint}"
    for match in TEXT_NAMED_CONSTANT.finditer(text):
        if match.start() in flagged or NOT_A_TEXT_NAME.search(match.group(1)):
            continue
        found = [n for n in numbers(match.group(3)) if n in keyed]
        if found:
            yield match.start(), f"{match.group(1)} holds the keyed text {found[0]}: {hint}"


def text_parameters(text):
    """{function name: positions of its text parameters} declared in one source's text."""
    found = {}
    for match in DECLARATION.finditer(text):
        for position, parameter in enumerate(match.group(2).split(",")):
            named = TEXT_PARAMETER.match(parameter)
            if named and not NOT_A_TEXT_NAME.search(named.group(1)):
                found.setdefault(match.group(1), set()).add(position)
    return found


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren."""
    depth, start, arguments = 0, open_paren + 1, []
    for i in range(open_paren, len(text)):
        if text[i] in "([{":
            depth += 1
        elif text[i] in ")]}":
            depth -= 1
            if depth == 0:
                arguments.append(text[start:i])
                return arguments if any(a.strip() for a in arguments) else []
        elif text[i] == "," and depth == 1:
            arguments.append(text[start:i])
            start = i + 1
    return []


def call_findings(text, keyed, parameters):
    """(offset, message) for each keyed text passed as a bare number in a text's place."""
    for match in CALL.finditer(text):
        name = match.group(1)
        arguments = call_arguments(text, match.end() - 1)
        places = set(parameters.get(name, ()))
        if NAMED_FOR_TEXT_ID.search(name) and arguments:
            places.add(len(arguments) - 1)
        for place in sorted(places):
            if place < len(arguments) and NUMBER.match(arguments[place]):
                number = int(arguments[place].strip().rstrip("uUlL"), 0)
                if number in keyed:
                    yield match.start(), (f"{name}() is passed the keyed text {number}: use its "
                                          "generated TEXT_ID_ name (ui_db_text_ids.h)")


def declared_text_parameters(root):
    """{function name: text parameter positions} over every source of MainBoard."""
    found = {}
    for path in sorted((root / DECLARING_DIR).rglob("*")):
        if path.suffix in (".cpp", ".h"):
            text = blank_comments_and_strings(path.read_text(encoding="utf-8"))
            for name, places in text_parameters(text).items():
                found.setdefault(name, set()).update(places)
    return found


def widget_findings(text, shared):
    """(offset, message) for each constant defined as the number of a shared widget id."""
    for match in ANY_CONSTANT.finditer(text):
        value = match.group(2).strip()
        if NUMBER.match(value) and int(value.rstrip("uUlL"), 0) in shared:
            name = shared[int(value.rstrip("uUlL"), 0)]
            yield match.start(), f"{match.group(1)} copies {name} ({SHARED_HEADER}): use {name}"


def shared_ids(root):
    """{number: name} of the shared widget ids, read from their header."""
    header = (root / SHARED_HEADER).read_text(encoding="utf-8")
    found = {}
    for name in SHARED_NAMES:
        match = re.search(rf"\b{name}\s*=\s*([0-9]+);", header)
        if match is None:
            raise SystemExit(f"{SHARED_HEADER}: {name} is not defined there")
        found[int(match.group(1))] = name
    return found


def keyed_texts(root):
    """The text ids that have a key in the texts table."""
    with open(root / TEXTS, encoding="utf-8", newline="") as table:
        return {int(row["id"]) for row in csv.DictReader(table) if row["id"] and row["key"]}


def check_tree(root):
    shared = shared_ids(root)
    keyed = keyed_texts(root)
    parameters = declared_text_parameters(root)
    failures = []
    for folder in SCREEN_DIRS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            relative = path.relative_to(root).as_posix()
            text = blank_comments_and_strings(path.read_text(encoding="utf-8"))
            findings = list(text_findings(text, keyed)) + list(call_findings(text, keyed, parameters))
            if relative != SHARED_HEADER:
                findings += widget_findings(text, shared)
            for offset, message in sorted(findings):
                failures.append(f"{relative}:{text.count(chr(10), 0, offset) + 1}: {message}")
    print("\n".join(failures) if failures else "no numeric text ids or copied shared widget ids")
    return 1 if failures else 0


# (line, flagged as a text id, flagged as a shared widget copy); the keyed texts and the shared
# ids are the small tables of self_test.
SELF_TEST_CASES = (
    ("constexpr std::uint16_t kTextTitle = 1539;", True, False),
    ("inline constexpr std::uint16_t kTextBoard = 0xFFFD;", True, False),
    ("static constexpr std::uint32_t kTextNext{20};", True, False),
    ("constexpr std::uint16_t kTextPair[2] = {1711, TEXT_ID_CFG_TITLE_LOAD};", True, False),
    ("constexpr std::uint16_t kTextRows[] = {\n    TEXT_ID_A,\n    326};", True, False),
    ("constexpr std::uint16_t kTextFirst = TEXT_ID_NUMBER_1;  // \"#1\" .. \"#4\"", False, False),
    ("constexpr std::uint16_t kTextLabel[2] = {TEXT_ID_CHANNEL_LABEL, TEXT_ID_CHANNEL_LABEL - 1};",
     False, False),
    ("constexpr std::size_t kTextBytes = 40;", False, False),
    ("// constexpr std::uint16_t kTextOld = 14;", False, False),
    ("inline constexpr std::uint16_t WIZ_TEXT_CANCEL = 6;", True, False),
    ("constexpr std::uint16_t kPasswordTitles[3] = {911, 912, 913};", True, False),
    ("constexpr std::uint16_t kTitleCreate = TEXT_ID_TDL_FILE_CREATE_TITLE;", False, False),
    ("constexpr std::uint16_t kTitleText = 0xFFFE;", False, False),
    ("constexpr std::uint16_t kTitleBarKeys[] = {569, 847};", False, False),
    ("inline constexpr std::uint16_t UI_TEXT_MAX_UNITS = 250;", False, False),
    ("inline constexpr std::uint16_t CAL_DATA_VAR_USER_TEXT = 911;", False, False),
    ("constexpr std::uint32_t kParamSecondText = 7;", False, False),
    ("inline constexpr std::uint32_t CAL_TEXT_SAVED = 1539;  // \"Saved\"", True, False),
    ("constexpr std::uint32_t kBackKey = 12332;", False, True),
    ("inline constexpr std::uint32_t WID_X_PAGER = 12388u;", False, True),
    ("constexpr std::uint32_t kNavThird = 12355;", False, False),
    ("constexpr std::uint32_t WID_X_RANGE_DOWN = WID_PAGE_UP;", False, False),
    ("constexpr std::uint32_t kButtons[] = {12356, 12357};", False, False),
)


# Declarations the call cases see, as a header of the tree would give them.
SELF_TEST_DECLARATIONS = """
void ShowText(MenuItemWidget* item, std::uint16_t text_id, std::uint8_t flag = 0);
ScreenWidget* UI_ScreenCalProcedure_OpenPrompt(ScreenWidget* opener, std::uint32_t text_id);
constexpr MenuItemRecord ActionRow(std::uint16_t text, std::uint32_t mask, ListFn action) {}
template <ScreenId S> constexpr MenuItemRecord Row(std::uint16_t text, std::uint32_t mask) {}
void SetTextVar(char16_t* var, std::size_t units, std::uint16_t text_id);
void GUI_SetByteVariable(std::uint16_t var, std::uint8_t value);
void SetTitleLength(std::uint16_t title_length);
"""

# (source, flagged): a keyed text passed as a bare number in a text's place.
SELF_TEST_CALLS = (
    ("GUI_SetTextId(w, 1539);", True),  # named for a text id: the last argument
    ("GUI_SetTextId(w, TEXT_ID_SAVED);", False),
    ("GUI_SetTextId(1539, text);", False),
    ("ShowText(item, 326, 1);", True),
    ("ShowText(item, TEXT_ID_A, 14);", False),  # the flag is not a text
    ("ShowText(Find(screen, 20), 911);", True),  # nested call in an earlier argument
    ("UI_ScreenCalProcedure_OpenPrompt(opener, 0x6);", True),
    ("ActionRow(1711, 0x8000, Open),", True),
    ("Row<SCREEN_SERVICE>(250, 0x400),", True),
    ("SetTextVar(vars.text, 20, TEXT_ID_A);", False),  # units, not a text
    ("SetTextVar(vars.text, 20, 5000);", False),  # a number that is no keyed text
    ("GUI_SetByteVariable(14, 6);", False),
    ("SetTitleLength(20);", False),  # a length, though it speaks of a title
    ("Other(item, 326);", False),
)


def self_test():
    shared = {12332: "WID_BACK_KEY", 12388: "WID_PAGER", 12356: "WID_PAGE_UP"}
    keyed = {6, 14, 20, 250, 326, 911, 1539, 1711}
    parameters = text_parameters(blank_comments_and_strings(SELF_TEST_DECLARATIONS))
    wrong = []
    for source, expected in SELF_TEST_CALLS:
        found = any(True for _ in call_findings(blank_comments_and_strings(source), keyed,
                                                parameters))
        if found != expected:
            wrong.append(f"{source!r}: call flagged {found}, expected {expected}")
    for line, text_expected, widget_expected in SELF_TEST_CASES:
        stripped = blank_comments_and_strings(line)
        text_found = any(True for _ in text_findings(stripped, keyed))
        widget_found = any(True for _ in widget_findings(stripped, shared))
        if (text_found, widget_found) != (text_expected, widget_expected):
            wrong.append(f"{line!r}: text {text_found}, widget {widget_found}; expected text "
                         f"{text_expected}, widget {widget_expected}")
    count = len(SELF_TEST_CASES) + len(SELF_TEST_CALLS)
    print("\n".join(wrong) if wrong else f"{count} cases as expected")
    return 1 if wrong else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    sys.exit(check_tree(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
