// The page and text database: the constant tables that the item reader, the page interpreter and
// the text layout index. The content is compiled at build time from data/uidb by tools/uidb; tests
// select databases compiled from their own sources through the same view.
//
// Records: record id i (0 to UI_RECORD_COUNT - 1) is byte 0 item count N, then N items back to
// back (gui_item.h). Record ids are the system's text ids and page ids; the generated headers
// name them (ui_db_text_ids.h, ui_db_page_ids.h) and name the UI variables (ui_db_variables.h).
//
// Threads: the tables are constant; the selected view is set at start-up or by a test before any
// reader runs.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t UI_RECORD_COUNT = 4125;
inline constexpr std::uint16_t UI_KEY_COUNT = 4136;
inline constexpr std::uint16_t UI_VARIABLE_COUNT = 1109;
inline constexpr std::uint16_t UI_PICTURE_COUNT = 49;
inline constexpr std::uint16_t UI_FONT_COUNT = 41;
inline constexpr std::uint8_t UI_LANGUAGE_COUNT = 10;
// Longest text an item keeps (UTF-16 code units without the terminator).
inline constexpr std::uint16_t UI_TEXT_MAX_UNITS = 250;
// Code units of a string variable including the terminator.
inline constexpr std::uint16_t UI_STRING_VARIABLE_UNITS = 201;

// Type codes of a UI variable.
enum UiVariableType : std::uint8_t {
    UI_VAR_BOOL = 0,  // byte, nonzero reads as 1
    UI_VAR_U8 = 1,
    UI_VAR_S8 = 2,
    UI_VAR_U16 = 3,
    UI_VAR_S16 = 4,
    UI_VAR_U32 = 5,
    UI_VAR_S32 = 6,
    UI_VAR_RAW32 = 7,   // reads as 0, four bytes in a value snapshot
    UI_VAR_RAW64 = 8,   // reads as 0, eight bytes in a value snapshot
    UI_VAR_STRING = 9,  // UTF-16, up to UI_STRING_VARIABLE_UNITS units with the terminator
    UI_VAR_U8_B = 10,   // unsigned byte
};

// One entry of the variable table: the firmware value the screens write and pages show. Entry 0
// and unused entries have type 0 and no address.
struct UiVariable {
    std::uint8_t type;
    void* address;
};

// A font: glyph_count (the reader uses its low 16 bits) glyphs whose codes are entries
// glyph_start + 1 .. glyph_start + glyph_count of the glyph code table (entry glyph_start is the
// missing glyph, code 0). Metrics in pixels; rows counted from the line top.
struct FontRecord {
    std::uint32_t glyph_count;
    std::uint32_t glyph_start;
    std::uint8_t fixed_advance;  // character mode 1
    std::uint8_t line_height;
    std::uint8_t unused_a[2];
    std::uint8_t ascent;  // rows above the baseline
    std::uint8_t unused_b[2];
    std::uint8_t underline_first;
    std::uint8_t underline_last;
    std::uint8_t unused_c;
    std::uint8_t digit_width;  // character mode 3
    std::uint8_t spacing;      // between glyphs
    std::uint8_t unused_d;
};

// One compiled database. Every count is the number of entries of its table; the firmware's own
// database has the counts above.
struct UiDatabase {
    const std::uint8_t* record_bytes;
    const std::uint32_t* record_offsets;  // record id -> offset into record_bytes
    std::uint16_t record_count;
    const std::uint16_t* keys;
    std::uint16_t key_count;
    const UiVariable* variables;
    std::uint16_t variable_count;
    const std::uint8_t* const* pictures;  // u16 width, u16 height, 4-bit rows
    std::uint16_t picture_count;
    const FontRecord* const* fonts;
    std::uint16_t font_count;
    const std::uint16_t* glyph_codes;
    const std::uint8_t* const* glyphs;  // one glyph record per glyph code entry
    std::uint16_t glyph_count;
    const std::uint8_t* decimal_comma;  // UI_LANGUAGE_COUNT bytes
    const std::uint8_t* right_to_left;  // UI_LANGUAGE_COUNT bytes
};

// The firmware's database, compiled from data/uidb.
extern const UiDatabase UiMainDatabase;

// Selects the database every reader uses (none: the firmware's). Start-up or test set-up only.
void GUI_SetDatabase(const UiDatabase* database);
// The database in use.
const UiDatabase& GUI_GetDatabase();

// Record id -> its first byte (the item count); none for an id outside the table.
const std::uint8_t* GUI_GetRecord(std::uint16_t record_id);
// A variable index of the table's size or more reads as index 0.
const UiVariable& GUI_GetVariable(std::uint16_t index);
// Font number (0 = default): 0 and numbers of the table's size or more give entry 0.
const FontRecord* GUI_GetFont(std::uint16_t number);
