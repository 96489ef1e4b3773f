/*
 * Builds composed texts from text ids and inserts blanks so that the display can break message
 * lines. The path builders append each id's text through GUI_SetText at the running length.
 * UI_Text_WrapLinesFor first adds a blank after punctuation and then, for a long text, lets
 * BreakLongRuns split every line-long run without a blank. Both steps use InsertAt, which shifts
 * characters right and drops the last one when the buffer is full. The text stays terminated
 * within capacity throughout.
 */
#include "ui_text_helpers.h"

#include "app_clock.h"
#include "gui_dynamic_text.h"

namespace {

// Stops at capacity - 1 even without a terminator, so a caller can always write one at the result.
std::size_t Length(const char16_t* text, std::size_t capacity) {
    std::size_t n = 0;
    while (n + 1 < capacity && text[n] != 0) {
        ++n;
    }
    return n;
}

// Appends the text of id at buffer[length]; returns the new length.
std::size_t AppendId(char16_t* buffer, std::size_t capacity, std::size_t length, std::uint16_t id) {
    return length + GUI_SetText(buffer + length, capacity - length, id);
}

std::size_t AppendPath(char16_t* buffer, std::size_t capacity, std::size_t count,
                       const std::uint16_t* ids, bool skip_separator_after_empty) {
    // Starting from the buffer's current length lets both builders share this code: after
    // GUI_BuildTextPath empties the buffer it is 0, and for appending it is the existing text.
    std::size_t length = Length(buffer, capacity);
    buffer[length] = 0;
    std::uint16_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t id = ids[i];
        const bool skip =
            id == TEXT_ID_EMPTY ||
            (skip_separator_after_empty && id == TEXT_ID_SEPARATOR && previous == TEXT_ID_EMPTY);
        if (!skip) {
            length = AppendId(buffer, capacity, length, id);
        }
        // previous also records skipped ids, so only a separator directly after an empty id is
        // dropped: {A, EMPTY, SEPARATOR, B} gives A's text followed by B's text.
        previous = id;
    }
    return length;
}

// A blank at every forced break where a line of the language's length holds no blank (text is
// terminated at length).
void BreakLongRuns(char16_t* text, std::size_t capacity, std::size_t length, std::uint8_t language);

bool IsPunctuation(char16_t c) {
    switch (c) {
        case u',':
        case u';':
        case u'?':
        case u'!':
        case u':':
        case u'\uFF0C':
        case u'\u3002':
        case u'\uFF1F':
        case u'\uFF1B':
        case u'\uFF1A':
        case u'\u201D':
        case u'\uFF01':
            return true;
        default:
            return false;
    }
}

// Inserts c at position at of text (length units before); the last character falls off when the
// capacity is full. Returns the new length.
std::size_t InsertAt(char16_t* text, std::size_t capacity, std::size_t length, std::size_t at,
                     char16_t c) {
    // When the buffer is full, end stays at capacity - 1, so the last character is overwritten.
    // Example: capacity 5, "abcd", insert at 1 gives "a bc" with length 4.
    if (at + 1 >= capacity) {
        return length;
    }
    std::size_t end = length + 1 < capacity ? length + 1 : capacity - 1;
    for (std::size_t k = end; k > at; --k) {
        text[k] = text[k - 1];
    }
    text[at] = c;
    text[end] = 0;
    return end;
}

}  // namespace

std::size_t GUI_BuildTextPath(char16_t* buffer, std::size_t capacity, std::size_t count,
                              const std::uint16_t* ids) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    buffer[0] = 0;
    return ids == nullptr ? 0 : AppendPath(buffer, capacity, count, ids, true);
}

std::size_t GUI_AppendTextPath(char16_t* buffer, std::size_t capacity, std::size_t count,
                               const std::uint16_t* ids) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    if (ids == nullptr) {
        count = 0;
    }
    return AppendPath(buffer, capacity, count, ids, false);
}

std::size_t UI_Text_LineLength(std::uint8_t language) {
    return UI_Text_BreaksByCharacter(language) ? 11 : 23;
}

bool UI_Text_BreaksByCharacter(std::uint8_t language) {
    return language == 1 || language == 8 || language == 9;
}

void UI_Text_WrapLines(char16_t* text, std::size_t capacity) {
    const ClockSettings* settings = APP_CLOCK_GetSettings();
    UI_Text_WrapLinesFor(text, capacity, settings != nullptr ? settings->format : 0);
}

void UI_Text_WrapLinesFor(char16_t* text, std::size_t capacity, std::uint8_t language) {
    if (text == nullptr || capacity == 0) {
        return;
    }
    std::size_t length = Length(text, capacity);
    text[length] = 0;
    const std::size_t original = length;
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t next = text[i + 1];
        if (next == 0 || next == u' ') {
            continue;
        }
        // A '.' followed by another '.' gets no blank, so "..." stays together. ++i steps over the
        // inserted blank, so "a,b" becomes "a, b".
        if (IsPunctuation(text[i]) || (text[i] == u'.' && next != u'.')) {
            length = InsertAt(text, capacity, length, i + 1, u' ');
            ++i;
        }
    }
    // The length test uses the length before the punctuation blanks were added.
    if (original >= UI_Text_LineLength(language)) {
        BreakLongRuns(text, capacity, length, language);
    }
}

void UI_Text_BreakLongRunsFor(char16_t* text, std::size_t capacity, std::uint8_t language) {
    if (text == nullptr || capacity == 0) {
        return;
    }
    const std::size_t length = Length(text, capacity);
    text[length] = 0;
    if (length >= UI_Text_LineLength(language)) {
        BreakLongRuns(text, capacity, length, language);
    }
}

std::uint16_t UI_Text_PrepareField(char16_t* text, std::size_t capacity, std::uint16_t length,
                                   std::uint8_t language) {
    if (text == nullptr || capacity == 0 || !UI_Text_BreaksByCharacter(language)) {
        return length;
    }
    UI_Text_BreakLongRunsFor(text, capacity, language);
    return static_cast<std::uint16_t>(Length(text, capacity));
}

namespace {

void BreakLongRuns(char16_t* text, std::size_t capacity, std::size_t length,
                   std::uint8_t language) {
    const std::size_t line = UI_Text_LineLength(language);
    std::size_t start = 0;
    while (length - start >= line) {
        std::size_t blank = 0;
        for (std::size_t k = 1; k <= line; ++k) {
            if (text[start + k] == u' ') {
                blank = k;
            }
        }
        if (blank != 0) {
            start += blank;
            continue;
        }
        start += line;
        if (text[start] != 0 && text[start] != u' ') {
            const std::size_t before = length;
            length = InsertAt(text, capacity, length, start, u' ');
            // An unchanged length alone is not failure, because a full buffer still inserts and
            // drops its last unit. Only when no blank landed at start is the rest of the text left
            // as it is.
            if (length == before && text[start] != u' ') {
                return;  // no room left for the break
            }
        }
    }
}

}  // namespace
