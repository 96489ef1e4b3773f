// The digital inputs set-up screen (SCREEN_DIGITAL_INPUTS, layout 121) and its conflict question
// (SCREEN_DIG_IN_CONFLICT, layout 2225). Per channel and per action the user chooses which input
// ("None", "#1", "#2") triggers the action, and for an input used for Hold its active level. The
// rows form one chain: channel, mode (the action) below it, input below the mode, state below the
// input; a refresh sent to a row's subtree reaches every row below it.
//
// An input serves one kind of action only (it may serve that action on both channels): choosing
// an input that another action already uses asks "Stop Digital Inputs #n <action> On <channels>?".
// Yes takes the input from the other action in every channel named and hands the choice back to
// the input row, which then stores it; No leaves every assignment as it was. So the application
// core never registers one input for two kinds of action, and never more than once per channel.
//
// Sensor type 18 offers "Cal Set A"-"Cal Set C", which have no stored field: for those actions the
// input row shows "None" and does not open.
//
// Edits go into UiEditCopies.digin_levels and digin_actions; leaving with "Save Changes ?"
// answered Yes writes parameters 344-348 and re-registers the inputs, No loads both again.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_digin.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_DIGITAL_INPUTS = 121;
inline constexpr std::uint16_t PAGE_DIG_IN_CONFLICT = 2225;
inline constexpr std::uint32_t WID_DIGIN_CHANNEL = 12317;
inline constexpr std::uint32_t WID_DIGIN_MODE = 12320;         // child of the channel row
inline constexpr std::uint32_t WID_DIGIN_INPUT = 12323;        // child of the mode row
inline constexpr std::uint32_t WID_DIGIN_STATE = 12326;        // child of the input row
inline constexpr std::uint32_t WID_DIGIN_STATE_LABEL = 12436;  // "State"
inline constexpr std::uint32_t ITEM_DIG_IN_CONFLICT_YES = 12469;
inline constexpr std::uint32_t ITEM_DIG_IN_CONFLICT_NO = 12472;

// Action codes (option list 32).
inline constexpr std::uint8_t DIGIN_CODE_RESET = 0;
inline constexpr std::uint8_t DIGIN_CODE_HOLD = 1;
inline constexpr std::uint8_t DIGIN_CODE_LED = 2;
inline constexpr std::uint8_t DIGIN_CODE_DISPLAY = 3;
inline constexpr std::uint8_t DIGIN_CODE_CAL_SET_A = 4;  // to 6: no stored field
inline constexpr std::uint8_t UI_DIGIN_MODES_MAX = 4;

// The choice waiting for the conflict question's answer.
struct DigInConflict {
    std::uint8_t input;      // 1 or 2; 0: no question pending
    std::uint8_t action;     // the action code that holds the input
    std::uint8_t requester;  // the action code the input is asked for
    std::uint8_t count;      // channels in channels[]
    std::uint8_t channels[APP_DIGIN_CHANNEL_MAX];
    std::uint32_t item;  // the input row
};

struct DigitalInputsScreenState {
    std::uint8_t channel;  // current channel index
    std::uint8_t action;   // current action code
    std::uint8_t channel_count;
    std::uint8_t mode_count;
    std::uint8_t input_count;
    std::uint16_t channel_texts[APP_DIGIN_CHANNEL_MAX];
    std::uint16_t mode_texts[UI_DIGIN_MODES_MAX];
    std::uint8_t mode_codes[UI_DIGIN_MODES_MAX];
    std::uint16_t input_texts[3];
    std::uint16_t state_texts[2];
    DigInConflict conflict;
};
extern DigitalInputsScreenState UiDigitalInputs;

// The field of assignment that stores action code (hold, reset, LED, display); none for the
// codes without storage (4-6) and unknown codes.
std::uint8_t* UI_DigitalInputs_Field(DigitalInputAssignment* assignment, std::uint8_t action);
// Looks for input (1-2) in the fields of the actions other than action. The first match (channels
// in order; per channel hold, reset, LED, display) names the conflicting action, and every
// channel whose field of that action holds the input is listed, so the question names only what
// Yes takes away; an input left on a further action is asked about when the row stores again.
// Fills conflict (input, that action, action as the requester, the channels, item) and returns
// the number of channels; 0 (conflict emptied) for input 0 or no match.
std::uint8_t UI_DigitalInputs_FindConflicts(std::uint8_t input, std::uint8_t action,
                                            std::uint32_t item, DigInConflict* conflict);

// ScreenTable builder of SCREEN_DIGITAL_INPUTS: the opener's navigation items, element 12436
// hidden, the four chained rows, the drop-down, the back key; EVT_REFRESH.
ScreenWidget* UI_ScreenDigitalInputs_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window; page variables 459 = 80, 460 = 17, 23 = 1, 808 = 20; the channel count of the
// topology, three inputs, current channel 0. Result 1.
std::uint32_t UI_ScreenDigitalInputs_Init(ScreenWidget* screen);
// Result callback: "Save Changes ?" when touched (result 2), else closes (1).
std::uint32_t UI_ScreenDigitalInputs_OnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: levels written (344, both elements), an all-zero event into HoldUpdateQueue, assignments
// written (345-348 per channel), SettingsDirty, another all-zero event, APP_DIGIN_Reconfigure,
// the save wait. Result 1.
std::uint32_t UI_ScreenDigitalInputs_ApplyChanges(MenuItemWidget* item);
// No: the stored levels and assignments back into the edit copies, then the closing event.
std::uint32_t UI_ScreenDigitalInputs_DiscardChanges(MenuItemWidget* item);

// The rows' drop-down: nothing (result 0) while the row's list has fewer than two entries.
std::uint32_t UI_ScreenDigitalInputs_OpenChoice(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_OpenChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_OpenMode(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_OpenInput(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_OpenState(MenuItemWidget* item);
// Each takes {EVT_SET_VALUE, row, text id, index} with a text other than the row's; other events
// go to GUI_ItemHandler. The input row opens the conflict question instead of storing when the
// input is in use by another action.
std::uint32_t UI_ScreenDigitalInputs_StoreChannel(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenDigitalInputs_StoreMode(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenDigitalInputs_StoreInput(WidgetHeader* widget, const AppEvent* event);
std::uint32_t UI_ScreenDigitalInputs_StoreState(WidgetHeader* widget, const AppEvent* event);
// Channel label; mode "Hold" with the list of the channel's sensor type (action back to Hold);
// the input of the current channel and action; the state row only for Hold with an input.
std::uint32_t UI_ScreenDigitalInputs_RefreshChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_RefreshMode(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_RefreshInput(MenuItemWidget* item);
std::uint32_t UI_ScreenDigitalInputs_RefreshState(MenuItemWidget* item);

// ScreenTable builder of SCREEN_DIG_IN_CONFLICT: the popup with icon 9, "Yes" and "No"; none
// while no conflict is pending.
ScreenWidget* UI_ScreenDigInConflict_Build(ScreenWidget* opener, std::uint32_t argument);
// Popup window (47,27)-(268,212); title "Din Conflict"; the message built from the pending
// conflict. Result 1.
std::uint32_t UI_ScreenDigInConflict_Init(ScreenWidget* screen);
// Yes: with a full GuiEventQueue nothing changes. Otherwise {EVT_RETURN_RESULT, input row, the
// input's text, input}, the conflicting action's field cleared in every channel named, the
// pending conflict reset. Result 1.
std::uint32_t UI_ScreenDigInConflict_OnYes(MenuItemWidget* item);
// No: the pending conflict reset, page variables 169 = 80 and 170 = 15, {EVT_BACK, 1, 3, 0}.
std::uint32_t UI_ScreenDigInConflict_OnNo(MenuItemWidget* item);
