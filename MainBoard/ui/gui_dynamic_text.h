// Texts by text id: the records of the page and text database (ids 0-4123) and the 31 run-time
// text buffers of DynamicTextTable (ids 0xFFFE down to 0xFFE0) that the screens and the settings
// fill with channel names, values and unit texts. Also the run-time texts the settings publish
// through AppSettingsServices.
//
// Threads: application task, display lock held (GUI_SetText reads the database through the
// shared lookup buffer). The settings hooks run where the settings load runs (the application
// task during start-up or in the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui_db_text_ids.h"  // TEXT_ID_EMPTY (601), TEXT_ID_SEPARATOR (602), ...

inline constexpr std::uint16_t TEXT_ID_DATABASE_LAST = 4123;
inline constexpr std::uint16_t TEXT_ID_DYNAMIC_FIRST = 0xFFE0;
inline constexpr std::uint16_t TEXT_ID_DYNAMIC_LAST = 0xFFFE;
// The channel label of channel c is the dynamic text TEXT_ID_CHANNEL_LABEL - c.
inline constexpr std::uint16_t TEXT_ID_CHANNEL_LABEL = 0xFFFD;

inline constexpr std::size_t GUI_DYNAMIC_TEXTS = 31;
inline constexpr std::size_t GUI_DYNAMIC_TEXT_UNITS = 64;  // terminator included

struct DynamicTextRow {
    std::uint16_t id;
    char16_t* buffer;  // GUI_DYNAMIC_TEXT_UNITS units
};
// Ids 0xFFFE down to 0xFFE0 in that order.
extern const DynamicTextRow DynamicTextTable[GUI_DYNAMIC_TEXTS];

// The buffer of a dynamic text id; none for any other id.
char16_t* GUI_GetDynamicText(std::uint16_t text_id);
// Writes the text of text_id into buffer (capacity units, terminator included; longer texts are
// cut): database ids through GUI_LookupText (a record without text gives an empty text), dynamic
// ids from their buffer. Any other id, a null buffer or capacity 0 leaves the buffer unchanged.
// Result: units written without the terminator.
std::size_t GUI_SetText(char16_t* buffer, std::size_t capacity, std::uint16_t text_id);
// Copies a terminated UTF-16 text into buffer, cut to capacity - 1 units and terminated.
std::size_t GUI_CopyText16(char16_t* buffer, std::size_t capacity, const char16_t* text);
// Widens a terminated 8-bit text (each byte one code point 0-255) into buffer, cut to
// capacity - 1 units and terminated.
std::size_t GUI_WidenText(char16_t* buffer, std::size_t capacity, const char* text);

// Settings hooks: channel c's label goes to dynamic text 0xFFFD - c (channels 0-5); a run-time
// text to its dynamic id. Other ids and null texts are ignored.
void UI_Text_PublishChannelLabel(std::uint8_t channel, const char* label);
void UI_Text_SetRuntimeText(std::uint16_t text_id, const char* text);
// Fills AppSettingsServices::publish_channel_label and set_runtime_text, keeping the other
// entries. Before the firmware starts.
void UI_Text_RegisterServices();
