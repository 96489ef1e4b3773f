/*
 * Runs three panel tests and a memory check. The touch pad test shows a cross at four corners in
 * turn and accepts a release inside that corner's window. After the fourth corner it opens a
 * result page that stores the points as touch calibration and config parameters; too many misses
 * open the result as a failure instead. The key pad test counts ticks until every key variable is
 * set or the limit passes, then opens its result with the success or failure text as argument. The
 * display test steps through three patterns on a touch or a tick timeout and then goes back. The
 * memory test collects board and sensor rows into UiMemoryTest once at opening and pages through
 * them.
 */
#include "ui_screen_panel_test.h"

#include <algorithm>
#include <iterator>

#include "app_alarm.h"
#include "app_board.h"
#include "app_channel.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_service.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

constexpr std::uint8_t kIconNone = 0;
constexpr std::uint8_t kIconRead = 1;
constexpr std::uint8_t kPageKeyInactive = 1;
// Pattern values written to UI_VAR_DISPLAY_PATTERN, in step order.
constexpr std::uint8_t kPatterns[UI_DISPLAY_PATTERNS] = {0, 1, 2};
constexpr std::uint16_t kKeyPadVariables = 5;  // 993-997

constexpr std::uint8_t kBoardNameList = 25;
constexpr std::uint8_t kChannelNameList = 6;
// Board n's alarm message is kBoardMessageBase + 2 × n, and its state decides whether the board is
// listed.
constexpr std::uint16_t kBoardMessageBase = 417;
constexpr std::uint8_t kAlarmStateNone = 0;
// The two alarm states that still let a board be listed.
constexpr std::uint8_t kAlarmStateGone = 3;
constexpr std::uint16_t kSensorStatusItem = 8;
// Bit 3 of the sensor status word marks a failed check.
constexpr std::uint16_t kSensorStatusFailBit = 1U << 3;
// Sensor types whose status word carries no memory state: always "OK".
constexpr std::uint8_t kAlwaysOkTypes[] = {4, 12, 17, 19, 21};
constexpr std::uint32_t kMemoryRowElements = 12476;  // + 3 x row: name, result, kind

void SetVariable(std::uint16_t index, std::uint8_t value) {
    GUI_SetByteVariable(index, value);
}

void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

std::uint32_t InitFullScreen(ScreenWidget* screen) {
    // Widens the window to the whole display for the full-screen tests.
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    return 1;
}

void ShowCross(std::uint8_t corner) {
    // Example: corner 2 places the cross at (280, 210) from UiTouchPadTargets.
    SetVariable(UI_VAR_TOUCH_CORNER, corner);
    UiVar_touch_cross_x = static_cast<std::uint16_t>(UiTouchPadTargets[corner].x);
    UiVar_touch_cross_y = static_cast<std::uint16_t>(UiTouchPadTargets[corner].y);
}

std::uint32_t InitTouchPad(ScreenWidget* screen) {
    InitFullScreen(screen);
    // The acceptance windows go to the calibration before the first touch, and the test expects
    // corner 0 first.
    APP_TOUCHCAL_SetWindows(UiTouchPadWindows, APP_TOUCH_CORNERS);
    UiPanelTest.corner = 0;
    UiPanelTest.misses = 0;
    ShowCross(0);
    return 1;
}

// Title, icon, message and the back key to SCREEN_SERVICE of the two result pages.
std::uint32_t BackToService(MenuItemWidget* /*item*/) {
    // Posts the return to SCREEN_SERVICE. Both the back key and the inline message button use it.
    Post({EVT_BACK, SCREEN_SERVICE, 4, 0});
    return 1;
}

void AddResultFrame(WidgetHeader* root, std::uint16_t layout, std::uint16_t message) {
    ShowLabel(UI_Widget_AddElement(root, 0, WID_MSG_TITLE, nullptr, nullptr),
              TEXT_TOUCH_RESULT_TITLE);
    ElementWidget* icon = UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr);
    SetState(icon->state, kIconNone);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_MSG_TEXT, nullptr, nullptr), message);
    HideLabel(UI_Widget_AddElement(root, 0, WID_MSG_MARKER, nullptr, nullptr));
    AddRow(root, ITEM_POPUP_BACK, BackToService, nullptr, nullptr);
    // Layout 382 draws the back key while these say so; layout 381 has no back key of its own,
    // so its message button does the same as a "Back" key.
    UiVar_message_box_answers = 0;
    UiVar_message_box_back_state = ITEM_STATE_SHOWN;
    if (layout == PAGE_MESSAGE_BOX_INLINE) {
        ShowText(AddRow(root, ITEM_MSG_BUTTON, BackToService, nullptr, nullptr), TEXT_ID_BACK);
    }
}

void StoreTouchPoints() {
    // All points are stored and then applied. Each is then saved as parameters: x of corner c at
    // PARAM_TOUCH_CAL + c and y at PARAM_TOUCH_CAL + APP_TOUCH_CORNERS + c. With four corners, y
    // of corner 1 lands at +5. Finally the settings are marked dirty.
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        APP_TOUCHCAL_StorePoint(UiPanelTest.points[corner], corner);
    }
    APP_TOUCHCAL_Apply();
    for (std::uint8_t corner = 0; corner < APP_TOUCH_CORNERS; ++corner) {
        auto x = static_cast<std::uint16_t>(UiPanelTest.points[corner].x);
        auto y = static_cast<std::uint16_t>(UiPanelTest.points[corner].y);
        APP_CONFDATA_SetParam(PARAM_TOUCH_CAL + corner, APP_CONFDATA_ELEMENT_SINGLE, &x, sizeof x);
        APP_CONFDATA_SetParam(PARAM_TOUCH_CAL + APP_TOUCH_CORNERS + corner,
                              APP_CONFDATA_ELEMENT_SINGLE, &y, sizeof y);
    }
    APP_CONFDATA_SetSettingsDirty(1);
}

std::uint32_t InitKeyPad(ScreenWidget* screen) {
    InitFullScreen(screen);
    UiPanelTest.key_ticks = 0;
    // Clears the five variables from UI_VAR_KEY_PAD_FIRST, so no key counts as pressed from an
    // earlier run.
    for (std::uint16_t k = 0; k < kKeyPadVariables; ++k) {
        SetVariable(static_cast<std::uint16_t>(UI_VAR_KEY_PAD_FIRST + k), 0);
    }
    return 1;
}

bool AllKeysPressed() {
    // True only when each of the APP_TOUCH_KEYS key variables is nonzero. HandleEvent polls it on
    // every tick.
    for (std::uint16_t key = 0; key < APP_TOUCH_KEYS; ++key) {
        if (GUI_GetByteVariable(static_cast<std::uint16_t>(UI_VAR_KEY_PAD_KEYS + key)) == 0) {
            return false;
        }
    }
    return true;
}

std::uint32_t InitDisplayTest(ScreenWidget* screen) {
    InitFullScreen(screen);
    UiPanelTest.display_step = 0;
    UiPanelTest.display_ticks = 0;
    SetVariable(UI_VAR_DISPLAY_PATTERN, kPatterns[0]);
    return 1;
}

bool AlwaysOk(std::uint8_t type) {
    return std::find(std::begin(kAlwaysOkTypes), std::end(kAlwaysOkTypes), type) !=
           std::end(kAlwaysOkTypes);
}

std::uint16_t SensorResult(std::uint8_t channel) {
    // Types listed in kAlwaysOkTypes report OK without reading any status.
    if (AlwaysOk(APP_CHANNEL_GetConfiguredType(channel))) {
        return TEXT_ID_MEMORY_OK;
    }
    std::uint16_t status = 0;
    // Reads the channel's status word, item kSensorStatusItem of the sensor block.
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, kSensorStatusItem), channel, &status,
                 sizeof status);
    return (status & kSensorStatusFailBit) != 0 ? TEXT_ID_PHARMA_FAIL : TEXT_ID_MEMORY_OK;
}

void AddMemoryRow(std::uint16_t name, std::uint16_t result, std::uint16_t kind) {
    // Rows past UI_MEMORY_ROWS are dropped, so count never exceeds the array.
    if (UiMemoryTest.count < UI_MEMORY_ROWS) {
        UiMemoryTest.rows[UiMemoryTest.count++] = {name, result, kind};
    }
}

void ShowMemoryRows(WidgetHeader* root) {
    for (std::uint8_t row = 0; row < UI_MEMORY_PAGE; ++row) {
        const std::uint8_t index = UiMemoryTest.offset + row;
        const MemoryTestRow shown =
            index < UiMemoryTest.count ? UiMemoryTest.rows[index]
                                       : MemoryTestRow{TEXT_ID_EMPTY, TEXT_ID_EMPTY, TEXT_ID_EMPTY};
        const std::uint16_t texts[] = {shown.name, shown.result, shown.kind};
        for (std::uint8_t column = 0; column < std::size(texts); ++column) {
            // Row r, column c uses element kMemoryRowElements + 3r + c, so the result of row 1 is
            // element 12480.
            ShowLabel(Label(root, kMemoryRowElements + 3U * row + column), texts[column]);
        }
    }
}

std::uint32_t InitMemoryTest(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    // Only the offset is reset here; the rows come from the collection in Build.
    UiMemoryTest.offset = 0;
    return 1;
}

}  // namespace

// One acceptance window per corner, in the same order as the crosses in UiTouchPadTargets.
const TouchRect UiTouchPadWindows[APP_TOUCH_CORNERS] = {
    {169, 175, 219, 229},
    {409, 175, 459, 229},
    {409, 355, 459, 409},
    {169, 355, 219, 409},
};
const TouchPoint UiTouchPadTargets[APP_TOUCH_CORNERS] = {
    {40, 30}, {280, 30}, {280, 210}, {40, 210}};
PanelTestState UiPanelTest{};
MemoryTestRows UiMemoryTest{};

// ---- Touch pad --------------------------------------------------------------------------------

ScreenWidget* UI_ScreenTouchPadTest_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    // There is no event handler, so the test advances only through the touch row's callback.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TOUCH_PAD_TEST, PAGE_TOUCH_PAD_TEST, nullptr, opener,
                                       0, InitTouchPad, nullptr);
    AddRow(&s->header, WID_PANEL_TOUCH, UI_ScreenTouchPadTest_OnTouch, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenTouchPadTest_OnTouch(MenuItemWidget* item) {
    const TouchKeyState* state = APP_TOUCH_GetKeyState();
    // Uses the last release position, read with relaxed atomic loads.
    const TouchPoint point{state->release_x.load(std::memory_order_relaxed),
                           state->release_y.load(std::memory_order_relaxed)};
    const std::uint8_t corner = UiPanelTest.corner;
    if (corner >= APP_TOUCH_CORNERS) {
        return 1;
    }
    // A hit resets the miss count and keeps the point. The fourth hit opens the result with
    // argument 0, while earlier hits move the cross to the next corner.
    if (APP_TOUCHCAL_InWindow(point, corner) == 1) {
        UiPanelTest.misses = 0;
        UiPanelTest.points[corner] = point;
        if (corner == APP_TOUCH_CORNERS - 1) {
            Post({EVT_OPEN_SCREEN, SCREEN_TOUCH_PAD_RESULT, 0, 0});
            return 1;
        }
        UiPanelTest.corner = static_cast<std::uint8_t>(corner + 1);
        ShowCross(UiPanelTest.corner);
        Redraw(&item->header);
        return 1;
    }
    // Reaching UI_TOUCH_MISSES opens the result with argument 1 and restarts the count. The
    // expected corner stays the same.
    if (++UiPanelTest.misses >= UI_TOUCH_MISSES) {
        Post({EVT_OPEN_SCREEN, SCREEN_TOUCH_PAD_RESULT, 0, 1});
        UiPanelTest.misses = 0;
    }
    return 1;
}

ScreenWidget* UI_ScreenTouchPadResult_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Only argument 0 counts as success. The calibration is then stored during Build, before the
    // page is drawn.
    const bool success = argument == 0;
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_TOUCH_PAD_RESULT, PAGE_MESSAGE_BOX_INLINE, nullptr,
                                       opener, argument, UI_ScreenDialog_InitPopup, nullptr);
    AddResultFrame(&s->header, PAGE_MESSAGE_BOX_INLINE,
                   success ? TEXT_TOUCH_SUCCESS : TEXT_TOUCH_NOT_PERFORMED);
    if (success) {
        StoreTouchPoints();
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

// ---- Key pad ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenKeyPadTest_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_KEY_PAD_TEST, PAGE_KEY_PAD_TEST, UI_ScreenKeyPadTest_HandleEvent,
                         opener, 0, InitKeyPad, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenKeyPadTest_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    // The failure result opens on the tick that takes key_ticks past UI_KEY_PAD_TICKS. This is
    // checked before the keys, so keys completed on that same tick still count as a failure.
    if (++UiPanelTest.key_ticks > UI_KEY_PAD_TICKS) {
        UiPanelTest.key_ticks = 0;
        // The result text id travels in the event's last field and becomes the result builder's
        // argument.
        Post({EVT_OPEN_SCREEN, SCREEN_KEY_PAD_RESULT, 0, TEXT_KEY_PAD_FAILURE});
        return 1;
    }
    if (AllKeysPressed()) {
        Post({EVT_OPEN_SCREEN, SCREEN_KEY_PAD_RESULT, 0, TEXT_KEY_PAD_SUCCESS});
        return 1;
    }
    // Ticks without a result also reach the default handler.
    return GUI_ScreenHandler(screen, event);
}

ScreenWidget* UI_ScreenKeyPadResult_Build(ScreenWidget* opener, std::uint32_t argument) {
    // Any argument other than the success text shows the failure text.
    const std::uint16_t message =
        argument == TEXT_KEY_PAD_SUCCESS ? TEXT_KEY_PAD_SUCCESS : TEXT_KEY_PAD_FAILURE;
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_KEY_PAD_RESULT, PAGE_MESSAGE_BOX, nullptr, opener,
                                       argument, UI_ScreenDialog_InitPopup, nullptr);
    AddResultFrame(&s->header, PAGE_MESSAGE_BOX, message);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

// ---- Display ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenDisplayTest_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_DISPLAY_TEST, PAGE_DISPLAY_TEST, UI_ScreenDisplayTest_HandleEvent,
                         opener, 0, InitDisplayTest, nullptr);
    AddRow(&s->header, WID_PANEL_TOUCH, UI_ScreenDisplayTest_Next, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenDisplayTest_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_TICK) {
        return GUI_ScreenHandler(screen, event);
    }
    // A tick timeout advances the pattern as a touch would.
    if (++UiPanelTest.display_ticks >= UI_DISPLAY_TICKS) {
        auto* touch =
            reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(screen, WID_PANEL_TOUCH));
        UiPanelTest.display_ticks = 0;
        if (touch != nullptr) {
            UI_ScreenDisplayTest_Next(touch);
        }
    }
    return 1;
}

std::uint32_t UI_ScreenDisplayTest_Next(MenuItemWidget* item) {
    UiPanelTest.display_ticks = 0;
    // Example with three patterns: touches step 0→1→2. The next one at step 2 sets the step to 3,
    // marking the end, and posts EVT_BACK instead of drawing.
    if (UiPanelTest.display_step >= UI_DISPLAY_PATTERNS - 1) {
        UiPanelTest.display_step = UI_DISPLAY_PATTERNS;
        Post({EVT_BACK, 1, 3, 0});
        return 1;
    }
    ++UiPanelTest.display_step;
    SetVariable(UI_VAR_DISPLAY_PATTERN, kPatterns[UiPanelTest.display_step]);
    Redraw(&item->header);
    return 1;
}

// ---- Memory test ------------------------------------------------------------------------------

std::uint8_t UI_ScreenMemoryTest_Collect() {
    // Rebuilds the list from scratch and returns the count. The main board always comes first as
    // OK, then the boards, then the ready sensor channels.
    UiMemoryTest.count = 0;
    AddMemoryRow(TEXT_ID_DEVINFO_MAIN_BOARD, TEXT_ID_MEMORY_OK, TEXT_ID_EMPTY);
    for (const BoardListEntry& entry : APP_CHANNEL_GetBoardList()) {
        if (entry.board == 0) {
            continue;
        }
        const auto number = static_cast<std::uint8_t>(entry.board);
        const std::uint8_t state =
            APP_ALARM_GetState(static_cast<std::uint16_t>(kBoardMessageBase + 2U * number));
        // Boards in any other alarm state are left out. A listed board shows OK when connected and
        // fail otherwise.
        if (state != kAlarmStateNone && state != kAlarmStateGone) {
            continue;
        }
        // The connection is looked up 0-based, so board 1 uses index 0.
        const bool answers = APP_BOARD_GetConnected(static_cast<std::uint8_t>(number - 1)) == 1;
        AddMemoryRow(UI_OptionList_TextOf(kBoardNameList, number),
                     answers ? TEXT_ID_MEMORY_OK : TEXT_ID_PHARMA_FAIL, TEXT_ID_EMPTY);
    }
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t c = 0; c < channels; ++c) {
        // Only channels in sensor mode 1 that report ready get a sensor row.
        if (APP_CHANNEL_GetSensorMode(c) != 1 || APP_CHANNEL_IsReady(c) != 1) {
            continue;
        }
        AddMemoryRow(UI_OptionList_TextOf(kChannelNameList, c), SensorResult(c),
                     TEXT_ID_ROW_SENSOR);
    }
    return UiMemoryTest.count;
}

ScreenWidget* UI_ScreenMemoryTest_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_MEMORY_TEST, PAGE_MEMORY_TEST, UI_ScreenMemoryTest_HandleEvent,
                         opener, 0, InitMemoryTest, nullptr);
    WidgetHeader* root = &s->header;
    ElementWidget* title = UI_Widget_AddElement(root, 0, WID_MSG_TITLE, nullptr, nullptr);
    if (title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                          {TEXT_DIAGNOSTIC, TEXT_TITLE_DASHES, TEXT_SERVICE_MEMORY});
        // The composed title is also copied into the dynamic text UI_SERVICE_WAIT_TITLE.
        GUI_CopyText16(GUI_GetDynamicText(UI_SERVICE_WAIT_TITLE), ITEM_TEXT_UNITS, title->text);
    }
    if (title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
    SetState(UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr)->state, kIconRead);
    // Rows are collected once at opening and are not refreshed while the screen is open.
    UI_ScreenMemoryTest_Collect();
    for (std::uint32_t k = 0; k < 3U * UI_MEMORY_PAGE; ++k) {
        UI_Widget_AddElement(root, 0, kMemoryRowElements + k, nullptr, nullptr);
    }
    ShowMemoryRows(root);
    AddRow(root, ITEM_POPUP_BACK, UI_Item_OnBack, nullptr, nullptr);
    // Two pages whenever the rows exceed one page. The page keys are then set up as in the output
    // pop-ups.
    const std::uint8_t pages = UiMemoryTest.count > UI_MEMORY_PAGE ? 2 : 1;
    UiVar_page_number = 1;
    UiVar_page_count = pages;
    MenuItemWidget* down = AddRow(root, ITEM_PAGE_DOWN, UI_MessageBox_OnPageDown, nullptr, nullptr);
    MenuItemWidget* up = AddRow(root, ITEM_PAGE_UP, UI_MessageBox_OnPageUp, nullptr, nullptr);
    up->header.enabled = 0;
    SetState(up->state, kPageKeyInactive);
    if (pages < 2) {
        down->header.enabled = 0;
        SetState(down->state, kPageKeyInactive);
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenMemoryTest_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(screen, event);
    }
    if (event->code == EVT_PAGE_DOWN) {
        // Down moves only when a row lies beyond the current page, and up floors at 0. Either way
        // the rows are refilled and redrawn.
        if (UiMemoryTest.offset + UI_MEMORY_PAGE < UiMemoryTest.count) {
            UiMemoryTest.offset = static_cast<std::uint8_t>(UiMemoryTest.offset + UI_MEMORY_PAGE);
        }
    } else {
        UiMemoryTest.offset = UiMemoryTest.offset >= UI_MEMORY_PAGE
                                  ? static_cast<std::uint8_t>(UiMemoryTest.offset - UI_MEMORY_PAGE)
                                  : 0;
    }
    ShowMemoryRows(screen);
    Redraw(screen);
    return 1;
}
