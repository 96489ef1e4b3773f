// The item encoder of the database compiler: one drawing item from its field values into the
// bytes that GUI_DecodeItem reads back. Header bits follow from the values: a field that is
// present sets its bit. The encoder writes what it is given; the compiler validates ranges first.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uidb {

// One colour (1 to 4): the 3-bit code, its value (byte for codes 3 and 6, variable index for
// code 7), a colour register to load from (1-3, then code and value are not written) or to store
// into, and an adjust amount (thousandths, > 0 lighten).
struct ColourSpec {
    std::uint8_t code = 0;
    std::uint16_t value = 0;
    std::uint8_t load = 0;
    std::uint8_t store = 0;
    std::optional<std::int16_t> adjust;
};

// One coordinate (x, y, x2, y2, r1, r2): its value, a variable added to it, its base (0-3) and
// the position registers it loads from and stores into (1-3).
struct CoordSpec {
    std::optional<std::int16_t> value;
    std::optional<std::uint16_t> var;
    std::uint8_t base = 0;
    std::uint8_t load = 0;
    std::uint8_t store = 0;
};

struct WidthBlock {
    std::int16_t width = 0;
    std::uint8_t ascent = 0;
    std::uint8_t descent = 0;
};

// One text group: one string (all languages) or ten (in the language order), and its font byte
// (0xFF keep; used for type 38 only, other types take ItemSpec::font).
struct TextGroupSpec {
    std::vector<std::u16string> strings;
    std::uint8_t font = 0xFF;
};

struct ItemSpec {
    std::uint8_t type = 0;
    std::array<ColourSpec, 4> colour;
    std::array<CoordSpec, 6> coord;
    bool high_registers = false;  // selectors address registers 4-6
    std::uint8_t alignment = 0;   // 0 keep, 1 left, 2 centre, 3 right
    std::uint8_t char_mode = 0;   // 0 keep, 1 fixed, 2 proportional, 3 tabular
    bool style_flag = false;
    bool dynamic = false;
    std::optional<std::uint8_t> selection;
    std::optional<std::uint8_t> rtl;           // text types
    std::optional<std::uint8_t> style;         // background widening
    std::optional<std::uint8_t> picture_byte;  // picture types
    std::optional<WidthBlock> width;
    std::uint8_t dash = 0;                        // line with the style flag
    std::vector<TextGroupSpec> groups;            // text types; all with 1 or all with 10 strings
    std::uint8_t font = 0xFF;                     // font byte of types other than 38
    std::uint16_t var = 0;                        // the item's variable
    std::uint8_t line_width = 0;                  // line width, octant mask or quarter
    std::uint16_t count = 0;                      // keyed records
    std::uint8_t flag_bits = 0;                   // clip and viewport
    std::array<std::uint8_t, 4> number_format{};  // code, flags, field width, decimals
    std::uint16_t reference = 0;                  // record id or picture index
    std::array<std::uint8_t, 4> text_field{};     // h align, v align, line pitch, add font height
    std::uint16_t touch_id = 0;
    std::uint16_t hook_id = 0;
};

// True when the type carries the field set (0 to 63).
bool TypeHasText(std::uint8_t type);
bool TypeHasFont(std::uint8_t type);
bool TypeHasC12(std::uint8_t type);
bool TypeHasC34(std::uint8_t type);
// The item always carries a variable index (VARA and VARB) or carries one when dynamic (VARC).
bool TypeHasVariable(std::uint8_t type, bool dynamic);
// Always a display object (VARA).
bool TypeAlwaysDynamic(std::uint8_t type);

// Appends the item's bytes to out.
void EncodeItem(const ItemSpec& item, std::vector<std::uint8_t>& out);

}  // namespace uidb
