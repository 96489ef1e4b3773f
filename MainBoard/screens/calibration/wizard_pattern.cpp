/*
 * Holds the shared parts of the table-driven calibration wizards: the event-row lookup behind
 * WIZARD_Dispatch, the page rebuild, and widget find and show helpers. It also covers channel
 * holds with status icon 0, the timers, command and event posts, and the reference keyboard. A
 * reference typed on the keyboard is read by WIZARD_ReadNumber and multiplied by the chosen
 * prefix's factor into DD_CAL_REFERENCE. WIZARD_ShowScaledReference later auto-ranges it back for
 * the field. HoldChannel starts a calibration hold, and ReleaseChannel or EndHoldNow ends it; all
 * three share StatusIconSlots[0]. The value-text functions decide between a number and a
 * placeholder with the same over and under bounds.
 */
#include "wizard_pattern.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "app_format.h"
#include "app_hold.h"
#include "app_timer.h"
#include "cal_number.h"
#include "cal_state.h"
#include "cal_unit_table.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_icon.h"
#include "ui_db_variables.h"
#include "ui_key_links.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_cal_procedure.h"
#include "ui_text_helpers.h"

namespace {

// The same id as WID_WIZ_TITLE, the element Title writes into.
constexpr std::uint32_t kTitle = 12501;
constexpr std::uint16_t kIndicatorVariable = 569;
constexpr std::uint8_t kHoldChannels = 2;  // release timers exist for channels 0 and 1 only

// Display bounds checked with a 0.5 margin, so a value that would round to the bound already shows
// a placeholder: 99999.6 + 0.5 = 100000.1 >= 100000 gives over, and -9999.6 - 0.5 = -10000.1 <=
// -10000 gives under.
constexpr float kShownOver = 100000.0f;
constexpr float kShownUnder = -10000.0f;
// The limits FMT_ValueText gets for result texts.
constexpr float kResultLimit = 999999.5f;
// The voltage meter reading counts as valid only within plus and minus 2.
constexpr float kVoltageLimit = 2.0f;
constexpr std::uint8_t kQuantityVolt = 44;
// Most decimals, and the total width, given to FMT_DecimalsForValue.
constexpr std::uint8_t kMaxDecimals = 4;
constexpr std::uint8_t kWidth = 6;
constexpr std::uint8_t kAinDecimals = 2;
// Longest reference the keyboard accepts.
constexpr std::uint8_t kReferenceCharacters = 8;

template <typename W>
void SetStateOf(W* widget, std::uint8_t state) {
    // Widgets without a bound state byte are left alone, and no redraw is requested for them.
    if (widget != nullptr && widget->state != nullptr) {
        *widget->state = state;
        UiRedrawRequest = 1;
    }
}
// The toolkit's convention: TEXT_ID_EMPTY hides the widget and empties its text.
template <typename W>
void ShowTextOf(W* widget, std::uint16_t text_id) {
    if (widget == nullptr) {
        return;
    }
    if (widget->text_id != nullptr) {
        *widget->text_id = text_id;
    }
    if (widget->text != nullptr) {
        // The text is cleared before anything is written, so TEXT_ID_EMPTY leaves an empty string
        // rather than the previous text.
        widget->text[0] = u'\0';
        if (text_id != TEXT_ID_EMPTY) {
            GUI_SetText(widget->text, ITEM_TEXT_UNITS, text_id);
        }
    }
    SetStateOf(widget, text_id == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN);
    // Requested again here because SetStateOf skips its request when the widget has no state byte,
    // and a changed text must still be redrawn.
    UiRedrawRequest = 1;
}
template <typename W>
void ShowCharsOf(W* widget, const char16_t* text) {
    if (widget != nullptr && widget->text != nullptr) {
        GUI_CopyText16(widget->text, ITEM_TEXT_UNITS, text);
        SetStateOf(widget, ITEM_STATE_SHOWN);
    }
}

std::size_t Placeholder(std::uint32_t status, char16_t* text, std::size_t text_size) {
    return GUI_PlaceholderText(status, text, text_size);
}

// Value with d decimals, negative zero as 0.
std::size_t Fixed(float value, std::uint8_t decimals, char16_t* text, std::size_t text_size) {
    // The float limits keep FMT_ValueText from putting in its own placeholder; every caller has
    // already checked its range.
    constexpr float kMax = std::numeric_limits<float>::max();
    return FMT_ValueText(text, text_size, value, decimals, kMax, -kMax);
}

}  // namespace

std::uint8_t WIZARD_EventRow(std::uint32_t code, std::size_t rows) {
    // Scans only the wizard's own rows, so a 14-row wizard never matches EVT_BOARD_COMM_ERROR in
    // row 14. For example, EVT_WIZARD_NEXT gives row 8, and an unlisted code gives WIZARD_NO_ROW.
    for (std::size_t row = 0; row < rows && row < WizardEventRows.size(); ++row) {
        if (WizardEventRows[row] == code) {
            return static_cast<std::uint8_t>(row);
        }
    }
    return WIZARD_NO_ROW;
}

void WIZARD_Refresh(ScreenWidget* screen) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
}

void WIZARD_Draw(ScreenWidget* screen) {
    if (screen->header.draw != nullptr) {
        screen->header.draw(&screen->header);
    }
}

void WIZARD_ShowPage(ScreenWidget* screen, const WizardPageRow& page, bool clear_focus) {
    if (screen == nullptr) {
        return;
    }
    // The old page's widgets go before the new layout is built. Build runs before fill because
    // fill writes into the widgets that build creates.
    GUI_DestroyChildren(&screen->header);
    screen->layout = page.layout;
    if (page.build != nullptr) {
        page.build(screen);
    }
    if (page.fill != nullptr) {
        page.fill(screen);
    }
    WIZARD_Refresh(screen);
    // Focus is cleared after the refresh and before drawing, so the first draw of the new page
    // shows no focused element.
    if (clear_focus) {
        screen->focused_element = GUI_ELEMENT_NONE;
    }
    WIZARD_Draw(screen);
}

namespace wizard {

MenuItemWidget* FindItem(ScreenWidget* screen, std::uint32_t id) {
    // The lookup does not check the widget's type; callers must use FindItem or FindElement to
    // match what the id was created as.
    return screen != nullptr
               ? reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id))
               : nullptr;
}
ElementWidget* FindElement(ScreenWidget* screen, std::uint32_t id) {
    return screen != nullptr
               ? reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id))
               : nullptr;
}
MenuItemWidget* AddButton(ScreenWidget* screen, std::uint32_t id, std::uint32_t code,
                          ItemFn on_item) {
    // The id selects the item descriptor, and code becomes the item's value, which the wizard's
    // on_item reads as its action code. The screen must not be null.
    return GUI_CreateItem(&screen->header, code, UI_Item_FindDescriptor(id), on_item, nullptr,
                          nullptr);
}
ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id) {
    return UI_Widget_AddElement(&screen->header, 0, id, nullptr, nullptr);
}
void SetState(MenuItemWidget* item, std::uint8_t state) {
    SetStateOf(item, state);
}
void SetState(ElementWidget* element, std::uint8_t state) {
    SetStateOf(element, state);
}
void ShowText(MenuItemWidget* item, std::uint16_t text_id) {
    ShowTextOf(item, text_id);
}
void ShowText(ElementWidget* element, std::uint16_t text_id) {
    ShowTextOf(element, text_id);
}
void Label(ScreenWidget* screen, std::uint32_t id, std::uint16_t text_id) {
    MenuItemWidget* item = FindItem(screen, id);
    ShowTextOf(item, text_id);
    // The button's flag byte is cleared after its label is set.
    if (item != nullptr && item->flag != nullptr) {
        *item->flag = 0;
    }
}
void ShowChars(ElementWidget* element, const char16_t* text) {
    ShowCharsOf(element, text);
}
void ShowChars(MenuItemWidget* item, const char16_t* text) {
    ShowCharsOf(item, text);
}
std::uint16_t PrefixText(std::uint8_t prefix) {
    const std::uint16_t text = UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix);
    // The option list answers 0 for a code it lacks; TEXT_ID_EMPTY makes ShowText hide the element
    // instead.
    return text != 0 ? text : TEXT_ID_EMPTY;
}
std::uint8_t PrefixShown(ElementWidget* element) {
    if (element == nullptr || element->text_id == nullptr) {
        return 0;
    }
    const std::uint16_t code = UI_OptionList_ValueOf(UI_OPTION_LIST_PREFIXES, *element->text_id);
    // The reverse lookup of the shown text; codes that do not fit a byte count as 0.
    return code <= 0xFF ? static_cast<std::uint8_t>(code) : 0;
}
void Title(ScreenWidget* screen, std::initializer_list<std::uint16_t> parts) {
    ElementWidget* title = FindElement(screen, kTitle);
    if (title == nullptr || title->text == nullptr) {
        return;
    }
    // At most eight parts are used and the rest are dropped; a 0 id becomes TEXT_ID_EMPTY.
    std::uint16_t ids[8] = {};
    std::size_t count = 0;
    for (std::uint16_t id : parts) {
        if (count < std::size(ids)) {
            ids[count++] = id != 0 ? id : TEXT_ID_EMPTY;
        }
    }
    GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS, count, ids);
    SetStateOf(title, ITEM_STATE_SHOWN);
}

std::uint32_t PostCommand(std::uint32_t code, std::uint8_t channel, std::uint8_t command_class) {
    // Commands use Put and UI events use TryPut; the two queues treat a full queue differently.
    return APP_QUEUE_Put(&CalCommandQueue, {code, channel, 0, command_class});
}
std::uint32_t PutEvent(const AppEvent& event) {
    return APP_QUEUE_TryPut(&GuiEventQueue, event);
}

void ArmStepTimeout(std::uint32_t seconds) {
    APP_TIMER_Start(APP_TIMER_SLOT_CAL_WIZARD, seconds, 0, nullptr, 0);
}
void StopStepTimeout() {
    APP_TIMER_Stop(APP_TIMER_SLOT_CAL_WIZARD);
}
void ArmWaitTimer(std::uint32_t ticks) {
    APP_TIMER_Start(UI_WaitTimer, ticks, 0, nullptr, 0);
}
void StopWaitTimer() {
    APP_TIMER_Stop(UI_WaitTimer);
}

void ShowCalibrationIcon() {
    // The whole slot is reset first, so no field left from an earlier icon survives.
    StatusIconSlots[0] = StatusIconSlot{};
    StatusIconSlots[0].draw = ICON_DRAW_OBJECTS;
    StatusIconSlots[0].element = 0;
    StatusIconSlots[0].binding_count = 1;
    StatusIconSlots[0].binding = {kIndicatorVariable, ICON_BLINK_A, 1, 0, 0};
    GUI_ShowIcon(0);
}

void HoldChannel(std::uint8_t channel) {
    // Only channels 0 and 1 have a hold and a release timer; other channels get just the icon.
    if (channel < kHoldChannels) {
        // Stopping the channel's release timer keeps a release armed by an earlier ReleaseChannel
        // from ending this new hold.
        APP_TIMER_Stop(static_cast<std::uint8_t>(CAL_HOLD_RELEASE_SLOT + channel));
        // For example, channel 1 gives mask 0b10, which is set only when that bit is not already
        // held.
        const auto mask = static_cast<std::uint8_t>(1u << channel);
        if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & mask) == 0) {
            APP_HOLD_Set(HOLD_CALIBRATION, mask);
        }
    }
    ShowCalibrationIcon();
}

void ReleaseChannel(std::uint8_t channel) {
    // Binding kind 0 ends the icon's link to the indicator variable before the icon is hidden.
    StatusIconSlots[0].binding.kind = 0;
    if (channel < kHoldChannels) {
        // Hides status icon 0 and arms the hold release of the channel (20 s).
        ui_keys::EndElectronicsCalibration(channel);
        return;
    }
    GUI_HideIcon(0);
}

void EndHoldNow(std::uint8_t channel) {
    if (channel >= kHoldChannels) {
        return;
    }
    const auto mask = static_cast<std::uint8_t>(1u << channel);
    if ((APP_HOLD_GetCategoryMask(HOLD_CALIBRATION) & mask) == 0) {
        return;
    }
    StatusIconSlots[0].binding.kind = 0;
    GUI_HideIcon(0);
    // The icon is redrawn only when its slot still has a drawable state.
    if (StatusIconSlots[0].state != ICON_NONE && StatusIconSlots[0].state != ICON_OFF) {
        GUI_DrawIcon(0);
    }
    // The hold is cleared after the icon is updated, and no release timer is armed.
    APP_HOLD_Clear(HOLD_CALIBRATION, mask);
}

}  // namespace wizard

bool WIZARD_ReadNumber(const char16_t* text, double* number) {
    if (text == nullptr || number == nullptr) {
        return false;
    }
    // The keyboard gives digits, sign and point only: narrowed, anything else ends the number.
    char digits[24] = {};
    std::size_t length = 0;
    // At most 23 characters are copied, which leaves the terminator. Non-ASCII characters become
    // '?', which from_chars stops at.
    for (; length + 1 < sizeof digits && text[length] != u'\0'; ++length) {
        const char16_t c = text[length];
        digits[length] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    const char* first = digits;
    // Leading blanks and one '+' are skipped by hand because from_chars accepts neither. For
    // example, " +12.5" parses as 12.5.
    while (*first == ' ') {
        ++first;
    }
    if (*first == '+') {
        ++first;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, digits + length, value);
    // Text after the number is ignored ("12.5x" reads 12.5); no digits at all returns false and
    // leaves *number unchanged.
    if (error != std::errc{} || end == first) {
        return false;
    }
    *number = value;
    return true;
}

double WIZARD_PrefixFactor(std::uint8_t prefix) {
    constexpr std::uint8_t kPrefixes = 8;
    // The factor table has eight entries; any higher code scales by 1.
    return prefix < kPrefixes ? PrefixFactorTable[prefix].factor : 1.0;
}

std::uint32_t WIZARD_TakeScaledReference(WidgetHeader* widget, const AppEvent* event,
                                         void (*refresh)(ScreenWidget*)) {
    // Only the keyboard's answer is handled here; every other event keeps the item's normal
    // handling.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = UI_Widget_ScreenOf(widget);
    if (screen == nullptr) {
        // The event is consumed even when the item has no screen.
        return 1;
    }
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    wizard::ShowText(wizard::FindElement(screen, WID_WIZ_E77), wizard::PrefixText(prefix));
    double number = 0.0;
    if (WIZARD_ReadNumber(item->text, &number)) {
        // For example, "250" with prefix code 4 (factor 1e-3) stores 0.25. The product is formed
        // in double and then narrowed to float.
        wizard::Set(DD_CAL_REFERENCE, 0, static_cast<float>(number * WIZARD_PrefixFactor(prefix)));
    }
    // The screen's own refresh rewrites its fields from the new reference before the redraw.
    refresh(screen);
    WIZARD_Draw(screen);
    return 1;
}

void WIZARD_AddButtons(ScreenWidget* screen, std::span<const WizardButton> buttons,
                       ItemFn on_item) {
    for (const WizardButton& button : buttons) {
        // Table places marked WIZARD_NO_BUTTON create no item.
        if (button.code != WIZARD_NO_BUTTON) {
            wizard::AddButton(screen, button.id, button.code, on_item);
        }
    }
}

void WIZARD_LabelButtons(ScreenWidget* screen, std::span<const WizardButton> buttons) {
    for (const WizardButton& button : buttons) {
        // Buttons with text 0 keep the symbol their descriptor gives them.
        if (button.code != WIZARD_NO_BUTTON && button.text != 0) {
            wizard::Label(screen, button.id, button.text);
        }
    }
}

std::uint32_t WIZARD_OpenReferenceKeyboard(MenuItemWidget* item,
                                           const WizardReferenceKeyboard& keyboard) {
    KeyboardRequest& request = CalPointKeyboardRequest;
    // One shared request is reset each time, so no field from an earlier opening carries over. The
    // keyboard reaches it later through the handle, after this function returns.
    request = KeyboardRequest{};
    request.item = WID_WIZ_REFERENCE;
    request.kind = UI_KEYBOARD_NUMBER;
    request.title = WIZ_TEXT_CAL_POINT;
    request.max_length = kReferenceCharacters;
    // The keyboard edits the item's own text buffer, which WIZARD_TakeScaledReference later reads.
    request.value = item != nullptr ? item->text : nullptr;
    request.unit = keyboard.unit;
    request.selector = keyboard.selector;
    request.prefix = keyboard.prefix;
    request.minimum = keyboard.minimum;
    request.maximum = keyboard.maximum;
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    return wizard::PutEvent({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
}

std::uint8_t WIZARD_ShownReferencePrefix(MenuItemWidget* item) {
    // A null item gives a null screen, then no element, so the result is 0.
    ScreenWidget* screen = item != nullptr ? UI_Widget_ScreenOf(&item->header) : nullptr;
    return wizard::PrefixShown(wizard::FindElement(screen, WID_WIZ_E77));
}

std::size_t WIZARD_LiveText(WizardLiveRule rule, std::uint8_t quantity, std::uint8_t status,
                            float value, char16_t* text, std::size_t text_size,
                            std::uint8_t* prefix) {
    std::uint8_t shown_prefix = UNIT_PREFIX_NONE;
    // The prefix is reset first so that every placeholder return reports no prefix.
    if (prefix != nullptr) {
        *prefix = UNIT_PREFIX_NONE;
    }
    // Analog input skips auto-ranging and the quantity, and always uses two decimals.
    if (rule == WizardLiveRule::AnalogInput) {
        if (status != FMT_STATUS_VALID) {
            return Placeholder(status, text, text_size);
        }
        if (value + 0.5f >= kShownOver) {
            return Placeholder(FMT_STATUS_OVER, text, text_size);
        }
        if (value - 0.5f <= kShownUnder) {
            return Placeholder(FMT_STATUS_UNDER, text, text_size);
        }
        char digits[48];
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, kAinDecimals, value, digits, sizeof digits);
        return GUI_WidenText(text, text_size, digits);
    }
    // For a voltage meter the status is rebuilt from the value unless the engine already marked it
    // invalid. For example, 2.5 gives over and -2.1 gives under.
    if (rule == WizardLiveRule::Meter && quantity == kQuantityVolt &&
        status != FMT_STATUS_INVALID) {
        status = !std::isfinite(value)    ? FMT_STATUS_INVALID
                 : value < -kVoltageLimit ? FMT_STATUS_UNDER
                 : value > kVoltageLimit  ? FMT_STATUS_OVER
                                          : FMT_STATUS_VALID;
    }
    if (status != FMT_STATUS_VALID) {
        return Placeholder(status, text, text_size);
    }
    float shown = value;
    // The range is checked after auto-ranging, so the bounds apply to the scaled number that is
    // shown.
    FMT_AutoRangeUnit(CalAutoRangeKinds(quantity), &shown, value, &shown_prefix);
    if (prefix != nullptr) {
        *prefix = shown_prefix;
    }
    if (shown + 0.5f >= kShownOver || shown - 0.5f <= kShownUnder) {
        // Temperature input shows the invalid placeholder on either side of the range, not over or
        // under.
        if (rule == WizardLiveRule::TempInput) {
            return Placeholder(FMT_STATUS_INVALID, text, text_size);
        }
        return Placeholder(shown + 0.5f >= kShownOver ? FMT_STATUS_OVER : FMT_STATUS_UNDER, text,
                           text_size);
    }
    // Decimals come from the magnitude of the scaled value, at most 4 within a width of 6.
    return Fixed(shown, FMT_DecimalsForValue(kMaxDecimals, kWidth, std::fabs(shown)), text,
                 text_size);
}

std::size_t WIZARD_ResultText(WizardResultRule rule, float r, char16_t* text,
                              std::size_t text_size) {
    if (r + 0.5f >= kShownOver) {
        return Placeholder(FMT_STATUS_OVER, text, text_size);
    }
    if (r - 0.5f <= kShownUnder) {
        return Placeholder(FMT_STATUS_UNDER, text, text_size);
    }
    std::uint8_t decimals = 0;
    switch (rule) {
        case WizardResultRule::WidthSix:
            // This rule passes r with its sign; the other two rules go by magnitude.
            decimals = FMT_DecimalsForValue(kMaxDecimals, kWidth, r);
            break;
        case WizardResultRule::AinSlope:
            decimals = CalDecimalsByMagnitude(CAL_DECIMALS_MEASURED, r);
            // A negative slope drops one decimal, never below 0; for example, 3 becomes 2.
            if (r < 0.0f && decimals > 0) {
                --decimals;
            }
            break;
        case WizardResultRule::AinOffset:
            decimals = CalDecimalsByMagnitude(CAL_DECIMALS_MEASURED, r);
            break;
    }
    return FMT_ValueText(text, text_size, r, decimals, kResultLimit, -kResultLimit);
}

void WIZARD_ShowResult(ScreenWidget* screen, std::uint32_t id, WizardResultRule rule, float r) {
    // The result text uses a 24-unit buffer, passed with its size.
    char16_t text[24];
    WIZARD_ResultText(rule, r, text, std::size(text));
    wizard::ShowChars(wizard::FindElement(screen, id), text);
}

void WIZARD_ShowScaledReference(ScreenWidget* screen, WizardReferenceRule rule) {
    if (screen == nullptr) {
        return;
    }
    MenuItemWidget* field = wizard::FindItem(screen, WID_WIZ_REFERENCE);
    wizard::SetState(field, ITEM_STATE_SHOWN);
    // The field is shown and its flag byte cleared before its text is rewritten.
    if (field != nullptr && field->flag != nullptr) {
        *field->flag = 0;
    }
    const auto quantity = wizard::Get<std::uint8_t>(DD_CAL_QUANTITY);
    const auto reference = wizard::Get<float>(DD_CAL_REFERENCE);
    float shown = reference;
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    // The reference is auto-ranged for the calibration quantity, and the chosen prefix goes to
    // element 12477.
    FMT_AutoRangeUnit(CalAutoRangeKinds(quantity), &shown, reference, &prefix);
    wizard::ShowText(wizard::FindElement(screen, WID_WIZ_E77), wizard::PrefixText(prefix));
    if (field != nullptr && field->text != nullptr) {
        // Rounded decimals follow the scaled value alone; UnitDecimals starts from the quantity's
        // own decimals within width 6.
        const std::uint8_t decimals =
            rule == WizardReferenceRule::Rounded
                ? FMT_DecimalsForRoundedValue(shown)
                : FMT_DecimalsForValue(CalUnitDecimals(quantity), kWidth, shown);
        char digits[48];
        APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, shown, digits, sizeof digits);
        GUI_WidenText(field->text, ITEM_TEXT_UNITS, digits);
    }
    // One unit symbol goes to both unit elements; a quantity without one hides both.
    const std::uint16_t unit = UI_OptionList_TextOf(UI_OPTION_LIST_CAL_UNIT_SYMBOLS, quantity);
    for (std::uint32_t id : {WID_WIZ_E78, WID_WIZ_E81}) {
        wizard::ShowText(wizard::FindElement(screen, id), unit != 0 ? unit : TEXT_ID_EMPTY);
    }
}
