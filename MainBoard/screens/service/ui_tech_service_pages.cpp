/*
 * Fills the technical service page window, one row of TechServicePageTable at a time. Build
 * callbacks add the title, read-only value lines, number fields or the SI choice. Action callbacks
 * set the message-box icon and add the buttons, whose values are read by the tech service screen's
 * ItemText and OnItem. Values come from the selected channel's data items (Channel() asks the
 * screen for it), from the Ain and Aout calibration records, or from the service edit copy. A
 * number field opens the keyboard on its own request and text buffer. Its result parses that
 * buffer into TechServiceContext.input_number (also written to sensor item 34) or into an
 * excursion limit of the edit copy, then refreshes and redraws.
 */
#include "ui_tech_service_pages.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "app_ain.h"
#include "app_aout.h"
#include "app_clock.h"
#include "app_data.h"
#include "app_format.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_screen_tech_service.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

namespace {

// Titles and labels.
constexpr std::uint16_t kTitleElecFactors = TEXT_ID_TECH_TITLE_ELEC_CAL_FACTOR;
constexpr std::uint16_t kTitleServiceCode = TEXT_ID_TECH_TITLE_SERVICE_CODE;
constexpr std::uint16_t kTitleMeterFactors = TEXT_ID_TECH_TITLE_METER_CAL_FACTOR;
constexpr std::uint16_t kTitleExcursion = TEXT_ID_TECH_TITLE_SET_EXCURSION;
constexpr std::uint8_t kOptionListChannelShort = 6;
constexpr std::uint8_t kOptionListNoYes = 11;

// Message-box icons.
constexpr std::uint8_t kIconDone = 2;
constexpr std::uint8_t kIconWait = 7;
constexpr std::uint8_t kIconQuestion = 9;

// Item values of the buttons (ui_screen_tech_service.cpp's text table).
constexpr std::uint8_t kButtonCancel = 3;
constexpr std::uint8_t kButtonNext = 4;
constexpr std::uint8_t kButtonBack = 5;
constexpr std::uint8_t kButtonExit = 6;
constexpr std::uint8_t kButtonDone = 7;

// Data items.
constexpr std::uint16_t kSensorDay = 19;      // block 1, 16-bit
constexpr std::uint16_t kSensorMinutes = 20;  // block 1, 16-bit
constexpr std::uint16_t kSensorCycles = 21;   // block 1, 16-bit
constexpr std::uint16_t kSensorCode = 33;     // block 1, float
constexpr std::uint16_t kSensorInput = 34;    // block 1, byte

// Aout slope of the factory calibration: a slope equal to it shows as 1.
constexpr double kAoutNominalSlope = 0.04295052958002973;
// The display bound for ValueText, applied on both the positive and the negative side.
constexpr float kValueLimit = 999999.5f;
// With kValueTextZeroed, a value strictly between this and 0 shows as 0. Example: -0.000004 is
// shown as zero, while -0.00002 keeps its sign.
constexpr float kZeroBand = -1e-5f;
constexpr float kTempMin = -40.0f;
constexpr float kTempMax = 200.0f;
constexpr float kCondMin = 0.0f;
constexpr float kCondMax = 999999.0f;
constexpr std::uint8_t kUnitDegC = 7;
constexpr std::uint8_t kUnitSiemensCm = 3;
constexpr std::uint8_t kPrefixMicro = 5;
// Capacity of every local text buffer here, whether it holds char or char16_t units.
constexpr std::size_t kTextBytes = 40;
// Shown in place of a calibration date whose day number the clock cannot turn into a date.
constexpr char kNoDate[] = "-----";

// Each number field's item value, which is also its index into the g_field_* arrays and the
// request table.
enum FieldValue : std::uint8_t { kFieldInput = 0, kFieldTemp = 1, kFieldCond = 2 };
constexpr std::uint8_t kFields = 3;

// A value line: source item of block 3 and how it is shown.
enum class Show : std::uint8_t { kFactor, kValueText, kValueTextZeroed, kNano };
// One shown value: the float item of the sensor-info block it reads and how it is formatted.
struct ValueLine {
    std::uint16_t index;
    Show show;
};

// Eight lines for element slots 0 to 7. The kNano entries are scaled by 1e9 before they are shown.
constexpr ValueLine kElecFactors[] = {
    {139, Show::kNano},      {142, Show::kValueText},       {145, Show::kValueTextZeroed},
    {140, Show::kNano},      {143, Show::kValueText},       {146, Show::kValueTextZeroed},
    {144, Show::kValueText}, {147, Show::kValueTextZeroed},
};
constexpr ValueLine kElecCalInfo[] = {{157, Show::kValueTextZeroed}, {158, Show::kValueTextZeroed}};
constexpr ValueLine kResistance[] = {
    {9, Show::kFactor},  {10, Show::kFactor}, {11, Show::kFactor}, {12, Show::kFactor},
    {13, Show::kFactor}, {14, Show::kFactor}, {15, Show::kFactor}, {16, Show::kFactor},
    {17, Show::kFactor}, {18, Show::kFactor},
};
constexpr ValueLine kInputs[] = {
    {19, Show::kFactor}, {20, Show::kFactor}, {21, Show::kFactor}, {22, Show::kFactor},
    {23, Show::kFactor}, {24, Show::kFactor}, {28, Show::kFactor}, {29, Show::kFactor},
    {30, Show::kFactor}, {31, Show::kFactor},
};
constexpr ValueLine kTemperature[] = {
    {25, Show::kFactor}, {26, Show::kFactor}, {27, Show::kFactor}};

// Keyboard requests of the number fields, by field value.
char16_t g_field_text[kFields][16] = {};
std::uint32_t g_field_handles[kFields] = {};
// The item id in each request is overwritten by FieldEdit before use. The input number request is
// bounded to 0..255 and the temperature request to -40..200.
KeyboardRequest g_field_requests[kFields] = {
    {WID_TECH_FIELD_1, UI_KEYBOARD_NUMBER, TEXT_ID_KEYBOARD_TITLE_NUMBER, 3,
     g_field_text[kFieldInput], UI_KEYBOARD_NO_UNIT, UI_KEYBOARD_NO_PREFIX,
     UI_KEYBOARD_NO_PREFIX_LAYOUT, 255.0, 0.0, nullptr},
    {WID_TECH_FIELD_1, UI_KEYBOARD_NUMBER, TEXT_ID_TECH_HIGH_TEMP_EXC, 6, g_field_text[kFieldTemp],
     kUnitDegC, UI_KEYBOARD_NO_PREFIX, UI_KEYBOARD_NO_PREFIX_LAYOUT, kTempMax, kTempMin, nullptr},
    {WID_TECH_FIELD_2, UI_KEYBOARD_NUMBER, TEXT_ID_TECH_HIGH_COND_EXC, 9, g_field_text[kFieldCond],
     kUnitSiemensCm, kPrefixMicro, UI_KEYBOARD_NO_PREFIX_LAYOUT, 0.999999, 0.0, nullptr},
};

std::uint16_t g_si_choices[] = {TEXT_ID_CHOICE_YES, TEXT_ID_CHOICE_NO};

// The selected channel index, or 255 when a special entry of the list is selected.
std::uint8_t Channel() {
    return UI_ScreenTechService_SelectedChannel();
}

ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id) {
    return UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
}

// A missing element or text buffer is ignored. After the copy the element's text id is reset to
// ITEM_TEXT_ID_UNSET.
void SetElementText(ElementWidget* element, const char16_t* text) {
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    GUI_CopyText16(element->text, ITEM_TEXT_UNITS, text);
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
}

// Narrow text is widened through a kTextBytes buffer, so text longer than that is cut there.
void SetElementText(ElementWidget* element, const char* text) {
    char16_t wide[kTextBytes] = {};
    GUI_WidenText(wide, std::size(wide), text);
    SetElementText(element, wide);
}

// The title: first text (the channel's short name, "Ain" or "Aout"), separator, page title.
void SetTitle(ScreenWidget* screen, std::uint16_t first, std::uint16_t title) {
    // Both a missing element and a missing text buffer leave the title unset.
    ElementWidget* element = AddElement(screen, WID_MSG_TITLE);
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    // A path of three texts: the first name, the separator and the page title.
    GUI_BuildTextPath(element->text, ITEM_TEXT_UNITS, {first, TEXT_ID_SEPARATOR, title});
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
}

void SetChannelTitle(ScreenWidget* screen, std::uint16_t title) {
    // The first part is the selected channel's short name from option list 6.
    SetTitle(screen, UI_OptionList_TextOf(kOptionListChannelShort, Channel()), title);
}

// kFactor lines take the narrow factor text. The others go through ValueText after optional
// scaling. Example: kNano with 2.5e-9 shows 2.5.
void ShowLine(ScreenWidget* screen, std::uint32_t id, float value, Show show) {
    ElementWidget* element = AddElement(screen, id);
    if (show == Show::kFactor) {
        char text[kTextBytes];
        UI_TechService_FactorText(value, text, sizeof text);
        SetElementText(element, text);
        return;
    }
    if (show == Show::kNano) {
        value *= 1e9f;
    } else if (show == Show::kValueTextZeroed && value > kZeroBand && value < 0.0f) {
        value = 0.0f;
    }
    char16_t text[kTextBytes];
    UI_TechService_ValueText(value, text, std::size(text));
    SetElementText(element, text);
}

template <std::size_t N>
void ShowLines(ScreenWidget* screen, const ValueLine (&lines)[N]) {
    // Refuses to compile a table with more lines than the page has value elements.
    static_assert(N <= TECH_VALUE_ELEMENTS);
    for (std::size_t k = 0; k < N; ++k) {
        // Line k reads sensor-info item lines[k].index of the selected channel and fills value
        // element k.
        const float value =
            APP_DATA_GetItem<float>(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, lines[k].index, Channel());
        ShowLine(screen, WID_TECH_VALUE_FIRST + static_cast<std::uint32_t>(k), value,
                 lines[k].show);
    }
}

// The value selects both the button's text and its action in the tech service screen's callbacks.
MenuItemWidget* AddButton(ScreenWidget* screen, std::uint32_t id, std::uint8_t value) {
    return GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id),
                          UI_ScreenTechService_OnItem, nullptr, UI_ScreenTechService_ItemText);
}

// Value 0xFF, no callbacks, an empty text and the hidden state: it fills a button place without
// offering any action.
void AddHiddenButton(ScreenWidget* screen) {
    MenuItemWidget* item =
        GUI_CreateItem(&screen->header, 0xFF, UI_Item_FindDescriptor(WID_TECH_MSG_HIDDEN), nullptr,
                       nullptr, nullptr);
    if (item->text_id != nullptr) {
        *item->text_id = TEXT_ID_EMPTY;
    }
    setup_rows::SetState(item->state, ITEM_STATE_HIDDEN);
}

// The value is the FieldValue that picks the buffer, the keyboard request and the stored target.
MenuItemWidget* AddField(ScreenWidget* screen, std::uint32_t id, std::uint8_t value) {
    return GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id),
                          UI_ScreenTechServicePage_FieldEdit, UI_ScreenTechServicePage_FieldResult,
                          UI_ScreenTechServicePage_FieldRefresh);
}

// Returns a reference into the service edit copy. The temperature field uses slot 0 and any other
// field slot 1. For channel 255 it hands out a static dummy, zeroed on every call, so writes
// through it are lost.
float& Limit(std::uint8_t field) {
    static float none = 0.0f;
    const std::uint8_t channel = Channel();
    if (channel >= APP_SETTINGS_CHANNELS) {
        none = 0.0f;
        return none;
    }
    return UiEditCopies.service.channel_values[channel][field == kFieldTemp ? 0 : 1];
}

// Stores the number in sensor byte item 34 of the selected channel. Values above 255 cannot arrive
// here because the parser clamps them.
void WriteInputNumber() {
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorInput, Channel(),
                                   static_cast<std::uint8_t>(TechServiceContext.input_number));
}

// Widgets without a screen are skipped.
void DrawScreenOf(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
}

}  // namespace

// ---- Texts ------------------------------------------------------------------------------------

std::size_t UI_TechService_FactorText(float value, char* out, std::size_t out_size) {
    // Both text helpers take the decimal count from the value. FactorText gives narrow text with
    // no field width. ValueText gives wide text held within ±kValueLimit.
    const std::uint8_t decimals = FMT_DecimalsForValue(4, 7, value);
    return APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, value, out, out_size);
}

std::size_t UI_TechService_ValueText(float value, char16_t* out, std::size_t out_units) {
    const std::uint8_t decimals = FMT_DecimalsForValue(4, 7, value);
    return FMT_ValueText(out, out_units, value, decimals, kValueLimit, -kValueLimit);
}

// Turns the float code into two texts. The hex text is the raw bit pattern, uppercased behind 0x
// with no leading zeros: 1.0f gives 0x3F800000 and 0.0f gives 0x0. The value text is scientific
// with five decimals: 1.0 gives 1.00000e+00. A text that does not fit stays empty.
void UI_TechService_CodeTexts(float code, char* hex, std::size_t hex_size, char* value,
                              std::size_t value_size) {
    if (hex != nullptr && hex_size > 0) {
        hex[0] = '\0';
        char digits[12] = {};
        const auto bits = std::bit_cast<std::uint32_t>(code);
        // The last byte of digits is kept back so the digit count never exceeds eleven.
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits - 1, bits, 16);
        // The digits plus "0x" plus the terminator must fit. Example: eight digits need an 11-byte
        // buffer.
        if (error == std::errc{} && static_cast<std::size_t>(end - digits) + 3 <= hex_size) {
            std::size_t n = 0;
            hex[n++] = '0';
            hex[n++] = 'x';
            for (const char* c = digits; c != end; ++c) {
                // Only the letters a to f change; the digits pass unchanged.
                hex[n++] = static_cast<char>(*c >= 'a' ? *c - 'a' + 'A' : *c);
            }
            hex[n] = '\0';
        }
    }
    if (value != nullptr && value_size > 0) {
        value[0] = '\0';
        // to_chars writes at least two exponent digits, as the C library does here.
        const auto [end, error] =
            std::to_chars(value, value + value_size - 1, static_cast<double>(code),
                          std::chars_format::scientific, 5);
        if (error == std::errc{}) {
            *end = '\0';
        }
    }
}

// Rejects a null output, unparsable text and NaN. Otherwise the value is formatted with zero
// decimals, read back and clamped to 0..255. Example: 300 gives 255 and -5 gives 0.
bool UI_TechService_ParseInputNumber(const char16_t* text, std::uint16_t* out) {
    float parsed = 0.0f;
    if (out == nullptr || !setup_rows::ParseNumber(text, &parsed) || std::isnan(parsed)) {
        return false;
    }
    char rounded[kTextBytes];
    if (APP_FORMAT_FixedDouble(static_cast<double>(parsed), 0, rounded, sizeof rounded) == 0) {
        return false;
    }
    double whole = 0.0;
    std::from_chars(rounded, rounded + std::strlen(rounded), whole);
    *out = static_cast<std::uint16_t>(std::clamp(whole, 0.0, 255.0));
    return true;
}

std::size_t UI_TechService_CalDateText(std::uint16_t day, std::uint16_t minutes, char* out,
                                       std::size_t out_size) {
    // When the day number does not convert, the output is "-----", or nothing with a return of 0
    // if the buffer is shorter than 6 bytes.
    DateTime date{};
    if (APP_CLOCK_DayNumberToDate(day, &date) == 0) {
        if (out == nullptr || out_size < sizeof kNoDate) {
            return 0;
        }
        std::memcpy(out, kNoDate, sizeof kNoDate);
        return sizeof kNoDate - 1;
    }
    // The hour is capped at 23. Example: 90 minutes gives 01:30, but 1500 minutes gives hour 23
    // with minute 0, not 25:00.
    date.hour = static_cast<std::uint8_t>(std::min(minutes / 60, 23));
    date.minute = static_cast<std::uint8_t>(minutes % 60);
    date.second = 0;
    return APP_CLOCK_FormatDateTime(APP_CLOCK_FORMAT_DD_MMM_YYYY_HHMM, out, out_size, &date);
}

// ---- Build callbacks --------------------------------------------------------------------------

void UI_ScreenTechServicePage_ElecFactors(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleElecFactors);
    ShowLines(screen, kElecFactors);
}

void UI_ScreenTechServicePage_ElecCalInfo(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleElecFactors);
    ShowLines(screen, kElecCalInfo);
    const std::uint8_t channel = Channel();
    char text[kTextBytes];
    const auto cycles =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kSensorCycles, channel);
    // The 16-bit count is shown through the float formatter with zero decimals.
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 0, static_cast<float>(cycles), text, sizeof text);
    SetElementText(AddElement(screen, WID_TECH_VALUE_FIRST + 2), text);
    const auto day =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kSensorDay, channel);
    const auto minutes =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kSensorMinutes, channel);
    UI_TechService_CalDateText(day, minutes, text, sizeof text);
    SetElementText(AddElement(screen, WID_TECH_VALUE_FIRST + 3), text);
}

void UI_ScreenTechServicePage_InputNumber(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleServiceCode);
    AddField(screen, WID_TECH_FIELD_1, kFieldInput);
}

// Raising UiSaveWaitFlag marks the read as running. The release callback clears it if the window
// closes first.
void UI_ScreenTechServicePage_Wait(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleServiceCode);
    setup_rows::ShowLabel(AddElement(screen, WID_MSG_TEXT), TEXT_ID_PLEASE_WAIT);
    UiSaveWaitFlag = 1;
}

void UI_ScreenTechServicePage_TimeOut(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleServiceCode);
    // No wording of its own: the message the wait showed stays.
    setup_rows::ShowLabel(AddElement(screen, WID_MSG_TEXT), TEXT_ID_PLEASE_WAIT);
}

// Shows the code read into sensor item 33 as its hex bit pattern and its scientific value.
void UI_ScreenTechServicePage_ServiceCode(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleServiceCode);
    const float code =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSensorCode, Channel());
    char hex[kTextBytes];
    char value[kTextBytes];
    UI_TechService_CodeTexts(code, hex, sizeof hex, value, sizeof value);
    SetElementText(AddElement(screen, WID_TECH_VALUE_FIRST), hex);
    SetElementText(AddElement(screen, WID_TECH_VALUE_FIRST + 1), value);
    // The texts stay on the page only: the local copies are wiped.
    std::memset(hex, 0, sizeof hex);
    std::memset(value, 0, sizeof value);
}

void UI_ScreenTechServicePage_ResistanceFactors(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleMeterFactors);
    ShowLines(screen, kResistance);
}

void UI_ScreenTechServicePage_InputFactors(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleMeterFactors);
    ShowLines(screen, kInputs);
}

void UI_ScreenTechServicePage_TempFactors(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleMeterFactors);
    ShowLines(screen, kTemperature);
}

void UI_ScreenTechServicePage_AinFactors(ScreenWidget* screen) {
    SetTitle(screen, TEXT_ID_SERVICE_AIN, kTitleMeterFactors);
    // Calibration record 0, or the factory values when none is returned.
    const AinCalRecord* record = APP_AIN_GetCalibration(0);
    const AinCalRecord cal = record != nullptr ? *record : APP_AIN_FACTORY_CAL;
    ShowLine(screen, WID_TECH_VALUE_FIRST, cal.gain, Show::kFactor);
    ShowLine(screen, WID_TECH_VALUE_FIRST + 1, cal.offset, Show::kFactor);
}

void UI_ScreenTechServicePage_AoutFactors(ScreenWidget* screen) {
    SetTitle(screen, TEXT_ID_AOUT_LABEL_OUTPUT, kTitleMeterFactors);
    // Output k fills slots 2k and 2k+1, so each output takes two value elements.
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        const AoutCalRecord* record = APP_AOUT_GetCalibration(output, 0);
        const AoutCalRecord cal = record != nullptr ? *record : APP_AOUT_FACTORY_CAL;
        // The gain is shown relative to the factory slope. Example: a gain equal to
        // kAoutNominalSlope shows 1, and twice that shows 2.
        const auto slope = static_cast<float>(static_cast<double>(cal.gain) / kAoutNominalSlope);
        ShowLine(screen, WID_TECH_VALUE_FIRST + 2u * output, slope, Show::kFactor);
        ShowLine(screen, WID_TECH_VALUE_FIRST + 2u * output + 1, cal.offset, Show::kFactor);
    }
}

// Both fields edit the selected channel's limits in the edit copy. Nothing is applied until the
// screen's Yes.
void UI_ScreenTechServicePage_ExcursionLimits(ScreenWidget* screen) {
    SetChannelTitle(screen, kTitleExcursion);
    AddField(screen, WID_TECH_FIELD_1, kFieldTemp);
    AddField(screen, WID_TECH_FIELD_2, kFieldCond);
}

void UI_ScreenTechServicePage_SiUnits(ScreenWidget* screen) {
    // The item's value is not used. Its text and choice come from the edit copy's si_units_mode.
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(WID_TECH_FIELD_1),
                   UI_ScreenTechServicePage_SiOpen, UI_ScreenTechServicePage_SiResult,
                   UI_ScreenTechServicePage_SiRefresh);
    UI_ScreenTechServicePage_BackKey(screen);
}

// ---- Actions ----------------------------------------------------------------------------------

void UI_ScreenTechServicePage_BackKey(ScreenWidget* screen) {
    // A plain back key handled by UI_Item_OnBack, with no value or text callback.
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(WID_TECH_PAGE_BACK), UI_Item_OnBack,
                   nullptr, nullptr);
}

// Question icon, Cancel on the left and Next on the next position.
void UI_ScreenTechServicePage_InputActions(ScreenWidget* screen) {
    UI_MessageBox_SetIcon(kIconQuestion);
    AddButton(screen, WID_TECH_MSG_LEFT, kButtonCancel);
    AddButton(screen, WID_TECH_MSG_NEXT, kButtonNext);
}

// Icon only, with no buttons. The page leaves this row only through the read's events.
void UI_ScreenTechServicePage_WaitActions(ScreenWidget* /*screen*/) {
    UI_MessageBox_SetIcon(kIconWait);
}

// Exit and Back, with the hidden placeholder in the third position.
void UI_ScreenTechServicePage_TimeOutActions(ScreenWidget* screen) {
    UI_MessageBox_SetIcon(kIconDone);
    AddButton(screen, WID_TECH_MSG_LEFT, kButtonExit);
    AddButton(screen, WID_TECH_MSG_RIGHT, kButtonBack);
    AddHiddenButton(screen);
}

void UI_ScreenTechServicePage_ResultActions(ScreenWidget* screen) {
    UI_MessageBox_SetIcon(kIconDone);
    AddButton(screen, WID_TECH_MSG_LEFT, kButtonDone);
    AddButton(screen, WID_TECH_MSG_RIGHT, kButtonBack);
    AddHiddenButton(screen);
}

// ---- Number fields ----------------------------------------------------------------------------

std::uint32_t UI_ScreenTechServicePage_FieldRefresh(MenuItemWidget* item) {
    // The input field is written to sensor item 34 on every refresh, not only after an edit. For a
    // limit, NaN becomes the low bound and other values are clamped and stored back into the edit
    // copy. Example: a temperature of 250 becomes 200.00. Other values return without showing
    // anything.
    char text[kTextBytes] = {};
    switch (item->value) {
        case kFieldInput:
            APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 0,
                                  static_cast<float>(TechServiceContext.input_number), text,
                                  sizeof text);
            WriteInputNumber();
            break;
        case kFieldTemp:
        case kFieldCond: {
            const auto field = static_cast<std::uint8_t>(item->value);
            float& limit = Limit(field);
            const float low = field == kFieldTemp ? kTempMin : kCondMin;
            const float high = field == kFieldTemp ? kTempMax : kCondMax;
            limit = std::isnan(limit) ? low : std::clamp(limit, low, high);
            APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, 2, limit, text, sizeof text);
            break;
        }
        default:
            return 1;
    }
    setup_rows::ShowPlain(item, text);
    setup_rows::SetState(item->state, ITEM_STATE_SHOWN);
    return 1;
}

std::uint32_t UI_ScreenTechServicePage_FieldEdit(MenuItemWidget* item) {
    // Field values outside the three known fields are ignored.
    if (item->value >= kFields) {
        return 1;
    }
    const auto field = static_cast<std::uint8_t>(item->value);
    KeyboardRequest& request = g_field_requests[field];
    // The shown text seeds the keyboard's buffer, and the item id tells the keyboard which item
    // gets the result.
    GUI_CopyText16(g_field_text[field], std::size(g_field_text[field]),
                   item->text != nullptr ? item->text : u"");
    request.item = item->header.id;
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0,
                      setup_rows::RequestHandle(&request, &g_field_handles[field])});
    return 1;
}

std::uint32_t UI_ScreenTechServicePage_FieldResult(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // Other events, and items that are not number fields, go to the normal item handler.
    if (event->code != EVT_SET_VALUE || item->value >= kFields) {
        return GUI_ItemHandler(widget, event);
    }
    const auto field = static_cast<std::uint8_t>(item->value);
    if (field == kFieldInput) {
        std::uint16_t number = 0;
        // A rejected text leaves the number unchanged. The refresh below then shows the old value
        // again.
        if (UI_TechService_ParseInputNumber(g_field_text[field], &number)) {
            TechServiceContext.input_number = number;
            WriteInputNumber();
        }
    } else {
        float value = 0.0f;
        if (setup_rows::ParseNumber(g_field_text[field], &value)) {
            // Stored as typed. The refresh right after clamps it into the field's range.
            Limit(field) = value;
        }
    }
    UI_ScreenTechServicePage_FieldRefresh(item);
    DrawScreenOf(widget);
    return 1;
}

// ---- SI units field ---------------------------------------------------------------------------

std::uint32_t UI_ScreenTechServicePage_SiRefresh(MenuItemWidget* item) {
    // Shows the text of option list 11 at the edit copy's mode value.
    setup_rows::ShowText(
        item, UI_OptionList_TextOf(kOptionListNoYes, UiEditCopies.service.si_units_mode), 1);
    return 1;
}

std::uint32_t UI_ScreenTechServicePage_SiOpen(MenuItemWidget* item) {
    return setup_rows::OpenChoices(item, g_si_choices,
                                   static_cast<std::uint8_t>(std::size(g_si_choices)));
}

std::uint32_t UI_ScreenTechServicePage_SiResult(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // Only a value addressed to this item is taken here.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // Only a new choice that is Yes or No changes the mode. Repeating the shown choice or any
    // other text is consumed without effect.
    if (text != setup_rows::ShownText(item) &&
        (text == TEXT_ID_CHOICE_YES || text == TEXT_ID_CHOICE_NO)) {
        UiEditCopies.service.si_units_mode = text == TEXT_ID_CHOICE_YES ? 1 : 0;
        setup_rows::ShowText(item, text, 1);
        DrawScreenOf(widget);
    }
    return 1;
}
