// The service menu's front-panel and board tests:
// - touch pad calibration SCREEN_TOUCH_PAD_TEST (layout 3762): a cross at each display corner in
//   turn; a release inside the corner's acceptance window takes the point, three misses in a row
//   end the run. The four points are kept here and only a successful run (the result page with
//   argument 0, layout 381) stores them, applies them and writes parameters 62-69, so a failed or
//   abandoned run leaves the calibration in force untouched;
// - key pad test SCREEN_KEY_PAD_TEST (layout 3437): all four keys within 60 ticks, result page
//   SCREEN_KEY_PAD_RESULT (layout 382);
// - display test SCREEN_DISPLAY_TEST (layout 689): three patterns (0 black, 1 white, 2 a one-pixel
//   checkerboard), five ticks or a touch each, then one level back;
// - memory test page SCREEN_MEMORY_TEST (layout 116): the main board, the other boards and the
//   ready digital sensors with their state, five rows a page.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_touch.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_db_text_ids.h"

inline constexpr std::uint16_t PAGE_TOUCH_PAD_TEST = 3762;
inline constexpr std::uint16_t PAGE_KEY_PAD_TEST = 3437;
inline constexpr std::uint16_t PAGE_DISPLAY_TEST = 689;
inline constexpr std::uint16_t PAGE_MEMORY_TEST = 116;

inline constexpr std::uint32_t WID_PANEL_TOUCH = 12382;  // the whole screen as one touch item

// Page variables (the touch pad's corner and cross are UI_VAR_TOUCH_CORNER, _CROSS_X, _CROSS_Y).
inline constexpr std::uint16_t UI_VAR_KEY_PAD_FIRST = 993;  // 993 cleared; 994-997 keys 1-4
inline constexpr std::uint16_t UI_VAR_KEY_PAD_KEYS = 994;
inline constexpr std::uint16_t UI_VAR_DISPLAY_PATTERN = 429;

// Result texts.
inline constexpr std::uint16_t TEXT_TOUCH_RESULT_TITLE =
    TEXT_ID_TOUCH_RESULT_TITLE;  // also the key pad result's title
inline constexpr std::uint16_t TEXT_TOUCH_SUCCESS = TEXT_ID_TOUCH_RESULT_SUCCESS;
inline constexpr std::uint16_t TEXT_TOUCH_NOT_PERFORMED = TEXT_ID_TOUCH_RESULT_NOT_PERFORMED;
inline constexpr std::uint16_t TEXT_KEY_PAD_SUCCESS = TEXT_ID_KEY_PAD_SUCCESS;
inline constexpr std::uint16_t TEXT_KEY_PAD_FAILURE = TEXT_ID_KEY_PAD_FAILURE;

inline constexpr std::uint8_t UI_TOUCH_MISSES = 3;
inline constexpr std::uint8_t UI_KEY_PAD_TICKS = 60;
inline constexpr std::uint8_t UI_DISPLAY_TICKS = 5;
inline constexpr std::uint8_t UI_DISPLAY_PATTERNS = 3;
inline constexpr std::uint8_t UI_MEMORY_ROWS = 10;
inline constexpr std::uint8_t UI_MEMORY_PAGE = 5;

// The acceptance windows of the four corners in raw touch coordinates, each centred on the raw
// point of its cross under the factory calibration (raw = display + (154, 172)): +-25 in x,
// +-27 in y, bounds included.
extern const TouchRect UiTouchPadWindows[APP_TOUCH_CORNERS];
// The display point of each corner's cross.
extern const TouchPoint UiTouchPadTargets[APP_TOUCH_CORNERS];

struct PanelTestState {
    std::uint8_t corner;  // touch pad: current corner 0-3
    std::uint8_t misses;  // touch pad: misses in a row
    TouchPoint points[APP_TOUCH_CORNERS];
    std::uint8_t key_ticks;
    std::uint8_t display_step;
    std::uint8_t display_ticks;
};
extern PanelTestState UiPanelTest;

// One memory test row: name, result and kind text ids.
struct MemoryTestRow {
    std::uint16_t name;
    std::uint16_t result;
    std::uint16_t kind;
};
struct MemoryTestRows {
    MemoryTestRow rows[UI_MEMORY_ROWS];
    std::uint8_t count;
    std::uint8_t offset;
};
extern MemoryTestRows UiMemoryTest;

// ---- Touch pad --------------------------------------------------------------------------------

// ScreenTable builder of SCREEN_TOUCH_PAD_TEST: windows set (APP_TOUCHCAL_SetWindows), corner 0,
// misses 0, the cross at (40, 30); the touch item.
ScreenWidget* UI_ScreenTouchPadTest_Build(ScreenWidget* opener, std::uint32_t argument);
// The touch item's activation: takes the touch state's release point as described above; the
// fourth accepted point or the third miss in a row posts the result page's opening. Result 1.
std::uint32_t UI_ScreenTouchPadTest_OnTouch(MenuItemWidget* item);
// ScreenTable builder of SCREEN_TOUCH_PAD_RESULT: argument 0 "Calibration successful!" with the
// four points stored (corners, APP_TOUCHCAL_Apply, parameters 62-69, SettingsDirty);
// 1 "Calibration not performed", nothing stored.
ScreenWidget* UI_ScreenTouchPadResult_Build(ScreenWidget* opener, std::uint32_t argument);

// ---- Key pad ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenKeyPadTest_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_TICK: count; above 60 the failure result, else with all four keys the success result; other
// ticks and events GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenKeyPadTest_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// ScreenTable builder of SCREEN_KEY_PAD_RESULT: the message is the argument's text id.
ScreenWidget* UI_ScreenKeyPadResult_Build(ScreenWidget* opener, std::uint32_t argument);

// ---- Display ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenDisplayTest_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_TICK counts, the fifth of a pattern steps on; others GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenDisplayTest_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The next pattern (the touch item's activation as well); after the last {EVT_BACK, 1, 3}.
std::uint32_t UI_ScreenDisplayTest_Next(MenuItemWidget* item);

// ---- Memory test ------------------------------------------------------------------------------

// Fills UiMemoryTest: the main board; every listed board with a number other than 0 whose
// communication message (record 417 + 2 x number) is not standing ("OK" when it answers, else
// "Fail"); every ready digital channel ("OK" for types 4, 12, 17, 19, 21, else "Fail" when bit 3
// of sensor item 8 is set). Returns the count.
std::uint8_t UI_ScreenMemoryTest_Collect();
ScreenWidget* UI_ScreenMemoryTest_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_PAGE_DOWN / UP: row offset +- 5 within the rows and redraw; others GUI_ScreenHandler.
std::uint32_t UI_ScreenMemoryTest_HandleEvent(WidgetHeader* screen, const AppEvent* event);
