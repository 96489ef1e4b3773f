/*
 * Builds the Display Mode screen and keeps the chosen mode in the edit copy UiEditCopies.layout
 * until the leave prompt decides what happens to it. Build creates the screen with Init and
 * AskSave as its callbacks, then adds the label, the mode row and the back key, and broadcasts
 * EVT_REFRESH. ChooseMode opens the drop-down, and OnModeChosen writes the picked index into the
 * edit copy. On leaving, AskSave passes Save and Discard to the shared prompt. Save copies the
 * edit layout into the live settings and into the display line names. Discard copies the live
 * layout back into the edit copy.
 */
#include "ui_screen_display_mode.h"

#include <cstring>

#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_display_line.h"
#include "ui_edit_copy.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_value_field.h"

using namespace setup_rows;

namespace {

// Read only through ModeIndex, so entry 0 is shown for every mode value except 1.
constexpr std::uint16_t kModeTexts[2] = {TEXT_ID_DISPLAY_MODE_ONE,
                                         TEXT_ID_DISPLAY_MODE_TWO};  // "1-Channel", "2-Channel"
// Line index that the lower panel's cursor restarts on when Save sees a mode change.
constexpr std::uint8_t kLowerCursor = 4;
// Set to kPathDots in Build when the opener passed on exactly two navigation items.
constexpr std::uint16_t kVarPathKey1 = 809;
constexpr std::uint8_t kPathDots = 24;  // ". . ."

using screen_parts::ByteVar;
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {63, 2}, {810, 26}};

// Save loops over UI_DISPLAY_LINE_MAX lines while reading live->names, so the two counts must
// agree.
static_assert(UI_DISPLAY_LINE_MAX == APP_SETTINGS_MEASUREMENTS);

// Maps any stored mode to a table index: 1 gives 1, and every other value (0, 2, 255) gives 0.
// This keeps kModeTexts from being read out of range.
std::uint8_t ModeIndex(std::uint8_t mode) {
    return mode == 1 ? 1 : 0;
}

}  // namespace

ScreenWidget* UI_ScreenDisplayMode_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_DISPLAY_MODE, PAGE_DISPLAY_MODE, nullptr, opener, 0,
                                       UI_ScreenDisplayMode_Init, UI_ScreenDisplayMode_AskSave);
    WidgetHeader* screen = &s->header;
    // Number of navigation items inherited from the opener, or 0 without one. Exactly two adds the
    // path dots. Otherwise, only a screen opened from favourites gets its own path key.
    const std::uint32_t copied = opener != nullptr ? UI_Item_InheritNavItems(opener, s) : 0;
    if (copied == 2) {
        GUI_SetByteVariable(kVarPathKey1, kPathDots);
    } else if (opener != nullptr && opener->header.id == SCREEN_FAVORITES) {
        AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    }
    UI_Widget_AddElement(screen, 0, WID_DISPLAY_MODE_LABEL, nullptr,
                         UI_ScreenDisplayMode_RefreshLabel);
    AddRow(screen, WID_DISPLAY_MODE_ROW, UI_ScreenDisplayMode_ChooseMode,
           UI_ScreenDisplayMode_OnModeChosen, UI_ScreenDisplayMode_RefreshMode);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenDisplayMode_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

std::uint32_t UI_ScreenDisplayMode_AskSave(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenDisplayMode_Save, UI_ScreenDisplayMode_Discard);
}

std::uint32_t UI_ScreenDisplayMode_Save(MenuItemWidget* /*item*/) {
    DisplayLayout* live = APP_SETTINGS_GetDisplayLayout();
    const DisplayLayout& edit = UiEditCopies.layout;
    // Compared before the assignment below overwrites the live mode. The home line cursors are
    // reset only on a real change, for example 0 to 1, so a save with the same mode keeps the
    // lines the user had picked.
    if (edit.mode != live->mode) {
        UiHomeLines.first_line = 0;
        UiHomeLines.second_panel_line = kLowerCursor;
    }
    *live = edit;
    APP_SETTINGS_SaveDisplayMode(live);
    // Each name is zeroed and then gets at most size-1 bytes, so every DisplayLineTable entry ends
    // in a zero even when the stored name fills its array.
    for (std::uint8_t line = 0; line < UI_DISPLAY_LINE_MAX; ++line) {
        char(&name)[UI_DISPLAY_LINE_NAME_SIZE] = DisplayLineTable[line].name;
        std::memset(name, 0, sizeof name);
        std::strncpy(name, live->names[line], sizeof name - 1);
    }
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenDisplayMode_Discard(MenuItemWidget* item) {
    // Restores the edit copy, so a later visit starts again from the stored layout.
    UiEditCopies.layout = *APP_SETTINGS_GetDisplayLayout();
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenDisplayMode_RefreshLabel(ElementWidget* label) {
    ShowLabel(label, TEXT_ID_LABEL_DISP_MODE);
    return 1;
}

std::uint32_t UI_ScreenDisplayMode_RefreshMode(MenuItemWidget* item) {
    ShowText(item, kModeTexts[ModeIndex(UiEditCopies.layout.mode)]);
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    return 1;
}

std::uint32_t UI_ScreenDisplayMode_ChooseMode(MenuItemWidget* item) {
    if (APP_CHANNEL_GetCounts().ChannelCount < 2) {
        return 1;
    }
    return OpenChoices(item, kModeTexts, 2);
}

std::uint32_t UI_ScreenDisplayMode_OnModeChosen(WidgetHeader* widget, const AppEvent* event) {
    // argument3 carries the chosen index. Values of 2 and above are ignored, which keeps the mode
    // at 0 or 1 and the table index in range. The event goes on to GUI_ItemHandler in every case.
    if (event->code == EVT_SET_VALUE && event->argument3 < 2) {
        UiEditCopies.layout.mode = static_cast<std::uint8_t>(event->argument3);
        ShowText(reinterpret_cast<MenuItemWidget*>(widget), kModeTexts[event->argument3]);
    }
    return GUI_ItemHandler(widget, event);
}
