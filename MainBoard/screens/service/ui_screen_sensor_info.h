// The sensor information of a channel (what SCREEN_SENSOR_INFO shows): the identity texts of the
// channel's digital sensor from its SensorRecord (model, serial and part numbers, software and
// hardware versions), the date of its last calibration, and by sensor type the extras: the
// application text of newer pH sensors, the two version numbers of a CO2 hi sensor, and on a
// second page the temperature element, electrode, materials and certificates of a conductivity
// sensor. Only reads: neither the SensorRecord nor any setting is written.
//
// Threads: application task (the UI step); no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_topology.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_main.h"

// Body variants of the information page, one per kind of sensor.
enum SensorInfoVariant : std::uint8_t {
    SENSOR_INFO_GENERAL = 0,
    SENSOR_INFO_COND_1 = 2,
    SENSOR_INFO_COND_2 = 3,
    SENSOR_INFO_CO2HI = 4,
    SENSOR_INFO_TDL = 9,
    SENSOR_INFO_PH_APP = 10,
};

inline constexpr std::size_t SENSOR_INFO_TEXT = 24;  // bytes of each text, terminator included

// The texts and the page plan of the channel last filled.
struct SensorInfoState {
    char model[SENSOR_INFO_TEXT];
    char serial[SENSOR_INFO_TEXT];
    char part_number[SENSOR_INFO_TEXT];
    char software[SENSOR_INFO_TEXT];
    char hardware[SENSOR_INFO_TEXT];
    char cal_date[SENSOR_INFO_TEXT];
    char software2[SENSOR_INFO_TEXT];
    char application[SENSOR_INFO_TEXT];
    char temp_element[SENSOR_INFO_TEXT];
    char electrode[SENSOR_INFO_TEXT];
    char material[SENSOR_INFO_TEXT];
    char certificate[3][SENSOR_INFO_TEXT];  // inner, outer, fitting
    char class_vi[SENSOR_INFO_TEXT];
    std::uint8_t page;         // current page index
    std::uint8_t page_count;   // 1 or 2
    std::uint8_t variants[2];  // body variant of each page
};
extern SensorInfoState UiSensorInfo;

// Fills UiSensorInfo for channel by its configured sensor type. Every text is emptied first.
// Types 5 and 6: the conductivity texts, two pages (variants 2, 3). Types 4, 9-11, 18-20 and
// codes above 21 (no identity page of their own): empty texts, one page of variant 0. Any other
// type: the identity texts and the calibration date, one page of variant 4 (type 17), 9 (type
// 21), 10 (type 0 whose record reports type 0 and a software version above 7.999999) or 0. The
// current page is the first.
void UI_ScreenSensorInfo_Fill(std::uint8_t channel);

// The identity fill from record, sensor type type (the pure part of the fill, no data items).
void UI_SensorInfo_FillIdentity(const SensorRecord& record, std::uint8_t type,
                                SensorInfoState* state);

// A CO2 hi version: four bytes as a big-endian number, modulo 1,000,000,000, nine digits shown
// as "dd.dd.dd" (the last three dropped). out holds 9 bytes at least.
void UI_SensorInfo_Co2HiVersion(const char* bytes, char* out, std::size_t out_size);
// The software version text read as a decimal number; 0 when it holds none.
double UI_SensorInfo_VersionNumber(const char* text, std::size_t size);
// The calibration date of day number day (from 1998-01-01) and minutes of the day: format 5
// (dd/Mmm/yyyy) for types 12 and 17, else format 7 (dd/Mmm/yyyy hh:mm); hour at most 23.
void UI_SensorInfo_FormatCalDate(std::uint16_t day, std::uint16_t minutes, std::uint8_t type,
                                 char* out, std::size_t out_size);
// The texts of a conductivity sensor's electrode byte, material byte and class VI byte.
const char* UI_SensorInfo_ElectrodeText(std::uint8_t value);
const char* UI_SensorInfo_MaterialText(std::uint8_t value);
const char* UI_SensorInfo_ClassViText(std::uint8_t value);

// ---- The screen -------------------------------------------------------------------------------

inline constexpr std::uint16_t PAGE_SENSOR_INFO = 2257;
inline constexpr std::uint32_t WID_SENSOR_INFO_CHANNEL = 12317;
inline constexpr std::uint32_t WID_SENSOR_INFO_TYPE = 12437;  // child of the channel row

// The channels on offer: every digital channel that is ready, in order, with its name.
struct SensorInfoChoice {
    std::uint8_t count;
    std::uint8_t channels[UI_CHANNELS];
    std::uint16_t texts[UI_CHANNELS];
};
extern SensorInfoChoice UiSensorInfoChoice;

// SCREEN_SENSOR_INFO over opener: the channel row, the page keys and the body of the first
// channel on offer. With no channel on offer: the empty channel row, an empty general body and
// no page keys.
ScreenWidget* UI_ScreenSensorInfo_Build(ScreenWidget* opener, std::uint32_t argument);
// Init callback: page variables, the channel choice and the fill of its first channel. Returns 1.
std::uint32_t UI_ScreenSensorInfo_Init(ScreenWidget* screen);
// EVT_PAGE_DOWN / EVT_PAGE_UP: the next or previous page's body (variable 585, the layout loaded
// again); other events to GUI_ScreenHandler.
std::uint32_t UI_ScreenSensorInfo_Handle(WidgetHeader* screen, const AppEvent* event);
// Channel row: the chosen channel's name and type; the list only with two or more channels; a
// chosen channel refills the texts and goes back to page 1.
std::uint32_t UI_ScreenSensorInfo_RefreshChannel(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorInfo_OpenChannelList(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorInfo_ChannelChosen(WidgetHeader* widget, const AppEvent* event);
// Page keys: post EVT_PAGE_DOWN / EVT_PAGE_UP; a key at its last page becomes inactive.
std::uint32_t UI_ScreenSensorInfo_PageDown(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorInfo_PageUp(MenuItemWidget* item);
