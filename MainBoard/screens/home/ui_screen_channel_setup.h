// The channel set-up screen (SCREEN_CHANNEL_SETUP): per channel its label, interface (analog or
// digital sensor), sensor type and the names of its four measurement lines, each of which opens
// SCREEN_MEASURE_SETUP (ui_screen_measure_setup.h).
//
// The screen edits only the channel set-up edit copies (UiEditCopies.channels). Leaving it after
// a change asks "Save Changes ?": Yes applies the copies (UI_EditCopy_ApplyMeasurementSetup),
// marks the ready channels for the save wait (UI_SaveWait_MarkReadyChannels), sets the analog
// outputs to follow measurements 1-4 when HART is on, and waits in the question until the store
// and the sensors have taken the settings (at most 30 ticks); No reloads the copies.
//
// Entry index: channel x 8 + mode x 4 + line (0-15), the same in every helper below; an entry's
// link count (p83) is 0 for a plain line, 1 for a computed line (sources operand_a and operand_b,
// the B source's channel source_channel), 2 or more for the source of (count - 1) computed lines.
//
// Thread: application task, inside the UI step. No lock.
#pragma once

#include <cstdint>

#include "app_settings_channel.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_db_text_ids.h"

inline constexpr std::uint16_t PAGE_CHANNEL_SETUP = 112;

// Items and elements of the screen.
inline constexpr std::uint32_t WID_CHS_CHANNEL = 12317;
inline constexpr std::uint32_t WID_CHS_LABEL = 12318;
inline constexpr std::uint32_t WID_CHS_INTERFACE = 12320;
inline constexpr std::uint32_t WID_CHS_SENSOR_TYPE = 12321;
inline constexpr std::uint32_t WID_CHS_LINES[4] = {12323, 12324, 12326, 12327};
inline constexpr std::uint32_t WID_CHS_ROW_LABELS[4] = {12436, 12437, 12438, 12439};

// Texts of the screen that no option list gives.
inline constexpr std::uint16_t TEXT_CHS_CHANNEL_FIRST = TEXT_ID_NUMBER_1;  // "#1".."#6"
inline constexpr std::uint16_t TEXT_CHS_ANALOG = TEXT_ID_INTERFACE_ANALOG;
inline constexpr std::uint16_t TEXT_CHS_DIGITAL = TEXT_ID_INTERFACE_QDX;  // "QDX"
inline constexpr std::uint16_t TEXT_CHS_AUTO = TEXT_ID_SENSOR_TYPE_AUTO;
inline constexpr std::uint16_t TEXT_CHS_LABEL_TITLE = TEXT_ID_CHANNEL_DESCRIPTOR;
inline constexpr std::uint16_t TEXT_CHS_PATH = TEXT_ID_MENU_CHANNEL_SETUP;
inline constexpr std::uint8_t UI_CHS_LABEL_CHARS = 6;

// The channel and line being edited, shared with SCREEN_MEASURE_SETUP. Kept after the screen
// closes; the screen's init resets it to channel 0, line 0.
struct ChannelSetupCursorRecord {
    std::uint8_t channel;
    std::uint8_t line;
};
extern ChannelSetupCursorRecord ChannelSetupCursor;

// ---- Edit-copy helpers (shared with SCREEN_MEASURE_SETUP) ------------------------------------

// The edit copy's entry of index (0-15); none above.
MeasurementEntry* UI_ChannelSetup_Entry(std::uint8_t index);
// The edited sensor mode of channel (0 analog, 1 digital); 0 outside the copy.
std::uint8_t UI_ChannelSetup_Mode(std::uint8_t channel);
// The edited sensor type of channel in mode.
std::uint8_t UI_ChannelSetup_Type(std::uint8_t channel, std::uint8_t mode);
// Entry index of channel's line in its edited mode.
std::uint8_t UI_ChannelSetup_Index(std::uint8_t channel, std::uint8_t line);
// The four entries of channel's mode take the factory lines of sensor_type (HART columns while
// HART is on; the analyser's units for a digital TDL channel; the unit variant while its flag is
// set), as APP_SETTINGS_SetMeasurementDefaults does for the live lines; their links are given up.
void UI_ChannelSetup_ResetLines(std::uint8_t channel, std::uint8_t mode, std::uint8_t sensor_type);
// Link bookkeeping of a source entry: Release drops its count by one (a result below 2 becomes
// 0); Take makes 0 into 2 and raises 2 or more by one. A computed line (count 1) never changes.
void UI_ChannelSetup_ReleaseSource(std::uint8_t index);
void UI_ChannelSetup_TakeSource(std::uint8_t index);
// The channel count of the topology, at most the edit copy's channels.
std::uint8_t UI_ChannelSetup_ChannelCount();

// ---- Screen -------------------------------------------------------------------------------------

// The screen table's builder (argument unused).
ScreenWidget* UI_ScreenChannelSetup_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenChannelSetup_Init(ScreenWidget* screen);

std::uint32_t UI_ScreenChannelSetup_ChooseChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_OnChannelChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenChannelSetup_RefreshChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_EditLabel(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_OnLabelEntered(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenChannelSetup_RefreshLabel(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_ChooseInterface(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_OnInterfaceChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenChannelSetup_RefreshInterface(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_ChooseSensorType(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_OnSensorTypeChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenChannelSetup_RefreshSensorType(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_OpenLine(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_RefreshLine(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_RefreshRowLabel(ElementWidget* element);

// Result callback: the save question over the screen and 2; 1 (close) when untouched.
std::uint32_t UI_ScreenChannelSetup_AskSave(ScreenWidget** top, const AppEvent* event);
// Yes and No of the question.
std::uint32_t UI_ScreenChannelSetup_Save(MenuItemWidget* item);
std::uint32_t UI_ScreenChannelSetup_Discard(MenuItemWidget* item);

// The sensor-type choices of (mode, board variant) as option-list-3 codes, "Auto" as 0xFF;
// *count set. For tests and the choice block.
inline constexpr std::uint8_t UI_CHS_TYPE_AUTO = 0xFF;
const std::uint8_t* UI_ScreenChannelSetup_TypeChoices(std::uint8_t mode, std::uint8_t variant,
                                                      std::uint8_t* count);
