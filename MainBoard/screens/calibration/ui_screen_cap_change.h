// SCREEN_CAP_CHANGE_QUESTION (0xA08E): asked before a two-point calibration of an optical oxygen
// sensor, "First calibration after Parvell change?". Yes resets the cap items of CalChannel's
// sensor, asks for its parameter write and waits until every marked channel's link has worked
// off its jobs, then runs the Calibrate Sensor screen's start again; No runs the start at once.
//
// The wait is bounded: after 200 ms the "Please wait..." box shows the composed title; when the
// parameter write is refused, or 20 s pass with a channel still marked, the wait ends without a
// start (the sensor may not know of the new cap): this wait's marks and both timers are cleared,
// UiBusyFlag and capChangeAsked go back to 0, the question closes and an error box says
// "Sensor not updated. Calibration not started.".
//
// The question uses the message box's layout with its Yes and No keys in place of the back key
// (page variable message_box_answers = 1 while the question is shown).
//
// The screen's value is the UI handle of the Cal key of the Calibrate Sensor screen; a stale
// handle runs no start. Threads: application task, inside the UI step, display lock held.
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_CAP_CHANGE_QUESTION = 382;
inline constexpr std::uint32_t WID_CAPQ_YES = 12469;
inline constexpr std::uint32_t WID_CAPQ_NO = 12472;
// The dynamic text that receives the composed title (shown by the "Please wait..." box).
inline constexpr std::uint16_t CAPQ_TITLE_TEXT = 0xFFFE;

// The ScreenTable builder: the question over opener, argument = Cal key handle; sets
// CalSetupRecord.capChangeAsked.
ScreenWidget* UI_ScreenCapChangeQuestion_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_WAIT_TIMEOUT, EVT_TIMER2_TIMEOUT and EVT_TICK of the wait; the rest to GUI_ScreenHandler.
std::uint32_t UI_ScreenCapChangeQuestion_HandleEvent(WidgetHeader* screen, const AppEvent* event);
std::uint32_t UI_ScreenCapChangeQuestion_OnYes(MenuItemWidget* item);
std::uint32_t UI_ScreenCapChangeQuestion_OnNo(MenuItemWidget* item);

// The error box's message.
extern const char16_t CapChangeNotUpdatedText[];
