// Bounded text functions of the runtime library. Texts are terminated char arrays owned by the
// caller; `size` is the size in bytes of the buffer being written, terminator included, and
// nothing is written past it. Letter case means ASCII letters only (no locale). Pure functions:
// any thread or context.
#pragma once

#include <cstddef>
#include <cstdint>

// Alignment of `text` in its own buffer of `size` bytes to `width` characters, padding with blanks.
// A text at least `width` long stays unchanged. Returns the new length, or 0 with an empty text
// when the aligned text and its terminator do not fit the size. A text not terminated within the
// size is first cut to size - 1 characters. A null text or a size of 0 does nothing and returns 0.
//   AlignLeft:   blanks on the right up to the width.
//   AlignRight:  the text moved right, blanks on the left up to the width.
//   AlignCenter: the text moved right by half the missing width (an odd remainder is dropped),
//                blanks on the left only.
//   Align:       mode 0 left, 1 right, any other centre.
std::size_t VT_STRING_AlignLeft(char* text, std::size_t width, std::size_t size);
std::size_t VT_STRING_AlignRight(char* text, std::size_t width, std::size_t size);
std::size_t VT_STRING_AlignCenter(char* text, std::size_t width, std::size_t size);
std::size_t VT_STRING_Align(char* text, std::size_t width, std::int32_t mode, std::size_t size);

// Copies at most size - 1 characters of source and always terminates. A null source gives an empty
// text; a null destination or a size of 0 does nothing.
void VT_STRING_strncpymax(char* destination, const char* source, std::size_t size);

// Appends source so that the whole text has at most size - 1 characters; an existing text that is
// already longer (or not terminated within the size) is cut there. A null source only cuts; a null
// destination or a size of 0 does nothing.
void VT_STRING_strncatmax(char* destination, const char* source, std::size_t size);

// Copies source with a backslash before every double quote. Returns the length written, or 0 with
// an empty destination when the result and its terminator do not fit. A null source counts as an
// empty text; a null destination or a size of 0 writes nothing and returns 0.
std::size_t VT_STRING_AddBackslashToQuotes(char* destination, const char* source, std::size_t size);

// First position in text where pattern occurs, ignoring the case of ASCII letters; an empty
// pattern matches at the start. Returns null when there is none or an argument is null.
const char* VT_STRING_strcasestr(const char* text, const char* pattern);
