// The parameter setting screen (SCREEN_PARAM_SETTING): a channel row, then the parameter page of
// the channel's sensor type (one or two pages, a page key between them). Every edit goes into the
// channels' sensor edit copies (UiEditCopies.sensor, loaded once per opening); leaving after a
// change asks "Save Changes ?": Yes applies the copies, hands the CO2 hi and TDL values to the
// running sensors, marks the ready channels and waits in the question until the store has
// committed and the sensors have worked off their writes (the question's bounded wait); No
// reloads the copies; Cancel keeps the edits on screen.
//
// The current channel is UiParamValueChannel (the value rows edit its copy). A page or the
// channel row rebuilds the screen through the UI step: {EVT_OPEN_SCREEN, SCREEN_PARAM_SETTING,
// 0, 1} for the other page, {..., 2} for a newly chosen channel; the builder then takes the top
// screen as the screen to rebuild.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_main.h"
#include "ui_param_pages.h"

inline constexpr std::uint16_t PAGE_PARAM_SETTING = 161;
// The layout with the two extra rows of the digital pH page, taken when the first channel on
// offer is a digital pH channel (and kept by the rebuilds).
inline constexpr std::uint16_t PAGE_PARAM_SETTING_DIGITAL_PH = 162;

inline constexpr std::uint32_t WID_PARAM_CHANNEL = 12317;
inline constexpr std::uint32_t WID_PARAM_CHANNEL_LABEL = 12436;
inline constexpr std::uint32_t WID_PARAM_SENSOR_TYPE = 12441;  // child of the channel row

// Build arguments.
inline constexpr std::uint32_t PARAM_SETTING_OPEN = 0;
inline constexpr std::uint32_t PARAM_SETTING_OTHER_PAGE = 1;
inline constexpr std::uint32_t PARAM_SETTING_OTHER_CHANNEL = 2;

// The screen's state; the screen exists at most once. The choice holds the channels on offer in
// channel order (every channel but the O3 ones) with their names (option list 13).
struct ParamSettingState {
    ParamPageKind page_kind;
    std::uint8_t choice_count;
    std::uint8_t choice_channels[UI_CHANNELS];
    std::uint16_t choice_texts[UI_CHANNELS];
};
extern ParamSettingState UiParamSetting;

// The screen table's builder. Argument 0: creates the screen over opener on the first channel on
// offer. 1: rebuilds the screen `screen` with the current channel's other page. 2: rebuilds it
// for the current channel. A rebuild of a screen that is not this one does nothing (none).
ScreenWidget* UI_ScreenParamSetting_Build(ScreenWidget* screen, std::uint32_t argument);
// Init callback (once, inside the creation): page variables, the edit copies loaded, the CO2
// salinity and HCO3 from the sensors, the TDL process records, the CO2 hi defaults. Returns 1.
std::uint32_t UI_ScreenParamSetting_Init(ScreenWidget* screen);
// Leave callback: the question over a touched screen (it becomes the top screen, result 2); an
// untouched screen closes at once (result 1) without applying anything.
std::uint32_t UI_ScreenParamSetting_AskOnLeave(ScreenWidget** top, const AppEvent* event);
// Yes: applies the edit copies, then UI_ScreenParamSetting_ApplyCo2HiTdl, marks the ready
// channels (UI_SaveWait_MarkReadyChannels), sets UiSaveWaitFlag and arms the wait timer (slot 5,
// 20 ticks). Returns 1.
std::uint32_t UI_ScreenParamSetting_Apply(MenuItemWidget* item);
// No: reloads the sensor edit copies, then the pending navigation goes on (as Leave).
std::uint32_t UI_ScreenParamSetting_Discard(MenuItemWidget* item);
// The question's end: the pending navigation is posted again (UI_Item_PostValueEvent).
std::uint32_t UI_ScreenParamSetting_Leave(MenuItemWidget* item);
// For every ready channel (APP_CHANNEL_IsReady), in order: CO2 hi (type 17): sensor bytes 31 and
// 36 = 0; solubility and temperature factor of the edit copy into sensor floats 43 and 44 where
// they differ by more than 1e-9, and then byte 30 = 1 and a parameter write; TDL (type 21): the
// process record through SENSOR_SEQ_ApplyTdlParams.
void UI_ScreenParamSetting_ApplyCo2HiTdl();

// The channel row (item 12317, value = current channel) with its label 12436 and the sensor type
// element 12441, appended to parent. The pages that draw the row themselves use it too.
MenuItemWidget* UI_ScreenParamSetting_AddChannelRow(WidgetHeader* parent);
// Channel row: the channel's name and its sensor type (hidden when the type has no name); the
// empty text when no channel is on offer. Returns 1.
std::uint32_t UI_ScreenParamSetting_RefreshChannel(MenuItemWidget* item);
// Opens the drop-down on the channels on offer (two or more); result 0 and nothing otherwise.
std::uint32_t UI_ScreenParamSetting_OpenChannelList(MenuItemWidget* item);
// The drop-down's answer {EVT_SET_VALUE, row, text, index}: another text makes that channel
// current and posts the rebuild for it (on SCREEN_TDL_QUICK_SETUP: the row takes the channel and
// the page is refreshed in place); the screen is drawn again in any case. Other events go to
// GUI_ItemHandler.
std::uint32_t UI_ScreenParamSetting_ChannelChosen(WidgetHeader* widget, const AppEvent* event);
// Page keys: posts the rebuild with the other page. Returns 1.
std::uint32_t UI_ScreenParamSetting_TogglePage(MenuItemWidget* item);

// ---- Pages ------------------------------------------------------------------------------------
// The page builders, each appending its rows to the screen after the frame's own. The O2 and CO2
// builders draw the channel row themselves, on their first page only; the frame draws it for
// the others.
void UI_ScreenParamSetting_BuildO2Pages(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildCo2Pages(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildPhPage(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildDigitalPhPage(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildCondPage(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildCo2Page(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildCo2HiPage(ScreenWidget* screen);
void UI_ScreenParamSetting_BuildTdlPage(ScreenWidget* screen);
