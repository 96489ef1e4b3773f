/*
 * Builds and fills the calibration wizard's pages (prompt, measuring, result, save, wait, limits
 * and end) and opens the first screens for the prompt, the process capture and the reference
 * entry. Each page has a build function and a fill function, paired in CalWizardPageTable. The
 * build function resets the templates through BeginPage, stores its argument as the screen value
 * and adds its widgets. The fill function writes texts and states from the calibration context.
 * The state byte of the WID_WIZ_MARKER template acts as shared reference mode: none, typed into
 * the field, or a buffer value shown in WID_WIZ_E83. Later fills and status updates read it to
 * decide where the reference text goes.
 */
#include "cal_wizard_pages.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app_channel_machine.h"
#include "app_data.h"
#include "app_format.h"
#include "app_hold.h"
#include "cal_context.h"
#include "cal_number.h"
#include "cal_state.h"
#include "cal_wizard.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_toolkit.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_helpers.h"
#include "ui_text_helpers.h"
#include "wizard_pattern.h"

namespace {

using wizard::AddElement;
using wizard::FindElement;
using wizard::FindItem;
using wizard::SetState;
using wizard::ShowChars;
using wizard::ShowText;

// Calibration-context items (channel argument 0).
constexpr DataItemId CtxByte(std::uint16_t n) {
    // All calibration-context items live in one data block; only the type and index differ, so a
    // byte and a float with the same index are different items.
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, n);
}
constexpr DataItemId CtxFloat(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, n);
}
// Indices into the calibration context used by these pages; the live measured value, the reference
// and the results use the shared DD_CAL_* ids instead.
constexpr DataItemId kMethod = CtxByte(3);
constexpr DataItemId kTempStatus = CtxByte(9);
constexpr DataItemId kBufferSet = CtxByte(20);
constexpr DataItemId kReferenceTemp = CtxFloat(5);
constexpr DataItemId kLiveMv = CtxFloat(7);
constexpr DataItemId kReferenceOrp = CtxFloat(8);
constexpr DataItemId kOrpOffset = CtxFloat(9);
constexpr DataItemId kOffsetMv = CtxFloat(16);
constexpr DataItemId kSlopeMv = CtxFloat(17);

// Quantity codes as stored in DD_CAL_QUANTITY; the same codes key CalWizardQuantityTable and the
// unit-symbol option list.
constexpr std::uint8_t kPh = 1;
constexpr std::uint8_t kOrp = 2;
constexpr std::uint8_t kDegC = 3;
constexpr std::uint8_t kDegF = 4;
constexpr std::uint8_t kMv = 29;
// The CalWizardVariant value whose title reads "Temperature" instead of the sensor type and which
// takes no Calibrate key or save bar.
constexpr std::uint8_t kTemperatureVariant = 10;
constexpr std::uint32_t kLiveTemperatureStep = 11;  // argument of the live-temperature step
// Status and stability bytes use 255 for "does not apply"; TemplateState also returns it for a
// missing template.
constexpr std::uint8_t kNoStatus = 255;

constexpr std::uint16_t kTitleText = 0xFFFE;
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListMethods = 9;
constexpr std::uint8_t kPercentEntry = 20;  // option list 2: "%"
constexpr std::uint8_t kNoPrefix = 3;       // option list 0: the empty prefix
constexpr std::uint16_t kFocusReCal = 73;
constexpr std::uint16_t kReferencePrefixVariable = 133;
constexpr std::uint16_t kSaveBarVariable = 884;
constexpr std::uint8_t kMessageBoxWait = 2;

constexpr std::uint32_t kWidField = 12463;
constexpr std::uint32_t kWidStability = 12428;
constexpr std::uint32_t kWidNotice = 12503;
constexpr std::uint32_t kWidLabelFirst = 12476;
constexpr std::uint32_t kWidLabelLast = 12486;

}  // namespace

// Maps a step's argument to its message text; keys absent here (11, 14, 15 and above 18) yield 0
// from CAL_WizardPages_MessageText, which the callers turn into the empty text.
const CalWizardMessageRow CalWizardMessageTable[CAL_WIZARD_MESSAGE_ROWS] = {
    {0, 247}, {1, 1646}, {2, 248},  {3, 1647}, {4, 249},  {5, 250},  {6, 251},  {7, 254},
    {8, 255}, {9, 265},  {10, 350}, {12, 351}, {13, 265}, {16, 270}, {17, 353}, {18, 1648},
};

// One row per quantity: the entry limits for the reference keyboard and clamp, the most decimals a
// live value may show, whether those decimals are forced, and the unit code and key handed to the
// keyboard. CAL_WizardPages_Quantity falls back to the pH row for an unknown quantity.
const CalWizardQuantityRow CalWizardQuantityTable[CAL_WIZARD_QUANTITY_ROWS] = {
    {.quantity = kPh,
     .lower = -2.0f,
     .upper = 16.0f,
     .decimals = 2,
     .fixed = false,
     .unit_code = 21,
     .unit_key = 3},
    {.quantity = kOrp,
     .lower = -1500.0f,
     .upper = 1500.0f,
     .decimals = 3,
     .fixed = false,
     .unit_code = 23,
     .unit_key = 4},
    {.quantity = kDegC,
     .lower = -40.0f,
     .upper = 200.0f,
     .decimals = 1,
     .fixed = true,
     .unit_code = 7,
     .unit_key = 3},
    {.quantity = kDegF,
     .lower = -40.0f,
     .upper = 392.0f,
     .decimals = 1,
     .fixed = true,
     .unit_code = 8,
     .unit_key = 3},
    {.quantity = kMv,
     .lower = -1500.0f,
     .upper = 1500.0f,
     .decimals = 3,
     .fixed = false,
     .unit_code = 159,
     .unit_key = 3},
};

namespace {

// The quantity of the running calibration, read afresh on each call so every page follows the
// current context.
std::uint8_t Quantity() {
    return wizard::Get<std::uint8_t>(DD_CAL_QUANTITY);
}
bool Temperature(std::uint8_t q) {
    return q == kDegC || q == kDegF;
}
bool OrpLike(std::uint8_t q) {
    return q == kOrp || q == kMv;
}
std::uint16_t UnitText(std::uint8_t q) {
    const std::uint16_t text = UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, q);
    return text != 0 ? text : TEXT_ID_EMPTY;
}
// Writes the state byte of a page template and asks for a redraw; an unknown id or a template
// without a state byte changes nothing and requests no redraw.
void SetTemplate(std::uint32_t id, std::uint8_t state) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    if (row != nullptr && row->state != nullptr) {
        *row->state = state;
        UiRedrawRequest = 1;
    }
}
// A missing template reads as 255, so a marker check against a reference mode is then false and
// the caller takes its non-typed branch.
std::uint8_t TemplateState(std::uint32_t id) {
    const ElementTemplate* row = UI_Element_FindTemplate(id);
    return row != nullptr && row->state != nullptr ? *row->state : kNoStatus;
}
void Hide(ElementWidget* element) {
    SetState(element, ITEM_STATE_HIDDEN);
}
void Hide(MenuItemWidget* item) {
    SetState(item, ITEM_STATE_HIDDEN);
}
// A key shown, usable and unmarked (state 0, flag 0).
void Enable(MenuItemWidget* item) {
    if (item == nullptr) {
        return;
    }
    SetState(item, ITEM_STATE_SHOWN);
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
}
// Narrows nothing: the ASCII text is widened into a 24-unit buffer first, since the widgets take
// UTF-16 text only.
void ShowAscii(ElementWidget* element, const char* ascii) {
    char16_t wide[24] = {};
    GUI_WidenText(wide, std::size(wide), ascii);
    ShowChars(element, wide);
}
void ShowAscii(MenuItemWidget* item, const char* ascii) {
    char16_t wide[24] = {};
    GUI_WidenText(wide, std::size(wide), ascii);
    ShowChars(item, wide);
}
// Sent after a page is built so every child reloads its contents before the first draw.
void Refresh(ScreenWidget* screen) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
}
// The item's look comes from the descriptor of its widget id; value is what the action later sees
// (the step argument for Next and the field), and handler overrides the default item handler.
MenuItemWidget* AddItem(ScreenWidget* screen, std::uint32_t id, ItemFn action,
                        std::uintptr_t value = 0, WidgetHandlerFn handler = nullptr) {
    return GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id), action, handler,
                          nullptr);
}

// The title of the running calibration: channel, sensor type (or "Temperature"), method.
std::uint32_t RefreshTitle(ElementWidget* title) {
    // Any option text that resolves to 0 is replaced by the empty text so the path keeps five
    // parts: channel, separator, type, separator, method.
    const std::uint16_t type_name =
        CalWizardVariant == kTemperatureVariant
            ? TEXT_ID_CAL_TITLE_TEMPERATURE
            : UI_OptionList_TextOf(kOptionListSensorTypes,
                                   APP_CHANNEL_GetConfiguredType(CalChannel));
    const std::uint16_t method =
        UI_OptionList_TextOf(kOptionListMethods, wizard::Get<std::uint8_t>(kMethod));
    const std::uint16_t parts[] = {UI_OptionList_TextOf(UI_OPTION_LIST_CHANNELS, CalChannel),
                                   TEXT_ID_SEPARATOR, type_name != 0 ? type_name : TEXT_ID_EMPTY,
                                   TEXT_ID_SEPARATOR, method != 0 ? method : TEXT_ID_EMPTY};
    // The shared dynamic text is kept in step with the title so screens that show text 0xFFFE,
    // such as the save box, get the same title. With a title element the path is built there and
    // copied; without one it is built straight into the shared text.
    char16_t* shared = GUI_GetDynamicText(kTitleText);
    if (title != nullptr && title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS, std::size(parts), parts);
        SetState(title, ITEM_STATE_SHOWN);
        if (shared != nullptr) {
            GUI_CopyText16(shared, GUI_DYNAMIC_TEXT_UNITS, title->text);
        }
    } else if (shared != nullptr) {
        GUI_BuildTextPath(shared, GUI_DYNAMIC_TEXT_UNITS, std::size(parts), parts);
    }
    return 1;
}

// Every page starts from all templates hidden, its layout and value set, title and icon added.
ElementWidget* BeginPage(ScreenWidget* screen, std::uint32_t layout, std::uint32_t argument) {
    // Resetting the templates first means a page never inherits states, such as the marker or
    // icon, from the page shown before it. The capture-key variable is cleared here and set again
    // only by the capture screen.
    UI_Widget_ResetTemplates();
    UiVar_cal_proc_capture_key = 0;
    screen->layout = layout;
    // The screen value is the step argument of the current page; fill functions and item actions
    // read it back, for example the message lookup and the "value 1" checks of a process
    // calibration.
    screen->value = argument;
    ElementWidget* title =
        UI_Widget_AddElement(&screen->header, 0, WID_WIZ_TITLE, nullptr, RefreshTitle);
    AddElement(screen, WID_WIZ_ICON);
    return title;
}
void Icon(ScreenWidget* screen, std::uint8_t kind) {
    SetState(FindElement(screen, WID_WIZ_ICON), kind);
}
void Message(ScreenWidget* screen, std::uint16_t text_id) {
    ShowText(FindElement(screen, WID_WIZ_MESSAGE), text_id != 0 ? text_id : TEXT_ID_EMPTY);
}

// ---- Prompt ---------------------------------------------------------------------------------

void AddPromptChildren(ScreenWidget* screen, std::uint32_t argument) {
    // The notice starts empty; Back is offered only for the step arguments 2 and 17, so other
    // prompts have Cancel and Next alone.
    AddElement(screen, WID_WIZ_MESSAGE);
    ElementWidget* notice = AddElement(screen, kWidNotice);
    ShowText(notice, TEXT_ID_EMPTY);
    AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_Cancel);
    AddItem(screen, WID_CAL_WIZARD_NEXT, UI_ScreenCalWizard_Next, argument);
    if (argument == 2 || argument == 17) {
        AddItem(screen, WID_CAL_WIZARD_BACK, UI_ScreenCalWizard_Back);
    }
    // Prompts take no reference, so the marker is set to none and no reference text is routed into
    // the measuring widgets.
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
}
std::uint32_t BuildPrompt(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_CAL_WIZARD, argument);
    AddPromptChildren(screen, argument);
    Refresh(screen);
    return 1;
}
std::uint32_t FillPrompt(ScreenWidget* screen) {
    Icon(screen, CAL_WIZARD_ICON_PLAIN);
    ShowText(FindItem(screen, WID_CAL_WIZARD_CANCEL), WIZ_TEXT_CANCEL);
    ShowText(FindItem(screen, WID_CAL_WIZARD_NEXT), WIZ_TEXT_NEXT);
    // This text also targets the Back key on prompts built without one; FindItem then has nothing
    // to find.
    ShowText(FindItem(screen, WID_CAL_WIZARD_BACK), WIZ_TEXT_BACK);
    Message(screen, CAL_WizardPages_MessageText(screen->value));
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    return 1;
}

// ---- Measuring page -------------------------------------------------------------------------

void AddMeasureChildren(ScreenWidget* screen, std::uint32_t argument, bool first) {
    // The measuring page restarts the out-of-limits flag and the save state and count, so a save
    // begun earlier in the run is not carried into this step.
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_TYPED);
    CalOutOfLimits = 0;
    CalSaveState = 0;
    CalSaveConfirmCount = 0;
    screen->touched = 0;
    // first marks the reference-entry screen of a process calibration: entry icon, no Back action
    // after Next, and a Back key added without an action after the buffer text.
    Icon(screen, first ? CAL_WIZARD_ICON_ENTRY : CAL_WIZARD_ICON_PLAIN);
    for (std::uint32_t id = kWidLabelFirst; id <= WID_WIZ_E82; ++id) {
        AddElement(screen, id);
    }
    AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_Cancel);
    AddItem(screen, WID_CAL_WIZARD_NEXT, UI_ScreenCalWizard_Next, argument);
    if (!first) {
        AddItem(screen, WID_CAL_WIZARD_BACK, UI_ScreenCalWizard_Back);
    }
    // The reference field opens the keyboard with the step argument as its value, and its events
    // go through CAL_WizardPages_OnReference so a confirmed entry is stored and the page refilled.
    AddItem(screen, kWidField, UI_ScreenCalProcedure_OpenKeyboard, argument,
            CAL_WizardPages_OnReference);
    AddElement(screen, WID_WIZ_E83);
    if (first) {
        AddItem(screen, WID_CAL_WIZARD_BACK, nullptr);
    }
}
std::uint32_t BuildMeasure(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_CAL_WIZARD_MEASURE, argument);
    AddMeasureChildren(screen, argument, false);
    const std::uint8_t q = Quantity();
    // Buffer mode only for a pH calibration with a buffer set selected and outside the process
    // variants. For example, quantity 1 with byte 20 = 3 shows the buffer value in E83. ORP, mV, a
    // process variant or byte 20 = 0 keep the typed field and hide E83.
    const bool buffers = q == kPh && wizard::Get<std::uint8_t>(kBufferSet) != 0;
    if (OrpLike(q) || CAL_Wizard_IsProcessGroup(CalWizardVariant) || !buffers) {
        Hide(FindElement(screen, WID_WIZ_E83));
        SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_TYPED);
    } else {
        ShowText(FindItem(screen, kWidField), TEXT_ID_EMPTY);
        SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_BUFFER);
    }
    Refresh(screen);
    return 1;
}

// Only ORP (2) has its own reference item; °C and °F share the reference temperature, and pH and
// mV use DD_CAL_REFERENCE.
DataItemId ReferenceItem(std::uint8_t q) {
    if (q == kOrp) {
        return kReferenceOrp;
    }
    return Temperature(q) ? kReferenceTemp : DD_CAL_REFERENCE;
}

// Stability 255 hides the stability animation; 0 (moving) and 1 (stable) both show it.
void ShowStability(std::uint8_t stable) {
    SetTemplate(kWidStability, stable == kNoStatus ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN);
}

// Copies the quantity row into the shared keyboard request used when a reference is typed. For pH
// that is -2 to 16 with unit code 21 and key 3, for ORP -1500 to 1500 with code 23 and key 4.
void PrepareKeyboard(const CalWizardQuantityRow& row) {
    KeyboardRequest& request = CalPointKeyboardRequest;
    request.minimum = row.lower;
    request.maximum = row.upper;
    request.unit = row.unit_code;
    request.prefix = row.unit_key;
    request.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
}

// The stored reference clamped into its limits, written back and shown.
void ShowReference(ScreenWidget* screen, std::uint8_t q, const CalWizardQuantityRow& row) {
    // The stored reference goes through CalClampReference with the row's limits and is written
    // back, so the context holds what the page shows.
    const DataItemId item = ReferenceItem(q);
    const float reference =
        CalClampReference(wizard::Get<float>(item), CalLimits{row.lower, row.upper});
    wizard::Set(item, 0, reference);
    // One significant-digit setting for temperatures, three for the others; FMT_DecimalsForDigits
    // turns that and the magnitude into the decimals shown.
    const std::uint8_t digits = Temperature(q) ? 1 : 3;
    const std::uint8_t decimals = FMT_DecimalsForDigits(digits, std::fabs(reference));
    char text[24] = {};
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, reference, text, sizeof text);
    // In typed mode the reference is shown in the field (made usable) and E83 is hidden; in buffer
    // or no-reference mode it goes to E83 instead.
    if (TemplateState(WID_WIZ_MARKER) == CAL_WIZARD_REFERENCE_TYPED) {
        MenuItemWidget* field = FindItem(screen, kWidField);
        Enable(field);
        ShowAscii(field, text);
        Hide(FindElement(screen, WID_WIZ_E83));
    } else {
        ShowAscii(FindElement(screen, WID_WIZ_E83), text);
    }
    ShowText(FindElement(screen, WID_WIZ_E77), wizard::PrefixText(kNoPrefix));
}

// The live temperature step of a temperature calibration: only the live value. The step takes no
// reference (the next step does): its page draws no reference field, so the field is hidden too,
// or the focus key would reach a field nobody sees and open a keyboard nothing is prepared for.
void FillLiveTemperature(ScreenWidget* screen, std::uint8_t q, std::uint8_t stable) {
    // Only the unit label E81 and the keys stay from the label block; the live value itself is
    // drawn afterwards by CAL_WizardPages_ShowValue.
    for (std::uint32_t id = kWidLabelFirst; id <= WID_WIZ_E79; ++id) {
        Hide(FindElement(screen, id));
    }
    Hide(FindItem(screen, kWidField));
    ShowText(FindElement(screen, WID_WIZ_E81), UnitText(q));
    ShowText(FindItem(screen, WID_CAL_WIZARD_CANCEL), WIZ_TEXT_CANCEL);
    ShowText(FindItem(screen, WID_CAL_WIZARD_BACK), WIZ_TEXT_BACK);
    ShowText(FindItem(screen, WID_CAL_WIZARD_NEXT), WIZ_TEXT_NEXT);
    // With the marker at none, status text for this step is not routed into the hidden reference
    // field.
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    ShowStability(stable);
}

// The sub-layout of the reference by quantity and variant.
void FillReferenceMode(ScreenWidget* screen, std::uint8_t q) {
    // Decides where the reference goes. ORP is always typed and never offers Back. The process
    // capture's reference-entry screen (value 1, CalRunState 3) hides Back. Process variants are
    // always typed. Otherwise the page is typed unless pH with a buffer set switches it to buffer
    // mode.
    MenuItemWidget* field = FindItem(screen, kWidField);
    ElementWidget* buffer_text = FindElement(screen, WID_WIZ_E83);
    if (q == kOrp) {
        Enable(field);
        Hide(FindItem(screen, WID_CAL_WIZARD_BACK));
        Hide(buffer_text);
        SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_TYPED);
        return;
    }
    if (screen->value == 1 && CalRunState == 3) {
        Hide(FindItem(screen, WID_CAL_WIZARD_BACK));
    }
    if (CAL_Wizard_IsProcessGroup(CalWizardVariant)) {
        Enable(field);
        Hide(buffer_text);
        SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_TYPED);
        return;
    }
    // Typed is set first so a stale buffer marker from an earlier step cannot survive when this
    // step has no buffer set.
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_TYPED);
    Hide(buffer_text);
    if (q == kPh && wizard::Get<std::uint8_t>(kBufferSet) != 0) {
        ShowText(field, TEXT_ID_EMPTY);
        SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_BUFFER);
        ShowText(FindElement(screen, WID_WIZ_E77), wizard::PrefixText(kNoPrefix));
    }
}

}  // namespace

// Linear search over the message table; the first matching key wins and 0 means no message for
// this argument.
std::uint16_t CAL_WizardPages_MessageText(std::uint32_t argument) {
    for (const CalWizardMessageRow& row : CalWizardMessageTable) {
        if (row.key == argument) {
            return row.text_id;
        }
    }
    return 0;
}

// An unknown quantity gets the pH row, so limits and decimals are always defined even for an
// unexpected context value.
const CalWizardQuantityRow& CAL_WizardPages_Quantity(std::uint8_t quantity) {
    for (const CalWizardQuantityRow& row : CalWizardQuantityTable) {
        if (row.quantity == quantity) {
            return row;
        }
    }
    return CalWizardQuantityTable[0];
}

std::size_t CAL_WizardPages_ValueText(float value, std::uint8_t status,
                                      const CalWizardQuantityRow& row, char16_t* text,
                                      std::size_t text_size) {
    // A nonzero status byte wins over the value: the placeholder for that status is shown whatever
    // the float holds.
    if (status != 0) {
        return GUI_PlaceholderText(status, text, text_size);
    }
    if (!std::isfinite(value)) {
        return GUI_PlaceholderText(FMT_STATUS_INVALID, text, text_size);
    }
    // Values that would round to five integer digits are shown as over or under. For example,
    // 9999.6 + 0.5 reaches 10000 and shows the over placeholder, while 9999.4 is still formatted.
    if (value + 0.5f >= 10000.0f) {
        return GUI_PlaceholderText(FMT_STATUS_OVER, text, text_size);
    }
    if (value - 0.5f <= -10000.0f) {
        return GUI_PlaceholderText(FMT_STATUS_UNDER, text, text_size);
    }
    // Decimals follow the magnitude, capped at the row's decimals; a fixed row always uses its
    // own. For °C that is always 1 decimal; for pH a magnitude rule asking for 3 is cut to 2.
    std::uint8_t decimals = CalDecimalsByMagnitude(CAL_DECIMALS_MEASURED, value);
    if (row.fixed || decimals > row.decimals) {
        decimals = row.decimals;
    }
    constexpr float kMax = std::numeric_limits<float>::max();
    // The range checks above already bound the value, so the formatter is given the full float
    // range as limits.
    return FMT_ValueText(text, text_size, value, decimals, kMax, -kMax);
}

// Parses a typed reference. Leading spaces and one '+' are skipped because std::from_chars accepts
// neither. Text after the number is ignored: "  +7.5x" reads as 7.5. The result is not clamped
// here; ShowReference clamps it on the next fill.
float CAL_WizardPages_ReadReference(const char* text, const CalWizardQuantityRow& row) {
    const char* first = text;
    while (*first == ' ') {
        ++first;
    }
    if (*first == '+') {
        ++first;
    }
    const char* last = first;
    while (*last != '\0') {
        ++last;
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(first, last, number);
    // An out-of-range parse is pushed to the row's bound on the side of its sign: "-1e400" gives
    // the lower limit and "1e400" the upper.
    if (error == std::errc::result_out_of_range) {
        return *first == '-' ? row.lower : row.upper;
    }
    // Text with no number at all, such as "" or "abc", reads as 0.
    if (error != std::errc{} || end == first) {
        return 0.0f;
    }
    // std::from_chars also accepts "nan" and "inf": NaN takes the lower limit, "inf" exceeds the
    // float maximum and takes the upper, "-inf" the lower.
    if (std::isnan(number)) {
        return row.lower;
    }
    if (number > std::numeric_limits<float>::max()) {
        return row.upper;
    }
    if (number < -std::numeric_limits<float>::max()) {
        return row.lower;
    }
    return static_cast<float>(number);
}

std::uint32_t CAL_WizardPages_FillMeasure(ScreenWidget* screen) {
    // Cleared on every fill, so an automatic advance is counted at most once per fill of the
    // measuring page.
    CalAutoAdvanced = 0;
    const std::uint8_t q = Quantity();
    const CalWizardQuantityRow& row = CAL_WizardPages_Quantity(q);
    const std::uint8_t stable = CAL_Wizard_StabilityStatus(screen);
    const std::optional<CalWizardStep> step = CAL_Wizard_Step(CalWizardVariant, CalStepIndex);
    // The live-temperature step (argument 11) of a temperature calibration takes the reduced
    // layout; every other measuring step gets labels, reference mode, stability, keyboard limits
    // and the clamped reference, in that order. The reference mode must be set before
    // ShowReference reads the marker.
    if (Temperature(q) && step && step->argument == kLiveTemperatureStep) {
        FillLiveTemperature(screen, q, stable);
    } else {
        ShowText(FindElement(screen, WID_WIZ_E76), CAL_WizardPages_MessageText(screen->value) != 0
                                                       ? CAL_WizardPages_MessageText(screen->value)
                                                       : TEXT_ID_EMPTY);
        ShowText(FindElement(screen, WID_WIZ_E78), UnitText(q));
        ShowText(FindElement(screen, WID_WIZ_E81), UnitText(q));
        ShowText(FindItem(screen, WID_CAL_WIZARD_CANCEL), WIZ_TEXT_CANCEL);
        ShowText(FindItem(screen, WID_CAL_WIZARD_BACK), WIZ_TEXT_BACK);
        ShowText(FindItem(screen, WID_CAL_WIZARD_NEXT), WIZ_TEXT_NEXT);
        FillReferenceMode(screen, q);
        ShowStability(stable);
        PrepareKeyboard(row);
        ShowReference(screen, q, row);
    }
    // The live value and the status line are refreshed in both layouts; the status uses the
    // reference mode just set.
    CAL_WizardPages_ShowValue(screen);
    CAL_WizardPages_ShowMeasuringStatus(screen, CAL_Wizard_BufferStatus(), stable);
    return 1;
}

void CAL_WizardPages_ShowValue(ScreenWidget* screen) {
    const std::uint8_t q = Quantity();
    DataItemId value_item = DD_CAL_LIVE_VALUE;
    DataItemId status_item = DD_CAL_VALUE_STATUS;
    // Source of the live value: the raw mV item on the ORP capture step (value 1), the temperature
    // items for °C and °F, otherwise the live calibration value with its status.
    if (q == kOrp && screen->value == 1) {
        value_item = kLiveMv;
        status_item = DD_CAL_MV_STATUS;
    } else if (Temperature(q)) {
        value_item = DD_CAL_REFERENCE;  // it carries the live temperature
        status_item = kTempStatus;
    }
    ShowText(FindElement(screen, WID_WIZ_E80), wizard::PrefixText(kNoPrefix));
    char16_t text[24] = {};
    CAL_WizardPages_ValueText(wizard::Get<float>(value_item),
                              wizard::Get<std::uint8_t>(status_item), CAL_WizardPages_Quantity(q),
                              text, std::size(text));
    ShowChars(FindElement(screen, WID_WIZ_E82), text);
}

// Applies buffer status R and stability S. With R = 255, a temperature variant without stability
// shows the reference temperature to one decimal, and an unstable reading (S = 0) disables Next.
// With R = 0 and S not 1, the buffer value is shown to two decimals. Next is then enabled only
// when stability does not apply. Any other R shows "-----" and disables Next. S = 1 with R = 0 or
// 255 leaves Next as it was.
void CAL_WizardPages_ShowMeasuringStatus(ScreenWidget* screen, std::uint8_t buffer,
                                         std::uint8_t stable) {
    // The marker decides the target: typed mode writes into the reference field and hides E83, the
    // other modes write into E83.
    const bool typed = TemplateState(WID_WIZ_MARKER) == CAL_WIZARD_REFERENCE_TYPED;
    const auto show = [screen, typed](const char* text) {
        if (typed) {
            MenuItemWidget* field = FindItem(screen, kWidField);
            Enable(field);
            ShowAscii(field, text);
            Hide(FindElement(screen, WID_WIZ_E83));
        } else {
            ShowAscii(FindElement(screen, WID_WIZ_E83), text);
        }
    };
    char text[24] = {};
    if (buffer == kNoStatus) {
        if (stable == kNoStatus && CalWizardVariant == kTemperatureVariant) {
            std::snprintf(text, sizeof text, "%.1f",
                          static_cast<double>(wizard::Get<float>(kReferenceTemp)));
            ShowAscii(FindItem(screen, kWidField), text);
        } else if (stable != kNoStatus && stable != 1) {
            CAL_Wizard_EnableNext(screen, false);
        }
        return;
    }
    if (buffer == 0) {
        if (stable != 1) {
            std::snprintf(text, sizeof text, "%.2f",
                          static_cast<double>(wizard::Get<float>(DD_CAL_REFERENCE)));
            show(text);
            CAL_Wizard_EnableNext(screen, stable == kNoStatus);
        }
        return;
    }
    show("-----");
    CAL_Wizard_EnableNext(screen, false);
}

std::uint32_t CAL_WizardPages_OnReference(WidgetHeader* widget, const AppEvent* event) {
    // Only a confirmed value needs work here; key presses and all other events keep the normal
    // item behaviour.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    if (item->text == nullptr || screen == nullptr) {
        return 1;
    }
    char entry[16] = {};
    // The field's UTF-16 text is narrowed into at most 15 characters plus the terminator; any
    // non-ASCII unit becomes '?', which makes the parse stop there.
    for (std::size_t k = 0; k + 1 < sizeof entry && item->text[k] != u'\0'; ++k) {
        const char16_t c = item->text[k];
        entry[k] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    // The prefix chosen on the keyboard is stored in UI variable 133 and also passed to
    // CalReferenceFromEntry, which turns the typed number into the stored reference.
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    GUI_SetByteVariable(kReferencePrefixVariable, prefix);
    const std::uint8_t q = Quantity();
    const float typed = CAL_WizardPages_ReadReference(entry, CAL_WizardPages_Quantity(q));
    const float stored = CalReferenceFromEntry(q, typed, prefix);
    // The converted value goes to the item of its quantity: both ORP and mV to the ORP reference,
    // °C and °F to the reference temperature, pH to DD_CAL_REFERENCE.
    if (OrpLike(q)) {
        wizard::Set(kReferenceOrp, 0, stored);
    } else if (Temperature(q)) {
        wizard::Set(kReferenceTemp, 0, stored);
    } else {
        wizard::Set(DD_CAL_REFERENCE, 0, stored);
    }
    CAL_TakeEnteredReference(CalChannel);  // a Next at once must use it too
    // The page is refilled and drawn at once, so the clamped and reformatted reference replaces
    // the raw entry in the field.
    CAL_WizardPages_FillMeasure(screen);
    screen->header.draw(&screen->header);
    return 1;
}

namespace {

// ---- Result ---------------------------------------------------------------------------------

void Value(ScreenWidget* screen, std::uint32_t id, float value, std::uint8_t decimals,
           float limit) {
    // The limit is just below the point where rounding would add a digit: at one decimal 999.949
    // shows as 999.9, while 999.95 would round to 1000.0.
    ElementWidget* element = FindElement(screen, id);
    if (element != nullptr && element->text != nullptr) {
        FMT_ValueText(element->text, ITEM_TEXT_UNITS, value, decimals, limit, -limit);
        SetState(element, ITEM_STATE_SHOWN);
    }
}

std::uint32_t BuildResult(ScreenWidget* screen, std::uint32_t argument) {
    const std::uint8_t q = Quantity();
    const bool ph = q == kPh;
    // pH has its own result layout with extra rows: slope in % and mV/pH, offset in pH and mV, up
    // to label 12486. The others stop at E82.
    BeginPage(screen, ph ? PAGE_CAL_WIZARD_RESULT_PH : PAGE_CAL_WIZARD_RESULT, argument);
    Icon(screen, CAL_WIZARD_ICON_PLAIN);
    CalSavePercent = 0;
    // No element is focused, so no key is preselected on the result page.
    screen->focused_element = GUI_ELEMENT_NONE;
    // ORP-like calibrations have no slope of their own, so 100 is shown; their offset comes from
    // the ORP offset item instead of result 2.
    const float slope = OrpLike(q) ? 100.0f : wizard::Get<float>(DD_CAL_RESULT_1);
    const float offset = wizard::Get<float>(OrpLike(q) ? kOrpOffset : DD_CAL_RESULT_2);
    for (std::uint32_t id = kWidLabelFirst; id <= (ph ? kWidLabelLast : WID_WIZ_E82); ++id) {
        AddElement(screen, id);
    }
    const std::uint16_t percent =
        UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, kPercentEntry);
    if (ph) {
        ShowText(FindElement(screen, WID_WIZ_E76), WIZ_TEXT_SLOPE);
        Value(screen, WID_WIZ_E77, slope, 1, 999.949f);
        ShowText(FindElement(screen, WID_WIZ_E78), percent != 0 ? percent : TEXT_ID_EMPTY);
        Value(screen, WID_WIZ_E79, wizard::Get<float>(kSlopeMv), 1, 99.949f);
        ShowText(FindElement(screen, WID_WIZ_E80), TEXT_ID_CAL_RESULT_MV_PER_PH);
        ShowText(FindElement(screen, WID_WIZ_E81), WIZ_TEXT_OFFSET);
        Value(screen, WID_WIZ_E82, offset, 2, 99.9949f);
        ShowText(FindElement(screen, WID_WIZ_E83), UnitText(q));
        Value(screen, 12484, wizard::Get<float>(kOffsetMv), 1, 999.949f);
        ShowText(FindElement(screen, 12485), TEXT_ID_CAL_RESULT_MV);
    } else if (Temperature(q)) {
        // A temperature result shows only its offset: the labels up to E78 are hidden and the
        // offset is drawn from E79 on with one decimal.
        for (std::uint32_t id = kWidLabelFirst; id <= WID_WIZ_E78; ++id) {
            Hide(FindElement(screen, id));
        }
        ShowText(FindElement(screen, WID_WIZ_E79), WIZ_TEXT_OFFSET);
        Value(screen, WID_WIZ_E80, offset, 1, 99.949f);
        ShowText(FindElement(screen, WID_WIZ_E81), UnitText(q));
        ShowText(FindElement(screen, WID_WIZ_E82), TEXT_ID_CAL_RESULT_SAVE);
    } else {
        ShowText(FindElement(screen, WID_WIZ_E76), WIZ_TEXT_SLOPE);
        Value(screen, WID_WIZ_E77, slope, 1, 999.949f);
        ShowText(FindElement(screen, WID_WIZ_E78), percent != 0 ? percent : TEXT_ID_EMPTY);
        ShowText(FindElement(screen, WID_WIZ_E79), WIZ_TEXT_OFFSET);
        if (OrpLike(q)) {
            // ORP and mV offsets are shown as whole numbers up to 9999, pH-style offsets with two
            // decimals up to 99.99.
            Value(screen, WID_WIZ_E80, offset, 0, 9999.49f);
        } else {
            Value(screen, WID_WIZ_E80, offset, 2, 99.9949f);
        }
        ShowText(FindElement(screen, WID_WIZ_E81), UnitText(q));
        ShowText(FindElement(screen, WID_WIZ_E82), TEXT_ID_CAL_RESULT_SAVE);
    }
    ShowText(AddItem(screen, WID_CAL_WIZARD_ADJUST, UI_ScreenCalWizard_Adjust),
             TEXT_ID_WIZARD_ADJUST);
    // A temperature calibration can only be adjusted, so the Calibrate key is added for the other
    // quantities only.
    if (!Temperature(q)) {
        ShowText(AddItem(screen, WID_CAL_WIZARD_CALIBRATE, UI_ScreenCalWizard_Calibrate),
                 TEXT_ID_WIZARD_CALIBRATE);
    }
    ShowText(AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_Cancel), WIZ_TEXT_CANCEL);
    ShowText(AddItem(screen, WID_CAL_WIZARD_BACK, UI_ScreenCalWizard_Back), WIZ_TEXT_BACK);
    Refresh(screen);
    return 1;
}

// ---- Save, wait, limits, end ----------------------------------------------------------------

std::uint32_t BuildSave(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_CAL_WIZARD, argument);
    // On the save page the only key is Exit or Done, and it leaves the wizard through ResetChannel
    // instead of the cancel action.
    AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_ResetChannel);
    AddElement(screen, WID_WIZ_MESSAGE);
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    Refresh(screen);
    return 1;
}
std::uint32_t FillSave(ScreenWidget* screen) {
    const std::uint32_t argument = screen->value;
    // Arguments 4 and 7 count as a successful save and label the key Done; any other argument is a
    // failed save and reads Exit.
    const bool saved = argument == 4 || argument == 7;
    Icon(screen, CAL_WIZARD_ICON_PLAIN);
    // A failed save on a layout-B sensor shows the sensor save failure text instead of the table
    // text for the argument.
    Message(screen, !saved && CAL_Wizard_IsLayoutB(CalChannel)
                        ? TEXT_ID_CAL_WIZARD_SENSOR_SAVE_FAILED
                        : CAL_WizardPages_MessageText(argument));
    ShowText(FindItem(screen, WID_CAL_WIZARD_CANCEL), saved ? WIZ_TEXT_DONE : WIZ_TEXT_EXIT);
    return 1;
}

std::uint32_t BuildWait(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_CAL_WIZARD, argument);
    AddElement(screen, WID_WIZ_MESSAGE);
    ShowText(AddElement(screen, kWidNotice), TEXT_ID_EMPTY);
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    Refresh(screen);
    return 1;
}
std::uint32_t FillWait(ScreenWidget* screen) {
    Icon(screen, CAL_WIZARD_ICON_WAIT);
    Message(screen, WIZ_TEXT_PLEASE_WAIT);
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    return 1;
}

std::uint32_t BuildLimits(ScreenWidget* screen, std::uint32_t argument) {
    BeginPage(screen, PAGE_CAL_WIZARD_LIMITS, argument);
    // The limits message variable depends only on whether the temperature variant runs.
    GUI_SetByteVariable(UI_VAR_CAL_LIMITS_MESSAGE,
                        CalWizardVariant == kTemperatureVariant ? 105 : 100);
    AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_Cancel);
    AddItem(screen, WID_CAL_WIZARD_RECAL, UI_ScreenCalWizard_ReCal);
    AddItem(screen, WID_CAL_WIZARD_BACK, UI_ScreenCalWizard_Back);
    AddItem(screen, WID_CAL_WIZARD_NEXT, UI_ScreenCalWizard_Next, argument);
    Refresh(screen);
    return 1;
}
std::uint32_t FillLimits(ScreenWidget* screen) {
    // The focus starts on ReCal (73), so confirming without moving repeats the calibration step.
    screen->focused_element = kFocusReCal;
    Icon(screen, CAL_WIZARD_ICON_PLAIN);
    ShowText(FindItem(screen, WID_CAL_WIZARD_CANCEL), WIZ_TEXT_CANCEL);
    ShowText(FindItem(screen, WID_CAL_WIZARD_RECAL), TEXT_ID_RECAL);
    ShowText(FindItem(screen, WID_CAL_WIZARD_BACK), WIZ_TEXT_BACK);
    ShowText(FindItem(screen, WID_CAL_WIZARD_NEXT), WIZ_TEXT_NEXT);
    return 1;
}

}  // namespace

std::uint32_t CAL_WizardPages_BuildEnd(ScreenWidget* screen, std::uint32_t argument) {
    // The end page is filled while it is built: its fill function is CAL_Page_FillNothing, so
    // title, icon, Exit key and message are set here.
    ElementWidget* title = BeginPage(screen, PAGE_CAL_WIZARD, argument);
    RefreshTitle(title);
    Icon(screen, CAL_WIZARD_ICON_PLAIN);
    ShowText(AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_ResetChannel),
             WIZ_TEXT_EXIT);
    AddElement(screen, WID_WIZ_MESSAGE);
    Message(screen, CAL_WizardPages_MessageText(argument));
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    return 1;
}

// Order must follow CalWizardPage after CAL_WIZARD_PAGE_NONE, since CAL_Wizard_PageRow looks rows
// up by page value; each row pairs a build and a fill function.
const CalPageRow CalWizardPageTable[CAL_WIZARD_PAGE_ROWS] = {
    {CAL_PAGE_PROMPT, BuildPrompt, FillPrompt},
    {CAL_PAGE_MEASURE, BuildMeasure, CAL_WizardPages_FillMeasure},
    {CAL_PAGE_RESULT, BuildResult, CAL_Page_FillNothing},
    {CAL_PAGE_SAVE, BuildSave, FillSave},
    {CAL_PAGE_NOTICE, BuildWait, FillWait},
    {CAL_PAGE_CHOICE, BuildLimits, FillLimits},
    {CAL_PAGE_END, CAL_WizardPages_BuildEnd, CAL_Page_FillNothing},
};

// The prompt is built and filled in one go, and its message is wrapped to the line width before
// the first refresh.
ScreenWidget* CAL_WizardPages_OpenPrompt(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_WIZARD, PAGE_CAL_WIZARD, UI_ScreenCalWizard_HandleEvent, opener,
                         argument, UI_ScreenDialog_Init, nullptr);
    screen->touched = 0;
    BeginPage(screen, PAGE_CAL_WIZARD, argument);
    AddPromptChildren(screen, argument);
    FillPrompt(screen);
    ElementWidget* message = FindElement(screen, WID_WIZ_MESSAGE);
    if (message != nullptr && message->text != nullptr) {
        UI_Text_WrapLines(message->text, ITEM_TEXT_UNITS);
    }
    Refresh(screen);
    return screen;
}

void CAL_WizardPages_BuildCapture(ScreenWidget* screen) {
    // The capture screen always carries value 1, which the measuring fill and the handler read as
    // the process capture step.
    BeginPage(screen, PAGE_CAL_WIZARD, 1);
    screen->touched = 0;
    UiVar_cal_proc_capture_key = 1;  // the capture key has no state byte of its own
    AddItem(screen, WID_CAL_WIZARD_CANCEL, UI_ScreenCalWizard_Cancel);
    AddItem(screen, WID_CAL_WIZARD_CAPTURE, UI_ScreenCalWizard_Capture);
    // The message element starts in the pressed state; the value, prefix and unit elements are
    // added for UI_ScreenCalProcedure_FillCapture to fill.
    SetState(AddElement(screen, WID_WIZ_MESSAGE), ITEM_STATE_PRESSED);
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_TYPED);
    AddElement(screen, WID_WIZ_E82);
    AddElement(screen, WID_WIZ_E80);
    AddElement(screen, WID_WIZ_E81);
    UI_ScreenCalProcedure_FillCapture(screen);
    Refresh(screen);
}

ScreenWidget* CAL_WizardPages_OpenCapture(ScreenWidget* opener) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_WIZARD, PAGE_CAL_WIZARD, UI_ScreenCalWizard_HandleEvent, opener,
                         1, UI_ScreenDialog_Init, nullptr);
    CAL_WizardPages_BuildCapture(screen);
    return screen;
}

namespace {
// Runs the dialog init and then sets UI variables 169 and 170 for this screen only.
std::uint32_t InitReferenceEntry(ScreenWidget* screen) {
    UI_ScreenDialog_Init(screen);
    GUI_SetByteVariable(169, 80);
    GUI_SetByteVariable(170, 15);
    return 1;
}
}  // namespace

// The reference-entry screen of a process calibration is a measuring page with value 1 built with
// first = true, so it shows the entry icon and no Back action.
ScreenWidget* CAL_WizardPages_OpenReferenceEntry(ScreenWidget* opener) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_CAL_WIZARD, PAGE_CAL_WIZARD_MEASURE, UI_ScreenCalWizard_HandleEvent,
                         opener, 1, InitReferenceEntry, nullptr);
    BeginPage(screen, PAGE_CAL_WIZARD_MEASURE, 1);
    AddMeasureChildren(screen, 1, true);
    CAL_WizardPages_FillMeasure(screen);
    Refresh(screen);
    return screen;
}

// Shows the "please wait" box over the current screen while a save runs. Layout-B sensors outside
// the temperature variant get the save box layout with bar and percent reset to 0 and "0%" shown.
// All others get the plain wizard layout.
void CAL_WizardPages_ShowSaveBox(ScreenWidget* /*screen*/) {
    std::uint16_t layout = PAGE_CAL_WIZARD;
    if (CAL_Wizard_IsLayoutB(CalChannel) && CalWizardVariant != kTemperatureVariant) {
        GUI_SetByteVariable(kSaveBarVariable, 0);
        UI_Bar_Clear();
        CalSavePercent = 0;
        const ElementTemplate* percent = UI_Element_FindTemplate(WID_CAL_WIZARD_PROGRESS);
        if (percent != nullptr && percent->text != nullptr) {
            GUI_CopyText16(percent->text, ITEM_TEXT_UNITS, u"0%");
        }
        if (percent != nullptr && percent->state != nullptr) {
            *percent->state = ITEM_STATE_SHOWN;
        }
        GUI_SetByteVariable(UI_VAR_CAL_SAVE_PERCENT, 0);
        layout = PAGE_CAL_WIZARD_SAVE_BOX;
    }
    // Icon, title, marker and message are written into the templates before the page is loaded.
    SetTemplate(WID_WIZ_ICON, CAL_WIZARD_ICON_WAIT);
    UiVar_msgbox_mode = kMessageBoxWait;
    const ElementTemplate* title = UI_Element_FindTemplate(WID_WIZ_TITLE);
    if (title != nullptr) {
        // The title path is built into the shared dynamic text only (no element is passed), then
        // copied into the title template, which is pointed at text 0xFFFE.
        RefreshTitle(nullptr);
        if (title->text_id != nullptr) {
            *title->text_id = kTitleText;
        }
        if (title->text != nullptr) {
            GUI_CopyText16(title->text, ITEM_TEXT_UNITS, GUI_GetDynamicText(kTitleText));
        }
        if (title->state != nullptr) {
            *title->state = ITEM_STATE_SHOWN;
        }
    }
    SetTemplate(WID_WIZ_MARKER, CAL_WIZARD_REFERENCE_NONE);
    const ElementTemplate* message = UI_Element_FindTemplate(WID_WIZ_MESSAGE);
    if (message != nullptr) {
        if (message->text_id != nullptr) {
            *message->text_id = WIZ_TEXT_PLEASE_WAIT;
        }
        if (message->text != nullptr) {
            GUI_SetText(message->text, ITEM_TEXT_UNITS, WIZ_TEXT_PLEASE_WAIT);
        }
        if (message->state != nullptr) {
            *message->state = ITEM_STATE_SHOWN;
        }
    }
    // The area around the box window is shaded, and the same corners are kept in UiShadeRect.
    const std::uint32_t window[2] = {GUI_PackPoint(47, 27), GUI_PackPoint(268, 207)};
    GUI_ShadeAroundRect(window);
    UiShadeRect = {window[0], window[1]};
    GUI_LoadPage(layout, GUI_FOCUS_NONE);
}
