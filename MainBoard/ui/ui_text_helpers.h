// Composed captions and message texts prepared for the narrow message boxes: text paths built
// from several text ids, and the blank insertion that lets a page's text items break lines.
//
// Threads: application task, display lock held (database texts go through the shared lookup
// buffer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Empties buffer (capacity units, terminator included) and appends the texts of ids[0..count-1]
// in order: TEXT_ID_EMPTY is skipped; TEXT_ID_SEPARATOR is skipped right after TEXT_ID_EMPTY (an
// empty part leaves no doubled separator), else appended; database and dynamic ids append their
// text; other ids append nothing. What does not fit is cut; the result is always terminated.
// Nothing for a null buffer or capacity 0. Result: units in the buffer without the terminator.
std::size_t GUI_BuildTextPath(char16_t* buffer, std::size_t capacity, std::size_t count,
                              const std::uint16_t* ids);
// The same without emptying the buffer first and without the separator rule (every
// TEXT_ID_SEPARATOR is appended). count 0 leaves the buffer as it is.
std::size_t GUI_AppendTextPath(char16_t* buffer, std::size_t capacity, std::size_t count,
                               const std::uint16_t* ids);
inline std::size_t GUI_BuildTextPath(char16_t* buffer, std::size_t capacity,
                                     std::initializer_list<std::uint16_t> ids) {
    return GUI_BuildTextPath(buffer, capacity, ids.size(), ids.begin());
}
inline std::size_t GUI_AppendTextPath(char16_t* buffer, std::size_t capacity,
                                      std::initializer_list<std::uint16_t> ids) {
    return GUI_AppendTextPath(buffer, capacity, ids.size(), ids.begin());
}

// Line length of the message boxes: 11 characters for the display languages 1, 8 and 9
// (Chinese, Japanese, Korean), 23 for the others.
std::size_t UI_Text_LineLength(std::uint8_t language);
// Prepares text (terminated, capacity units with the terminator) in place for a message box:
// a blank after each of , ; ? ! : (and their full-width forms, U+201D, U+3002) and after a '.'
// that no other '.' follows, when the next character is neither a blank nor the end; then,
// for a text at least one line long, a blank at every forced break where a line of the
// configured display language's length holds no blank. Characters pushed past the capacity
// are cut; the text stays terminated. Nothing for a null text or capacity 0.
void UI_Text_WrapLines(char16_t* text, std::size_t capacity);
// The same with the language given (the configured one is the clock settings' display format).
void UI_Text_WrapLinesFor(char16_t* text, std::size_t capacity, std::uint8_t language);
// Only the forced breaks of UI_Text_WrapLinesFor, for a text that the code composes and the
// display wraps at blanks: a text at least one line long gets a blank at every forced break where
// a line of language's length holds no blank; nothing else changes (a number keeps its '.').
void UI_Text_BreakLongRunsFor(char16_t* text, std::size_t capacity, std::uint8_t language);
// True for the languages whose message lines are counted in the CJK face's characters (11).
bool UI_Text_BreaksByCharacter(std::uint8_t language);
// A variable field's text (length units in text, capacity units with the terminator) as the
// display wraps it: in a language whose lines are counted in CJK characters, with the forced
// breaks of UI_Text_BreakLongRunsFor, so that a message, prompt or note that the code filled
// breaks a CJK sentence without blanks inside its box whichever screen filled it; other languages
// break at their blanks as they stand. Result: the new length.
std::uint16_t UI_Text_PrepareField(char16_t* text, std::size_t capacity, std::uint16_t length,
                                   std::uint8_t language);
