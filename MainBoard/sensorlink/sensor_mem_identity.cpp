/*
 * Builds a sensor's identity from the SensorMapIdentity rows through SENSOR_MEM_DecodeField, turns
 * some numbers into text (serial, order, two versions) and clears unprintable bytes. The checked
 * read feeds the helpers that pick extra pages to read and the option-bit queries. Those helpers
 * act only on a readable identity whose sub range is not 3. Page lists are caller-owned arrays
 * that grow across several calls: count holds the entries so far, and SENSOR_MEM_AddPage skips
 * duplicates. Serial text is one letter for the billions digit followed by nine zero-padded
 * digits.
 */
#include "sensor_mem_identity.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "sensor_map.h"
#include "sensor_mem.h"

namespace {

// Identity values compared below: class 1 triggers the pH page and option rules, class 18 triggers
// page 22, variant 13 is excluded from both, and sub range 3 counts as unreadable.
constexpr std::uint8_t kClassPh = 1;
constexpr std::uint8_t kClassO3B = 18;
constexpr std::uint8_t kVariantType14 = 13;
constexpr std::uint8_t kRangeUnsupported = 3;
constexpr char kOptionModel[] = "Lumbra";

// Decodes into a zeroed 8-byte buffer, then keeps only the field's decoded width, so bytes past
// the field never reach the caller; width 2 masks with 0xFFFF. A width of 8 keeps all 64 bits,
// since shifting by 64 would be undefined.
std::uint32_t DecodeUnsigned(std::uint8_t channel, std::uint8_t index, std::uint64_t* value) {
    const SensorFieldDescriptor* row = SENSOR_MAP_FindRow(SensorMapIdentity, index);
    std::uint8_t bytes[8] = {};
    if (row == nullptr ||
        SENSOR_MEM_DecodeField(channel, *row, bytes, sizeof bytes, nullptr) == 0) {
        return 0;
    }
    std::uint64_t wide = 0;
    std::memcpy(&wide, bytes, sizeof wide);
    const std::size_t width = SENSOR_VALUE_Width(row->kind, row->bit_length);
    if (width < 8)
        wide &= (std::uint64_t{1} << (8 * width)) - 1;
    *value = wide;
    return 1;
}

// text (size bytes) as a zero-terminated number; what does not fit is cut.
template <typename T>
void FormatInteger(T value, char* text, std::size_t size) {
    // 24 bytes hold any 64-bit value with its sign, so to_chars cannot run out; the copy is cut to
    // size - 1 characters so the terminator fits, e.g. 123456 into 4 bytes gives "123".
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::size_t length = std::min<std::size_t>(result.ptr - buffer, size - 1);
    std::memcpy(text, buffer, length);
    text[length] = '\0';
}

void FormatVersion(std::uint64_t value, char* text, std::size_t size) {
    char buffer[24];
    // Prints the raw value with one decimal and no scaling, e.g. 7 gives "7.0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 1);
    const std::size_t length = std::min<std::size_t>(result.ptr - buffer, size - 1);
    std::memcpy(text, buffer, length);
    text[length] = '\0';
}

void ClearUnprintable(char* text, std::size_t size) {
    // Covers the whole array, not just up to the first terminator, so each byte outside 32-126
    // becomes zero and the text reads cut short at the first one.
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 32 || byte > 126)
            text[i] = '\0';
    }
}

bool IsPrintable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126;
}

// The identity of a readable sensor of a supported range, else false.
bool ReadableIdentity(std::uint8_t channel, SensorMemIdentity* identity) {
    // Sub range 3 makes an identity unreadable even when its serial is printable.
    return SENSOR_MEM_ReadCheckedIdentity(channel, identity) != 0 &&
           identity->sub_range != kRangeUnsupported;
}

}  // namespace

// All ten rows are tried even after one fails. The identity is zeroed first, so fields that failed
// stay 0; valid and the result are 1 only when all ten decoded.
std::uint8_t SENSOR_MEM_ReadIdentity(std::uint8_t channel, SensorMemIdentity* identity) {
    if (identity == nullptr)
        return 0;
    *identity = SensorMemIdentity{};
    std::uint64_t value = 0;
    std::uint32_t ok = 1;
    if (DecodeUnsigned(channel, 0, &value) != 0) {
        identity->class_byte = static_cast<std::uint8_t>(value);
    } else {
        ok = 0;
    }
    char model[SENSOR_VALUE_MAX_TEXT + 1] = {};
    // Decoded as text into a buffer one byte longer than SENSOR_VALUE_MAX_TEXT; only sizeof model
    // bytes are kept.
    if (SENSOR_MEM_DecodeField(channel, SensorMapIdentity[1], model, sizeof model, nullptr) != 0) {
        std::memcpy(identity->model, model, sizeof identity->model);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 2, &value) != 0) {
        // Cast to a signed 32-bit number, so a value with bit 31 set prints with a minus sign; the
        // order row below does the same.
        FormatInteger(static_cast<std::int32_t>(value), identity->serial, sizeof identity->serial);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 3, &value) != 0) {
        identity->sub_range = static_cast<std::uint8_t>(value);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 4, &value) != 0) {
        FormatInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), identity->order,
                      sizeof identity->order);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 5, &value) != 0) {
        FormatVersion(value, identity->version1, sizeof identity->version1);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 6, &value) != 0) {
        FormatVersion(value, identity->version2, sizeof identity->version2);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 7, &value) != 0) {
        identity->field7 = static_cast<std::uint16_t>(value);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 8, &value) != 0) {
        identity->mem_variant = static_cast<std::uint8_t>(value);
    } else {
        ok = 0;
    }
    if (DecodeUnsigned(channel, 9, &value) != 0) {
        identity->option_byte = static_cast<std::uint8_t>(value);
    } else {
        ok = 0;
    }
    identity->valid = ok;
    return static_cast<std::uint8_t>(ok);
}

std::uint8_t SENSOR_MEM_ReadCheckedIdentity(std::uint8_t channel, SensorMemIdentity* identity) {
    if (identity == nullptr)
        return 0;
    if (SENSOR_MEM_ReadIdentity(channel, identity) == 0) {
        // Only the class byte marks the failure; the fields that did decode are kept.
        identity->class_byte = SENSOR_MEM_CLASS_UNREADABLE;
    }
    ClearUnprintable(identity->model, sizeof identity->model);
    ClearUnprintable(identity->serial, sizeof identity->serial);
    // The result depends only on the serial's first character after cleaning, so an empty or
    // 0xFF-filled serial gives 0.
    return IsPrintable(identity->serial[0]) ? 1 : 0;
}

namespace {
// The low 40 bits all set mean the serial was never written.
constexpr std::uint64_t kErasedSerial = 0xFFFFFFFFFFull;
}  // namespace

std::uint8_t SENSOR_MEM_ReadSerialText(std::uint8_t channel, char* text, std::size_t text_size) {
    std::uint64_t value = 0;
    // text_size must be at least 11: a letter, nine digits and the terminator.
    if (text == nullptr || text_size < 11 ||
        SENSOR_MEM_DecodeField(channel, SensorMapInstallPage[8], &value, sizeof value, nullptr) ==
            0) {
        return 0;
    }
    SENSOR_MEM_FormatSerialNumber(value & kErasedSerial, text, text_size);
    return 1;
}

std::uint8_t SENSOR_MEM_FormatSerialNumber(std::uint64_t value, char* text, std::size_t text_size) {
    constexpr std::uint64_t kBillion = 1000000000ull;
    if (text == nullptr || text_size < 11 || value == 0 || value == kErasedSerial)
        return 0;
    // For 3123456789 the billions digit 3 gives 'D', giving "D123456789". For 12000000005 the
    // digit is 2, giving "C000000005". Digits 8 and 9 give 'J' and 'K'.
    const auto digit = static_cast<char>(value / kBillion % 10);
    // Letters 'A'-'K' without 'I'.
    text[0] = static_cast<char>(digit < 8 ? 'A' + digit : 'J' + (digit - 8));
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value % kBillion);
    const auto length = static_cast<std::size_t>(result.ptr - digits);
    // value % kBillion has at most nine digits, so 9 - length is never negative.
    std::memset(text + 1, '0', 9 - length);
    std::memcpy(text + 1 + (9 - length), digits, length);
    text[10] = '\0';
    return 1;
}

std::uint8_t SENSOR_MEM_AddPage(std::uint8_t* count, std::uint16_t* pages, std::size_t pages_size,
                                std::uint16_t page) {
    if (count == nullptr || pages == nullptr)
        return 0;
    // A page already listed reports success without growing the list.
    if (std::find(pages, pages + *count, page) != pages + *count)
        return 1;
    // The count stays within pages_size and within 255, the most a uint8 count holds.
    if (*count >= pages_size || *count == 0xFF)
        return 0;
    pages[(*count)++] = page;
    return 1;
}

std::uint8_t SENSOR_MEM_ReadInstallPage(std::uint8_t channel, std::uint8_t (&block)[12],
                                        std::uint8_t* count, std::uint16_t* pages,
                                        std::size_t pages_size) {
    std::uint32_t values[8] = {};
    bool all_ones = true;
    // All eight rows must decode. Each is masked to its bit length, so the all-ones test works on
    // short fields: a 4-bit field counts as erased at 15.
    for (std::uint8_t row = 0; row < 8; ++row) {
        const SensorFieldDescriptor& field = SensorMapInstallPage[row];
        std::uint32_t value = 0;
        if (SENSOR_MEM_DecodeField(channel, field, &value, sizeof value, nullptr) == 0)
            return 0;
        const std::uint32_t mask = field.bit_length >= 32 ? ~0u : (1u << field.bit_length) - 1;
        values[row] = value & mask;
        all_ones = all_ones && values[row] == mask;
    }
    // An erased page, or zeros in the first four fields, means no installation data; block is then
    // left untouched.
    if (all_ones || (values[0] == 0 && values[1] == 0 && values[2] == 0 && values[3] == 0)) {
        return 0;
    }
    // Same layout as the board's block 208, but with source 2 for the sensor's own page, and
    // fields 4-7 as single bytes in the last four places.
    const std::uint8_t out[12] = {2,
                                  static_cast<std::uint8_t>(values[0]),
                                  static_cast<std::uint8_t>(values[1]),
                                  0,
                                  static_cast<std::uint8_t>(values[2]),
                                  static_cast<std::uint8_t>(values[2] >> 8),
                                  static_cast<std::uint8_t>(values[3]),
                                  static_cast<std::uint8_t>(values[3] >> 8),
                                  static_cast<std::uint8_t>(values[4]),
                                  static_cast<std::uint8_t>(values[5]),
                                  static_cast<std::uint8_t>(values[6]),
                                  static_cast<std::uint8_t>(values[7])};
    // Field 0 equal to 1 with field 1 equal to 1 or 4 adds pages 30, 33 and 34 before the block is
    // copied.
    if (values[0] == 1 && (values[1] == 1 || values[1] == 4)) {
        for (std::uint16_t page : {30, 33, 34})
            SENSOR_MEM_AddPage(count, pages, pages_size, page);
    }
    std::memcpy(block, out, sizeof out);
    return 1;
}

std::uint8_t SENSOR_MEM_ListExtraPages(std::uint8_t channel, std::uint8_t* count,
                                       std::uint16_t* pages, std::size_t pages_size) {
    SensorMemIdentity identity;
    if (!ReadableIdentity(channel, &identity))
        return 0;
    // Class 18 needs page 22. A class-1 sensor that is not variant 13 needs pages by version: 8
    // and up gives 17, 18, 20 and 30; 7 gives 18 only; older gives none, with result 0.
    if (identity.class_byte == kClassO3B) {
        SENSOR_MEM_AddPage(count, pages, pages_size, 22);
        return 1;
    }
    if (identity.class_byte != kClassPh || identity.mem_variant == kVariantType14)
        return 0;
    std::uint8_t version = 0;
    // The version row is decoded straight into one byte here, not through the formatted version1
    // text.
    if (SENSOR_MEM_DecodeField(channel, SensorMapIdentity[5], &version, sizeof version, nullptr) ==
        0) {
        return 0;
    }
    if (version >= 8) {
        for (std::uint16_t page : {17, 18, 20, 30}) {
            SENSOR_MEM_AddPage(count, pages, pages_size, page);
        }
        return 1;
    }
    if (version == 7) {
        SENSOR_MEM_AddPage(count, pages, pages_size, 18);
        return 1;
    }
    return 0;
}

std::uint8_t SENSOR_MEM_CheckOptionBit(std::uint8_t channel, std::uint8_t mode) {
    SensorMemIdentity identity;
    if (!ReadableIdentity(channel, &identity) || identity.class_byte != kClassPh ||
        identity.mem_variant == kVariantType14) {
        return 0;
    }
    // Mode 1 returns bit 0 of option_byte for any qualifying sensor. Mode 0 returns it only when
    // the model text equals kOptionModel exactly. Any other mode gives 0.
    const std::uint8_t bit = identity.option_byte & 1u;
    if (mode == 1)
        return bit;
    if (mode == 0)
        return std::strcmp(identity.model, kOptionModel) == 0 ? bit : 0;
    return 0;
}

std::uint8_t SENSOR_MEM_GetOptionBit(std::uint8_t channel) {
    // Mode 1: the model text is not compared.
    return SENSOR_MEM_CheckOptionBit(channel, 1);
}
