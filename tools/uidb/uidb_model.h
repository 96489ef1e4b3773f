// The database compiler's model: what the sources say once parsed, resolved and checked, ready
// to be written as C++ (uidb_emit.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace uidb {

inline constexpr int kRecordCount = 4125;
// The check list's row texts: record 460 + code for codes 0-95; only texts with these ids of
// their own may take them.
inline constexpr int kCheckListRecordFirst = 460;
inline constexpr int kCheckListRecordLast = 555;
inline constexpr int kKeyCount = 4136;
inline constexpr int kVariableCount = 1109;
inline constexpr int kPictureCount = 49;
inline constexpr int kFontCount = 41;
inline constexpr int kMaxTextUnits = 250;
inline constexpr int kMaxItems = 255;
inline constexpr int kMaxTouchIds = 92;
inline constexpr int kMaxObjects = 110;
inline constexpr int kMaxSelection = 127;
inline constexpr int kSelectionNone = 99;  // the toolkit's "no focus"
inline constexpr int kStringVariableUnits = 201;

// A source error: the build stops with "file:line: error: message".
struct SourceError : std::runtime_error {
    SourceError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": error: " + message) {}
};

struct Variable {
    int index = 0;
    std::string name;
    std::uint8_t type = 0;
    int length = 0;  // string variables: code units including the terminator
    // The option lists whose texts the screens put into this variable (for the fit check).
    std::vector<int> options;
};

// One baked font: its metrics and its glyphs, ready for the font and glyph tables.
struct BakedFont {
    std::string name;
    std::string file;  // the face file; empty for a font drawn in the sources
    int pixel_size = 0;
    bool cjk = false;
    std::string cjk_file;  // the font's own CJK face (its cjk_face), empty: the common one
    int cjk_size = 0;
    std::uint8_t fixed_advance = 0;
    std::uint8_t line_height = 0;
    std::uint8_t ascent = 0;
    std::uint8_t underline_first = 0;
    std::uint8_t underline_last = 0;
    std::uint8_t digit_width = 0;
    std::uint8_t spacing = 0;
    std::vector<std::uint16_t> codes;               // ascending; the missing glyph not included
    std::vector<std::vector<std::uint8_t>> glyphs;  // the missing glyph, then one per code
};

// The fonts of a database: the baked fonts and which one each of the 41 slots shows. No slots:
// the sources describe no fonts and every slot shows one empty font.
struct Fonts {
    std::vector<BakedFont> fonts;
    std::vector<int> slots;
    std::string cjk_file;             // the face of the Han, Kana and Hangul glyphs
    std::vector<std::string> inputs;  // face files read, for the build's dependencies
};

// A picture of pictures/<index>_<name>.png, packed for the picture table.
struct Picture {
    int index = 0;
    std::string name;
    std::string file;
    std::vector<std::uint8_t> bytes;  // u16 width, u16 height, rows of 4-bit pixels
};

// A row of an item descriptor table or a display-element table; variable names empty: none.
struct ItemRow {
    std::uint32_t id = 0;
    std::uint32_t element = 0;               // items only
    bool field = false;                      // kind: field (1) or button (0); items only
    int highlight = 0;                       // items only; kSelectionNone for none
    std::string text_id, text, state, flag;  // elements have no flag
};

// One named constant table of items.yaml, written as `const <row type> <name>[<rows>]`.
struct ItemTable {
    std::string name;
    bool elements = false;  // ElementTemplate rows, else ItemDescriptor rows
    std::vector<ItemRow> rows;
};

// An option list ready for the table: {stored value, text id} per entry.
struct OptionList {
    int id = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> entries;
};

// The entry limits of one unit code (the optional columns of units.csv): the highest and lowest
// value an entry in that unit may take and the keyboard's prefix selector row (255 none).
struct UnitRange {
    int code = 0;
    float upper = 0.0f;
    float lower = 0.0f;
    int prefix_class = 255;
};

struct Database {
    std::vector<std::vector<std::uint8_t>> records;  // kRecordCount records
    std::vector<std::uint16_t> keys;                 // kKeyCount keys
    std::vector<Variable> variables;                 // by index, only the named ones
    std::map<std::string, int> text_ids;             // text key -> id (rows with an id)
    std::map<std::string, int> page_ids;             // page or family name -> first id
    std::map<std::string, int> family_counts;        // family name -> member count
    Fonts fonts;
    std::vector<Picture> pictures;  // by index; indices without a file show one white pixel
    std::vector<ItemTable> item_tables;
    std::vector<OptionList> option_lists;  // by list id
    std::vector<UnitRange> unit_ranges;    // by code; empty without the range columns
};

// Characters every font holds besides the texts' own: printable ASCII and the unit symbols.
std::vector<char32_t> BaseCharacters();
// Han, Kana, Hangul, CJK punctuation and full-width forms: only fonts marked CJK hold them.
bool IsCjk(char32_t code);
// Reads fonts.yaml under source_dir (none: no fonts) and bakes every font with the characters
// given (the texts' characters, in any language). A character a font lacks is a SourceError that
// names it as U+XXXX and the font.
Fonts BakeFonts(const std::string& source_dir, const std::vector<char32_t>& text_characters);

// Reads pictures/*.png under source_dir (none: no pictures). Each must have its index's size and
// only the 16 grey levels (multiples of 17); a SourceError names the file otherwise.
std::vector<Picture> ReadPictures(const std::string& source_dir);

// The fit report: instead of stopping at the first text that does not fit, the compiler lists
// every one of one language (FitReportLine of uidb_fit.h, one a line) and builds on.
struct FitReport {
    int language = 0;  // 0..9
    std::vector<std::string> lines;
};

// Reads texts.csv, variables.yaml, pages/*.yaml and pictures/*.png under source_dir and builds the
// database; every picture also gets a page of its own, "picture_<name>", that shows it at (0, 0).
// Throws SourceError on the first fault; a text that does not fit its item is one (the fit
// check, uidb_fit.h) unless report is given, which then collects that language's misfits.
Database CompileSources(const std::string& source_dir, FitReport* report = nullptr);

// The C++ outputs: one source with the tables, the headers (text, page, variable ids, fonts,
// option lists), and <stem>_items.inc with the item tables (only a comment when the sources have
// none), by file name.
std::map<std::string, std::string> EmitDatabase(const Database& db, const std::string& stem,
                                                const std::string& database_name,
                                                const std::string& name_space);

}  // namespace uidb
