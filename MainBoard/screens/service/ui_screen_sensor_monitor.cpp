/*
 * Runs the sensor monitor screen, which shows one digital channel at a time: a header naming the
 * channel and its sensor type, up to seven rows of life, counter, resistance and timer figures,
 * and up to three bars. Build collects the channels into SensorMonitorChannels and does the first
 * fill. The handler refills on each tick and steps to another channel on the page events.
 * UI_ScreenSensorMonitor_Fill first clears every row-kind variable and then uses the first row set
 * whose types include the channel's configured type. Each Fill entry writes the value, unit and
 * symbol variables of one row kind and returns that kind, which goes into the row's kind variable
 * so the layout knows what the row shows.
 */
#include "ui_screen_sensor_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "app_alarm.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_format.h"
#include "app_relay.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_menu_item.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_qdx_common.h"
#include "ui_text_helpers.h"

// Shared by Build, which resets and fills it, the handler, which moves `shown`, and Fill, which
// reads the channel at `shown`; it stays valid only while this screen is the one being driven.
SensorMonitorList SensorMonitorChannels;

namespace {

using dd::SensorH;

// Option-list numbers passed to UI_OptionList_TextOf for the header's type name and channel name.
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListChannelNames = 6;
// A sensor record whose sub_kind equals this value gets neither the CIP row nor the autoclave/SIP
// row in the type 12 set.
constexpr std::uint8_t kOptO2NoCycles = 19;
// Bit of the record's variant[0]; when set, the type 12 autoclave/SIP row may fall back to SIP no
// longer.
constexpr std::uint8_t kOptO2Autoclave = 0x04;
// Page-key state written by SetPageItems when there is at most one channel, so the keys are
// hidden.
constexpr std::uint8_t kHidden = 255;

// Texts.
constexpr char kUnitCycles[] = "cycles";
constexpr char kUnitMegaohm[] = "M\xCE\xA9";  // UTF-8: SetUnit decodes the symbol
constexpr char kUnitKiloohm[] = "K\xCE\xA9";

// Page variables.
constexpr std::uint16_t kVarTitleForm = 23;
// Set to kTitleMonitor by Build, after the title form variable has been set to 1.
constexpr std::uint16_t kVarTitleKey = 808;
constexpr std::uint8_t kTitleMonitor = 40;
// Indexed by bar number 0-2, and kept in step with kVarBarStyle; SetBar writes the same index into
// both.
constexpr std::uint16_t kVarBarFill[] = {167, 542, 543};
constexpr std::uint16_t kVarBarStyle[] = {883, 885, 886};
constexpr std::uint8_t kLayoutSevenRows = 0;
constexpr std::uint8_t kLayoutPh = 2;

// Sensor items (block 1 unless named).
constexpr std::uint16_t kCountCip = 0;  // counts 0-2, their limits 3-5
constexpr std::uint16_t kCountSip = 1;
constexpr std::uint16_t kCountAutoclave = 2;
constexpr std::uint16_t kLimitOffset = 3;
// The SAN count is a sensor item, but its limit is the byte kConfigSanLimit read from the
// configuration block.
constexpr std::uint16_t kCountSan = 11;
constexpr std::uint16_t kConfigSanLimit = 23;  // block 0 byte
// The due day and minute, read against the clock's day number and minute of day in RemainingDays;
// the interval is the length in days that percent is taken against.
constexpr std::uint16_t kCalDueDay = 13;
constexpr std::uint16_t kCalDueMinute = 14;
constexpr std::uint16_t kCalInterval = 22;
constexpr std::uint16_t kRgValue = 41;  // float, MOhm
constexpr std::uint16_t kRrefValue = 44;
constexpr std::uint16_t kRgStatus = 48;  // byte
constexpr std::uint16_t kRrefStatus = 50;
constexpr float kMinutesPerDay = 1440.0f;
constexpr float kValueMax = 9999999.0f;
constexpr float kHoursPerDay = 24.0f;

// Sensor-event bits of the stored mask.
constexpr std::uint16_t kEventRg = 7;
constexpr std::uint16_t kEventRref = 8;
constexpr std::uint16_t kEventElectrolyte = 11;
// Local alarm record number, offset by the channel in RecordStands.
constexpr std::uint16_t kRecordElectrolyte = 32;

// ---- Row kinds' page variables
// -------------------------------------------------------------------

struct KindVariables {
    // Row-kind code, looked up linearly by VariablesOf; a kind missing from kKindVariables has no
    // variables to write.
    std::uint8_t kind;
    char16_t* value;
    // Null for kinds 8, 23 and 24; SetUnit, SetUnitText and ClearRows skip the unit when it is
    // null, and UI_ScreenSensorMonitor_Row then reports an empty unit.
    char16_t* unit;  // none: the kind has no unit
    std::uint8_t* symbol;
};
// One entry per row kind the layout can show; its three variables are the only place a row's text
// and symbol live.
const KindVariables kKindVariables[] = {
    {0, UiVar_monitor_value_0, UiVar_monitor_unit_0, &UiVar_monitor_symbol_0},
    {1, UiVar_monitor_value_1, UiVar_monitor_unit_1, &UiVar_monitor_symbol_1},
    {2, UiVar_monitor_value_2, UiVar_monitor_unit_2, &UiVar_monitor_symbol_2},
    {3, UiVar_monitor_value_3, UiVar_monitor_unit_3, &UiVar_monitor_symbol_3},
    {4, UiVar_monitor_value_4, UiVar_monitor_unit_4, &UiVar_monitor_symbol_4},
    {5, UiVar_monitor_value_5, UiVar_monitor_unit_5, &UiVar_monitor_symbol_5},
    {6, UiVar_monitor_value_6, UiVar_monitor_unit_6, &UiVar_monitor_symbol_6},
    {7, UiVar_monitor_value_7, UiVar_monitor_unit_7, &UiVar_monitor_symbol_7},
    {8, UiVar_monitor_value_8, nullptr, &UiVar_monitor_symbol_8},
    {9, UiVar_monitor_value_9, UiVar_monitor_unit_9, &UiVar_monitor_symbol_9},
    {10, UiVar_monitor_value_10, UiVar_monitor_unit_10, &UiVar_monitor_symbol_10},
    {11, UiVar_monitor_value_11, UiVar_monitor_unit_11, &UiVar_monitor_symbol_11},
    {17, UiVar_monitor_value_17, UiVar_monitor_unit_17, &UiVar_monitor_symbol_17},
    {18, UiVar_monitor_value_18, UiVar_monitor_unit_18, &UiVar_monitor_symbol_18},
    {23, UiVar_monitor_value_23, nullptr, &UiVar_monitor_symbol_23},
    {24, UiVar_monitor_value_24, nullptr, &UiVar_monitor_symbol_24},
};
// Buffer lengths in UTF-16 units, taken from kind 0's arrays and used as the bound for every
// kind's value and unit.
constexpr std::size_t kValueUnits = std::size(UiVar_monitor_value_0);
constexpr std::size_t kUnitUnits = std::size(UiVar_monitor_unit_0);
// Index r names which kind row r shows; ClearRows sets every entry to SENSOR_MONITOR_NO_ROW.
std::uint8_t* const kRowKindVariables[SENSOR_MONITOR_ROWS] = {
    &UiVar_monitor_row_kind_1, &UiVar_monitor_row_kind_2, &UiVar_monitor_row_kind_3,
    &UiVar_monitor_row_kind_4, &UiVar_monitor_row_kind_5, &UiVar_monitor_row_kind_6,
    &UiVar_monitor_row_kind_7};

// ---- Row sets by sensor type -------------------------------------------------------------------

// What a row of a set fills; the row kind follows from it (and for some from the sensor).
enum class Fill : std::uint8_t {
    kNone,
    kDli,
    kTtm,
    kAct,
    kCip,
    kSip,
    kAutoclaveOrSip,
    kRg,
    kRref,
    kPnaRg,
    kPhRg,
    kElectrolyte,  // O2 gas sensors only
    kSan,
    kDaysInOperation,
    kCalTimer,
    kOptO2Cip,             // nothing for sub-kind 19
    kOptO2AutoclaveOrSip,  // nothing for sub-kind 19
};
// A set lists up to seven rows; rows left out of the initializer are value-initialised to
// Fill::kNone, which FillRow turns into SENSOR_MONITOR_NO_ROW. For example, the {5, 6} set fills
// rows 0-2 and leaves rows 3-6 empty.
struct RowSet {
    QdxTypeSet types;
    std::uint8_t layout;
    Fill rows[SENSOR_MONITOR_ROWS];
};
// Fill takes the first set holding the configured type; a type held by no set gets the header
// alone and the seven-row layout with every row empty.
constexpr RowSet kRowSets[] = {
    {{0},
     kLayoutPh,
     {Fill::kDli, Fill::kNone, Fill::kAct, Fill::kCip, Fill::kAutoclaveOrSip, Fill::kRg,
      Fill::kRref}},
    {{1, 2, 3, 15},
     kLayoutSevenRows,
     {Fill::kDli, Fill::kTtm, Fill::kAct, Fill::kCip, Fill::kAutoclaveOrSip, Fill::kElectrolyte,
      Fill::kNone}},
    {{5, 6}, kLayoutSevenRows, {Fill::kCalTimer, Fill::kCip, Fill::kSip}},
    {{7, 8}, kLayoutSevenRows, {Fill::kDaysInOperation, Fill::kCip, Fill::kSip}},
    {{12}, kLayoutSevenRows, {Fill::kDli, Fill::kAct, Fill::kOptO2Cip, Fill::kOptO2AutoclaveOrSip}},
    {{13}, kLayoutSevenRows, {Fill::kDli, Fill::kTtm, Fill::kAct, Fill::kSan}},
    {{14},
     kLayoutSevenRows,
     {Fill::kDli, Fill::kTtm, Fill::kAct, Fill::kCip, Fill::kAutoclaveOrSip, Fill::kPnaRg,
      Fill::kPhRg}},
    {{16},
     kLayoutSevenRows,
     {Fill::kDli, Fill::kTtm, Fill::kAct, Fill::kCip, Fill::kAutoclaveOrSip}},
    {{17}, kLayoutSevenRows, {Fill::kDli, Fill::kAct, Fill::kCip, Fill::kSip}},
    {{21}, kLayoutSevenRows, {Fill::kDli, Fill::kTtm}},
};

// A resistance row: its event bit, status and value items, unit and message records.
struct ResistanceRow {
    std::uint8_t kind;
    std::uint16_t event;
    std::uint16_t status_item;
    std::uint16_t value_item;
    const char* unit;
    std::uint16_t warning_record;
    std::uint16_t alarm_record;
};
// Warning and alarm records are local numbers; MessageIcon checks each one and the record after
// it.
constexpr ResistanceRow kRg{MONITOR_KIND_RG, kEventRg, kRgStatus, kRgValue, kUnitMegaohm, 1, 7};
constexpr ResistanceRow kRref{
    MONITOR_KIND_RREF, kEventRref, kRrefStatus, kRrefValue, kUnitKiloohm, 3, 5};
constexpr ResistanceRow kPnaRg{MONITOR_KIND_PNA_RG, kEventRg, kRgStatus, kRgValue,
                               kUnitMegaohm,        104,      106};
constexpr ResistanceRow kPhRg{
    MONITOR_KIND_PH_RG, kEventRg, kRrefStatus, kRrefValue, kUnitMegaohm, 1, 7};

// The resistance status placeholders: 1 over, 2 under, any other non-zero status invalid.
constexpr const char* kStatusText[] = {"", "****", "____", "----"};

// The life rows: indicator indices and bar.
struct LifeRow {
    // Indices passed to UI_QdxDiag_LifeItemId to find the days and percent data items for the
    // channel's type.
    std::uint8_t kind;
    std::uint8_t days_index;
    std::uint8_t percent_index;
    // Bar index 0-2 into kVarBarFill / kVarBarStyle.
    std::uint8_t bar;
};
constexpr LifeRow kDliRow{MONITOR_KIND_DLI, QDX_LIFE_DLI_DAYS, QDX_LIFE_DLI_PERCENT, 0};
constexpr LifeRow kTtmRow{MONITOR_KIND_TTM, QDX_LIFE_TTM_DAYS, QDX_LIFE_TTM_PERCENT, 1};
constexpr LifeRow kActRow{MONITOR_KIND_ACT, QDX_LIFE_ACT_DAYS, QDX_LIFE_ACT_PERCENT, 2};

// Per-fill facts that every row of one channel needs, worked out once in
// UI_ScreenSensorMonitor_Fill.
struct Context {
    std::uint8_t channel;
    std::uint8_t type;
    bool initialising;  // a pH channel whose indicators still start up
};

const KindVariables* VariablesOf(std::uint8_t kind);
void ClearRows();
void SetValue(std::uint8_t kind, const char* text);
void SetUnit(std::uint8_t kind, const char* text);
void SetUnitText(std::uint8_t kind, std::uint16_t text_id);
void SetSymbol(std::uint8_t kind, std::uint8_t symbol);
std::uint8_t FillRow(Fill fill, const Context& context);
std::uint8_t FillLife(const LifeRow& row, const Context& context);
std::uint8_t FillCounter(std::uint8_t kind, std::uint16_t count, std::uint16_t limit);
std::uint8_t FillAutoclaveOrSip(const Context& context, bool sip_allowed);
std::uint8_t FillResistance(const ResistanceRow& row, const Context& context);
std::uint8_t FillElectrolyte(const Context& context);
std::uint8_t FillCalTimer(const Context& context);
std::uint8_t FillDaysInOperation(const Context& context);
void SetBar(std::uint8_t bar, std::uint8_t value, std::uint8_t stage);
bool EventSet(std::uint8_t channel, std::uint16_t event);
bool RecordStands(std::uint8_t channel, std::uint16_t local);
bool IsGasSensor(std::uint8_t channel);
void SetPageItems(ScreenWidget* screen, std::uint8_t state);

}  // namespace

// ---- Screen ------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenSensorMonitor_Build(ScreenWidget* opener, std::uint32_t argument) {
    // The widget templates are reset before any item of this screen is created.
    UI_Widget_ResetTemplates();
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_SENSOR_MONITOR, PAGE_SENSOR_MONITOR, UI_ScreenSensorMonitor_Handler,
                         opener, argument, nullptr, nullptr);
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    WidgetHeader* root = &screen->header;
    // A screen opened with no opener gets only the items created below.
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack, nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PAGE_DOWN), UI_Event_PostPageUp, nullptr,
                   nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PAGE_UP), UI_Event_PostPageDown, nullptr,
                   nullptr);
    // Value-initialising the list also sets `shown` to 0, so a rebuilt screen always starts at the
    // first channel.
    SensorMonitorChannels = SensorMonitorList{};
    // With argument 1, UI_Channel_CollectChoices fills UiChannelChoices and returns how many
    // entries it made; only that many are copied.
    SensorMonitorChannels.count = UI_Channel_CollectChoices(1);
    std::copy_n(UiChannelChoices, SensorMonitorChannels.count, SensorMonitorChannels.channels);
    // With one channel or none there is nothing to page through, so both page keys get the hidden
    // state.
    SetPageItems(screen, SensorMonitorChannels.count > 1 ? 0 : kHidden);
    GUI_SetByteVariable(kVarTitleForm, 1);
    GUI_SetByteVariable(kVarTitleKey, kTitleMonitor);
    // The rows are filled before the refresh broadcast so that the items can already draw the
    // first channel's values.
    UI_ScreenSensorMonitor_Fill();
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

// UI_ScreenSensorMonitor_Handler refills on every tick instead of on data changes, so the rows
// follow live values at the tick rate.
std::uint32_t UI_ScreenSensorMonitor_Handler(WidgetHeader* widget, const AppEvent* event) {
    switch (event->code) {
        case EVT_TICK:
            UI_ScreenSensorMonitor_Fill();
            UiRedrawRequest = 1;
            return 1;
        // Both page events move `shown` through Step, then refill and draw the screen straight
        // away instead of waiting for the next tick.
        case EVT_PAGE_DOWN:
        case EVT_PAGE_UP:
            SensorMonitorChannels.shown = UI_ScreenSensorMonitor_Step(
                SensorMonitorChannels.shown, SensorMonitorChannels.count, event->code);
            UI_ScreenSensorMonitor_Fill();
            GUI_DrawScreen(widget);
            return 1;
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// UI_ScreenSensorMonitor_Step wraps in both directions. With count 3, EVT_PAGE_UP goes 0→1→2→0 and
// EVT_PAGE_DOWN goes 0→2→1→0. Any other code leaves the index as it is.
std::uint8_t UI_ScreenSensorMonitor_Step(std::uint8_t index, std::uint8_t count,
                                         std::uint32_t code) {
    // With no channels, 0 is returned for any code, so `shown` never points past an empty list.
    if (count == 0) {
        return 0;
    }
    if (code == EVT_PAGE_UP) {
        return index + 1 >= count ? 0 : static_cast<std::uint8_t>(index + 1);
    }
    // An index that is already out of range, say 5 with count 3, goes to the last channel, 2.
    if (code == EVT_PAGE_DOWN) {
        return index == 0 || index >= count ? static_cast<std::uint8_t>(count - 1)
                                            : static_cast<std::uint8_t>(index - 1);
    }
    return index;
}

// Each call rebuilds every row variable from scratch, so no value from the channel shown before
// can remain.
void UI_ScreenSensorMonitor_Fill() {
    ClearRows();
    UiVar_monitor_row_layout = kLayoutSevenRows;
    UiRedrawRequest = 1;
    const SensorMonitorList& list = SensorMonitorChannels;
    // An empty list, or a `shown` beyond it, leaves the screen cleared in the seven-row layout.
    if (list.count == 0 || list.shown >= list.count) {
        return;  // no channel: empty header, no rows
    }
    Context context{};
    context.channel = list.channels[list.shown].channel;
    context.type = APP_CHANNEL_GetConfiguredType(context.channel);
    // Only a pH/ORP channel can be initialising; FillLife then shows the hours left instead of
    // days for the DLI and ACT rows.
    context.initialising = context.type == SENSOR_TYPE_PH_ORP &&
                           UI_Qdx_IsInitialising(UI_Qdx_OperatingHours(context.channel)) != 0;
    // The header reads: channel name, separator, dashes, separator, sensor type name.
    GUI_BuildTextPath(UiVar_monitor_header, std::size(UiVar_monitor_header),
                      {UI_OptionList_TextOf(kOptionListChannelNames, context.channel),
                       TEXT_ID_SEPARATOR, TEXT_ID_PATH_DASHES, TEXT_ID_SEPARATOR,
                       UI_OptionList_TextOf(kOptionListSensorTypes, context.type)});
    // Only the first matching set is used; the return after its rows stops any later set from
    // overwriting them.
    for (const RowSet& set : kRowSets) {
        if (!set.types.Has(context.type)) {
            continue;
        }
        UiVar_monitor_row_layout = set.layout;
        for (std::uint8_t r = 0; r < SENSOR_MONITOR_ROWS; ++r) {
            *kRowKindVariables[r] = FillRow(set.rows[r], context);
        }
        return;
    }
}

// UI_ScreenSensorMonitor_Row copies one kind's current texts into a narrow form; an unknown kind
// gives the zero-initialised row.
SensorMonitorRow UI_ScreenSensorMonitor_Row(std::uint8_t kind) {
    SensorMonitorRow row{};
    const KindVariables* variables = VariablesOf(kind);
    if (variables == nullptr) {
        return row;
    }
    // Keeps ASCII and turns every other code unit into '?', so "MΩ" becomes "M?". It stops one
    // short of size so there is room for the terminator, and a null source gives an empty string.
    auto narrow = [](const char16_t* from, char* to, std::size_t size) {
        std::size_t k = 0;
        for (; from != nullptr && from[k] != 0 && k + 1 < size; ++k) {
            to[k] = static_cast<char>(from[k] < 0x80 ? from[k] : '?');
        }
        to[k] = 0;
    };
    narrow(variables->value, row.value, sizeof row.value);
    narrow(variables->unit, row.unit, sizeof row.unit);
    row.symbol = *variables->symbol;
    return row;
}

// UI_ScreenSensorMonitor_RemainingDays gives the days left and the percent left; an interval of 0
// means no calibration timer and gives {0, 0}.
SensorMonitorRemaining UI_ScreenSensorMonitor_RemainingDays(std::uint8_t channel) {
    const std::uint16_t interval = SensorH(kCalInterval, channel);
    if (interval == 0) {
        return {0, 0};
    }
    DateTime now{};
    APP_CLOCK_GetNow(&now);  // an invalid clock gives 2009-01-01 00:00
    const std::int32_t today = APP_CLOCK_DateToDayNumber(&now);
    const std::int32_t minute = now.hour * 60 + now.minute;
    // Whole days plus the minute difference as a fraction of a day. Due three days ahead at minute
    // 600, now at minute 720: 3 + (600 − 720) / 1440 = 2.917.
    const float remaining =
        static_cast<float>(SensorH(kCalDueDay, channel) - today) +
        static_cast<float>(SensorH(kCalDueMinute, channel) - minute) / kMinutesPerDay;
    // Truncation goes toward zero, so 2.917 gives 2 and −0.5 gives 0; overdue timers give negative
    // days.
    const auto days = static_cast<std::int32_t>(std::trunc(remaining));
    // With 2 days left of a 30-day interval, the percent is 200 / 30 = 6; negative days clamp to
    // 0, and days beyond the interval clamp to 100.
    const std::int32_t percent = std::clamp<std::int32_t>(days * 100 / interval, 0, 100);
    return {days, static_cast<std::uint8_t>(percent)};
}

// UI_ScreenSensorMonitor_MessageIcon checks each record and the one after it; warning is tested
// first, so when both a warning and an alarm stand, the warning symbol is shown.
std::uint8_t UI_ScreenSensorMonitor_MessageIcon(std::uint8_t channel, std::uint16_t warning,
                                                std::uint16_t alarm) {
    if (RecordStands(channel, warning) || RecordStands(channel, warning + 1)) {
        return MONITOR_SYMBOL_WARNING;
    }
    if (RecordStands(channel, alarm) || RecordStands(channel, alarm + 1)) {
        return MONITOR_SYMBOL_ALARM;
    }
    return MONITOR_SYMBOL_OK;
}

namespace {

// Linear search over kKindVariables; null for a kind with no entry.
const KindVariables* VariablesOf(std::uint8_t kind) {
    for (const KindVariables& variables : kKindVariables) {
        if (variables.kind == kind) {
            return &variables;
        }
    }
    return nullptr;
}

// Every row kind empty, every row showing nothing, the header empty and the bars cleared.
void ClearRows() {
    // Only the first unit of each text is set to zero, which is enough to make the texts empty.
    for (const KindVariables& variables : kKindVariables) {
        variables.value[0] = 0;
        if (variables.unit != nullptr) {
            variables.unit[0] = 0;
        }
        *variables.symbol = MONITOR_SYMBOL_NONE;
    }
    for (std::uint8_t* row : kRowKindVariables) {
        *row = SENSOR_MONITOR_NO_ROW;
    }
    UiVar_monitor_header[0] = 0;
    // Besides UI_Bar_Clear, each of the three bars gets fill 0 and style 0, so a bar that no row
    // writes shows empty.
    UI_Bar_Clear();
    for (std::uint8_t bar = 0; bar < std::size(kVarBarFill); ++bar) {
        SetBar(bar, 0, 0);
    }
}

// SetValue does nothing for a kind missing from kKindVariables.
void SetValue(std::uint8_t kind, const char* text) {
    if (const KindVariables* variables = VariablesOf(kind)) {
        GUI_WidenText(variables->value, kValueUnits, text);
    }
}

// Units hold non-ASCII symbols (Ω): the 8-bit form is UTF-8 here and decoded on the way in.
void SetUnit(std::uint8_t kind, const char* text) {
    // SetUnit does nothing for a kind without unit storage, such as 8, 23 or 24.
    const KindVariables* variables = VariablesOf(kind);
    if (variables == nullptr || variables->unit == nullptr) {
        return;
    }
    std::size_t out = 0;
    // Stops at the terminator or when one unit is left for the terminator, so a long text is cut
    // off.
    for (const auto* in = reinterpret_cast<const unsigned char*>(text);
         *in != 0 && out + 1 < kUnitUnits; ++in) {
        // A two-byte UTF-8 sequence (lead byte 110xxxxx, continuation 10xxxxxx) becomes one UTF-16
        // unit: 0xCE 0xA9 gives (0x0E << 6) | 0x29 = 0x3A9. A lead byte followed by the terminator
        // fails the test and is copied as it is.
        if ((in[0] & 0xE0) == 0xC0 && (in[1] & 0xC0) == 0x80) {
            variables->unit[out++] = static_cast<char16_t>((in[0] & 0x1F) << 6 | (in[1] & 0x3F));
            ++in;
        } else {
            // ASCII, and any byte that is not part of a valid pair, is copied as its own code
            // unit.
            variables->unit[out++] = *in;
        }
    }
    variables->unit[out] = 0;
}

// SetUnitText writes the translated text of text_id into the kind's unit, cut off at kUnitUnits.
void SetUnitText(std::uint8_t kind, std::uint16_t text_id) {
    const KindVariables* variables = VariablesOf(kind);
    if (variables != nullptr && variables->unit != nullptr) {
        GUI_SetText(variables->unit, kUnitUnits, text_id);
    }
}

void SetSymbol(std::uint8_t kind, std::uint8_t symbol) {
    if (const KindVariables* variables = VariablesOf(kind)) {
        *variables->symbol = symbol;
    }
}

// FillRow returns the row kind to store in the row's kind variable, or SENSOR_MONITOR_NO_ROW when
// the row stays blank.
std::uint8_t FillRow(Fill fill, const Context& context) {
    // Read on each call, so one fill may fetch the record up to seven times; a null record counts
    // as neither no_cycles nor autoclave_variant.
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(context.channel, nullptr);
    const bool no_cycles = sensor != nullptr && sensor->sub_kind == kOptO2NoCycles;
    const bool autoclave_variant = sensor != nullptr && (sensor->variant[0] & kOptO2Autoclave) != 0;
    switch (fill) {
        case Fill::kDli:
            return FillLife(kDliRow, context);
        case Fill::kTtm:
            return FillLife(kTtmRow, context);
        case Fill::kAct:
            return FillLife(kActRow, context);
        case Fill::kCip:
            return FillCounter(MONITOR_KIND_CIP, SensorH(kCountCip, context.channel),
                               SensorH(kCountCip + kLimitOffset, context.channel));
        case Fill::kSip:
            return FillCounter(MONITOR_KIND_SIP, SensorH(kCountSip, context.channel),
                               SensorH(kCountSip + kLimitOffset, context.channel));
        case Fill::kAutoclaveOrSip:
            return FillAutoclaveOrSip(context, true);
        case Fill::kRg:
            return FillResistance(kRg, context);
        case Fill::kRref:
            return FillResistance(kRref, context);
        case Fill::kPnaRg:
            return FillResistance(kPnaRg, context);
        case Fill::kPhRg:
            return FillResistance(kPhRg, context);
        case Fill::kElectrolyte:
            return IsGasSensor(context.channel) ? FillElectrolyte(context) : SENSOR_MONITOR_NO_ROW;
        case Fill::kSan:
            return FillCounter(MONITOR_KIND_SAN, SensorH(kCountSan, context.channel),
                               APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE,
                                                              kConfigSanLimit, context.channel));
        case Fill::kDaysInOperation:
            return FillDaysInOperation(context);
        case Fill::kCalTimer:
            return FillCalTimer(context);
        case Fill::kOptO2Cip:
            // Reuses the kCip case through recursion when the sensor counts cycles.
            return no_cycles ? SENSOR_MONITOR_NO_ROW : FillRow(Fill::kCip, context);
        case Fill::kOptO2AutoclaveOrSip:
            // With the autoclave bit set, a missing autoclave limit gives the empty autoclave row
            // instead of SIP.
            return no_cycles ? SENSOR_MONITOR_NO_ROW
                             : FillAutoclaveOrSip(context, !autoclave_variant);
        case Fill::kNone:
            break;
    }
    return SENSOR_MONITOR_NO_ROW;
}

// FillLife writes one life row (DLI, TTM or ACT) and its bar, unless the channel is initialising.
std::uint8_t FillLife(const LifeRow& row, const Context& context) {
    // TTM shows days even while the channel is initialising; DLI and ACT switch to their starting
    // kinds.
    if (context.initialising && row.kind != MONITOR_KIND_TTM) {
        // The indicators still start up: the hours left instead of days, no bar.
        const std::uint8_t kind =
            row.kind == MONITOR_KIND_DLI ? MONITOR_KIND_DLI_STARTING : MONITOR_KIND_ACT_STARTING;
        char number[12] = {};
        APP_FORMAT_FixedFloat(
            APP_FORMAT_NO_WIDTH, 0,
            static_cast<float>(UI_Qdx_HoursLeft(UI_Qdx_OperatingHours(context.channel))), number,
            sizeof number);
        // The value becomes the hours left, a space, then the initialising text; no unit or bar is
        // written, so both stay as ClearRows left them.
        const KindVariables* variables = VariablesOf(kind);
        std::strcat(number, " ");
        const std::size_t length = GUI_WidenText(variables->value, kValueUnits, number);
        GUI_SetText(variables->value + length, kValueUnits - length,
                    TEXT_ID_QDX_HOURS_LEFT_INITIALISING);
        return kind;
    }
    // Days and percent stay NaN when the type has no data item for that index.
    float days = NAN;
    float percent = NAN;
    if (const DataItemId id = UI_QdxDiag_LifeItemId(context.type, row.days_index); id != 0) {
        APP_DATA_Get(id, context.channel, &days, sizeof days);
    }
    if (const DataItemId id = UI_QdxDiag_LifeItemId(context.type, row.percent_index); id != 0) {
        APP_DATA_Get(id, context.channel, &percent, sizeof percent);
    }
    char16_t text[24] = {};
    FMT_ValueText(text, std::size(text), days, 0, kValueMax, -kValueMax);
    const KindVariables* variables = VariablesOf(row.kind);
    GUI_CopyText16(variables->value, kValueUnits, text);
    // The singular unit is used only when the value text is exactly "1".
    SetUnitText(row.kind, text[0] == u'1' && text[1] == 0 ? TEXT_ID_UNIT_DAY : TEXT_ID_UNIT_DAYS);
    // UI_Qdx_LifeBar turns the percent into a bar fill and a colour stage.
    const QdxLifeBar bar = UI_Qdx_LifeBar(percent);
    SetBar(row.bar, bar.value, bar.stage);
    return row.kind;
}

// FillCounter returns the kind in every case, so the row is always laid out even when the limit is
// 0 and the row is blank.
std::uint8_t FillCounter(std::uint8_t kind, std::uint16_t count, std::uint16_t limit) {
    if (limit == 0) {
        SetSymbol(kind, MONITOR_SYMBOL_NONE);  // value and unit stay empty
        return kind;
    }
    char text[8] = {};
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 0, count, text, sizeof text);
    SetValue(kind, text);
    SetUnit(kind, kUnitCycles);
    // Computed in 32 bits so count × 100 cannot overflow. Count 44 of 50 is 88 (warning); 45 of 50
    // is 90 (alarm); anything below 80 is OK.
    const std::uint32_t used = static_cast<std::uint32_t>(count) * 100u / limit;
    SetSymbol(kind, used < 80   ? MONITOR_SYMBOL_OK
                    : used < 90 ? MONITOR_SYMBOL_WARNING
                                : MONITOR_SYMBOL_ALARM);
    return kind;
}

// FillAutoclaveOrSip shows the autoclave counter when it has a limit, otherwise the SIP counter.
// The returned kind tells the layout which of the two the row shows.
std::uint8_t FillAutoclaveOrSip(const Context& context, bool sip_allowed) {
    const std::uint16_t autoclave_limit = SensorH(kCountAutoclave + kLimitOffset, context.channel);
    const std::uint16_t sip_limit = SensorH(kCountSip + kLimitOffset, context.channel);
    if (autoclave_limit != 0) {
        return FillCounter(MONITOR_KIND_AUTOCLAVE, SensorH(kCountAutoclave, context.channel),
                           autoclave_limit);
    }
    // With neither limit, or with SIP not allowed, the row still shows as an empty autoclave row.
    if (sip_limit == 0 || !sip_allowed) {
        SetSymbol(MONITOR_KIND_AUTOCLAVE, MONITOR_SYMBOL_NONE);  // the row shown empty
        return MONITOR_KIND_AUTOCLAVE;
    }
    return FillCounter(MONITOR_KIND_SIP, SensorH(kCountSip, context.channel), sip_limit);
}

// FillResistance shows a resistance row only when its event bit is set; otherwise the row shows
// with no symbol and an empty value.
std::uint8_t FillResistance(const ResistanceRow& row, const Context& context) {
    if (!EventSet(context.channel, row.event)) {
        SetSymbol(row.kind, MONITOR_SYMBOL_NONE);
        return row.kind;
    }
    const auto status = APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE,
                                                       row.status_item, context.channel);
    // A non-zero status replaces the number: 1 gives "****", 2 gives "____", and 3 or more gives
    // "----".
    if (status != 0) {
        SetValue(row.kind, kStatusText[std::min<std::uint8_t>(status, 3)]);
    } else {
        char16_t text[24] = {};
        FMT_ValueText(text, std::size(text),
                      APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, row.value_item,
                                              context.channel),
                      0, kValueMax, -kValueMax);
        GUI_CopyText16(VariablesOf(row.kind)->value, kValueUnits, text);
    }
    // The unit and the message symbol are set whether the number or a placeholder is shown.
    SetUnit(row.kind, row.unit);
    SetSymbol(row.kind, UI_ScreenSensorMonitor_MessageIcon(context.channel, row.warning_record,
                                                           row.alarm_record));
    return row.kind;
}

// FillElectrolyte shows a symbol only, with no value or unit: none without the event bit,
// otherwise alarm while record 32 stands, else OK.
std::uint8_t FillElectrolyte(const Context& context) {
    if (!EventSet(context.channel, kEventElectrolyte)) {
        SetSymbol(MONITOR_KIND_ELECTROLYTE, MONITOR_SYMBOL_NONE);
    } else {
        SetSymbol(MONITOR_KIND_ELECTROLYTE, RecordStands(context.channel, kRecordElectrolyte)
                                                ? MONITOR_SYMBOL_ALARM
                                                : MONITOR_SYMBOL_OK);
    }
    return MONITOR_KIND_ELECTROLYTE;
}

// FillCalTimer writes bar 0, which is free because the sets using this row (types 5 and 6) have no
// DLI row.
std::uint8_t FillCalTimer(const Context& context) {
    const SensorMonitorRemaining remaining = UI_ScreenSensorMonitor_RemainingDays(context.channel);
    char text[16] = {};
    // Negative days are printed with their sign, e.g. "-3".
    std::snprintf(text, sizeof text, "%d", static_cast<int>(remaining.days));
    SetValue(MONITOR_KIND_CAL_TIMER, text);
    SetUnitText(MONITOR_KIND_CAL_TIMER, remaining.days == 1 ? TEXT_ID_UNIT_DAY : TEXT_ID_UNIT_DAYS);
    // The colour stage is taken from the percent used (100 − percent left), so 6% left gives stage
    // input 94.
    SetBar(0, remaining.percent, UI_Qdx_ColourStage(100u - remaining.percent));
    return MONITOR_KIND_CAL_TIMER;
}

// FillDaysInOperation shows operating hours as days with two decimals: 36 h gives "1.50".
std::uint8_t FillDaysInOperation(const Context& context) {
    char16_t text[24] = {};
    FMT_ValueText(text, std::size(text), UI_Qdx_OperatingHours(context.channel) / kHoursPerDay, 2,
                  kValueMax, -kValueMax);
    GUI_CopyText16(VariablesOf(MONITOR_KIND_DAYS_IN_OPERATION)->value, kValueUnits, text);
    // Only "1.00" takes the singular unit; "1.50" uses the plural.
    const bool one = std::u16string_view(text) == u"1.00";
    SetUnitText(MONITOR_KIND_DAYS_IN_OPERATION, one ? TEXT_ID_UNIT_DAY : TEXT_ID_UNIT_DAYS);
    return MONITOR_KIND_DAYS_IN_OPERATION;
}

// SetBar expects bar to be 0, 1 or 2, the size of kVarBarFill and kVarBarStyle.
void SetBar(std::uint8_t bar, std::uint8_t value, std::uint8_t stage) {
    GUI_SetByteVariable(kVarBarFill[bar], value);
    GUI_SetByteVariable(kVarBarStyle[bar], stage);
}

bool EventSet(std::uint8_t channel, std::uint16_t event) {
    const std::uint8_t* mask = APP_RELAY_GetSensorEventMask(channel);
    // Event 11 is bit 3 of byte 1; a channel with no mask reports every event as clear.
    return mask != nullptr && (mask[event / 8] >> (event % 8) & 1u) != 0;
}

bool RecordStands(std::uint8_t channel, std::uint16_t local) {
    // Channel-local record numbers are turned into global ones: channel × ALARM_CHANNEL_RECORDS +
    // local.
    return APP_ALARM_IsActive(
               static_cast<std::uint16_t>(channel * ALARM_CHANNEL_RECORDS + local)) != 0;
}

bool IsGasSensor(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    // A detected O2 gas ppm sensor counts as a gas sensor without asking UI_Qdx_IsGasSensor.
    if (runtime != nullptr && runtime->detected_type == SENSOR_TYPE_O2_GAS_PPM) {
        return true;
    }
    return UI_Qdx_IsGasSensor(channel) != 0;
}

// SetPageItems writes the same state into both page keys; a key that is missing or has no state
// pointer is skipped.
void SetPageItems(ScreenWidget* screen, std::uint8_t state) {
    for (const std::uint32_t id : {WID_PAGE_UP, WID_PAGE_DOWN}) {
        auto* item = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id));
        if (item != nullptr && item->state != nullptr) {
            *item->state = state;
        }
    }
}

}  // namespace
