// Type descriptors of the runtime library (VT_TYPE_): binary records described by short definition
// strings, with generic operations on them: parse a text of values into a record, format a record
// as text, pack a record into an alignment-free byte stream and back (optionally swapping the byte
// order), and compute sizes and alignment. Exported as part of the library; nothing in the
// firmware calls it.
//
// Definitions, one element each:
//   c                one character (1 byte)
//   aN [M]           identifier text of width N, at least M characters (N bytes)
//   sN [M]           quoted text of width N, at least M characters (N bytes)
//   j i l            signed decimal integer of 8, 16, 32 bits
//   k K              unsigned 8-bit decimal integer (K formats at least two digits)
//   n m              unsigned 16-, 32-bit decimal integer
//   u v w            unsigned 8-, 16-, 32-bit hexadecimal integer; x y z: the same with "0x"
//   e f g            single-precision float (4 bytes); d E G: double precision (8 bytes)
//   *                the rest of the value text, stored as a pointer to it (8 bytes, the width
//                    of a pointer on this 64-bit platform)
//   S{m1; m2; ...}   structure of members in order; a member is a definition, optionally
//                    preceded by "Name="; blanks after "{" and ";" and before ";" and "}" are
//                    ignored; at least one member
//   TName            the named type of the definition table
//   Fn               validation hook n (0 bytes), called while parsing with the bytes of its
//                    structure before it: F0 accepts a valid date, the first 4 bytes read as
//                    VtDate (31 February fails, as do fewer than 4 bytes); F1 and F2 accept
//                    every record; other numbers are unusable definitions
// Numeric letters (c and the integer and floating-point letters) take optional limits: the
// maximum, then after a blank the minimum, as decimal numbers right after the letter ("k31 1"
// allows 1..31). Without them the type's own range applies (c: -128..127 as the character's
// signed code; floating point: +-the largest finite value of its precision).
//
// Unpacked layout: each field at the next multiple of its alignment (its width; texts and
// characters 1), a structure aligned to its largest member alignment and its size rounded up to
// it. Packed layout: the fields' bytes back to back.
//
// Value texts: values separated by blanks (space, tab) in definition order, a structure's members
// one after the other without braces; each value must be followed by a blank or the end.
// Numbers as read by vt_parse.h (hexadecimal letters with an optional "0x"); c takes the first
// character after the blanks itself; a takes letters, digits, "_" and "@"; s takes the text between
// double quotes, where \" stands for a quote (other backslashes are kept); * takes all the rest
// after the blanks. Text fields are zero-filled behind their text.
//
// Formatting writes each value after one blank (so the text begins with a blank): decimal without
// leading zeros (K at least two digits); hexadecimal upper case with 2, 4 or 8 digits, "0x" for
// x, y, z; c the character; a up to the width or the first zero; s the same between double quotes
// with \" for a quote (a text ending in a backslash does not read back); * an asterisk; e as
// "1.500000000E+00", f "1.5000000E0", d "1.50000000000000E0", E "1.50000000000000000E+000", g and
// G the general format of vt_format.h with 7 and 16 digits. Hooks write nothing.
//
// Every function is pure apart from the caller's buffers, may be called from any thread (not from
// interrupt context: it allocates working memory), and validates the whole definition before it
// touches a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Result codes of parsing, formatting, packing and unpacking.
inline constexpr std::int32_t VT_TYPE_OK = 0;
// The value text does not match: not a number, no opening quote, characters left over, or a
// value not followed by a blank or the end.
inline constexpr std::int32_t VT_TYPE_ERROR_MISMATCH = 1;
// A value out of its limits, a text too long or too short, or a hook that rejects the record.
inline constexpr std::int32_t VT_TYPE_ERROR_LIMITS = 2;
// The definition cannot be used (limits outside the type's range or minimum above maximum,
// missing or zero width, unknown letter or hook, malformed structure, nesting deeper than 16);
// also a quoted value without its closing quote.
inline constexpr std::int32_t VT_TYPE_ERROR_DEFINITION = 3;
// The definition or the value text ended early (a c value missing), or an unknown type name.
inline constexpr std::int32_t VT_TYPE_ERROR_ENDED = 4;
// Pack and unpack only: a text type without width (parse and format give 3 for it).
inline constexpr std::int32_t VT_TYPE_ERROR_NO_WIDTH = 5;
// A caller's buffer (record, text, packed bytes) is null or smaller than the layout needs.
inline constexpr std::int32_t VT_TYPE_ERROR_BUFFER = 6;

// One entry of the named type table: "Name=definition".
struct VtTypeDefinition {
    const char* text;
};

// Does nothing; kept for the library's start-up sequence.
void VT_TYPE_Initialize();

// The table of 54 named types, followed by an entry with an empty text. Constant, lives for the
// whole program.
const VtTypeDefinition* VT_TYPE_GetTablePtr();

// 54.
std::int32_t VT_TYPE_GetTableSize();

// The definition of the named type: the text after "Name=" in its table entry, or an empty text
// when there is none (or name is null). The name ends at the first "=", ";", "}", blank or the
// end, so a name can be looked up in place inside a definition; it must match a table name
// exactly ("Dat" finds nothing). The text is constant and lives for the whole program.
const char* VT_TYPE_Definition(const char* name);

// VT_TYPE_ParseDefinition with the named type's definition (an unknown name gives 4).
std::int32_t VT_TYPE_Parse(const char* text, const char* type_name, void* record,
                           std::size_t record_size);

// Parses the value text into the record (unpacked layout, record_size bytes owned by the caller).
// Leading and trailing blanks are allowed. Returns one of the codes above; the record changes only
// on success (0), and its padding bytes never. A * field points into text, which must outlive the
// record's use. A null text counts as empty.
std::int32_t VT_TYPE_ParseDefinition(const char* text, const char* definition, void* record,
                                     std::size_t record_size);

// VT_TYPE_DefinitionToString with the named type's definition (an unknown name gives 4).
std::int32_t VT_TYPE_ToString(char* text, std::size_t text_size, const char* type_name,
                              const void* record, std::size_t record_size);

// Formats the record (unpacked layout, record_size bytes) into text, a buffer of text_size bytes
// owned by the caller, terminator included. Returns 0, or 3, 4 or 6 (6 also when the text does
// not fit); on any error the text is empty (when text_size allows).
std::int32_t VT_TYPE_DefinitionToString(char* text, std::size_t text_size, const char* definition,
                                        const void* record, std::size_t record_size);

// Copies every field from the unpacked record (unpacked_size bytes) to the packed bytes
// (packed_size bytes, owned by the caller), byte-swapping numbers (not texts) when swap is set.
// Returns 0, or 3, 4, 5 or 6 with nothing written.
std::int32_t VT_TYPE_Pack(const char* definition, void* packed, std::size_t packed_size,
                          const void* unpacked, std::size_t unpacked_size, bool swap);

// The reverse copy, from packed_size packed bytes into the unpacked record (unpacked_size bytes,
// owned by the caller); padding bytes are left as they are. Codes as VT_TYPE_Pack.
std::int32_t VT_TYPE_Unpack(const char* definition, const void* packed, std::size_t packed_size,
                            void* unpacked, std::size_t unpacked_size, bool swap);

// Bytes of the packed and unpacked layouts; -2 for a text type without width, -1 for any other
// error (sizes above INT32_MAX included).
std::int32_t VT_TYPE_SizeOfPacked(const char* definition);
std::int32_t VT_TYPE_SizeOfUnpacked(const char* definition);

// Alignment of the unpacked layout in bytes (1, 2, 4 or 8); 0 on error.
std::int32_t VT_TYPE_AlignmentOfUnpacked(const char* definition);
