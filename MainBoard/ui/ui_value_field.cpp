/*
 * Keeps the display lines filled from the data dictionary and drives the value field widgets that
 * show them. UI_DisplayLine_Refresh reads status, value and, for the DLI, TTM and ACT units, a
 * diagnostic value for each line. UI_DisplayLine_BindPid puts the PID output entry on the line the
 * controller settings choose and reports it through skip, so that Refresh does not overwrite it. A
 * field binds to a line through ResolveLine, UI_ValueField_ComposeState derives its kind and
 * change from channel data, and UI_ValueField_Show and GUI_FormatValueField write the template's
 * look, level, bar, texts, unit and prefix. EVT_TICK reformats the field, EVT_TAG_REFRESH rebinds
 * it and recreates the menu items placed beside it (PID keys, total reset, lifetime info). The PID
 * manual keys share one counter state, g_pid_adjust, which turns press and repeat phases into 0.2,
 * 2 or 10 percent steps.
 */
#include "ui_value_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_pid.h"
#include "app_screen.h"
#include "app_startup_state.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_toolkit.h"
#include "sensor_type.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"

// Takes the place of the measurement entry on the line UI_DisplayLine_PidLine picks;
// UI_DisplayLine_BindPid gives every line that carries a PID code its active measurement back
// before placing this entry again.
const MeasurementEntry PidOutputEntry{
    .unit_code = UNIT_CODE_PID_OUTPUT_1, .second_code = UNIT_PREFIX_NONE, .display = 1};

// Read by UI_ValueField_UpdateFromLine: display_mode, first_line, second_panel_line and trend_line
// choose the first display line the fields count from.
HomeLineSelection UiHomeLines{};
DisplayLine* UiLineOrder[UI_DISPLAY_LINE_MAX]{};
// Set to 1 whenever a field's kind or look changes; while it is nonzero, the field's EVT_TICK
// handling does not set UiRedrawRequest.
std::uint8_t UiPageReloadRequest = 0;
// One waiting phase (0-3) per field slot (slot & 7), advanced by FormatLifetime while a digital pH
// sensor's age is below 24.
std::uint8_t DiagWaitCounter[8]{};

// One row of UI variables per value field, indexed by the field's id minus WID_VALUE_FIELD_1;
// GUI_CreateValueField gives row 0 to any other id.
const ValueFieldTemplate ValueFieldTemplateTable[UI_VALUE_FIELDS] = {
    {&UiVar_value_field_1_look, &UiVar_value_field_1_level, &UiVar_value_field_1_bar,
     UiVar_value_field_1_value, &UiVar_value_field_1_prefix, UiVar_value_field_1_prefix_text,
     &UiVar_value_field_1_unit, UiVar_value_field_1_unit_text, UiVar_value_field_1_note},
    {&UiVar_value_field_2_look, &UiVar_value_field_2_level, &UiVar_value_field_2_bar,
     UiVar_value_field_2_value, &UiVar_value_field_2_prefix, UiVar_value_field_2_prefix_text,
     &UiVar_value_field_2_unit, UiVar_value_field_2_unit_text, UiVar_value_field_2_note},
    {&UiVar_value_field_3_look, &UiVar_value_field_3_level, &UiVar_value_field_3_bar,
     UiVar_value_field_3_value, &UiVar_value_field_3_prefix, UiVar_value_field_3_prefix_text,
     &UiVar_value_field_3_unit, UiVar_value_field_3_unit_text, UiVar_value_field_3_note},
    {&UiVar_value_field_4_look, &UiVar_value_field_4_level, &UiVar_value_field_4_bar,
     UiVar_value_field_4_value, &UiVar_value_field_4_prefix, UiVar_value_field_4_prefix_text,
     &UiVar_value_field_4_unit, UiVar_value_field_4_unit_text, UiVar_value_field_4_note},
};
// Every writer of the value, note and unit texts limits itself to UI_VALUE_FIELD_TEXT_UNITS units,
// so the buffer must be exactly that size.
static_assert(sizeof(UiVar_value_field_1_value) / sizeof(char16_t) == UI_VALUE_FIELD_TEXT_UNITS);

namespace {

constexpr std::uint8_t kStatusItemType = 4;
// UI_DisplayLine_Refresh ORs the slot into the status and value items, so their low bits must stay
// clear; the compensation item gets the slot added instead.
constexpr DataItemId kStatusItem = 0x4040000;
constexpr DataItemId kValueItem = MEA_ITEM_VALUE;
constexpr DataItemId kOpticalStatusItem = 0x1020007;  // u16, bit 12: LED off
constexpr DataItemId kPolarisationItem = 0x102000A;   // u16, minutes left
constexpr DataItemId kCompensationItem = 0x0010008;   // byte per slot: 0 uncompensated
constexpr DataItemId kPhConfigValue1 = 0x0000001;
constexpr DataItemId kPhConfigValue2 = 0x0000002;
constexpr DataItemId kPhSensorAgeItem = 0x1000009;
constexpr std::uint32_t kTotalResetScreen = 0xA003;
constexpr std::uint8_t kHomeLifetimeRow = 42;
constexpr std::uint16_t kUnitLedOff = 144;
// Cap of g_pid_adjust.count so the byte counter cannot wrap during a long key repeat.
constexpr std::uint8_t kMaxPidCount = 200;

// DLI, TTM and ACT must stay consecutive in this order: UI_DisplayLine_Refresh indexes
// LifetimeItems::items by unit - kUnitDli and tests the range 26-28.
constexpr UnitCode kUnitDli = 26;
constexpr UnitCode kUnitTtm = 27;
constexpr UnitCode kUnitAct = 28;
constexpr UnitCode kUnitLamp = 38;
constexpr UnitCode kUnitPh = 21;
constexpr UnitCode kUnitPressure = 56;

// Lifetime items of the sensor-value block by sensor type: DLI, TTM, ACT (0: none).
struct LifetimeItems {
    std::uint8_t types[4];
    std::uint8_t type_count;
    DataItemId items[3];
};
// UI_DisplayLine_Refresh uses the first row that lists the channel's configured type; a zero item
// means that type has no diagnostic for the unit, and diagnostic_value then keeps its old value.
constexpr LifetimeItems kLifetimeItems[] = {
    {{0, 14, 16}, 3, {0x100003C, 0x100003E, 0x1000040}},
    {{1, 2, 3, 15}, 4, {0x1000028, 0x100002A, 0x100002C}},
    {{12}, 1, {0x100001F, 0, 0x1000023}},
    {{13}, 1, {0x1000034, 0x1000036, 0x1000038}},
    {{17}, 1, {0x1000021, 0, 0x1000020}},
    {{21}, 1, {0x100001A, 0x100001B, 0}},
};

// Unit bytes shown by the countdown kinds 4-8.
constexpr std::uint8_t kKindUnits[5] = {155, 156, 161, 162, 163};

// count: key events of the current press; last_step: step index applied last, so each index acts
// once; speed: index into the step sizes of UI_Pid_ManualAdjust (0-2). ClearCounters zeroes all
// three.
struct PidState {
    std::uint8_t count;
    std::uint8_t last_step;
    std::uint8_t speed;
};
PidState g_pid_adjust{};

// Lifetime units are shown with look 1, no prefix and the bar; the lamp unit is one of them but
// gets no diagnostic read in UI_DisplayLine_Refresh.
bool IsLifetime(UnitCode unit) {
    return unit == kUnitDli || unit == kUnitTtm || unit == kUnitAct || unit == kUnitLamp;
}

// The countdown kinds must stay contiguous from VALUE_KIND_RINSE, since GUI_FormatValueField
// indexes the five kKindUnits by kind - VALUE_KIND_RINSE.
bool IsCountdownKind(std::uint8_t kind) {
    return kind >= VALUE_KIND_RINSE && kind <= VALUE_KIND_INITIALISING;
}

// A null line and a line without an entry both read as UNIT_CODE_NONE, which every caller treats
// as an empty, hidden field.
UnitCode UnitOf(const DisplayLine* line) {
    return line != nullptr && line->entry != nullptr ? line->entry->unit_code : UNIT_CODE_NONE;
}

// The prefix of a line is the low byte of its entry's second_code; the line itself must not be
// null.
std::uint8_t RangeOf(const DisplayLine* line) {
    return line->entry != nullptr ? static_cast<std::uint8_t>(line->entry->second_code & 0xFFu)
                                  : std::uint8_t{UNIT_PREFIX_NONE};
}

// Copies at most UI_VALUE_FIELD_TEXT_UNITS - 1 characters and always terminates; the cast through
// unsigned char maps each byte to the code point of the same value.
void WriteAscii(char16_t* text, const char* ascii) {
    std::size_t i = 0;
    for (; ascii[i] != '\0' && i + 1 < UI_VALUE_FIELD_TEXT_UNITS; ++i) {
        text[i] = static_cast<unsigned char>(ascii[i]);
    }
    text[i] = 0;
}

// A lifetime: the number, a blank while the number is shorter than six characters, and the word
// for one day or for days in the display language.
void WriteLifetime(char16_t* text, const char* number, bool one_day) {
    WriteAscii(text, number);
    // Example: number "12" gives "12", a blank and then the day word; a six-character number such
    // as "1234.5" gets no blank.
    std::size_t at = std::strlen(number);
    if (at < 6 && at + 1 < UI_VALUE_FIELD_TEXT_UNITS) {
        text[at++] = u' ';
    }
    // A null lookup result leaves the text ending after the number and its blank.
    const char16_t* word = GUI_LookupText(one_day ? TEXT_ID_UNIT_DAY : TEXT_ID_UNIT_DAYS);
    for (; word != nullptr && *word != 0 && at + 1 < UI_VALUE_FIELD_TEXT_UNITS; ++word) {
        text[at++] = *word;
    }
    text[at] = 0;
}

void WriteHiddenMark(char16_t* text) {
    text[0] = VALUE_FIELD_HIDDEN_MARK;
    text[1] = 0;
}

// Must follow every change of *vars.unit, since the unit text is only looked up from the option
// list here.
void SetUnitText(const ValueFieldTemplate& vars) {
    GUI_SetText(vars.unit_text, UI_VALUE_FIELD_TEXT_UNITS,
                UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, *vars.unit));
}

void SetPrefixText(const ValueFieldTemplate& vars) {
    GUI_SetText(vars.prefix_text, UI_VALUE_FIELD_TEXT_UNITS,
                UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, *vars.prefix));
}

// The number printed with decimals places (negative zero as 0) as ASCII.
void PrintNumber(char* out, std::size_t size, float value, std::uint8_t decimals) {
    // The limits of ±1e30 keep FMT_ValueText from replacing an ordinary number; each char16_t is
    // narrowed to its low byte.
    char16_t wide[UI_VALUE_FIELD_TEXT_UNITS];
    FMT_ValueText(wide, UI_VALUE_FIELD_TEXT_UNITS, value, decimals, 1e30f, -1e30f);
    std::size_t i = 0;
    for (; wide[i] != 0 && i + 1 < size; ++i) {
        out[i] = static_cast<char>(wide[i]);
    }
    out[i] = '\0';
}

// Linear search of the parent's child list by id; a null parent or a missing id gives null.
WidgetHeader* FindChild(WidgetHeader* parent, std::uint32_t id) {
    for (WidgetHeader* child = parent != nullptr ? parent->child : nullptr; child != nullptr;
         child = child->next) {
        if (child->id == id) {
            return child;
        }
    }
    return nullptr;
}

// The child releases itself through its own handler on EVT_DESTROY; a missing id is ignored, so
// callers may destroy items that were never created.
void DestroyChild(WidgetHeader* parent, std::uint32_t id) {
    if (WidgetHeader* item = FindChild(parent, id); item != nullptr) {
        const AppEvent destroy{EVT_DESTROY, id, 0, 0};
        item->handler(item, &destroy);
    }
}

// The immediate parent's id, 0 without a parent; unlike ScreenId it does not walk up to the
// screen.
std::uint32_t ParentId(const ValueFieldWidget* field) {
    return field->header.parent != nullptr ? field->header.parent->id : 0;
}

// The screen the field is on: the measurement screens put their fields under a panel item, the
// trend screen its field right under the screen.
std::uint32_t ScreenId(ValueFieldWidget* field) {
    const ScreenWidget* screen = UI_Widget_ScreenOf(&field->header);
    return screen != nullptr ? screen->header.id : 0;
}

// 0-3 for the four fields; it selects HomeItemTable rows 2k and 2k+1 and kHomeLifetimeRow + k.
std::uint8_t FieldIndex(const ValueFieldWidget* field) {
    return static_cast<std::uint8_t>(field->header.id - WID_VALUE_FIELD_1);
}

// The two controller outputs that are assigned: relays for pulse outputs, analog flags for the
// current output.
void AssignedOutputs(const PidSettings& s, bool* first, bool* second) {
    // Relay numbers 1-4 count as assigned; output types 0 and 1 use relays, type 2 the analog
    // flags, any other type assigns neither output.
    const auto relay = [](std::uint8_t r) { return r >= 1 && r <= 4; };
    if (s.output_type == 0 || s.output_type == 1) {
        *first = relay(s.relay[0]);
        *second = relay(s.relay[1]);
    } else if (s.output_type == 2) {
        *first = s.analog_output[0] != 0;
        *second = s.analog_output[1] != 0;
    } else {
        *first = *second = false;
    }
}

// Mode 1 selects the manual value in UI_DisplayLine_BindPid and the manual keys in
// UI_ValueField_Bind.
bool RuntimeManual() {
    return APP_PID_GetSettings()->mode == 1;
}

// 0 without a record; UI_Pid_ApplyManualStep reads side 2 as the second output acting.
std::uint8_t RuntimeSide() {
    const PidRecord* record = APP_PID_GetRecord();
    return record != nullptr ? record->output_side : 0;
}

// The channel's first channel digital pH sensor test of the lifetime bars.
bool FirstChannelDigitalPh() {
    // Only channel 0 is tested: its configuration must be readable, sensor_mode 1, digital type
    // pH/ORP and connection_state 1.
    ChannelConfig config{};
    if (APP_CHANNEL_GetConfig(0, &config) == 0) {
        return false;
    }
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(0);
    return config.sensor_mode == 1 && config.sensor_type_digital == SENSOR_TYPE_PH_ORP &&
           runtime != nullptr && runtime->connection_state == 1;
}

DisplayLine* ResolveLine(ValueFieldWidget* field, DisplayLine* const* base,
                         DisplayLine* const* limit, std::uint8_t mode) {
    if (base == nullptr || limit == nullptr) {
        return nullptr;
    }
    if (mode == 0) {
        DisplayLine* line = *base + field->slot;
        return *base != nullptr && *limit != nullptr && line <= *limit ? line : nullptr;
    }
    DisplayLine* const* element = base + field->slot;
    return element <= limit ? *element : nullptr;
}

// Unlike the hidden branch of GUI_FormatValueField, this clears the unit text directly and sets
// the unit byte to VALUE_FIELD_HIDDEN rather than 0.
void HideField(const ValueFieldTemplate& vars) {
    *vars.look = VALUE_FIELD_HIDDEN;
    *vars.level = VALUE_FIELD_HIDDEN;
    *vars.bar = VALUE_FIELD_HIDDEN;
    WriteHiddenMark(vars.value_text);
    *vars.unit = VALUE_FIELD_HIDDEN;
    vars.unit_text[0] = 0;
    *vars.prefix = UNIT_PREFIX_NONE;
    SetPrefixText(vars);
    vars.note[0] = 0;
}

void FormatLifetime(DisplayLine* line, ValueFieldWidget* field);

// Tick of an unbound field; UI_ValueField_Handler compares against it to choose the plain
// formatting path.
std::uint32_t EmptyTick(ValueFieldWidget*, DisplayLine*) {
    return 0;
}

}  // namespace

// ---- Display lines --------------------------------------------------------------------------

void UI_DisplayLine_Refresh(const std::uint8_t* skip, std::uint32_t n) {
    // skip holds the PID line from UI_DisplayLine_BindPid, whose value comes from the controller;
    // a null skip leaves every line untouched as well.
    DisplayLine* line = UI_DisplayLine_Get(n);
    if (line == nullptr || skip == nullptr || *skip == n) {
        return;
    }
    const auto channel = static_cast<std::uint8_t>(n / APP_SETTINGS_SLOTS);
    const std::uint32_t slot = n % APP_SETTINGS_SLOTS;
    // A failed read leaves the status invalid, and any code above invalid is clamped to it.
    std::uint8_t status = FMT_STATUS_INVALID;
    APP_DATA_Get(kStatusItem | slot, channel, &status, sizeof status);
    line->status = status > FMT_STATUS_INVALID ? FMT_STATUS_INVALID : status;
    // For a status other than valid the value is not read and the line keeps its previous one.
    if (line->status != FMT_STATUS_VALID) {
        return;
    }
    float value = 0.0f;
    APP_DATA_Get(kValueItem | slot, channel, &value, sizeof value);
    line->value = value;
    // NaN marks the line invalid, either infinity marks it over range, whatever its sign.
    if (std::isnan(value)) {
        line->status = FMT_STATUS_INVALID;
    } else if (std::isinf(value)) {
        line->status = FMT_STATUS_OVER;
    }
    const UnitCode unit = UnitOf(line);
    if (unit < kUnitDli || unit > kUnitAct) {
        return;
    }
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    for (const LifetimeItems& row : kLifetimeItems) {
        for (std::uint8_t i = 0; i < row.type_count; ++i) {
            if (row.types[i] == type) {
                // Example: ACT (28) reads items[2]; TTM for type 12 has item 0 and nothing is
                // read.
                const DataItemId item = row.items[unit - kUnitDli];
                if (item != 0) {
                    APP_DATA_Get(item, channel, &line->diagnostic_value,
                                 sizeof line->diagnostic_value);
                }
                return;
            }
        }
    }
}

std::uint8_t UI_DisplayLine_PidLine() {
    const PidSettings& s = *APP_PID_GetSettings();
    bool first = false;
    bool second = false;
    AssignedOutputs(s, &first, &second);
    // 255 means no PID line: display_line outside 1-4, source 0xFF, no output assigned, or a line
    // past the line count.
    if (s.display_line < 1 || s.display_line > 4 || s.source == 0xFF || !(first || second)) {
        return 255;
    }
    const std::uint32_t line = (s.source & ~3u) + s.display_line - 1u;
    return line < UI_DisplayLine_Count() ? static_cast<std::uint8_t>(line) : 255;
}

void UI_DisplayLine_BindPid(std::uint8_t* skip) {
    const std::uint8_t count = UI_DisplayLine_Count();
    for (std::uint8_t n = 0; n < count; ++n) {
        const UnitCode unit = UnitOf(&DisplayLineTable[n]);
        if (unit == UNIT_CODE_PID_OUTPUT_1 || unit == UNIT_CODE_PID_OUTPUT_2) {
            // A line that showed the PID output gets its measurement back, so a PID line that
            // moved or vanished leaves no stale entry.
            DisplayLineTable[n].entry =
                APP_SETTINGS_GetActiveMeasurement(n / APP_SETTINGS_SLOTS, n % APP_SETTINGS_SLOTS);
        }
    }
    const std::uint8_t n = UI_DisplayLine_PidLine();
    if (n == 255 || skip == nullptr) {
        return;
    }
    DisplayLine& line = DisplayLineTable[n];
    line.entry = &PidOutputEntry;
    *skip = n;
    const PidSettings& s = *APP_PID_GetSettings();
    // Modes above 1 leave the line's status and value as they were.
    if (s.mode > 1) {
        return;
    }
    line.status = FMT_STATUS_VALID;
    const float v = RuntimeManual() ? APP_PID_GetManualValue() : APP_PID_GetOutputValue(0);
    bool first = false;
    bool second = false;
    AssignedOutputs(s, &first, &second);
    // Negative when only the second output is assigned or both are and the second one acts; 0.25
    // with only the second output assigned shows as -25.
    const bool negative = (second && !first) || (first && second && RuntimeSide() == 2);
    line.value = (negative ? -v : v) * 100.0f;
}

std::uint8_t UI_Channel_OpticalO2Mode(std::uint8_t channel) {
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    const std::uint8_t bits = record != nullptr ? (record->variant[0] & 0x03u) : 0;
    // Low two bits of variant[0]: 1 gives 0, 2 gives 1, 0, 3 or no record give 2.
    return bits == 1 ? 0 : bits == 2 ? 1 : 2;
}

// ---- Value fields -----------------------------------------------------------------------------

ValueFieldWidget* GUI_CreateValueField(WidgetHeader* parent, std::uint32_t id, std::uint8_t slot) {
    auto* field = GUI_TakeWidget<ValueFieldWidget>(GUI_POOL_VALUE_FIELDS);
    field->header.id = id;
    field->header.enabled = 1;
    field->header.draw = UI_ValueField_Draw;
    field->header.handler = UI_ValueField_Handler;
    field->header.release = UI_ValueField_Release;
    field->slot = slot;
    // Ids outside the four value fields fall back to template row 0.
    const std::uint32_t row =
        id >= WID_VALUE_FIELD_1 && id <= WID_VALUE_FIELD_4 ? id - WID_VALUE_FIELD_1 : 0;
    field->vars = &ValueFieldTemplateTable[row];
    // Stays EmptyTick until UI_ValueField_Bind finds a line for the field.
    field->tick = EmptyTick;
    field->bind = UI_ValueField_Rebind;
    GUI_AppendChild(parent, &field->header);
    // Binds at once, so the field has content before its first tick.
    UI_ValueField_UpdateFromLine(field);
    return field;
}

void UI_ValueField_UpdateFromLine(ValueFieldWidget* field) {
    // Resetting the kind first makes ComposeState measure the change against the normal kind.
    field->kind = VALUE_KIND_NORMAL;
    const std::uint8_t count = UI_DisplayLine_Count();
    std::uint8_t b = UiHomeLines.first_line;
    const std::uint32_t parent = ParentId(field);
    if (UiHomeLines.display_mode <= 1) {
        if ((field->header.id == WID_VALUE_FIELD_1 + 2 || field->header.id == WID_VALUE_FIELD_4) &&
            UiHomeLines.display_mode == 1) {
            b = count == APP_SETTINGS_SLOTS ? UiHomeLines.first_line
                                            : UiHomeLines.second_panel_line;
        } else if (parent == SCREEN_TREND || parent == SCREEN_TREND_VIEW) {
            b = static_cast<std::uint8_t>(UiHomeLines.trend_line & ~3u);
        }
    }
    // A first line past the table gives a null base, which ResolveLine turns into a hidden field.
    DisplayLine* base = b < UI_DISPLAY_LINE_MAX ? &DisplayLineTable[b] : nullptr;
    DisplayLine* limit = count > 0 ? &DisplayLineTable[count - 1] : nullptr;
    UI_ValueField_Bind(field, &base, &limit, 0);
}

void UI_ValueField_Bind(ValueFieldWidget* field, DisplayLine* const* base,
                        DisplayLine* const* limit, std::uint8_t mode) {
    DisplayLine* line = ResolveLine(field, base, limit, mode);
    // Without a line the field reverts to the normal kind and the empty tick, and Show hides it.
    if (line == nullptr) {
        field->kind = VALUE_KIND_NORMAL;
        field->tick = EmptyTick;
        UI_ValueField_Show(field, base, limit, mode);
        return;
    }
    field->line_shown = static_cast<std::uint8_t>(line->line);
    // The state is composed before the tick is set, so Show below already sees the current kind.
    UI_ValueField_ComposeState(field, line);
    field->tick = UI_ValueField_OnTick;
    const UnitCode unit = UnitOf(line);
    if (unit == UNIT_CODE_NONE) {
        UI_ValueField_Show(field, base, limit, mode);
        return;
    }
    const ValueFieldTemplate& vars = *field->vars;
    // Cleared on each bind so that only a pH line gets a note.
    vars.note[0] = 0;
    WidgetHeader* parent = field->header.parent;
    const std::uint32_t screen = ScreenId(field);
    const std::uint8_t k = FieldIndex(field);
    const auto channel = static_cast<std::uint8_t>(line->line / APP_SETTINGS_SLOTS);
    if (unit == UNIT_CODE_PID_OUTPUT_1 || unit == UNIT_CODE_PID_OUTPUT_2) {
        // The down and up keys exist only on the home menu and trend screens, on the PID line in
        // manual mode; the field pointer is stored as the item value and read back by PidKey.
        if ((screen == SCREEN_HOME_MENU || screen == SCREEN_TREND) &&
            UI_DisplayLine_PidLine() == line->line && APP_PID_GetSettings()->mode == 1) {
            GUI_CreateItem(parent, reinterpret_cast<std::uintptr_t>(field), &HomeItemTable[2 * k],
                           nullptr, UI_Pid_ManualDownKey, UI_ValueField_OnPidKeyRefresh);
            GUI_CreateItem(parent, reinterpret_cast<std::uintptr_t>(field),
                           &HomeItemTable[2 * k + 1], nullptr, UI_Pid_ManualUpKey, nullptr);
        }
    } else if (unit == kUnitDli || unit == kUnitAct) {
        // DLI and ACT only, not TTM; the item value is the unit, which
        // UI_ValueField_OpenLifetimeInfo turns into the screen argument.
        if ((screen == SCREEN_HOME_MENU || screen == SCREEN_HOME) &&
            UI_EditCopy_SensorType(channel) == SENSOR_TYPE_PH_ORP) {
            GUI_CreateItem(parent, unit, &HomeItemTable[kHomeLifetimeRow + k],
                           UI_ValueField_OpenLifetimeInfo, nullptr, nullptr);
        }
    } else if (unit == 42 || unit == 44 || unit == 46) {
        // item_flag keeps one total reset item per field; UI_ValueField_Rebind clears it after
        // destroying the item. The item value is the line number.
        if ((screen == SCREEN_HOME_MENU || screen == SCREEN_TREND) && field->item_flag == 0) {
            GUI_CreateItem(parent, line->line, &HomeItemTable[2 * k], UI_ValueField_OpenTotalReset,
                           nullptr, UI_ValueField_OnMarkerRefresh);
            field->item_flag = 1;
        }
    } else if (unit == kUnitPh) {
        float value1 = 0.0f;
        float value2 = 0.0f;
        APP_DATA_Get(kPhConfigValue1, channel, &value1, sizeof value1);
        APP_DATA_Get(kPhConfigValue2, channel, &value2, sizeof value2);
        // A note only when the first value is nonzero beyond 1e-5; the second value gets one
        // decimal below 100, none from 100 up: 25 gives "@25.0C".
        if (std::fabs(value1) > 1e-5f) {
            char number[16];
            PrintNumber(number, sizeof number, value2, value2 < 100.0f ? 1 : 0);
            char note[UI_VALUE_FIELD_TEXT_UNITS];
            std::snprintf(note, sizeof note, "@%sC", number);
            WriteAscii(vars.note, note);
        }
    }
    UI_ValueField_Show(field, base, limit, mode);
}

std::uint32_t UI_ValueField_Show(ValueFieldWidget* field, DisplayLine* const* base,
                                 DisplayLine* const* limit, std::uint8_t mode) {
    const ValueFieldTemplate& vars = *field->vars;
    DisplayLine* line = ResolveLine(field, base, limit, mode);
    // Countdown kinds keep the value text ComposeState wrote; only the unit and prefix are
    // formatted.
    if (IsCountdownKind(field->kind) && line != nullptr) {
        *vars.look = 0;
        GUI_FormatValueField(line, field);
        return 1;
    }
    const UnitCode unit = UnitOf(line);
    // Returns 0 when the field is hidden, 1 when it shows a line.
    if (line == nullptr || unit == UNIT_CODE_NONE) {
        HideField(vars);
        return 0;
    }
    field->line_shown = static_cast<std::uint8_t>(line->line);
    *vars.unit = static_cast<std::uint8_t>(unit);
    if (IsLifetime(unit)) {
        *vars.look = 1;
        *vars.prefix = UNIT_PREFIX_NONE;
    } else {
        *vars.look = 0;
        *vars.prefix = RangeOf(line);
    }
    SetUnitText(vars);
    SetPrefixText(vars);
    GUI_FormatValueField(line, field);
    return 1;
}

void UI_ValueField_ComposeState(ValueFieldWidget* field, DisplayLine* line) {
    const std::uint8_t old_kind = field->kind;
    const auto channel = static_cast<std::uint8_t>(line->line / APP_SETTINGS_SLOTS);
    const std::uint32_t slot = line->line % APP_SETTINGS_SLOTS;
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    const ValueFieldTemplate& vars = *field->vars;
    if (type == SENSOR_TYPE_O2_OPT) {
        std::uint16_t status = 0;
        APP_DATA_Get(kOpticalStatusItem, channel, &status, sizeof status);
        // The kind takes bit 12 of the optical status (LED off) directly, 0 or 1.
        field->kind = (status >> 12) & 1u;
    } else if (IsConductivity(type)) {
        // Starts at 1 so a failed read keeps the normal kind.
        std::uint8_t compensation = 1;
        APP_DATA_Get(kCompensationItem + slot, channel, &compensation, sizeof compensation);
        field->kind = compensation == 0 ? VALUE_KIND_UNCOMPENSATED : VALUE_KIND_NORMAL;
    } else {
        const ChannelStartupState startup = APP_CHANNEL_GetStartupState(channel);
        const std::uint16_t state = startup.state;
        if (state == CHANNEL_STARTUP_POLARISING_1 || state == CHANNEL_STARTUP_POLARISING_2) {
            std::uint16_t minutes = 0;
            // Minutes 1-249 are shown as the value; a failed read or any other count shows dashes.
            if (APP_DATA_Get(kPolarisationItem, channel, &minutes, sizeof minutes) != 0 &&
                minutes >= 1 && minutes <= 249) {
                char text[8];
                std::snprintf(text, sizeof text, "%d", minutes);
                WriteAscii(vars.value_text, text);
                field->kind = VALUE_KIND_POLARISING;
            } else {
                WriteAscii(vars.value_text, "----");
                field->kind = VALUE_KIND_POLARISATION_UNKNOWN;
            }
        } else if (state == CHANNEL_STARTUP_INITIALISING) {
            // Outside 1-300 seconds the kind is left as it was.
            if (startup.countdown_s >= 1 && startup.countdown_s <= 300) {
                char text[8];
                std::snprintf(text, sizeof text, "%d", startup.countdown_s);
                WriteAscii(vars.value_text, text);
                field->kind = VALUE_KIND_INITIALISING;
            }
        } else {
            field->kind = VALUE_KIND_NORMAL;
        }
    }
    // Runs last, so the process pressure kind wins over every kind chosen above.
    if ((IsAmperometricO2(type) || type == SENSOR_TYPE_O2_OPT) && UnitOf(line) == kUnitPressure) {
        UI_Channel_LoadO2Setting(channel);
        field->kind = VALUE_KIND_PROCESS_PRESSURE;
    }
    const auto zero_or_four = [](std::uint8_t k) {
        return k == VALUE_KIND_NORMAL || k == VALUE_KIND_RINSE;
    };
    // change 2: between C2_C1 and the normal or rinse kind; 1: any other change;
    // GUI_FormatValueField treats every nonzero change as a new layout.
    if (field->kind == old_kind) {
        field->change = 0;
    } else if ((old_kind == VALUE_KIND_C2_C1 && zero_or_four(field->kind)) ||
               (zero_or_four(old_kind) && field->kind == VALUE_KIND_C2_C1)) {
        field->change = 2;
    } else {
        field->change = 1;
    }
}

void GUI_FormatValueField(DisplayLine* line, ValueFieldWidget* field) {
    const ValueFieldTemplate& vars = *field->vars;
    const std::uint8_t kind = field->kind;
    if (IsCountdownKind(kind)) {
        if (field->change != 0) {
            UiPageReloadRequest = 1;
        }
        *vars.look = 0;
        *vars.unit = kKindUnits[kind - VALUE_KIND_RINSE];
        *vars.prefix = UNIT_PREFIX_NONE;
        SetUnitText(vars);
        SetPrefixText(vars);
        return;
    }
    const UnitCode unit = UnitOf(line);
    if (field->change != 0) {
        if (unit != UNIT_CODE_NONE) {
            *vars.unit = static_cast<std::uint8_t>(unit);
            if (IsLifetime(unit)) {
                *vars.look = 1;
                *vars.prefix = UNIT_PREFIX_NONE;
            } else {
                *vars.look = 0;
                *vars.prefix = RangeOf(line);
            }
            SetUnitText(vars);
            SetPrefixText(vars);
        }
        UiPageReloadRequest = 1;
    }
    // A line without a unit hides the field, here with unit byte 0 rather than VALUE_FIELD_HIDDEN.
    if (unit == UNIT_CODE_NONE) {
        *vars.look = VALUE_FIELD_HIDDEN;
        *vars.level = VALUE_FIELD_HIDDEN;
        *vars.bar = VALUE_FIELD_HIDDEN;
        WriteHiddenMark(vars.value_text);
        *vars.unit = 0;
        SetUnitText(vars);
        *vars.prefix = UNIT_PREFIX_NONE;
        SetPrefixText(vars);
        vars.note[0] = 0;
        return;
    }
    bool led_step = true;
    if (line->status != FMT_STATUS_VALID) {
        // Status codes above 3 share row 3; row status - 1 holds the placeholder text.
        const PlaceholderRow& row = PlaceholderTable[(line->status > 3 ? 3 : line->status) - 1];
        WriteAscii(vars.value_text, row.short_text);
        *vars.look = 0;
        const std::uint8_t range = RangeOf(line);
        *vars.prefix =
            range != std::uint8_t{UNIT_PREFIX_AUTO} && unit != 55 ? range : FMT_DefaultPrefix(unit);
        SetPrefixText(vars);
        led_step = false;
    } else if (IsLifetime(unit)) {
        FormatLifetime(line, field);
    } else {
        // Sets the prefix and the line's display_value and returns the decimals to print with.
        const std::uint8_t decimals = FMT_AutoRangeLine(line, vars.prefix);
        SetPrefixText(vars);
        // Over and under range, for example an infinite value from UI_DisplayLine_Refresh, show
        // the placeholder after the prefix is chosen.
        if (line->status == FMT_STATUS_OVER || line->status == FMT_STATUS_UNDER) {
            WriteAscii(vars.value_text, PlaceholderTable[line->status - 1].short_text);
        } else {
            FMT_ValueText(vars.value_text, UI_VALUE_FIELD_TEXT_UNITS, line->display_value, decimals,
                          1e30f, -1e30f);
        }
    }
    // The LED-off unit replaces the listed units while the kind is LED off and is undone when the
    // kind changes back; placeholder statuses skip this step.
    if (led_step) {
        const bool led_unit = unit == 20 || unit == 29 || unit == 30 || unit == 33 || unit == 39 ||
                              unit == 51 || unit == 52 || unit == 64 || unit == 119;
        if (kind == VALUE_KIND_LED_OFF && led_unit) {
            *vars.prefix = UNIT_PREFIX_LED_OFF;
            SetPrefixText(vars);
            *vars.unit = kUnitLedOff;
            SetUnitText(vars);
        } else if (kind != VALUE_KIND_LED_OFF && *vars.unit == kUnitLedOff) {
            *vars.unit = static_cast<std::uint8_t>(unit);
            SetUnitText(vars);
        }
    }
    if (kind == VALUE_KIND_PROCESS_PRESSURE && *vars.unit == kUnitPressure) {
        *vars.prefix = static_cast<std::uint8_t>(UNIT_PREFIX_MBAR + FMT_GetPressureUnit());
        SetPrefixText(vars);
    }
    if (kind == VALUE_KIND_UNCOMPENSATED) {
        constexpr std::uint8_t from[] = {2, 3, 4, 58, 59, 60};
        constexpr std::uint8_t to[] = {5, 6, 40, 151, 152, 153};
        // Uncompensated units map pairwise: unit 3 shows as 6, unit 59 as 152.
        for (std::size_t i = 0; i < std::size(from); ++i) {
            if (unit == from[i]) {
                *vars.unit = to[i];
                SetUnitText(vars);
            }
        }
    }
}

std::uint32_t UI_ValueField_OnTick(ValueFieldWidget* field, DisplayLine* base) {
    // The handler passes DisplayLineTable as base, so line_shown is an absolute line index.
    DisplayLine* line = base + field->line_shown;
    UI_ValueField_ComposeState(field, line);
    const ValueFieldTemplate& vars = *field->vars;
    // Returns 0 for a field with nothing to show, 1 after formatting.
    if (!IsCountdownKind(field->kind) && (*vars.unit == 0 || *vars.unit == VALUE_FIELD_HIDDEN)) {
        return 0;
    }
    GUI_FormatValueField(line, field);
    if (*vars.look != 1) {
        return 1;
    }
    const std::uint32_t screen = ParentId(field);
    const std::uint32_t marker = HomeItemTable[2 * FieldIndex(field)].id;
    WidgetHeader* parent = field->header.parent;
    // A lifetime field at level 2 with a valid status gets the marker item of row 2k on the home
    // menu or trend screen; in every other case the marker is removed.
    if ((screen == SCREEN_HOME_MENU || screen == SCREEN_TREND) &&
        line->status == FMT_STATUS_VALID && *vars.level == 2) {
        if (FindChild(parent, marker) == nullptr) {
            GUI_CreateItem(parent, line->line, &HomeItemTable[2 * FieldIndex(field)], nullptr,
                           nullptr, UI_ValueField_OnMarkerRefresh);
        }
    } else {
        DestroyChild(parent, marker);
    }
    return 1;
}

void UI_ValueField_Rebind(ValueFieldWidget* field, DisplayLine* const* base,
                          DisplayLine* const* limit, std::uint8_t mode) {
    // The items are removed by the unit shown before the rebind, so a field moving to another line
    // leaves none behind.
    const std::uint32_t screen = ScreenId(field);
    if (screen == SCREEN_HOME_MENU || screen == SCREEN_TREND) {
        const std::uint8_t k = FieldIndex(field);
        const std::uint8_t unit = *field->vars->unit;
        if (unit == UNIT_CODE_PID_OUTPUT_1 || unit == UNIT_CODE_PID_OUTPUT_2) {
            DestroyChild(field->header.parent, HomeItemTable[2 * k].id);
            DestroyChild(field->header.parent, HomeItemTable[2 * k + 1].id);
        } else if ((unit == 42 || unit == 44 || unit == 46) && field->item_flag != 0) {
            DestroyChild(field->header.parent, HomeItemTable[2 * k].id);
            field->item_flag = 0;
        }
    }
    UI_ValueField_Bind(field, base, limit, mode);
}

std::uint32_t UI_ValueField_Handler(WidgetHeader* widget, const AppEvent* event) {
    auto* field = reinterpret_cast<ValueFieldWidget*>(widget);
    switch (event->code) {
        case EVT_TICK:
            // A bound field recomposes its state through its tick; an unbound one is only
            // reformatted while it shows a unit or a countdown.
            if (field->tick != nullptr && field->tick != EmptyTick) {
                field->tick(field, DisplayLineTable);
            } else if (IsCountdownKind(field->kind) ||
                       (*field->vars->unit != 0 && *field->vars->unit != VALUE_FIELD_HIDDEN)) {
                GUI_FormatValueField(&DisplayLineTable[field->line_shown], field);
            }
            if (UiPageReloadRequest == 0) {
                UiRedrawRequest = 1;
            }
            break;
        case EVT_ENABLE:
            widget->enabled = 1;
            UI_ValueField_Draw(widget);
            break;
        case EVT_DISABLE:
            widget->enabled = 0;
            UI_ValueField_Draw(widget);
            break;
        case EVT_DESTROY:
            UiRedrawRequest = 1;
            GUI_UnlinkAndRelease(widget);
            break;
        case EVT_TAG_REFRESH: {
            const std::uint8_t count = UI_DisplayLine_Count();
            // argument2 is the first line and argument3 the last; an out-of-range last line falls
            // back to the table's last line, an out-of-range first line hides the field.
            DisplayLine* base =
                event->argument2 < count ? &DisplayLineTable[event->argument2] : nullptr;
            DisplayLine* limit = event->argument3 < count ? &DisplayLineTable[event->argument3]
                                 : count > 0              ? &DisplayLineTable[count - 1]
                                                          : nullptr;
            if (field->bind != nullptr) {
                field->bind(field, &base, &limit, 0);
            } else {
                UI_ValueField_Show(field, &base, &limit, 0);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

std::uint32_t UI_ValueField_Draw(WidgetHeader* widget) {
    UiRedrawRequest = 1;
    // A disabled field marks its unit and look hidden, so the next format pass skips it.
    if (widget->enabled == 0) {
        const auto* field = reinterpret_cast<ValueFieldWidget*>(widget);
        *field->vars->unit = VALUE_FIELD_HIDDEN;
        *field->vars->look = VALUE_FIELD_HIDDEN;
    }
    return 1;
}

std::uint32_t UI_ValueField_Release(WidgetHeader* widget) {
    GUI_PoolRelease(widget);
    return 1;
}

std::uint8_t UI_ValueField_DiagLevel(std::uint32_t percentage) {
    // 0-79 gives 0, 80-89 gives 1, 90 and above 2; 85 percent gives level 1.
    return percentage < 80 ? 0 : percentage < 90 ? 1 : 2;
}

std::uint32_t UI_ValueField_OnMarkerRefresh(MenuItemWidget* item) {
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    return 1;
}

std::uint32_t UI_ValueField_OnPidKeyRefresh(MenuItemWidget* item) {
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
    return 1;
}

std::uint32_t UI_ValueField_OpenLifetimeInfo(MenuItemWidget* item) {
    APP_QUEUE_TryPut(&GuiEventQueue,
                     {EVT_OPEN_SCREEN, SCREEN_DLI_ACT, 0, item->value == kUnitAct ? 1u : 0u});
    return 1;
}

std::uint32_t UI_ValueField_OpenTotalReset(MenuItemWidget* item) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, kTotalResetScreen, 0,
                                      static_cast<std::uint32_t>(item->value)});
    return 1;
}

// ---- PID manual output ------------------------------------------------------------------------

namespace {

std::uint32_t PidKey(WidgetHeader* widget, const AppEvent* event, std::uint8_t direction) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // Only EVT_KEY for this item's id is handled here; argument2 carries the key phase, anything
    // else goes to GUI_ItemHandler.
    if (event->code != EVT_KEY || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    UI_Item_ShowKeyPhase(item->descriptor, event->argument2, item->state);
    UI_Pid_ManualAdjust(direction, event->argument2,
                        reinterpret_cast<ValueFieldWidget*>(item->value));
    return 1;
}

void ClearCounters() {
    g_pid_adjust = PidState{};
}

}  // namespace

std::uint32_t UI_Pid_ManualDownKey(WidgetHeader* item, const AppEvent* event) {
    // Direction 1 is down, 0 is up.
    return PidKey(item, event, 1);
}

std::uint32_t UI_Pid_ManualUpKey(WidgetHeader* item, const AppEvent* event) {
    return PidKey(item, event, 0);
}

void UI_Pid_ManualAdjust(std::uint8_t direction, std::uint32_t phase, ValueFieldWidget* field) {
    const PidSettings& s = *APP_PID_GetSettings();
    // The channel is source >> 2; source 6 is channel 1, bit 0x02. Any active hold category that
    // covers this channel clears the counters and ignores the key.
    const std::uint8_t channel_bit =
        s.source != 0xFF ? static_cast<std::uint8_t>(1u << ((s.source >> 2) & 7u)) : 0;
    const std::uint16_t summary = APP_HOLD_GetSummary();
    for (std::uint8_t category = 0; category < HOLD_CATEGORY_COUNT; ++category) {
        if ((summary >> category & 1u) != 0 &&
            (APP_HOLD_GetCategoryMask(category) & channel_bit) != 0) {
            ClearCounters();
            return;
        }
    }
    UiRedrawRequest = 1;
    // A release or any other phase ends the press and clears the counters.
    if (phase != UI_PHASE_PRESS && phase != UI_PHASE_REPEAT) {
        ClearCounters();
        return;
    }
    if (g_pid_adjust.count < kMaxPidCount) {
        ++g_pid_adjust.count;
    }
    std::uint8_t step_index = 0;
    if (phase == UI_PHASE_PRESS) {
        // A press must be the first event counted; otherwise the counters restart.
        if (g_pid_adjust.count != 1) {
            ClearCounters();
            return;
        }
        step_index = 1;
        g_pid_adjust.speed = 0;
    } else {
        if (g_pid_adjust.count <= 1) {
            ClearCounters();
            return;
        }
        const std::uint32_t n = g_pid_adjust.count - 1u;
        // Repeat events 1-5 give step index 2, 6-10 index 3; speed 0 lasts to index 10 (n up to
        // 45), speed 1 to index 15 (n up to 70), speed 2 beyond. With count capped at 200 the
        // index stops at 41 and further repeats change nothing.
        step_index = static_cast<std::uint8_t>((n + 4) / 5 + 1);
        g_pid_adjust.speed = step_index <= 10 ? 0 : step_index <= 15 ? 1 : 2;
    }
    // Each step index acts once, so a repeat moves the output only every fifth event.
    if (step_index == g_pid_adjust.last_step) {
        return;
    }
    g_pid_adjust.last_step = step_index;
    bool first = false;
    bool second = false;
    AssignedOutputs(s, &first, &second);
    // m: 2 both outputs, 0 the first only, 1 the second only, 3 neither, for which the step does
    // nothing.
    const std::uint8_t m = first && second ? 2 : first ? 0 : second ? 1 : 3;
    std::uint8_t side = RuntimeSide();
    constexpr float kSteps[3] = {0.2f, 2.0f, 10.0f};
    float shown = 0.0f;
    DisplayLine* line = nullptr;
    if (field != nullptr) {
        line = UI_DisplayLine_Get(field->line_shown);
    }
    // The shown value is the line's signed percent, or the manual value times 100 without a line.
    shown = line != nullptr ? line->value : APP_PID_GetManualValue() * 100.0f;
    UI_Pid_ApplyManualStep(0, m, &side, direction, kSteps[g_pid_adjust.speed], &shown);
    if (line != nullptr) {
        line->value = shown;
    }
}

void UI_Pid_ApplyManualStep(std::uint8_t, std::uint8_t m, std::uint8_t* side,
                            std::uint8_t direction, float step, float* value) {
    // Works on the magnitude; the sign of the result comes from the output side.
    float p = std::fabs(*value);
    *value = p;
    const auto up = [&] { p = std::min(p + step, 100.0f); };
    const auto down = [&] {
        p -= step;
        if (p < 1e-5f) {
            p = 0.0f;
        }
    };
    // m 0 raises on the up key, m 1 on the down key and shows negative; both clamp to 0-100 and
    // floor a result below 1e-5 to 0.
    switch (m) {
        case 0:
            direction == 0 ? up() : down();
            APP_PID_SetManualValue(p / 100.0f);
            *value = p;
            break;
        case 1:
            direction == 1 ? up() : down();
            APP_PID_SetManualValue(p / 100.0f);
            *value = -p;
            break;
        case 2: {
            // Side 2 counts as negative: side 1, value 1 and a step of 2 down give -1, so p
            // becomes 1 and the side 2; a result of exactly 0 gives side 0.
            const bool second_side = *side == 2;
            const std::uint8_t add_direction = second_side ? 1 : 0;
            if (direction == add_direction) {
                p = std::min(p + step, 100.0f);
                *side = second_side ? 2 : 1;
            } else {
                const float result = p - step;
                if (result < 0.0f) {
                    p = -result;
                    *side = second_side ? 1 : 2;
                } else {
                    p = result;
                    *side = result == 0.0f ? 0 : (second_side ? 2 : 1);
                }
            }
            APP_PID_SetOutputSide(*side);
            APP_PID_SetManualValue(p / 100.0f);
            *value = *side == 2 ? -p : p;
            break;
        }
        default:
            break;
    }
}

PidAdjustCounters UI_Pid_GetAdjustCounters() {
    return {g_pid_adjust.count, g_pid_adjust.last_step, g_pid_adjust.speed};
}

namespace {

void FormatLifetime(DisplayLine* line, ValueFieldWidget* field) {
    const ValueFieldTemplate& vars = *field->vars;
    const UnitCode unit = UnitOf(line);
    if (*vars.look != 1) {
        UiPageReloadRequest = 1;
    }
    *vars.look = 1;
    // Decimals from the entry's display field, capped at 1.
    const std::uint8_t decimals = line->entry->display > 1 ? 1 : line->entry->display;
    line->value = std::min(std::max(line->value, 0.0f), 9999.0f);
    char number[16];
    PrintNumber(number, sizeof number, line->value, decimals);
    char text_a[UI_VALUE_FIELD_TEXT_UNITS];
    char text_b[UI_VALUE_FIELD_TEXT_UNITS];
    if (unit == kUnitLamp) {
        // Lamp hours: the value text without a blank ("12h"), the bar text with one ("12 h").
        std::snprintf(text_a, sizeof text_a, "%sh", number);
        std::snprintf(text_b, sizeof text_b, "%s h", number);
        WriteAscii(vars.value_text, text_a);
    } else {
        // The bar's ten character cells keep the English word; the value shows the language's.
        const char* suffix = line->value == 1.0f       ? " day"
                             : std::strlen(number) < 6 ? " days"
                                                       : "days";
        std::snprintf(text_b, sizeof text_b, "%s%s", number, suffix);
        WriteLifetime(vars.value_text, number, line->value == 1.0f);
    }
    line->diagnostic_value = std::min(std::max(line->diagnostic_value, 0.0f), 100.0f);
    const auto percentage = static_cast<std::uint32_t>(line->diagnostic_value);
    *vars.level = UI_ValueField_DiagLevel(percentage);
    *vars.bar = static_cast<std::uint8_t>(100 - percentage);
    const std::uint8_t slot = field->slot & 7u;
    const auto bar_slot = static_cast<std::uint8_t>(line->line % APP_SETTINGS_SLOTS);
    const bool digital_ph = FirstChannelDigitalPh();
    // 24 means no wait, so the waiting path runs only for an age read below 24.
    float age = 24.0f;
    if (digital_ph && (unit == kUnitDli || unit == kUnitAct)) {
        APP_DATA_Get(kPhSensorAgeItem, 0, &age, sizeof age);
    }
    if (digital_ph && (unit == kUnitDli || unit == kUnitAct) && age < 24.0f &&
        std::fabs(age - 24.0f) >= 1e-9f) {
        *vars.bar = 100;
        // The dashes cycle 1, 2, 3, 0 per call; counter 2 gives "--   days" and a bar byte of 102.
        DiagWaitCounter[slot] = static_cast<std::uint8_t>((DiagWaitCounter[slot] + 1) % 4);
        const std::uint8_t counter = DiagWaitCounter[slot];
        char dashes[5];
        for (std::uint8_t i = 0; i < 4; ++i) {
            dashes[i] = i < counter ? '-' : ' ';
        }
        dashes[4] = '\0';
        std::snprintf(text_b, sizeof text_b, "%s days", dashes);
        std::uint8_t drawn = *vars.bar;
        GUI_SetBar(text_b, &drawn, bar_slot);
        *vars.bar = static_cast<std::uint8_t>(100 + counter);
        return;
    }
    // The bar variable keeps 100 - percentage; the segments are the bar's own.
    std::uint8_t drawn = *vars.bar;
    GUI_SetBar(text_b, &drawn, bar_slot);
    // When the wait ends with the counter at 0 and a bar of 100, the counter becomes 1 and the
    // page reloads once.
    if (digital_ph && DiagWaitCounter[slot] == 0 && *vars.bar == 100) {
        DiagWaitCounter[slot] = 1;
        UiPageReloadRequest = 1;
    }
}

}  // namespace
