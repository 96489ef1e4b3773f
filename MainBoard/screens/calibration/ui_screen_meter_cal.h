// The meter calibration: SCREEN_METER_CAL (0xA02F, "Calibrate Meter"), where the user picks an
// analog-mode channel and the source kind (Resistance, Voltage, Current, Temperature, Rg, Rr),
// and SCREEN_METER_CAL_STEP (0xA030), a window that walks through the calibration of the
// transmitter's own measuring inputs as a wizard (wizard_pattern.h): MeterCalTransitions (15 event
// rows x 3 states) name actions of MeterCalActions (17, actions 0 and 9 do nothing), which run
// the step slots of the source kind's MeterCalStepTable (two-point kinds, or Temperature with
// three points).
//
// Commands are {code, channel, 0, CAL_CLASS_METER_ELECTRICAL}; a command that expects an answer
// arms the step time-out (slot 27, 60 s: CAL_CMD_LEAVE and "Calibration was not performed!").
// While the step screen is open the channel is held (HOLD_CALIBRATION) and status icon 0 shows;
// the hold ends 20 s after leaving. Resistance (five ranges) and Current (two ranges) start on
// the range page (12); their Cancel, Exit and Done return there.
//
// With no analog-mode channel listed, "Cal" and "Verify" do nothing (they would address channel 0
// in digital mode). Exit on the board-error page puts the channel's input override and mode back
// and requests its update job, so that the channel does not keep measuring the calibration input.
//
// Threads: application task, inside the UI step, display lock held.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_main.h"
#include "wizard_pattern.h"

// Items of SCREEN_METER_CAL.
inline constexpr std::uint32_t WID_METER_CAL_CHANNEL = 12317;
inline constexpr std::uint32_t WID_METER_CAL_SOURCE = 12320;
inline constexpr std::uint32_t WID_METER_CAL_CAL_KEY = 12330;
inline constexpr std::uint32_t WID_METER_CAL_VERIFY_KEY = 12328;
inline constexpr std::uint32_t WID_METER_CAL_LABEL_CHAN = 12436;
inline constexpr std::uint32_t WID_METER_CAL_TYPE_NAME = 12437;

enum MeterCalPage : std::uint8_t {
    METER_CAL_PAGE_PROMPT1 = 0,
    METER_CAL_PAGE_POINT1 = 1,
    METER_CAL_PAGE_PROMPT2 = 2,
    METER_CAL_PAGE_POINT2 = 3,
    METER_CAL_PAGE_RESULT = 4,
    METER_CAL_PAGE_NOT_PERFORMED = 5,
    METER_CAL_PAGE_SAVED = 6,
    METER_CAL_PAGE_SAVE_FAILED = 7,
    METER_CAL_PAGE_WAIT = 8,
    METER_CAL_PAGE_BOARD_ERROR = 9,
    METER_CAL_PAGE_PROMPT3 = 10,
    METER_CAL_PAGE_POINT3 = 11,
    METER_CAL_PAGE_RANGE = 12,
    METER_CAL_PAGE_COUNT = 13,
};
inline constexpr std::uint32_t METER_CAL_LAYOUT_RESULT_ABC = 369;  // page 4 of Temperature

// Source kinds (also the keys of option list 33).
enum MeterCalKind : std::uint8_t {
    METER_KIND_RESISTANCE = 0,
    METER_KIND_VOLTAGE = 1,
    METER_KIND_CURRENT = 2,
    METER_KIND_TEMPERATURE = 3,
    METER_KIND_RG = 4,
    METER_KIND_RR = 5,
    METER_KIND_COUNT = 6,
};
struct MeterCalKindRow {
    MeterCalKind kind;
    std::uint16_t text;
    std::uint8_t method;  // DD_CAL_METHOD (Resistance and Current: of range 0)
    std::uint8_t quantity;
    std::uint8_t calKind;  // DD_CAL_KIND
    std::uint8_t ranges;   // 0 for a kind without ranges
    std::array<std::uint16_t, 5> rangeTexts;
};
extern const std::array<MeterCalKindRow, METER_KIND_COUNT> MeterCalKinds;

// Item action codes (every button's value).
enum MeterCalItem : std::uint8_t {
    METER_ITEM_VERIFY = 0,
    METER_ITEM_CAL = 1,
    METER_ITEM_CANCEL = 2,
    METER_ITEM_BACK = 3,
    METER_ITEM_NEXT = 4,
    METER_ITEM_SAVE = 5,
    METER_ITEM_EXIT = 6,
    METER_ITEM_DONE = 7,
    METER_ITEM_START_RANGE = 8,
    METER_ITEM_EXIT_RANGE = 9,
    METER_ITEM_RANGE_KEY_A = 10,  // 12356
    METER_ITEM_RANGE_KEY_B = 11,  // 12357
    METER_ITEM_EXIT_BOARD_ERROR = 12,
};

inline constexpr std::size_t METER_CAL_STATES = 3;  // 0 prompting, 1 measuring, 2 results
inline constexpr std::size_t METER_CAL_ACTIONS = 17;
inline constexpr std::uint32_t METER_CAL_TIMEOUT_SECONDS = 60;

struct MeterCalStepTable;

struct MeterCalContext {
    std::uint8_t selected;  // index into channels
    std::uint8_t channels[UI_CHANNELS];
    std::uint8_t channelCount;
    std::uint32_t page;
    ScreenWidget* choiceScreen;
    ScreenWidget* stepScreen;
    std::uint8_t state;
    std::uint8_t eventRow;
    std::uint8_t point;  // recorded points, 0-2
    std::uint8_t kind;   // MeterCalKind
    std::uint8_t rangeMax;
    std::uint8_t range;
    const MeterCalStepTable* steps;
    std::uint16_t channelTexts[UI_CHANNELS];  // [0] is "None" until a channel is listed
};
extern MeterCalContext MeterCalContextRecord;

// A step: acts on the context's event row (0 started, 2 recorded, 4 computed, 8 Next, 9 Back).
using MeterCalStep = void (*)(MeterCalContext& context);
struct MeterCalStepTable {
    const std::array<WizardPageRow, METER_CAL_PAGE_COUNT>* pages;
    std::array<MeterCalStep, 3> prompt;       // by point index
    std::array<MeterCalStep, 3> measure;      // by point index
    std::array<MeterCalStep, 3> resultsBack;  // by point index
};
extern const MeterCalStepTable MeterCalStepsTwoPoint;
extern const MeterCalStepTable MeterCalStepsTemperature;

extern const std::array<std::array<std::uint8_t, METER_CAL_STATES>, WIZARD_EVENT_ROWS>
    MeterCalTransitions;
using MeterCalAction = void (*)(MeterCalContext& context);
extern const std::array<MeterCalAction, METER_CAL_ACTIONS> MeterCalActions;

// The channel of the selected entry (entry 0 when the index is past the list).
std::uint8_t UI_ScreenMeterCal_Channel(const MeterCalContext& context);

// ScreenTable builder of 0xA02F (layout 80). Returns the screen.
ScreenWidget* UI_ScreenMeterCal_Build(ScreenWidget* opener, std::uint32_t argument);
// Init callback of 0xA02F: full window, header path entry 36, context zeroed, the channel list
// (analog-mode channels) and the source list. Returns 1.
std::uint32_t UI_ScreenMeterCal_Init(ScreenWidget* screen);
// The channel and source fields (value 0 and 1): refresh, open the drop-down, take its answer.
std::uint32_t UI_ScreenMeterCal_ChoiceRefresh(MenuItemWidget* field);
std::uint32_t UI_ScreenMeterCal_ChoiceOpen(MenuItemWidget* field);
std::uint32_t UI_ScreenMeterCal_ChoiceResult(WidgetHeader* field, const AppEvent* event);

// ScreenTable builder of 0xA030 on its first page (0, 9 or 12; above 12 counts as 0).
ScreenWidget* UI_ScreenMeterCalStep_Build(ScreenWidget* opener, std::uint32_t page);
// Init callback of 0xA030: dialog window, the kind's step table, the hold and status icon 0.
std::uint32_t UI_ScreenMeterCalStep_Init(ScreenWidget* screen);
// Key handler of 0xA030: a board error of another channel is consumed; else WIZARD_Dispatch.
std::uint32_t UI_ScreenMeterCal_Dispatch(WidgetHeader* screen, const AppEvent* event);
void UI_ScreenMeterCal_ShowPage(std::uint8_t page);
void UI_ScreenMeterCal_BuildPage(ScreenWidget* screen);
void UI_ScreenMeterCal_FillPage(ScreenWidget* screen);
// Measure pages (1, 3, 11): the reference field and the live value. Page 4: the results.
void UI_ScreenMeterCal_ShowReference(ScreenWidget* screen);
void UI_ScreenMeterCal_ShowLiveValue(ScreenWidget* screen);
void UI_ScreenMeterCal_ShowResults(ScreenWidget* screen);
std::uint32_t UI_ScreenMeterCal_EditReference(MenuItemWidget* item);
std::uint32_t UI_ScreenMeterCal_OnReference(WidgetHeader* item, const AppEvent* event);
// Activate of every button of both screens (value = action code 0-12; others nothing).
std::uint32_t UI_ScreenMeterCal_OnItem(MenuItemWidget* item);

// Test back door: the record cleared.
void UI_ScreenMeterCal_Reset_i();
