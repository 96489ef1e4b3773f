// The analog input calibration: SCREEN_AIN_CAL (0xA02D, "Calibrate Analog Inputs"), where the
// user picks the 4-20 mA input ("#1", and "#2" when the topology has two current inputs), and
// SCREEN_AIN_CAL_STEP (0xA02E), a window that walks through the two points (4 mA and 20 mA) as a
// wizard (wizard_pattern.h): AinCalTransitions (14 event rows x 5 states; no board-error row)
// name actions of AinCalActions (18, action 0 does nothing).
//
// Commands are {code, input index, 0, CAL_CLASS_METER_ELECTRICAL} into CalCommandQueue; the
// engine measures the input, records the points, computes slope and offset and saves them. A
// command that expects an answer arms the step time-out (60 s: CAL_CMD_LEAVE and "Calibration
// was not performed!", the state kept so that a late answer is still handled) and the UI wait
// timer (300 ms: "Please wait..."). Nothing is held and no status icon is shown.
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "wizard_pattern.h"

// Items of SCREEN_AIN_CAL.
inline constexpr std::uint32_t WID_AIN_CAL_INPUT1 = 12316;
inline constexpr std::uint32_t WID_AIN_CAL_INPUT2 = 12319;
inline constexpr std::uint32_t WID_AIN_CAL_LABEL = 12436;

enum AinCalPage : std::uint8_t {
    AIN_CAL_PAGE_PROMPT1 = 0,
    AIN_CAL_PAGE_POINT1 = 1,
    AIN_CAL_PAGE_PROMPT2 = 2,
    AIN_CAL_PAGE_POINT2 = 3,
    AIN_CAL_PAGE_RESULT = 4,
    AIN_CAL_PAGE_NOT_PERFORMED = 5,
    AIN_CAL_PAGE_SAVED = 6,
    AIN_CAL_PAGE_SAVE_FAILED = 7,
    AIN_CAL_PAGE_WAIT = 8,
    AIN_CAL_PAGE_COUNT = 9,
};
// 0 point-1 prompt (or idle), 1 measuring point 1, 2 point-2 prompt, 3 measuring point 2,
// 4 results.
inline constexpr std::size_t AIN_CAL_STATES = 5;
inline constexpr std::size_t AIN_CAL_EVENT_ROWS = 14;
inline constexpr std::size_t AIN_CAL_ACTIONS = 18;

// Item action codes (every item's value).
enum AinCalItem : std::uint8_t {
    AIN_CAL_ITEM_INPUT1 = 0,
    AIN_CAL_ITEM_INPUT2 = 1,
    AIN_CAL_ITEM_CANCEL = 2,
    AIN_CAL_ITEM_BACK = 3,
    AIN_CAL_ITEM_NEXT = 4,
    AIN_CAL_ITEM_SAVE = 5,
    AIN_CAL_ITEM_EXIT = 6,
    AIN_CAL_ITEM_DONE = 7,
};

inline constexpr std::uint32_t AIN_CAL_TIMEOUT_SECONDS = 60;
inline constexpr std::uint32_t AIN_CAL_WAIT_TICKS = 30;  // 300 ms

struct AinCalContext {
    std::uint8_t input;  // 0 Analog Input1, 1 Analog Input2: the channel of every command
    std::uint8_t state;
    std::uint8_t eventRow;
    std::uint8_t page;
    ScreenWidget* choiceScreen;
    ScreenWidget* stepScreen;
};
extern AinCalContext AinCalContextRecord;

extern const std::array<std::array<std::uint8_t, AIN_CAL_STATES>, AIN_CAL_EVENT_ROWS>
    AinCalTransitions;
using AinCalAction = void (*)(AinCalContext& context);
extern const std::array<AinCalAction, AIN_CAL_ACTIONS> AinCalActions;
extern const std::array<WizardPageRow, AIN_CAL_PAGE_COUNT> AinCalPageTable;

// ScreenTable builder of 0xA02D (layout 82); resets the context. Returns the screen.
ScreenWidget* UI_ScreenAinCal_Build(ScreenWidget* opener, std::uint32_t argument);
// Init callback of 0xA02D: full window, context zeroed, header path entry 35. Returns 1.
std::uint32_t UI_ScreenAinCal_Init(ScreenWidget* screen);
// ScreenTable builder of 0xA02E on its page argument (above 8 counts as 0).
ScreenWidget* UI_ScreenAinCalStep_Build(ScreenWidget* opener, std::uint32_t page);
// Init callback of 0xA02E: dialog window, the screen recorded, the page from its value. Returns 1.
std::uint32_t UI_ScreenAinCalStep_Init(ScreenWidget* screen);
// Key handler of 0xA02E (WIZARD_Dispatch over the 14 rows).
std::uint32_t UI_ScreenAinCal_Dispatch(WidgetHeader* screen, const AppEvent* event);
// Shows page on the step screen (nothing without one or for a page above 8).
void UI_ScreenAinCal_ShowPage(std::uint8_t page);
void UI_ScreenAinCal_BuildPage(ScreenWidget* screen);
void UI_ScreenAinCal_FillPage(ScreenWidget* screen);
// Live value (12482) on pages 1 and 3; results (12477 slope, 12480 offset) on page 4.
void UI_ScreenAinCal_ShowLiveValue(ScreenWidget* screen);
void UI_ScreenAinCal_ShowResults(ScreenWidget* screen);
// Reference current field 12463: refresh, activate (keyboard, 0-22 mA), result.
void UI_ScreenAinCal_ShowReference(ScreenWidget* screen);
std::uint32_t UI_ScreenAinCal_EditReference(MenuItemWidget* item);
std::uint32_t UI_ScreenAinCal_OnReference(WidgetHeader* item, const AppEvent* event);
// Activate of every item of both screens (value = action code, above 7 nothing).
std::uint32_t UI_ScreenAinCal_OnItem(MenuItemWidget* item);

// Test back door: the record cleared.
void UI_ScreenAinCal_Reset_i();
