// One measurement line of the channel set-up (SCREEN_MEASURE_SETUP, a popup over
// SCREEN_CHANNEL_SETUP) and the note on the DLI and ACT measurements (SCREEN_UNIT_INFO).
//
// The popup edits the line ChannelSetupCursor names (entry index channel x 8 + mode x 4 + line of
// the edit copy, ui_screen_channel_setup.h): its measurement code, range factor, resolution,
// filter, and for computed lines (A+B, A-B, A/B) their sources with the link counts; for the
// two-channel calculations the other channel. It writes nothing to the store; its back key hands
// the line's new name to the row that opened it.
//
// Thread: application task, inside the UI step. No lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_db_text_ids.h"

struct PagerWidget;

inline constexpr std::uint16_t PAGE_MEASURE_SETUP = 163;
inline constexpr std::uint16_t PAGE_UNIT_INFO = 2218;

inline constexpr std::uint32_t WID_MSS_ROWS[4] = {12463, 12464, 12465, 12466};
inline constexpr std::uint32_t WID_MSS_LABELS[4] = {12476, 12477, 12478, 12479};
inline constexpr std::uint32_t WID_MSS_UNIT_LABEL = 12481;
inline constexpr std::uint32_t WID_UNIT_INFO_DONE = 12472;

inline constexpr std::uint16_t TEXT_MSS_DLI_INFO =
    TEXT_ID_MEASUREMENT_DLI_INFO;  // "DLI" with the information mark
inline constexpr std::uint16_t TEXT_MSS_ACT_INFO = TEXT_ID_MEASUREMENT_ACT_INFO;
inline constexpr std::uint16_t TEXT_MSS_POINTS = 0xFFF2;  // dynamic text of the "Point" row

// One of the ten rows the popup may show.
enum MeasureSetupRow : std::uint8_t {
    MSS_ROW_MEASUREMENT = 0,
    MSS_ROW_RANGE_FACTOR = 1,
    MSS_ROW_RESOLUTION = 2,
    MSS_ROW_FILTER = 3,
    MSS_ROW_OTHER_CHANNEL = 4,
    MSS_ROW_A_SOURCE = 5,
    MSS_ROW_B_CHANNEL = 6,
    MSS_ROW_B_SOURCE = 7,
    MSS_ROW_POINTS = 8,
    MSS_ROW_TIME = 9,
    MSS_ROW_COUNT = 10,
};
struct MeasureSetupRowDef {
    std::uint16_t label;
    WidgetHandlerFn handler;
    ItemFn activate;
    std::uint16_t (*value_text)();
};
extern const MeasureSetupRowDef MeasureSetupRows[MSS_ROW_COUNT];

// The rows shown, in order (at most 8), for the line's code and filter.
struct MeasureSetupRowList {
    std::uint8_t count;
    std::uint8_t rows[8];
};
MeasureSetupRowList UI_ScreenMeasureSetup_SelectRows(std::uint32_t code, std::uint8_t filter);

// Range factors (option-list-18 codes) the drop-down offers for code; count 0: the row does not
// open.
struct RangeFactorList {
    std::uint8_t count;
    std::uint8_t factors[5];
};
RangeFactorList UI_ScreenMeasureSetup_RangeFactors(std::uint32_t code, bool hart);
// The range factor a line takes when its code becomes code: kept when it lies in the code's list
// of the default rule, else that list's first; codes 10 and 30 always ppm (7), 55 nano (6), codes
// outside the rule unit (3).
std::uint8_t UI_ScreenMeasureSetup_DefaultRangeFactor(std::uint32_t code, bool hart,
                                                      std::uint8_t factor);

// 1 once the DLI/ACT note has been closed with Done; cleared when a pH channel's measurement
// list opens.
extern std::uint8_t UnitInfoShown;

ScreenWidget* UI_ScreenMeasureSetup_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenMeasureSetup_HandleEvent(WidgetHeader* screen, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenMeasureSetup_Return(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_RefreshRow0(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_RefreshRow1(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_RefreshRow2(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_RefreshRow3(MenuItemWidget* item);
void UI_ScreenMeasureSetup_FillRow(MenuItemWidget* item, std::uint8_t position);
// The pager's refresh: the page of the first shown row among the selected rows, four a page.
std::uint32_t UI_ScreenMeasureSetup_RefreshPager(PagerWidget* pager);

std::uint32_t UI_ScreenMeasureSetup_ChooseMeasurement(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_ChooseRangeFactor(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_ChooseResolution(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_ChooseFilter(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_ChooseChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_ChooseASource(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_ChooseBSource(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_EditPoints(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_EditTime(MenuItemWidget* item);
std::uint32_t UI_ScreenMeasureSetup_OnMeasurementChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnRangeFactorChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnResolutionChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnFilterChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnOtherChannelChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnASourceChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnBChannelChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnBSourceChosen(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnPointsEntered(WidgetHeader* item, const AppEvent* event);
std::uint32_t UI_ScreenMeasureSetup_OnTimeEntered(WidgetHeader* item, const AppEvent* event);

// SCREEN_UNIT_INFO: argument = the measurement row's item id.
ScreenWidget* UI_ScreenUnitInfo_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenUnitInfo_OnDone(MenuItemWidget* item);
