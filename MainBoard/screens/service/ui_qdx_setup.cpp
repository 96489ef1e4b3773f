/*
 * Backs the set-up sub-page rows with three kinds of row over the edit copy of QdxSetupChannel:
 * number rows, No/Yes rows and the two DLI rows, each with a refresh, an open and a store
 * callback. A number row's value indexes kFields, which ties its code to one record field by
 * member pointer, a keyboard descriptor and a range. Editing fills a KeyboardRequestTable row
 * whose value points at the code's g_entry buffer, and the later EVT_SET_VALUE parses that buffer
 * back into the field. No/Yes rows map their code through kChoiceTargets to a reset request byte
 * or to p222/p224, and open the screen's drop-down after filling ChoiceList.
 */
#include "ui_qdx_setup.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>

#include "app_format.h"
#include "app_queue.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_main.h"

std::uint8_t QdxResetFlags[APP_SETTINGS_CHANNELS][QDX_RESET_REQUESTS];
std::uint8_t QdxSetupChannel = 0;
std::uint8_t QdxSetupPageNumber = 1;

namespace {

using M = QdxSetupRecord;

// Keyboard titles, and the option list 1 codes of the keyboard's units.
constexpr std::uint16_t kTitleTtm = TEXT_ID_QDX_TTM_INITIAL;
constexpr std::uint16_t kTitleAct = TEXT_ID_QDX_ACT_INITIAL;
constexpr std::uint16_t kTitleCycles = TEXT_ID_QDX_MAX_CYCLES;
constexpr std::uint16_t kTitleConcMax = TEXT_ID_QDX_CONC_MAX;
constexpr std::uint16_t kTitleConcMin = TEXT_ID_QDX_CONC_MIN;
constexpr std::uint16_t kTitleTemp = TEXT_ID_CONC_TEMP;
constexpr std::uint16_t kTitleInterval = TEXT_ID_QDX_CAL_INTERVAL;
constexpr std::uint16_t kTitleCycleTime = TEXT_ID_QDX_CYCLE_TIME;
constexpr std::uint16_t kTitleDuration = TEXT_ID_QDX_DURATION;
constexpr std::uint8_t kDays = 124;
constexpr std::uint8_t kCelsius = 7;
constexpr std::uint8_t kMinutes = 137;
constexpr std::uint8_t kPpb = 138;
constexpr std::uint8_t kNoUnit = UI_KEYBOARD_NO_UNIT;

// The rows the keyboard results go to (row positions 1-4 of a sub-page).
constexpr std::uint32_t kRow1 = 12463;
constexpr std::uint32_t kRow2 = 12464;
constexpr std::uint32_t kRow3 = 12465;
constexpr std::uint32_t kRow4 = 12466;

// Temperature pairs and the SAN concentrations: the field's limit follows its partner.
enum class Pair : std::uint8_t { kNone, kCipLow, kSipHigh, kConcMax, kConcMin };
// The step and thresholds of UI_QdxField_Range. With SIP at 95 a CIP field gets maximum 94.99.
// With CIP at 92 a SIP field gets minimum 92.01. A partner beyond its threshold leaves the fixed
// range as it is.
constexpr double kPairStep = 0.01;
constexpr double kCipMaximum = 100.0;
constexpr double kSipMinimum = 90.0;

// Selects which of FieldRow's member pointers is set; kNone marks a code with no field, which
// FieldOf rejects.
enum class Width : std::uint8_t { kNone, kByte, kU16, kU32, kFloat };

// One number row. Only the member pointer that matches width is non-null, and all are null for
// kNone, so FieldValue and the stores switch on width before dereferencing.
struct FieldRow {
    std::uint8_t code;
    Width width;
    std::uint8_t M::*byte_field;
    std::uint16_t M::*u16_field;
    std::uint32_t M::*u32_field;
    float M::*float_field;
    std::uint8_t decimals;
    std::uint8_t descriptor;  // KeyboardRequestTable row
    std::uint32_t item;       // the row the keyboard's result goes to
    std::uint16_t title;
    std::uint8_t characters;
    std::uint8_t unit;  // option list 1 code, kNoUnit none
    double minimum;
    double maximum;
    Pair pair;
    std::uint8_t partner;  // the code of the paired field
};

// A keyboard layout shared by several codes. Its descriptor picks the KeyboardRequestTable row, so
// codes sharing a Keyboard (kTtm serves codes 0, 10, 39 and 50) rewrite the same request row each
// time one of them opens.
struct Keyboard {
    std::uint8_t descriptor;
    std::uint32_t item;
    std::uint16_t title;
    std::uint8_t characters;
    std::uint8_t unit;
};
// kCycles and kCycles5 differ only in entry length: 3 characters against 5 for the 0-65535 fields.
// kAct3 and kAct4 differ in the same way.
constexpr Keyboard kTtm{61, kRow1, kTitleTtm, 6, kDays};
constexpr Keyboard kAct{62, kRow3, kTitleAct, 5, kDays};
constexpr Keyboard kCycles{63, kRow1, kTitleCycles, 3, kNoUnit};
constexpr Keyboard kCycles5{63, kRow1, kTitleCycles, 5, kNoUnit};
constexpr Keyboard kTemp{64, kRow2, kTitleTemp, 3, kCelsius};
constexpr Keyboard kAutoclave{65, kRow1, kTitleCycles, 3, kNoUnit};
constexpr Keyboard kInterval{69, kRow1, kTitleInterval, 6, kDays};
constexpr Keyboard kAct3{94, kRow2, kTitleAct, 3, kDays};
constexpr Keyboard kAct4{94, kRow2, kTitleAct, 4, kDays};
constexpr Keyboard kConcMax{95, kRow2, kTitleConcMax, 4, kPpb};
constexpr Keyboard kConcMin{96, kRow3, kTitleConcMin, 4, kPpb};
constexpr Keyboard kCycleTime{97, kRow4, kTitleCycleTime, 3, kMinutes};
constexpr Keyboard kDuration{183, kRow3, kTitleDuration, 3, kMinutes};
constexpr Keyboard kActRow1{184, kRow1, kTitleAct, 5, kDays};

// Copies the keyboard's five values and leaves every member pointer null. The F overloads then set
// the one pointer their field type selects, so overload resolution on the member pointer's type
// fixes the width.
constexpr FieldRow Row(std::uint8_t code, Width width, std::uint8_t decimals, const Keyboard& k,
                       double minimum, double maximum, Pair pair, std::uint8_t partner) {
    return FieldRow{.code = code,
                    .width = width,
                    .byte_field = nullptr,
                    .u16_field = nullptr,
                    .u32_field = nullptr,
                    .float_field = nullptr,
                    .decimals = decimals,
                    .descriptor = k.descriptor,
                    .item = k.item,
                    .title = k.title,
                    .characters = k.characters,
                    .unit = k.unit,
                    .minimum = minimum,
                    .maximum = maximum,
                    .pair = pair,
                    .partner = partner};
}
// Only the float and u16 overloads accept a pair. Only a float row carries decimals; integer rows
// always format with 0.
constexpr FieldRow F(std::uint8_t code, float M::*field, std::uint8_t decimals, const Keyboard& k,
                     double minimum, double maximum, Pair pair = Pair::kNone,
                     std::uint8_t partner = 0) {
    FieldRow row = Row(code, Width::kFloat, decimals, k, minimum, maximum, pair, partner);
    row.float_field = field;
    return row;
}
constexpr FieldRow F(std::uint8_t code, std::uint16_t M::*field, const Keyboard& k, double minimum,
                     double maximum, Pair pair = Pair::kNone, std::uint8_t partner = 0) {
    FieldRow row = Row(code, Width::kU16, 0, k, minimum, maximum, pair, partner);
    row.u16_field = field;
    return row;
}
constexpr FieldRow F(std::uint8_t code, std::uint8_t M::*field, const Keyboard& k, double minimum,
                     double maximum) {
    FieldRow row = Row(code, Width::kByte, 0, k, minimum, maximum, Pair::kNone, 0);
    row.byte_field = field;
    return row;
}
constexpr FieldRow F(std::uint8_t code, std::uint32_t M::*field, const Keyboard& k, double minimum,
                     double maximum) {
    FieldRow row = Row(code, Width::kU32, 0, k, minimum, maximum, Pair::kNone, 0);
    row.u32_field = field;
    return row;
}
// A code without a field: a default Keyboard, a zero range and no pointer, so FieldOf and
// UI_QdxField_Range refuse it.
constexpr FieldRow Empty(std::uint8_t code) {
    return Row(code, Width::kNone, 0, Keyboard{}, 0.0, 0.0, Pair::kNone, 0);
}

// Indexed by code. Paired codes name each other (3/5, 13/15, 23/25, 28/30, 37/38, 42/43, 48/49),
// so one bound follows the partner's current value. Codes 1 and 9 edit the same field p135 through
// different keyboard rows (row 3 and row 1).
constexpr FieldRow kFields[] = {
    F(0, &M::p134, 1, kTtm, 0, 400),
    F(1, &M::p135, 1, kAct, 0, 170),
    F(2, &M::p129, kCycles, 0, 254),
    F(3, &M::p130, 0, kTemp, 30, 100, Pair::kCipLow, 5),
    F(4, &M::p131, kCycles, 0, 254),
    F(5, &M::p132, 0, kTemp, 90, 150, Pair::kSipHigh, 3),
    F(6, &M::p133, kAutoclave, 0, 254),
    F(7, &M::p142, kDuration, 5, 120),
    F(8, &M::p143, kDuration, 5, 120),
    F(9, &M::p135, 1, kActRow1, 0, 170),
    F(10, &M::p280, 1, kTtm, 0, 1000),
    F(11, &M::p281, 1, kAct, 0, 170),
    F(12, &M::p275, kCycles, 0, 254),
    F(13, &M::p276, 0, kTemp, 30, 100, Pair::kCipLow, 15),
    F(14, &M::p277, kCycles, 0, 254),
    F(15, &M::p278, 0, kTemp, 90, 150, Pair::kSipHigh, 13),
    F(16, &M::p279, kAutoclave, 0, 254),
    F(17, &M::p282, kDuration, 5, 120),
    F(18, &M::p283, kDuration, 5, 120),
    Empty(19),
    Empty(20),
    Empty(21),
    F(22, &M::p215, kCycles5, 0, 65535),
    F(23, &M::p216, 0, kTemp, 30, 100, Pair::kCipLow, 25),
    F(24, &M::p217, kCycles5, 0, 65535),
    F(25, &M::p218, 0, kTemp, 90, 130, Pair::kSipHigh, 23),
    F(26, &M::p225, kInterval, 0, 65535),
    F(27, &M::p226, kCycles, 0, 254),
    F(28, &M::p227, 0, kTemp, 30, 100, Pair::kCipLow, 30),
    F(29, &M::p228, kCycles, 0, 254),
    F(30, &M::p229, 0, kTemp, 90, 150, Pair::kSipHigh, 28),
    F(31, &M::p230, kDuration, 5, 120),
    F(32, &M::p231, kDuration, 5, 120),
    F(33, &M::p123, 0, kAct3, 0, 170),
    F(34, &M::p118, kCycles, 0, 254),
    F(35, &M::p119, kCycles, 0, 254),
    F(36, &M::p122, kAutoclave, 0, 254),
    F(37, &M::p120, 0, kTemp, 30, 100, Pair::kCipLow, 38),
    F(38, &M::p121, 0, kTemp, 90, 130, Pair::kSipHigh, 37),
    F(39, &M::p285, 1, kTtm, 0, 1000),
    F(40, &M::p286, 1, kAct, 0, 170),
    F(41, &M::p284, kCycles, 0, 254),
    F(42, &M::p290, kConcMax, 0, 1020, Pair::kConcMax, 43),
    F(43, &M::p291, kConcMin, 0, 1020, Pair::kConcMin, 42),
    F(44, &M::p292, kCycleTime, 0, 510),
    F(45, &M::p96, kAct4, 0, 175),
    F(46, &M::p97, kCycles, 0, 254),
    F(47, &M::p98, kCycles, 0, 254),
    F(48, &M::p99, 0, kTemp, 30, 100, Pair::kCipLow, 49),
    F(49, &M::p100, 0, kTemp, 90, 130, Pair::kSipHigh, 48),
    F(50, &M::p127, kTtm, 0, 1825),
};
static_assert(std::size(kFields) == QDX_FIELD_CODES);
// FieldOf and UI_QdxField_Range index kFields by code directly. This compile-time check keeps each
// entry at the index of its own code.
constexpr bool CodesInOrder() {
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        if (kFields[i].code != i) {
            return false;
        }
    }
    return true;
}
static_assert(CodesInOrder());

// No/Yes codes: the reset request each one answers; p222 and p224 for codes 10 and 12.
constexpr std::uint8_t kNoRequest = 0xFF;
// Both sentinels lie above the 27 reset request indices, so ChoiceByte's switch cannot mistake
// them for a request.
constexpr std::uint8_t kHighTemperatureReset = 0xFE;
constexpr std::uint8_t kHighConductivityReset = 0xFD;
// Indexed by No/Yes code. For example, code 4 answers request 2 and code 15 answers request 4.
// Request 1 appears in no entry; the DLI stress row owns it.
constexpr std::uint8_t kChoiceTargets[] = {
    0,
    kNoRequest,
    kNoRequest,
    3,
    2,
    7,
    8,
    11,
    13,
    14,
    kHighTemperatureReset,
    kNoRequest,
    kHighConductivityReset,
    15,
    16,
    4,
    9,
    10,
    12,
    17,
    6,
    5,
    18,
    19,
    20,
    21,
    24,
    22,
    23,
    25,
    26,
};
// One entry per No/Yes code, 0-30.
static_assert(std::size(kChoiceTargets) == 31);

// Index 0 is No and index 1 is Yes, so a stored answer byte doubles as the drop-down index.
constexpr std::uint16_t kNoYes[] = {1317, 1316};
constexpr std::uint16_t kStressLevels[] = {1485, 1719, 1484};  // Low, Medium, High
constexpr std::uint16_t kOffOn[] = {1487, 1486};
// The reset request that holds the stress level, and the item values of the two DLI rows.
constexpr std::uint8_t kDliStressRequest = 1;
constexpr std::uint8_t kDliRowStress = 1;
constexpr std::uint8_t kDliRowLearning = 2;

// The keyboard's entry text per field code; the request's value points here while it is open.
constexpr std::size_t kEntryUnits = 16;
char16_t g_entry[QDX_FIELD_CODES][kEntryUnits];
// A cached handle per code for its keyboard request. UI_QdxField_Edit makes a new handle only when
// the cached one no longer resolves to the request's address.
std::uint32_t g_handles[QDX_FIELD_CODES];

const FieldRow* FieldOf(const MenuItemWidget* item);
QdxSetupRecord& Record();
double FieldValue(const FieldRow& row, const QdxSetupRecord& record);
void StoreInteger(const FieldRow& row, QdxSetupRecord& record, double value);
bool LeadingNumber(const char* text, double* value);
void Redraw(WidgetHeader* widget);
void ShowText(MenuItemWidget* item, std::uint16_t text_id);
void OpenDropDown(MenuItemWidget* item, const std::uint16_t* texts, std::uint8_t count,
                  std::uint8_t selected);
std::uint8_t* ChoiceByte(std::uint8_t code);

}  // namespace

// ---- Number rows -------------------------------------------------------------------------------

bool UI_QdxField_Range(std::uint8_t code, double* minimum, double* maximum) {
    // Rejects a code past the table, an Empty row and null outputs before writing anything, so on
    // false both outputs keep their previous values.
    if (code >= QDX_FIELD_CODES || kFields[code].width == Width::kNone || minimum == nullptr ||
        maximum == nullptr) {
        return false;
    }
    const FieldRow& row = kFields[code];
    const QdxSetupRecord& record = Record();
    *minimum = row.minimum;
    *maximum = row.maximum;
    // Read for every row; an unpaired row has partner 0 and ignores the value in the switch.
    const double partner = FieldValue(kFields[row.partner], record);
    switch (row.pair) {
        case Pair::kCipLow:
            // Example: CIP code 3 with SIP code 5 at 95 gets 30 to 94.99. With SIP at 120 the
            // partner is above 100 and the range stays 30 to 100.
            if (partner <= kCipMaximum) {
                *maximum = partner - kPairStep;
            }
            break;
        case Pair::kSipHigh:
            // Example: SIP code 5 with CIP code 3 at 92 gets 92.01 to 150. With CIP at 60 it stays
            // 90 to 150.
            if (partner >= kSipMinimum) {
                *minimum = partner + kPairStep;
            }
            break;
        // The SAN pair bounds inclusively with no step: the maximum concentration (42) may not go
        // below the minimum (43), nor the minimum above the maximum.
        case Pair::kConcMax:
            *minimum = partner;
            break;
        case Pair::kConcMin:
            *maximum = partner;
            break;
        case Pair::kNone:
            break;
    }
    return true;
}

std::uint32_t UI_QdxField_Refresh(MenuItemWidget* item) {
    const FieldRow* row = FieldOf(item);
    if (row == nullptr) {
        return 1;
    }
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
    QdxSetupRecord& record = Record();
    char text[48];
    // A formatting failure leaves an empty text. LeadingNumber then rejects it, so the field keeps
    // its value.
    if (APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, row->decimals,
                              static_cast<float>(FieldValue(*row, record)), text,
                              sizeof text) == 0) {
        text[0] = '\0';
    }
    if (item->text_id != nullptr) {
        *item->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (item->text != nullptr) {
        GUI_WidenText(item->text, ITEM_TEXT_UNITS, text);
    }
    double shown = 0.0;
    // Writing the printed text back keeps a float field equal to what the row shows, so a later
    // save sends the shown value. Integer fields print every digit exactly and need no write-back.
    if (row->width == Width::kFloat && LeadingNumber(text, &shown)) {
        record.*row->float_field = static_cast<float>(shown);
    }
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_QdxField_Edit(MenuItemWidget* item) {
    const FieldRow* row = FieldOf(item);
    if (row == nullptr) {
        return 1;
    }
    KeyboardRequest& request = KeyboardRequestTable[row->descriptor];
    // The entry starts as the row's current text, so the keyboard opens on the shown value. An
    // item without text starts empty.
    char16_t* entry = g_entry[row->code];
    GUI_CopyText16(entry, kEntryUnits, item->text != nullptr ? item->text : u"");
    request.item = row->item;
    request.kind = UI_KEYBOARD_NUMBER;
    request.title = row->title;
    request.max_length = row->characters;
    request.value = entry;
    request.unit = row->unit;
    request.prefix = UNIT_PREFIX_NONE;
    request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    request.check = nullptr;
    // The range is taken at open time, so a paired field is bounded by its partner as it stands
    // now. The false case cannot occur here because FieldOf has already checked the code.
    UI_QdxField_Range(row->code, &request.minimum, &request.maximum);
    const auto address = reinterpret_cast<std::uintptr_t>(&request);
    // Several codes share a descriptor and so the same request address. The cached handle is
    // reused while it still resolves to that address.
    if (UI_Handle_Resolve(g_handles[row->code]) != address) {
        g_handles[row->code] = UI_Handle_Make(address);
    }
    APP_QUEUE_TryPut(&GuiEventQueue,
                     AppEvent{EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, g_handles[row->code]});
    return 1;
}

std::uint32_t UI_QdxField_Store(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // Only EVT_SET_VALUE on a number row is handled here. Any other event, or an item whose code
    // has no field, goes to the default handler.
    const FieldRow* row = event->code == EVT_SET_VALUE ? FieldOf(item) : nullptr;
    if (row == nullptr) {
        return GUI_ItemHandler(widget, event);
    }
    const char16_t* entry = g_entry[row->code];
    if (item->text != nullptr) {
        GUI_CopyText16(item->text, ITEM_TEXT_UNITS, entry);
    }
    // The entry is narrowed to its low bytes. At most 15 units are copied, so the zero fill keeps
    // ascii terminated.
    char ascii[kEntryUnits] = {};
    for (std::size_t i = 0; i + 1 < kEntryUnits && entry[i] != 0; ++i) {
        ascii[i] = static_cast<char>(entry[i] & 0xFF);
    }
    double value = 0.0;
    // Text without a leading number, such as an empty entry or "+5", stores 0; "12.5 d" stores
    // 12.5.
    if (!LeadingNumber(ascii, &value)) {
        value = 0.0;
    }
    QdxSetupRecord& record = Record();
    if (row->width == Width::kFloat) {
        record.*row->float_field = static_cast<float>(value);
    } else {
        StoreInteger(*row, record, value);
    }
    // Refresh rounds a float field to its decimals and rewrites the row's text from the stored
    // value, replacing the raw entry copied above.
    UI_QdxField_Refresh(item);
    Redraw(widget);
    return 1;
}

// ---- No/Yes rows -------------------------------------------------------------------------------

std::uint32_t UI_QdxChoice_Refresh(MenuItemWidget* item) {
    // Codes 1, 2 and 11, and any code above 30, have no answer byte; their row is left as it is.
    const std::uint8_t* answer = ChoiceByte(static_cast<std::uint8_t>(item->value));
    if (answer == nullptr) {
        return 1;
    }
    // An answer byte other than 0 or 1 shows No.
    ShowText(item, kNoYes[*answer < std::size(kNoYes) ? *answer : 0]);
    return 1;
}

std::uint32_t UI_QdxChoice_Open(MenuItemWidget* item) {
    const std::uint8_t* answer = ChoiceByte(static_cast<std::uint8_t>(item->value));
    if (answer != nullptr) {
        OpenDropDown(item, kNoYes, std::size(kNoYes), *answer);
    }
    return 1;
}

std::uint32_t UI_QdxChoice_Store(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    std::uint8_t* answer = ChoiceByte(static_cast<std::uint8_t>(item->value));
    if (event->code != EVT_SET_VALUE || answer == nullptr) {
        return GUI_ItemHandler(widget, event);
    }
    // argument2 is the chosen text id and argument3 its index. An unchanged text, or an index
    // above 1, leaves the answer as it was.
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const bool changed = item->text_id == nullptr || *item->text_id != text;
    if (changed && event->argument3 < std::size(kNoYes)) {
        ShowText(item, text);
        *answer = static_cast<std::uint8_t>(event->argument3);
    }
    Redraw(widget);
    return 1;
}

// ---- DLI rows ----------------------------------------------------------------------------------

std::uint32_t UI_QdxDliChoice_Refresh(MenuItemWidget* item) {
    QdxSetupRecord& record = Record();
    if (item->value == kDliRowStress) {
        // Every refresh copies request 1 into p136, so the record follows the request after it is
        // cleared on entry. A level above 2 is still copied but shows Low.
        const std::uint8_t level = QdxResetFlags[QdxSetupChannel][kDliStressRequest];
        record.p136 = level;
        ShowText(item, kStressLevels[level < std::size(kStressLevels) ? level : 0]);
    } else if (item->value == kDliRowLearning) {
        // A p141 above 1 shows Off.
        ShowText(item, kOffOn[record.p141 < std::size(kOffOn) ? record.p141 : 0]);
    }
    return 1;
}

std::uint32_t UI_QdxDliChoice_Open(MenuItemWidget* item) {
    if (item->value == kDliRowStress) {
        OpenDropDown(item, kStressLevels, std::size(kStressLevels),
                     QdxResetFlags[QdxSetupChannel][kDliStressRequest]);
    } else if (item->value == kDliRowLearning) {
        OpenDropDown(item, kOffOn, std::size(kOffOn), Record().p141);
    }
    return 1;
}

std::uint32_t UI_QdxDliChoice_Store(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const bool row_known = item->value == kDliRowStress || item->value == kDliRowLearning;
    if (event->code != EVT_SET_VALUE || !row_known) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const auto index = static_cast<std::uint8_t>(event->argument3);
    // Valid indices are 0-2 on the stress row and 0-1 on the learning row; anything else is
    // ignored below.
    const std::size_t count =
        item->value == kDliRowStress ? std::size(kStressLevels) : std::size(kOffOn);
    const bool changed = item->text_id == nullptr || *item->text_id != text;
    if (changed && event->argument3 < count) {
        if (item->value == kDliRowStress) {
            // The level goes to both p136 and request 1, because the next refresh copies the
            // request over p136 and would otherwise undo the choice.
            Record().p136 = index;
            QdxResetFlags[QdxSetupChannel][kDliStressRequest] = index;
        } else {
            Record().p141 = index;
        }
        ShowText(item, text);
    }
    Redraw(widget);
    return 1;
}

namespace {

const FieldRow* FieldOf(const MenuItemWidget* item) {
    // The row's value is its code; a null item, a code above 50 or an Empty code has no field.
    if (item == nullptr || item->value >= QDX_FIELD_CODES ||
        kFields[item->value].width == Width::kNone) {
        return nullptr;
    }
    return &kFields[item->value];
}

QdxSetupRecord& Record() {
    // Falls back to channel 0 when QdxSetupChannel is out of range, so the reference always lands
    // inside the array.
    return UiEditCopies.qdx_setup[QdxSetupChannel < APP_SETTINGS_CHANNELS ? QdxSetupChannel : 0];
}

// Widens any field to double; every integer width fits a double exactly. A kNone row reads as 0.
double FieldValue(const FieldRow& row, const QdxSetupRecord& record) {
    switch (row.width) {
        case Width::kByte:
            return record.*row.byte_field;
        case Width::kU16:
            return record.*row.u16_field;
        case Width::kU32:
            return record.*row.u32_field;
        case Width::kFloat:
            return record.*row.float_field;
        case Width::kNone:
            break;
    }
    return 0.0;
}

// "%.0f" of value (ties to even), read back and cut to the field's width.
void StoreInteger(const FieldRow& row, QdxSetupRecord& record, double value) {
    // Beyond 2^53 every double is whole already; the bound keeps the text short.
    constexpr double kLargest = 9.0e15;
    value = std::clamp(value, -kLargest, kLargest);
    char text[32];
    // Example: 254.5 prints "254" and 255.5 prints "256", each tie going to the even neighbour.
    // The clamp keeps the 17 characters at most of "-9000000000000000" within the 32-character
    // buffer.
    const auto printed =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, 0);
    double parsed = 0.0;
    std::from_chars(text, printed.ptr, parsed);
    // Goes through int64 because converting a negative double straight to an unsigned type is
    // undefined. The cast to the field's width then wraps: -1 stores 255 in a byte field, 300
    // stores 44, and 70000 stores 4464 in a u16 field.
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(parsed));
    switch (row.width) {
        case Width::kByte:
            record.*row.byte_field = static_cast<std::uint8_t>(whole);
            break;
        case Width::kU16:
            record.*row.u16_field = static_cast<std::uint16_t>(whole);
            break;
        case Width::kU32:
            record.*row.u32_field = static_cast<std::uint32_t>(whole);
            break;
        case Width::kFloat:
        case Width::kNone:
            break;
    }
}

// The longest leading decimal number of text; false when it does not start with one.
bool LeadingNumber(const char* text, double* value) {
    // from_chars needs an end pointer, so the length is found first. Parsing then stops at the
    // first character that cannot continue the number.
    const char* end = text;
    while (*end != '\0') {
        ++end;
    }
    double parsed = 0.0;
    // Fixed format takes no exponent, and from_chars accepts no leading '+' or blank: "1e5" reads
    // 1, while " 3" fails.
    if (std::from_chars(text, end, parsed, std::chars_format::fixed).ec != std::errc{}) {
        return false;
    }
    *value = parsed;
    return true;
}

void Redraw(WidgetHeader* widget) {
    // Draws the whole owning screen at once, in addition to the UiRedrawRequest that ShowText and
    // Refresh set. A widget without a screen is skipped.
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

void ShowText(MenuItemWidget* item, std::uint16_t text_id) {
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    if (item->text != nullptr) {
        GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    }
    if (item->state != nullptr) {
        *item->state = 0;
    }
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    UiRedrawRequest = 1;
}

void OpenDropDown(MenuItemWidget* item, const std::uint16_t* texts, std::uint8_t count,
                  std::uint8_t selected) {
    // ChoiceList is filled before the drop-down is enabled, with the item's id in the event. A
    // selection past count opens on the first entry.
    ChoiceList = {static_cast<std::uint8_t>(selected < count ? selected : 0), count, 0, texts};
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    WidgetHeader* dropdown =
        screen != nullptr ? GUI_FindWidget(&screen->header, WID_DROPDOWN, GUI_MatchId) : nullptr;
    // Nothing happens when the screen has no drop-down widget or the widget has no handler.
    if (dropdown != nullptr && dropdown->handler != nullptr) {
        const AppEvent open{EVT_ENABLE, WID_DROPDOWN, item->header.id, 0};
        dropdown->handler(dropdown, &open);
    }
}

std::uint8_t* ChoiceByte(std::uint8_t code) {
    // Example: code 10 returns p222 of the edit copy, code 5 returns request 7 of the channel, and
    // code 1 or 31 returns null.
    if (code >= std::size(kChoiceTargets)) {
        return nullptr;
    }
    const std::uint8_t channel = QdxSetupChannel < APP_SETTINGS_CHANNELS ? QdxSetupChannel : 0;
    switch (kChoiceTargets[code]) {
        case kNoRequest:
            return nullptr;
        case kHighTemperatureReset:
            return &Record().p222;
        case kHighConductivityReset:
            return &Record().p224;
        default:
            return &QdxResetFlags[channel][kChoiceTargets[code]];
    }
}

}  // namespace
