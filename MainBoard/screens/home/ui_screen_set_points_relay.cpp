// The set point screen's second page: out-range action, the relay (relay field protocol) with
// that relay's polarity, delay and hold mode, and the hysteresis.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "app_relay.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_relay_field.h"
#include "ui_screen_set_points.h"
#include "ui_screen_set_points_private.h"

namespace set_points {

namespace {

// Three keyboard places, enough for the largest delay of 999 seconds.
constexpr std::uint8_t kDelayChars = 3;
constexpr float kDelayMax = 999.0f;
// The index of each text is the stored flag value: 0 shows No, 1 shows Yes.
constexpr std::uint16_t kOutRangeTexts[] = {TEXT_ID_CHOICE_NO, TEXT_ID_CHOICE_YES};
constexpr std::uint16_t kPolarityTexts[] = {TEXT_ID_RELAY_NORMAL, TEXT_ID_RELAY_INVERTED};
// The position in this table is the stored hold_mode value: 0 Off, 1 Last value, 2 On.
constexpr std::uint16_t kHoldModeTexts[] = {TEXT_ID_HOLD_MODE_OFF, TEXT_ID_HOLD_MODE_LAST_VALUE,
                                            TEXT_ID_HOLD_MODE_ON};

std::uint32_t OpenOutRangeList(MenuItemWidget* item) {
    return OpenList(item, 2, kOutRangeTexts);
}
// Any non-zero out_of_range flag shows as Yes.
std::uint32_t RefreshOutRange(MenuItemWidget* item) {
    SetText(item, kOutRangeTexts[Current().out_of_range != 0 ? 1 : 0]);
    return 1;
}
// The drop-down answers with EVT_SET_VALUE and the chosen text id in argument2; every other event
// goes to the generic item handler. A text id other than No or Yes is ignored and leaves the flag
// as it was.
std::uint32_t OnOutRangeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (text != TEXT_ID_CHOICE_NO && text != TEXT_ID_CHOICE_YES) {
        return 1;
    }
    Current().out_of_range = text == TEXT_ID_CHOICE_YES ? 1 : 0;
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    Redraw(widget);
    return 1;
}

// The polarity item and the relay rows' page variable follow whether the set point has a relay
// record, so choosing or clearing the relay shows or hides them; a full redraw is requested.
void ShowRelayRows(MenuItemWidget* relay_item) {
    const bool has_relay = CurrentRelayRecord() != nullptr;
    SetState(Item(&relay_item->header, ITEM_SP_POLARITY), has_relay ? kShown : kHidden);
    UiVar_setpoint_relay_rows = has_relay ? kShown : kHidden;
    UiRedrawRequest = 1;
}
std::uint32_t OpenRelayList(MenuItemWidget* item) {
    return screens::RelayField::Open(item);
}
std::uint32_t RefreshRelay(MenuItemWidget* item) {
    screens::RelayField{RelayUser(), false}.Show(item);
    ShowRelayRows(item);
    return 1;
}
// The relay field protocol decides the choice; only when it answers kTaken are the dependent rows
// re-evaluated and the item redrawn.
std::uint32_t OnRelayChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (screens::RelayField{RelayUser(), false}.OnChoice(item, event) ==
        screens::RelayFieldAnswer::kTaken) {
        ShowRelayRows(item);
        Redraw(widget);
    }
    return 1;
}

std::uint32_t OpenPolarityList(MenuItemWidget* item) {
    return OpenList(item, 2, kPolarityTexts);
}
// Without a relay record the item's text is left as it was.
std::uint32_t RefreshPolarity(MenuItemWidget* item) {
    if (const UiRelayRecord* record = CurrentRelayRecord()) {
        SetText(item, kPolarityTexts[record->settings.inverted != 0 ? 1 : 0]);
    }
    return 1;
}
// The choice is ignored both without a relay record and for a text id that is not one of the two
// polarity texts.
std::uint32_t OnPolarityChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    UiRelayRecord* record = CurrentRelayRecord();
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (record == nullptr || (text != TEXT_ID_RELAY_NORMAL && text != TEXT_ID_RELAY_INVERTED)) {
        return 1;
    }
    record->settings.inverted = text == TEXT_ID_RELAY_INVERTED ? 1 : 0;
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    Redraw(widget);
    return 1;
}

// Shows the delay as a whole number and rebuilds the keyboard request for 0-999 seconds without a
// prefix. Without a relay record neither the text nor the request is touched, so the request keeps
// its previous content.
std::uint32_t RefreshDelay(MenuItemWidget* item) {
    if (const UiRelayRecord* record = CurrentRelayRecord()) {
        WholeText(item->text, static_cast<float>(record->settings.delay_s));
        SetPointDelayRequest = NumberRequest(ITEM_SP_DELAY, TEXT_ID_RELAY_DELAY, kDelayChars,
                                             item->text, UNIT_CODE_SECONDS, UI_KEYBOARD_NO_PREFIX,
                                             UI_KEYBOARD_NO_PREFIX_LAYOUT, kDelayMax, 0.0f);
        UiRedrawRequest = 1;
    }
    return 1;
}
// Keyboard slot 2 belongs to the delay request; without a relay the key does nothing.
std::uint32_t OpenDelayKeyboard(MenuItemWidget* /*item*/) {
    if (CurrentRelayRecord() != nullptr) {
        OpenKeyboard(&SetPointDelayRequest, 2);
    }
    return 1;
}
// The keyboard text is narrowed to ASCII and parsed as an unsigned whole number. For example, "45"
// stores 45. "1000" exceeds 999 and a non-number fails to parse, so both keep the stored delay.
// RefreshDelay then rewrites the text from the record, so a rejected entry is replaced by the
// value in force.
std::uint32_t OnDelayEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    UiRelayRecord* record = CurrentRelayRecord();
    if (record == nullptr) {
        return 1;
    }
    char ascii[8];
    Narrow(item->text, ascii, sizeof ascii);
    std::uint32_t delay = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + std::strlen(ascii), delay);
    (void)end;
    if (error == std::errc{} && delay <= static_cast<std::uint32_t>(kDelayMax)) {
        record->settings.delay_s = delay;
    }
    RefreshDelay(item);
    Redraw(widget);
    return 1;
}

// Keyboard slot 3 belongs to the hysteresis request.
std::uint32_t OpenHysteresisKeyboard(MenuItemWidget* /*item*/) {
    OpenKeyboard(&SetPointHysteresisRequest, 3);
    return 1;
}
// Uses the same rule as UI_ScreenSetPoints_RefreshHysteresis to choose between absolute and
// percent. An absolute entry is scaled back by the prefix chosen in the keyboard. A percent entry
// is read without a prefix and rounded to a whole number. The refresh afterwards checks the range
// again and resets an out-of-range result to 0.
std::uint32_t OnHysteresisEntered(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const std::uint32_t unit = CurrentUnit();
    const bool absolute =
        HysteresisRuleOf(unit) == HysteresisRule::kAbsolute && !IsPercentType(Current().type);
    Current().hysteresis =
        absolute ? ReadNumber(item->text, unit, UiVar_keyboard_prefix)
                 : RoundWhole(ReadNumber(item->text, kUnitPercent, UI_KEYBOARD_NO_PREFIX));
    UI_ScreenSetPoints_RefreshHysteresis(item);
    Redraw(widget);
    return 1;
}

std::uint32_t OpenHoldModeList(MenuItemWidget* item) {
    return OpenList(item, 3, kHoldModeTexts);
}
// A stored mode past the end of the table shows the Last value text; the stored value itself is
// not changed.
std::uint32_t RefreshHoldMode(MenuItemWidget* item) {
    if (const UiRelayRecord* record = CurrentRelayRecord()) {
        const std::uint8_t mode = record->settings.hold_mode;
        SetText(item, mode < std::size(kHoldModeTexts) ? kHoldModeTexts[mode]
                                                       : TEXT_ID_HOLD_MODE_LAST_VALUE);
    }
    return 1;
}
// The chosen text's position in kHoldModeTexts becomes the stored mode; for example,
// TEXT_ID_HOLD_MODE_ON stores 2. After that the field box size variables are set to 80 x 15 and
// the subtree is refreshed.
std::uint32_t OnHoldModeChosen(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    UiRelayRecord* record = CurrentRelayRecord();
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const auto* found = std::find(std::begin(kHoldModeTexts), std::end(kHoldModeTexts), text);
    if (record == nullptr || found == std::end(kHoldModeTexts)) {
        return 1;
    }
    record->settings.hold_mode = static_cast<std::uint8_t>(found - std::begin(kHoldModeTexts));
    SetText(reinterpret_cast<MenuItemWidget*>(widget), text);
    GUI_SetByteVariable(kVarFieldBoxWidth, 80);
    GUI_SetByteVariable(kVarFieldBoxHeight, 15);
    RefreshSubtree(widget);
    Redraw(widget);
    return 1;
}

}  // namespace

// Out-range and relay hang directly under the screen, while polarity, delay, hysteresis and hold
// mode are children of the relay item. Each item gets its activate, event and refresh functions.
void BuildPage2(ScreenWidget* s) {
    WidgetHeader* screen = &s->header;
    AddItem(screen, ITEM_SP_OUT_RANGE, OpenOutRangeList, OnOutRangeChosen, RefreshOutRange);
    MenuItemWidget* relay =
        AddItem(screen, ITEM_SP_RELAY, OpenRelayList, OnRelayChosen, RefreshRelay);
    AddItem(&relay->header, ITEM_SP_POLARITY, OpenPolarityList, OnPolarityChosen, RefreshPolarity);
    AddItem(&relay->header, ITEM_SP_DELAY, OpenDelayKeyboard, OnDelayEntered, RefreshDelay);
    AddItem(&relay->header, ITEM_SP_HYSTERESIS, OpenHysteresisKeyboard, OnHysteresisEntered,
            UI_ScreenSetPoints_RefreshHysteresis);
    AddItem(&relay->header, ITEM_SP_HOLD_MODE, OpenHoldModeList, OnHoldModeChosen, RefreshHoldMode);
}

}  // namespace set_points

using namespace set_points;

// Absolute hysteresis ranges over the unit's entry bounds. For High it runs from 0 up to
// high_limit minus the lower bound, and for Low from 0 up to the upper bound minus low_limit. For
// example, Low with an upper bound of 1000 and low_limit 200 allows 0-800, so a stored 900 is
// reset to 0. A NaN is never in range and is reset as well. Otherwise the value is a whole
// percentage from 0 to 100. The row reuses row 4's prefix and unit variables.
std::uint32_t UI_ScreenSetPoints_RefreshHysteresis(MenuItemWidget* item) {
    SetpointConfig& setpoint = Current();
    const std::uint32_t unit = CurrentUnit();
    KeyboardRequest& request = SetPointHysteresisRequest;
    if (HysteresisRuleOf(unit) == HysteresisRule::kAbsolute && !IsPercentType(setpoint.type)) {
        float maximum = UNIT_ENTRY_UPPER(unit);
        float minimum = UNIT_ENTRY_LOWER(unit);
        if (setpoint.type == SETPOINT_TYPE_HIGH) {
            maximum = setpoint.high_limit - UNIT_ENTRY_LOWER(unit);
            minimum = 0.0f;
        } else if (setpoint.type == SETPOINT_TYPE_LOW) {
            maximum = UNIT_ENTRY_UPPER(unit) - setpoint.low_limit;
            minimum = 0.0f;
        }
        if (!InRange(setpoint.hysteresis, minimum, maximum)) {
            setpoint.hysteresis = 0.0f;
        }
        // The prefix picked for display becomes the keyboard's preset prefix, so an entry is made
        // in the same scale as shown.
        const std::uint8_t prefix = ShowScaled(item->text, setpoint.hysteresis, unit,
                                               UiVar_row4_prefix_text, UiVar_row4_unit_symbol);
        request = NumberRequest(ITEM_SP_HYSTERESIS, TEXT_ID_HYSTERESIS, kRowChars, item->text, unit,
                                prefix, UNIT_PREFIX_CLASS(unit), maximum, minimum);
    } else {
        if (!InRange(setpoint.hysteresis, 0.0f, kPercentMax)) {
            setpoint.hysteresis = 0.0f;
        }
        setpoint.hysteresis = RoundWhole(setpoint.hysteresis);
        ShowPercent(item->text, setpoint.hysteresis, UiVar_row4_prefix_text,
                    UiVar_row4_unit_symbol);
        request = NumberRequest(ITEM_SP_HYSTERESIS, TEXT_ID_HYSTERESIS, kRowChars, item->text,
                                kUnitPercent, UI_KEYBOARD_NO_PREFIX, UI_KEYBOARD_NO_PREFIX_LAYOUT,
                                kPercentMax, 0.0f);
    }
    UiRedrawRequest = 1;
    return 1;
}
