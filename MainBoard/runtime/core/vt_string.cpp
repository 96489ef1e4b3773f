/*
 * Bounded text helpers. Each entry first measures the caller's text with LengthWithin or
 * BoundedLength, so it never reads past the given size, then writes in place with memset and
 * memmove. The alignments share ShiftRightAndFill, and strncatmax reuses strncpymax on the tail of
 * the buffer.
 */
#include "vt_string.h"

#include <cstring>

#include "vt_format_private.h"

namespace {

std::size_t LengthWithin(const char* text, std::size_t limit);
std::size_t BoundedLength(char* text, std::size_t size);
std::size_t ShiftRightAndFill(char* text, std::size_t length, std::size_t shift, std::size_t size);
char LowerAscii(char c);

}  // namespace

std::size_t VT_STRING_AlignLeft(char* text, std::size_t width, std::size_t size) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    const std::size_t length = BoundedLength(text, size);
    if (length >= width) {
        return length;
    }
    // The padded text and its terminator need width + 1 bytes, so with size 8 a width of 8 does
    // not fit and the text is emptied. Example: "ab" with width 5 and size 8 gives "ab   " and
    // returns 5.
    if (width >= size) {
        text[0] = '\0';
        return 0;
    }
    std::memset(text + length, ' ', width - length);
    text[width] = '\0';
    return width;
}

std::size_t VT_STRING_AlignRight(char* text, std::size_t width, std::size_t size) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    const std::size_t length = BoundedLength(text, size);
    return length >= width ? length : ShiftRightAndFill(text, length, width - length, size);
}

std::size_t VT_STRING_AlignCenter(char* text, std::size_t width, std::size_t size) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    const std::size_t length = BoundedLength(text, size);
    // The shift is half the missing width, rounded down: "ab" at width 7 moves right by 2 and
    // becomes "  ab", length 4, with no blanks added on the right.
    return length >= width ? length : ShiftRightAndFill(text, length, (width - length) / 2, size);
}

std::size_t VT_STRING_Align(char* text, std::size_t width, std::int32_t mode, std::size_t size) {
    switch (mode) {
        case 0:
            return VT_STRING_AlignLeft(text, width, size);
        case 1:
            return VT_STRING_AlignRight(text, width, size);
        default:
            return VT_STRING_AlignCenter(text, width, size);
    }
}

void VT_STRING_strncpymax(char* destination, const char* source, std::size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    const std::size_t length = source == nullptr ? 0 : LengthWithin(source, size - 1);
    std::memmove(destination, source == nullptr ? "" : source, length);
    destination[length] = '\0';
}

void VT_STRING_strncatmax(char* destination, const char* source, std::size_t size) {
    if (destination == nullptr || size == 0) {
        return;
    }
    const std::size_t length = BoundedLength(destination, size);
    // BoundedLength leaves length at most size - 1, so the copy gets at least 1 byte, enough for
    // the terminator.
    VT_STRING_strncpymax(destination + length, source, size - length);
}

std::size_t VT_STRING_AddBackslashToQuotes(char* destination, const char* source,
                                           std::size_t size) {
    vantor::BoundedText out(destination, size);
    // The loop stops as soon as out reports overflow, so no more of source is read.
    for (const char* p = source == nullptr ? "" : source; *p != '\0' && !out.Overflowed(); ++p) {
        if (*p == '"') {
            out.Put('\\');
        }
        out.Put(*p);
    }
    return out.Finish();
}

const char* VT_STRING_strcasestr(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) {
        return nullptr;
    }
    for (const char* start = text;; ++start) {
        std::size_t i = 0;
        // A terminator in text lowers to '\0', which differs from any pattern character still to
        // match, so the comparison never reads past the end of text.
        while (pattern[i] != '\0' && LowerAscii(start[i]) == LowerAscii(pattern[i])) {
            ++i;
        }
        if (pattern[i] == '\0') {
            return start;
        }
        // The match is also tried at the terminator position, which is how an empty pattern
        // matches even an empty text.
        if (*start == '\0') {
            return nullptr;
        }
    }
}

namespace {

// Length of text, but at most limit; reads no further than limit characters.
std::size_t LengthWithin(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length] != '\0') {
        ++length;
    }
    return length;
}

// Length of text within its buffer; a text not terminated there is cut to size - 1 characters.
std::size_t BoundedLength(char* text, std::size_t size) {
    const std::size_t length = LengthWithin(text, size);
    if (length == size) {
        text[size - 1] = '\0';
        return size - 1;
    }
    return length;
}

// Moves the text right by shift and fills the gap with blanks; returns the new length, or 0 with
// an empty text when it does not fit the size.
std::size_t ShiftRightAndFill(char* text, std::size_t length, std::size_t shift, std::size_t size) {
    // Fitting needs length + shift + 1 <= size. For "ab" with width 5 and size 6, shift 3 < 6 - 2,
    // so the 3 bytes including the terminator move to offset 3 and the text becomes "   ab".
    if (shift >= size - length) {
        text[0] = '\0';
        return 0;
    }
    std::memmove(text + shift, text, length + 1);
    std::memset(text, ' ', shift);
    return length + shift;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace
