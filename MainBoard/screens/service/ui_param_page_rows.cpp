/*
 * Helpers shared by the parameter pages' rows: drop-down lists filled from option lists, keyboard
 * edits through KeyboardRequestTable, and showing numbers and redrawing. The buffers in this file
 * are shared. g_texts belongs to whichever list was opened last, and each keyboard request row has
 * its own entry text and handle, indexed by its request code.
 */
#include "ui_param_page_rows.h"

#include "app_format.h"
#include "gui_dynamic_text.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_param_values.h"
#include "ui_setup_rows.h"

namespace {

// The texts of the list last opened; the drop-down reads them while it is open.
constexpr std::uint8_t kMaxEntries = 16;
std::uint16_t g_texts[kMaxEntries];

// The text the keyboard edits, per request row (up to 12 characters and the terminator).
constexpr std::size_t kEditUnits = 16;
// Indexed by request code, so every code passed in must be below UI_KEYBOARD_REQUEST_ROWS.
char16_t g_entries[UI_KEYBOARD_REQUEST_ROWS][kEditUnits];
std::uint32_t g_handles[UI_KEYBOARD_REQUEST_ROWS];

}  // namespace

std::uint32_t UI_ParamChoice_Open(MenuItemWidget* item, std::uint8_t list, std::uint8_t count) {
    // A list longer than the buffer is cut to its first kMaxEntries entries.
    if (count > kMaxEntries) {
        count = kMaxEntries;
    }
    for (std::uint8_t v = 0; v < count; ++v) {
        g_texts[v] = UI_OptionList_TextOf(list, v);
    }
    return setup_rows::OpenChoices(item, g_texts, count);
}

std::uint8_t UI_ParamChoice_ValueOf(std::uint8_t list, std::uint8_t count, std::uint16_t text_id) {
    for (std::uint8_t v = 0; v < count; ++v) {
        if (UI_OptionList_TextOf(list, v) == text_id) {
            return v;
        }
    }
    // A text not found among the first count entries gives 0, so the caller stores the first
    // value.
    return 0;
}

std::uint32_t UI_ParamKeyboard_Open(MenuItemWidget* item, std::uint8_t code) {
    KeyboardRequest& request = KeyboardRequestTable[code];
    char16_t* entry = g_entries[code];
    // The entry starts as the row's current text, or as an empty text when the row has none.
    GUI_CopyText16(entry, kEditUnits, item->text != nullptr ? item->text : u"");
    request.item = item->header.id;
    request.value = entry;
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0,
                      setup_rows::RequestHandle(&request, &g_handles[code])});
    return 1;
}

const char16_t* UI_ParamKeyboard_Entry(std::uint8_t code) {
    return g_entries[code];
}

bool UI_ParamKeyboard_Number(std::uint8_t code, std::uint8_t decimals, float* value) {
    double typed = 0.0;
    // An entry that holds no number returns false and leaves *value untouched.
    if (!UI_ParamValue_Parse(g_entries[code], &typed)) {
        return false;
    }
    *value = UI_ParamValue_Round(typed, decimals);
    return true;
}

void UI_ParamRow_ShowNumber(MenuItemWidget* item, double value, std::uint8_t decimals) {
    char text[32];
    // A failed format shows an empty text instead of whatever the buffer held.
    if (APP_FORMAT_FixedDouble(value, decimals, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    setup_rows::ShowPlain(item, text);
}

void UI_ParamRow_Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}
