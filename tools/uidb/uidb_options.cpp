// option_lists.yaml and units.csv: the option lists that give stored byte values their texts.
//
// option_lists.yaml is a list of {id, entries, units}. An entry is {value, en} (an English text
// of its own), {value, text} (a key of texts.csv), {value, text_id} (a fixed id, for the
// run-time texts) or {value, index} (a number the screens read as it stands, such as the message
// index of a diagnostic code; stored in the text id's place). units: short or long appends one
// entry per row of units.csv that has that column, in file order; a cell "@<key>" names a text of
// texts.csv (a unit name that is a word, translated there), any other cell is the text itself (a
// symbol, the same in every language). units.csv: header
// "code,short,long", then one row per unit code; or the header
// "code,short,long,upper,lower,prefix_class" with every unit's entry limits (upper above lower)
// and keyboard prefix selector (0-8, 255 none) as well.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "uidb_sources.h"

namespace uidb {

namespace {

namespace fs = std::filesystem;

// List ids are one byte: Number keeps each id within 0..255, and ReadLists rejects an id that
// appears a second time.
constexpr int kMaxListId = 255;

// One data row of units.csv, kept so that any later list with "units:" can append one entry per
// row, in file order. The line is kept so errors from a keyed cell can point back at that row.
struct UnitRow {
    int line = 0;
    int code = 0;
    // Index 0 is the short column and 1 the long one, which is the column number ReadLists picks
    // from "short" or "long".
    std::string texts[2];  // short, long; empty: not in that list
};

// Reads units.csv and then option_lists.yaml into the shared Sources, appending texts, option
// lists and unit ranges. ReadUnits must run first, because a list with "units:" walks the rows it
// stored.
class OptionReader {
  public:
    explicit OptionReader(Sources& sources) : s_(sources) {}

    void ReadUnits(const std::string& path);
    void ReadLists(const std::string& path);

  private:
    int TextOf(const std::string& file, int line, const std::string& english);
    int KeyedText(const std::string& file, int line, const std::string& key);
    int Number(const std::string& file, const YAML::Node& node, const char* what, int low,
               int high);

    // Numbers texts in the order they are first referenced. Only the first Use of a text sets
    // first_use, from a counter that starts at 0 for this reader; a text that already has a number
    // keeps it.
    void Use(Text& text) {
        if (text.first_use < 0) {
            text.first_use = uses_++;
        }
    }

    Sources& s_;
    std::vector<UnitRow> units_;
    // English text to its index in s_.texts, so that every entry spelling the same English shares
    // one text row.
    std::map<std::string, int> by_english_;
    int uses_ = 0;
    // Set before the file is opened, so it holds the path even when units.csv is absent.
    std::string units_path_;
};

// One text row per distinct English text.
int OptionReader::TextOf(const std::string& file, int line, const std::string& english) {
    // A repeated English text returns the existing row and only records the use. An empty text is
    // never stored, so it always reaches the check below.
    const auto found = by_english_.find(english);
    if (found != by_english_.end()) {
        Use(s_.texts[static_cast<std::size_t>(found->second)]);
        return found->second;
    }
    if (english.empty()) {
        throw SourceError(file, line, "empty option text");
    }
    Text text;
    text.file = file;
    text.line = line;
    // The key is built from the row's future index: when 12 texts already exist it is
    // "option_text_12". It is entered in text_by_key like any key from texts.csv.
    text.key = "option_text_" + std::to_string(s_.texts.size());
    text.strings.push_back(DecodeUtf8(file, line, english));
    // The limit counts decoded code units, not UTF-8 bytes.
    if (text.strings.back().size() > static_cast<std::size_t>(kMaxTextUnits)) {
        throw SourceError(file, line, "option text longer than 250 code units");
    }
    // The option table refers to texts by id, so this row must receive one.
    text.needs_id = true;
    text.named = false;
    Use(text);
    const int index = static_cast<int>(s_.texts.size());
    s_.text_by_key[text.key] = s_.texts.size();
    s_.texts.push_back(std::move(text));
    by_english_[english] = index;
    return index;
}

int OptionReader::KeyedText(const std::string& file, int line, const std::string& key) {
    const auto found = s_.text_by_key.find(key);
    if (found == s_.text_by_key.end()) {
        throw SourceError(file, line, "unknown text key \"" + key + "\"");
    }
    Text& text = s_.texts[found->second];
    // A text with a fixed id (id >= 0) keeps it. One without an id is marked so it gets one,
    // because the list entry stores a text id.
    if (text.id < 0) {
        text.needs_id = true;
    }
    Use(text);
    return static_cast<int>(found->second);
}

int OptionReader::Number(const std::string& file, const YAML::Node& node, const char* what, int low,
                         int high) {
    int value = 0;
    try {
        // Any value yaml-cpp cannot read as an int, such as "3.5" or "abc", becomes a "bad <what>"
        // error at the node's line.
        value = node.as<int>();
    } catch (const YAML::Exception&) {
        throw SourceError(file, Line(node), std::string("bad ") + what);
    }
    // Both limits are inclusive. For example, a stored value of 256 gives "stored value 256
    // outside 0..255".
    if (value < low || value > high) {
        throw SourceError(file, Line(node),
                          std::string(what) + " " + std::to_string(value) + " outside " +
                              std::to_string(low) + ".." + std::to_string(high));
    }
    return value;
}

void OptionReader::ReadUnits(const std::string& path) {
    units_path_ = path;
    std::ifstream in(path, std::ios::binary);
    // Without units.csv there are no unit rows and no ranges, so a list with "units:" appends
    // nothing.
    if (!in) {
        return;
    }
    std::string row;
    int line = 0;
    std::set<int> codes;
    bool with_ranges = false;
    while (std::getline(in, row)) {
        ++line;
        // Drops the CR of CRLF line ends, so the header and cells compare exactly.
        if (!row.empty() && row.back() == '\r') {
            row.pop_back();
        }
        if (line == 1) {
            // A UTF-8 byte order mark is stripped, and only from the header line.
            if (row.rfind("\xEF\xBB\xBF", 0) == 0) {
                row.erase(0, 3);
            }
            // The header fixes the column count for every later row: 6 with the range columns,
            // otherwise 3.
            if (row == "code,short,long,upper,lower,prefix_class") {
                with_ranges = true;
            } else if (row != "code,short,long") {
                throw SourceError(path, line,
                                  "the header must be \"code,short,long\" or "
                                  "\"code,short,long,upper,lower,prefix_class\"");
            }
            continue;
        }
        // Blank rows are skipped but still counted, so later line numbers match the file.
        if (row.empty()) {
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream stream(row);
        std::string cell;
        while (std::getline(stream, cell, ',')) {
            cells.push_back(cell);
        }
        // getline drops a final empty field, so "7,m," splits into "7" and "m". The empty third
        // cell is added back here, giving the 3 cells of a row with no long text.
        if (!row.empty() && row.back() == ',') {
            cells.emplace_back();
        }
        const std::size_t columns = with_ranges ? 6 : 3;
        // The split is a plain comma split, so any quote is rejected rather than read wrongly.
        if (cells.size() != columns || row.find('"') != std::string::npos) {
            throw SourceError(path, line,
                              with_ranges ? "a row is code,short,long,upper,lower,prefix_class "
                                            "without quotes"
                                          : "a row is code,short,long without quotes");
        }
        UnitRow unit{line, 0, {cells[1], cells[2]}};
        try {
            std::size_t used = 0;
            // The parse must consume the whole cell. "12x" stops after 2 of its 3 characters and
            // is rejected, as is any code outside 0..255.
            unit.code = std::stoi(cells[0], &used);
            if (used != cells[0].size() || unit.code < 0 || unit.code > 255) {
                throw std::invalid_argument("code");
            }
        } catch (const std::exception&) {
            throw SourceError(path, line, "bad unit code \"" + cells[0] + "\"");
        }
        // Unit codes are unique across the whole file.
        if (!codes.insert(unit.code).second) {
            throw SourceError(path, line, "unit code " + cells[0] + " given twice");
        }
        units_.push_back(unit);
        if (with_ranges) {
            UnitRange range;
            range.code = unit.code;
            try {
                std::size_t used_upper = 0;
                std::size_t used_lower = 0;
                std::size_t used_class = 0;
                // The limits and the class follow the same whole-cell rule as the code.
                range.upper = std::stof(cells[3], &used_upper);
                range.lower = std::stof(cells[4], &used_lower);
                range.prefix_class = std::stoi(cells[5], &used_class);
                if (used_upper != cells[3].size() || used_lower != cells[4].size() ||
                    used_class != cells[5].size()) {
                    throw std::invalid_argument("range");
                }
            } catch (const std::exception&) {
                throw SourceError(path, line, "bad unit range of code " + cells[0]);
            }
            // Written as a negation so that a NaN limit fails too, since every comparison with NaN
            // is false.
            if (!(range.upper > range.lower)) {
                throw SourceError(path, line, "unit upper limit not above its lower limit");
            }
            // 255 means no prefix selector; any other class must be 0..8.
            if (range.prefix_class != 255 && (range.prefix_class < 0 || range.prefix_class > 8)) {
                throw SourceError(path, line, "prefix class is 0-8 or 255");
            }
            // Appended in row order, one range per data row.
            s_.unit_ranges.push_back(range);
        }
    }
}

void OptionReader::ReadLists(const std::string& path) {
    // Without option_lists.yaml there are no option lists.
    if (!fs::exists(path)) {
        return;
    }
    const YAML::Node root = LoadYaml(path);
    if (!root.IsSequence()) {
        throw SourceError(path, Line(root), "option_lists.yaml is a list of lists");
    }
    std::set<int> ids;
    for (const YAML::Node& node : root) {
        OptionListSource list;
        list.file = path;
        list.line = Line(node);
        if (!node.IsMap() || !node["id"]) {
            throw SourceError(path, list.line, "an option list is a map with an id");
        }
        // Errors about the list as a whole, such as a duplicate id or no entries, report the line
        // of the list's map.
        list.id = Number(path, node["id"], "list id", 0, kMaxListId);
        if (!ids.insert(list.id).second) {
            throw SourceError(path, list.line, "list id " + std::to_string(list.id) + " twice");
        }
        for (const YAML::Node& entry : node["entries"]) {
            const int line = Line(entry);
            OptionEntrySource source;
            source.value = Number(path, entry["value"], "stored value", 0, 255);
            // Counts how many of the four forms the entry gives. For example, {value: 3, en: Off,
            // text: off} gives 2 and is rejected.
            const int given = (entry["en"] ? 1 : 0) + (entry["text"] ? 1 : 0) +
                              (entry["text_id"] ? 1 : 0) + (entry["index"] ? 1 : 0);
            if (given != 1) {
                throw SourceError(path, line,
                                  "an entry gives exactly one of en, text, text_id, index");
            }
            if (entry["en"]) {
                // en and text yield an index into s_.texts (source.text). text_id and index yield
                // a raw number in the id's place; index allows 0xFFFF, while text_id stops at
                // 0xFFFE.
                source.text = TextOf(path, line, entry["en"].as<std::string>());
            } else if (entry["text"]) {
                source.text = KeyedText(path, line, entry["text"].as<std::string>());
            } else if (entry["text_id"]) {
                source.text_id = Number(path, entry["text_id"], "text id", 0, 0xFFFE);
            } else {
                source.text_id = Number(path, entry["index"], "index", 0, 0xFFFF);
            }
            list.entries.push_back(source);
        }
        // Unit entries come after the list's own entries, one per units.csv row whose chosen cell
        // is not empty. A cell that is just "@" is too short for a key and is taken as the text
        // "@".
        if (node["units"]) {
            const std::string form = node["units"].as<std::string>();
            if (form != "short" && form != "long") {
                throw SourceError(path, Line(node["units"]), "units is short or long");
            }
            const int column = form == "short" ? 0 : 1;
            for (const UnitRow& unit : units_) {
                const std::string& cell = unit.texts[column];
                if (cell.size() > 1 && cell[0] == '@') {
                    // The -1 fills the text_id place, since these entries refer to a text index.
                    // An unknown key is reported at its units.csv row.
                    list.entries.push_back(
                        {unit.code, KeyedText(units_path_, unit.line, cell.substr(1)), -1});
                } else if (!cell.empty()) {
                    list.entries.push_back({unit.code, TextOf(path, unit.line, cell), -1});
                }
            }
        }
        // Checked after the unit entries are appended, so a list made only of unit entries passes.
        if (list.entries.empty()) {
            throw SourceError(path, list.line, "option list without entries");
        }
        s_.option_lists.push_back(std::move(list));
    }
}

}  // namespace

// The order matters: ReadLists reads the unit rows that ReadUnits stored.
void ReadOptionLists(const std::string& source_dir, Sources& sources) {
    OptionReader reader(sources);
    reader.ReadUnits((fs::path(source_dir) / "units.csv").string());
    reader.ReadLists((fs::path(source_dir) / "option_lists.yaml").string());
}

}  // namespace uidb
