/*
 * Shows and edits one channel's calibration values in a popup and saves them through the
 * calibration engine. Build checks the detected sensor type, and Load fills CalDataEdit and the
 * channel's edit copy from the sensor info block, converting pH-class values into their stored
 * display units. The page layout comes from the configured type and whether the channel is digital
 * (kKinds, then kPages), and BuildPage adds one item per row whose value names a keyboard request.
 * Tapping a row opens the keyboard screen with limits and a validator; the typed text comes back
 * in g_entry with EVT_SET_VALUE, and ShowValue clamps and formats it. Save writes the values into
 * the calibration context and posts CAL_CMD_SAVECAL; for analog channels the answer events chain
 * further saves until the result box appears, and CalDataEdit.waiting blocks keys and stray
 * answers meanwhile.
 */
#include "ui_screen_cal_data_edit.h"

#include <array>
#include <cmath>
#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_format.h"
#include "cal_answer_wait.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

// Single edit state shared by all functions here: channel, page kind and number, edited slope,
// offset and mV offset with their units, save step and the waiting flag. Build and
// UI_ScreenCalDataEdit_Reset_i put it back to defaults.
CalDataEditState CalDataEdit{};

namespace {

using dd::InfoF;

using setup_rows::HideLabel;
using setup_rows::Label;
using setup_rows::Row;
using setup_rows::SetState;
using setup_rows::ShowLabel;
using setup_rows::ShowPlain;
using setup_rows::ShowText;

// Texts.
constexpr std::uint16_t kTitleText = 0xFFFE;
// A row whose unit element follows the pH slope or offset unit.
constexpr std::uint16_t kUnitFromEdit = 1;

// Option list whose texts name sensor types, used for the second part of the title path.
constexpr std::uint8_t kOptionListSensorTypes = 3;
// Unit-choice classes handed to the keyboard as the request's selector: 5 for the pH slope row, 6
// for the pH offset row.
constexpr std::uint8_t kSlopeUnitClass = 5;
constexpr std::uint8_t kOffsetUnitClass = 6;
// The pH/ORP editor has two pages, the pH page and the mV offset page; the count and the current
// page go to byte variables 406 and 405 for the page mark.
constexpr std::uint8_t kPageCount = 2;
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageCount = 406;
constexpr std::uint8_t kKeyHidden = ITEM_STATE_HIDDEN;

// Slope that equals 100 %: CAL_EDIT_PercentToSlope(100) gives -59.16 and
// CAL_EDIT_SlopeToPercent(-59.16) gives 100.
constexpr float kNominalSlope = -59.16F;
// Returned by CAL_EDIT_OffsetToPh instead of dividing when the slope is 0 or not finite.
constexpr float kNoOffset = -9999.0F;
// Zero point of the pH-class conversions for CO2; a pH/ORP channel uses its configured zero point
// instead.
constexpr float kCo2ZeroPoint = 7.0F;
// Written into calibration context items 9, 10 and 11 by the digital ozone save.
constexpr float kNotSet = 1.0e20F;
// Reference put in context item 12 for a digital ozone sensor that is not the second ozone kind.
constexpr float kOzoneDefaultReference = 350.0F;
// Limits of ±999999 used where a row has no practical range.
constexpr double kWideLimit = 999999.0;

// Calibration context items (block 2).
constexpr std::uint16_t kCtxMeasurement = 6;  // byte: what the save stores
// Set to 1 at the start of each save.
constexpr std::uint16_t kCtxSaveFlag = 11;
constexpr std::uint16_t kCtxOzoneKind = 19;
constexpr std::uint16_t kCtxOzoneStep = 20;
constexpr std::uint16_t kCtxTempElement = 23;
constexpr std::uint8_t kSavePh = 1;
constexpr std::uint8_t kSaveTemperature = 3;
constexpr std::uint8_t kSaveO2 = 21;
constexpr std::uint8_t kSaveMv = 29;
constexpr std::uint8_t kSaveCond = 32;

// Parameters of the pH and CO2 units (element: the channel).
constexpr std::uint32_t kParamPhSlopeUnit = 201;
constexpr std::uint32_t kParamCo2SlopeUnit = 203;

// ---- Tables ---------------------------------------------------------------------------------

struct KindRow {
    // Bit mask of sensor types built by SensorTypes and tested with SensorTypeMaskHas.
    std::uint32_t types;
    // Page kind for a digital channel; the analog field below is used otherwise.
    std::uint8_t digital;
    std::uint8_t analog;
};
// Types 4 and 18 on a digital channel take kind 23 (first row wins).
constexpr KindRow kKinds[] = {
    {SensorTypes({0, 14}), 0, CAL_EDIT_KIND_PH},
    {SensorTypes({1, 2, 3, 15}), 2, 4},
    {SensorTypes({4, 18}), 23, CAL_EDIT_KIND_NONE},
    {SensorTypes({17, 21}), CAL_EDIT_KIND_NONE, CAL_EDIT_KIND_NONE},
    {SensorTypes({5, 6}), 7, 7},
    {SensorTypes({7, 8}), 8, 8},
    {SensorTypes({9, 10, 11, 20}), 9, 9},
    {SensorTypes({12}), 6, 6},
    {SensorTypes({13}), 3, 5},
    {SensorTypes({16}), 0, 22},
};

// One editable row: its keyboard request row (also the item's value), its label text and its unit
// text.
struct PageRowDef {
    std::uint8_t keyboard_row;
    std::uint16_t label;
    std::uint16_t unit;  // 0 none, kUnitFromEdit the pH units
};
constexpr PageRowDef kTempSlope{CAL_EDIT_ROW_TEMP_SLOPE, TEXT_ID_CAL_EDIT_TEMP_SLOPE, 0};
constexpr PageRowDef kTempOffset{CAL_EDIT_ROW_TEMP_OFFSET, TEXT_ID_CAL_EDIT_TEMP_OFFSET, 0};
constexpr PageRowDef kO3Slope{CAL_EDIT_ROW_O3_SLOPE, TEXT_ID_CAL_EDIT_O3_SLOPE,
                              TEXT_ID_CAL_EDIT_UNIT_NA_PER_PPB};
constexpr PageRowDef kO3Offset{CAL_EDIT_ROW_O3_OFFSET, TEXT_ID_CAL_EDIT_O3_OFFSET,
                               TEXT_ID_UNIT_NANOAMP};
constexpr PageRowDef kPhSlope{CAL_EDIT_ROW_PH_SLOPE, TEXT_ID_CAL_ADJUST_SLOPE, kUnitFromEdit};
constexpr PageRowDef kPhOffset{CAL_EDIT_ROW_PH_OFFSET, TEXT_ID_CAL_ADJUST_OFFSET, kUnitFromEdit};

constexpr std::size_t kMaxRows = 4;
// Layout of one page kind: icon state, how many of the four rows are used, and the rows in display
// order.
struct PageDef {
    std::uint8_t kind;
    std::uint8_t icon;
    std::uint8_t count;
    std::array<PageRowDef, kMaxRows> rows;
};
// clang-format off
constexpr PageDef kPages[] = {
    {CAL_EDIT_KIND_PH, 8, 4, {{kPhSlope, kPhOffset, kTempSlope, kTempOffset}}},
    {CAL_EDIT_KIND_PH_MV, 8, 1, {{{CAL_EDIT_ROW_MV_OFFSET, TEXT_ID_CAL_EDIT_MV_OFFSET, TEXT_ID_UNIT_MV}}}},
    // CO2 of the pH class: the pH rows (texts 1631 and 1632 name temperature sources here).
    {22, 5, 4, {{kPhSlope, kPhOffset, kTempSlope, kTempOffset}}},
    {4, 5, 4, {{{CAL_EDIT_ROW_O2_SLOPE, TEXT_ID_CAL_EDIT_O2_SLOPE, TEXT_ID_UNIT_NANOAMP}, {CAL_EDIT_ROW_O2_OFFSET, TEXT_ID_CAL_EDIT_O2_OFFSET, TEXT_ID_UNIT_NANOAMP}, kTempSlope, kTempOffset}}},
    {8, 5, 4, {{{CAL_EDIT_ROW_COND_SLOPE, TEXT_ID_CAL_EDIT_COND_SLOPE, 0}, {CAL_EDIT_ROW_COND_OFFSET, TEXT_ID_CAL_EDIT_COND_OFFSET, 0}, kTempSlope, kTempOffset}}},
    {7, 5, 4, {{{CAL_EDIT_ROW_COND_SLOPE, TEXT_ID_CAL_EDIT_COND_SLOPE, 0}, {CAL_EDIT_ROW_COND_OFFSET, TEXT_ID_CAL_EDIT_COND_OFFSET, 0}, kTempSlope, kTempOffset}}},
    {5, 5, 4, {{kO3Slope, kO3Offset, kTempSlope, kTempOffset}}},
    {3, 5, 2, {{kO3Slope, kO3Offset}}},
    {9, 5, 2, {{kO3Slope, kO3Offset}}},
};
// clang-format on

const PageDef* PageOf(std::uint8_t kind) {
    // Returns the first page of that kind, or nullptr when no page lists it; callers then show no
    // rows (row count 0, icon 5).
    for (const PageDef& page : kPages) {
        if (page.kind == kind) {
            return &page;
        }
    }
    return nullptr;
}

// ---- Data access ----------------------------------------------------------------------------

// The unit codes of pH and CO2 sit in the 16-bit items 6-9, where the start-up also loads
// parameters 201-204.
std::uint8_t InfoUnit(std::uint16_t n, std::uint8_t channel) {
    // The unit code is held in 16 bits but only the low byte is returned.
    return static_cast<std::uint8_t>(
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n, channel));
}
void SetInfoUnit(std::uint16_t n, std::uint8_t channel, std::uint8_t unit) {
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n, channel, unit);
}
void CtxF(std::uint16_t n, float value) {
    // Calibration context items are not per channel: element 0 is always written.
    APP_DATA_SetItem<float>(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n, 0, value);
}
void CtxB(std::uint16_t n, std::uint8_t value) {
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n, 0, value);
}
float ConfigZeroPoint(std::uint8_t channel) {
    return APP_DATA_GetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0, channel);
}

std::uint8_t DetectedType(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    // 0xFF when the channel has no runtime record; Build then refuses the screen, since 0xFF lies
    // outside every editable range.
    return runtime != nullptr ? runtime->detected_type : 0xFF;
}
// The configured type; Load and OnPage use it, while Build, Save, OnSaved and the validators use
// the detected type.
std::uint8_t ModeType(std::uint8_t channel) {
    return APP_CHANNEL_GetConfiguredType(channel);
}
bool Digital() {
    return CAL_IsDigitalChannel(CalDataEdit.channel);
}
// A digital ozone sensor that reports type 13 with sub-kind 2.
bool SecondOzone(std::uint8_t channel) {
    const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    // Needs the record, the ozone type and sub-kind 2 together; a missing record counts as not the
    // second ozone sensor.
    return sensor != nullptr && sensor->sensor_type == SENSOR_TYPE_O3 && sensor->sub_kind == 2;
}
CalDataEditValues& Extra() {
    // A channel at or beyond APP_SETTINGS_CHANNELS falls back to the copy of channel 0, so the
    // index stays in range.
    return UiEditCopies
        .sensor[CalDataEdit.channel < APP_SETTINGS_CHANNELS ? CalDataEdit.channel : 0]
        .cal_edit;
}

// The slope edit value in mV/pH.
float SlopeMv() {
    // Converts only when the slope is held as a percent: 90 % gives 90 × -59.16 / 100 = -53.244
    // mV/pH.
    return CalDataEdit.slope_unit == CAL_EDIT_UNIT_PERCENT
               ? CAL_EDIT_PercentToSlope(CalDataEdit.slope)
               : CalDataEdit.slope;
}

float* EditValueOf(std::uint8_t row) {
    // Maps a keyboard row to the float it edits. pH, conductivity and O2 rows share slope and
    // offset, as a page shows one sensor class; ozone and temperature values live in the channel's
    // edit copy. Any other row gives nullptr and is neither stored nor shown.
    CalDataEditValues& extra = Extra();
    switch (row) {
        case CAL_EDIT_ROW_O3_SLOPE:
            return &extra.ozone_slope;
        case CAL_EDIT_ROW_O3_OFFSET:
            return &extra.ozone_offset;
        case CAL_EDIT_ROW_TEMP_SLOPE:
            return &extra.temp_slope;
        case CAL_EDIT_ROW_TEMP_OFFSET:
            return &extra.temp_offset;
        case CAL_EDIT_ROW_PH_SLOPE:
        case CAL_EDIT_ROW_COND_SLOPE:
        case CAL_EDIT_ROW_O2_SLOPE:
            return &CalDataEdit.slope;
        case CAL_EDIT_ROW_PH_OFFSET:
        case CAL_EDIT_ROW_COND_OFFSET:
        case CAL_EDIT_ROW_O2_OFFSET:
            return &CalDataEdit.offset;
        case CAL_EDIT_ROW_MV_OFFSET:
            return &CalDataEdit.mv_offset;
        default:
            return nullptr;
    }
}

// ---- Widgets --------------------------------------------------------------------------------

char16_t g_entry[16] = {};
// Handle holder for RequestHandle when posting the keyboard; the request's text pointer is
// g_entry, which OnValue reads back.
std::uint32_t g_request_handle = 0;

// Creates an item from its descriptor; value carries the keyboard row for value rows and 0 for the
// keys.
MenuItemWidget* AddItem(ScreenWidget* screen, std::uint32_t id, ItemFn activate,
                        std::uintptr_t value = 0, WidgetHandlerFn handler = nullptr,
                        ItemFn refresh = nullptr) {
    return GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id), activate, handler,
                          refresh);
}
ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id) {
    return UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
}
void SetItemState(MenuItemWidget* item, std::uint8_t state) {
    if (item != nullptr) {
        SetState(item->state, state);
    }
}
// Redraws the whole owning screen, so unit labels changed by the refresh appear as well.
void RedrawScreenOf(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}
void Broadcast(ScreenWidget* screen, std::uint32_t code) {
    const AppEvent event{code, 0, 0, 0};
    GUI_Broadcast(&screen->header, &event);
}
// Cancel and Save keys, added after the page rows by Load and by ShowPage.
void AddKeys(ScreenWidget* screen) {
    ShowText(AddItem(screen, WID_CAL_EDIT_CANCEL, UI_ScreenCalDataEdit_Cancel),
             TEXT_ID_WIZARD_CANCEL);
    ShowText(AddItem(screen, WID_CAL_EDIT_SAVE, UI_ScreenCalDataEdit_Save), TEXT_ID_WIZARD_SAVE);
}
// Skips quietly when the screen lacks that element.
void ShowUnit(WidgetHeader* from, std::uint32_t id, std::uint16_t text) {
    if (ElementWidget* unit = Label(from, id)) {
        ShowLabel(unit, text);
    }
}
std::uint16_t SlopeUnitText() {
    return CalDataEdit.slope_unit == CAL_EDIT_UNIT_PERCENT ? TEXT_ID_UNIT_PERCENT
                                                           : TEXT_ID_CAL_EDIT_UNIT_MV_PER_PH;
}
std::uint16_t OffsetUnitText() {
    return CalDataEdit.offset_unit == CAL_EDIT_UNIT_PH ? TEXT_ID_CAL_EDIT_UNIT_PH : TEXT_ID_UNIT_MV;
}

// ---- Save chain -----------------------------------------------------------------------------

void PostSave() {
    // Order matters: waiting is set before any answer can arrive, since HandleEvent ignores saves
    // and failures while it is 0. The busy flag stays set until ShowResult clears it.
    APP_QUEUE_Put(&CalCommandQueue, {CAL_CMD_SAVECAL, CalDataEdit.channel, 0, 0});
    UiBusyFlag = 1;
    CalDataEdit.waiting = 1;
    CAL_AnswerWait_Arm(CAL_CMD_SAVECAL);
}

void PrepareTemperatureStep(std::uint8_t channel) {
    // Element 1 or 2 takes context 7 and 8 from info items 7 and 8 and also records the element in
    // context item 23; other elements take info 3 and 4 and leave item 23 as it was.
    CtxB(kCtxMeasurement, kSaveTemperature);
    const std::uint8_t element = UI_Channel_TempElement(channel);
    if (element == 1 || element == 2) {
        CtxF(7, InfoF(7, channel));
        CtxF(8, InfoF(8, channel));
        CtxB(kCtxTempElement, element);
    } else {
        CtxF(7, InfoF(3, channel));
        CtxF(8, InfoF(4, channel));
    }
}

void WritePhClass(std::uint8_t channel, bool co2) {
    // Slope in mV/pH whatever unit is shown.
    const float slope = SlopeMv();
    const float zero = co2 ? kCo2ZeroPoint : ConfigZeroPoint(channel);
    // An offset shown in pH goes back to mV with that slope and zero point: pH 8 at -59.16 mV/pH
    // and zero 7 gives (7 - 8) × -59.16 = 59.16 mV.
    const float offset = CalDataEdit.offset_unit == CAL_EDIT_UNIT_PH
                             ? CAL_EDIT_PhToOffset(CalDataEdit.offset, slope, zero)
                             : CalDataEdit.offset;
    CtxF(17, slope);
    CtxF(16, offset);
    CtxF(20, Extra().temp_slope);
    CtxF(21, Extra().temp_offset);
    // Only pH/ORP has the mV offset row.
    if (!co2) {
        CtxF(9, CalDataEdit.mv_offset);
    }
    CtxB(kCtxMeasurement, kSavePh);
    // pH keeps its slope and offset units in info items 6 and 7 and parameters 201 and 202, CO2 in
    // items 8 and 9 and parameters 203 and 204; the parameters are what start-up loads back into
    // these items.
    const std::uint16_t first_item = co2 ? 8 : 6;
    std::uint8_t units[2] = {CalDataEdit.slope_unit, CalDataEdit.offset_unit};
    for (std::uint8_t k = 0; k < 2; ++k) {
        SetInfoUnit(static_cast<std::uint16_t>(first_item + k), channel, units[k]);
        APP_CONFDATA_SetParam((co2 ? kParamCo2SlopeUnit : kParamPhSlopeUnit) + k, channel,
                              &units[k], sizeof units[k]);
    }
}

// Slope to context item 0, offset to item 2; with temperature the edit copy's values also go to
// items 20 and 21; code is the measurement the save stores.
void WriteSlopeOffset(float slope, float offset, bool temperature, std::uint8_t code) {
    CtxF(0, slope);
    CtxF(2, offset);
    if (temperature) {
        CtxF(20, Extra().temp_slope);
        CtxF(21, Extra().temp_offset);
    }
    CtxB(kCtxMeasurement, code);
}

void WriteDigitalOzone(std::uint8_t channel) {
    // Measurement code 0 and no temperature values for the digital ozone save.
    WriteSlopeOffset(Extra().ozone_slope, Extra().ozone_offset, false, 0);
    CtxB(kCtxOzoneStep, 4);
    CtxB(kCtxOzoneKind, 7);
    CtxF(11, kNotSet);
    CtxF(9, kNotSet);
    CtxF(10, kNotSet);
    // The second ozone sensor's reference is the sum of its sensor items 59 and 60; other sensors
    // use 350.
    const float reference =
        SecondOzone(channel)
            ? APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 59, channel) +
                  APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 60, channel)
            : kOzoneDefaultReference;
    CtxF(12, reference);
}

// The popup gives way to the result box; the wait ends.
void ShowResult(ScreenWidget* screen, std::uint16_t text) {
    // Waiting is cleared first so any later answer is ignored; the popup's children give way to
    // the message box, and the busy flag set by PostSave is released last.
    CAL_AnswerWait_Stop();
    CalDataEdit.waiting = 0;
    GUI_DestroyChildren(&screen->header);
    UI_MessageBox_Build(screen, text);
    UI_MessageBox_SetResultText(screen);
    ShowUnit(&screen->header, WID_MSG_TITLE, TEXT_ID_SAVE_CHANGES);
    screen->header.draw(&screen->header);
    UiBusyFlag = 0;
}

std::uint32_t OnSaved(ScreenWidget* screen) {
    // Stops the current wait; PostSave re-arms it when another step follows.
    CAL_AnswerWait_Stop();
    const std::uint8_t channel = CalDataEdit.channel;
    const std::uint8_t type = DetectedType(channel);
    // Digital channels save in one step. Analog ones chain: pH/ORP needs three answers (values, mV
    // offset, temperature), others two (values, temperature). Trace for pH/ORP: the first answer
    // makes save_step 1 and posts the mV save, the second makes 2 and posts temperature, the third
    // makes 3, not below 3, so the result shows.
    if (!Digital()) {
        ++CalDataEdit.save_step;
        const std::uint8_t steps = type == SENSOR_TYPE_PH_ORP ? 3 : 2;
        if (CalDataEdit.save_step < steps) {
            if (type == SENSOR_TYPE_PH_ORP && CalDataEdit.save_step == 1) {
                CtxB(kCtxMeasurement, kSaveMv);
            } else {
                PrepareTemperatureStep(channel);
            }
            PostSave();
            return 1;
        }
    }
    ShowResult(screen, TEXT_ID_CAL_PROC_SAVED);
    return 1;
}

std::uint32_t OnPage(ScreenWidget* screen, const AppEvent* event) {
    // Paging works only on an analog channel configured as pH/ORP and not during a save; otherwise
    // the default screen handler gets the event.
    if (Digital() || ModeType(CalDataEdit.channel) != SENSOR_TYPE_PH_ORP ||
        CalDataEdit.waiting != 0) {
        return GUI_ScreenHandler(&screen->header, event);
    }
    // Two pages: down and up both go to the other page (wrapping).
    const bool first = CalDataEdit.page != 2;
    // Either key flips pages: from page 1 to page 2 with the mV offset kind, from page 2 back to
    // page 1 with the pH kind.
    CalDataEdit.page = first ? 2 : 1;
    UI_ScreenCalDataEdit_ShowPage(screen, first ? CAL_EDIT_KIND_PH_MV : CAL_EDIT_KIND_PH);
    return 1;
}

// ---- Validators -----------------------------------------------------------------------------

bool TypedValue(KeyboardEditorWidget* editor, double* value) {
    // False for a missing editor or request and for text that does not parse; the validators then
    // report out of range.
    if (editor == nullptr || editor->request == nullptr) {
        return false;
    }
    char16_t text[UI_KEYBOARD_BOXES + 1] = {};
    UI_Keyboard_ReadEntry(editor, text, static_cast<std::uint8_t>(std::size(text)));
    float typed = 0.0F;
    if (!setup_rows::ParseNumber(text, &typed)) {
        return false;
    }
    *value = static_cast<double>(typed);
    return true;
}
std::uint16_t InRange(double value, double minimum, double maximum) {
    // Both bounds are inclusive: 131.0 against a maximum of 131.0 is accepted.
    if (value > maximum) {
        return KEYBOARD_NOTE_TOO_HIGH;
    }
    if (value < minimum) {
        return KEYBOARD_NOTE_TOO_LOW;
    }
    return UI_KEYBOARD_ACCEPT;
}
std::uint8_t ValidatedType() {
    // Validators and EditValue judge by the detected type, not the configured one.
    return DetectedType(CalDataEdit.channel);
}

}  // namespace

// ---- Rules ----------------------------------------------------------------------------------

std::uint8_t CAL_EDIT_PageKind(std::uint8_t sensor_type, bool digital) {
    // The first row whose mask holds the type decides; a type in no row gives
    // CAL_EDIT_KIND_NO_ROWS.
    for (const KindRow& row : kKinds) {
        if (SensorTypeMaskHas(row.types, sensor_type)) {
            return digital ? row.digital : row.analog;
        }
    }
    return CAL_EDIT_KIND_NO_ROWS;
}

std::uint8_t CAL_EDIT_RowCount(std::uint8_t kind) {
    const PageDef* page = PageOf(kind);
    return page != nullptr ? page->count : 0;
}

std::uint8_t CAL_EDIT_Row(std::uint8_t kind, std::uint8_t index) {
    const PageDef* page = PageOf(kind);
    // 0 for an unknown kind or an index past the page's row count.
    return page != nullptr && index < page->count ? page->rows[index].keyboard_row : 0;
}

float CAL_EDIT_PercentToSlope(float percent) {
    return percent * kNominalSlope / 100.0F;
}

float CAL_EDIT_SlopeToPercent(float slope_mv) {
    return slope_mv / kNominalSlope * 100.0F;
}

float CAL_EDIT_OffsetToPh(float offset_mv, float slope_mv, float zero_point) {
    // pH = zero - offset / slope, so 59.16 mV at -59.16 mV/pH and zero 7 gives 8.
    if (slope_mv == 0.0F || !std::isfinite(slope_mv)) {
        return kNoOffset;
    }
    return zero_point - offset_mv / slope_mv;
}

float CAL_EDIT_PhToOffset(float ph, float slope_mv, float zero_point) {
    // Inverse of CAL_EDIT_OffsetToPh; it only multiplies, so a zero slope gives 0.
    return (zero_point - ph) * slope_mv;
}

float CAL_EDIT_Clamp(float value, double minimum, double maximum) {
    // NaN and values below the minimum become the minimum: with limits -62.96 and -22, NaN or -70
    // gives -62.96 and -10 gives -22.
    if (std::isnan(value) || static_cast<double>(value) < minimum) {
        return static_cast<float>(minimum);
    }
    if (static_cast<double>(value) > maximum) {
        return static_cast<float>(maximum);
    }
    return value;
}

// ---- Screen ---------------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalDataEdit_Build(ScreenWidget* opener, std::uint32_t channel) {
    // Editability comes from the type detected on CalChannel (0-3, 5-8, 13 or 16); any other type,
    // or a channel past the channel count, returns nullptr and creates no screen.
    const std::uint8_t detected = DetectedType(CalChannel);
    const bool editable =
        (detected <= 3) || (detected >= 5 && detected <= 8) || detected == 13 || detected == 16;
    if (!editable || channel >= APP_SETTINGS_CHANNELS) {
        return nullptr;
    }
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_CAL_DATA_EDIT, PAGE_CAL_DATA_EDIT, UI_ScreenCalDataEdit_HandleEvent,
                         opener, channel, UI_ScreenCalDataEdit_Init, nullptr);
    // State is reset after the screen exists and before Load, which fills it and builds the
    // children.
    CalDataEdit = CalDataEditState{};
    CalDataEdit.channel = static_cast<std::uint8_t>(channel);
    UI_ScreenCalDataEdit_Load(s, static_cast<std::uint8_t>(channel));
    return s;
}

std::uint32_t UI_ScreenCalDataEdit_Init(ScreenWidget* screen) {
    // Focus starts on the Cancel key's highlight entry when its descriptor exists.
    UI_ScreenDialog_InitPopup(screen);
    if (const ItemDescriptor* cancel = UI_Item_FindDescriptor(WID_CAL_EDIT_CANCEL)) {
        screen->focused_element = static_cast<std::uint16_t>(cancel->highlight);
    }
    return 1;
}

void UI_ScreenCalDataEdit_Load(ScreenWidget* screen, std::uint8_t channel) {
    CalDataEditState& e = CalDataEdit;
    const std::uint8_t type = ModeType(channel);
    const bool digital = CAL_IsDigitalChannel(channel);
    e.channel = channel;
    e.kind = CAL_EDIT_PageKind(type, digital);
    e.page = 1;
    CalDataEditValues& extra = Extra();
    // Analog channels only: temperature slope and offset come from info 5 and 6 for element 1 or
    // 2, otherwise from 1 and 2.
    if (!digital) {
        const std::uint8_t element = UI_Channel_TempElement(channel);
        const bool platinum = element == 1 || element == 2;
        extra.temp_slope = InfoF(platinum ? 5 : 1, channel);
        extra.temp_offset = InfoF(platinum ? 6 : 2, channel);
    }
    if (type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_CO2) {
        e.slope = InfoF(49, channel);
        e.offset = InfoF(51, channel);
        e.slope_unit = InfoUnit(type == SENSOR_TYPE_PH_ORP ? 6 : 8, channel);
        e.offset_unit = InfoUnit(type == SENSOR_TYPE_PH_ORP ? 7 : 9, channel);
        // Order matters: the stored mV offset is turned into pH with the stored mV slope before
        // that slope becomes a percent; converting the slope first would divide by a percent.
        if (e.offset_unit == CAL_EDIT_UNIT_PH) {
            const float zero =
                type == SENSOR_TYPE_PH_ORP ? ConfigZeroPoint(channel) : kCo2ZeroPoint;
            e.offset = CAL_EDIT_OffsetToPh(e.offset, e.slope, zero);
        }
        if (e.slope_unit == CAL_EDIT_UNIT_PERCENT) {
            e.slope = CAL_EDIT_SlopeToPercent(e.slope);
        }
        if (type == SENSOR_TYPE_PH_ORP) {
            e.mv_offset = InfoF(48, channel);
        }
    } else if (type == SENSOR_TYPE_O2_HI || type == SENSOR_TYPE_O2_LO ||
               type == SENSOR_TYPE_O2_TRACE || IsCellConductivity(type)) {
        e.slope = InfoF(39, channel);
        e.offset = InfoF(38, channel);
    } else if (type == SENSOR_TYPE_O3) {
        extra.ozone_slope = InfoF(39, channel);
        extra.ozone_offset = InfoF(38, channel);
    }
    UI_Widget_ResetTemplates();
    UiVar_cal_popup_accept_state = ITEM_STATE_HIDDEN;
    if (e.kind != CAL_EDIT_KIND_NONE) {
        UI_ScreenCalDataEdit_BuildPage(screen);
    }
    AddKeys(screen);
    // A turbidity A channel keeps its page, but its Save key is disabled through the key's own
    // handler.
    if (type == SENSOR_TYPE_TURBIDITY_A) {
        const AppEvent disable{EVT_DISABLE, WID_CAL_EDIT_SAVE, 0, 0};
        if (MenuItemWidget* save = Row(&screen->header, WID_CAL_EDIT_SAVE)) {
            save->header.handler(&save->header, &disable);
        }
    }
    // The refresh goes out only after all rows and keys exist.
    Broadcast(screen, EVT_REFRESH);
}

std::uint32_t UI_ScreenCalDataEdit_BuildPage(ScreenWidget* screen) {
    const CalDataEditState& e = CalDataEdit;
    // Makes the edit channel the current calibration channel before the page is built.
    CalChannel = e.channel;
    WidgetHeader* root = &screen->header;
    const PageDef* page = PageOf(e.kind);
    // Every element the layout knows is created first and hidden (icon state is the page's or 5),
    // so unused labels, units, page keys and the mark stay blank.
    ElementWidget* icon = AddElement(screen, WID_CAL_EDIT_ICON);
    SetState(icon->state, page != nullptr ? page->icon : 5);
    ElementWidget* title = AddElement(screen, WID_CAL_EDIT_TITLE);
    for (std::uint32_t k = 0; k < kMaxRows; ++k) {
        HideLabel(AddElement(screen, WID_CAL_EDIT_LABEL0 + k));
    }
    HideLabel(AddElement(screen, WID_CAL_EDIT_UNIT0));
    HideLabel(AddElement(screen, WID_CAL_EDIT_UNIT0 + 1));
    MenuItemWidget* up = AddItem(screen, WID_CAL_EDIT_PAGE_UP, UI_Event_PostPageUp);
    MenuItemWidget* down = AddItem(screen, WID_CAL_EDIT_PAGE_DOWN, UI_Event_PostPageDown);
    SetItemState(up, kKeyHidden);
    SetItemState(down, kKeyHidden);
    ElementWidget* mark = AddElement(screen, WID_CAL_EDIT_PAGE_MARK);
    HideLabel(mark);

    // Title path: channel name, separator, detected sensor type, separator, edit key text; it is
    // also copied into dynamic text kTitleText, the id the wait-timeout message box is shown with.
    if (title != nullptr && title->text != nullptr) {
        GUI_BuildTextPath(
            title->text, ITEM_TEXT_UNITS,
            {UI_OptionList_TextOf(UI_OPTION_LIST_CHANNELS, e.channel), TEXT_ID_SEPARATOR,
             UI_OptionList_TextOf(kOptionListSensorTypes, DetectedType(e.channel)),
             TEXT_ID_SEPARATOR, TEXT_ID_CAL_KEY_EDIT});
        if (title->text_id != nullptr) {
            *title->text_id = ITEM_TEXT_ID_UNSET;
        }
        SetState(title->state, ITEM_STATE_SHOWN);
        GUI_CopyText16(GUI_GetDynamicText(kTitleText), GUI_DYNAMIC_TEXT_UNITS, title->text);
    }
    // No page for this kind: icon and title only.
    if (page == nullptr) {
        return 1;
    }
    for (std::uint8_t k = 0; k < page->count; ++k) {
        const PageRowDef& row = page->rows[k];
        ShowLabel(Label(root, WID_CAL_EDIT_LABEL0 + k), row.label);
        AddItem(screen, WID_CAL_EDIT_ITEM0 + k, UI_ScreenCalDataEdit_EditValue, row.keyboard_row,
                UI_ScreenCalDataEdit_OnValue, UI_ScreenCalDataEdit_ShowValue);
        // Only the first two rows have unit elements; a fixed unit text (above kUnitFromEdit) is
        // shown here, while pH and ozone units are set by ShowValue.
        if (row.unit > kUnitFromEdit && k < 2) {
            ShowUnit(root, WID_CAL_EDIT_UNIT0 + k, row.unit);
        }
    }
    // Both pH kinds show the page keys and the mark, with the page number and a count of 2 in byte
    // variables 405 and 406.
    if (e.kind == CAL_EDIT_KIND_PH || e.kind == CAL_EDIT_KIND_PH_MV) {
        SetItemState(up, ITEM_STATE_SHOWN);
        SetItemState(down, ITEM_STATE_SHOWN);
        SetState(mark->state, ITEM_STATE_SHOWN);
        GUI_SetByteVariable(kVarPageNumber, e.page);
        GUI_SetByteVariable(kVarPageCount, kPageCount);
    }
    return 1;
}

void UI_ScreenCalDataEdit_ShowPage(ScreenWidget* screen, std::uint8_t kind) {
    // Rebuilds the popup for the new kind from scratch; keys are re-added only for the pH kinds,
    // the only kinds OnPage passes.
    GUI_DestroyChildren(&screen->header);
    UI_Widget_ResetTemplates();
    UiVar_cal_popup_accept_state = ITEM_STATE_HIDDEN;
    CalDataEdit.kind = kind;
    UI_ScreenCalDataEdit_BuildPage(screen);
    if (kind == CAL_EDIT_KIND_PH || kind == CAL_EDIT_KIND_PH_MV) {
        AddKeys(screen);
    }
    Broadcast(screen, EVT_REFRESH);
    screen->focused_element = GUI_ELEMENT_NONE;
    screen->header.draw(&screen->header);
}

std::uint32_t UI_ScreenCalDataEdit_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    switch (event->code) {
        case EVT_PAGE_DOWN:
        case EVT_PAGE_UP:
            return OnPage(screen, event);
        case EVT_CAL_SAVED:
            // A late answer (after the wait ended) changes nothing.
            return CalDataEdit.waiting != 0 ? OnSaved(screen) : 1;
        // Failure counts only while waiting; ShowResult then ends the wait.
        case EVT_CAL_SAVE_FAILED:
            if (CalDataEdit.waiting != 0) {
                ShowResult(screen, TEXT_ID_CAL_PROC_SAVE_FAILED);
            }
            return 1;
        // Only a board error on this channel while a save is in flight ends it.
        case EVT_BOARD_COMM_ERROR:
            if (CalDataEdit.waiting != 0 && UiBusyFlag != 0 &&
                event->argument1 == CalDataEdit.channel) {
                ShowResult(screen, TEXT_ID_CAL_PROC_BOARD_ERROR);
            }
            return 1;
        // While waiting, a message box with the kTitleText dynamic text is shown; the wait goes
        // on.
        case EVT_WAIT_TIMEOUT:
            if (CalDataEdit.waiting != 0) {
                UI_MessageBox_Show(kTitleText);
            }
            return 1;
        case EVT_TIMER2_TIMEOUT:
            // No answer within the limit (a lost command or answer): the save failed.
            if (CalDataEdit.waiting == 0) {
                return GUI_ScreenHandler(widget, event);
            }
            ShowResult(screen, TEXT_ID_CAL_PROC_SAVE_FAILED);
            return 1;
        // Ticks are consumed here and never reach the default handler.
        case EVT_TICK:
            return 1;
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// ---- Value rows -----------------------------------------------------------------------------

std::uint32_t UI_ScreenCalDataEdit_EditValue(MenuItemWidget* item) {
    const auto row = static_cast<std::uint8_t>(item->value);
    // Rows outside the request table and taps during a save do nothing.
    if (row >= UI_KEYBOARD_REQUEST_ROWS || CalDataEdit.waiting != 0) {
        return 1;
    }
    KeyboardRequest& r = KeyboardRequestTable[row];
    // For a pH/ORP channel the limits are wide and the validator takes them from the request; for
    // any other type the fixed mV limits apply here too.
    const bool ph = ValidatedType() == SENSOR_TYPE_PH_ORP;
    // Cleared first so a row without a validator drops the previous one.
    r.check = nullptr;
    switch (row) {
        case CAL_EDIT_ROW_PH_SLOPE:
            r.minimum = ph ? -kWideLimit : -62.96;
            r.maximum = ph ? kWideLimit : -22.0;
            r.prefix = CalDataEdit.slope_unit == CAL_EDIT_UNIT_PERCENT ? CAL_EDIT_UNIT_PERCENT
                                                                       : CAL_EDIT_UNIT_MV_PER_PH;
            r.selector = kSlopeUnitClass;
            r.check = UI_Keyboard_CheckPhSlope;
            break;
        case CAL_EDIT_ROW_PH_OFFSET:
            r.minimum = ph ? -kWideLimit : -125.0;
            r.maximum = ph ? kWideLimit : 131.0;
            r.prefix =
                CalDataEdit.offset_unit == CAL_EDIT_UNIT_PH ? CAL_EDIT_UNIT_PH : CAL_EDIT_UNIT_MV;
            r.selector = kOffsetUnitClass;
            r.check = UI_Keyboard_CheckPhOffset;
            break;
        case CAL_EDIT_ROW_TEMP_SLOPE:
        case CAL_EDIT_ROW_TEMP_OFFSET:
            r.minimum = -kWideLimit;
            r.maximum = kWideLimit;
            break;
        // Only the validator is set; the limits stay as the table row holds them.
        case CAL_EDIT_ROW_O2_SLOPE:
            r.check = UI_Keyboard_CheckO2Slope;
            break;
        default:
            break;
    }
    // The row's current text becomes the keyboard's starting entry, up to g_entry's 16 units;
    // OnValue later reads the result from the same buffer.
    GUI_CopyText16(g_entry, std::size(g_entry), item->text != nullptr ? item->text : u"");
    r.item = item->header.id;
    r.value = g_entry;
    setup_rows::Post(
        {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, setup_rows::RequestHandle(&r, &g_request_handle)});
    return 1;
}

std::uint32_t UI_ScreenCalDataEdit_OnValue(WidgetHeader* widget, const AppEvent* event) {
    // Only EVT_SET_VALUE is handled here; other events go to the standard item handler.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto row = static_cast<std::uint8_t>(item->value);
    char narrow[32] = {};
    // Narrows g_entry for display: at most 31 characters, each non-ASCII unit shown as '?'.
    for (std::size_t n = 0; n + 1 < sizeof narrow && g_entry[n] != 0; ++n) {
        narrow[n] = g_entry[n] < 0x80 ? static_cast<char>(g_entry[n]) : '?';
    }
    ShowPlain(item, narrow);
    float number = 0.0F;
    float* target = EditValueOf(row);
    // Text that does not parse is shown as typed but leaves the stored value unchanged; the
    // refresh below then shows the formatted stored value.
    if (target != nullptr && setup_rows::ParseNumber(g_entry, &number)) {
        *target = number;
    }
    // The unit picked on the keyboard is taken only for the matching pH row and only if valid for
    // it; nothing is converted, so the number counts as already in that unit.
    const std::uint8_t chosen = UiVar_keyboard_prefix;
    if (row == CAL_EDIT_ROW_PH_SLOPE &&
        (chosen == CAL_EDIT_UNIT_MV_PER_PH || chosen == CAL_EDIT_UNIT_PERCENT)) {
        CalDataEdit.slope_unit = chosen;
    } else if (row == CAL_EDIT_ROW_PH_OFFSET &&
               (chosen == CAL_EDIT_UNIT_MV || chosen == CAL_EDIT_UNIT_PH)) {
        CalDataEdit.offset_unit = chosen;
    }
    if (item->on_refresh != nullptr) {
        item->on_refresh(item);
    }
    RedrawScreenOf(widget);
    return 1;
}

std::uint32_t UI_ScreenCalDataEdit_ShowValue(MenuItemWidget* item) {
    // Sets the row's limits and unit label, clamps the stored value into them in place (an ozone
    // offset of 9 becomes 8.19), and shows it with row-dependent decimals.
    const auto row = static_cast<std::uint8_t>(item->value);
    float* value = EditValueOf(row);
    if (value == nullptr) {
        return 1;
    }
    KeyboardRequest& r = KeyboardRequestTable[row];
    WidgetHeader* root = &item->header;
    const bool digital = Digital();
    const bool second = digital && SecondOzone(CalDataEdit.channel);
    std::uint8_t decimals = 0;
    switch (row) {
        // Ozone slope stays negative: -2.62142 to -0.00001 nA/ppb, or from -2.5 for the second
        // ozone sensor, five decimals.
        case CAL_EDIT_ROW_O3_SLOPE:
            ShowUnit(root, WID_CAL_EDIT_UNIT0, TEXT_ID_CAL_EDIT_UNIT_NA_PER_PPB);
            r.maximum = -0.00001;
            r.minimum = second ? -2.5 : -2.62142;
            decimals = 5;
            break;
        // Ozone offset is symmetric: ±8.19 nA, or ±6.0 for the second ozone sensor, three
        // decimals.
        case CAL_EDIT_ROW_O3_OFFSET:
            ShowUnit(root, WID_CAL_EDIT_UNIT0 + 1, TEXT_ID_UNIT_NANOAMP);
            r.maximum = second ? 6.0 : 8.19;
            r.minimum = -r.maximum;
            decimals = 3;
            break;
        case CAL_EDIT_ROW_TEMP_SLOPE:
        case CAL_EDIT_ROW_TEMP_OFFSET:
            r.minimum = -kWideLimit;
            r.maximum = kWideLimit;
            break;
        case CAL_EDIT_ROW_PH_SLOPE:
        case CAL_EDIT_ROW_PH_OFFSET:
            r.minimum = -kWideLimit;
            r.maximum = kWideLimit;
            r.prefix =
                row == CAL_EDIT_ROW_PH_SLOPE ? CalDataEdit.slope_unit : CalDataEdit.offset_unit;
            ShowUnit(root,
                     row == CAL_EDIT_ROW_PH_SLOPE ? WID_CAL_EDIT_UNIT0 : WID_CAL_EDIT_UNIT0 + 1,
                     row == CAL_EDIT_ROW_PH_SLOPE ? SlopeUnitText() : OffsetUnitText());
            break;
        default:
            break;
    }
    *value = CAL_EDIT_Clamp(*value, r.minimum, r.maximum);
    // Temperature rows take decimals from the signed value with 5 (digital) or 4 (analog) digits;
    // rows numbered from the pH slope up use FMT_DecimalsForValue(4, 6, value).
    if (row == CAL_EDIT_ROW_TEMP_SLOPE || row == CAL_EDIT_ROW_TEMP_OFFSET) {
        decimals = FMT_DecimalsForSignedValue(digital ? 5 : 4, *value);
    } else if (row >= CAL_EDIT_ROW_PH_SLOPE) {
        decimals = FMT_DecimalsForValue(4, 6, *value);
    }
    char text[32];
    // A failed format shows an empty text.
    if (APP_FORMAT_FixedFloat(255, decimals, *value, text, sizeof text) == 0) {
        text[0] = '\0';
    }
    ShowPlain(item, text);
    return 1;
}

std::uint32_t UI_ScreenCalDataEdit_Cancel(MenuItemWidget* item) {
    // Leaving while a save runs would leave UiBusyFlag set with no screen to clear it.
    if (CalDataEdit.waiting != 0) {
        return 1;
    }
    return UI_Item_OnBack(item);
}

// Writes the edited values into the calibration context by detected type, then posts the first
// save; OnSaved chains the rest. Ignored while a save is outstanding.
std::uint32_t UI_ScreenCalDataEdit_Save(MenuItemWidget* /*item*/) {
    CalDataEditState& e = CalDataEdit;
    if (e.waiting != 0) {
        return 1;
    }
    const std::uint8_t channel = e.channel;
    const std::uint8_t type = DetectedType(channel);
    const bool digital = Digital();
    CtxB(kCtxSaveFlag, 1);
    if (type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_CO2) {
        WritePhClass(channel, type == SENSOR_TYPE_CO2);
    } else if (type == SENSOR_TYPE_O2_HI || type == SENSOR_TYPE_O2_LO ||
               type == SENSOR_TYPE_O2_TRACE) {
        WriteSlopeOffset(e.slope, e.offset, true, kSaveO2);
    } else if (IsCellConductivity(type)) {
        WriteSlopeOffset(e.slope, e.offset, true, kSaveCond);
    } else if (type == SENSOR_TYPE_O3 && digital) {
        WriteDigitalOzone(channel);
    } else if (type == SENSOR_TYPE_O3) {
        WriteSlopeOffset(Extra().ozone_slope, Extra().ozone_offset, true, kSaveO2);
    }
    // Reset before posting so OnSaved counts answers from this save.
    e.save_step = 0;
    PostSave();
    return 1;
}

// ---- Validators -------------------------------------------------------------------------------

std::uint16_t UI_Keyboard_CheckPhSlope(KeyboardEditorWidget* editor) {
    // Missing or non-numeric text is refused as out of range.
    double v = 0.0;
    if (!TypedValue(editor, &v)) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    // pH/ORP uses the request's limits. Otherwise fixed limits in the chosen unit: 37.18729 to
    // 106.423256 %, which are -22 and -62.96 mV/pH as percent of -59.16, or -62.96 to -22 mV/pH.
    if (ValidatedType() == SENSOR_TYPE_PH_ORP) {
        return InRange(v, editor->request->minimum, editor->request->maximum);
    }
    if (UiVar_keyboard_prefix == CAL_EDIT_UNIT_PERCENT) {
        return InRange(v, 37.18729, 106.423256);
    }
    return InRange(v, -62.96, -22.0);
}

std::uint16_t UI_Keyboard_CheckPhOffset(KeyboardEditorWidget* editor) {
    double v = 0.0;
    if (!TypedValue(editor, &v)) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    if (ValidatedType() == SENSOR_TYPE_PH_ORP) {
        return InRange(v, editor->request->minimum, editor->request->maximum);
    }
    // Offset typed in mV: fixed -125 to 131 mV.
    if (UiVar_keyboard_prefix != CAL_EDIT_UNIT_PH) {
        return InRange(v, -125.0, 131.0);
    }
    // A stored slope of 0 (or not a number) gives no pH limits at all: refuse every pH offset.
    const double s = static_cast<double>(SlopeMv());
    if (s == 0.0 || !std::isfinite(s)) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    // The mV limits mapped to pH with zero point 7.0 and the current slope: at -59.16 mV/pH, low =
    // 7 + 125 / -59.16 ≈ 4.887 and high = 7 - 131 / -59.16 ≈ 9.214.
    const double low = 7.0 + 125.0 / s;
    const double high = 7.0 - 131.0 / s;
    if (v < low) {
        return KEYBOARD_NOTE_TOO_LOW;
    }
    if (v > high) {
        return KEYBOARD_NOTE_TOO_HIGH;
    }
    return UI_KEYBOARD_ACCEPT;
}

std::uint16_t UI_Keyboard_CheckO2Slope(KeyboardEditorWidget* editor) {
    double v = 0.0;
    if (!TypedValue(editor, &v)) {
        return KEYBOARD_NOTE_OUT_OF_RANGE;
    }
    // Range is checked first; only then are near-zero slopes refused.
    const std::uint16_t range = InRange(v, editor->request->minimum, editor->request->maximum);
    if (range != UI_KEYBOARD_ACCEPT) {
        return range;
    }
    // Magnitudes below 5.1e-5, 0 included, get the zero note instead of being accepted.
    if (std::fabs(v) < 5.1e-5) {
        return KEYBOARD_NOTE_ZERO;
    }
    return UI_KEYBOARD_ACCEPT;
}

// Puts the edit state back to its defaults, as Build does before loading.
void UI_ScreenCalDataEdit_Reset_i() {
    CalDataEdit = CalDataEditState{};
}
