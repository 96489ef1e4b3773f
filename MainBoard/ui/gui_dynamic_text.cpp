/*
 * Keeps GUI_DYNAMIC_TEXTS fixed UTF-16 buffers, each tied to one text id, and resolves any text id
 * to its text. GUI_SetText sends ids up to TEXT_ID_DATABASE_LAST to the database lookup and all
 * other ids to the dynamic table, which GUI_GetDynamicText searches linearly. Both copy helpers
 * cut at capacity - 1 units and always terminate. The settings hooks widen 8-bit texts into the
 * dynamic buffers, and UI_Text_RegisterServices installs them.
 */
#include "gui_dynamic_text.h"

#include "app_settings_services.h"
#include "gui_page.h"

namespace {

constexpr std::uint8_t kChannelLabels = 6;

char16_t g_buffers[GUI_DYNAMIC_TEXTS][GUI_DYNAMIC_TEXT_UNITS];

// Row k gets id TEXT_ID_DYNAMIC_LAST - k, so row 0 is 0xFFFE and row 30 is 0xFFE0. The buffer
// address is of static storage, which lets the row be constexpr.
constexpr DynamicTextRow MakeRow(std::size_t k) {
    return {static_cast<std::uint16_t>(TEXT_ID_DYNAMIC_LAST - k), g_buffers[k]};
}

}  // namespace

const DynamicTextRow DynamicTextTable[GUI_DYNAMIC_TEXTS] = {
    MakeRow(0),  MakeRow(1),  MakeRow(2),  MakeRow(3),  MakeRow(4),  MakeRow(5),  MakeRow(6),
    MakeRow(7),  MakeRow(8),  MakeRow(9),  MakeRow(10), MakeRow(11), MakeRow(12), MakeRow(13),
    MakeRow(14), MakeRow(15), MakeRow(16), MakeRow(17), MakeRow(18), MakeRow(19), MakeRow(20),
    MakeRow(21), MakeRow(22), MakeRow(23), MakeRow(24), MakeRow(25), MakeRow(26), MakeRow(27),
    MakeRow(28), MakeRow(29), MakeRow(30),
};

char16_t* GUI_GetDynamicText(std::uint16_t text_id) {
    for (const DynamicTextRow& row : DynamicTextTable) {
        if (row.id == text_id) {
            return row.buffer;
        }
    }
    return nullptr;
}

std::size_t GUI_SetText(char16_t* buffer, std::size_t capacity, std::uint16_t text_id) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    // A database record without text still writes an empty, terminated text. An id that is neither
    // database nor dynamic falls through to 0 and leaves the buffer untouched.
    if (text_id <= TEXT_ID_DATABASE_LAST) {
        const char16_t* text = GUI_LookupText(text_id);
        return GUI_CopyText16(buffer, capacity, text != nullptr ? text : u"");
    }
    if (const char16_t* text = GUI_GetDynamicText(text_id)) {
        return GUI_CopyText16(buffer, capacity, text);
    }
    return 0;
}

std::size_t GUI_CopyText16(char16_t* buffer, std::size_t capacity, const char16_t* text) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    std::size_t n = 0;
    // When the source is the destination buffer itself, nothing is copied: the loop only measures
    // it, cutting at capacity - 1 before terminating.
    if (text != buffer) {
        for (; text != nullptr && n + 1 < capacity && text[n] != 0; ++n) {
            buffer[n] = text[n];
        }
    } else {
        while (n + 1 < capacity && buffer[n] != 0) {
            ++n;
        }
    }
    buffer[n] = 0;
    return n;
}

std::size_t GUI_WidenText(char16_t* buffer, std::size_t capacity, const char* text) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    std::size_t n = 0;
    for (; text != nullptr && n + 1 < capacity && text[n] != 0; ++n) {
        // The byte goes through unsigned char so 0x80-0xFF become code points 0x0080-0x00FF
        // instead of being sign-extended.
        buffer[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
    }
    buffer[n] = 0;
    return n;
}

// Channel 0 maps to 0xFFFD and channel 5 to 0xFFF8, both inside the dynamic range, so the buffer
// lookup finds a row.
void UI_Text_PublishChannelLabel(std::uint8_t channel, const char* label) {
    if (channel < kChannelLabels && label != nullptr) {
        GUI_WidenText(
            GUI_GetDynamicText(static_cast<std::uint16_t>(TEXT_ID_CHANNEL_LABEL - channel)),
            GUI_DYNAMIC_TEXT_UNITS, label);
    }
}

void UI_Text_SetRuntimeText(std::uint16_t text_id, const char* text) {
    char16_t* buffer = GUI_GetDynamicText(text_id);
    if (buffer != nullptr && text != nullptr) {
        GUI_WidenText(buffer, GUI_DYNAMIC_TEXT_UNITS, text);
    }
}

// The services are read, changed and written back whole, so entries set by other modules stay as
// they were.
void UI_Text_RegisterServices() {
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.publish_channel_label = UI_Text_PublishChannelLabel;
    services.set_runtime_text = UI_Text_SetRuntimeText;
    APP_SETTINGS_SetServices(&services);
}
