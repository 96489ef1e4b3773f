// The texts of the message list screens (SCREEN_MESSAGES, SCREEN_MESSAGE_INFO,
// SCREEN_CLEAR_MESSAGE) built from one AlarmRecord of the message list (app_alarm.h): the value
// text beside a message, its severity (alarm or warning), the status icon and status text, the
// date line and the clear question's line.
//
// Records are stored (MAIN.bin history) and so are outside input: a kind above 1, a code beyond
// its kind's list or a source index beyond the source names gives an empty text, never an index
// past a table.
//
// Threads: application task, display lock held where a text is looked up in the database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_alarm.h"
#include "ui_db_text_ids.h"

// ---- Texts and limits -----------------------------------------------------------------------

inline constexpr std::uint16_t MSG_TEXT_BASE_KIND0 = TEXT_ID_MSG0_0;  // + code, codes 0-94
inline constexpr std::uint16_t MSG_TEXT_BASE_KIND1 = TEXT_ID_MSG1_0;  // + code, codes 0-88
inline constexpr std::uint8_t MSG_LAST_CODE_KIND0 = 94;
inline constexpr std::uint8_t MSG_LAST_CODE_KIND1 = 88;
inline constexpr std::uint16_t MSG_TEXT_SOURCE_BASE = TEXT_ID_MSG_SOURCE_0;  // + source index 0-25
inline constexpr std::uint8_t MSG_LAST_SOURCE = 25;
inline constexpr std::uint8_t MSG_NO_SOURCE = 255;                           // shows nothing
inline constexpr std::uint16_t MSG_TEXT_STATUS_BASE = TEXT_ID_MSG_STATUS_0;  // + MessageStatus
inline constexpr std::uint16_t MSG_TEXT_MICRO = TEXT_ID_PREFIX_MICRO;        // "µ"
inline constexpr std::uint16_t MSG_TEXT_NANO = TEXT_ID_PREFIX_NANO;          // "n"
inline constexpr std::size_t MSG_VALUE_UNITS = 24;  // value text buffer, terminator included

// Status icon values of the rows: 0 nothing, 1 alarm (picture 22), 2 warning (23), 3 solved
// (24), 255 hidden.
enum MessageIcon : std::uint8_t {
    MSG_ICON_NONE = 0,
    MSG_ICON_ALARM = 1,
    MSG_ICON_WARNING = 2,
    MSG_ICON_SOLVED = 3,
    MSG_ICON_HIDDEN = 255,
};

// Status text values of the info popup (text 2275 + value).
enum MessageStatus : std::uint8_t {
    MSG_STATUS_ALARM = 0,
    MSG_STATUS_ACK_ALARM = 1,
    MSG_STATUS_WARNING = 2,
    MSG_STATUS_ACK_WARNING = 3,
    MSG_STATUS_SOLVED = 4,
};

// ---- Tables ---------------------------------------------------------------------------------

// The offsets within a channel's block of 164 records whose messages are warnings; sorted.
inline constexpr std::size_t MSG_WARNING_OFFSETS = 65;
inline constexpr std::uint8_t MessageWarningOffsets[MSG_WARNING_OFFSETS] = {
    1,   2,   3,   4,   9,   10,  15,  16,  17,  18,  21,  22,  33,  34,  37,  38,  41,
    42,  45,  46,  60,  61,  62,  63,  68,  71,  72,  87,  88,  89,  90,  91,  92,  93,
    94,  95,  96,  97,  98,  104, 105, 108, 109, 110, 111, 122, 123, 128, 129, 135, 136,
    138, 139, 142, 143, 148, 149, 154, 155, 156, 157, 159, 161, 162, 163};

// One row of the value formats: the code, the decimals and the unit written after the number.
struct MessageValueFormat {
    std::uint8_t code;
    std::uint8_t decimals;
    char unit[11];
};
inline constexpr std::size_t MSG_VALUE_FORMATS = 28;
extern const MessageValueFormat MessageValueFormatTable[MSG_VALUE_FORMATS];

// ---- Functions ------------------------------------------------------------------------------

// The value in fixed-point notation with the decimals of the code's MessageValueFormatTable row
// (first match by code) followed directly by the row's unit. A code without a row gives an empty
// text. out holds capacity units (the caller's) and is always terminated.
void UI_ScreenMessages_FormatValue(char16_t* out, std::size_t capacity, float value,
                                   std::uint8_t code);
// The value with one decimal, then "µ" (text 2762) for codes 35, 36, 39 and 40, "n" (text 2763)
// for the others, then "A". Display lock held (database texts).
void UI_ScreenMessages_FormatCurrent(char16_t* out, std::size_t capacity, float value,
                                     std::uint8_t code);
// The value text of a record as the list rows show it: kind 0 codes 75-82 and kind 1 codes 49-52
// by the value table, kind 1 codes 35-42 as a current (codes 35, 36, 39, 40 with the value
// divided by 1000); anything else empty.
void UI_Message_ValueText(char16_t* out, std::size_t capacity, const AlarmRecord& record);

// The text id of the record's message: 2933 + code (kind 0), 3028 + code (kind 1); 0 for a kind
// above 1 or a code beyond its kind's list.
std::uint16_t UI_Message_TextId(std::uint8_t kind, std::uint8_t code);
// The text id of a source's name (3117 + index); 0 for 255 and for an index above 25.
std::uint16_t UI_Message_SourceTextId(std::uint8_t source);

// 1 when record (0-427) is a warning: channel x 164 + offset for a channel below channel_count
// and an offset of MessageWarningOffsets. 0 otherwise (device records are alarms).
std::uint8_t UI_Message_IsWarning(std::uint16_t record, std::uint8_t channel_count);
// The row icon: solved (state 3), else warning or alarm.
std::uint8_t UI_Message_IconOf(std::uint8_t state, bool warning);
// The status text value of a state (1 active, 2 acknowledged, 3 gone); false for another state
// (the status stays as it was).
bool UI_Message_StatusOf(std::uint8_t state, bool warning, std::uint8_t* status);

// The date line of a time stamp (seconds from 1998-01-01 00:00:00): "dd/Mon/yyyy hh:mm:ss". The
// calendar date is worked out here for every day number: the clock module only takes dates of
// 2008-2099, and the log holds older stamps (a clock never set starts in 1998). out holds
// out_size bytes; returns the length.
std::size_t UI_Message_DateLine(std::uint32_t stamp, char* out, std::size_t out_size);

// The message line of a record as the list rows and the information popup show it: the source
// name and a blank (a source with a name), then the message text (a code with a text). Display
// lock held (database texts). out holds capacity units, always terminated.
void UI_Message_Line(char16_t* out, std::size_t capacity, std::uint8_t source, std::uint8_t kind,
                     std::uint8_t code);

// The line under the clear question: a double quote, the source name and a blank (a source with
// a name), the message text (a code with a text), the value text, a closing double quote and a
// question mark. Display lock held (database texts). out holds capacity units, always
// terminated.
void UI_Message_ClearLine(char16_t* out, std::size_t capacity, std::uint8_t source,
                          std::uint8_t kind, std::uint8_t code, const char16_t* value_text);
