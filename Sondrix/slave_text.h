// Readers of the sensor texts, independent of the locale: hexadecimal numbers as the image texts
// hold them, and the sections of the reply texts. Pure; any thread.
//
// Image text: numbers read one after another by the shared reader of hex_number.h; byte i of the
// image is the low 8 bits of the i-th number.
//
// Reply text: sections, each a header "%TTTT%NNN%" (percent signs at positions 0, 5 and 9, TTTT
// the tag, NNN the byte count as three decimal digits) followed by its bytes, each a pair of
// adjacent hexadecimal digits of either case; any other character, a lone digit included, is
// skipped singly. A section ends when its count is reached or the text ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Fills image from byte 0 with the numbers of text until no further number can be read, image is
// full, or as many numbers as text has characters were read. Result: the count of numbers read.
std::size_t SLAVE_TEXT_ReadImage(std::string_view text, std::span<std::uint8_t> image);

// Appends every byte of image as two lower-case hexadecimal digits and a blank ("01 ff 7e ").
// out must hold 3 x image.size() characters. Result: characters written.
std::size_t SLAVE_TEXT_WriteImage(std::span<const std::uint8_t> image, std::span<char> out);

// True when text[pos] begins a "%TTTT%NNN%" header; *tag gets its four characters and *count
// its decimal count.
bool SLAVE_TEXT_IsSectionHeader(std::string_view text, std::size_t pos, std::string_view* tag,
                                std::uint16_t* count);

// Collects up to want bytes from hexadecimal digit pairs from text[*pos] on, skipping any other
// character singly, into out (only the first out.size() bytes are stored; the others are still
// read past). *pos ends behind the last pair taken or at the end of the text. Result: the bytes
// collected (at most want).
std::size_t SLAVE_TEXT_CollectHexPairs(std::string_view text, std::size_t* pos, std::size_t want,
                                       std::span<std::uint8_t> out);

// One section of a reply text as SLAVE_TEXT_NextSection finds it.
struct SlaveTextSection {
    std::string_view tag;
    std::uint16_t count = 0;    // the header's count
    std::size_t collected = 0;  // bytes the text held for it (at most count)
};

// Finds the next header at or behind *pos and collects its bytes into out (as
// SLAVE_TEXT_CollectHexPairs). True with *section filled and *pos behind its bytes; false when no
// header is left (*pos at the end).
bool SLAVE_TEXT_NextSection(std::string_view text, std::size_t* pos, SlaveTextSection* section,
                            std::span<std::uint8_t> out);
