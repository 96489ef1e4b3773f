// SCREEN_CAL_RESULT (0xA033): the two-point calibration of the temperature input of a digital
// conductivity sensor (types 5 and 6). The electronics calibration screen opens it with the
// channel as argument, after it has written the calibration context (quantity 32, Ω), set
// ElecCalRunning of the channel and posted CAL_CMD_PREPARECAL and CAL_CMD_START (class 1).
//
// The user types the reference resistance of point T1 and of point T2; the engine records each
// point, computes slope and offset and saves them. The screen is a wizard (wizard_pattern.h):
// TempInputCalTransitions (15 event rows x 3 states) name actions of TempInputCalActions (15,
// action 0 does nothing); every command is {code, channel, 0, 1}. A command that expects an answer
// arms the step time-out (20 s: "Cal failed-beyond limits.") and the UI wait timer (200 ms:
// "Please wait..."). A board error counts only for the screen's channel and only in state 2.
//
// Leaving (Cancel, Exit, Done) writes DD_CAL_MV_STATUS 3, sensor byte 47 = 0 for types 5 and 6,
// requests the channel's update job, posts EVT_BACK {1, 3, 0}, releases the hold 20 s later,
// hides status icon 0 and clears ElecCalRunning of the channel. No CAL_CMD_LEAVE is posted.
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

// Pages (TempInputCalContext::page) and states.
enum TempInputCalPage : std::uint8_t {
    TEMP_CAL_PAGE_POINT1 = 0,
    TEMP_CAL_PAGE_POINT2 = 1,
    TEMP_CAL_PAGE_RESULT = 2,
    TEMP_CAL_PAGE_FAILED = 3,
    TEMP_CAL_PAGE_SAVED = 4,
    TEMP_CAL_PAGE_SAVE_FAILED = 5,
    TEMP_CAL_PAGE_WAIT = 6,
    TEMP_CAL_PAGE_BOARD_ERROR = 7,
    TEMP_CAL_PAGE_COUNT = 8,
};
inline constexpr std::size_t TEMP_CAL_STATES = 3;  // 0 point 1, 1 point 2 or busy, 2 results
inline constexpr std::size_t TEMP_CAL_ACTIONS = 15;

// Item action codes (the value of every button).
enum TempInputCalItem : std::uint8_t {
    TEMP_CAL_ITEM_CANCEL = 0,
    TEMP_CAL_ITEM_BACK = 1,
    TEMP_CAL_ITEM_NEXT = 2,
    TEMP_CAL_ITEM_SAVE = 3,
    TEMP_CAL_ITEM_EXIT = 4,
    TEMP_CAL_ITEM_DONE = 5,
};

struct TempInputCalContext {
    std::uint8_t page;
    std::uint8_t state;
    std::uint8_t eventRow;
    std::uint8_t channel;  // the open argument
    ScreenWidget* screen;
};
extern TempInputCalContext TempInputCalContextRecord;

extern const std::array<std::array<std::uint8_t, TEMP_CAL_STATES>, WIZARD_EVENT_ROWS>
    TempInputCalTransitions;
using TempInputCalAction = void (*)(TempInputCalContext& context);
extern const std::array<TempInputCalAction, TEMP_CAL_ACTIONS> TempInputCalActions;
extern const std::array<WizardPageRow, TEMP_CAL_PAGE_COUNT> TempInputCalPages;

// The step time-out and the wait, both armed by every command that expects an answer.
inline constexpr std::uint32_t TEMP_CAL_TIMEOUT_SECONDS = 20;
inline constexpr std::uint32_t TEMP_CAL_WAIT_TICKS = 20;  // 200 ms

// ScreenTable builder ({EVT_OPEN_SCREEN, 0xA033, 0, channel}): page 0 on layout 377.
ScreenWidget* UI_ScreenCalResult_Build(ScreenWidget* opener, std::uint32_t channel);
// Init callback: channel from the screen's value, dialog window, the hold of the channel and
// status icon 0. Returns 1.
std::uint32_t UI_ScreenCalResult_Init(ScreenWidget* screen);
// Screen handler: a board error of another channel is consumed without effect; otherwise the
// wizard dispatch (WIZARD_Dispatch).
std::uint32_t UI_ScreenCalResult_Dispatch(WidgetHeader* screen, const AppEvent* event);
// Shows page (nothing for a page above 7 or without a screen).
void UI_ScreenCalResult_ShowPage(std::uint8_t page);
void UI_ScreenCalResult_BuildPage(ScreenWidget* screen);
void UI_ScreenCalResult_FillPage(ScreenWidget* screen);
// Live value (12482, prefix 12480) and reference (field 12463, prefix 12477): pages 0 and 1 only.
void UI_ScreenCalResult_ShowLiveValue(ScreenWidget* screen);
void UI_ScreenCalResult_ShowReference(ScreenWidget* screen);
// Activate of the reference field: fills CalPointKeyboardRequest and opens the keyboard.
std::uint32_t UI_ScreenCalResult_EditReference(MenuItemWidget* item);
// Handler of the reference field: EVT_SET_VALUE stores the typed value times the factor of the
// chosen prefix in DD_CAL_REFERENCE (a text without a number keeps it); others GUI_ItemHandler.
std::uint32_t UI_ScreenCalResult_OnReference(WidgetHeader* item, const AppEvent* event);
// Activate of every button (value = action code): 1 Back, 2 Next (UI events), 3 save, 0, 4 and
// 5 leave; other values nothing. Returns 1 or the result of the post.
std::uint32_t UI_ScreenCalResult_OnItem(MenuItemWidget* item);

// Test back door: the record cleared.
void UI_ScreenCalResult_Reset_i();
