/*
 * Decodes one compiled page item per call from the bytes at UiReadPointer into the shared
 * UiItemState, then leaves UiReadPointer just past that item. State carries over between calls:
 * colours, alignment, character mode, group fonts, overrides and the bound variable keep the
 * previous item's values unless the header changes them, so items must be decoded in stream order
 * after GUI_ResetItemState. The header bits decide which optional blocks follow and in what order.
 * A block that is present is consumed even when the item's type ignores it, which keeps the stream
 * aligned. Colour-register loads and stores pass colours between items through UiColourRegisters.
 */
#include "gui_item.h"

#include <algorithm>
#include <iterator>

namespace {

using item_sets::Has;

// A one-byte text length of this value is followed by the real length as a u16, so any length of
// 255 or more takes the escaped form.
constexpr std::uint8_t kLengthEscape = 0xFF;

// Shifts a resolved colour by an item's adjust amount; while null, adjust amounts are still read
// but change nothing.
ColourAdjustFn g_adjust = nullptr;

// Cursor over the item bytes with no bounds checks; u16 values are little-endian, so bytes 0x34
// 0x12 read as 0x1234.
struct Reader {
    const std::uint8_t* at;

    std::uint8_t U8() { return *at++; }
    std::uint16_t U16() {
        const std::uint16_t value = static_cast<std::uint16_t>(at[0] | at[1] << 8);
        at += 2;
        return value;
    }
    std::int16_t S16() { return static_cast<std::int16_t>(U16()); }
};

// A colour value with the UI variable it came from, or UI_BINDING_NONE when it is a constant.
struct Colour {
    std::uint8_t value;
    std::uint16_t binding;
};

std::uint16_t ClampVariable(std::uint16_t index);
Colour ColourOfVariable(std::uint16_t index);
void ResolveColour(int slot, std::uint8_t code, std::uint8_t load, const Colour& from_code_4,
                   Reader& in);
void BindVariable(std::uint16_t index);
void ReadTexts(Reader& in, std::uint16_t language);

}  // namespace

ItemState UiItemState{};
ColourRegisters UiColourRegisters{};
PositionRegisters UiPositionRegisters{};
const std::uint8_t* UiReadPointer = nullptr;
std::uint16_t UiLanguage = 0;

void GUI_SetLanguage(std::uint16_t param335) {
    UiLanguage = param335 < UI_LANGUAGE_COUNT ? param335 : 0;
}

void GUI_SetColourAdjust(ColourAdjustFn adjust) {
    g_adjust = adjust;
}

// Every other field becomes zero. UiPositionRegisters and UiReadPointer are left as they are.
void GUI_ResetItemState() {
    UiItemState = ItemState{};
    ItemState& s = UiItemState;
    s.colour[0] = 0;
    s.colour[1] = 15;
    s.colour[2] = 15;
    s.colour[3] = 0;
    std::fill(std::begin(s.colour_var), std::end(s.colour_var), UI_BINDING_NONE);
    s.selection_id = UI_SELECTION_NONE;
    s.group_count = 1;
    s.font = GUI_GetFont(0);
    UiColourRegisters = ColourRegisters{};
}

// Precondition: UiReadPointer points at an item's first header byte. A language outside the table
// is used as language 0 both for the right-to-left lookup and for choosing texts.
void GUI_DecodeItem(std::uint16_t language) {
    using namespace item_sets;
    if (language >= UI_LANGUAGE_COUNT) {
        language = 0;
    }
    ItemState& s = UiItemState;
    TextFormat& f0 = s.format[0];
    Reader in{UiReadPointer};

    // Header.
    f0.flags |= ITEM_FLAG_DECODED;
    // The low six bits of h[0] are the type, so the mask always fits in 64 bits; the other header
    // bits flag the optional blocks read below.
    for (std::uint8_t& byte : s.header) {
        byte = in.U8();
    }
    const std::uint8_t* h = s.header;
    const unsigned type = h[0] & 0x3FU;
    s.type = static_cast<std::uint8_t>(type);
    s.type_mask = std::uint64_t{1} << type;

    // Colour-adjust block and colour-register bytes.
    if ((h[7] & 0x20U) != 0) {
        const std::uint8_t present = in.U8();
        // Flag bits 0-3 name colours 1, 3, 2, 4.
        constexpr int kSlotOfBit[4] = {0, 2, 1, 3};
        for (int bit = 0; bit < 4; ++bit) {
            if ((present >> bit & 1U) != 0) {
                s.colour_adjust[kSlotOfBit[bit]] = in.S16();
            }
        }
    } else {
        std::fill(std::begin(s.colour_adjust), std::end(s.colour_adjust), std::int16_t{0});
    }
    // One nibble per colour: bits 0-1 give a register to load from and bits 2-3 a register to
    // store into, with 0 meaning none; absent bytes stay zero, so nothing is loaded or stored.
    std::uint8_t colour_regs[2] = {0, 0};
    if ((h[7] & 0x40U) != 0) {
        colour_regs[0] = in.U8();
        colour_regs[1] = in.U8();
    }

    // Colours: code 4 refers to the values before this item.
    const Colour before_1{s.colour[0], s.colour_var[0]};
    const Colour before_3{s.colour[2], s.colour_var[2]};
    if (Has(kC12, type)) {
        const Colour unbound_3{before_3.value, UI_BINDING_NONE};
        ResolveColour(0, h[3] & 7U, colour_regs[0] & 3U, unbound_3, in);
        ResolveColour(1, h[5] >> 1 & 7U, colour_regs[0] >> 4 & 3U, unbound_3, in);
    }
    if (Has(kC34, type)) {
        ResolveColour(2, h[3] >> 3 & 7U, colour_regs[1] & 3U, before_1, in);
        // Colour 4's code 4 takes colour 1 as this item has just resolved it, so slot 0 must be
        // resolved first.
        const Colour decoded_1{s.colour[0], UI_BINDING_NONE};
        ResolveColour(3, h[5] >> 4 & 7U, colour_regs[1] >> 4 & 3U, decoded_1, in);
    }
    if ((type == ITEM_PICTURE || type == ITEM_BACKGROUND_PICTURE) && (h[6] & 0x02U) != 0) {
        in.U8();
    }
    // Register stores: colours 1 and 2 from byte 1, colours 3 and 4 from byte 2.
    for (int reg_byte = 0; reg_byte < 2; ++reg_byte) {
        for (int half = 0; half < 2; ++half) {
            const unsigned target = colour_regs[reg_byte] >> (half * 4 + 2) & 3U;
            if (target != 0) {
                const int slot = reg_byte * 2 + half;
                UiColourRegisters.value[target] = s.colour[slot];
                UiColourRegisters.binding[target] = s.colour_var[slot];
            }
        }
    }

    // Position register selectors and bases.
    const unsigned high_regs = (h[7] & 0x80U) != 0 ? 3U : 0U;
    const bool reg_byte_present[3] = {(h[0] & 0x40U) != 0, (h[0] & 0x80U) != 0,
                                      (h[7] & 0x01U) != 0};
    for (int pair = 0; pair < 3; ++pair) {
        const std::uint8_t byte = reg_byte_present[pair] ? in.U8() : 0;
        for (int half = 0; half < 2; ++half) {
            const int coord = pair * 2 + half;
            const unsigned load = byte >> (half * 4) & 3U;
            const unsigned store = byte >> (half * 4 + 2) & 3U;
            s.coord_load[coord] = static_cast<std::uint8_t>(load != 0 ? load + high_regs : 0);
            s.coord_store[coord] = static_cast<std::uint8_t>(store != 0 ? store + high_regs : 0);
        }
    }
    for (int coord = 0; coord < 4; ++coord) {
        s.coord_base[coord] = static_cast<std::uint8_t>(h[1] >> (coord * 2) & 3U);
    }
    s.coord_base[COORD_R1] = static_cast<std::uint8_t>(h[7] >> 1 & 3U);
    s.coord_base[COORD_R2] = static_cast<std::uint8_t>(h[7] >> 3 & 3U);

    // Style and width block.
    const std::uint8_t style = (h[6] & 0x01U) != 0 ? in.U8() : 0;
    f0.style = Has(kStyle, type) ? style : 0;
    f0.width = 0;
    if ((h[6] & 0x08U) != 0) {
        const std::int16_t width = in.S16();
        f0.ascent_override = in.U8();
        f0.descent_override = in.U8();
        if (Has(kWidth, type)) {
            f0.width = width;
        }
    }

    // Coordinates and their variables.
    for (int coord = 0; coord < 4; ++coord) {
        s.coord[coord] = (h[2] >> coord & 1U) != 0 ? in.S16() : 0;
    }
    s.coord[COORD_R1] = (h[6] & 0x10U) != 0 ? in.S16() : 0;
    s.coord[COORD_R2] = (h[6] & 0x20U) != 0 ? in.S16() : 0;
    for (int coord = 0; coord < 4; ++coord) {
        s.coord_var[coord] = (h[2] >> (coord + 4) & 1U) != 0 ? ClampVariable(in.U16()) : 0;
    }
    s.coord_var[COORD_R1] = (h[6] & 0x40U) != 0 ? ClampVariable(in.U16()) : 0;
    s.coord_var[COORD_R2] = (h[6] & 0x80U) != 0 ? ClampVariable(in.U16()) : 0;

    // Alignment, character mode, flags, selection id.
    if (Has(kAlign, type) && (h[3] >> 6) != 0) {
        f0.alignment = static_cast<std::uint8_t>(h[3] >> 6);
    }
    if (Has(kCharMode, type) && (h[4] & 3U) != 0) {
        f0.char_mode = static_cast<std::uint8_t>(h[4] & 3U);
    }
    const auto set_flag = [&f0](std::uint32_t flag, bool on) {
        f0.flags = on ? (f0.flags | flag) : (f0.flags & ~flag);
    };
    // h[4] bit 4 also flags a line's dash byte, and bit 5 also flags a third variable for kVarC
    // types.
    if (Has(kFlag4, type)) {
        set_flag(ITEM_FLAG_STYLE, (h[4] & 0x10U) != 0);
    }
    set_flag(ITEM_FLAG_DYNAMIC, (h[4] & 0x20U) != 0);
    s.selection_id = (h[4] & 0x40U) != 0 ? in.U8() : UI_SELECTION_NONE;
    const bool multi_language = (h[4] & 0x80U) != 0;
    set_flag(ITEM_FLAG_MULTI_LANGUAGE, multi_language);

    // Right to left.
    s.rtl_byte = 0;
    if (Has(kRtl, type)) {
        const std::uint8_t* table = GUI_GetDatabase().right_to_left;
        bool rtl;
        // An explicit byte decides first. Otherwise variable and multi-language items follow the
        // current language's table entry, and fixed texts follow language 0's.
        if ((h[5] & 0x80U) != 0) {
            s.rtl_byte = in.U8();
            rtl = s.rtl_byte != 0;
        } else if (type == ITEM_VARIABLE_TEXT || type == ITEM_VARIABLE_FIELD || multi_language) {
            rtl = table[language] != 0;
        } else {
            rtl = table[0] != 0;
        }
        set_flag(ITEM_FLAG_RIGHT_TO_LEFT, rtl);
    } else {
        set_flag(ITEM_FLAG_RIGHT_TO_LEFT, false);
    }

    // Dash pattern, group count, fonts.
    if (type == ITEM_LINE && (h[4] & 0x10U) != 0) {
        s.dash = in.U8();
    }
    // Types without texts have one group. A font byte b other than UI_FONT_KEEP selects font b +
    // 1, because font 0 is the default; for example, byte 4 selects font 5. Bytes for groups after
    // the third are read and dropped.
    s.group_count = Has(kText, type) ? in.U8() : 1;
    if (Has(kFont, type)) {
        const int fonts = type == ITEM_TEXT_GROUPS ? s.group_count : 1;
        for (int group = 0; group < fonts; ++group) {
            const std::uint8_t byte = in.U8();
            if (byte != UI_FONT_KEEP && group < 3) {
                s.format[group].font = static_cast<std::uint8_t>(byte + 1);
            }
        }
        s.font = GUI_GetFont(f0.font);
    }

    // Fields 20 to 32.
    if (type == ITEM_TEXT_FIELD || type == ITEM_VARIABLE_FIELD) {
        in.U8();
    }
    // Each binding replaces the previous one, so when several are present the last one read wins.
    if (Has(kVarA, type)) {
        BindVariable(in.U16());
        set_flag(ITEM_FLAG_DYNAMIC, true);
    }
    if (Has(kVarB, type)) {
        BindVariable(in.U16());
    }
    if ((h[4] & 0x20U) != 0 && Has(kVarC, type)) {
        BindVariable(in.U16());
    }
    if (type == ITEM_FRAME || type == ITEM_CIRCLE || type == ITEM_ELLIPSE) {
        s.line_width = in.U8();
    }
    if (type == ITEM_QUARTER_CIRCLE || type == ITEM_QUARTER_ELLIPSE) {
        s.line_width = static_cast<std::uint8_t>(in.U8() & 3U);
    }
    if (type == ITEM_INCLUDE_BY_KEY || type == ITEM_INCLUDE_TRACKED) {
        s.count = in.U16();
    }
    if (type == ITEM_CLIP || type == ITEM_VIEWPORT) {
        const std::uint8_t bits = in.U8();
        set_flag(ITEM_FLAG_BIT0, (bits & 1U) != 0);
        set_flag(ITEM_FLAG_BIT1, (bits & 2U) != 0);
    }
    if (type == ITEM_NUMBER_FORMAT) {
        s.format_code = in.U8();
        const std::uint8_t flags = in.U8();
        set_flag(ITEM_FLAG_PLUS_SIGN, (flags & 0x01U) != 0);
        set_flag(ITEM_FLAG_ZERO_FILL, (flags & 0x02U) != 0);
        s.field_alignment = static_cast<std::uint8_t>(flags >> 2 & 3U);
        set_flag(ITEM_FLAG_TRAILING_ZEROS, (flags & 0x10U) != 0);
        set_flag(ITEM_FLAG_THOUSANDS, (flags & 0x20U) != 0);
        s.field_width = in.U8();
        s.decimals = in.U8();
    }
    if (type == ITEM_INCLUDE || type == ITEM_INCLUDE_BY_KEY || type == ITEM_PICTURE ||
        type == ITEM_BACKGROUND_PICTURE || type == ITEM_INCLUDE_TRACKED) {
        s.reference = in.U16();
    }
    if (type == ITEM_TEXT_FIELD || type == ITEM_VARIABLE_FIELD) {
        s.text_h_align = in.U8();
        s.text_v_align = in.U8();
        s.line_pitch = static_cast<std::int8_t>(in.U8());
        s.add_font_height = in.U8();
    }
    if (type == ITEM_TOUCH_AREA) {
        s.count = in.U16();
    }
    if (type == ITEM_DRAW_HOOK) {
        s.hook_id = in.U16();
    }

    // Texts.
    if (Has(kText, type)) {
        ReadTexts(in, language);
    }
    // Written back only here, so the next call starts right after this item's last text.
    UiReadPointer = in.at;
}

namespace {

// Indexes at or past the table's end read as variable 0.
std::uint16_t ClampVariable(std::uint16_t index) {
    return index < GUI_GetDatabase().variable_count ? index : 0;
}

// Uses the first byte at the variable's address as the colour, whatever the variable's type, and
// keeps the clamped index as the binding; a null address gives colour 0.
Colour ColourOfVariable(std::uint16_t index) {
    index = ClampVariable(index);
    const UiVariable& variable = GUI_GetVariable(index);
    const auto* address = static_cast<const std::uint8_t*>(variable.address);
    return Colour{address != nullptr ? *address : std::uint8_t{0}, index};
}

// Resolves colour slot 0-3 (colours 1, 2, 3, 4) by a register load or its code and applies its
// adjust amount. Slots 2 and 3 also keep the transparent flags.
void ResolveColour(int slot, std::uint8_t code, std::uint8_t load, const Colour& from_code_4,
                   Reader& in) {
    ItemState& s = UiItemState;
    const bool background = slot >= 2;
    const std::uint32_t transparent =
        slot == 2 ? ITEM_FLAG_C3_TRANSPARENT : (slot == 3 ? ITEM_FLAG_C4_TRANSPARENT : 0U);
    Colour colour{s.colour[slot], s.colour_var[slot]};
    // A register load replaces the code entirely: no inline bytes are read for the code, and the
    // transparent flag keeps its state.
    if (load != 0) {
        colour = Colour{UiColourRegisters.value[load], UiColourRegisters.binding[load]};
    } else {
        switch (code) {
            case 0:
                break;
            case 1:
                colour = Colour{0, UI_BINDING_NONE};
                break;
            case 2:
                colour = Colour{15, UI_BINDING_NONE};
                break;
            case 3:
                colour = Colour{in.U8(), UI_BINDING_NONE};
                break;
            case 4:
                colour = from_code_4;
                break;
            case 5:
                if (background) {
                    colour.binding = UI_BINDING_NONE;
                }
                break;
            case 6:
                colour = Colour{static_cast<std::uint8_t>(in.U8() & 0x0FU), UI_BINDING_NONE};
                break;
            // The code is three bits, so this is code 7: a u16 variable index follows, and the
            // colour stays bound to that variable.
            default:
                colour = ColourOfVariable(in.U16());
                break;
        }
        // For colours 3 and 4, code 5 sets the transparent mark, any other nonzero code clears it,
        // and code 0 leaves it unchanged.
        if (background && code == 5) {
            s.format[0].flags |= transparent;
        } else if (background && code != 0) {
            s.format[0].flags &= ~transparent;
        }
    }
    // The adjust also applies to loaded colours and changes only the value, so a bound colour
    // keeps its variable index.
    const std::int16_t amount = s.colour_adjust[slot];
    if (amount != 0 && g_adjust != nullptr) {
        colour.value = g_adjust(colour.value, amount);
    }
    s.colour[slot] = colour.value;
    s.colour_var[slot] = colour.binding;
}

void BindVariable(std::uint16_t index) {
    ItemState& s = UiItemState;
    index = ClampVariable(index);
    const UiVariable& variable = GUI_GetVariable(index);
    s.var_index = index;
    s.var_value = variable.address;
    s.var_type = variable.type;
    // Nothing in the decoder clears this, so it stays set until GUI_ResetItemState.
    s.var_bound = 1;
}

void ReadTexts(Reader& in, std::uint16_t language) {
    ItemState& s = UiItemState;
    // Multi-language items hold one string per language in each group, and other items hold one.
    // Each group lists all its lengths before its strings.
    const int strings = (s.header[4] & 0x80U) != 0 ? UI_LANGUAGE_COUNT : 1;
    const int chosen = strings == 1 ? 0 : language;
    for (int group = 0; group < s.group_count; ++group) {
        std::uint16_t lengths[UI_LANGUAGE_COUNT];
        for (int i = 0; i < strings; ++i) {
            const std::uint8_t byte = in.U8();
            // Example: bytes FF 2C 01 give length 300.
            lengths[i] = byte == kLengthEscape ? in.U16() : byte;
        }
        for (int i = 0; i < strings; ++i) {
            // Only the chosen string of each of the first three groups is kept, as a pointer into
            // the record. Its kept length is capped at UI_TEXT_MAX_UNITS, but the skip below uses
            // the full length.
            if (i == chosen && group < 3) {
                s.text[group] = in.at;
                s.text_length[group] = std::min(lengths[i], UI_TEXT_MAX_UNITS);
            }
            // Each string is UTF-16 plus a terminator: length 300 skips 2 × 301 = 602 bytes, and
            // length 0 skips 2.
            in.at += 2 * (std::size_t{lengths[i]} + 1);
        }
    }
}

}  // namespace
