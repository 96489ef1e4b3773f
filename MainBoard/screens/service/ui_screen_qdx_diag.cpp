/*
 * Shows read-only diagnostics of one channel's sensor on two screens. SCREEN_QDX_DIAG has a
 * channel row with the configured sensor type under it, and group rows whose groups come from the
 * type through kGroupRows. A group row opens SCREEN_QDX_DIAG_VALUES with its group code as the
 * build argument. That screen fills its page from the first kFillCases entry whose group, type set
 * and condition hold: rows write labels or formatted sensor items into page elements, bars set
 * fill and colour-stage variables, and the date mode writes page text 161. QdxDiagChannel is the
 * shared state; the values screen refills on every tick.
 */
#include "ui_screen_qdx_diag.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_format.h"
#include "fmt_number.h"
#include "gui_database.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_qdx_setup.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

// The channel every group row and every fill reads. RefreshChannel sets it to the first channel on
// offer, or 0 when none is on offer. ChannelChosen sets it from the chosen name, and a name that
// maps to no valid channel gives 0.
std::uint8_t QdxDiagChannel = 0;
// The channels on offer and their name texts, collected again on each refresh of the channel row.
// Its count decides whether the drop-down opens.
QdxChannelChoice QdxDiagChoices;

namespace {

constexpr std::uint8_t kOptionListUnitPrefixes = 0;
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListChannelNames = 6;
constexpr std::uint8_t kOptionListGroups = 21;
// The option list 0 code drawn before the S/cm unit on the highest-conductivity row.
constexpr std::uint8_t kPrefixMicro = 5;
// For SENSOR_TYPE_O2_OPT, the sub-kind that selects the kGroupRows entry marked sub_kind_19. Every
// other sub-kind selects the entry that is not marked.
constexpr std::uint8_t kOptO2NoCycles = 19;
// A bit in the sensor record's variant[0]. When it is set, the type-12 kWithoutAutoclave cycles
// case fails, and the kAnyType case with the autoclave row is used.
constexpr std::uint8_t kOptO2Autoclave = 0x04;
// Element state that hides an element; kShown makes it visible.
constexpr std::uint8_t kHidden = 255;
constexpr std::uint8_t kShown = 0;

// Page variables.
constexpr std::uint16_t kVarPopupX = 459;
constexpr std::uint16_t kVarPopupY = 460;
constexpr std::uint16_t kVarTitleForm = 23;
constexpr std::uint16_t kVarTitleKey = 808;
constexpr std::uint8_t kTitleQdxDiag = 16;
// Fill variables of bars 0 to 2, indexed by BarRow::bar.
constexpr std::uint16_t kVarBarFill[] = {167, 542, 543};
// Colour-stage variables of the same three bars, indexed the same way. Fill zeroes them before a
// sensor-monitor fill.
constexpr std::uint16_t kVarBarStyle[] = {883, 885, 886};
// Zeroed together with the bar styles on each sensor-monitor fill.
constexpr std::uint16_t kVarBarSpare = 884;
// Title-bar keys set to kHidden when the values screen initialises.
constexpr std::uint16_t kTitleBarKeys[] = {569, 847, 181, 848};
// Title-bar string variables emptied when the values screen initialises.
constexpr std::uint16_t kTitleBarTexts[] = {673, 680, 683};

constexpr std::uint32_t kChannelLabel = 12436;
constexpr std::uint32_t kGroupLabel = 12437;
constexpr std::uint32_t kValuesBackKey = 12506;
constexpr std::uint32_t kValuesTitle = 12501;
constexpr std::uint32_t kValuesIcon = 12426;

// Sensor items (block 1 unless named).
constexpr std::uint16_t kOperatingHours = 9;
// Read by FillDate and turned into a date by APP_CLOCK_DayNumberToDate, only for the kDayNumber
// date mode.
constexpr std::uint16_t kTmaxDate = 6;  // 16-bit day number from 1998-01-01
// A kTmax reading above this shows "----" instead of a number.
constexpr float kNoTemperature = 1e19f;
// The upper bounds below go to FMT_ValueText as the row's max. Counts and hours keep min 0, while
// temperatures and conductivity use the negated bound as min.
constexpr float kHoursMax = 9999999.0f;
constexpr float kCondHoursMax = 100000.0f;
constexpr float kLifeMax = 10000.0f;
constexpr float kCountMax = 254.0f;
constexpr float kCondCountMax = 65535.0f;
constexpr float kTempMax = 999.949f;
constexpr float kBoardTempMax = 500.0f;
constexpr float kCondMax = 999999.94f;

using Types = QdxTypeSet;
// Matches any type. Each group's kAnyType case is its fallback, so it must stay after that group's
// specific cases in kFillCases.
constexpr Types kAnyType = QDX_ANY_TYPE;

// ---- Group rows by type ------------------------------------------------------------------------

struct GroupRow {
    Types types;
    bool sub_kind_19;  // type 12 only: the row holds for sub-kind 19, else for the others
    // One group code per group row, in row order; kNone hides that row.
    std::uint8_t groups[WID_QDX_DIAG_GROUP_ROWS];
};
constexpr std::uint8_t kNone = QDX_DIAG_GROUP_HIDDEN;
// The first entry that holds wins, so order matters. For SENSOR_TYPE_O2_OPT the sub-kind picks
// between the two {12} entries: sub-kind 19 gives monitor, max temperature and a hidden third row,
// and any other sub-kind gives cycles, monitor and max temperature.
constexpr GroupRow kGroupRows[] = {
    {{0, 1, 2, 3, 7, 8, 13, 14, 15, 16, 17},
     false,
     {QDX_DIAG_CYCLES, QDX_DIAG_SENSOR_MONITOR, QDX_DIAG_MAX_TEMPERATURE}},
    {{5, 6}, false, {QDX_DIAG_EXCURSIONS, QDX_DIAG_HIGHEST, QDX_DIAG_CYCLES}},
    {{12}, true, {QDX_DIAG_SENSOR_MONITOR, QDX_DIAG_MAX_TEMPERATURE, kNone}},
    {{12}, false, {QDX_DIAG_CYCLES, QDX_DIAG_SENSOR_MONITOR, QDX_DIAG_MAX_TEMPERATURE}},
    {{21}, false, {QDX_DIAG_SENSOR_MONITOR, QDX_DIAG_MAX_TEMPERATURE, kNone}},
};

// ---- Values page fills -------------------------------------------------------------------------

// Where an element's content comes from.
enum class Source : std::uint8_t {
    kLabel,       // text id `item`
    kFloat,       // block 1 float `item`
    kU16,         // block 1 16-bit `item`
    kConfigByte,  // block 0 byte `item`
    kLife,        // life-time indicator `item` (QDX_LIFE_*) of the type
    kHoursLeft,   // "N hours left - initialising"
    kOptO2Hours,  // the optical O2 hours text as a number
    kTdlDays,     // the TDL hours text as days
    kTmax,        // block 1 float `item`, "----" while above 1e19 (no value yet)
    kPrefix,      // option list 0 text of code `item`
};
// One page element of a fill. By source, item is a text id, a data item number, a QDX_LIFE_* index
// or a prefix code. Decimals, max and min only shape numbers.
struct FillRow {
    std::uint32_t element;
    Source source;
    std::uint16_t item;
    std::uint8_t decimals;
    // max and min go to FMT_ValueText. Label and hours-left rows leave them at 0.
    float max;
    float min;
};
// A fixed text row; its number fields are unused.
constexpr FillRow Label(std::uint32_t element, std::uint16_t text) {
    return {element, Source::kLabel, text, 0, 0.0f, 0.0f};
}
// A number row; min defaults to 0, which suits counts and hours.
constexpr FillRow Value(std::uint32_t element, Source source, std::uint16_t item,
                        std::uint8_t decimals, float max, float min = 0.0f) {
    return {element, source, item, decimals, max, min};
}
// A life indicator, resolved per type through UI_QdxDiag_LifeItemId and capped at kLifeMax.
constexpr FillRow Life(std::uint32_t element, std::uint8_t index, std::uint8_t decimals) {
    return {element, Source::kLife, index, decimals, kLifeMax, 0.0f};
}

// A bar: 100 minus the per-cent item's integer part; the colour stage only where the fill sets
// one.
struct BarRow {
    std::uint8_t bar;  // 0-2
    // QDX_LIFE_* index of the per-cent item, resolved for the channel's type by
    // UI_QdxDiag_LifeItemId.
    std::uint8_t percent_index;
    // When false the stage variable is not written and keeps the 0 that Fill set for the
    // sensor-monitor group.
    bool style;
};

// Extra condition of a fill on top of its types.
enum class When : std::uint8_t { kAlways, kStarted, kInitialising, kWithoutAutoclave };
// kNone leaves page text 161 alone, kBlank writes a single space into it, and kDayNumber writes
// the date from sensor item kTmaxDate.
enum class Date : std::uint8_t { kNone, kBlank, kDayNumber };

// One way of filling a group's page. The first case in kFillCases whose group matches and for
// which Holds is true is the only one filled.
struct FillCase {
    std::uint8_t group;
    Types types;
    When when;
    // Written into the WID_QDX_DIAG_VARIANT element's state; it selects the page layout the rows
    // are drawn on.
    std::uint8_t variant;
    std::span<const FillRow> rows;
    std::span<const BarRow> bars;
    Date date;
};

// CIP and SIP counts (u16 items 0 and 1) with items 3 and 4 in the second column, capped at 65535.
constexpr FillRow kCondCycles[] = {
    Label(12476, TEXT_ID_QDX_DIAG_CIP_CYCLES),
    Label(12480, TEXT_ID_QDX_DIAG_OF),
    Value(12481, Source::kU16, 0, 0, kCondCountMax),
    Value(12485, Source::kU16, 3, 0, kCondCountMax),
    Label(12477, TEXT_ID_QDX_DIAG_SIP_CYCLES),
    Value(12482, Source::kU16, 1, 0, kCondCountMax),
    Value(12486, Source::kU16, 4, 0, kCondCountMax),
};
// The count is u16 item 11, and the second column comes from config byte 23 of block 0.
constexpr FillRow kSanCycles[] = {
    Label(12476, TEXT_ID_QDX_DIAG_SAN_CYCLES),
    Label(12480, TEXT_ID_QDX_DIAG_OF),
    Value(12481, Source::kU16, 11, 0, kCountMax),
    Value(12485, Source::kConfigByte, 23, 0, kCountMax),
};
// Same layout as kCondCycles, but capped at 254.
constexpr FillRow kCipSipCycles[] = {
    Label(12476, TEXT_ID_QDX_DIAG_CIP_CYCLES),   Label(12480, TEXT_ID_QDX_DIAG_OF),
    Value(12481, Source::kU16, 0, 0, kCountMax), Value(12485, Source::kU16, 3, 0, kCountMax),
    Label(12477, TEXT_ID_QDX_DIAG_SIP_CYCLES),   Value(12482, Source::kU16, 1, 0, kCountMax),
    Value(12486, Source::kU16, 4, 0, kCountMax),
};
// kCipSipCycles plus the autoclave row: items 2 and 5.
constexpr FillRow kAllCycles[] = {
    Label(12476, TEXT_ID_QDX_DIAG_CIP_CYCLES),   Label(12480, TEXT_ID_QDX_DIAG_OF),
    Value(12481, Source::kU16, 0, 0, kCountMax), Value(12485, Source::kU16, 3, 0, kCountMax),
    Label(12477, TEXT_ID_QDX_DIAG_SIP_CYCLES),   Value(12482, Source::kU16, 1, 0, kCountMax),
    Value(12486, Source::kU16, 4, 0, kCountMax), Label(12478, TEXT_ID_QDX_DIAG_AUTOCLAVE_CYCLES),
    Value(12483, Source::kU16, 2, 0, kCountMax), Value(12487, Source::kU16, 5, 0, kCountMax),
};

// DLI days, ACT days with one decimal, and operating hours.
constexpr FillRow kPhMonitor[] = {
    Label(12476, TEXT_ID_QDX_DIAG_DLI),
    Life(12485, QDX_LIFE_DLI_DAYS, 0),
    Label(12480, TEXT_ID_UNIT_D),
    Label(12477, TEXT_ID_QDX_DIAG_ACT),
    Life(12487, QDX_LIFE_ACT_DAYS, 1),
    Label(12478, TEXT_ID_QDX_DIAG_OPERATING_HOURS),
    Value(12488, Source::kFloat, kOperatingHours, 0, kHoursMax),
    Label(12489, TEXT_ID_UNIT_HRS),
};
// Only the ACT bar takes a colour stage.
constexpr BarRow kPhBars[] = {{0, QDX_LIFE_DLI_PERCENT, false}, {1, QDX_LIFE_ACT_PERCENT, true}};
// Used while the sensor is initialising. DLI and ACT show the "hours left" text instead of their
// indicators, and an empty label fills element 12479.
constexpr FillRow kPhStartUp[] = {
    Label(12476, TEXT_ID_QDX_DIAG_DLI),
    Label(12477, TEXT_ID_QDX_DIAG_ACT),
    Label(12479, TEXT_ID_EMPTY),
    Value(12485, Source::kHoursLeft, 0, 0, 0.0f),
    Value(12487, Source::kHoursLeft, 0, 0, 0.0f),
    Label(12478, TEXT_ID_QDX_DIAG_OPERATING_HOURS),
    Value(12488, Source::kFloat, kOperatingHours, 0, kHoursMax),
    Label(12489, TEXT_ID_UNIT_HRS),
};
// Operating hours only, capped at 100000.
constexpr FillRow kCondMonitor[] = {
    Label(12476, TEXT_ID_QDX_DIAG_OPERATING_HOURS),
    Value(12481, Source::kFloat, kOperatingHours, 0, kCondHoursMax),
    Label(12480, TEXT_ID_UNIT_HRS),
};
// Hours come from UI_Qdx_OptO2Hours rather than a data item.
constexpr FillRow kOptO2Monitor[] = {
    Label(12476, TEXT_ID_QDX_DIAG_DLI),
    Life(12481, QDX_LIFE_DLI_DAYS, 0),
    Label(12477, TEXT_ID_QDX_DIAG_ACT),
    Life(12482, QDX_LIFE_ACT_DAYS, 0),
    Label(12478, TEXT_ID_QDX_DIAG_OPERATING_HOURS),
    Value(12484, Source::kOptO2Hours, 0, 0, kHoursMax),
    Label(12485, TEXT_ID_UNIT_HRS),
    Label(12480, TEXT_ID_UNIT_D),
};
// Hours come from u16 item 14.
constexpr FillRow kCo2HiMonitor[] = {
    Label(12476, TEXT_ID_QDX_DIAG_DLI),
    Life(12481, QDX_LIFE_DLI_DAYS, 0),
    Label(12477, TEXT_ID_QDX_DIAG_ACT),
    Life(12482, QDX_LIFE_ACT_DAYS, 0),
    Label(12478, TEXT_ID_QDX_DIAG_OPERATING_HOURS),
    Value(12484, Source::kU16, 14, 0, kHoursMax),
    Label(12485, TEXT_ID_UNIT_HRS),
    Label(12480, TEXT_ID_UNIT_D),
};
// Both bars take a colour stage.
constexpr BarRow kDliActBars[] = {{0, QDX_LIFE_DLI_PERCENT, true}, {1, QDX_LIFE_ACT_PERCENT, true}};
// Three life indicators with day units and no hours row.
constexpr FillRow kO3Monitor[] = {
    Label(12476, TEXT_ID_QDX_DIAG_DLI), Life(12485, QDX_LIFE_DLI_DAYS, 0),
    Label(12477, TEXT_ID_QDX_DIAG_TTM), Life(12486, QDX_LIFE_TTM_DAYS, 1),
    Label(12478, TEXT_ID_QDX_DIAG_ACT), Life(12487, QDX_LIFE_ACT_DAYS, 1),
    Label(12480, TEXT_ID_UNIT_D),
};
// No bar takes a colour stage.
constexpr BarRow kThreeBars[] = {{0, QDX_LIFE_DLI_PERCENT, false},
                                 {1, QDX_LIFE_TTM_PERCENT, false},
                                 {2, QDX_LIFE_ACT_PERCENT, false}};
// Operating days from UI_Qdx_TdlDays, shown with the day unit.
constexpr FillRow kTdlMonitor[] = {
    Label(12476, TEXT_ID_QDX_DIAG_DLI),
    Life(12481, QDX_LIFE_DLI_DAYS, 0),
    Label(12477, TEXT_ID_QDX_DIAG_TTM),
    Life(12482, QDX_LIFE_TTM_DAYS, 0),
    Label(12478, TEXT_ID_QDX_DIAG_OPERATING_DAYS),
    Value(12484, Source::kTdlDays, 0, 0, kHoursMax),
    Label(12485, TEXT_ID_UNIT_D),
    Label(12480, TEXT_ID_UNIT_D),
};
// DLI and TTM bars, both with a colour stage.
constexpr BarRow kTdlBars[] = {{0, QDX_LIFE_DLI_PERCENT, true}, {1, QDX_LIFE_TTM_PERCENT, true}};
// Fallback for other types: operating hours plus three life indicators.
constexpr FillRow kOtherMonitor[] = {
    Label(12479, TEXT_ID_QDX_DIAG_OPERATING_HOURS),
    Value(12488, Source::kFloat, kOperatingHours, 0, kHoursMax),
    Label(12489, TEXT_ID_UNIT_HRS),
    Label(12476, TEXT_ID_QDX_DIAG_DLI),
    Life(12485, QDX_LIFE_DLI_DAYS, 0),
    Label(12477, TEXT_ID_QDX_DIAG_TTM),
    Life(12486, QDX_LIFE_TTM_DAYS, 1),
    Label(12478, TEXT_ID_QDX_DIAG_ACT),
    Life(12487, QDX_LIFE_ACT_DAYS, 1),
    Label(12480, TEXT_ID_UNIT_D),
};
// Only the ACT bar takes a colour stage.
constexpr BarRow kOtherBars[] = {{0, QDX_LIFE_DLI_PERCENT, false},
                                 {1, QDX_LIFE_TTM_PERCENT, false},
                                 {2, QDX_LIFE_ACT_PERCENT, true}};

// Floats 20 and 21 with one decimal, in the range -500 to 500.
constexpr FillRow kOptO2Temperatures[] = {
    Label(12476, TEXT_ID_QDX_DIAG_TBOARD),
    Value(12480, Source::kFloat, 20, 1, kBoardTempMax, -kBoardTempMax),
    Label(12481, TEXT_ID_UNIT_DEGC),
    Label(12477, TEXT_ID_QDX_DIAG_TSPOT),
    Value(12482, Source::kFloat, 21, 1, kBoardTempMax, -kBoardTempMax),
    Label(12483, TEXT_ID_UNIT_DEGC),
};
// Float 29, with the date text blanked by the case's Date::kBlank.
constexpr FillRow kCo2HiTmax[] = {
    Label(12476, TEXT_ID_QDX_DIAG_TMAX),
    Value(12481, Source::kFloat, 29, 1, kTempMax, -kTempMax),
    Label(12480, TEXT_ID_UNIT_DEGC),
};
// Float 30, with the date text blanked as well.
constexpr FillRow kTdlTmax[] = {
    Label(12476, TEXT_ID_QDX_DIAG_TMAX),
    Value(12481, Source::kFloat, 30, 1, kTempMax, -kTempMax),
    Label(12480, TEXT_ID_UNIT_DEGC),
};
// Float 20 read as kTmax, so it shows "----" until a value exists. The empty labels clear elements
// 12478 and 12479.
constexpr FillRow kTmaxWithDate[] = {
    Label(12476, TEXT_ID_QDX_DIAG_TMAX),
    Label(12477, TEXT_ID_TITLE_DATE),
    Label(12478, TEXT_ID_EMPTY),
    Label(12479, TEXT_ID_EMPTY),
    Value(12481, Source::kTmax, 20, 1, kTempMax, -kTempMax),
    Label(12480, TEXT_ID_UNIT_DEGC),
};

// Counts from u16 items 9 and 10.
constexpr FillRow kExcursions[] = {
    Label(12476, TEXT_ID_QDX_HIGH_TEMP),
    Value(12481, Source::kU16, 9, 0, kCondCountMax),
    Label(12477, TEXT_ID_QDX_DIAG_HIGH_CONDUCTIVITY),
    Value(12482, Source::kU16, 10, 0, kCondCountMax),
};
// Float 28 with one decimal and float 29 with none, followed by the kPrefixMicro prefix and the
// S/cm unit.
constexpr FillRow kHighest[] = {
    Label(12476, TEXT_ID_QDX_DIAG_HIGHEST_TEMP),
    Value(12481, Source::kFloat, 28, 1, kTempMax, -kTempMax),
    Label(12480, TEXT_ID_EMPTY),
    Label(12483, TEXT_ID_UNIT_DEGC),
    Label(12477, TEXT_ID_QDX_DIAG_HIGHEST_COND),
    Value(12482, Source::kFloat, 29, 0, kCondMax, -kCondMax),
    Value(12484, Source::kPrefix, kPrefixMicro, 0, 0.0f),
    Label(12485, TEXT_ID_UNIT_SIEMENS_PER_CM),
};

// The first case whose group, types and condition hold is filled.
constexpr FillCase kFillCases[] = {
    {QDX_DIAG_CYCLES, {5, 6}, When::kAlways, 8, kCondCycles, {}, Date::kNone},
    {QDX_DIAG_CYCLES, {13}, When::kAlways, 9, kSanCycles, {}, Date::kNone},
    {QDX_DIAG_CYCLES, {7, 8, 17}, When::kAlways, 8, kCipSipCycles, {}, Date::kNone},
    {QDX_DIAG_CYCLES, {12}, When::kWithoutAutoclave, 8, kCipSipCycles, {}, Date::kNone},
    {QDX_DIAG_CYCLES, kAnyType, When::kAlways, 0, kAllCycles, {}, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {0}, When::kStarted, 15, kPhMonitor, kPhBars, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {0}, When::kInitialising, 16, kPhStartUp, {}, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {7, 8}, When::kAlways, 12, kCondMonitor, {}, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {12}, When::kAlways, 10, kOptO2Monitor, kDliActBars, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {13}, When::kAlways, 1, kO3Monitor, kThreeBars, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {17}, When::kAlways, 10, kCo2HiMonitor, kDliActBars, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, {21}, When::kAlways, 10, kTdlMonitor, kTdlBars, Date::kNone},
    {QDX_DIAG_SENSOR_MONITOR, kAnyType, When::kAlways, 1, kOtherMonitor, kOtherBars, Date::kNone},
    {QDX_DIAG_MAX_TEMPERATURE, {12}, When::kAlways, 11, kOptO2Temperatures, {}, Date::kNone},
    {QDX_DIAG_MAX_TEMPERATURE, {17}, When::kAlways, 2, kCo2HiTmax, {}, Date::kBlank},
    {QDX_DIAG_MAX_TEMPERATURE, {21}, When::kAlways, 2, kTdlTmax, {}, Date::kBlank},
    {QDX_DIAG_MAX_TEMPERATURE, kAnyType, When::kAlways, 2, kTmaxWithDate, {}, Date::kDayNumber},
    {QDX_DIAG_EXCURSIONS, {5, 6}, When::kAlways, 6, kExcursions, {}, Date::kNone},
    {QDX_DIAG_HIGHEST, {5, 6}, When::kAlways, 7, kHighest, {}, Date::kNone},
};

void AddNavigation(ScreenWidget* screen);
bool Holds(const FillCase& fill, std::uint8_t type, std::uint8_t channel);
void HideValues();
void FillElement(const FillRow& row, std::uint8_t type, std::uint8_t channel);
void FillBar(const BarRow& row, std::uint8_t type, std::uint8_t channel);
void FillDate(Date date, std::uint8_t channel);
void ClearTextVariable(std::uint16_t index);
void ShowTypeName(ElementWidget* element, std::uint8_t channel);
std::uint32_t RefreshChannelLabel(ElementWidget* element);
std::uint32_t RefreshGroupLabel(ElementWidget* element);
std::uint16_t ChannelTextOf(const MenuItemWidget* row);

}  // namespace

// Copies the group list of the first kGroupRows entry that holds into groups and returns true.
// When no entry holds, it returns false and leaves groups untouched, so callers must preset it.
bool UI_QdxDiag_GroupsOf(std::uint8_t sensor_type, std::uint8_t sub_kind,
                         std::uint8_t groups[WID_QDX_DIAG_GROUP_ROWS]) {
    for (const GroupRow& row : kGroupRows) {
        // The sub-kind is compared only for SENSOR_TYPE_O2_OPT. For example, sub-kind 19 skips the
        // {12} entry whose sub_kind_19 is false.
        if (!row.types.Has(sensor_type) || (sensor_type == SENSOR_TYPE_O2_OPT &&
                                            row.sub_kind_19 != (sub_kind == kOptO2NoCycles))) {
            continue;
        }
        // The entries are bytes, so the byte count equals the row count.
        std::memcpy(groups, row.groups, WID_QDX_DIAG_GROUP_ROWS);
        return true;
    }
    return false;
}

// ---- SCREEN_QDX_DIAG ---------------------------------------------------------------------------

ScreenWidget* UI_ScreenQdxDiag_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    // Created with an init callback and no handler, so the default screen handling applies.
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_QDX_DIAG, PAGE_QDX_DIAG, nullptr, opener, 0,
                                            UI_ScreenQdxDiag_Init, nullptr);
    WidgetHeader* root = &screen->header;
    UI_Widget_AddDropDown(screen);
    AddNavigation(screen);
    UI_Widget_AddElement(root, 0, kChannelLabel, nullptr, RefreshChannelLabel);
    UI_Widget_AddElement(root, 0, kGroupLabel, nullptr, RefreshGroupLabel);
    MenuItemWidget* channel_row =
        setup_rows::AddRow(root, WID_QDX_DIAG_CHANNEL, UI_ScreenQdxDiag_OpenChannels,
                           UI_ScreenQdxDiag_ChannelChosen, UI_ScreenQdxDiag_RefreshChannel);
    // The type name element is a child of the channel row; RefreshChannel and ChannelChosen find
    // it there with setup_rows::Label.
    UI_Widget_AddElement(&channel_row->header, 0, WID_QDX_DIAG_SENSOR_TYPE, nullptr, nullptr);
    // The group rows hang under the channel row with ids from WID_QDX_DIAG_GROUP_FIRST.
    // RefreshGroup derives the row index from that id, and ChannelChosen finds the rows with
    // setup_rows::Row.
    for (std::uint32_t k = 0; k < WID_QDX_DIAG_GROUP_ROWS; ++k) {
        GUI_CreateItem(&channel_row->header, k,
                       UI_Item_FindDescriptor(WID_QDX_DIAG_GROUP_FIRST + k),
                       UI_ScreenQdxDiag_OpenGroup, nullptr, UI_ScreenQdxDiag_RefreshGroup);
    }
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr, nullptr);
    // Runs every refresh callback once the tree is complete. The group rows read QdxDiagChannel,
    // which the channel row's refresh sets.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenQdxDiag_Init(ScreenWidget* screen) {
    // The screen takes the full window.
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    GUI_SetByteVariable(kVarPopupX, 80);
    GUI_SetByteVariable(kVarPopupY, 17);
    GUI_SetByteVariable(kVarTitleForm, 1);
    GUI_SetByteVariable(kVarTitleKey, kTitleQdxDiag);
    return 1;
}

std::uint32_t UI_ScreenQdxDiag_RefreshChannel(MenuItemWidget* item) {
    UI_Item_SetChoices(item, QdxDiagChoices.count);
    // With no channel on offer the row shows no name and channel 0 stands in: the screen only
    // reads, so any channel will do.
    std::uint16_t text = TEXT_ID_EMPTY;
    QdxDiagChannel = 0;
    // The channel row and the values title both map names through the channel labels list, so the
    // row's text is what later identifies the channel.
    if (UI_Qdx_CollectChannelsInto(&QdxDiagChoices) != 0) {
        text = QdxDiagChoices.text_ids[0];
        QdxDiagChannel = QdxDiagChoices.channels[0];
    }
    setup_rows::ShowText(item, text, 1);
    // Also hides the type name when the configured type has no text.
    ShowTypeName(setup_rows::Label(&item->header, WID_QDX_DIAG_SENSOR_TYPE), QdxDiagChannel);
    return 1;
}

std::uint32_t UI_ScreenQdxDiag_OpenChannels(MenuItemWidget* item) {
    // With fewer than two channels there is nothing to choose; result 0 and no drop-down.
    if (QdxDiagChoices.count < 2) {
        return 0;
    }
    return setup_rows::OpenChoices(item, QdxDiagChoices.text_ids, QdxDiagChoices.count);
}

std::uint32_t UI_ScreenQdxDiag_ChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // Only the drop-down's answer addressed to this row acts, and only when it names a different
    // channel; picking the shown channel again changes nothing.
    if (event->code == EVT_SET_VALUE && event->argument1 == widget->id &&
        text != setup_rows::ShownText(item)) {
        setup_rows::ShowText(item, text, 1);
        // A value at or above APP_SETTINGS_CHANNELS falls back to channel 0.
        const std::uint16_t channel = UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text);
        QdxDiagChannel = channel < APP_SETTINGS_CHANNELS ? static_cast<std::uint8_t>(channel) : 0;
        ShowTypeName(setup_rows::Label(widget, WID_QDX_DIAG_SENSOR_TYPE), QdxDiagChannel);
        // RefreshGroup only ever hides rows. Rows hidden for the previous channel's type are
        // therefore shown first, so the new type's table decides again.
        for (std::uint32_t k = 0; k < WID_QDX_DIAG_GROUP_ROWS; ++k) {
            if (MenuItemWidget* row = setup_rows::Row(widget, WID_QDX_DIAG_GROUP_FIRST + k)) {
                setup_rows::SetState(row->state, kShown);
            }
        }
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(widget, &refresh);
    }
    // Every event, acted on or not, still goes through the standard item handling.
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenQdxDiag_RefreshGroup(MenuItemWidget* item) {
    const std::uint8_t type = UI_ScreenQdxSetup_ConfiguredType(QdxDiagChannel);
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(QdxDiagChannel, nullptr);
    std::uint8_t groups[WID_QDX_DIAG_GROUP_ROWS] = {};
    // Unsigned subtraction: an id below the first group id wraps to a large value and fails the
    // bound check.
    const std::uint32_t row = item->header.id - WID_QDX_DIAG_GROUP_FIRST;
    if (row >= WID_QDX_DIAG_GROUP_ROWS ||
        !UI_QdxDiag_GroupsOf(type, sensor != nullptr ? sensor->sub_kind : 0, groups)) {
        return 1;  // a type without groups leaves the row as it is
    }
    if (groups[row] == QDX_DIAG_GROUP_HIDDEN) {
        setup_rows::Hide(item);
        return 1;
    }
    // The group code kept here is what OpenGroup passes to the values screen.
    item->value = groups[row];
    setup_rows::ShowText(item, UI_OptionList_TextOf(kOptionListGroups, groups[row]));
    return 1;
}

std::uint32_t UI_ScreenQdxDiag_OpenGroup(MenuItemWidget* item) {
    // The group travels as the build argument and becomes the values screen's value.
    setup_rows::Post(
        {EVT_OPEN_SCREEN, SCREEN_QDX_DIAG_VALUES, 0, static_cast<std::uint32_t>(item->value)});
    return 1;
}

// ---- SCREEN_QDX_DIAG_VALUES --------------------------------------------------------------------

ScreenWidget* UI_ScreenQdxDiagValues_Build(ScreenWidget* opener, std::uint32_t group) {
    // The group is stored as the screen value, which Init, Fill and the tick handler read back.
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_QDX_DIAG_VALUES, PAGE_QDX_DIAG_VALUES,
                         UI_ScreenQdxDiagValues_Handle, opener, group, nullptr, nullptr);
    WidgetHeader* root = &screen->header;
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(kValuesBackKey), UI_Item_OnBack, nullptr,
                   nullptr);
    UI_Widget_AddElement(root, 0, kValuesTitle, nullptr, nullptr);
    ElementWidget* icon = UI_Widget_AddElement(root, 0, kValuesIcon, nullptr, nullptr);
    setup_rows::SetState(icon->state, 1);
    // Called directly rather than as the creation callback, after the title element exists, so the
    // title can be built into it.
    UI_ScreenQdxDiagValues_Init(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenQdxDiagValues_Init(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    // The title names the channel the opener's row shows; the selected channel stays as it is.
    std::uint8_t channel = 0;
    // A screen without an opener titles channel 0.
    if (screen->header.parent != nullptr) {
        const MenuItemWidget* row = setup_rows::Row(screen->header.parent, WID_QDX_DIAG_CHANNEL);
        const std::uint16_t value =
            UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, ChannelTextOf(row));
        channel = value < APP_SETTINGS_CHANNELS ? static_cast<std::uint8_t>(value) : 0;
    }
    if (ElementWidget* title = setup_rows::Label(&screen->header, kValuesTitle)) {
        // Builds the title "channel name, separator, configured type, separator, group" into the
        // element's text buffer.
        GUI_BuildTextPath(
            title->text, ITEM_TEXT_UNITS,
            {UI_OptionList_TextOf(kOptionListChannelNames, channel), TEXT_ID_SEPARATOR,
             UI_OptionList_TextOf(kOptionListSensorTypes,
                                  UI_ScreenQdxSetup_ConfiguredType(channel)),
             TEXT_ID_SEPARATOR,
             UI_OptionList_TextOf(kOptionListGroups, static_cast<std::uint8_t>(screen->value))});
        // As with the number fields in FillElement, an unset text id goes with text built directly
        // into the buffer.
        if (title->text_id != nullptr) {
            *title->text_id = ITEM_TEXT_ID_UNSET;
        }
    }
    UI_Bar_Clear();
    for (const std::uint16_t key : kTitleBarKeys) {
        GUI_SetByteVariable(key, kHidden);
    }
    for (const std::uint16_t text : kTitleBarTexts) {
        ClearTextVariable(text);
    }
    // The first fill. The tick handler repeats it while the screen is open.
    UI_ScreenQdxDiagValues_Fill(screen->value);
    return 1;
}

void UI_ScreenQdxDiagValues_Fill(std::uint32_t group) {
    // Every value element is hidden and emptied first, so elements the chosen case does not name
    // stay hidden. If no case holds, the page stays blank; for example, the excursions group for a
    // type other than 5 or 6.
    HideValues();
    const std::uint8_t channel = QdxDiagChannel;
    const std::uint8_t type = UI_ScreenQdxSetup_ConfiguredType(channel);
    // Resets the bar stages so bars whose row leaves the style unset show stage 0.
    if (group == QDX_DIAG_SENSOR_MONITOR) {
        for (const std::uint16_t style : kVarBarStyle) {
            GUI_SetByteVariable(style, 0);
        }
        GUI_SetByteVariable(kVarBarSpare, 0);
    }
    // Example: type 12 with the autoclave bit set fails the kWithoutAutoclave case and falls
    // through to the kAnyType case with kAllCycles, variant 0.
    for (const FillCase& fill : kFillCases) {
        if (fill.group != group || !Holds(fill, type, channel)) {
            continue;
        }
        if (const ElementTemplate* variant = UI_Element_FindTemplate(WID_QDX_DIAG_VARIANT)) {
            *variant->state = fill.variant;
        }
        for (const FillRow& row : fill.rows) {
            FillElement(row, type, channel);
        }
        for (const BarRow& bar : fill.bars) {
            FillBar(bar, type, channel);
        }
        // Runs even with Date::kNone, which leaves the date text untouched.
        FillDate(fill.date, channel);
        return;
    }
}

std::uint32_t UI_ScreenQdxDiagValues_Handle(WidgetHeader* widget, const AppEvent* event) {
    // Each tick rereads every value of the open group and asks for a redraw, so the page follows
    // the sensor live.
    if (event->code == EVT_TICK) {
        UI_ScreenQdxDiagValues_Fill(GUI_AsScreen(widget)->value);
        UiRedrawRequest = 1;
        return 1;
    }
    return GUI_ScreenHandler(widget, event);
}

namespace {

// Copies the opener's navigation items when there is an opener, then adds the path key, which acts
// as back.
void AddNavigation(ScreenWidget* screen) {
    if (screen->header.parent != nullptr) {
        UI_Item_InheritNavItems(GUI_AsScreen(screen->header.parent), screen);
    }
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack,
                   nullptr, nullptr);
}

// The type set must hold first, then the condition. kStarted and kInitialising test the same
// operating hours with opposite results, so exactly one of the two pH monitor cases holds.
bool Holds(const FillCase& fill, std::uint8_t type, std::uint8_t channel) {
    if (!fill.types.Has(type)) {
        return false;
    }
    switch (fill.when) {
        case When::kStarted:
            return UI_Qdx_IsInitialising(UI_Qdx_OperatingHours(channel)) == 0;
        case When::kInitialising:
            return UI_Qdx_IsInitialising(UI_Qdx_OperatingHours(channel)) != 0;
        case When::kWithoutAutoclave: {
            const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
            // A channel without a sensor record counts as having no autoclave option.
            return sensor == nullptr || (sensor->variant[0] & kOptO2Autoclave) == 0;
        }
        case When::kAlways:
            break;
    }
    return true;
}

// The value elements have consecutive ids from WID_QDX_DIAG_FIRST_VALUE. Templates that are not
// found are skipped.
void HideValues() {
    for (std::uint32_t k = 0; k < WID_QDX_DIAG_VALUE_ELEMENTS; ++k) {
        const ElementTemplate* element = UI_Element_FindTemplate(WID_QDX_DIAG_FIRST_VALUE + k);
        if (element == nullptr) {
            continue;
        }
        *element->state = kHidden;
        if (element->text_id != nullptr) {
            *element->text_id = 0;
        }
        if (element->text != nullptr) {
            element->text[0] = 0;
        }
    }
}

// The value an element shows, read now; NaN when the type has no such item (the placeholder).
float ReadValue(const FillRow& row, std::uint8_t type, std::uint8_t channel) {
    // Integer items are widened to float so every number goes through the same formatter.
    switch (row.source) {
        case Source::kFloat:
        case Source::kTmax:
            return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, row.item, channel);
        case Source::kU16:
            return APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, row.item, channel);
        case Source::kConfigByte:
            return APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, row.item, channel);
        case Source::kLife: {
            const DataItemId id = UI_QdxDiag_LifeItemId(type, static_cast<std::uint8_t>(row.item));
            float value = NAN;
            // Id 0 means the type has no such indicator. A failed read also gives NaN rather than
            // a stale number.
            if (id == 0 || APP_DATA_Get(id, channel, &value, sizeof value) == 0) {
                return NAN;
            }
            return value;
        }
        case Source::kOptO2Hours:
            return static_cast<float>(UI_Qdx_OptO2Hours(channel));
        case Source::kTdlDays:
            return static_cast<float>(UI_Qdx_TdlDays(channel));
        // Labels, prefixes and the hours-left text are produced in FillElement and never read
        // here.
        default:
            return NAN;
    }
}

void FillElement(const FillRow& row, std::uint8_t type, std::uint8_t channel) {
    const ElementTemplate* element = UI_Element_FindTemplate(row.element);
    // An element without a text buffer is left hidden.
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    *element->state = kShown;
    UiRedrawRequest = 1;
    // Labels keep their text id in the element and copy the text into the buffer. A prefix row
    // first maps its code through option list 0.
    if (row.source == Source::kLabel || row.source == Source::kPrefix) {
        const std::uint16_t text = row.source == Source::kLabel
                                       ? row.item
                                       : UI_OptionList_TextOf(kOptionListUnitPrefixes,
                                                              static_cast<std::uint8_t>(row.item));
        if (element->text_id != nullptr) {
            *element->text_id = text;
        }
        GUI_SetText(element->text, ITEM_TEXT_UNITS, text);
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
    // Writes the hours left as a whole number and a space, then appends the "hours left -
    // initialising" text after the widened characters. For example, 12 hours gives "12 " followed
    // by that text.
    if (row.source == Source::kHoursLeft) {
        char number[12] = {};
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 0,
                              static_cast<float>(UI_Qdx_HoursLeft(UI_Qdx_OperatingHours(channel))),
                              number, sizeof number);
        std::strcat(number, " ");
        const std::size_t length = GUI_WidenText(element->text, ITEM_TEXT_UNITS, number);
        GUI_SetText(element->text + length, ITEM_TEXT_UNITS - length,
                    TEXT_ID_QDX_HOURS_LEFT_INITIALISING);
        return;
    }
    const float value = ReadValue(row, type, channel);
    // Values above 1e19 mean no maximum temperature has been recorded yet.
    if (row.source == Source::kTmax && value > kNoTemperature) {
        GUI_WidenText(element->text, ITEM_TEXT_UNITS, "----");
        return;
    }
    // Formats with the row's decimals and range. A NaN from ReadValue goes in like any other
    // value.
    FMT_ValueText(element->text, ITEM_TEXT_UNITS, value, row.decimals, row.max, row.min);
}

// When the type has no per-cent item, NaN goes to UI_Qdx_LifeBar. The bar's fill is always
// written, and the stage only when the row asks for it.
void FillBar(const BarRow& row, std::uint8_t type, std::uint8_t channel) {
    const DataItemId id = UI_QdxDiag_LifeItemId(type, row.percent_index);
    float percent = NAN;
    if (id != 0) {
        APP_DATA_Get(id, channel, &percent, sizeof percent);
    }
    const QdxLifeBar bar = UI_Qdx_LifeBar(percent);
    GUI_SetByteVariable(kVarBarFill[row.bar], bar.value);
    if (row.style) {
        GUI_SetByteVariable(kVarBarStyle[row.bar], bar.stage);
    }
}

void FillDate(Date date, std::uint8_t channel) {
    if (date == Date::kBlank) {
        // Writes a single space so no stale date is left in page text 161.
        GUI_WidenText(UiVar_page_text_161, std::size(UiVar_page_text_161), " ");
    } else if (date == Date::kDayNumber) {
        DateTime when{};
        // Converts sensor item kTmaxDate to a date and writes it into page text 161 in DD MMM YYYY
        // form.
        APP_CLOCK_DayNumberToDate(
            APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kTmaxDate, channel),
            &when);
        char text[APP_CLOCK_TEXT_SIZE] = {};
        APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_DD_MMM_YYYY, text, sizeof text, &when);
        GUI_WidenText(UiVar_page_text_161, std::size(UiVar_page_text_161), text);
    }
}

// Only a string variable with an address is emptied, by writing the terminator; other variables
// are left alone.
void ClearTextVariable(std::uint16_t index) {
    const UiVariable& variable = GUI_GetVariable(index);
    if (variable.address != nullptr && variable.type == UI_VAR_STRING) {
        *static_cast<char16_t*>(variable.address) = 0;
    }
}

// A missing element is ignored. A type without a name text hides the label and empties its buffer,
// so no old name stays visible.
void ShowTypeName(ElementWidget* element, std::uint8_t channel) {
    if (element == nullptr) {
        return;
    }
    const std::uint16_t text =
        UI_OptionList_TextOf(kOptionListSensorTypes, UI_ScreenQdxSetup_ConfiguredType(channel));
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(element);
        if (element->text != nullptr) {
            element->text[0] = 0;
        }
    } else {
        setup_rows::ShowLabel(element, text);
    }
}

// The channel row's fixed label.
std::uint32_t RefreshChannelLabel(ElementWidget* element) {
    setup_rows::ShowLabel(element, TEXT_ID_CAL_LABEL_CHAN);
    return 1;
}

// The group rows' fixed heading.
std::uint32_t RefreshGroupLabel(ElementWidget* element) {
    setup_rows::ShowLabel(element, TEXT_ID_SERVICE_DIAGNOSTIC);
    return 1;
}

// Maps the unset marker to 0 so the option list lookup always gets a plain text id.
std::uint16_t ChannelTextOf(const MenuItemWidget* row) {
    const std::uint16_t text = setup_rows::ShownText(row);
    return text == ITEM_TEXT_ID_UNSET ? 0 : text;
}

}  // namespace
