// The item reader: turns one drawing item of a database record (gui_database.h) into ItemState,
// the one global record that always holds the last decoded item and that the page interpreter and
// the display objects copy.
//
// An item is an 8-byte header h0..h7 followed by optional fields whose presence depends on header
// bits and on the item type (the type sets below); all multi-byte values are little-endian. Some
// state stays from item to item: colours with code "keep", the variable binding, the width block's
// ascent and descent overrides, alignment and character mode when the item leaves them at 0, the
// colour-adjust amounts an item does not restate, the fonts, and the number format of the last
// type-9 item.
//
// Threads: application task (the UI step) only.
#pragma once

#include <cstdint>

#include "gui_database.h"

// Item types the interpreter draws (others are read and skipped by it).
enum ItemType : std::uint8_t {
    ITEM_TEXT = 0,
    ITEM_POINT = 1,
    ITEM_LINE = 2,
    ITEM_FRAME = 3,
    ITEM_BOX = 4,
    ITEM_INCLUDE = 5,
    ITEM_INCLUDE_BY_KEY = 6,
    ITEM_CLIP = 7,
    ITEM_VARIABLE_TEXT = 8,
    ITEM_NUMBER_FORMAT = 9,
    ITEM_PICTURE = 10,
    ITEM_TEXT_FIELD = 11,
    ITEM_TOUCH_AREA = 12,
    ITEM_VARIABLE_FIELD = 13,
    ITEM_VIEWPORT = 14,
    ITEM_CIRCLE = 16,
    ITEM_ELLIPSE = 17,
    ITEM_BACKGROUND_PICTURE = 18,
    ITEM_BACKGROUND_BOX = 19,
    ITEM_ROUNDED_FRAME = 32,
    ITEM_ROUNDED_BOX = 33,
    ITEM_QUARTER_CIRCLE = 34,
    ITEM_QUARTER_ELLIPSE = 35,
    ITEM_TEXT_GROUPS = 38,  // up to three texts, a font byte for each
    ITEM_INCLUDE_TRACKED = 46,
    ITEM_DRAW_HOOK = 47,
};

// Sets of item types, one bit per type: which optional fields a type carries.
namespace item_sets {
constexpr std::uint64_t Range(unsigned first, unsigned last) {
    std::uint64_t mask = 0;
    for (unsigned type = first; type <= last; ++type) {
        mask |= std::uint64_t{1} << type;
    }
    return mask;
}
constexpr std::uint64_t Bit(unsigned type) {
    return std::uint64_t{1} << type;
}
// Colours 1 and 2, colours 3 and 4 decoded.
inline constexpr std::uint64_t kC12 =
    Range(0, 6) | Bit(8) | Bit(11) | Bit(13) | Range(15, 17) | Bit(29) | Range(32, 46);
inline constexpr std::uint64_t kC34 = Bit(0) | Bit(3) | Bit(5) | Bit(6) | Bit(8) | Bit(11) |
                                      Bit(13) | Range(15, 17) | Bit(19) | Bit(29) | Bit(30) |
                                      Bit(32) | Range(34, 46);
// Style byte kept (else style 0); width kept (else width 0).
inline constexpr std::uint64_t kStyle =
    Bit(0) | Bit(5) | Bit(6) | Bit(8) | Bit(11) | Bit(13) | Bit(46);
inline constexpr std::uint64_t kWidth = Bit(0) | Bit(5) | Bit(6) | Bit(8) | Bit(46);
// Alignment, character mode and the style flag of the header apply.
inline constexpr std::uint64_t kAlign =
    Bit(0) | Range(2, 8) | Range(10, 19) | Bit(29) | Bit(30) | Range(32, 46);
inline constexpr std::uint64_t kCharMode = Bit(0) | Bit(5) | Bit(6) | Bit(8) | Bit(11) | Bit(13) |
                                           Bit(39) | Range(41, 43) | Bit(45) | Bit(46);
inline constexpr std::uint64_t kFlag4 = Bit(0) | Bit(2) | Bit(5) | Bit(6) | Bit(8) | Bit(11) |
                                        Bit(13) | Bit(16) | Bit(39) | Range(41, 43) | Bit(45) |
                                        Bit(46);
// Right-to-left decided; group count and texts; font byte.
inline constexpr std::uint64_t kRtl = Bit(0) | Bit(8) | Bit(11) | Bit(13) | Bit(38);
inline constexpr std::uint64_t kText = Bit(0) | Bit(11) | Bit(38);
inline constexpr std::uint64_t kFont = Bit(0) | Bit(5) | Bit(6) | Bit(8) | Bit(11) | Bit(13) |
                                       Bit(15) | Bit(29) | Bit(38) | Bit(39) | Bit(42) | Bit(43) |
                                       Bit(45) | Bit(46);
// Variable index: always (item always dynamic); always; only when the item is dynamic.
inline constexpr std::uint64_t kVarA = Range(36, 39) | Bit(42) | Bit(43) | Bit(45);
inline constexpr std::uint64_t kVarB = Bit(6) | Bit(8) | Bit(13) | Bit(46);
inline constexpr std::uint64_t kVarC =
    Range(0, 5) | Bit(10) | Bit(11) | Range(16, 18) | Range(32, 35);

constexpr bool Has(std::uint64_t set, unsigned type) {
    return type < 64 && (set >> type & 1U) != 0;
}
}  // namespace item_sets

// Item flags (TextFormat::flags of group 0).
enum ItemFlag : std::uint32_t {
    ITEM_FLAG_DECODED = 1U << 0,
    ITEM_FLAG_C3_TRANSPARENT = 1U << 1,
    ITEM_FLAG_STYLE = 1U << 2,  // underline, dashed, doubled outline
    ITEM_FLAG_PLUS_SIGN = 1U << 3,
    ITEM_FLAG_ZERO_FILL = 1U << 4,
    ITEM_FLAG_DYNAMIC = 1U << 5,
    ITEM_FLAG_MULTI_LANGUAGE = 1U << 7,
    ITEM_FLAG_BIT0 = 1U << 9,  // the flag byte of clip and viewport items
    ITEM_FLAG_BIT1 = 1U << 10,
    ITEM_FLAG_RIGHT_TO_LEFT = 1U << 11,
    ITEM_FLAG_TRAILING_ZEROS = 1U << 12,
    ITEM_FLAG_THOUSANDS = 1U << 13,
    ITEM_FLAG_C4_TRANSPARENT = 1U << 15,
};

inline constexpr std::uint8_t UI_SELECTION_NONE = 255;
inline constexpr std::uint16_t UI_BINDING_NONE = 0xFFFF;
inline constexpr std::uint8_t UI_FONT_KEEP = 0xFF;

struct TextFormat {
    std::uint32_t flags;
    std::int16_t width;
    std::uint8_t ascent_override;  // 0: the font's ascent
    std::uint8_t descent_override;
    std::uint8_t font;       // 0 default font, else UiFontTable index
    std::uint8_t alignment;  // 1 left, 2 centre, 3 right
    std::uint8_t char_mode;  // 1 fixed pitch, 2 proportional, 3 tabular digits
    std::uint8_t style;      // bits 0-3 widen the background box left, right, top, bottom
};

// Positions in the order of the coordinate arrays below.
enum ItemCoord : std::uint8_t { COORD_X, COORD_Y, COORD_X2, COORD_Y2, COORD_R1, COORD_R2 };
inline constexpr int UI_COORD_COUNT = 6;

struct ItemState {
    std::uint8_t header[8];
    std::uint8_t type;
    std::uint64_t type_mask;
    TextFormat format[3];
    // The variable binding (stays until an item names a variable).
    const void* var_value;
    std::uint8_t var_type;
    std::uint8_t var_bound;
    std::uint16_t var_index;
    std::uint16_t reference;  // record id or picture index
    // Coordinates as read (missing: 0); the interpreter turns them into positions.
    std::int16_t coord[UI_COORD_COUNT];
    std::uint16_t coord_var[UI_COORD_COUNT];  // 0: none
    std::uint8_t coord_base[UI_COORD_COUNT];  // 0 none, 1 previous or this item, 2-3 previous box
    std::uint8_t coord_load[UI_COORD_COUNT];  // position register 1-6, 0 none
    std::uint8_t coord_store[UI_COORD_COUNT];
    // Interpreter state kept beside the decoded item.
    std::int16_t prev_x;
    std::int16_t prev_y;
    std::int16_t prev_box[4];   // left, top, right, bottom
    std::int16_t drawn_box[4];  // left, top, right, bottom
    std::uint8_t box_drawn;
    std::int16_t window[4];
    // Texts: UTF-16LE code units (not aligned), the length kept (at most 250).
    std::uint16_t text_length[3];
    const std::uint8_t* text[3];
    std::uint8_t group_count;
    std::int16_t colour_adjust[4];  // thousandths: > 0 lighten, < 0 darken
    std::uint16_t hook_id;
    std::uint8_t colour[4];  // colours 1 to 4: normal fg, highlight fg, normal bg, highlight bg
    std::uint16_t colour_var[4];  // UI_BINDING_NONE when unbound
    std::uint8_t line_width;      // line width, octant mask or quarter
    std::uint8_t field_width;
    std::uint8_t decimals;
    std::uint8_t field_alignment;
    std::uint8_t format_code;
    std::uint8_t selection_id;  // UI_SELECTION_NONE: not selectable
    std::uint8_t dash;
    std::uint16_t count;  // keyed records, or touch id
    std::uint8_t text_h_align;
    std::uint8_t text_v_align;
    std::int8_t line_pitch;
    std::uint8_t add_font_height;
    std::uint8_t rtl_byte;
    const FontRecord* font;  // font of group 0
};

// Three colour registers (index 1 to 3) with their bindings; zero when a page starts loading.
struct ColourRegisters {
    std::uint8_t value[4];
    std::uint16_t binding[4];
};
// Six x and six y position registers (index 1 to 6); zero when a page starts loading.
struct PositionRegisters {
    std::int16_t x[7];
    std::int16_t y[7];
};

extern ItemState UiItemState;
extern ColourRegisters UiColourRegisters;
extern PositionRegisters UiPositionRegisters;
// The shared read pointer: the next item to decode.
extern const std::uint8_t* UiReadPointer;
// The language of the texts, 0 to 9 in the order English, Chinese, French, German, Italian,
// Spanish, Portuguese, Russian, Japanese, Korean.
extern std::uint16_t UiLanguage;

// Sets UiLanguage from the stored language parameter: values of 10 or more give 0.
void GUI_SetLanguage(std::uint16_t param335);

// Clears ItemState to the start of a page: colour 1 = 0, colour 2 = 15, colour 3 = 15,
// colour 4 = 0, no bindings, no fonts, not selectable. Clears the colour registers.
void GUI_ResetItemState();

// Reads one item at UiReadPointer into UiItemState and advances the pointer past it. language
// is the UiLanguage in force (10 or more read as 0). Items come from the compiled database; the
// reader does not bound its reads.
void GUI_DecodeItem(std::uint16_t language);

// The adjustment of a colour code by amount thousandths (> 0 lighten, < 0 darken, never 0),
// returning a colour code. The drawing layer sets it at start-up; without it amounts are read
// and the colour stays as chosen.
using ColourAdjustFn = std::uint8_t (*)(std::uint8_t colour, std::int16_t amount);
void GUI_SetColourAdjust(ColourAdjustFn adjust);

// Code unit i of a text that ItemState points at.
inline char16_t GUI_TextUnit(const std::uint8_t* text, std::uint16_t index) {
    return static_cast<char16_t>(text[2 * index] | text[2 * index + 1] << 8);
}
