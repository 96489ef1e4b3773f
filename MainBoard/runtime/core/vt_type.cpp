/*
 * Compiles a textual type definition into a flat list of fields and then reads, writes, packs or
 * unpacks records with it. A definition is made of letters with optional widths and limits,
 * "S{...;...}" structures, "T" references to named types and "F" validation hooks. Each field is
 * placed twice: in an unpacked layout aligned like native data and in a packed layout with no
 * padding. Every public call compiles the definition afresh and then walks the fields in order.
 * Parsing reads blank-separated values into a scratch copy of the record, formatting writes each
 * value after a blank, and packing or unpacking copies each field between the two layouts,
 * swapping the bytes of non-text fields on request.
 */
#include "vt_type.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "vt_datetime.h"
#include "vt_format.h"
#include "vt_format_private.h"
#include "vt_pack.h"
#include "vt_parse.h"

namespace {

// Element is entered one level deeper for each structure member and each named type, so 17 levels
// fail and a named type that names itself cannot recurse without end.
constexpr int kMaxDepth = 16;  // nesting of structures and named types
// Sizes and offsets stay within int32, so SizeOf can return them as std::int32_t.
constexpr std::size_t kMaxLayoutSize = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kNumberTextSize = 48;  // the longest number text is 25 characters ("E")

// Chooses how a letter is compiled, parsed and formatted; Structure and Named only group other
// fields, and Hook makes a field that takes no bytes.
enum class Kind : std::uint8_t {
    Character,
    Identifier,  // a
    Quoted,      // s
    Signed,
    Unsigned,
    Real,
    Pointer,
    Structure,
    Named,
    Hook,
};

// How a number is written when formatting; the two hex styles also make parsing read hexadecimal.
enum class Style : std::uint8_t {
    None,
    Decimal,
    TwoDigits,    // K
    Hex,          // u v w
    HexPrefixed,  // x y z
    SignedExp9,   // e
    PlainExp7,    // f
    PlainExp14,   // d
    SignedExp17,  // E
    General7,     // g
    General16,    // G
};

struct LetterRow {
    char letter;
    Kind kind;
    std::uint8_t width;  // bytes in the record; 0 when the definition gives it or there is none
    Style style;
};

// Checks the bytes of the enclosing structure parsed before the hook; false rejects the record.
using HookFunction = bool (*)(const std::uint8_t* structure, std::size_t length);

struct HookRow {
    std::uint32_t number;
    HookFunction check;
};

// One field of a definition, placed in both layouts.
struct Field {
    const LetterRow* row;
    std::size_t offset;         // unpacked layout, from the record start
    std::size_t packed_offset;  // packed layout
    std::size_t width;          // bytes; 0 for hooks
    // Inclusive limits checked only when parsing; formatting and packing ignore them.
    std::int64_t lowest;        // integer letters and c
    std::int64_t highest;
    double real_lowest;
    double real_highest;
    // Fewest characters a parsed text may have.
    std::size_t text_minimum;    // a and s
    HookFunction hook;           // F
    // Also the hook's offset within its structure, so ParseField steps back by it to reach the
    // structure's start.
    std::size_t checked_length;  // F: bytes of its structure before it
};

// Sizes of an element; its fields carry offsets relative to its start until it is placed.
struct Layout {
    std::size_t size = 0;
    std::size_t packed_size = 0;
    // The largest alignment of its fields: 1 for a text field, its width for any other.
    std::size_t alignment = 1;
    // Set for an F element, which takes no bytes; Structure then records the hook's
    // checked_length.
    bool is_hook = false;
};

// Built by Compile on every call; the fields are in definition order, which is both the parse
// order and the format order.
struct CompiledType {
    std::vector<Field> fields;
    Layout layout;
};

// Reads a definition into fields, checking all of it.
class Compiler {
  public:
    // Holds a reference to the caller's vector and appends to it, so the vector must outlive the
    // compiler.
    explicit Compiler(std::vector<Field>* fields) : fields_(*fields) {}
    std::int32_t Element(const char*& cursor, int depth, Layout* layout);

  private:
    std::int32_t Structure(const char*& cursor, int depth, Layout* layout);
    std::int32_t Named(const char*& cursor, int depth, Layout* layout);
    std::int32_t Hook(const char*& cursor, Layout* layout);
    std::int32_t Text(const LetterRow& row, const char*& cursor, Layout* layout);
    std::int32_t Number(const LetterRow& row, const char*& cursor, Layout* layout);
    std::int32_t Simple(const Field& field, Layout* layout);
    void Place(std::size_t first, std::size_t offset, std::size_t packed_offset);

    std::vector<Field>& fields_;
};

bool IsValidDate(const std::uint8_t* structure, std::size_t length);
bool AcceptAll(const std::uint8_t* structure, std::size_t length);

// The letters of the definition grammar. The integer letters and c take the full range of
// their width, signed or unsigned (c as a signed character).
constexpr LetterRow kLetters[] = {
    {.letter = 'c', .kind = Kind::Character, .width = 1},
    {.letter = 'a', .kind = Kind::Identifier},
    {.letter = 's', .kind = Kind::Quoted},
    {.letter = 'j', .kind = Kind::Signed, .width = 1, .style = Style::Decimal},
    {.letter = 'i', .kind = Kind::Signed, .width = 2, .style = Style::Decimal},
    {.letter = 'l', .kind = Kind::Signed, .width = 4, .style = Style::Decimal},
    {.letter = 'k', .kind = Kind::Unsigned, .width = 1, .style = Style::Decimal},
    {.letter = 'K', .kind = Kind::Unsigned, .width = 1, .style = Style::TwoDigits},
    {.letter = 'n', .kind = Kind::Unsigned, .width = 2, .style = Style::Decimal},
    {.letter = 'm', .kind = Kind::Unsigned, .width = 4, .style = Style::Decimal},
    {.letter = 'u', .kind = Kind::Unsigned, .width = 1, .style = Style::Hex},
    {.letter = 'v', .kind = Kind::Unsigned, .width = 2, .style = Style::Hex},
    {.letter = 'w', .kind = Kind::Unsigned, .width = 4, .style = Style::Hex},
    {.letter = 'x', .kind = Kind::Unsigned, .width = 1, .style = Style::HexPrefixed},
    {.letter = 'y', .kind = Kind::Unsigned, .width = 2, .style = Style::HexPrefixed},
    {.letter = 'z', .kind = Kind::Unsigned, .width = 4, .style = Style::HexPrefixed},
    {.letter = 'e', .kind = Kind::Real, .width = 4, .style = Style::SignedExp9},
    {.letter = 'f', .kind = Kind::Real, .width = 4, .style = Style::PlainExp7},
    {.letter = 'g', .kind = Kind::Real, .width = 4, .style = Style::General7},
    {.letter = 'd', .kind = Kind::Real, .width = 8, .style = Style::PlainExp14},
    {.letter = 'E', .kind = Kind::Real, .width = 8, .style = Style::SignedExp17},
    {.letter = 'G', .kind = Kind::Real, .width = 8, .style = Style::General16},
    // A pointer into the parsed text: the full width of a pointer, never cut to 32 bits.
    {.letter = '*', .kind = Kind::Pointer, .width = sizeof(std::uintptr_t)},
    {.letter = 'S', .kind = Kind::Structure},
    {.letter = 'T', .kind = Kind::Named},
    {.letter = 'F', .kind = Kind::Hook},
};

// Validation hooks by number: F0 guards the date of the "Date" type; the record types that name
// F1 and F2 carry no rule beyond their limits.
constexpr HookRow kHooks[] = {
    {.number = 0, .check = IsValidDate},
    {.number = 1, .check = AcceptAll},
    {.number = 2, .check = AcceptAll},
};

void SkipBlanks(const char*& cursor);
std::int32_t Compile(const char* definition, CompiledType* type);
std::int32_t ParseField(const Field& field, const char*& cursor, std::uint8_t* record);
void FormatField(vantor::BoundedText& out, const Field& field, const std::uint8_t* record);
std::int32_t CopyFields(const CompiledType& type, VtByteCursor destination,
                        VtConstByteCursor source, bool swap, bool packing);
std::int32_t SizeOf(const char* definition, bool packed);

}  // namespace

// Nothing to set up: every call compiles its definition itself.
void VT_TYPE_Initialize() {}

std::int32_t VT_TYPE_Parse(const char* text, const char* type_name, void* record,
                           std::size_t record_size) {
    return VT_TYPE_ParseDefinition(text, VT_TYPE_Definition(type_name), record, record_size);
}

std::int32_t VT_TYPE_ParseDefinition(const char* text, const char* definition, void* record,
                                     std::size_t record_size) {
    CompiledType type;
    const std::int32_t code = Compile(definition, &type);
    if (code != VT_TYPE_OK) {
        // Parsing and formatting fold a text letter without its width into a definition error;
        // packing, unpacking and SizeOf keep the two apart.
        return code == VT_TYPE_ERROR_NO_WIDTH ? VT_TYPE_ERROR_DEFINITION : code;
    }
    // The record must hold the unpacked layout; the packed size plays no part here.
    if (record == nullptr || record_size < type.layout.size) {
        return VT_TYPE_ERROR_BUFFER;
    }
    // Parsed into a copy that hooks can inspect, so that the record changes only on success.
    auto* bytes = static_cast<std::uint8_t*>(record);
    // The scratch starts as the record's bytes, so bytes no field covers keep their old values and
    // hooks see the fields parsed before them.
    std::vector<std::uint8_t> scratch(bytes, bytes + type.layout.size);
    // A null text is read as an empty one.
    const char* cursor = text == nullptr ? "" : text;
    for (const Field& field : type.fields) {
        if (const std::int32_t result = ParseField(field, cursor, scratch.data());
            result != VT_TYPE_OK) {
            return result;
        }
    }
    // Trailing blanks are allowed; any other leftover text fails the whole parse and leaves the
    // record as it was.
    SkipBlanks(cursor);
    if (*cursor != '\0') {
        return VT_TYPE_ERROR_MISMATCH;
    }
    std::copy(scratch.begin(), scratch.end(), bytes);
    return VT_TYPE_OK;
}

std::int32_t VT_TYPE_ToString(char* text, std::size_t text_size, const char* type_name,
                              const void* record, std::size_t record_size) {
    return VT_TYPE_DefinitionToString(text, text_size, VT_TYPE_Definition(type_name), record,
                                      record_size);
}

std::int32_t VT_TYPE_DefinitionToString(char* text, std::size_t text_size, const char* definition,
                                        const void* record, std::size_t record_size) {
    // Output is empty even when compiling or the argument checks fail.
    if (text != nullptr && text_size > 0) {
        text[0] = '\0';
    }
    CompiledType type;
    const std::int32_t code = Compile(definition, &type);
    if (code != VT_TYPE_OK) {
        return code == VT_TYPE_ERROR_NO_WIDTH ? VT_TYPE_ERROR_DEFINITION : code;
    }
    if (text == nullptr || text_size == 0 || record == nullptr || record_size < type.layout.size) {
        return VT_TYPE_ERROR_BUFFER;
    }
    vantor::BoundedText out(text, text_size);
    // Each field writes a blank before its value, so the output starts with one: S{n;s4} holding
    // 12 and "ab" gives ' 12 "ab"'.
    for (const Field& field : type.fields) {
        FormatField(out, field, static_cast<const std::uint8_t*>(record));
    }
    // BUFFER reports that the text did not fit; the text is finished either way.
    const bool overflowed = out.Overflowed();
    out.Finish();
    return overflowed ? VT_TYPE_ERROR_BUFFER : VT_TYPE_OK;
}

std::int32_t VT_TYPE_Pack(const char* definition, void* packed, std::size_t packed_size,
                          const void* unpacked, std::size_t unpacked_size, bool swap) {
    CompiledType type;
    if (const std::int32_t code = Compile(definition, &type); code != VT_TYPE_OK) {
        return code;
    }
    // Packing reads the unpacked offsets and writes the packed ones.
    return CopyFields(type, {static_cast<std::uint8_t*>(packed), packed_size, 0},
                      {static_cast<const std::uint8_t*>(unpacked), unpacked_size, 0}, swap, true);
}

std::int32_t VT_TYPE_Unpack(const char* definition, const void* packed, std::size_t packed_size,
                            void* unpacked, std::size_t unpacked_size, bool swap) {
    CompiledType type;
    if (const std::int32_t code = Compile(definition, &type); code != VT_TYPE_OK) {
        return code;
    }
    return CopyFields(type, {static_cast<std::uint8_t*>(unpacked), unpacked_size, 0},
                      {static_cast<const std::uint8_t*>(packed), packed_size, 0}, swap, false);
}

std::int32_t VT_TYPE_SizeOfPacked(const char* definition) {
    return SizeOf(definition, true);
}

std::int32_t VT_TYPE_SizeOfUnpacked(const char* definition) {
    return SizeOf(definition, false);
}

// 0 for any definition that does not compile.
std::int32_t VT_TYPE_AlignmentOfUnpacked(const char* definition) {
    CompiledType type;
    if (Compile(definition, &type) != VT_TYPE_OK) {
        return 0;
    }
    return static_cast<std::int32_t>(type.layout.alignment);
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters of a member name and of a named type's name.
bool IsNameCharacter(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

void SkipBlanks(const char*& cursor) {
    while (IsBlank(*cursor)) {
        ++cursor;
    }
}

// Example: AlignUp(5, 4) is 8 and AlignUp(8, 4) stays 8; alignment is always at least 1.
std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Linear search of the letter table; nullptr for a character that no row has.
const LetterRow* FindLetter(char letter) {
    for (const LetterRow& row : kLetters) {
        if (row.letter == letter) {
            return &row;
        }
    }
    return nullptr;
}

// Reads a decimal integer of either sign within -2^31..2^32-1; false when there is none.
bool ReadInteger(const char*& cursor, std::int64_t* value) {
    std::int32_t signed_value = 0;
    std::uint32_t unsigned_value = 0;
    // Signed is tried first, and unsigned only when signed fails.
    if (VT_PARSE_Long(&cursor, &signed_value)) {
        *value = signed_value;
        return true;
    }
    if (VT_PARSE_ULong(&cursor, &unsigned_value)) {
        *value = unsigned_value;
        return true;
    }
    return false;
}

// A limit is a number right after the letter (the maximum) or after blanks behind the maximum
// (the minimum); anything else ends the element.
bool StartsLimit(char c, bool real) {
    return IsDigit(c) || c == '-' || c == '+' || (real && c == '.');
}

bool ReadLimit(const char*& cursor, double* limit) {
    return VT_PARSE_Double(&cursor, limit);
}

bool ReadLimit(const char*& cursor, std::int64_t* limit) {
    return ReadInteger(cursor, limit);
}

// Reads the optional maximum into limits[0] and minimum into limits[1], which hold the type's own
// range on entry. False for a malformed limit.
template <typename T>
bool ReadLimits(const char*& cursor, bool real, T (&limits)[2]) {
    if (!StartsLimit(*cursor, real)) {
        return true;
    }
    if (!ReadLimit(cursor, &limits[0])) {
        return false;
    }
    // The minimum is looked for past blanks; with no blank right after the maximum the element
    // ends there: 'l100 -5' gives maximum 100 and minimum -5, 'l100' only the maximum.
    const char* after = cursor;
    SkipBlanks(after);
    if (after == cursor || !StartsLimit(*after, real)) {
        return true;
    }
    if (!ReadLimit(after, &limits[1])) {
        return false;
    }
    // The cursor moves past the blanks only when a minimum was read, so blanks before a following
    // ';' or '}' stay for the caller.
    cursor = after;
    return true;
}

std::int32_t Compile(const char* definition, CompiledType* type) {
    // A null definition reports ERROR_ENDED, as an empty one does from Element.
    if (definition == nullptr) {
        return VT_TYPE_ERROR_ENDED;
    }
    const char* cursor = definition;
    SkipBlanks(cursor);
    Compiler compiler(&type->fields);
    if (const std::int32_t code = compiler.Element(cursor, 0, &type->layout); code != VT_TYPE_OK) {
        return code;
    }
    SkipBlanks(cursor);
    // The whole definition must be a single element; any text after it is a definition error.
    return *cursor == '\0' ? VT_TYPE_OK : VT_TYPE_ERROR_DEFINITION;
}

std::int32_t Compiler::Element(const char*& cursor, int depth, Layout* layout) {
    if (depth > kMaxDepth) {
        return VT_TYPE_ERROR_DEFINITION;
    }
    // An optional member name: "Name=" before the definition.
    const char* name_end = cursor;
    while (IsNameCharacter(*name_end)) {
        ++name_end;
    }
    if (name_end != cursor && *name_end == '=') {
        cursor = name_end + 1;
    }
    if (*cursor == '\0') {
        return VT_TYPE_ERROR_ENDED;
    }
    const LetterRow* row = FindLetter(*cursor);
    if (row == nullptr) {
        return VT_TYPE_ERROR_DEFINITION;
    }
    ++cursor;
    switch (row->kind) {
        case Kind::Structure:
            return Structure(cursor, depth, layout);
        case Kind::Named:
            return Named(cursor, depth, layout);
        case Kind::Hook:
            return Hook(cursor, layout);
        case Kind::Identifier:
        case Kind::Quoted:
            return Text(*row, cursor, layout);
        case Kind::Pointer:
            // A pointer takes no width or limits from the text.
            return Simple({.row = row, .width = row->width}, layout);
        default:
            return Number(*row, cursor, layout);
    }
}

std::int32_t Compiler::Structure(const char*& cursor, int depth, Layout* layout) {
    if (*cursor != '{') {
        return *cursor == '\0' ? VT_TYPE_ERROR_ENDED : VT_TYPE_ERROR_DEFINITION;
    }
    ++cursor;
    Layout whole;
    for (;;) {
        SkipBlanks(cursor);
        // Marks where this member's fields begin, so Place moves only them.
        const std::size_t first = fields_.size();
        Layout member;
        if (const std::int32_t code = Element(cursor, depth + 1, &member); code != VT_TYPE_OK) {
            return code;
        }
        // Example: for S{c;l}, c sits at 0 and l at AlignUp(1, 4) = 4 in the unpacked layout, but
        // at 1 in the packed one.
        const std::size_t offset = AlignUp(whole.size, member.alignment);
        // Tested this way round so that the sum itself cannot overflow.
        if (offset > kMaxLayoutSize || member.size > kMaxLayoutSize - offset) {
            return VT_TYPE_ERROR_DEFINITION;
        }
        Place(first, offset, whole.packed_size);
        if (member.is_hook) {
            // The hook is its member's only field; its distance from the structure's start is the
            // unpacked bytes before it, padding of earlier members included.
            fields_[first].checked_length = offset;
        }
        whole.size = offset + member.size;
        whole.packed_size += member.packed_size;
        whole.alignment = std::max(whole.alignment, member.alignment);
        SkipBlanks(cursor);
        if (*cursor == '}') {
            ++cursor;
            break;
        }
        if (*cursor != ';') {
            return *cursor == '\0' ? VT_TYPE_ERROR_ENDED : VT_TYPE_ERROR_DEFINITION;
        }
        ++cursor;
    }
    // Tail padding to the largest alignment: S{l;c} takes 8 bytes unpacked but 5 packed.
    whole.size = AlignUp(whole.size, whole.alignment);
    if (whole.size > kMaxLayoutSize) {
        return VT_TYPE_ERROR_DEFINITION;
    }
    *layout = whole;
    return VT_TYPE_OK;
}

std::int32_t Compiler::Named(const char*& cursor, int depth, Layout* layout) {
    // The named type's definition is compiled as if written here, and its fields join this type's
    // list.
    const char* definition = VT_TYPE_Definition(cursor);
    // An empty definition ends compiling with ERROR_ENDED.
    if (*definition == '\0') {
        return VT_TYPE_ERROR_ENDED;
    }
    // Skips the name in the outer definition once it has been looked up.
    while (IsNameCharacter(*cursor)) {
        ++cursor;
    }
    if (const std::int32_t code = Element(definition, depth + 1, layout); code != VT_TYPE_OK) {
        return code;
    }
    SkipBlanks(definition);
    // A named definition must be a single element with nothing after it.
    return *definition == '\0' ? VT_TYPE_OK : VT_TYPE_ERROR_DEFINITION;
}

std::int32_t Compiler::Hook(const char*& cursor, Layout* layout) {
    std::uint32_t number = 0;
    // A digit must follow F directly.
    if (!IsDigit(*cursor) || !VT_PARSE_ULong(&cursor, &number)) {
        return VT_TYPE_ERROR_DEFINITION;
    }
    // Only numbers listed in kHooks are accepted; any other is a definition error.
    for (const HookRow& row : kHooks) {
        if (row.number == number) {
            fields_.push_back({.row = FindLetter('F'), .hook = row.check});
            *layout = Layout{.is_hook = true};
            return VT_TYPE_OK;
        }
    }
    return VT_TYPE_ERROR_DEFINITION;
}

std::int32_t Compiler::Text(const LetterRow& row, const char*& cursor, Layout* layout) {
    std::uint32_t width = 0;
    // A text letter needs its width right after it: 'a' alone gives ERROR_NO_WIDTH, 'a0' a
    // definition error.
    if (!IsDigit(*cursor)) {
        return VT_TYPE_ERROR_NO_WIDTH;
    }
    if (!VT_PARSE_ULong(&cursor, &width) || width == 0) {
        return VT_TYPE_ERROR_DEFINITION;
    }
    std::uint32_t minimum = 0;
    const char* after = cursor;
    SkipBlanks(after);
    // An optional minimum length follows after blanks: 'a8 2' takes 2 to 8 characters; a minimum
    // above the width is an error.
    if (IsDigit(*after)) {
        if (!VT_PARSE_ULong(&after, &minimum) || minimum > width) {
            return VT_TYPE_ERROR_DEFINITION;
        }
        cursor = after;
    }
    return Simple({.row = &row, .width = width, .text_minimum = minimum}, layout);
}

std::int32_t Compiler::Number(const LetterRow& row, const char*& cursor, Layout* layout) {
    Field field{.row = &row, .width = row.width};
    if (row.kind == Kind::Real) {
        // A real field's own range is its type's largest finite value in each direction, so e, f
        // and g reject limits beyond the float range.
        const double own = row.width == sizeof(float) ? std::numeric_limits<float>::max()
                                                      : std::numeric_limits<double>::max();
        double limits[2] = {own, -own};
        if (!ReadLimits(cursor, true, limits) || limits[1] < -own || limits[0] > own ||
            limits[1] > limits[0]) {
            return VT_TYPE_ERROR_DEFINITION;
        }
        field.real_highest = limits[0];
        field.real_lowest = limits[1];
    } else {
        // The full range of the width, signed or unsigned (c as a signed character).
        const int bits = 8 * row.width;
        const bool is_signed = row.kind == Kind::Signed || row.kind == Kind::Character;
        // Example: i (2 bytes, signed) gives -32768..32767, and m (4 bytes, unsigned) gives
        // 0..4294967295, which still fits int64.
        const std::int64_t own_lowest = is_signed ? -(std::int64_t{1} << (bits - 1)) : 0;
        const std::int64_t own_highest = (std::int64_t{1} << (is_signed ? bits - 1 : bits)) - 1;
        std::int64_t limits[2] = {own_highest, own_lowest};
        // Limits outside the own range, or a minimum above the maximum, are rejected: 'k300'
        // fails, while 'k200 10' keeps 10..200.
        if (!ReadLimits(cursor, false, limits) || limits[1] < own_lowest ||
            limits[0] > own_highest || limits[1] > limits[0]) {
            return VT_TYPE_ERROR_DEFINITION;
        }
        field.highest = limits[0];
        field.lowest = limits[1];
    }
    return Simple(field, layout);
}

// Appends one field at offset 0 of its own layout.
std::int32_t Compiler::Simple(const Field& field, Layout* layout) {
    // Only the widths of a and s come from the definition; they are bounded like every other
    // layout size.
    if (field.width > kMaxLayoutSize) {
        return VT_TYPE_ERROR_DEFINITION;
    }
    fields_.push_back(field);
    // Text is a byte array and needs no alignment; numbers and pointers are aligned to their own
    // width.
    const bool byte_aligned =
        field.row->kind == Kind::Identifier || field.row->kind == Kind::Quoted;
    *layout = Layout{.size = field.width,
                     .packed_size = field.width,
                     .alignment = byte_aligned ? 1 : field.width};
    return VT_TYPE_OK;
}

// Moves the fields from `first` on by the element's place in its structure.
void Compiler::Place(std::size_t first, std::size_t offset, std::size_t packed_offset) {
    // A member's offsets are relative to the member until its structure adds the member's place,
    // so nested structures add theirs level by level.
    for (std::size_t i = first; i < fields_.size(); ++i) {
        fields_[i].offset += offset;
        fields_[i].packed_offset += packed_offset;
    }
}

}  // namespace

namespace {

// Little-endian host: the low bytes of a value are its first bytes in memory.
std::uint64_t LoadUnsigned(const std::uint8_t* at, std::size_t width) {
    std::uint64_t value = 0;
    std::memcpy(&value, at, width);
    return value;
}

std::int64_t LoadSigned(const std::uint8_t* at, std::size_t width) {
    const std::uint64_t value = LoadUnsigned(at, width);
    // Sign extension: the value is shifted to the top bits and shifted back arithmetically, so for
    // width 1 the byte 0xFF becomes -1.
    const unsigned unused_bits = 64 - 8 * static_cast<unsigned>(width);
    return static_cast<std::int64_t>(value << unused_bits) >> unused_bits;
}

// Writes the low width bytes of the value's two's-complement form.
void StoreInteger(std::uint8_t* at, std::int64_t value, std::size_t width) {
    const auto bits = static_cast<std::uint64_t>(value);
    std::memcpy(at, &bits, width);
}

double LoadReal(const std::uint8_t* at, std::size_t width) {
    if (width == sizeof(float)) {
        float value = 0.0F;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    double value = 0.0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void StoreReal(std::uint8_t* at, double value, std::size_t width) {
    if (width == sizeof(float)) {
        // In range: the limits of a single-precision field never exceed the float range.
        const auto single = static_cast<float>(value);
        std::memcpy(at, &single, sizeof single);
    } else {
        std::memcpy(at, &value, sizeof value);
    }
}

// Identifier values also accept '@'.
bool IsIdentifierValue(char c) {
    return IsNameCharacter(c) || c == '@';
}

// A value must be followed by a blank or the end of the text.
std::int32_t Separated(const char* cursor) {
    return *cursor == '\0' || IsBlank(*cursor) ? VT_TYPE_OK : VT_TYPE_ERROR_MISMATCH;
}

std::int32_t ParseIdentifier(const Field& field, const char*& cursor, std::uint8_t* at) {
    std::size_t length = 0;
    // All identifier characters are read and only then counted, so 'abc' for a2 is a limit error,
    // not a cut value.
    while (IsIdentifierValue(cursor[length])) {
        ++length;
    }
    if (length > field.width || length < field.text_minimum) {
        return VT_TYPE_ERROR_LIMITS;
    }
    // Zero fill ends a shorter text with a zero byte; a text of the full width has none.
    std::memset(at, 0, field.width);
    std::memcpy(at, cursor, length);
    cursor += length;
    return Separated(cursor);
}

std::int32_t ParseQuoted(const Field& field, const char*& cursor, std::uint8_t* at) {
    if (*cursor != '"') {
        return VT_TYPE_ERROR_MISMATCH;
    }
    // Counting pass: an escaped quote counts as one character, and the end is the first quote not
    // escaped.
    const char* end = cursor + 1;
    std::size_t length = 0;
    for (; *end != '\0' && *end != '"'; ++end, ++length) {
        if (end[0] == '\\' && end[1] == '"') {
            ++end;
        }
    }
    // An unclosed quote is reported as a definition error.
    if (*end != '"') {
        return VT_TYPE_ERROR_DEFINITION;
    }
    if (length > field.width || length < field.text_minimum) {
        return VT_TYPE_ERROR_LIMITS;
    }
    std::memset(at, 0, field.width);
    // Copies exactly the characters the counting pass counted, so at most width bytes are written.
    for (const char* p = cursor + 1; p != end; ++p) {
        if (p[0] == '\\' && p[1] == '"') {
            ++p;
        }
        *at++ = static_cast<std::uint8_t>(*p);
    }
    cursor = end + 1;
    return Separated(cursor);
}

std::int32_t ParseInteger(const Field& field, const char*& cursor, std::uint8_t* at) {
    std::int64_t value = 0;
    const Style style = field.row->style;
    // Fields u through z read their value as hexadecimal, the others as decimal.
    if (style == Style::Hex || style == Style::HexPrefixed) {
        std::uint32_t hex = 0;
        if (!VT_PARSE_Hex(&cursor, &hex)) {
            return VT_TYPE_ERROR_MISMATCH;
        }
        value = hex;
    } else if (!ReadInteger(cursor, &value)) {
        return VT_TYPE_ERROR_MISMATCH;
    }
    // Separation is checked before the limits, so '12x' is a mismatch, not a limit error.
    if (const std::int32_t code = Separated(cursor); code != VT_TYPE_OK) {
        return code;
    }
    // Example: a j field (-128..127) given 200 returns ERROR_LIMITS and writes nothing.
    if (value < field.lowest || value > field.highest) {
        return VT_TYPE_ERROR_LIMITS;
    }
    StoreInteger(at, value, field.width);
    return VT_TYPE_OK;
}

std::int32_t ParseReal(const Field& field, const char*& cursor, std::uint8_t* at) {
    double value = 0.0;
    if (!VT_PARSE_Double(&cursor, &value)) {
        return VT_TYPE_ERROR_MISMATCH;
    }
    if (const std::int32_t code = Separated(cursor); code != VT_TYPE_OK) {
        return code;
    }
    // Written negated so that a NaN, which fails both comparisons, is out of limits.
    if (!(value >= field.real_lowest && value <= field.real_highest)) {
        return VT_TYPE_ERROR_LIMITS;
    }
    StoreReal(at, value, field.width);
    return VT_TYPE_OK;
}

std::int32_t ParseField(const Field& field, const char*& cursor, std::uint8_t* record) {
    std::uint8_t* at = record + field.offset;
    // Hooks read no text; they check the scratch bytes of their structure parsed so far,
    // checked_length bytes from the structure's start.
    if (field.row->kind == Kind::Hook) {
        return field.hook(at - field.checked_length, field.checked_length) ? VT_TYPE_OK
                                                                           : VT_TYPE_ERROR_LIMITS;
    }
    // Blanks before every value are skipped, so values may be spaced by any number of blanks or
    // tabs.
    SkipBlanks(cursor);
    switch (field.row->kind) {
        case Kind::Character: {
            if (*cursor == '\0') {
                return VT_TYPE_ERROR_ENDED;
            }
            // Read as a signed character, matching the c range of -128..127 and its limits.
            const auto code = static_cast<signed char>(*cursor++);
            if (code < field.lowest || code > field.highest) {
                return VT_TYPE_ERROR_LIMITS;
            }
            *at = static_cast<std::uint8_t>(code);
            return Separated(cursor);
        }
        case Kind::Identifier:
            return ParseIdentifier(field, cursor, at);
        case Kind::Quoted:
            return ParseQuoted(field, cursor, at);
        case Kind::Real:
            return ParseReal(field, cursor, at);
        case Kind::Pointer: {
            // Stores the address of the rest of the text and consumes all of it, so any later
            // field sees the end of the text.
            const auto address = reinterpret_cast<std::uintptr_t>(cursor);
            std::memcpy(at, &address, sizeof address);
            cursor += std::strlen(cursor);
            return VT_TYPE_OK;
        }
        default:
            return ParseInteger(field, cursor, at);
    }
}

void PutText(vantor::BoundedText& out, const std::uint8_t* at, std::size_t width, bool quoted) {
    if (quoted) {
        out.Put('"');
    }
    // Stops at the first zero byte or after width bytes, since a text of the full width has no
    // terminator.
    for (std::size_t i = 0; i < width && at[i] != 0; ++i) {
        // Escaped so that the text reads back; the parser turns \" into a quote.
        if (quoted && at[i] == '"') {
            out.Put('\\');
        }
        out.Put(static_cast<char>(at[i]));
    }
    if (quoted) {
        out.Put('"');
    }
}

void PutInteger(vantor::BoundedText& out, const Field& field, const std::uint8_t* at) {
    char text[kNumberTextSize];
    const std::size_t width = field.width;
    switch (field.row->style) {
        case Style::Hex:
        case Style::HexPrefixed:
            // Asks for two hex digits per byte of the field.
            VT_FORMAT_Hex(text, static_cast<std::uint32_t>(LoadUnsigned(at, width)), sizeof text,
                          static_cast<std::uint32_t>(2 * width),
                          field.row->style == Style::HexPrefixed);
            break;
        default:
            if (field.row->kind == Kind::Signed) {
                VT_FORMAT_Long(text, static_cast<std::int32_t>(LoadSigned(at, width)), sizeof text);
            } else {
                const auto value = static_cast<std::uint32_t>(LoadUnsigned(at, width));
                // K pads a single digit with a leading zero: 7 is written as 07.
                if (field.row->style == Style::TwoDigits && value < 10) {
                    out.Put('0');
                }
                VT_FORMAT_ULong(text, value, sizeof text);
            }
            break;
    }
    out.Put(text);
}

void PutReal(vantor::BoundedText& out, const Field& field, const std::uint8_t* at) {
    const double value = LoadReal(at, field.width);
    char text[kNumberTextSize];
    // Only the G-format call writes through this cursor.
    char* end = text;
    switch (field.row->style) {
        case Style::SignedExp9:
            vantor::FormatDoubleSignedExponent(text, 9, value, sizeof text);
            break;
        case Style::PlainExp7:
            VT_FORMAT_DoubleToEFormat(text, 7, value, sizeof text);
            break;
        case Style::PlainExp14:
            VT_FORMAT_DoubleToEFormat(text, 14, value, sizeof text);
            break;
        case Style::SignedExp17:
            vantor::FormatDoubleSignedExponent(text, 17, value, sizeof text);
            break;
        default:
            VT_FORMAT_DoubleToGFormatQTRF(&end, value, field.row->style == Style::General7 ? 7 : 16,
                                          sizeof text);
            break;
    }
    out.Put(text);
}

void FormatField(vantor::BoundedText& out, const Field& field, const std::uint8_t* record) {
    const std::uint8_t* at = record + field.offset;
    // Hooks write nothing, not even the blank.
    if (field.row->kind == Kind::Hook) {
        return;
    }
    // Every value is preceded by one blank, which the parser skips when the text is read back.
    out.Put(' ');
    switch (field.row->kind) {
        case Kind::Character:
            out.Put(static_cast<char>(*at));
            break;
        case Kind::Identifier:
        case Kind::Quoted:
            PutText(out, at, field.width, field.row->kind == Kind::Quoted);
            break;
        case Kind::Real:
            PutReal(out, field, at);
            break;
        case Kind::Pointer:
            // A pointer is written as '*'; its address is not shown.
            out.Put('*');
            break;
        default:
            PutInteger(out, field, at);
            break;
    }
}

// Copies each field between the layouts: from the unpacked offsets to the packed ones when
// packing, the other way round when unpacking. Text bytes are never swapped.
std::int32_t CopyFields(const CompiledType& type, VtByteCursor destination,
                        VtConstByteCursor source, bool swap, bool packing) {
    // Example: S{c;l} needs 8 unpacked and 5 packed bytes, checked once for all fields.
    const std::size_t destination_needs = packing ? type.layout.packed_size : type.layout.size;
    const std::size_t source_needs = packing ? type.layout.size : type.layout.packed_size;
    if (destination.base == nullptr || source.base == nullptr ||
        destination.size < destination_needs || source.size < source_needs) {
        return VT_TYPE_ERROR_BUFFER;
    }
    for (const Field& field : type.fields) {
        const Kind kind = field.row->kind;
        if (kind == Kind::Hook) {
            continue;
        }
        destination.offset = packing ? field.packed_offset : field.offset;
        source.offset = packing ? field.offset : field.packed_offset;
        const bool text = kind == Kind::Identifier || kind == Kind::Quoted;
        // Cannot fail: both buffers were checked against the layout above.
        VT_PACK_CopyOfSimpleType(&destination, &source, swap && !text, field.width);
    }
    return VT_TYPE_OK;
}

std::int32_t SizeOf(const char* definition, bool packed) {
    CompiledType type;
    const std::int32_t code = Compile(definition, &type);
    if (code != VT_TYPE_OK) {
        // -2 for a text letter without its width, -1 for any other compile failure.
        return code == VT_TYPE_ERROR_NO_WIDTH ? -2 : -1;
    }
    return static_cast<std::int32_t>(packed ? type.layout.packed_size : type.layout.size);
}

// F0: the structure's first 4 bytes as a date (day, month, year), as in the "Date" type.
bool IsValidDate(const std::uint8_t* structure, std::size_t length) {
    VtDate date{};
    // The check fails when fewer bytes than a VtDate come before the hook.
    if (length < sizeof date) {
        return false;
    }
    std::memcpy(&date, structure, sizeof date);
    return VT_DATE_IsValid(&date);
}

bool AcceptAll(const std::uint8_t*, std::size_t) {
    return true;
}

}  // namespace
