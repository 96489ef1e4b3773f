/*
 * Row helpers the set-up screens share: finding a row by id from any widget of its screen, showing
 * a text id or narrowed plain text, hiding, the drop-down, and the save question with its wait.
 * Each show or hide of a non-null widget ends in SetState, which writes the state byte when there
 * is one and raises UiRedrawRequest. AskSave swaps the caller's top screen for the question; after
 * a Yes, StartSaveWait starts the wait the question watches.
 */
#include "ui_setup_rows.h"

#include <charconv>

#include "app_confdata.h"
#include "app_timer.h"
#include "gui_dynamic_text.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_option_list.h"

namespace setup_rows {

// Searches from the screen's root, so a row is found from any widget on the screen; outside a
// screen only from's own subtree is searched.
MenuItemWidget* Row(WidgetHeader* from, std::uint32_t id) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    WidgetHeader* root = screen != nullptr ? &screen->header : from;
    return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(root, id));
}

ElementWidget* Label(WidgetHeader* from, std::uint32_t id) {
    return reinterpret_cast<ElementWidget*>(Row(from, id));
}

MenuItemWidget* AddRow(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                       WidgetHandlerFn handler, ItemFn refresh) {
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
}

std::uint16_t ShownText(const MenuItemWidget* item) {
    return item != nullptr && item->text_id != nullptr ? *item->text_id : 0;
}

void SetState(std::uint8_t* state, std::uint8_t value) {
    if (state != nullptr) {
        *state = value;
    }
    UiRedrawRequest = 1;
}

namespace {

// Rows and labels both carry optional text_id, text and state pointers; each is written only when
// bound, and the state becomes shown after the text is in place.
template <typename W>
void ShowWithText(W* widget, std::uint16_t text_id) {
    if (widget == nullptr) {
        return;
    }
    if (widget->text_id != nullptr) {
        *widget->text_id = text_id;
    }
    if (widget->text != nullptr) {
        GUI_SetText(widget->text, ITEM_TEXT_UNITS, text_id);
    }
    SetState(widget->state, ITEM_STATE_SHOWN);
}

// A text of a sign, a point or both and nothing else (what the number keyboard's sign and point
// keys leave without a digit).
bool NoDigits(const char* text) {
    const char* c = text;
    if (*c == '-' || *c == '+') {
        ++c;
    }
    if (*c == '.') {
        ++c;
    }
    // c != text rules out a text where nothing was skipped: "" and "5" give false, "-." skips two
    // characters and reaches the end, true, and "-5" stops at '5', false.
    return c != text && *c == '\0';
}

}  // namespace

void ShowText(MenuItemWidget* item, std::uint16_t text_id) {
    ShowWithText(item, text_id);
}

void ShowText(MenuItemWidget* item, std::uint16_t text_id, std::uint8_t flag) {
    if (item != nullptr && item->flag != nullptr) {
        *item->flag = flag;
    }
    ShowWithText(item, text_id);
}

void ShowLabel(ElementWidget* label, std::uint16_t text_id) {
    ShowWithText(label, text_id);
}

void ShowPlain(MenuItemWidget* item, const char* text) {
    if (item == nullptr) {
        return;
    }
    // Unset, so ShownText no longer reports the id the row showed before the plain text.
    if (item->text_id != nullptr) {
        *item->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (item->text != nullptr) {
        GUI_WidenText(item->text, ITEM_TEXT_UNITS, text);
    }
    SetState(item->state, ITEM_STATE_SHOWN);
}

void ReadPlain(const MenuItemWidget* item, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) {
        return;
    }
    std::size_t n = 0;
    if (item != nullptr && item->text != nullptr) {
        // Stops at a zero unit, at ITEM_TEXT_UNITS, or with one byte left for the terminator; with
        // capacity 1 only the terminator is written. A unit such as 0x2126 becomes '?'.
        for (; n + 1 < capacity && n < ITEM_TEXT_UNITS && item->text[n] != 0; ++n) {
            const char16_t unit = item->text[n];
            out[n] = unit < 256 ? static_cast<char>(unit) : '?';
        }
    }
    out[n] = '\0';
}

void Hide(MenuItemWidget* item) {
    if (item != nullptr) {
        SetState(item->state, ITEM_STATE_HIDDEN);
    }
}

void HideLabel(ElementWidget* label) {
    if (label != nullptr) {
        SetState(label->state, ITEM_STATE_HIDDEN);
    }
}

std::uint32_t OpenChoices(MenuItemWidget* item, const std::uint16_t* texts, std::uint8_t count) {
    // The option list reads count and texts from the shared ChoiceList, so it is filled just
    // before opening and holds the texts of the latest call.
    ChoiceList = {0, count, 0, texts};
    return UI_OptionList_OpenAtValue(item);
}

void RefreshScreen(WidgetHeader* from) {
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    if (screen == nullptr) {
        return;
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    screen->header.draw(&screen->header);
}

std::uint32_t RequestHandle(KeyboardRequest* request, std::uint32_t* handle) {
    // The stored handle is kept while it still resolves to this request; once released it is made
    // anew, so repeated calls take no further handle slots.
    const auto address = reinterpret_cast<std::uintptr_t>(request);
    if (UI_Handle_Resolve(*handle) != address) {
        *handle = UI_Handle_Make(address);
    }
    return *handle;
}

bool ParseNumber(const char16_t* text, float* out) {
    char narrow[32];
    std::size_t n = 0;
    // Trailing text is left to from_chars, which stops at it: "12.5 mV" reads as 12.5.
    while (text != nullptr && *text == u' ') {
        ++text;
    }
    for (; text != nullptr && text[n] != 0 && n + 1 < sizeof narrow; ++n) {
        narrow[n] = text[n] < 128 ? static_cast<char>(text[n]) : '?';
    }
    narrow[n] = '\0';
    // std::from_chars takes no leading '+', so it is skipped here: "+3" reads as 3.
    const char* first = narrow[0] == '+' ? narrow + 1 : narrow;
    float value = 0.0F;
    const auto [end, error] = std::from_chars(first, narrow + n, value);
    if (error == std::errc{} && end != first) {
        *out = value;
        return true;
    }
    // A sign and a point without a digit: the number keyboard's check read it as 0 and accepted
    // it where 0 lies in the range, so the field takes 0 as well.
    if (NoDigits(narrow)) {
        *out = 0.0F;
        return true;
    }
    return false;
}

std::uint32_t AskSave(ScreenWidget** top, const AppEvent* event, ItemFn yes, ItemFn no) {
    ScreenWidget* question = UI_Dialog_AskYesNoCancel(event, *top, yes, no, UI_Item_PostValueEvent);
    if (question == nullptr) {
        return 1;
    }
    *top = question;
    return 2;
}

void StartSaveWait() {
    // SettingsDirty first so the store takes up the change; the busy flag and UI_WaitTimer then
    // cover kSaveWaitTicks, 20 ticks of 10 ms or 200 ms in all.
    APP_CONFDATA_SetSettingsDirty(1);
    UiBusyFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, kSaveWaitTicks, 0, nullptr, 0);
}

}  // namespace setup_rows
