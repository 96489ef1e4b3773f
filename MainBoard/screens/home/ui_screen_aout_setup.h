// SCREEN_AOUT_SETUP (0xA043, "Analog Outputs", layout 108): the four current outputs. Page 1
// chooses an output's measurement (channel and measurement), current range, alarm current, hold
// mode and fixed current; page 2 its characteristic ("Normal", "Bi-Linear", "Auto Range",
// "Logarithmic") with the values that span it, the range relay of "Auto Range" and the decades of
// "Logarithmic". It edits the output edit copy (UiEditCopies.aout) and the relay edit copies
// (RelaySourceTable slot 7 + output); nothing reaches the parameter store until "Yes" of the save
// question when the screen is left. An output that a PID controller output drives is taken over
// only through the output conflict popup (ui_screen_aout_conflict.h); the range relay is chosen
// through the relay field protocol (ui_relay_field.h).
//
// With HART mode on, the outputs are fixed to 4-20 mA and type "Normal" and output n follows
// measurement n of channel 1: the lists offer only those choices.
//
// Values are kept in the base unit of the measurement's unit code and shown scaled to the
// automatic unit prefix; entries are scaled back by the prefix chosen in the keyboard.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_widget.h"
#include "ui_keyboard.h"

inline constexpr std::uint16_t PAGE_AOUT_SETUP = 108;
inline constexpr std::uint32_t AOUT_SETUP_PAGE_SWITCH = 1;  // builder argument of the page keys

// Page 1: output, channel, measurement, range, alarm, hold mode, fixed value.
inline constexpr std::uint32_t ITEM_AOUT_OUTPUT = 12317;
inline constexpr std::uint32_t ITEM_AOUT_CHANNEL = 12320;
inline constexpr std::uint32_t ITEM_AOUT_MEASUREMENT = 12321;
inline constexpr std::uint32_t ITEM_AOUT_RANGE = 12323;
inline constexpr std::uint32_t ITEM_AOUT_ALARM = 12326;
inline constexpr std::uint32_t ITEM_AOUT_HOLD_MODE = 12329;
inline constexpr std::uint32_t ITEM_AOUT_FIXED = 12330;
// Page 2: the type under 12317, then rows 2-5 (what each row holds depends on the type).
inline constexpr std::uint32_t ITEM_AOUT_TYPE = 12317;
inline constexpr std::uint32_t ITEM_AOUT_ROW2 = 12320;
inline constexpr std::uint32_t ITEM_AOUT_ROW3 = 12323;
inline constexpr std::uint32_t ITEM_AOUT_ROW4 = 12326;
inline constexpr std::uint32_t ITEM_AOUT_ROW5 = 12329;
inline constexpr std::uint32_t ITEM_AOUT_PAGE_1 = WID_PAGE_UP;
inline constexpr std::uint32_t ITEM_AOUT_PAGE_2 = WID_PAGE_DOWN;
// Labels of rows 1-5, the value rows' prefix and unit elements (rows 2, 3, 4), the "mA" beside
// the fixed value.
inline constexpr std::uint32_t WID_AOUT_LABEL_ROW1 = 12436;
inline constexpr std::uint32_t WID_AOUT_UNITS_ROW2 = 12443;  // prefix; 12444 the unit symbol
inline constexpr std::uint32_t WID_AOUT_UNITS_ROW3 = 12445;
inline constexpr std::uint32_t WID_AOUT_UNITS_ROW4 = 12447;
inline constexpr std::uint32_t WID_AOUT_FIXED_UNIT = 12450;

// Row codes of page 2 (one keyboard request per value code).
enum AoutRowCode : std::uint8_t {
    AOUT_ROW_RELAY = 7,
    AOUT_ROW_DECADES = 8,
    AOUT_ROW_MIN = 11,
    AOUT_ROW_MAX = 12,
    AOUT_ROW_MID = 14,
    AOUT_ROW_MAX1 = 15,
};

// What the screen keeps while it is open (tests read it): the output shown (0-3), its channel
// (0-based, 255 none) and the page (0 first, 1 second).
struct AoutSetupScreenState {
    std::uint8_t output;
    std::uint8_t channel;
    std::uint8_t page;
};
extern AoutSetupScreenState UiAoutSetupScreen;

// The keyboard requests: the fixed value and the value rows by code (min, max, mid, max1).
extern KeyboardRequest AoutFixedRequest;
extern KeyboardRequest AoutMinRequest;
extern KeyboardRequest AoutMaxRequest;
extern KeyboardRequest AoutMidRequest;
extern KeyboardRequest AoutMax1Request;

// ScreenTable builder. Argument AOUT_SETUP_PAGE_SWITCH with the set-up as opener (the page keys'
// open event): the open screen is built again for the page its key asked for and returned. Any
// other argument: the screen from the menu, output 1 on page 1.
ScreenWidget* UI_ScreenAoutSetup_Build(ScreenWidget* opener, std::uint32_t argument);
// Title in path form with "Analog Outputs", field box size 80 x 17, page indicator (page n of 2),
// the key of the page shown greyed. Result 1.
std::uint32_t UI_ScreenAoutSetup_Init(ScreenWidget* screen);
// The page keys: the page asked for, then {EVT_OPEN_SCREEN, 0xA043, 0, AOUT_SETUP_PAGE_SWITCH}.
std::uint32_t UI_ScreenAoutSetup_OnPage1(MenuItemWidget* item);
std::uint32_t UI_ScreenAoutSetup_OnPage2(MenuItemWidget* item);
// The rows of page 2 for the current output's type, created under the type item.
void UI_ScreenAoutSetup_BuildPage(MenuItemWidget* type_item);

// Result callback: a closing EVT_BACK opens the save question over the screen and answers 2;
// otherwise 1.
std::uint32_t UI_ScreenAoutSetup_OnClose(ScreenWidget** top, const AppEvent* event);
// "Yes": the outputs applied, every release the conflict popup made applied to its owner, the
// relays applied (group RELAY_APPLY_GROUP_AOUT); then per output i its range-relay condition
// (RELAY_COND_AOUT << i) set on its own relay and cleared on the three others (on all four
// without a relay), through the relay driver table; the question's save wait armed. Result 1.
std::uint32_t UI_ScreenAoutSetup_Save(MenuItemWidget* item);
// "No": the outputs, every pending release's owner and the relays loaded again, then the closing
// event posted again (UI_Item_PostValueEvent). Result 1.
std::uint32_t UI_ScreenAoutSetup_Discard(MenuItemWidget* item);
