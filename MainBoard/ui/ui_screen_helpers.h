// Small services many screens share: which channels a screen may offer, the O2 pressure unit of
// a channel, the status level of a channel, page stepping of multi-page screens, the row
// callbacks of the paged menus and the standard dialog init callbacks.
//
// A channel is digital when its configured sensor mode is 1; a digital channel is ready when it
// is connected, its channel state is 5 and no event waits in its ring (APP_CHANNEL_IsReady).
// Channels are 0-based and counted by TopologyCounts::ChannelCount.
//
// Threads: application task (inside the UI step, display lock held).
#pragma once

#include <cstdint>

#include "gui_screen.h"
#include "gui_toolkit.h"

// ---- Channels ---------------------------------------------------------------------------------

inline constexpr std::uint8_t UI_CHANNEL_CHOICES = 6;
struct UiChannelChoice {
    std::uint8_t channel;
    std::uint16_t text_id;  // the channel's label text (option list 13), 0 when absent
};
extern UiChannelChoice UiChannelChoices[UI_CHANNEL_CHOICES];

// Fills UiChannelChoices with the channels a screen may offer, in channel order: a digital
// channel only when ready and, with flag set, not configured for a flow sensor (its configured
// type, not the detected one, is 9-11); an analog channel only with flag clear. Result: the
// number offered.
std::uint8_t UI_Channel_CollectChoices(std::uint8_t flag);
// 1 when some digital channel is ready; flow sensors count only with flag 1.
std::uint8_t UI_Channel_AnyQdxIdle(std::uint8_t flag);
// 1 when some digital channel is ready or some analog channel's board is connected.
std::uint8_t UI_Channel_AnyReady();
// 1 when some digital channel is connected with sensor type 21 (TDL).
std::uint8_t UI_Channel_AnyTdl();
// 1 when some channel's mode is not digital.
std::uint8_t UI_Channel_AnyAnalog();
// 1 when channel is digital, connected and of sensor type 12 (optical O2).
std::uint8_t UI_Channel_IsOpticalO2(std::uint8_t channel);
// Loads the channel's pressure unit into the shared pressure-unit byte (FMT_SetPressureUnit):
// types 1-3 and 15 read configuration byte item 18 and then byte item 21 (flag set) or 20 (flag
// clear); type 12 items 27, then 30 or 29. Other types (and other channels) change nothing.
void UI_Channel_LoadO2Setting(std::uint8_t channel);
// 1-3: configuration item 0 when it is 1-3; 3 when it is 6 or more; for 0, 4 and 5 the sensor
// item 10, or 2 when that is 0.
std::uint8_t UI_Channel_StatusLevel(std::uint8_t channel);
// (The calibration hold timers' callbacks UI_Cal_ReleaseHoldCh1/2 are in ui_key_links.h.)

// ---- Multi-page screens -----------------------------------------------------------------------

using PageStepFn = void (*)(ScreenWidget* screen);
using PageLeaveFn = void (*)(ScreenWidget* screen, std::uint32_t old_page, std::uint32_t new_page);
struct PageStepPage {
    std::uint32_t page;  // page id
    PageStepFn enter;    // none: nothing
    PageStepFn fill;     // none: nothing
};
struct PageStepTable {
    std::uint8_t current;
    PageLeaveFn leave;  // none: nothing
    const PageStepPage* pages;
};
// EVT_PAGE_DOWN: current + 1; EVT_PAGE_UP: current - 1; any other code enters the first page
// (old and new 0). Stores the index, then leave(screen, old page id, new page id), then the new
// page's enter and fill. The screen's page keys keep the index inside the table.
void UI_Page_Step(ScreenWidget* screen, PageStepTable* table, std::uint32_t code);

// ---- Paged menus ------------------------------------------------------------------------------

// A paged menu's row record: bytes[0] the kind (1 runs function; 2 and 3 show a message box; other
// kinds decided by the row code), bytes[1] the row code; bytes 1, 2 and 5 are shown.
struct MenuRowRecord {
    std::uint8_t bytes[8];
    ListFn function;
};
// The page variables of one shown row: three values and the row's hidden flag.
struct MenuRowVariables {
    std::uint8_t* values[3];
    std::uint8_t* hidden;
};
// Scroll record of UI_List_ScrollStep: positions are multiples of step.
struct ListScroll {
    std::uint8_t step;
    std::uint8_t position;
    std::uint8_t limit;
};
// Direction 1: position + step when that stays below limit; returns limit. Direction 0: position
// - step when position is not 0; returns the new position (0 when it was 0). Other directions
// change nothing and return direction - 1.
std::uint8_t UI_List_ScrollStep(std::uint8_t direction, ListScroll* scroll);
// fill_row of the paged menus: row_variables is an array of MenuRowVariables (one per row),
// row_data an array of MenuRowRecord. State 0 hides row r (values 255, hidden 1); state 1 shows
// the record first + r (bytes 1, 2, 5; hidden 0).
void UI_List_SetRowState(PagedListWidget* list, std::uint8_t row, std::uint8_t state);
// activate of the paged menus: kind 1 runs the row function with the list; other kinds set
// UiMessageSelector from the kind or the row code and open SCREEN_MESSAGE_BOX with
// UI_MessageBox_FillRowMessage. Result 1.
std::uint32_t UI_List_ActivateRow(PagedListWidget* list);

// ---- Screen init callbacks --------------------------------------------------------------------

// The standard dialog rectangle (47,27)-(268,212). Result 1.
std::uint32_t UI_ScreenDialog_Init(ScreenWidget* screen);
// The same, and the screen becomes a popup drawn over its opener (full_screen 0). Result 1.
std::uint32_t UI_ScreenDialog_InitPopup(ScreenWidget* screen);
