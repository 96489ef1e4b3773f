/*
 * Drives two screens around the custom key: a set-up that edits UiEditCopies.custom_key through a
 * drop-down of function texts, and a trend choice that forwards to the home menu's trend keys.
 * Init fills UiCustomKeyChoices from the logger and PID modes, the choice handler maps a chosen
 * text back to a function code, and closing goes through AskSave to ApplyChanges or
 * DiscardChanges, which both write the value everywhere via SetAll. The trend choice adds buttons
 * only for value lines with a measurement, and finds the home menu screen by walking its parent
 * chain for the id given as argument.
 */
#include "ui_screen_custom_key.h"

#include <iterator>

#include "app_confdata.h"
#include "app_log.h"
#include "app_pid.h"
#include "app_relay.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_screen_home_keys.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_value_field.h"

using namespace setup_rows;

namespace {

// Stored function parameter, read and written as one byte.
constexpr std::uint32_t kParamCustomKey = 369;
constexpr std::uint16_t kVarCustomKeyShown = 319;
constexpr std::uint8_t kLoggerModeDataLog = 2;
constexpr std::uint8_t kPidManual = 1;
// Home menu trend keys are 4153 + k, matched to buttons WID_TREND_CHOICE_FIRST + k.
constexpr std::uint32_t kTrendKeyFirst = 4153;
constexpr std::uint32_t kValueFieldCount = 4;
constexpr std::uint32_t kTrendBackKey = WID_HOME_KEY;

// Values are option list codes; the choice handler accepts nothing above kInfo.
enum CustomKeyFunction : std::uint8_t {
    kFav = 0,
    kLockScreen = 1,
    kTrend = 2,
    kMessages = 3,
    kDataLog = 4,
    kPid = 5,
    kInfo = 6,
};
// The drop-down's order: "Info" before "Data Log" and "PID" although its code is higher.
constexpr CustomKeyFunction kAlwaysOffered[] = {kFav, kLockScreen, kTrend, kMessages, kInfo};

using screen_parts::ByteVar;
// Full window, two path elements ending in "Custom Key Setup".
constexpr ByteVar kCustomKeyVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 57}};
// One path element "Trend".
constexpr ByteVar kTrendVariables[] = {{23, 0}, {807, 58}, {459, 80}, {460, 17}};

bool DataLogOffered() {
    return APP_LOG_GetSettings()->mode == kLoggerModeDataLog;
}

bool PidOffered() {
    return APP_PID_GetSettings()->mode == kPidManual;
}

// Writes one function to the live alarm settings, both edit copies and the page variable, so apply
// and discard leave all four equal.
void SetAll(std::uint8_t value) {
    APP_RELAY_GetAlarmSettings()->custom_key_function = value;
    UiEditCopies.custom_key = value;
    UiEditCopies.custom_key_shown = value;
    GUI_SetByteVariable(kVarCustomKeyShown, value);
}

// The home menu screen the trend choice was opened from: the first opener with that id.
ScreenWidget* HomeMenuOf(ScreenWidget* screen) {
    const std::uint32_t id = screen->value;
    // Starts at the parent, so the screen itself never matches. Only depth-0 widgets count, and
    // the result is nullptr when the chain ends without the id.
    for (WidgetHeader* w = screen->header.parent; w != nullptr; w = w->parent) {
        if (w->depth == 0 && w->id == id) {
            return GUI_AsScreen(w);
        }
    }
    return nullptr;
}

}  // namespace

CustomKeyChoices UiCustomKeyChoices{};

// ---- Custom key set-up --------------------------------------------------------------------------

ScreenWidget* UI_ScreenCustomKey_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Templates are reset before the screen is created. The path and back keys go back, and the
    // function row opens the drop-down.
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CUSTOM_KEY, PAGE_CUSTOM_KEY, nullptr, opener, 0,
                                       UI_ScreenCustomKey_Init, UI_ScreenCustomKey_OnClose);
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* root = &s->header;
    AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    AddRow(root, WID_CUSTOM_KEY_FUNCTION, UI_ScreenCustomKey_OnChoice,
           UI_ScreenCustomKey_ChoiceHandler, UI_ScreenCustomKey_RefreshChoice);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenCustomKey_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kCustomKeyVariables);
    CustomKeyChoices& c = UiCustomKeyChoices;
    // Rebuilt from zero on each open: the five fixed functions first, then Data Log and PID when
    // offered, at most 7 entries, which matches UI_CUSTOM_KEY_CHOICES.
    c.count = 0;
    for (const CustomKeyFunction f : kAlwaysOffered) {
        c.text_ids[c.count++] = UI_OptionList_TextOf(UI_CUSTOM_KEY_OPTION_LIST, f);
    }
    const bool data_log = DataLogOffered();
    const bool pid = PidOffered();
    if (data_log) {
        c.text_ids[c.count++] = UI_OptionList_TextOf(UI_CUSTOM_KEY_OPTION_LIST, kDataLog);
    }
    if (pid) {
        c.text_ids[c.count++] = UI_OptionList_TextOf(UI_CUSTOM_KEY_OPTION_LIST, kPid);
    }
    // Only Data Log and PID can drop out of the list, so only they fall back to kFav; the other
    // codes are kept.
    std::uint8_t& edit = UiEditCopies.custom_key;
    if ((!data_log && edit == kDataLog) || (!pid && edit == kPid)) {
        edit = kFav;
    }
    return 1;
}

std::uint32_t UI_ScreenCustomKey_OnClose(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenCustomKey_ApplyChanges, UI_ScreenCustomKey_DiscardChanges);
}

std::uint32_t UI_ScreenCustomKey_ApplyChanges(MenuItemWidget* /*item*/) {
    // Applies the edit copy everywhere, stores it as parameter 369 (one byte), then starts the
    // save wait.
    std::uint8_t value = UiEditCopies.custom_key;
    SetAll(value);
    APP_CONFDATA_SetParam(kParamCustomKey, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenCustomKey_DiscardChanges(MenuItemWidget* item) {
    // value starts at 0, and SetAll receives that 0 if the read leaves it untouched; the result is
    // UI_Item_PostValueEvent's.
    std::uint8_t value = 0;
    APP_CONFDATA_GetParam(kParamCustomKey, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
    SetAll(value);
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenCustomKey_OnChoice(MenuItemWidget* item) {
    return OpenChoices(item, UiCustomKeyChoices.text_ids, UiCustomKeyChoices.count);
}

std::uint32_t UI_ScreenCustomKey_ChoiceHandler(WidgetHeader* widget, const AppEvent* event) {
    // Only a set-value event aimed at this row changes the edit copy; argument2 carries the chosen
    // text id.
    if (event->code == EVT_SET_VALUE && event->argument1 == widget->id) {
        const auto text = static_cast<std::uint16_t>(event->argument2);
        bool listed = false;
        // The loop has no break and checks every entry; listed becomes true once any offered text
        // matches.
        for (std::uint8_t k = 0; k < UiCustomKeyChoices.count; ++k) {
            listed = listed || UiCustomKeyChoices.text_ids[k] == text;
        }
        // An unlisted text gives kFav without consulting the option list; a listed text whose code
        // exceeds kInfo (6) also ends as kFav.
        const std::uint16_t code =
            listed ? UI_OptionList_ValueOf(UI_CUSTOM_KEY_OPTION_LIST, text) : std::uint16_t{kFav};
        UiEditCopies.custom_key =
            code <= kInfo ? static_cast<std::uint8_t>(code) : std::uint8_t{kFav};
    }
    // Every event still goes on to GUI_ItemHandler.
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenCustomKey_RefreshChoice(MenuItemWidget* item) {
    ShowText(item, UI_OptionList_TextOf(UI_CUSTOM_KEY_OPTION_LIST, UiEditCopies.custom_key), 1);
    return 1;
}

// ---- Trend choice -------------------------------------------------------------------------------

bool UI_ScreenTrendChoice_LineHasSource(std::uint8_t k) {
    const HomeLineSelection& lines = UiHomeLines;
    std::uint32_t n = lines.first_line + k;
    if (lines.display_mode == 1 && k >= 2) {
        n = lines.second_panel_line + k - 2U;
    }
    const DisplayLine* line = UI_DisplayLine_Get(n);
    return line != nullptr && line->entry != nullptr && line->entry->unit_code != 0;
}

ScreenWidget* UI_ScreenTrendChoice_Build(ScreenWidget* opener, std::uint32_t argument) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_TREND_CHOICE, PAGE_TREND_CHOICE, UI_ScreenTrendChoice_HandleEvent,
                         opener, argument, UI_ScreenTrendChoice_Init, nullptr);
    WidgetHeader* root = &s->header;
    // The home key comes first, then one button per line with a source, then the back key.
    AddRow(root, kTrendBackKey, UI_Item_OnBack, nullptr, nullptr);
    for (std::uint8_t k = 0; k < kValueFieldCount; ++k) {
        const bool shown = UI_ScreenTrendChoice_LineHasSource(k);
        // State variable 560 + k is set for every line, shown or hidden, while a button row exists
        // only for shown lines.
        GUI_SetByteVariable(static_cast<std::uint16_t>(UI_TREND_CHOICE_STATE_VAR + k),
                            shown ? ITEM_STATE_SHOWN : ITEM_STATE_HIDDEN);
        if (shown) {
            MenuItemWidget* button = AddRow(root, WID_TREND_CHOICE_FIRST + k,
                                            UI_ScreenTrendChoice_OnButton, nullptr, nullptr);
            button->value = argument;
        }
    }
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenTrendChoice_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kTrendVariables);
    // The same skip byte, 0xFF, goes to BindPid and to the refresh of every display line from 0 to
    // Count()-1.
    std::uint8_t skip = 0xFF;
    UI_DisplayLine_BindPid(&skip);
    for (std::uint8_t n = 0; n < UI_DisplayLine_Count(); ++n) {
        UI_DisplayLine_Refresh(&skip, n);
    }
    return 1;
}

std::uint32_t UI_ScreenTrendChoice_OnButton(MenuItemWidget* item) {
    // Returns 0 when the button's screen or its home menu cannot be found.
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    ScreenWidget* home = screen != nullptr ? HomeMenuOf(screen) : nullptr;
    if (home == nullptr) {
        return 0;
    }
    // k is 0-3 for buttons 12382-12385 and selects home key 4153 + k.
    const std::uint32_t k = item->header.id - WID_TREND_CHOICE_FIRST;
    auto* key =
        reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&home->header, kTrendKeyFirst + k));
    return key != nullptr ? UI_ScreenHomeMenu_OnTrendLine(key) : 0;
}

std::uint32_t UI_ScreenTrendChoice_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    // On EVT_BACK, the home menu's four value fields are updated from their lines before the
    // screen handler processes the back; fields that are not found are skipped.
    if (event->code == EVT_BACK) {
        if (ScreenWidget* home = HomeMenuOf(GUI_AsScreen(screen))) {
            for (std::uint32_t k = 0; k < kValueFieldCount; ++k) {
                auto* field = reinterpret_cast<ValueFieldWidget*>(
                    UI_Widget_FindById(&home->header, WID_VALUE_FIELD_1 + k));
                if (field != nullptr) {
                    UI_ValueField_UpdateFromLine(field);
                }
            }
        }
    }
    return GUI_ScreenHandler(screen, event);
}
