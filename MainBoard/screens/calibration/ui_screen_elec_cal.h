// SCREEN_ELEC_CAL (0xA031): the entry screen of the electronics calibration. It lists the
// channels whose digital sensor can be calibrated electrically (a digital channel with an
// accepted sensor of type 4, 5 or 6), lets the user choose the channel and the calibration kind
// (resistance, or temperature where the sensor offers it in bit 0 of sensor item 0x101002E), and
// offers Verify (SCREEN_CAL_VERIFY for the channel) and Cal (the step screen SCREEN_ELEC_CAL_STEP
// on its start page for a resistance calibration; a temperature calibration is started at once
// and SCREEN_CAL_RESULT opened). Both keys are codes 0 and 1 of UI_ScreenElecCal_OnButton.
//
// With no eligible channel both keys do nothing: CalChannel and ElecCalRunning are set only when
// a calibration really starts, so no calibration flag is left behind for the next sensor change.
// The Verify key switches the sensor into its verification mode (items 0x101002F and 0x1010030)
// only when the verification page's open event was accepted by GuiEventQueue.
//
// Item callbacks take the item and return 1 unless stated. Threads: application task, inside the
// UI step, display lock held.
#pragma once

#include <cstdint>

#include "elec_cal_state.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint32_t PAGE_ELEC_CAL = 80;

// Widget ids of the screen.
inline constexpr std::uint32_t WID_ELEC_CAL_LABEL_CHAN = 12436;
inline constexpr std::uint32_t WID_ELEC_CAL_CHANNEL_FIELD = 12317;  // value 0
inline constexpr std::uint32_t WID_ELEC_CAL_TYPE_NAME = 12437;
inline constexpr std::uint32_t WID_ELEC_CAL_KIND_FIELD = 12320;  // value 1
inline constexpr std::uint32_t WID_ELEC_CAL_VERIFY_KEY = 12328;  // button code 0
inline constexpr std::uint32_t WID_ELEC_CAL_CAL_KEY = 12330;     // button code 1

// Text ids of the kinds: entry 0 "Resistance"; entry 1 "Temperature", counted only when the
// context channel's sensor offers the temperature calibration.
extern std::uint16_t ElecCalKindTexts[2];
// [0] the eligible channels (texts ElecCalContextRecord.channelTexts), [1] the kinds.
extern ChoiceListRecord ElecCalChoiceLists[2];

// A channel the electronics calibration can run on: digital interface selected, sensor accepted
// (connection state 1), configured digital type 4, 5 or 6.
bool UI_ScreenElecCal_Eligible(std::uint8_t channel);

// ScreenTable builder of 0xA031 (the argument is not used): the screen over opener with the
// opener's navigation items, its widgets and drop-down, set up and refreshed. Returns it.
ScreenWidget* UI_ScreenElecCal_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, page variables 459 = 80, 23 = 1, 808 = 37, 460 = 17, key labels, the context
// cleared and the eligible channels listed (at most two). Returns 1.
std::uint32_t UI_ScreenElecCal_Init(ScreenWidget* screen);
// on_refresh of the two fields: the channel field shows the context channel's label and its
// sensor type name; the kind field rebuilds the kind list and shows the chosen kind.
std::uint32_t UI_ScreenElecCal_RefreshChoice(MenuItemWidget* field);
// on_activate of the two fields: the field's list into the drop-down (nothing below 2 entries).
std::uint32_t UI_ScreenElecCal_OpenChoice(MenuItemWidget* field);
// Handler of the two fields: EVT_SET_VALUE {field, text id, index} takes a new choice (the
// channel resets the kind to resistance); page variables 169 = 80, 170 = 15 and a redraw always.
// Returns 1; other events go to GUI_ItemHandler.
std::uint32_t UI_ScreenElecCal_OnChoice(WidgetHeader* field, const AppEvent* event);

// The keys (UI_ScreenElecCal_OnButton codes 0 and 1) on ElecCalContextRecord's channel.
// Verify: context item 0x2010005 = kind, CalVerifyFromElecCal = 1, {EVT_OPEN_SCREEN,
// SCREEN_CAL_VERIFY, 0, channel}; when accepted and the conductivity sensor (5, 6) offers it,
// sensor items 0x101002F = 0x1010030 = 1 with the update job. Result of the post (1 when nothing
// was posted).
std::uint32_t UI_ScreenElecCal_Verify(ElecCalContext& context);
// Cal: resistance (types 4-6) prepares the engine and opens the step screen on page 0;
// temperature (types 5, 6) starts the calibration and opens SCREEN_CAL_RESULT. Only these two
// paths set CalChannel and ElecCalRunning. Result 1.
std::uint32_t UI_ScreenElecCal_Calibrate(ElecCalContext& context);
