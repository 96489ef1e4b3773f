/*
 * Builds and runs the calibration settings popup that the Calibrate Sensor screen's Options row
 * opens. RowsFor picks up to four rows from the sensor type, the measurement read off the opener's
 * Unit row and CalSetupRecord; Build creates them from the kFields table, and Fill and each row's
 * refresh show the record's values. Value rows open the keyboard with the shared CalSettingsEntry
 * buffer, and their EVT_SET_VALUE handlers parse it into CalSetupRecord at once. Choice rows keep
 * the chosen text until Accept reads the buffer table and stability back by position and posts
 * EVT_BACK. Build must run before any row callback, since it sets g_measurement and fills the text
 * lists.
 */
#include "ui_screen_cal_settings.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "app_format.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_temp.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

// The keyboard's text buffer for every value row: OpenKeyboard seeds it with the row's text and
// the On* handlers parse it after EVT_SET_VALUE, so only one keyboard edit can be open at a time.
char16_t CalSettingsEntry[16] = {};

namespace {

using setup_rows::Hide;
using setup_rows::HideLabel;
using setup_rows::Label;
using setup_rows::Row;
using setup_rows::SetState;
using setup_rows::ShowLabel;
using setup_rows::ShownText;
using setup_rows::ShowPlain;
using setup_rows::ShowText;

// Option lists.
constexpr std::uint8_t kListPrefixes = 0;  // 11-15: the pressure units
// Option list indexes passed to UI_OptionList_TextOf and UI_OptionList_ValueOf.
constexpr std::uint8_t kListSensorTypes = 3;
constexpr std::uint8_t kListChannelNames = 6;
constexpr std::uint8_t kListPhStability = 7;
constexpr std::uint8_t kListBuffers = 8;
constexpr std::uint8_t kListCompensation = 23;
constexpr std::uint8_t kListOtherStability = 24;

// Texts.
constexpr std::uint16_t kUnitDegC = 2543;
// Text ids shown in the unit elements beside value rows.
constexpr std::uint16_t kUnitGPerKg = 2606;
constexpr std::uint16_t kUnitPercent = 2573;
constexpr std::uint16_t kUnitPercentPerDegC = 1109;
constexpr std::uint16_t kUnitMm = 2734;

// Icon states set by Build and then by Fill.
constexpr std::uint8_t kIconBuilt = 5;
constexpr std::uint8_t kIconFilled = 6;
constexpr std::uint8_t kBufferNa39M = 10;  // option list 8: "Na+3.9M", pH/pNa's only table
constexpr std::uint8_t kTemperatureSourceFixed = TEMP_SOURCE_FIXED;

// Keyboard request rows.
constexpr std::uint8_t kKbCalPressure = 1;
// Keyboard request rows double as each item's value, which EditTdlValue, OnTdlValue and
// ShowTdlValue switch on to tell the three TDL rows apart.
constexpr std::uint8_t kKbHumidity = 3;
constexpr std::uint8_t kKbProcPressure = 59;
constexpr std::uint8_t kKbCoefficient = 60;
constexpr std::uint8_t kKbSalinity = 107;
constexpr std::uint8_t kKbFixedTemp = 168;
constexpr std::uint8_t kKbPathLength = 173;
constexpr std::uint8_t kKbTdlPressure = 177;
constexpr std::uint8_t kKbTdlTemperature = 178;
// Unit numbers and prefix groups written into keyboard requests by SetPlainUnitFields and
// SetPressureUnitFields.
constexpr std::uint8_t kUnitNumberPercent = 37;
constexpr std::uint8_t kUnitNumberPercentPerDegC = 136;
constexpr std::uint8_t kUnitNumberGPerKg = 132;
constexpr std::uint8_t kUnitNumberDegC = 7;
constexpr std::uint8_t kUnitNumberMm = 164;
constexpr std::uint8_t kPrefixGroupPressures = 2;
constexpr std::uint8_t kPrefixGroupSiPressures = 4;

// ---- Rows by sensor type, as data -----------------------------------------------------------

enum class Field : std::uint8_t {
    // The enumerator order must match the order of kFields, because Def indexes the table with the
    // enumerator's value.
    BufferTable,
    PhStability,
    FixedTemp,
    CalPressure,
    ProcPressure,
    PressureChoice,
    ProcCalMode,
    Humidity,
    Salinity,
    OtherStability,
    Compensation,
    Coefficient,
    TdlPressure,
    TdlTemperature,
    PathLength,
};

// One row kind: its label text, the activate, handler and refresh callbacks passed to
// GUI_CreateItem, the keyboard row stored as the item's value, and the unit text shown beside it.
struct FieldRow {
    Field field;
    std::uint16_t label;
    ItemFn activate;
    WidgetHandlerFn handler;  // none: GUI_ItemHandler (the choice keeps the chosen text)
    ItemFn refresh;
    std::uint8_t keyboard_row;  // the item's value; 0 for choice rows
    std::uint16_t unit_text;    // fixed unit element text; 0: none, 1: the pressure's unit
};
// Marks the pressure rows, whose unit text follows the stored pressure unit and is set by
// ShowPressure; Fill writes only unit texts above this value.
constexpr std::uint16_t kPressureUnit = 1;

// clang-format off
constexpr FieldRow kFields[] = {
    {Field::BufferTable, TEXT_ID_PARAM_BUFFER_TAB, UI_ScreenCalSettings_OpenBufferList, nullptr, nullptr, 0, 0},
    {Field::PhStability, TEXT_ID_PARAM_STABILITY, UI_ScreenCalSettings_OpenStabilityList, nullptr, nullptr, 0, 0},
    {Field::FixedTemp, TEXT_ID_CAL_SETTINGS_FIXED, UI_ScreenCalSettings_EditFixedTemp, UI_ScreenCalSettings_OnFixedTemp, UI_ScreenCalSettings_ShowFixedTemp, kKbFixedTemp, kUnitDegC},
    {Field::CalPressure, TEXT_ID_PARAM_CAL_PRESSURE, UI_ScreenCalSettings_EditCalPressure, UI_ScreenCalSettings_OnCalPressure, UI_ScreenCalSettings_ShowCalPressure, kKbCalPressure, kPressureUnit},
    {Field::ProcPressure, TEXT_ID_PARAM_PROC_PRESS, UI_ScreenCalSettings_EditProcPressure, UI_ScreenCalSettings_OnProcPressure, UI_ScreenCalSettings_ShowProcPressure, kKbProcPressure, kPressureUnit},
    {Field::PressureChoice, TEXT_ID_PARAM_PROC_CAL_PRESS, UI_ScreenCalSettings_OpenPressureChoice, UI_ScreenCalSettings_OnPressureChoice, UI_ScreenCalSettings_ShowPressureChoice, 0, 0},
    {Field::ProcCalMode, TEXT_ID_PARAM_MODE, UI_ScreenCalSettings_OpenProcCalModeList, UI_ScreenCalSettings_OnProcCalMode, UI_ScreenCalSettings_ShowProcCalMode, 0, 0},
    {Field::Humidity, TEXT_ID_PARAM_REL_HUMIDITY, UI_ScreenCalSettings_EditHumidity, UI_ScreenCalSettings_OnHumidity, UI_ScreenCalSettings_ShowHumidity, kKbHumidity, kUnitPercent},
    {Field::Salinity, TEXT_ID_PARAM_SALINITY, UI_ScreenCalSettings_EditSalinity, UI_ScreenCalSettings_OnSalinity, UI_ScreenCalSettings_ShowSalinity, kKbSalinity, kUnitGPerKg},
    {Field::OtherStability, TEXT_ID_PARAM_STABILITY, UI_ScreenCalSettings_OpenStabilityList, nullptr, UI_ScreenCalSettings_ShowStability, 0, 0},
    {Field::Compensation, TEXT_ID_PARAM_COMPENSATION, UI_ScreenCalSettings_OpenCompensationList, UI_ScreenCalSettings_OnCompensation, UI_ScreenCalSettings_ShowCompensation, 0, 0},
    {Field::Coefficient, TEXT_ID_PARAM_COEFFICIENT, UI_ScreenCalSettings_EditCoefficient, UI_ScreenCalSettings_OnCoefficient, UI_ScreenCalSettings_ShowCoefficient, kKbCoefficient, kUnitPercentPerDegC},
    {Field::TdlPressure, TEXT_ID_PARAM_PRESSURE, UI_ScreenCalSettings_EditTdlValue, UI_ScreenCalSettings_OnTdlValue, UI_ScreenCalSettings_ShowTdlValue, kKbTdlPressure, kPressureUnit},
    {Field::TdlTemperature, TEXT_ID_CAL_TITLE_TEMPERATURE, UI_ScreenCalSettings_EditTdlValue, UI_ScreenCalSettings_OnTdlValue, UI_ScreenCalSettings_ShowTdlValue, kKbTdlTemperature, kUnitDegC},
    {Field::PathLength, TEXT_ID_CAL_SETTINGS_PATHLENGTH, UI_ScreenCalSettings_EditTdlValue, UI_ScreenCalSettings_OnTdlValue, UI_ScreenCalSettings_ShowTdlValue, kKbPathLength, kUnitMm},
};
// clang-format on

const FieldRow& Def(Field field) {
    // No bounds check: every Field enumerator has an entry at its own index.
    return kFields[static_cast<std::size_t>(field)];
}

// Four is the longest set RowsFor builds (an optical O2 Process start: cal pressure, process
// pressure, pressure choice, mode); Add drops any row past that.
constexpr std::size_t kMaxRows = 4;
struct RowSet {
    std::uint8_t count = 0;
    std::array<Field, kMaxRows> fields{};
    void Add(Field f) {
        if (count < kMaxRows) {
            fields[count++] = f;
        }
    }
};

// The measurement chosen on the Calibrate Sensor screen when the popup was built.
std::uint8_t g_measurement = 0;
// Row 173 serves another screen too: the popup opens the keyboard with its own copy.
KeyboardRequest g_path_length_request{};
// Handles filled by setup_rows::RequestHandle: the first for the KeyboardRequestTable rows, the
// second for the path-length copy.
std::uint32_t g_handles[3] = {};  // table rows (shared), the path-length copy

// The Process method is recognised by the text id the method row stored in the record.
bool Process() {
    return CalSetupRecord.method == CAL_TEXT_PROCESS;
}
// True for a slope adjustment (adjust 0; Fill shows 0 as Slope) with a measurement code from
// O2Mbar through O2Mmhg; such an amperometric O2 set-up gets only the stability row.
bool OneSlopeInMbar() {
    return CalSetupRecord.adjust == 0 && g_measurement >= CAL_UnitCode(CalUnit::O2Mbar) &&
           g_measurement <= CAL_UnitCode(CalUnit::O2Mmhg);
}

// The rows for a type, in screen order; row k becomes items WID_CALSET_ITEM0 + k,
// WID_CALSET_LABEL0 + k and WID_CALSET_UNIT0 + k. Build, Fill and Accept all rely on the same
// order, so a change here must be mirrored in Accept's row indexes. The branch order matters: the
// pH/ORP ORP case is tested before the general pH class, and the Process case before the other O2
// cases.
RowSet RowsFor(std::uint8_t type) {
    const CalSetup& r = CalSetupRecord;
    RowSet rows;
    if (type == SENSOR_TYPE_PH_ORP && g_measurement == CAL_UnitCode(CalUnit::Orp)) {
        rows.Add(Field::PhStability);
    } else if (IsPhClass(type)) {
        rows.Add(Field::BufferTable);
        rows.Add(Field::PhStability);
        // The fixed-temperature row appears only for a pH/ORP sensor on a non-digital channel,
        // outside Process, when that channel's temperature source is the fixed one; the channel
        // bound is checked before the source array is indexed.
        if (type == SENSOR_TYPE_PH_ORP && !CAL_IsDigitalChannel(CalChannel) && !Process() &&
            CalChannel < APP_SETTINGS_CHANNELS &&
            APP_SETTINGS_GetTempSources()->source[CalChannel] == kTemperatureSourceFixed) {
            rows.Add(Field::FixedTemp);
        }
    } else if ((IsAmperometricO2(type) || type == SENSOR_TYPE_O2_OPT) && Process()) {
        rows.Add(Field::CalPressure);
        if (r.procPressureSource == 0) {
            rows.Add(Field::ProcPressure);
        }
        rows.Add(Field::PressureChoice);
        if (type == SENSOR_TYPE_O2_OPT) {
            rows.Add(Field::ProcCalMode);
        }
    } else if (IsAmperometricO2(type) && OneSlopeInMbar()) {
        rows.Add(Field::OtherStability);
    } else if (IsAmperometricO2(type)) {
        rows.Add(Field::CalPressure);
        // Measurement codes 5 to 8 ask for salinity, every other code for relative humidity;
        // either one sits at row 1 so stability stays at row 2.
        rows.Add(g_measurement >= 5 && g_measurement <= 8 ? Field::Salinity : Field::Humidity);
        rows.Add(Field::OtherStability);
    } else if (type == SENSOR_TYPE_O2_OPT) {
        rows.Add(Field::CalPressure);
        rows.Add(Field::Humidity);
        rows.Add(Field::OtherStability);
    } else if (IsConductivity(type)) {
        rows.Add(Field::Compensation);
        rows.Add(Field::Coefficient);
    } else if (type == SENSOR_TYPE_O3 || type == SENSOR_TYPE_CO2_HI) {
        rows.Add(Field::OtherStability);
    } else if (type == SENSOR_TYPE_TDL) {
        rows.Add(Field::TdlPressure);
        rows.Add(Field::TdlTemperature);
        rows.Add(Field::PathLength);
    }
    return rows;
}

// ---- Small helpers --------------------------------------------------------------------------

using screen_parts::Post;
// Works only for items created by Build, whose ids run on from WID_CALSET_ITEM0; the same index
// selects the row's label and unit element.
std::uint32_t RowIndex(const MenuItemWidget* item) {
    return item->header.id - WID_CALSET_ITEM0;
}
ElementWidget* LabelOf(MenuItemWidget* item) {
    return Label(&item->header, WID_CALSET_LABEL0 + RowIndex(item));
}
// Null when Build added no unit element for the row (no unit text, or row index 3).
ElementWidget* UnitOf(MenuItemWidget* item) {
    return Label(&item->header, WID_CALSET_UNIT0 + RowIndex(item));
}
// A formatting failure shows an empty text instead of leaving the old one.
void ShowNumber(MenuItemWidget* item, double value, std::uint8_t decimals) {
    char text[32];
    if (APP_FORMAT_FixedDouble(value, decimals, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    ShowPlain(item, text);
}
// Unit indexes outside the stored range fall back to index 0; the option-list code is the index
// plus 11.
std::uint16_t PressureUnitText(std::uint8_t unit_index) {
    const std::uint8_t index = unit_index < CAL_PRESSURE_UNITS ? unit_index : 0;
    return UI_OptionList_TextOf(kListPrefixes, static_cast<std::uint8_t>(index + 11));
}
void ShowUnitText(MenuItemWidget* item, std::uint16_t text) {
    ElementWidget* unit = UnitOf(item);
    if (unit == nullptr) {
        return;
    }
    // Both 0 and the empty text id hide the unit element instead of showing a blank label.
    if (text == 0 || text == TEXT_ID_EMPTY) {
        HideLabel(unit);
    } else {
        ShowLabel(unit, text);
    }
}
// Pressures are kept in mbar and shown divided by the unit's factor with one decimal; ToMbar
// multiplies by the same factor, so a stored value round-trips through its unit.
void ShowPressure(MenuItemWidget* item, float mbar, std::uint8_t unit_index) {
    ShowNumber(item, static_cast<double>(mbar) / CAL_PressureFactor(unit_index), 1);
    ShowUnitText(item, PressureUnitText(unit_index));
}
// The stored index of a chosen pressure unit code; the current one for a code out of 11-15.
std::uint8_t ChosenPressureUnit(std::uint8_t current) {
    const std::uint8_t code = UiVar_keyboard_prefix;
    if (code >= CAL_PRESSURE_FIRST_CODE && code < CAL_PRESSURE_FIRST_CODE + CAL_PRESSURE_UNITS) {
        return static_cast<std::uint8_t>(code - CAL_PRESSURE_FIRST_CODE);
    }
    return current;
}
float ToMbar(double number, std::uint8_t unit_index) {
    return static_cast<float>(number * CAL_PressureFactor(unit_index));
}

// The position of text in a list of count texts; 0 when it is not there.
std::uint8_t PositionIn(std::uint16_t text, const std::uint16_t* texts, std::uint8_t count) {
    // A missing text maps to 0, so a row showing an unknown text is stored as the first entry.
    for (std::uint8_t k = 0; k < count; ++k) {
        if (texts[k] == text) {
            return k;
        }
    }
    return 0;
}

// The choice lists (text ids, filled from the option lists on first use).
constexpr std::uint8_t kBufferCount = 10;
// The CO2 sensor offers only the first two buffer tables of option list 8.
constexpr std::uint8_t kBufferCountType16 = 2;
constexpr std::uint8_t kPhStabilityCount = 4;
constexpr std::uint8_t kOtherStabilityCount = 2;
constexpr std::uint8_t kCompensationCount = 10;
// Compensation list entries in display order; codes 8 and 10 are not offered.
constexpr std::uint8_t kCompensationCodes[kCompensationCount] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 11};
std::uint16_t g_buffer_texts[kBufferCount];

// The buffer tables a type's calibration offers: the CO2 sensor's two, the pH/pNa sensor's one
// fixed table (its row opens nothing), the full list for the others.
std::uint8_t BufferTablesOffered(std::uint8_t type) {
    return type == SENSOR_TYPE_PH_PNA ? 1
           : type == SENSOR_TYPE_CO2  ? kBufferCountType16
                                      : kBufferCount;
}
std::uint16_t g_ph_stability_texts[kPhStabilityCount];
std::uint16_t g_other_stability_texts[kOtherStabilityCount];
std::uint16_t g_compensation_texts[kCompensationCount];
std::uint16_t g_pressure_choice_texts[2] = {TEXT_ID_PARAM_CAL_PRESS, TEXT_ID_PARAM_PROC_PRESS};
std::uint16_t g_proc_cal_mode_texts[2] = {TEXT_ID_PARAM_MODE_CALIBRATION,
                                          TEXT_ID_PARAM_MODE_SCALING};

// Runs on every Build, so the lists follow the option lists' current texts.
void FillLists() {
    for (std::uint8_t k = 0; k < kBufferCount; ++k) {
        g_buffer_texts[k] = UI_OptionList_TextOf(kListBuffers, k);
    }
    for (std::uint8_t k = 0; k < kPhStabilityCount; ++k) {
        g_ph_stability_texts[k] = UI_OptionList_TextOf(kListPhStability, k);
    }
    for (std::uint8_t k = 0; k < kOtherStabilityCount; ++k) {
        g_other_stability_texts[k] = UI_OptionList_TextOf(kListOtherStability, k);
    }
    for (std::uint8_t k = 0; k < kCompensationCount; ++k) {
        g_compensation_texts[k] = UI_OptionList_TextOf(kListCompensation, kCompensationCodes[k]);
    }
}

// Reads the stability row's shown text and turns it into its position in the pH list (four
// entries) or the other list (two entries).
std::uint8_t StabilityFrom(WidgetHeader* from, std::uint32_t id, bool ph) {
    const std::uint16_t text = ShownText(Row(from, id));
    return ph ? PositionIn(text, g_ph_stability_texts, kPhStabilityCount)
              : PositionIn(text, g_other_stability_texts, kOtherStabilityCount);
}

// Screens are redrawn whole after a value changes.
void RedrawScreenOf(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// Opens the keyboard with request (its text buffer the shared entry, seeded with the row's text).
void OpenKeyboard(MenuItemWidget* item, KeyboardRequest& request, std::uint32_t& handle) {
    // The row's current text, or an empty one when the item has none, seeds the entry the keyboard
    // edits.
    GUI_CopyText16(CalSettingsEntry, std::size(CalSettingsEntry),
                   item->text != nullptr ? item->text : u"");
    request.item = item->header.id;
    request.value = CalSettingsEntry;
    // The handle stands for the request in the EVT_OPEN_SCREEN event; KeyboardRequestTable rows
    // share one handle slot.
    setup_rows::RequestHandle(&request, &handle);
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
}
// Table rows are edited in place, so a unit or prefix set here stays in KeyboardRequestTable after
// the popup closes.
void OpenTableRow(MenuItemWidget* item, std::uint8_t row) {
    OpenKeyboard(item, KeyboardRequestTable[row], g_handles[0]);
}
void SetPressureUnitFields(KeyboardRequest& request, std::uint8_t unit_index) {
    request.unit = UI_KEYBOARD_NO_UNIT;
    // The prefix carries the current pressure unit as its code (an index out of range becomes the
    // first code), so the keyboard starts on the stored unit; the SI group is chosen when the unit
    // variant setting is non-zero.
    request.prefix = static_cast<std::uint8_t>((unit_index < CAL_PRESSURE_UNITS ? unit_index : 0) +
                                               CAL_PRESSURE_FIRST_CODE);
    request.selector =
        APP_SETTINGS_GetUnitVariant() != 0 ? kPrefixGroupSiPressures : kPrefixGroupPressures;
}
void SetPlainUnitFields(KeyboardRequest& request, std::uint8_t unit, std::uint8_t prefix) {
    request.unit = unit;
    request.prefix = prefix;
    request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
}

// The value handlers' common end: the row refreshed and the screen drawn.
std::uint32_t Stored(WidgetHeader* widget) {
    // Every item using this end was created by GUI_CreateItem, so its header is the start of a
    // MenuItemWidget.
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (item->on_refresh != nullptr) {
        item->on_refresh(item);
    }
    RedrawScreenOf(widget);
    return 1;
}

void ShowChoice(MenuItemWidget* item, std::uint16_t text) {
    // Passes 1 as ShowText's third argument for every choice row.
    ShowText(item, text, 1);
}

}  // namespace

// Turns the keyboard's UTF-16 entry into a number rounded to decimals. Up to 39 characters are
// copied, non-ASCII ones become '?', leading spaces and one '+' are skipped, and std::from_chars
// parses as far as it can, so "12.5x" gives 12.5. A failed parse or format yields 0.0. The value
// is then written with APP_FORMAT_FixedDouble and parsed again, so the result is the number as it
// would be shown, for example " +12.34" with one decimal gives the value of the text written for
// 12.34 at one decimal.
double CAL_NumberToDecimals(const char16_t* text, std::uint8_t decimals) {
    char narrow[40];
    std::size_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0 && n + 1 < sizeof narrow) {
            narrow[n] = text[n] < 128 ? static_cast<char>(text[n]) : '?';
            ++n;
        }
    }
    narrow[n] = '\0';
    const char* first = narrow;
    while (*first == ' ') {
        ++first;
    }
    if (*first == '+') {
        ++first;
    }
    double number = 0.0;
    // Parsing stops at the first character that is not part of a number; only a text with no
    // number at its start fails.
    if (std::from_chars(first, narrow + n, number).ec != std::errc{}) {
        return 0.0;
    }
    char fixed[48];
    if (APP_FORMAT_FixedDouble(number, decimals, fixed, sizeof fixed) == 0) {
        return 0.0;
    }
    double rounded = 0.0;
    // The reparse turns the fixed-decimal text back into a double; its result code is not checked
    // because the text came from the formatter.
    std::from_chars(fixed, fixed + std::char_traits<char>::length(fixed), rounded);
    return rounded;
}

// ---- Build and fill ---------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalSettings_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The measurement must be known before RowsFor runs below, since the ORP, one-slope and
    // salinity cases depend on it; an opener without a known Unit text leaves it 0.
    g_measurement = 0;
    if (opener != nullptr) {
        const std::uint16_t unit_text = ShownText(Row(&opener->header, WID_CAL_UNIT_ROW));
        const std::uint16_t code = UI_OptionList_ValueOf(UI_OPTION_LIST_CAL_UNITS, unit_text);
        g_measurement = code == 0xFFFF ? 0 : static_cast<std::uint8_t>(code);
    }
    // The choice lists must be filled before Fill and before any row can open a list or Accept can
    // look up a position.
    FillLists();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CAL_SETTINGS, PAGE_CAL_SETTINGS, nullptr, opener, 0,
                                       nullptr, nullptr);
    UI_Widget_ResetTemplates();
    UiVar_cal_popup_accept_state = ITEM_STATE_SHOWN;  // the layout is shared with the data edit
    WidgetHeader* screen = &s->header;
    ElementWidget* icon = UI_Widget_AddElement(screen, 0, WID_CALSET_ICON, nullptr, nullptr);
    SetState(icon->state, kIconBuilt);
    UI_Widget_AddElement(screen, 0, WID_CALSET_TITLE, nullptr, nullptr);
    // The Accept key is created before the rows, so its handler works from the screen's items by
    // id.
    GUI_CreateItem(screen, 0, UI_Item_FindDescriptor(WID_CALSET_ACCEPT),
                   UI_ScreenCalSettings_Accept, nullptr, nullptr);
    UI_Widget_AddDropDown(s);

    // Rows are created in RowsFor order; the item's value is the row's keyboard row, which the TDL
    // callbacks switch on later.
    const RowSet rows = RowsFor(CalSetupRecord.sensorType);
    for (std::uint8_t k = 0; k < rows.count; ++k) {
        const FieldRow& def = Def(rows.fields[k]);
        UI_Widget_AddElement(screen, 0, WID_CALSET_LABEL0 + k, nullptr, nullptr);
        MenuItemWidget* item =
            GUI_CreateItem(screen, def.keyboard_row, UI_Item_FindDescriptor(WID_CALSET_ITEM0 + k),
                           def.activate, def.handler, def.refresh);
        // Unit elements exist only for the first three rows; a fourth row's UnitOf is null and its
        // unit text calls return early.
        if (def.unit_text != 0 && k < 3) {
            UI_Widget_AddElement(&item->header, 0, WID_CALSET_UNIT0 + k, nullptr, nullptr);
        }
    }
    // Fill runs before the refresh broadcast, which then runs each row's refresh callback to show
    // the stored values.
    UI_ScreenCalSettings_Fill(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    UI_ScreenDialog_InitPopup(s);
    return s;
}

// Sets the title and labels and the choice texts that have no refresh callback; value rows are
// shown by their refresh callbacks. It calls RowsFor again, so the record must not change between
// Build and Fill or the row ids would no longer match the kinds built.
std::uint32_t UI_ScreenCalSettings_Fill(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    const CalSetup& r = CalSetupRecord;
    const std::uint8_t type = r.sensorType;
    if (ElementWidget* icon = Label(root, WID_CALSET_ICON)) {
        SetState(icon->state, kIconFilled);
    }
    // The Adjust row of the Calibrate Sensor screen keeps its choice in the record.
    const std::uint16_t adjust_text = r.adjust == 0 ? CAL_TEXT_SLOPE : CAL_TEXT_OFFSET;
    // The title's last part: the Slope or Offset choice for amperometric O2, Offset for an ozone
    // One Point start, otherwise the empty text.
    std::uint16_t tail = TEXT_ID_EMPTY;
    if (IsAmperometricO2(type)) {
        tail = adjust_text;
    } else if (type == SENSOR_TYPE_O3) {
        tail = r.method == CAL_TEXT_ONE_POINT ? CAL_TEXT_OFFSET : adjust_text;
    }
    if (ElementWidget* title = Label(root, WID_CALSET_TITLE)) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                          {UI_OptionList_TextOf(kListChannelNames, CalChannel), TEXT_ID_SEPARATOR,
                           UI_OptionList_TextOf(kListSensorTypes, type), TEXT_ID_SEPARATOR,
                           TEXT_ID_EMPTY, TEXT_ID_SEPARATOR, r.method, TEXT_ID_SEPARATOR, tail});
        // The built path replaces whatever text id the title held.
        if (title->text_id != nullptr) {
            *title->text_id = ITEM_TEXT_ID_UNSET;
        }
        SetState(title->state, ITEM_STATE_SHOWN);
    }
    const RowSet rows = RowsFor(type);
    for (std::uint8_t k = 0; k < rows.count; ++k) {
        if (ElementWidget* label = Label(root, WID_CALSET_LABEL0 + k)) {
            ShowLabel(label, Def(rows.fields[k]).label);
        }
        MenuItemWidget* item = Row(root, WID_CALSET_ITEM0 + k);
        const Field field = rows.fields[k];
        if (item == nullptr) {
            continue;
        }
        // Buffer table and pH stability rows have no refresh callback, so their texts are set only
        // here; the buffer row is limited to the tables the type offers.
        if (field == Field::BufferTable) {
            UI_Item_SetChoices(item, BufferTablesOffered(type));
            ShowChoice(item, UI_OptionList_TextOf(kListBuffers, r.bufferTable));
        } else if (field == Field::PhStability) {
            ShowChoice(item, UI_OptionList_TextOf(kListPhStability, r.stability));
        } else if (field == Field::OtherStability &&
                   (type == SENSOR_TYPE_O3 || type == SENSOR_TYPE_CO2_HI)) {
            ShowChoice(item, UI_OptionList_TextOf(kListOtherStability, r.stability));
        }
        // Fixed unit texts are shown here; pressure rows (kPressureUnit) get their unit from
        // ShowPressure.
        if (Def(field).unit_text > kPressureUnit) {
            ShowUnitText(item, Def(field).unit_text);
        }
    }
    return 1;
}

// Only the choice rows are read back here; value rows were stored by their handlers when the
// keyboard returned. Row positions follow RowsFor: stability sits at row 0 for ORP, ozone,
// high-range CO2 and the one-slope O2 case, at row 1 after a buffer table, and at row 2 after
// pressure and humidity or salinity. For example an optical O2 start outside Process has cal
// pressure, humidity and stability, so row 2 is read. Process starts keep their stability
// unchanged.
std::uint32_t UI_ScreenCalSettings_Accept(MenuItemWidget* item) {
    CalSetup& r = CalSetupRecord;
    WidgetHeader* from = &item->header;
    const std::uint8_t type = r.sensorType;
    const auto shown = [from](std::uint32_t id) { return ShownText(Row(from, id)); };
    if (type == SENSOR_TYPE_PH_ORP && g_measurement == CAL_UnitCode(CalUnit::Orp)) {
        r.stability = StabilityFrom(from, WID_CALSET_ITEM0, true);
    } else if (type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_CO2) {
        r.bufferTable =
            PositionIn(shown(WID_CALSET_ITEM0), g_buffer_texts, BufferTablesOffered(type));
        r.stability = StabilityFrom(from, WID_CALSET_ITEM0 + 1, true);
    } else if (type == SENSOR_TYPE_PH_PNA) {
        // The pH/pNa sensor always gets the single Na+3.9M table, whatever its row shows.
        r.bufferTable = kBufferNa39M;
        r.stability = StabilityFrom(from, WID_CALSET_ITEM0 + 1, true);
    } else if ((type == SENSOR_TYPE_O3 || type == SENSOR_TYPE_CO2_HI) && !Process()) {
        r.stability = StabilityFrom(from, WID_CALSET_ITEM0, false);
    } else if ((IsAmperometricO2(type) || type == SENSOR_TYPE_O2_OPT) && !Process()) {
        const bool first = IsAmperometricO2(type) && OneSlopeInMbar();
        r.stability = StabilityFrom(from, first ? WID_CALSET_ITEM0 : WID_CALSET_ITEM0 + 2, false);
    }
    // The popup is left with EVT_BACK whether or not anything changed.
    Post({EVT_BACK, 1, 3, 0});
    return 1;
}

// ---- Choice rows ------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSettings_OpenBufferList(MenuItemWidget* item) {
    const std::uint8_t type = CalSetupRecord.sensorType;
    // The pH/pNa buffer row has one fixed table, so activating it opens no list.
    if (type == SENSOR_TYPE_PH_PNA) {
        return 1;
    }
    setup_rows::OpenChoices(item, g_buffer_texts, BufferTablesOffered(type));
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OpenStabilityList(MenuItemWidget* item) {
    if (IsPhClass(CalSetupRecord.sensorType)) {
        setup_rows::OpenChoices(item, g_ph_stability_texts, kPhStabilityCount);
    } else {
        setup_rows::OpenChoices(item, g_other_stability_texts, kOtherStabilityCount);
    }
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OpenPressureChoice(MenuItemWidget* item) {
    setup_rows::OpenChoices(item, g_pressure_choice_texts, 2);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OpenProcCalModeList(MenuItemWidget* item) {
    setup_rows::OpenChoices(item, g_proc_cal_mode_texts, 2);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OpenCompensationList(MenuItemWidget* item) {
    setup_rows::OpenChoices(item, g_compensation_texts, kCompensationCount);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnPressureChoice(WidgetHeader* item, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE) {
        // The chosen position arrives in argument3; anything beyond the two entries is stored as
        // 0.
        CalSetupRecord.pressureChoice =
            event->argument3 < 2 ? static_cast<std::uint8_t>(event->argument3) : 0;
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenCalSettings_OnProcCalMode(WidgetHeader* item, const AppEvent* event) {
    if (event->code == EVT_SET_VALUE) {
        CalSetupRecord.procCalMode =
            event->argument3 < 2 ? static_cast<std::uint8_t>(event->argument3) : 0;
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenCalSettings_OnCompensation(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    // The compensation list is not in code order, so the chosen text id in argument2 is mapped
    // back to its code; an unknown text stores code 0.
    const std::uint16_t code =
        UI_OptionList_ValueOf(kListCompensation, static_cast<std::uint16_t>(event->argument2));
    CalSetupRecord.compMode = code == 0xFFFF ? 0 : static_cast<std::uint8_t>(code);
    const std::uint32_t result = GUI_ItemHandler(item, event);
    // The coefficient row (row 1 in the conductivity layout) shows or hides with the compensation
    // code, so it is refreshed right after the choice.
    MenuItemWidget* coefficient = Row(item, WID_CALSET_ITEM0 + 1);
    if (coefficient != nullptr) {
        UI_ScreenCalSettings_ShowCoefficient(coefficient);
    }
    RedrawScreenOf(item);
    return result;
}

std::uint32_t UI_ScreenCalSettings_ShowPressureChoice(MenuItemWidget* item) {
    // Any non-zero stored choice shows the second entry.
    ShowChoice(item, g_pressure_choice_texts[CalSetupRecord.pressureChoice != 0 ? 1 : 0]);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_ShowProcCalMode(MenuItemWidget* item) {
    ShowChoice(item, g_proc_cal_mode_texts[CalSetupRecord.procCalMode != 0 ? 1 : 0]);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_ShowCompensation(MenuItemWidget* item) {
    ShowChoice(item, UI_OptionList_TextOf(kListCompensation, CalSetupRecord.compMode));
    if (MenuItemWidget* coefficient = Row(&item->header, WID_CALSET_ITEM0 + 1)) {
        UI_ScreenCalSettings_ShowCoefficient(coefficient);
    }
    return 1;
}

std::uint32_t UI_ScreenCalSettings_ShowStability(MenuItemWidget* item) {
    const CalSetup& r = CalSetupRecord;
    // In Process the stability text is left as it is; otherwise any non-zero stability shows the
    // second entry.
    if (!Process()) {
        ShowChoice(item, UI_OptionList_TextOf(kListOtherStability, r.stability != 0 ? 1 : 0));
    }
    ElementWidget* label = LabelOf(item);
    // An amperometric O2 offset set-up (adjust 1) hides the stability row and its label.
    if (IsAmperometricO2(r.sensorType) && r.adjust == 1) {
        Hide(item);
        if (label != nullptr) {
            HideLabel(label);
        }
    } else if (label != nullptr) {
        ShowLabel(label, TEXT_ID_PARAM_STABILITY);
    }
    return 1;
}

// ---- Value rows -------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalSettings_EditCalPressure(MenuItemWidget* item) {
    // The keyboard opens in the unit the cal pressure was last stored in.
    SetPressureUnitFields(KeyboardRequestTable[kKbCalPressure], CalSetupRecord.calPressureUnit);
    OpenTableRow(item, kKbCalPressure);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnCalPressure(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    CalSetup& r = CalSetupRecord;
    // The unit is taken first, so the entered number is converted to mbar with the unit the user
    // ended on.
    r.calPressureUnit = ChosenPressureUnit(r.calPressureUnit);
    r.calPressure = ToMbar(CAL_NumberToDecimals(CalSettingsEntry, 1), r.calPressureUnit);
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowCalPressure(MenuItemWidget* item) {
    ShowPressure(item, CalSetupRecord.calPressure, CalSetupRecord.calPressureUnit);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_EditProcPressure(MenuItemWidget* item) {
    SetPressureUnitFields(KeyboardRequestTable[kKbProcPressure], CalSetupRecord.procPressureUnit);
    OpenTableRow(item, kKbProcPressure);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnProcPressure(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    CalSetup& r = CalSetupRecord;
    r.procPressureUnit = ChosenPressureUnit(r.procPressureUnit);
    r.procPressure = ToMbar(CAL_NumberToDecimals(CalSettingsEntry, 1), r.procPressureUnit);
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowProcPressure(MenuItemWidget* item) {
    ShowPressure(item, CalSetupRecord.procPressure, CalSetupRecord.procPressureUnit);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_EditHumidity(MenuItemWidget* item) {
    SetPlainUnitFields(KeyboardRequestTable[kKbHumidity], kUnitNumberPercent,
                       UI_KEYBOARD_NO_PREFIX);
    OpenTableRow(item, kKbHumidity);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnHumidity(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    // Entered in percent and stored as a fraction: an entry of 45 stores 0.45, shown back as 45
    // with no decimals.
    CalSetupRecord.relHumidity =
        static_cast<float>(CAL_NumberToDecimals(CalSettingsEntry, 0) / 100.0);
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowHumidity(MenuItemWidget* item) {
    ShowNumber(item, static_cast<double>(CalSetupRecord.relHumidity * 100.0F), 0);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_EditSalinity(MenuItemWidget* item) {
    SetPlainUnitFields(KeyboardRequestTable[kKbSalinity], kUnitNumberGPerKg, UI_KEYBOARD_NO_PREFIX);
    OpenTableRow(item, kKbSalinity);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnSalinity(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    CalSetupRecord.salinity = static_cast<float>(CAL_NumberToDecimals(CalSettingsEntry, 2));
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowSalinity(MenuItemWidget* item) {
    ShowNumber(item, static_cast<double>(CalSetupRecord.salinity), 2);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_EditCoefficient(MenuItemWidget* item) {
    // The coefficient request passes 0 as its prefix, unlike the other plain rows.
    SetPlainUnitFields(KeyboardRequestTable[kKbCoefficient], kUnitNumberPercentPerDegC, 0);
    OpenTableRow(item, kKbCoefficient);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnCoefficient(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    CalSetupRecord.compCoefficient = static_cast<float>(CAL_NumberToDecimals(CalSettingsEntry, 2));
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowCoefficient(MenuItemWidget* item) {
    CalSetup& r = CalSetupRecord;
    ElementWidget* label = LabelOf(item);
    ElementWidget* unit = UnitOf(item);
    // The coefficient applies only to compensation codes 4 and 5; for any other code the row, its
    // label and its unit are hidden.
    if (r.compMode != 4 && r.compMode != 5) {
        Hide(item);
        if (label != nullptr) {
            HideLabel(label);
        }
        if (unit != nullptr) {
            HideLabel(unit);
        }
        return 1;
    }
    if (label != nullptr) {
        ShowLabel(label, TEXT_ID_PARAM_COEFFICIENT);
    }
    if (unit != nullptr) {
        ShowLabel(unit, kUnitPercentPerDegC);
    }
    // The stored coefficient is rewritten with the value as shown at two decimals, so the record
    // and the screen hold the same number.
    char text[32];
    if (APP_FORMAT_FixedDouble(static_cast<double>(r.compCoefficient), 2, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    ShowPlain(item, text);
    double shown = 0.0;
    std::from_chars(text, text + std::char_traits<char>::length(text), shown);
    r.compCoefficient = static_cast<float>(shown);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_EditFixedTemp(MenuItemWidget* item) {
    OpenTableRow(item, kKbFixedTemp);
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnFixedTemp(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    float number = 0.0F;
    // Unlike the other value rows, an unparsable entry stores 0 through setup_rows::ParseNumber
    // instead of a rounded number.
    if (!setup_rows::ParseNumber(CalSettingsEntry, &number)) {
        number = 0.0F;
    }
    CalSetupRecord.fixedTemperature = number;
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowFixedTemp(MenuItemWidget* item) {
    // A hidden row is left untouched, so its text is not rebuilt.
    if (item->state != nullptr && *item->state == ITEM_STATE_HIDDEN) {
        return 1;
    }
    const float value = CalSetupRecord.fixedTemperature;
    ShowNumber(item, static_cast<double>(value), FMT_DecimalsForValue(4, 6, value));
    return 1;
}

std::uint32_t UI_ScreenCalSettings_EditTdlValue(MenuItemWidget* item) {
    // The item's value is the keyboard row given at creation, which tells which TDL row was
    // activated.
    switch (item->value) {
        case kKbTdlPressure:
            SetPressureUnitFields(KeyboardRequestTable[kKbTdlPressure],
                                  CalSetupRecord.calPressureUnit);
            OpenTableRow(item, kKbTdlPressure);
            break;
        case kKbTdlTemperature:
            SetPlainUnitFields(KeyboardRequestTable[kKbTdlTemperature], kUnitNumberDegC,
                               UI_KEYBOARD_NO_PREFIX);
            OpenTableRow(item, kKbTdlTemperature);
            break;
        case kKbPathLength:
            // Copying the table row first means the unit fields set below change only the copy.
            g_path_length_request = KeyboardRequestTable[kKbPathLength];
            SetPlainUnitFields(g_path_length_request, kUnitNumberMm, UI_KEYBOARD_NO_PREFIX);
            OpenKeyboard(item, g_path_length_request, g_handles[1]);
            break;
        default:
            break;
    }
    return 1;
}

std::uint32_t UI_ScreenCalSettings_OnTdlValue(WidgetHeader* item, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(item, event);
    }
    CalSetup& r = CalSetupRecord;
    // The item's value again selects which record field the entry goes to.
    switch (reinterpret_cast<MenuItemWidget*>(item)->value) {
        case kKbTdlPressure:
            r.calPressureUnit = ChosenPressureUnit(r.calPressureUnit);
            // The TDL pressure uses the cal pressure unit and is kept in mbar like the other
            // pressures, in the procPressure field.
            r.procPressure = ToMbar(CAL_NumberToDecimals(CalSettingsEntry, 1), r.calPressureUnit);
            break;
        case kKbTdlTemperature:
            r.tdlTemperature = static_cast<float>(CAL_NumberToDecimals(CalSettingsEntry, 1));
            break;
        case kKbPathLength: {
            const double length = CAL_NumberToDecimals(CalSettingsEntry, 2);
            // The length is clamped to the uint16 range before the conversion, and any fraction is
            // dropped: 12.34 stores 12, a negative entry stores 0.
            r.pathLength = static_cast<std::uint16_t>(std::clamp(length, 0.0, 65535.0));
            break;
        }
        default:
            break;
    }
    return Stored(item);
}

std::uint32_t UI_ScreenCalSettings_ShowTdlValue(MenuItemWidget* item) {
    const CalSetup& r = CalSetupRecord;
    // Each TDL row shows the field its handler stores: the pressure in its unit, the temperature
    // with one decimal and the integer path length with one decimal.
    switch (item->value) {
        case kKbTdlPressure:
            ShowPressure(item, r.procPressure, r.calPressureUnit);
            break;
        case kKbTdlTemperature:
            ShowNumber(item, static_cast<double>(r.tdlTemperature), 1);
            break;
        case kKbPathLength:
            ShowNumber(item, static_cast<double>(r.pathLength), 1);
            break;
        default:
            break;
    }
    return 1;
}
