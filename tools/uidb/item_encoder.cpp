/*
 * Encodes one drawing item as an 8-byte header followed by the optional fields that the header
 * bits and the item's type select, always in the same order, with any text groups last. The 64-bit
 * constant sets give, per type 0 to 63, which field groups that type carries, and the public
 * TypeHas functions test the same sets. EncodeItem first derives the register bytes and adjust
 * bits, because the header flags depend on them. It then writes the header and each present field
 * through a Writer that appends little-endian values to the caller's vector.
 */
#include "item_encoder.h"

namespace uidb {

namespace {

// Sets bits first through last inclusive, so last must be below 64; Range(15, 17) gives bits 15,
// 16 and 17, which is 0x38000.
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
// Bit n of each set means type n carries that field group.
constexpr std::uint64_t kC12 =
    Range(0, 6) | Bit(8) | Bit(11) | Bit(13) | Range(15, 17) | Bit(29) | Range(32, 46);
constexpr std::uint64_t kC34 = Bit(0) | Bit(3) | Bit(5) | Bit(6) | Bit(8) | Bit(11) | Bit(13) |
                               Range(15, 17) | Bit(19) | Bit(29) | Bit(30) | Bit(32) |
                               Range(34, 46);
constexpr std::uint64_t kRtl = Bit(0) | Bit(8) | Bit(11) | Bit(13) | Bit(38);
constexpr std::uint64_t kText = Bit(0) | Bit(11) | Bit(38);
constexpr std::uint64_t kFont = Bit(0) | Bit(5) | Bit(6) | Bit(8) | Bit(11) | Bit(13) | Bit(15) |
                                Bit(29) | Bit(38) | Bit(39) | Bit(42) | Bit(43) | Bit(45) | Bit(46);
// Types in kVarA or kVarB always carry a variable index, while kVarC types carry one only when the
// item is dynamic.
constexpr std::uint64_t kVarA = Range(36, 39) | Bit(42) | Bit(43) | Bit(45);
constexpr std::uint64_t kVarB = Bit(6) | Bit(8) | Bit(13) | Bit(46);
constexpr std::uint64_t kVarC = Range(0, 5) | Bit(10) | Bit(11) | Range(16, 18) | Range(32, 35);

// A type of 64 or more is reported as carrying no field group instead of shifting by too many
// bits.
bool In(std::uint64_t set, std::uint8_t type) {
    return type < 64 && (set >> type & 1U) != 0;
}

// U16 writes the low byte first, so 0x1234 becomes 34 12; bits above 16 are dropped.
struct Writer {
    std::vector<std::uint8_t>& out;
    void U8(unsigned value) { out.push_back(static_cast<std::uint8_t>(value)); }
    void U16(unsigned value) {
        U8(value & 0xFFU);
        U8(value >> 8 & 0xFFU);
    }
};

// A colour loaded from a register writes nothing because its value comes from the register. Codes
// 3 and 6 write a byte, code 7 writes a 16-bit variable index, and other codes write no value.
void WriteColourValue(const ColourSpec& colour, Writer& w) {
    if (colour.load != 0) {
        return;
    }
    if (colour.code == 3 || colour.code == 6) {
        w.U8(colour.value);
    } else if (colour.code == 7) {
        w.U16(colour.value);
    }
}

// Packs two bits each, lowest first: low load, low store, high load, high store. Low load 1 and
// high store 2 give 0x81, and 0 means no register is used.
std::uint8_t RegisterByte(const CoordSpec& low, const CoordSpec& high) {
    return static_cast<std::uint8_t>((low.load & 3U) | (low.store & 3U) << 2 |
                                     (high.load & 3U) << 4 | (high.store & 3U) << 6);
}

void WriteTexts(const ItemSpec& item, bool multi, Writer& w) {
    for (const TextGroupSpec& group : item.groups) {
        // Ten strings per group when multi, otherwise one, so every group must hold at least that
        // many strings.
        const std::size_t strings = multi ? 10 : 1;
        for (std::size_t i = 0; i < strings; ++i) {
            const std::size_t length = group.strings[i].size();
            // Lengths below 255 take one byte; longer ones write 0xFF and a 16-bit length, so 300
            // becomes FF 2C 01.
            if (length < 0xFF) {
                w.U8(static_cast<unsigned>(length));
            } else {
                w.U8(0xFF);
                w.U16(static_cast<unsigned>(length));
            }
        }
        // All length prefixes of a group come before its strings. Each string is written as UTF-16
        // units followed by a zero unit that its length does not count.
        for (std::size_t i = 0; i < strings; ++i) {
            for (const char16_t unit : group.strings[i]) {
                w.U16(unit);
            }
            w.U16(0);
        }
    }
}

}  // namespace

bool TypeHasText(std::uint8_t type) {
    return In(kText, type);
}
bool TypeHasFont(std::uint8_t type) {
    return In(kFont, type);
}
bool TypeHasC12(std::uint8_t type) {
    return In(kC12, type);
}
bool TypeHasC34(std::uint8_t type) {
    return In(kC34, type);
}
bool TypeHasVariable(std::uint8_t type, bool dynamic) {
    return In(kVarA, type) || In(kVarB, type) || (dynamic && In(kVarC, type));
}
bool TypeAlwaysDynamic(std::uint8_t type) {
    return In(kVarA, type);
}

void EncodeItem(const ItemSpec& item, std::vector<std::uint8_t>& out) {
    // Only bits 0-5 hold the type, because bits 6 and 7 of header byte 0 carry the
    // position-register flags.
    const std::uint8_t type = item.type & 0x3FU;
    const auto& c = item.colour;
    const auto& p = item.coord;
    // The position-register bytes pair the coordinates as x/y, x2/y2 and r1/r2.
    const std::uint8_t pos_regs[3] = {RegisterByte(p[0], p[1]), RegisterByte(p[2], p[3]),
                                      RegisterByte(p[4], p[5])};
    // Uses the same packing as RegisterByte, applied to colours 1/2 and 3/4.
    const std::uint8_t colour_regs[2] = {
        static_cast<std::uint8_t>((c[0].load & 3U) | (c[0].store & 3U) << 2 |
                                  (c[1].load & 3U) << 4 | (c[1].store & 3U) << 6),
        static_cast<std::uint8_t>((c[2].load & 3U) | (c[2].store & 3U) << 2 |
                                  (c[3].load & 3U) << 4 | (c[3].store & 3U) << 6)};
    const bool has_colour_regs = colour_regs[0] != 0 || colour_regs[1] != 0;
    std::uint8_t adjust_bits = 0;
    // Adjust bit 1 belongs to colour 3 and bit 2 to colour 2, and the amounts follow bit order:
    // colour 1, 3, 2, 4.
    constexpr int kSlotOfBit[4] = {0, 2, 1, 3};
    for (int bit = 0; bit < 4; ++bit) {
        if (c[kSlotOfBit[bit]].adjust.has_value()) {
            adjust_bits = static_cast<std::uint8_t>(adjust_bits | 1U << bit);
        }
    }
    bool multi = false;
    for (const TextGroupSpec& group : item.groups) {
        multi = multi || group.strings.size() > 1;
    }
    const bool text = In(kText, type);
    // An rtl value on a type outside kRtl is dropped and leaves h[5] bit 7 clear.
    const bool rtl = In(kRtl, type) && item.rtl.has_value();
    const bool picture_byte = (type == 10 || type == 18) && item.picture_byte.has_value();

    std::uint8_t h[8] = {};
    // Byte 0 flags position-register bytes 1 and 2; the flag for byte 3 is in h[7] bit 0.
    h[0] = static_cast<std::uint8_t>(type | (pos_regs[0] != 0 ? 0x40U : 0U) |
                                     (pos_regs[1] != 0 ? 0x80U : 0U));
    // Only x, y, x2 and y2 are handled here: bases go in two-bit fields, value flags in the low
    // nibble and variable flags in the high nibble. r1 and r2 are flagged in h[6] and h[7].
    for (int i = 0; i < 4; ++i) {
        h[1] = static_cast<std::uint8_t>(h[1] | (p[i].base & 3U) << (2 * i));
        h[2] = static_cast<std::uint8_t>(h[2] | (p[i].value.has_value() ? 1U << i : 0U) |
                                         (p[i].var.has_value() ? 1U << (i + 4) : 0U));
    }
    h[3] = static_cast<std::uint8_t>((c[0].code & 7U) | (c[2].code & 7U) << 3 |
                                     (item.alignment & 3U) << 6);
    h[4] = static_cast<std::uint8_t>(
        (item.char_mode & 3U) | (item.style_flag ? 0x10U : 0U) | (item.dynamic ? 0x20U : 0U) |
        (item.selection.has_value() ? 0x40U : 0U) | (text && multi ? 0x80U : 0U));
    h[5] = static_cast<std::uint8_t>((c[1].code & 7U) << 1 | (c[3].code & 7U) << 4 |
                                     (rtl ? 0x80U : 0U));
    h[6] = static_cast<std::uint8_t>(
        (item.style.has_value() ? 0x01U : 0U) | (picture_byte ? 0x02U : 0U) |
        (item.width.has_value() ? 0x08U : 0U) | (p[4].value.has_value() ? 0x10U : 0U) |
        (p[5].value.has_value() ? 0x20U : 0U) | (p[4].var.has_value() ? 0x40U : 0U) |
        (p[5].var.has_value() ? 0x80U : 0U));
    h[7] = static_cast<std::uint8_t>((pos_regs[2] != 0 ? 0x01U : 0U) | (p[4].base & 3U) << 1 |
                                     (p[5].base & 3U) << 3 | (adjust_bits != 0 ? 0x20U : 0U) |
                                     (has_colour_regs ? 0x40U : 0U) |
                                     (item.high_registers ? 0x80U : 0U));

    Writer w{out};
    for (const std::uint8_t byte : h) {
        w.U8(byte);
    }
    // The mask byte is followed by one 16-bit amount per set bit; -100 is written as 9C FF.
    if (adjust_bits != 0) {
        w.U8(adjust_bits);
        for (int bit = 0; bit < 4; ++bit) {
            const auto& amount = c[kSlotOfBit[bit]].adjust;
            if (amount.has_value()) {
                w.U16(static_cast<std::uint16_t>(*amount));
            }
        }
    }
    if (has_colour_regs) {
        w.U8(colour_regs[0]);
        w.U8(colour_regs[1]);
    }
    // A colour code on a type outside these sets still sets its header bits but writes no value.
    if (In(kC12, type)) {
        WriteColourValue(c[0], w);
        WriteColourValue(c[1], w);
    }
    if (In(kC34, type)) {
        WriteColourValue(c[2], w);
        WriteColourValue(c[3], w);
    }
    if (picture_byte) {
        w.U8(*item.picture_byte);
    }
    // Only non-zero register bytes are written, which matches the three header flags.
    for (int i = 0; i < 3; ++i) {
        if (pos_regs[i] != 0) {
            w.U8(pos_regs[i]);
        }
    }
    if (item.style.has_value()) {
        w.U8(*item.style);
    }
    if (item.width.has_value()) {
        w.U16(static_cast<std::uint16_t>(item.width->width));
        w.U8(item.width->ascent);
        w.U8(item.width->descent);
    }
    // All coordinate values, x to r2, are written first and then all variables, in the order of
    // their presence bits.
    for (const CoordSpec& coord : p) {
        if (coord.value.has_value()) {
            w.U16(static_cast<std::uint16_t>(*coord.value));
        }
    }
    for (const CoordSpec& coord : p) {
        if (coord.var.has_value()) {
            w.U16(*coord.var);
        }
    }
    if (item.selection.has_value()) {
        w.U8(*item.selection);
    }
    if (rtl) {
        w.U8(*item.rtl);
    }
    if (type == 2 && item.style_flag) {
        w.U8(item.dash);
    }
    if (text) {
        w.U8(static_cast<unsigned>(item.groups.size()));
    }
    if (In(kFont, type)) {
        // Type 38 writes one font byte per group; other font types write the single item.font
        // byte.
        if (type == 38) {
            for (const TextGroupSpec& group : item.groups) {
                w.U8(group.font);
            }
        } else {
            w.U8(item.font);
        }
    }
    // Types 11 and 13 write a zero byte here and take their text-field bytes later.
    if (type == 11 || type == 13) {
        w.U8(0);
    }
    // For kVarC types, item.dynamic decides this, so it has to agree with h[4] bit 5.
    if (TypeHasVariable(type, item.dynamic)) {
        w.U16(item.var);
    }
    if (type == 3 || type == 16 || type == 17 || type == 34 || type == 35) {
        w.U8(item.line_width);
    }
    if (type == 6 || type == 46) {
        w.U16(item.count);
    }
    if (type == 7 || type == 14) {
        w.U8(item.flag_bits);
    }
    if (type == 9) {
        for (const std::uint8_t byte : item.number_format) {
            w.U8(byte);
        }
    }
    if (type == 5 || type == 6 || type == 10 || type == 18 || type == 46) {
        w.U16(item.reference);
    }
    if (type == 11 || type == 13) {
        for (const std::uint8_t byte : item.text_field) {
            w.U8(byte);
        }
    }
    if (type == 12) {
        w.U16(item.touch_id);
    }
    if (type == 47) {
        w.U16(item.hook_id);
    }
    // Texts come last, after every fixed-size field.
    if (text) {
        WriteTexts(item, multi, w);
    }
}

}  // namespace uidb
