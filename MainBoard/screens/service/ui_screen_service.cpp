/*
 * Builds the service menu from two filtered tables and routes its keys to other screens.
 * UI_ScreenService_Collect turns ServiceTestChoices into the test drop-down and channels whose
 * configured type appears in kDiagRoutes into the channel drop-down, recording both in
 * UiServiceMenu; Build must call it before adding rows, because the rows show its first entries.
 * "Diagnostic" keys post EVT_OPEN_SCREEN through kTestRoutes or kDiagRoutes. The "Memory" test
 * sets memory_running, and from then on the handler consumes every event until a count is reached
 * or a board communication error arrives first.
 */
#include "ui_screen_service.h"

#include <iterator>

#include "app_channel.h"
#include "app_main_services.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

// Option list queried by UI_OptionList_TextOf for each listed channel's name.
constexpr std::uint8_t kChannelNameList = 13;
// Collect overwrites this row's enabled flag on every call.
constexpr std::uint8_t kTestAin = 2;  // row of "Ain" in ServiceTestChoices

// A screen of 0 means RunTest posts nothing; argument becomes the fourth field of the posted
// EVT_OPEN_SCREEN.
struct TestRoute {
    std::uint16_t text_id;
    std::uint32_t screen;
    std::uint32_t argument;
};
// What "Diagnostic" opens for the chosen test; "Memory" runs on the menu itself (screen 0).
constexpr TestRoute kTestRoutes[] = {
    {TEXT_SERVICE_SET_AOUT, SCREEN_AOUT_TEST, 0},
    {TEXT_SERVICE_READ_AOUT, SCREEN_IO_READ, 0},
    {TEXT_SERVICE_READ_RELAY, SCREEN_IO_READ, 1},
    {TEXT_SERVICE_DIGITAL_IN, SCREEN_IO_READ, 2},
    {TEXT_SERVICE_AIN, SCREEN_IO_READ, 3},
    {TEXT_SERVICE_SET_RELAY, SCREEN_RELAY_TEST, 0},
    {TEXT_SERVICE_DISPLAY, SCREEN_DISPLAY_TEST, 0},
    {TEXT_SERVICE_TOUCH_PAD, SCREEN_TOUCH_PAD_TEST, 0},
    {TEXT_SERVICE_KEY_PAD, SCREEN_KEY_PAD_TEST, 0},
    {TEXT_SERVICE_MEMORY, 0, 0},
};

// One table decides both which channels Collect lists (IsDiagnosticType) and which page
// OpenDiagnostic opens, so a new type added here gets both.
struct DiagRoute {
    std::uint8_t sensor_type;
    std::uint32_t screen;
};
constexpr DiagRoute kDiagRoutes[] = {
    {SENSOR_TYPE_O2_OPT, SCREEN_DIAG_OPT_O2},
    {SENSOR_TYPE_CO2_HI, SCREEN_DIAG_CO2},
    {SENSOR_TYPE_TDL, SCREEN_DIAG_TDL},
};

// Linear search over kDiagRoutes.
bool IsDiagnosticType(std::uint8_t type) {
    for (const DiagRoute& route : kDiagRoutes) {
        if (route.sensor_type == type) {
            return true;
        }
    }
    return false;
}

// The 8-bit cast keeps the channel value, because Collect only stores entries of the 8-bit
// channel_numbers into UiServiceChannel.
std::uint8_t ServiceChannelType() {
    return APP_CHANNEL_GetConfiguredType(static_cast<std::uint8_t>(UiServiceChannel));
}

// Row and label are shown only for a listed TDL channel and hidden otherwise; the count check
// stops a UiServiceChannel left from an earlier Collect from showing them. The null checks cover a
// screen built without channels, where these widgets are never added.
void ShowSignalRow(WidgetHeader* screen) {
    MenuItemWidget* signal = Row(screen, WID_SERVICE_SIGNAL);
    ElementWidget* label = Label(screen, WID_SERVICE_LABEL_SIGNAL);
    const bool tdl = UiServiceMenu.channels.count > 0 && ServiceChannelType() == SENSOR_TYPE_TDL;
    if (signal != nullptr) {
        if (tdl) {
            ShowText(signal, TEXT_ID_SERVICE_SIGNAL);
        } else {
            Hide(signal);
        }
    }
    if (label != nullptr) {
        if (tdl) {
            ShowLabel(label, TEXT_ID_SERVICE_TRANSMISSION);
        } else {
            HideLabel(label);
        }
    }
}

std::uint32_t OpenTestChoices(MenuItemWidget* item) {
    return OpenChoices(item, UiServiceMenu.tests.text_ids, UiServiceMenu.tests.count);
}

// Returning 0 keeps a single-entry list from opening, consistent with Build passing 0 as
// ShowText's last argument when there is one channel.
std::uint32_t OpenChannelChoices(MenuItemWidget* item) {
    if (UiServiceMenu.channels.count < 2) {
        return 0;
    }
    return OpenChoices(item, UiServiceMenu.channels.text_ids, UiServiceMenu.channels.count);
}

// An index from EVT_SET_VALUE at or beyond tests.count is ignored but still consumed (result 1).
std::uint32_t OnTestChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (event->argument3 < UiServiceMenu.tests.count) {
        UiServiceMenu.tests.selected = static_cast<std::uint8_t>(event->argument3);
        ShowText(item, UiServiceMenu.tests.text_ids[UiServiceMenu.tests.selected], 1);
    }
    return 1;
}

std::uint32_t OnChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const std::uint32_t index = event->argument3;
    // Re-choosing the shown channel does nothing. A new one updates the selection, the service
    // channel, the text and the signal row, then redraws.
    if (index < UiServiceMenu.channels.count && index != UiServiceMenu.channels.selected) {
        UiServiceMenu.channels.selected = static_cast<std::uint8_t>(index);
        UiServiceChannel = UiServiceMenu.channel_numbers[index];
        ShowText(item, UiServiceMenu.channels.text_ids[index], 1);
        ShowSignalRow(widget);
        RefreshScreen(widget);
    }
    return 1;
}

// Sets memory_running first, so from the next event on HandleEvent consumes everything; the count
// restarts at 0.
void StartMemoryTest() {
    UiServiceMenu.memory_running = 1;
    UI_MessageBox_Show(UI_SERVICE_WAIT_TITLE);
    UiServiceMenu.memory_events = 0;
}

// The board error box in place of the menu's widgets: message 270 with the result look, the
// title "Diagnostic---Memory" then overwritten with "Save Changes" (kept as the firmware has it).
void ShowBoardError(ScreenWidget* screen) {
    // The menu's children are destroyed first, so the message box replaces the rows instead of
    // drawing over them.
    GUI_DestroyChildren(&screen->header);
    UI_MessageBox_Build(screen, TEXT_BOARD_COMM_ERROR);
    UI_MessageBox_SetResultText(screen);
    const ElementTemplate* title = UI_Element_FindTemplate(WID_MSG_TITLE);
    if (title != nullptr && title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                          {TEXT_DIAGNOSTIC, TEXT_TITLE_DASHES, TEXT_SERVICE_MEMORY});
    }
    if (title != nullptr && title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (ElementWidget* element = Label(&screen->header, WID_MSG_TITLE)) {
        ShowLabel(element, TEXT_SAVE_CHANGES);
    }
    // Drawn at once, because HandleEvent returns without passing the event to GUI_ScreenHandler.
    screen->header.draw(&screen->header);
}

}  // namespace

// Table order is the drop-down order; "Ain" starts disabled until Collect checks the analog input
// count.
ServiceTestChoice ServiceTestChoices[UI_SERVICE_TESTS] = {
    {1, TEXT_SERVICE_SET_AOUT},  {1, TEXT_SERVICE_READ_AOUT},  {0, TEXT_SERVICE_AIN},
    {1, TEXT_SERVICE_SET_RELAY}, {1, TEXT_SERVICE_READ_RELAY}, {1, TEXT_SERVICE_DIGITAL_IN},
    {1, TEXT_SERVICE_MEMORY},    {1, TEXT_SERVICE_DISPLAY},    {1, TEXT_SERVICE_TOUCH_PAD},
    {1, TEXT_SERVICE_KEY_PAD},
};
ServiceMenuState UiServiceMenu{};
std::uint16_t UiServiceChannel = 0;
std::uint8_t AoutTestActive = 0;
std::uint8_t RelayTestActive = 0;

// Both records are zeroed before refilling, so entries from an earlier call never remain. Example:
// channels 0-3 with types optical O2, another type, TDL in sensor mode 1 but not ready, and CO2 hi
// list channels 0 and 3, and UiServiceChannel becomes 0. With none listed, UiServiceChannel keeps
// its old value.
std::uint8_t UI_ScreenService_Collect() {
    ServiceTestChoices[kTestAin].enabled = APP_CHANNEL_GetCounts().CurrentInputCount > 0 ? 1 : 0;
    ServiceChoiceRecord& tests = UiServiceMenu.tests;
    tests = ServiceChoiceRecord{};
    for (const ServiceTestChoice& row : ServiceTestChoices) {
        if (row.enabled != 0) {
            tests.text_ids[tests.count++] = row.text_id;
        }
    }
    ServiceChoiceRecord& channels = UiServiceMenu.channels;
    channels = ServiceChoiceRecord{};
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    // Stops at UI_SERVICE_CHANNELS (6) entries, the size of channel_numbers, even if more channels
    // qualify.
    for (std::uint8_t c = 0; c < count && channels.count < UI_SERVICE_CHANNELS; ++c) {
        if (!IsDiagnosticType(APP_CHANNEL_GetConfiguredType(c))) {
            continue;
        }
        if (APP_CHANNEL_GetSensorMode(c) == 1 && APP_CHANNEL_IsReady(c) != 1) {
            continue;
        }
        UiServiceMenu.channel_numbers[channels.count] = c;
        channels.text_ids[channels.count++] = UI_OptionList_TextOf(kChannelNameList, c);
    }
    if (channels.count > 0) {
        UiServiceChannel = UiServiceMenu.channel_numbers[0];
    }
    return channels.count;
}

// Memory-test state is cleared before anything else, so the new screen's handler starts in normal
// mode.
ScreenWidget* UI_ScreenService_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UiServiceMenu.memory_running = 0;
    UiServiceMenu.memory_events = 0;
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_SERVICE, PAGE_SERVICE, UI_ScreenService_HandleEvent,
                                       opener, 0, nullptr, nullptr);
    s->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    s->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* root = &s->header;
    // Collected before any row is added, since the test row shows tests.text_ids[0] and the
    // channel rows depend on the count.
    const std::uint8_t channels = UI_ScreenService_Collect();
    AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_SERVICE_LABEL_SYSTEM, nullptr, nullptr),
              TEXT_ID_TARGET_SYSTEM);
    ShowText(AddRow(root, WID_SERVICE_TEST, OpenTestChoices, OnTestChosen, nullptr),
             UiServiceMenu.tests.text_ids[0], 1);
    ShowText(AddRow(root, WID_SERVICE_RUN_TEST, UI_ScreenService_RunTest, nullptr, nullptr),
             TEXT_DIAGNOSTIC);
    if (channels > 0) {
        ShowLabel(UI_Widget_AddElement(root, 0, WID_SERVICE_LABEL_CHANNEL, nullptr, nullptr),
                  TEXT_ID_CAL_LABEL_CHAN);
        MenuItemWidget* channel_row =
            AddRow(root, WID_SERVICE_CHANNEL, OpenChannelChoices, OnChannelChosen, nullptr);
        UI_Item_SetChoices(channel_row, channels);
        ShowText(channel_row, UiServiceMenu.channels.text_ids[0], channels > 1 ? 1 : 0);
        ShowText(
            AddRow(root, WID_SERVICE_RUN_DIAG, UI_ScreenService_OpenDiagnostic, nullptr, nullptr),
            TEXT_DIAGNOSTIC);
        // Added for every channel list; ShowSignalRow then hides it unless the service channel is
        // TDL.
        AddRow(root, WID_SERVICE_SIGNAL, UI_ScreenTdlSignal_Open, nullptr, nullptr);
        UI_Widget_AddElement(root, 0, WID_SERVICE_LABEL_SIGNAL, nullptr, nullptr);
        ShowSignalRow(root);
    }
    UI_Widget_AddDropDown(s);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    // The broadcast lets every added widget refresh its content once the screen is complete.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

// A board error only wins while no event has been counted (memory_events 0); afterwards it just
// counts. Example: the wait box is shown, and three ordinary events take the count to 3
// (UI_SERVICE_MEMORY_WAIT_EVENTS), which stops the wait timer and posts SCREEN_MEMORY_TEST.
std::uint32_t UI_ScreenService_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (UiServiceMenu.memory_running == 0) {
        return GUI_ScreenHandler(screen, event);
    }
    if (event->code == EVT_BOARD_COMM_ERROR && UiServiceMenu.memory_events == 0) {
        UiServiceMenu.memory_running = 0;
        APP_TIMER_Stop(UI_WaitTimer);
        ShowBoardError(GUI_AsScreen(screen));
        return 1;
    }
    if (++UiServiceMenu.memory_events >= UI_SERVICE_MEMORY_WAIT_EVENTS) {
        UiServiceMenu.memory_running = 0;
        UiServiceMenu.memory_events = 0;
        APP_TIMER_Stop(UI_WaitTimer);
        Post({EVT_OPEN_SCREEN, SCREEN_MEMORY_TEST, 0, 0});
    }
    return 1;
}

// Unknown text ids, and "Memory" with screen 0, give {0, 0}.
ServiceTestTarget UI_ScreenService_TestTarget(std::uint16_t text_id) {
    for (const TestRoute& route : kTestRoutes) {
        if (route.text_id == text_id) {
            return {route.screen, route.argument};
        }
    }
    return {0, 0};
}

// Goes by the text id shown on the test row, not by tests.selected.
std::uint32_t UI_ScreenService_RunTest(MenuItemWidget* item) {
    const std::uint16_t chosen = ShownText(Row(&item->header, WID_SERVICE_TEST));
    if (chosen == TEXT_SERVICE_MEMORY) {
        StartMemoryTest();
        return 1;
    }
    const ServiceTestTarget target = UI_ScreenService_TestTarget(chosen);
    if (target.screen != 0) {
        Post({EVT_OPEN_SCREEN, target.screen, 0, target.argument});
    }
    return 1;
}

// The loop posts once per matching route; the types in kDiagRoutes differ, so at most one page
// opens and an unlisted type opens none.
std::uint32_t UI_ScreenService_OpenDiagnostic(MenuItemWidget* /*item*/) {
    const std::uint8_t type = ServiceChannelType();
    for (const DiagRoute& route : kDiagRoutes) {
        if (route.sensor_type == type) {
            Post({EVT_OPEN_SCREEN, route.screen, 0, 0});
        }
    }
    return 1;
}

std::uint32_t UI_ScreenTdlSignal_Open(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_TDL_SIGNAL, 0, 0});
    return 1;
}

// Only the exact value 1 counts as active.
std::uint8_t UI_ScreenAoutTest_IsActive() {
    return AoutTestActive == 1 ? 1 : 0;
}

std::uint8_t UI_ScreenRelayTest_IsActive() {
    return RelayTestActive == 1 ? 1 : 0;
}

// Copies the whole service set and writes it back, so entries other than the two test flags keep
// their current values.
void UI_ScreenService_RegisterServices() {
    AppMainServices services = APP_MAIN_GetServices();
    services.aout_test_is_active = UI_ScreenAoutTest_IsActive;
    services.relay_test_is_active = UI_ScreenRelayTest_IsActive;
    APP_MAIN_SetServices(&services);
}
