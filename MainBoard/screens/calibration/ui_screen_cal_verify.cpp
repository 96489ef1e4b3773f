/*
 * Shows a popup of up to three live readings for the calibration of one channel, and refills it on
 * every tick while it stays open. Build stores the channel in CalVerifyChannel and creates the
 * screen. BuildPage then picks the page kind into CalVerifyPageKind, adds the elements, fills them
 * once, adds the back item and broadcasts a refresh. Fill takes one of three paths: the averaged
 * resistance when the digital conductivity kind was opened with CalVerifyFromElecCal set, the TDL
 * gas rows, or the per-kind row table. The kind must be set before Fill runs, because Fill reads
 * only the global. OnBack closes the popup and can switch the sensor back afterwards.
 */
#include "ui_screen_cal_verify.h"

#include <algorithm>
#include <cstring>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_filter.h"
#include "app_format.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_sensor.h"
#include "ui_text_helpers.h"

namespace {

// Text ids placed in the unit elements; kPrefixMilli goes into a prefix element in place of the
// auto-ranged prefix.
constexpr std::uint16_t kUnitDegC = 2543;
constexpr std::uint16_t kUnitVolt = 2558;
constexpr std::uint16_t kUnitAmpO2 = 2568;
constexpr std::uint16_t kUnitNanoAmpO3 = 2591;
constexpr std::uint16_t kUnitDegree = 2603;
constexpr std::uint16_t kUnitOhm = 2604;
constexpr std::uint16_t kUnitNanoAmp = 2614;
constexpr std::uint16_t kPrefixMilli = 2761;

// The option list whose entry for the configured sensor type becomes the middle part of the title.
constexpr std::uint8_t kOptionListSensorTypes = 3;
// The ChannelConfig.sensor_mode value for which KindOf takes the digital column of
// CalVerifyPageKinds.
constexpr std::uint8_t kDigitalInterface = 1;

// Unit codes of the values (FMT_AutoRange) and of option list 1.
constexpr UnitCode kCodeVolt = 22;
// With this code FillRow does not scale the value, and in row 2 it forces the milli prefix.
constexpr UnitCode kCodeOrp = 23;
// FillRow divides values of this code by 1000 in every row. In row 0 it also selects the wide
// bounds for O2 gas ppm sensors.
constexpr UnitCode kCodeSensorCurrent = 32;
// Divided by 1000 only when it is in row 0.
constexpr UnitCode kCodeCurrentNa = 140;
constexpr UnitCode kCodeOhm = 130;
constexpr std::uint8_t kListCodeOrp = 23;
// The gas units 111-114 have no entry among the unit symbols (option list 1): their texts are the
// run-time texts named by the gases, which the unit names (option list 16) hold.
constexpr std::uint8_t kOptionListGasUnits = UI_OPTION_LIST_UNITS_LONG;
// Codes into kOptionListGasUnits; FillGas picks the ppm or the percent code by the gas unit byte.
constexpr std::uint8_t kListGas1Ppm = 111;
constexpr std::uint8_t kListGas2Ppm = 112;
constexpr std::uint8_t kListGas1Percent = 113;
constexpr std::uint8_t kListGas2Percent = 114;

// Range test of a shown value: at or beyond these (with half a digit) a placeholder shows.
constexpr float kUpper = 100000.0f;
constexpr float kLower = -10000.0f;
// FillRow passes this bound and its negative in place of kUpper and kLower.
constexpr float kWideBound = 999999.0f;  // row 1, sensor type 15, unit 32
// FillMillivolt compares the raw value strictly against plus and minus this value.
constexpr float kMillivoltLimit = 2000.0f;
// Any average below this, negatives included, shows as 0.
constexpr float kZeroBelow = 1e-19f;

// The electronics calibration's resistance: mode 3 (ten samples) of the channel's set-B ring
// of the cell (method 0) or of the temperature sensor (any other method).
constexpr std::uint8_t kRingCell = 2;
// Ring numbers passed to APP_FILTER_GetRingB in FillElecCalResistance.
constexpr std::uint8_t kRingTemperature = 3;
constexpr std::uint8_t kTenSamples = 3;

// Size of the 8-bit buffer that APP_FORMAT_FixedFloat writes before the text is widened into an
// element.
constexpr std::size_t kNumberBytes = 32;

// RowSpec.status and the other byte numbers in this file become sensor-block byte items through
// this function.
constexpr DataItemId SensorB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n);
}
// RowSpec.value numbers become sensor-block float items through this function.
constexpr DataItemId SensorF(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n);
}
// Read with channel 0 rather than the page's channel. The value 0 selects the cell status byte
// 0x18 and ring 2; any other value selects 0x1A and ring 3.
constexpr DataItemId kCtxElecMethod = APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, 0x05);
// Read in OnBack only. Bit 0 gates the writes to the two switch items below.
constexpr DataItemId kSensorOffers = SensorB(0x2E);  // bit 0: temperature calibration offered
// OnBack writes 1 here and 0 into kSensorSwitch48, then requests the channel update job.
constexpr DataItemId kSensorSwitch47 = SensorB(0x2F);
constexpr DataItemId kSensorSwitch48 = SensorB(0x30);

// How a row of a kind is filled.
enum class Form : std::uint8_t {
    None,       // the row is not used
    Measured,   // status item and value item (the row fill)
    Unchecked,  // value item only, through the row fill
    Millivolt,  // raw millivolts, no status item
    Ramp,       // raw value, no status, no scaling, prefix "m"
    Orp,        // the ORP row of the digital pH page, where the sensor measures ORP
};
// One row of a kind: label and unit text ids, sensor item numbers, the unit code that
// FMT_AutoRange and FillRow's scaling test use, and the decimals passed to FMT_DecimalsForValue.
struct RowSpec {
    Form form;
    std::uint16_t label;
    std::uint16_t unit;
    std::uint8_t status;  // n of sensor byte item 0x10100nn
    std::uint8_t value;   // n of sensor f32 item 0x10000nn
    UnitCode code;
    std::uint8_t decimals;
};
// A row of this form leaves its elements untouched.
constexpr RowSpec kNone{Form::None, 0, 0, 0, 0, 0, 0};
// Temperature row of the digital kinds: a status byte plus a float shown in degrees with 2
// decimals. FillTdl reuses it for its temperature row.
constexpr RowSpec kDigitalTemp{Form::Measured, TEXT_ID_CONC_TEMP, kUnitDegC, 0x12, 0x0A, 7, 2};
// Analog temperature shown as a resistance through the ohm code, with 4 decimals.
constexpr RowSpec kAnalogTemp{Form::Measured, TEXT_ID_CONC_TEMP, kUnitOhm, 0x01, 0x01, kCodeOhm, 4};
constexpr RowSpec kCondOhm4{Form::Measured, TEXT_ID_CONC_COND, kUnitOhm, 0x18, 0x18, kCodeOhm, 4};
constexpr RowSpec kTempOhm4{Form::Measured, TEXT_ID_CONC_TEMP, kUnitOhm, 0x1A, 0x1A, kCodeOhm, 4};
// pH millivolt row without a status item; FillMillivolt range-tests float 0x1F itself.
constexpr RowSpec kPhMillivolt{
    Form::Millivolt, TEXT_ID_VERIFY_PH, kUnitVolt, 0, 0x1F, kCodeVolt, 3};

using KindRows = std::array<RowSpec, 3>;
// The rows of kinds 0-15; kinds 7 and 12 have steps of their own (FillConductivity, FillTdl).
constexpr std::array<KindRows, 16> kKindRows{{
    {{{Form::Measured, TEXT_ID_VERIFY_PH, kUnitVolt, 0x1F, 0x1F, kCodeVolt, 3},
      kDigitalTemp,
      {Form::Orp, TEXT_ID_PARAM_ORP, 0, 0x21, 0x21, kCodeOrp, 3}}},
    {{kPhMillivolt,
      kAnalogTemp,
      {Form::Millivolt, TEXT_ID_CAL_RESULT_MV, kUnitVolt, 0, 0x00, kCodeVolt, 3}}},
    {{{Form::Measured, TEXT_ID_VERIFY_O2, kUnitAmpO2, 0x2C, 0x2D, kCodeSensorCurrent, 3},
      kDigitalTemp,
      kNone}},
    {{{Form::Measured, TEXT_ID_VERIFY_O3, kUnitNanoAmpO3, 0x27, 0x39, 55, 3}, kDigitalTemp, kNone}},
    {{{Form::Measured, TEXT_ID_VERIFY_O2, kUnitNanoAmp, 0x2C, 0x2D, kCodeCurrentNa, 3},
      kAnalogTemp,
      kNone}},
    {{{Form::Measured, TEXT_ID_VERIFY_O3, kUnitNanoAmp, 0x27, 0x39, 55, 3}, kAnalogTemp, kNone}},
    {{{Form::Unchecked, TEXT_ID_VERIFY_PHASE, kUnitDegree, 0x24, 0x32, 129, 1}, kNone, kNone}},
    {{kCondOhm4, kTempOhm4, kNone}},
    {{kCondOhm4, kDigitalTemp, kNone}},
    {{kNone, kNone, kNone}},
    {{kNone, kNone, kNone}},
    {{{Form::Ramp, TEXT_ID_VERIFY_RAMP_RAW, kUnitVolt, 0, 0x1C, 0, 2}, kDigitalTemp, kNone}},
    {{kNone, kNone, kNone}},
    {{{Form::Measured, TEXT_ID_CONC_COND, kUnitOhm, 0x18, 0x18, kCodeOhm, 3}, kAnalogTemp, kNone}},
    {{kPhMillivolt, kAnalogTemp, kNone}},
    {{kNone, kNone, kNone}},
}};

// The value is value-initialized, so any bytes the read does not write stay zero.
template <typename T>
T Get(DataItemId id, std::uint8_t channel) {
    T value{};
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}
void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

// The found widget is reinterpreted as an element; every caller checks the result for null before
// use.
ElementWidget* Element(ScreenWidget* screen, std::uint32_t id) {
    return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id));
}

// A text id into an element: a hidden element is shown again (other looks stay), the id goes into
// its text-id slot and its text into the buffer. The empty text (601) hides the element.
void SetElementText(ElementWidget* element, std::uint16_t text_id) {
    if (element == nullptr) {
        return;
    }
    // The empty text hides the element and clears its buffer. It leaves the text-id slot holding
    // the previous id.
    if (text_id == TEXT_ID_EMPTY) {
        if (element->state != nullptr) {
            *element->state = ITEM_STATE_HIDDEN;
        }
        if (element->text != nullptr) {
            element->text[0] = u'\0';
        }
        return;
    }
    // Only the hidden state is changed back to shown; other states stay as they are.
    if (element->state != nullptr && *element->state == ITEM_STATE_HIDDEN) {
        *element->state = ITEM_STATE_SHOWN;
    }
    if (element->text_id != nullptr) {
        *element->text_id = text_id;
    }
    if (element->text != nullptr) {
        GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
    }
}
void SetElementText(ScreenWidget* screen, std::uint32_t id, std::uint16_t text_id) {
    SetElementText(Element(screen, id), text_id);
}

// An 8-bit text (a number or a name) widened into an element's buffer; no text id.
void SetElementPlain(ScreenWidget* screen, std::uint32_t id, const char* text) {
    ElementWidget* element = Element(screen, id);
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    // The slot is marked unset so that it no longer names the id of an earlier text. Unlike
    // SetElementText, this function does not unhide the element.
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
    GUI_WidenText(element->text, ITEM_TEXT_UNITS, text);
}

// The status byte chooses the placeholder text, for example FMT_STATUS_OVER or a status read from
// the sensor.
void ShowPlaceholder(ScreenWidget* screen, std::uint32_t id, std::uint32_t status) {
    ElementWidget* element = Element(screen, id);
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
    GUI_PlaceholderText(status, element->text, ITEM_TEXT_UNITS);
}

// Maps the prefix code that FMT_AutoRange returned to its text in the prefix option list.
void ShowPrefix(ScreenWidget* screen, std::uint32_t id, std::uint8_t prefix) {
    SetElementText(screen, id, UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix));
}

// A shown value x with its range test: a placeholder beyond the bounds, else x with at most
// decimals places in a text six wide.
void ShowNumber(ScreenWidget* screen, std::uint32_t id, float x, std::uint8_t decimals,
                float upper = kUpper, float lower = kLower) {
    // The half digit makes a value that would round up to the bound count as out of range.
    if (x + 0.5f >= upper) {
        ShowPlaceholder(screen, id, FMT_STATUS_OVER);
        return;
    }
    if (x - 0.5f <= lower) {
        ShowPlaceholder(screen, id, FMT_STATUS_UNDER);
        return;
    }
    char text[kNumberBytes] = {};
    // Decimals come from FMT_DecimalsForValue with the row's decimals and width 6, so larger
    // values get fewer places.
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, FMT_DecimalsForValue(decimals, 6, x), x, text,
                          sizeof text);
    SetElementPlain(screen, id, text);
}

// Both ids are looked up through CalVerifyRows[row]. TEXT_ID_EMPTY hides the element, and 0 is set
// like any other id.
void SetLabels(ScreenWidget* screen, std::size_t row, std::uint16_t label, std::uint16_t unit) {
    SetElementText(screen, CalVerifyRows[row].label, label);
    SetElementText(screen, CalVerifyRows[row].unit, unit);
}

std::uint8_t SensorTypeOf(std::uint8_t channel) {
    return APP_CHANNEL_GetConfiguredType(channel);
}

// Any status other than valid shows the placeholder for that status, and the value is never read.
// CAL_VERIFY_NO_STATUS skips the test.
void FillRow(ScreenWidget* screen, std::size_t row, DataItemId status_item, DataItemId value_item,
             UnitCode unit, std::uint8_t decimals, std::uint8_t channel) {
    const CalVerifyRowElements& elements = CalVerifyRows[row];
    if (status_item != CAL_VERIFY_NO_STATUS) {
        const auto status = Get<std::uint8_t>(status_item, channel);
        if (status != FMT_STATUS_VALID) {
            ShowPlaceholder(screen, elements.value, status);
            return;
        }
    }
    float value = Get<float>(value_item, channel);
    // These codes hold milli-units, so 1500 with code 22 becomes 1.5 before auto-ranging. Code 140
    // is scaled only in row 0.
    if (unit == kCodeVolt || unit == kCodeSensorCurrent || (row == 0 && unit == kCodeCurrentNa)) {
        value /= 1000.0f;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    const float x = FMT_AutoRange(unit, &prefix, value);
    ShowPrefix(screen, elements.prefix, prefix);
    // In row 2 with the ORP code, the milli text overwrites the prefix that auto-ranging chose,
    // while the number stays the auto-ranged x.
    if (row == 2 && unit == kCodeOrp) {
        SetElementText(screen, elements.prefix, kPrefixMilli);
    }
    // Only row 0, unit 32, on an O2 gas ppm sensor widens the bounds to plus and minus 999999.
    const bool wide =
        row == 0 && unit == kCodeSensorCurrent && SensorTypeOf(channel) == SENSOR_TYPE_O2_GAS_PPM;
    ShowNumber(screen, elements.value, x, decimals, wide ? kWideBound : kUpper,
               wide ? -kWideBound : kLower);
}

// Raw millivolts: placeholders beyond +-2000 (2000 itself shows), else volts auto-ranged.
void FillMillivolt(ScreenWidget* screen, std::size_t row, DataItemId value_item,
                   std::uint8_t channel) {
    const CalVerifyRowElements& elements = CalVerifyRows[row];
    const auto millivolts = Get<float>(value_item, channel);
    // Strict tests: 2000 and -2000 show as numbers, while 2000.1 shows the over placeholder.
    if (millivolts > kMillivoltLimit) {
        ShowPlaceholder(screen, elements.value, FMT_STATUS_OVER);
        return;
    }
    if (millivolts < -kMillivoltLimit) {
        ShowPlaceholder(screen, elements.value, FMT_STATUS_UNDER);
        return;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    // Volts are auto-ranged, for example 150 mV becomes 0.15 before the prefix is applied, and
    // then shown with up to 3 decimals.
    const float x = FMT_AutoRange(kCodeVolt, &prefix, millivolts / 1000.0f);
    ShowPrefix(screen, elements.prefix, prefix);
    char text[kNumberBytes] = {};
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, FMT_DecimalsForValue(3, 6, x), x, text, sizeof text);
    SetElementPlain(screen, elements.value, text);
}

// The ORP row of the digital pH page: never for CO2; for pH not on the sensors known to measure
// no ORP. A channel without a sensor record reads as an unknown sensor and shows the row.
bool MeasuresOrp(std::uint8_t channel) {
    // Any type other than CO2 and pH/ORP returns true before the identity is read.
    const std::uint8_t type = SensorTypeOf(channel);
    if (type == SENSOR_TYPE_CO2) {
        return false;
    }
    if (type != SENSOR_TYPE_PH_ORP) {
        return true;
    }
    const CalSensorIdentity id = CAL_SensorIdentity(channel);
    // Two identity tests mark sensors without ORP; a sensor that matches either one gets no ORP
    // row.
    const bool without_orp_a = id.id_class == 1 && id.reported_type == SENSOR_TYPE_PH_ORP &&
                               id.id_group == 1 && id.id_model == 4 && id.id_word == 1;
    const bool without_orp_b = CAL_IsHistoryPh(id) && (id.feature_flags & 0x04) == 0;
    return !without_orp_a && !without_orp_b;
}

// The row fills by row (UI_ScreenCalVerify_FillRow1 .. 3), each FillRow on its row.
using RowFill = void (*)(ScreenWidget*, DataItemId, DataItemId, UnitCode, std::uint8_t,
                         std::uint8_t);
// Indexed by row number; FillSpec calls through the exported FillRow1..3 rather than FillRow
// itself.
constexpr std::array<RowFill, CalVerifyRows.size()> kRowFills = {
    UI_ScreenCalVerify_FillRow1, UI_ScreenCalVerify_FillRow2, UI_ScreenCalVerify_FillRow3};

void FillSpec(ScreenWidget* screen, std::size_t row, const RowSpec& spec, std::uint8_t channel) {
    switch (spec.form) {
        // The row's label, unit and value elements keep whatever they already held.
        case Form::None:
            return;
        case Form::Measured:
        case Form::Unchecked:
            SetLabels(screen, row, spec.label, spec.unit);
            // Unchecked passes CAL_VERIFY_NO_STATUS, so FillRow shows the value whatever the
            // sensor's status byte says.
            kRowFills[row](
                screen, spec.form == Form::Measured ? SensorB(spec.status) : CAL_VERIFY_NO_STATUS,
                SensorF(spec.value), spec.code, spec.decimals, channel);
            return;
        case Form::Millivolt:
            SetLabels(screen, row, spec.label, spec.unit);
            FillMillivolt(screen, row, SensorF(spec.value), channel);
            return;
        case Form::Ramp:
            SetLabels(screen, row, spec.label, spec.unit);
            // The raw float is shown without scaling or auto-ranging, within the default bounds,
            // and the milli prefix is set after it.
            ShowNumber(screen, CalVerifyRows[row].value, Get<float>(SensorF(spec.value), channel),
                       spec.decimals);
            SetElementText(screen, CalVerifyRows[row].prefix, kPrefixMilli);
            return;
        case Form::Orp:
            // Without ORP the row gets neither labels nor a value.
            if (!MeasuresOrp(channel)) {
                return;
            }
            // The unit text comes from the units option list entry 23 rather than spec.unit, which
            // is 0 for this row.
            SetLabels(screen, row, spec.label,
                      UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, kListCodeOrp));
            kRowFills[row](screen, SensorB(spec.status), SensorF(spec.value), spec.code,
                           spec.decimals, channel);
            return;
    }
}

// Kind 7 opened from the electronics calibration: the resistance it measures, averaged.
void FillElecCalResistance(ScreenWidget* screen, std::uint8_t channel) {
    const CalVerifyRowElements& elements = CalVerifyRows[0];
    SetLabels(screen, 0, TEXT_ID_VERIFY_RES, kUnitOhm);
    // The method decides both the status byte that is tested and the ring that is averaged.
    const bool cell = Get<std::uint8_t>(kCtxElecMethod, 0) == 0;
    const auto status = Get<std::uint8_t>(SensorB(cell ? 0x18 : 0x1A), channel);
    // Only the invalid status gives a placeholder; any other status still shows the average.
    if (status == FMT_STATUS_INVALID) {
        ShowPlaceholder(screen, elements.value, FMT_STATUS_INVALID);
        return;
    }
    // Mode kTenSamples over the chosen ring, as the comment above the ring constants describes.
    float value = APP_FILTER_GetAverage(
        APP_FILTER_GetRingB(channel, cell ? kRingCell : kRingTemperature), kTenSamples, 0);
    if (value < kZeroBelow) {
        value = 0.0f;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    const float x = FMT_AutoRange(kCodeOhm, &prefix, value);
    ShowPrefix(screen, elements.prefix, prefix);
    // 4 decimals within the default bounds of ShowNumber.
    ShowNumber(screen, elements.value, x, 4);
}

// One TDL gas in row: the unit text of its unit code pair (0 ppm, 1 %V), the value item of that
// unit, the gas name as the label. Another unit byte: the name, no unit and "-----".
void FillGas(ScreenWidget* screen, std::size_t row, const char* name, std::uint8_t unit,
             std::uint8_t ppm_code, std::uint8_t percent_code, std::uint8_t ppm_item,
             std::uint8_t percent_item, std::uint8_t channel) {
    const CalVerifyRowElements& elements = CalVerifyRows[row];
    // The buffer is the size of the record's name field. Copying one byte less leaves the last
    // byte zero, so the label is always terminated.
    char label[sizeof TdlGasRecord{}.gas1_name] = {};
    std::memcpy(label, name, sizeof label - 1);  // at most the record's four characters
    // Unit bytes 0 (ppm) and 1 (percent) pick the unit text and the value item; any higher value
    // hides the unit and shows the invalid placeholder.
    if (unit > 1) {
        SetElementText(screen, elements.unit, TEXT_ID_EMPTY);
        ShowPlaceholder(screen, elements.value, FMT_STATUS_INVALID);
    } else {
        SetElementText(
            screen, elements.unit,
            UI_OptionList_TextOf(kOptionListGasUnits, unit == 0 ? ppm_code : percent_code));
        const float x = Get<float>(SensorF(unit == 0 ? ppm_item : percent_item), channel);
        ShowNumber(screen, elements.value, x, 2);
    }
    SetElementPlain(screen, elements.label, label);
    // SetElementPlain leaves the state alone, so a label hidden earlier is made visible here.
    if (ElementWidget* element = Element(screen, elements.label);
        element != nullptr && element->state != nullptr && *element->state == ITEM_STATE_HIDDEN) {
        *element->state = ITEM_STATE_SHOWN;
    }
}

void FillTdl(ScreenWidget* screen, std::uint8_t channel) {
    // Without a gas record every row keeps its earlier contents.
    const TdlGasRecord* gases = APP_SETTINGS_GetTdlGas(channel);
    if (gases == nullptr) {
        return;
    }
    FillGas(screen, 0, gases->gas1_name, gases->gas1_unit, kListGas1Ppm, kListGas1Percent, 0x0C,
            0x10, channel);
    // With a second gas, rows 0 and 1 hold the gases and temperature moves to row 2. Otherwise
    // temperature sits in row 1, filled through FillRow2, and row 2 is left untouched.
    if (gases->second_gas == 1) {
        FillGas(screen, 1, gases->gas2_name, gases->gas2_unit, kListGas2Ppm, kListGas2Percent, 0x0E,
                0x12, channel);
        SetLabels(screen, 2, kDigitalTemp.label, kDigitalTemp.unit);
        UI_ScreenCalVerify_FillRow3(screen, SensorB(kDigitalTemp.status),
                                    SensorF(kDigitalTemp.value), kDigitalTemp.code,
                                    kDigitalTemp.decimals, channel);
    } else {
        FillSpec(screen, 1, kDigitalTemp, channel);
    }
}

}  // namespace

// Returns the first CalVerifyPageKinds row whose sensor type matches the configured type, in its
// digital or analog column. A type with no matching row gives the title-only kind.
std::uint8_t UI_ScreenCalVerify_KindOf(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    const bool digital = config.sensor_mode == kDigitalInterface;
    const std::uint8_t type = SensorTypeOf(channel);
    for (const CalVerifyKindRow& row : CalVerifyPageKinds) {
        if (row.sensorType == type) {
            return digital ? row.digital : row.analog;
        }
    }
    return CAL_VERIFY_KIND_TITLE_ONLY;
}

// ---- Build ------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalVerify_Build(ScreenWidget* opener, std::uint32_t channel) {
    // Stored before the screen exists, because OnBack reads this global rather than the screen
    // value.
    CalVerifyChannel = static_cast<std::uint8_t>(channel);
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_CAL_VERIFY, PAGE_CAL_VERIFY, UI_ScreenCalVerify_OnEvent, opener,
                         channel, UI_ScreenCalVerify_Init, nullptr);
    UI_ScreenCalVerify_BuildPage(s, static_cast<std::uint8_t>(channel));
    return s;
}

// Sets the dialog window corners and turns off full-screen drawing.
std::uint32_t UI_ScreenCalVerify_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    return 1;
}

void UI_ScreenCalVerify_BuildPage(ScreenWidget* screen, std::uint8_t channel) {
    // Must be set before Fill below, which reads only this global.
    CalVerifyPageKind = UI_ScreenCalVerify_KindOf(channel);
    WidgetHeader* root = &screen->header;
    ElementWidget* icon = UI_Widget_AddElement(root, 0, WID_CAL_VERIFY_ICON, nullptr, nullptr);
    // The icon's state is set to 0 whenever the element has a state slot.
    if (icon->state != nullptr) {
        *icon->state = 0;
    }
    // All row and title elements are added before Fill, so that its lookups by id find them.
    constexpr std::uint32_t kElements[] = {12476,
                                           12479,
                                           12482,
                                           12477,
                                           12480,
                                           12483,
                                           12478,
                                           12481,
                                           12484,
                                           12485,
                                           12486,
                                           12487,
                                           WID_CAL_VERIFY_TITLE};
    for (std::uint32_t id : kElements) {
        UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
    }
    UI_ScreenCalVerify_Fill(screen);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_CAL_VERIFY_BACK), UI_ScreenCalVerify_OnBack,
                   nullptr, nullptr);
    // After the first fill, every widget under the root receives a refresh event.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

// ---- Fill -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalVerify_Fill(ScreenWidget* screen) {
    // Fill reads the channel back from the screen value, truncated to 8 bits.
    const auto channel = static_cast<std::uint8_t>(screen->value);
    if (ElementWidget* title = Element(screen, WID_CAL_VERIFY_TITLE);
        title != nullptr && title->text != nullptr) {
        // The title is composed as channel name, separator, sensor type name, separator, and the
        // verify text.
        GUI_BuildTextPath(
            title->text, ITEM_TEXT_UNITS,
            {UI_OptionList_TextOf(UI_OPTION_LIST_CHANNELS, channel), TEXT_ID_SEPARATOR,
             UI_OptionList_TextOf(kOptionListSensorTypes, SensorTypeOf(channel)), TEXT_ID_SEPARATOR,
             TEXT_ID_CAL_KEY_VERIFY});
        if (title->text_id != nullptr) {
            *title->text_id = ITEM_TEXT_ID_UNSET;
        }
    }
    const std::uint8_t kind = CalVerifyPageKind;
    // Any nonzero flag selects the resistance path here, whereas OnBack's switch test needs
    // exactly 1.
    if (kind == CAL_VERIFY_KIND_COND_DIGITAL && CalVerifyFromElecCal != 0) {
        FillElecCalResistance(screen, channel);
    } else if (kind == CAL_VERIFY_KIND_TDL) {
        FillTdl(screen, channel);
    } else if (kind < kKindRows.size()) {
        for (std::size_t row = 0; row < CalVerifyRows.size(); ++row) {
            FillSpec(screen, row, kKindRows[kind][row], channel);
        }
    }
    return 1;
}

// Each of the three entry points fixes FillRow's row index, to 0, 1 or 2.
void UI_ScreenCalVerify_FillRow1(ScreenWidget* screen, DataItemId status, DataItemId value,
                                 UnitCode unit, std::uint8_t decimals, std::uint8_t channel) {
    FillRow(screen, 0, status, value, unit, decimals, channel);
}
void UI_ScreenCalVerify_FillRow2(ScreenWidget* screen, DataItemId status, DataItemId value,
                                 UnitCode unit, std::uint8_t decimals, std::uint8_t channel) {
    FillRow(screen, 1, status, value, unit, decimals, channel);
}
void UI_ScreenCalVerify_FillRow3(ScreenWidget* screen, DataItemId status, DataItemId value,
                                 UnitCode unit, std::uint8_t decimals, std::uint8_t channel) {
    FillRow(screen, 2, status, value, unit, decimals, channel);
}

// ---- Events -----------------------------------------------------------------------------------

std::uint32_t UI_ScreenCalVerify_OnEvent(WidgetHeader* screen, const AppEvent* event) {
    // Every tick refills the title and all rows and sets UiRedrawRequest, which keeps the readings
    // live.
    if (event->code == EVT_TICK) {
        UI_ScreenCalVerify_Fill(GUI_AsScreen(screen));
        UiRedrawRequest = 1;
        return 1;
    }
    // All other events go to the default screen handler.
    return GUI_ScreenHandler(screen, event);
}

std::uint32_t UI_ScreenCalVerify_OnBack(MenuItemWidget* /*item*/) {
    // Two byte variables are written before the back event is queued.
    GUI_SetByteVariable(169, 80);
    GUI_SetByteVariable(170, 15);
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_BACK, 1, 3, 0});  // dropped when full
    // The switch is written only for the digital conductivity kind opened from the electronics
    // calibration, and only when the sensor offers temperature calibration.
    if (CalVerifyPageKind == CAL_VERIFY_KIND_COND_DIGITAL && CalVerifyFromElecCal == 1 &&
        (Get<std::uint8_t>(kSensorOffers, CalVerifyChannel) & 0x01) != 0) {
        // Switch 47 is set to 1 and switch 48 to 0 before the channel update job is requested, so
        // the job sees both values.
        SetByte(kSensorSwitch47, CalVerifyChannel, 1);
        SetByte(kSensorSwitch48, CalVerifyChannel, 0);
        APP_CHANNEL_RequestUpdateJob(CalVerifyChannel);
    }
    return 1;
}
