// The sensor monitor (SCREEN_SENSOR_MONITOR, 0xA014, "Tessarim" on the second navigation level):
// the health of one ready digital sensor at a time. Seven rows, each showing one row kind (life
// indicators DLI, TTM, ACT with bars, the calibration timer, days in operation, cleaning and
// sterilisation counters against their limits, resistances and the electrolyte, each with a
// status symbol). The page keys step through the ready digital channels (no flow sensors); the
// content is read again on every EVT_TICK. Only reads: sensor-block items, the channel's stored
// sensor-event mask and the message records.
//
// Page variables: header line 475, row layout 471 (0 seven rows, 2 six rows for pH), row kinds
// 516-522 (255: nothing), per row kind its value text, unit text and status symbol (1 alarm, 2
// warning, 3 in order, 4 none), bars 167/883, 542/885, 543/886 (part left 0-100, colour stage).
//
// Every fill starts from empty rows and cleared bars, so a channel without a row set (types 4,
// 18-20) or an empty channel list shows nothing of the channel shown before.
//
// Thread: application task, inside the UI step (display lock held). No lock of its own.
#pragma once

#include <cstdint>

#include "gui_screen.h"
#include "ui_screen_helpers.h"

inline constexpr std::uint16_t PAGE_SENSOR_MONITOR = 2259;
inline constexpr std::uint8_t SENSOR_MONITOR_ROWS = 7;
inline constexpr std::uint8_t SENSOR_MONITOR_NO_ROW = 255;

// Row kinds this screen fills.
enum SensorMonitorKind : std::uint8_t {
    MONITOR_KIND_DLI = 0,
    MONITOR_KIND_TTM = 1,
    MONITOR_KIND_ACT = 2,
    MONITOR_KIND_CIP = 3,
    MONITOR_KIND_SIP = 4,
    MONITOR_KIND_AUTOCLAVE = 5,
    MONITOR_KIND_RG = 6,
    MONITOR_KIND_RREF = 7,
    MONITOR_KIND_ELECTROLYTE = 8,
    MONITOR_KIND_SAN = 9,
    MONITOR_KIND_DAYS_IN_OPERATION = 10,
    MONITOR_KIND_CAL_TIMER = 11,
    MONITOR_KIND_PNA_RG = 17,
    MONITOR_KIND_PH_RG = 18,
    MONITOR_KIND_DLI_STARTING = 23,
    MONITOR_KIND_ACT_STARTING = 24,
    MONITOR_KINDS = 25,
};

// Status symbols.
inline constexpr std::uint8_t MONITOR_SYMBOL_ALARM = 1;
inline constexpr std::uint8_t MONITOR_SYMBOL_WARNING = 2;
inline constexpr std::uint8_t MONITOR_SYMBOL_OK = 3;
inline constexpr std::uint8_t MONITOR_SYMBOL_NONE = 4;

// The channels on offer (UI_Channel_CollectChoices(1) when the screen was built) and the one shown.
struct SensorMonitorList {
    std::uint8_t count;
    std::uint8_t shown;
    UiChannelChoice channels[UI_CHANNEL_CHOICES];
};
extern SensorMonitorList SensorMonitorChannels;

// What a row kind shows: value and unit as 8-bit texts and the status symbol.
struct SensorMonitorRow {
    char value[48];
    char unit[12];
    std::uint8_t symbol;
};
// The row kind's texts as the fill left them (a copy, for tests and the front end); kinds above
// 24 give an empty row.
SensorMonitorRow UI_ScreenSensorMonitor_Row(std::uint8_t kind);

// ScreenTable builder: layout 2259, full screen, over opener with argument as value; navigation
// items, back key, page items (hidden with fewer than two channels), the channel list, the first
// fill; EVT_REFRESH.
ScreenWidget* UI_ScreenSensorMonitor_Build(ScreenWidget* opener, std::uint32_t argument);
// EVT_TICK: fill and ask for a redraw; EVT_PAGE_DOWN / EVT_PAGE_UP: previous / next channel
// (round), fill and draw the screen; other events: GUI_ScreenHandler. Result 1.
std::uint32_t UI_ScreenSensorMonitor_Handler(WidgetHeader* widget, const AppEvent* event);
// The shown index after code (EVT_PAGE_UP next, EVT_PAGE_DOWN previous, both round) among count
// channels; index unchanged for other codes; 0 when count is 0.
std::uint8_t UI_ScreenSensorMonitor_Step(std::uint8_t index, std::uint8_t count,
                                         std::uint32_t code);
// Fills header, row layout, row kinds, rows and bars for the shown channel.
void UI_ScreenSensorMonitor_Fill();

// The calibration timer of channel (types 5 and 6): whole days until the calibration is due (due
// day item 13 and minute item 14 against the real-time clock; an invalid clock counts as
// 2009-01-01 00:00), truncated toward zero, and that as per cent of the interval (item 22, days),
// limited to 0-100. An interval of 0 gives {0, 0}.
struct SensorMonitorRemaining {
    std::int32_t days;
    std::uint8_t percent;
};
SensorMonitorRemaining UI_ScreenSensorMonitor_RemainingDays(std::uint8_t channel);
// The status symbol of a resistance row: 2 while message record channel x 164 + warning or the one
// after it stands (active or acknowledged), else 1 while channel x 164 + alarm or the one after it
// stands, else 3.
std::uint8_t UI_ScreenSensorMonitor_MessageIcon(std::uint8_t channel, std::uint16_t warning,
                                                std::uint16_t alarm);
