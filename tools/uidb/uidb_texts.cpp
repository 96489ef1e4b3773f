// texts.csv and variables.yaml.
#include "uidb_texts.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <set>
#include <sstream>

namespace uidb {

namespace {

// The exact header of texts.csv. Columns 2 to 11 are the ten languages, with en as language 0, so
// a language number plus kFirstLanguage gives its column.
const char* const kColumns[] = {"id", "key", "en", "zh", "fr", "de",  "it",
                                "es", "pt",  "ru", "ja", "ko", "note"};
constexpr std::size_t kColumnCount = std::size(kColumns);
constexpr std::size_t kFirstLanguage = 2;

// line is the line on which the record starts; a quoted field may span several lines.
struct CsvRow {
    int line = 0;
    std::vector<std::string> cells;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw SourceError(path, 0, "cannot read the file");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// RFC 4180: comma separated, fields in double quotes may hold commas, line breaks and doubled
// quotes; records end in CRLF or LF.
std::vector<CsvRow> ParseCsv(const std::string& path, const std::string& text) {
    std::vector<CsvRow> rows;
    std::size_t at = 0;
    int line = 1;
    // A UTF-8 byte order mark at the start is skipped.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        at = 3;
    }
    // One record per pass. A final line break ends the loop without adding an empty row, but a
    // blank line in the middle gives a row with one empty cell.
    while (at < text.size()) {
        CsvRow row{line, {}};
        std::string cell;
        bool row_done = false;
        while (!row_done) {
            cell.clear();
            if (at < text.size() && text[at] == '"') {
                // An unclosed quote is reported at the line where the quote opened, not at the end
                // of the file.
                const int quote_line = line;
                ++at;
                for (;;) {
                    if (at >= text.size()) {
                        throw SourceError(path, quote_line,
                                          "quoted field without its closing quote");
                    }
                    const char ch = text[at++];
                    if (ch == '"') {
                        // A doubled quote inside quotes stands for one quote character.
                        if (at < text.size() && text[at] == '"') {
                            cell += '"';
                            ++at;
                            continue;
                        }
                        break;
                    }
                    // Line breaks inside quotes are kept in the cell and still counted, so later
                    // rows keep their true line numbers.
                    if (ch == '\n') {
                        ++line;
                    }
                    cell += ch;
                }
                // After a closing quote, only a comma, a line end or the end of the text may
                // follow.
                if (at < text.size() && text[at] != ',' && text[at] != '\r' && text[at] != '\n') {
                    throw SourceError(path, line, "text after a closing quote");
                }
            } else {
                while (at < text.size() && text[at] != ',' && text[at] != '\r' &&
                       text[at] != '\n') {
                    if (text[at] == '"') {
                        throw SourceError(path, line, "quote inside an unquoted field");
                    }
                    cell += text[at++];
                }
            }
            // Every field is pushed, even an empty one. "a,,b" gives three cells and "a," gives
            // two.
            row.cells.push_back(cell);
            if (at >= text.size()) {
                row_done = true;
            } else if (text[at] == ',') {
                ++at;
            } else {
                // CRLF, a lone CR and a lone LF each end a record and count as one line.
                if (text[at] == '\r') {
                    ++at;
                }
                if (at < text.size() && text[at] == '\n') {
                    ++at;
                }
                ++line;
                row_done = true;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Decodes UTF-8 into UTF-16. Any malformed sequence is a SourceError at the given line.
std::u16string Utf16(const std::string& path, int line, const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t code;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1FU;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0FU;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07U;
        } else {
            throw SourceError(path, line, "text is not valid UTF-8");
        }
        // The lead byte promises extra continuation bytes; they must all lie inside the text.
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            throw SourceError(path, line, "text is not valid UTF-8");
        }
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                throw SourceError(path, line, "text is not valid UTF-8");
            }
            code = code << 6 | (next & 0x3FU);
        }
        // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), code points above
        // U+10FFFF, surrogate code points, and NUL.
        constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0) {
            throw SourceError(path, line, "text is not valid UTF-8");
        }
        // Splits a supplementary code point into a surrogate pair. For example, U+1F600 minus
        // 0x10000 is 0xF600, which gives D83D DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// Unsigned decimal only, with no sign or blanks. At most six digits, so the value stays at or
// below 999999 and cannot overflow an int.
int ParseInt(const std::string& path, int line, const std::string& text, const char* what) {
    int value = 0;
    if (text.empty() || text.size() > 6) {
        throw SourceError(path, line, std::string("bad ") + what + " \"" + text + "\"");
    }
    for (const char ch : text) {
        if (ch < '0' || ch > '9') {
            throw SourceError(path, line, std::string("bad ") + what + " \"" + text + "\"");
        }
        value = value * 10 + (ch - '0');
    }
    return value;
}

struct TypeName {
    const char* name;
    std::uint8_t code;
};
// Maps the written type names to variable type codes; "string" is code 9, which ReadVariables
// tests for a length.
constexpr TypeName kVariableTypes[] = {
    {"bool", 0}, {"u8", 1},    {"s8", 2},    {"u16", 3},    {"s16", 4},   {"u32", 5},
    {"s32", 6},  {"raw32", 7}, {"raw64", 8}, {"string", 9}, {"u8_b", 10},
};

// Counts as a letter: ASCII letters, µ, Latin-1 and Latin Extended letters except × and ÷, Greek
// and Cyrillic, kana, CJK ideographs, and Hangul syllables and jamo.
bool IsLetter(char16_t ch) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || ch == 0xB5 ||
           (ch >= 0xC0 && ch <= 0x24F && ch != 0xD7 && ch != 0xF7) ||
           (ch >= 0x370 && ch <= 0x52F) || (ch >= 0x3040 && ch <= 0x30FF) ||
           (ch >= 0x3400 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7A3) ||
           (ch >= 0x1100 && ch <= 0x11FF);
}

// Lower-cases only ASCII, Latin-1 capitals (× excluded) and Cyrillic А to Я; all other characters,
// Greek included, are returned unchanged.
char16_t Lower(char16_t ch) {
    if ((ch >= u'A' && ch <= u'Z') || (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)) {
        return static_cast<char16_t>(ch + 0x20);
    }
    if (ch >= 0x410 && ch <= 0x42F) {
        return static_cast<char16_t>(ch + 0x20);
    }
    return ch;
}

std::u16string Folded(const std::u16string& word) {
    std::u16string out;
    for (const char16_t ch : word) {
        out += Lower(ch);
    }
    return out;
}

// The words of a text, split at blanks and line feeds.
std::vector<std::u16string> Words(const std::u16string& text) {
    std::vector<std::u16string> words;
    std::u16string word;
    for (const char16_t ch : text) {
        if (ch == u' ' || ch == u'\n') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += ch;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// A word without the punctuation around it: from its first to its last letter or digit.
std::u16string Core(const std::u16string& word) {
    const auto inner = [](char16_t ch) { return IsLetter(ch) || (ch >= u'0' && ch <= u'9'); };
    std::size_t first = 0;
    std::size_t last = word.size();
    while (first < last && !inner(word[first])) {
        ++first;
    }
    while (last > first && !inner(word[last - 1])) {
        --last;
    }
    return word.substr(first, last - first);
}

}  // namespace

// For each of languages 1 to 9 with a glossary/<code>.csv, every text whose string in that
// language equals the English must consist only of words listed as kept. Languages without a
// glossary are not checked.
void CheckKeptTexts(const std::string& source_dir, const std::vector<Text>& texts) {
    for (std::size_t lang = 1; lang < 10; ++lang) {
        const std::string code = kColumns[kFirstLanguage + lang];
        const std::string path = source_dir + "/glossary/" + code + ".csv";
        std::ifstream probe(path, std::ios::binary);
        if (!probe) {
            continue;
        }
        const std::vector<CsvRow> rows = ParseCsv(path, ReadFile(path));
        if (rows.empty() ||
            rows[0].cells != std::vector<std::string>{"term", "translation", "note"}) {
            throw SourceError(path, 1, "the header must be term,translation,note");
        }
        std::set<std::u16string> kept;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const CsvRow& row = rows[r];
            // Only rows whose note is "kept" add terms. Rows with other notes are accepted and
            // ignored, and blank lines are allowed.
            if (row.cells.size() == 3 && row.cells[2] == "kept") {
                for (const std::u16string& word : Words(Utf16(path, row.line, row.cells[0]))) {
                    // Both the folded word and its folded core are stored, and both are looked up
                    // below, so a term matches with or without surrounding punctuation.
                    kept.insert(Folded(word));
                    kept.insert(Folded(Core(word)));
                }
            } else if (row.cells.size() != 3 && !(row.cells.size() == 1 && row.cells[0].empty())) {
                throw SourceError(path, row.line, "a row is term,translation,note");
            }
        }
        for (const Text& text : texts) {
            const std::u16string& english = text.strings[0];
            // A text with one string was never translated and is checked for every language. A
            // translated text is skipped here unless this language's string is the English, which
            // includes cells that ReadTexts filled from the English.
            if (text.strings.size() > 1 && text.strings[lang] != english) {
                continue;
            }
            for (const std::u16string& word : Words(english)) {
                const std::u16string core = Core(word);
                bool letters = false;
                // Words without any letter, such as numbers or lone punctuation, need no glossary
                // entry.
                for (const char16_t ch : core) {
                    letters = letters || IsLetter(ch);
                }
                if (letters && kept.count(Folded(word)) == 0 && kept.count(Folded(core)) == 0) {
                    std::string utf8;
                    // Re-encodes the core as UTF-8, each UTF-16 unit as one to three bytes, for
                    // the message only. The first unkept word stops the whole check.
                    for (const char16_t ch : core) {
                        if (ch < 0x80) {
                            utf8 += static_cast<char>(ch);
                        } else if (ch < 0x800) {
                            utf8 += static_cast<char>(0xC0 | ch >> 6);
                            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
                        } else {
                            utf8 += static_cast<char>(0xE0 | ch >> 12);
                            utf8 += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
                            utf8 += static_cast<char>(0x80 | (ch & 0x3F));
                        }
                    }
                    throw SourceError(text.file, text.line,
                                      "text " + text.key + " (" + code +
                                          ") is its English, but \"" + utf8 +
                                          "\" is no kept term of glossary/" + code + ".csv");
                }
            }
        }
    }
}

// A name has 1 to 64 characters, starts with a lower-case letter, and then uses only lower-case
// letters, digits and _. "ok_2" passes; "2ok" and "Ok" fail.
bool IsName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !(name[0] >= 'a' && name[0] <= 'z')) {
        return false;
    }
    for (const char ch : name) {
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) {
            return false;
        }
    }
    return true;
}

std::vector<Text> ReadTexts(const std::string& path) {
    const std::vector<CsvRow> rows = ParseCsv(path, ReadFile(path));
    if (rows.empty()) {
        throw SourceError(path, 1, "the header row is missing");
    }
    // The header must have exactly the thirteen names in kColumns, in order.
    const CsvRow& header = rows.front();
    bool header_ok = header.cells.size() == kColumnCount;
    for (std::size_t i = 0; header_ok && i < kColumnCount; ++i) {
        header_ok = header.cells[i] == kColumns[i];
    }
    if (!header_ok) {
        throw SourceError(path, header.line,
                          "the header must be id,key,en,zh,fr,de,it,es,pt,ru,ja,ko,note");
    }
    std::vector<Text> texts;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        if (row.cells.size() == 1 && row.cells[0].empty()) {
            continue;  // a blank line
        }
        if (row.cells.size() != kColumnCount) {
            throw SourceError(path, row.line,
                              "a row has " + std::to_string(kColumnCount) + " columns, not " +
                                  std::to_string(row.cells.size()));
        }
        Text text;
        text.file = path;
        text.line = row.line;
        // An empty id cell leaves text.id at its default.
        if (!row.cells[0].empty()) {
            text.id = ParseInt(path, row.line, row.cells[0], "text id");
        }
        text.key = row.cells[1];
        if (!IsName(text.key)) {
            throw SourceError(path, row.line,
                              "bad key \"" + text.key + "\" (lower-case letters, digits, _)");
        }
        bool translated = false;
        // All ten language cells are decoded and limited to kMaxTextUnits UTF-16 units; a
        // character beyond U+FFFF counts as two.
        for (std::size_t lang = 0; lang < 10; ++lang) {
            const std::string& cell = row.cells[kFirstLanguage + lang];
            if (lang > 0 && !cell.empty()) {
                translated = true;
            }
            text.strings.push_back(Utf16(path, row.line, cell));
            if (text.strings.back().size() > static_cast<std::size_t>(kMaxTextUnits)) {
                throw SourceError(path, row.line,
                                  "text \"" + text.key + "\" in column " +
                                      kColumns[kFirstLanguage + lang] + " has " +
                                      std::to_string(text.strings.back().size()) +
                                      " UTF-16 units, more than " + std::to_string(kMaxTextUnits));
            }
        }
        // Either only the English is kept, or all ten strings with empty cells filled from the
        // English. CheckKeptTexts relies on this 1-or-10 rule.
        if (!translated) {
            text.strings.resize(1);
        } else {
            for (std::size_t lang = 1; lang < 10; ++lang) {
                if (row.cells[kFirstLanguage + lang].empty()) {
                    text.strings[lang] = text.strings[0];
                }
            }
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// lines receives the 1-based line of each variable, in step with the returned list.
std::vector<Variable> ReadVariables(const std::string& path, std::vector<int>& lines) {
    YAML::Node root;
    try {
        root = YAML::LoadFile(path);
    } catch (const YAML::BadFile&) {
        throw SourceError(path, 0, "cannot read the file");
    } catch (const YAML::Exception& e) {
        throw SourceError(path, e.mark.line + 1, e.msg);
    }
    std::vector<Variable> variables;
    // An empty file gives no variables.
    if (root.IsNull()) {
        return variables;
    }
    if (!root.IsSequence()) {
        throw SourceError(path, root.Mark().line + 1, "expected a list of variables");
    }
    for (const YAML::Node& node : root) {
        const int line = node.Mark().line + 1;
        if (!node.IsMap()) {
            throw SourceError(path, line, "expected a variable {index, name, type, length}");
        }
        Variable variable;
        bool has_length = false;
        for (const auto& entry : node) {
            const std::string key = entry.first.as<std::string>();
            const YAML::Node& value = entry.second;
            const int value_line = value.Mark().line + 1;
            try {
                if (key == "index") {
                    variable.index = value.as<int>();
                    // Index 0 is refused; the allowed range is 1 to kVariableCount - 1.
                    if (variable.index < 1 || variable.index >= kVariableCount) {
                        throw SourceError(path, value_line,
                                          "variable index " + std::to_string(variable.index) +
                                              " outside 1.." + std::to_string(kVariableCount - 1));
                    }
                } else if (key == "name") {
                    variable.name = value.as<std::string>();
                } else if (key == "type") {
                    const std::string type = value.as<std::string>();
                    bool found = false;
                    for (const TypeName& t : kVariableTypes) {
                        if (type == t.name) {
                            variable.type = t.code;
                            found = true;
                        }
                    }
                    if (!found) {
                        throw SourceError(path, value_line,
                                          "unknown variable type \"" + type + "\"");
                    }
                } else if (key == "length") {
                    variable.length = value.as<int>();
                    has_length = true;
                } else if (key == "options") {
                    if (!value.IsSequence()) {
                        throw SourceError(path, value_line, "options is a list of list ids");
                    }
                    for (const YAML::Node& id : value) {
                        variable.options.push_back(id.as<int>());
                    }
                } else {
                    throw SourceError(path, value_line, "unknown field \"" + key + "\"");
                }
            } catch (const YAML::BadConversion&) {
                throw SourceError(path, value_line, "bad value of \"" + key + "\"");
            }
        }
        if (!IsName(variable.name)) {
            throw SourceError(path, line, "bad variable name \"" + variable.name + "\"");
        }
        // The type must be written; the loop above alone cannot show whether it was.
        if (!node["type"]) {
            throw SourceError(path, line, "variable \"" + variable.name + "\" has no type");
        }
        // A string variable must have a length of 1 to kStringVariableUnits, and no other type may
        // have one.
        if (variable.type == 9) {
            if (!has_length || variable.length < 1 || variable.length > kStringVariableUnits) {
                throw SourceError(path, line,
                                  "string variable \"" + variable.name +
                                      "\" needs a length of 1.." +
                                      std::to_string(kStringVariableUnits));
            }
        } else if (has_length) {
            throw SourceError(path, line, "only string variables have a length");
        }
        variables.push_back(variable);
        lines.push_back(line);
    }
    return variables;
}

// Gives other files the same UTF-8 rules as texts.csv, with NUL and surrogates refused.
std::u16string DecodeUtf8(const std::string& path, int line, const std::string& text) {
    return Utf16(path, line, text);
}

}  // namespace uidb
