// What the two pages of the set point screen share: the screen state's accessors, the value
// texts and entries, the row helpers. Only ui_screen_set_points*.cpp include it.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_setpoint.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "ui_keyboard.h"
#include "ui_option_list.h"
#include "ui_relay_users.h"
#include "ui_screen_parts.h"

namespace set_points {

inline constexpr std::uint8_t kUnitPercent = 37;
inline constexpr std::uint8_t kRowChars = 7;
inline constexpr float kPercentMax = 100.0f;
inline constexpr std::uint8_t kShown = 0;
inline constexpr std::uint8_t kGreyed = 1;
inline constexpr std::uint8_t kHidden = 255;
inline constexpr std::uint16_t kVarFieldBoxWidth = 169;
inline constexpr std::uint16_t kVarFieldBoxHeight = 170;

// How the hysteresis of a unit is given: a percentage, or an absolute value in the unit.
enum class HysteresisRule : std::uint8_t { kPercent, kAbsolute };

// The set point being edited, its relay user (RelaySourceTable entry), that relay's working
// record (none without a relay) and the unit code of its measurement (0 without one).
SetpointConfig& Current();
std::uint16_t* RelayUser();
UiRelayRecord* CurrentRelayRecord();
std::uint32_t CurrentUnit();
HysteresisRule HysteresisRuleOf(std::uint32_t unit);
// Types 5-10: a percentage of a pharmacopoeia limit.
bool IsPercentType(std::uint8_t type);
// value within [minimum, maximum]; a NaN is not.
bool InRange(float value, float minimum, float maximum);

// The widget of id on from's screen (none when absent).
MenuItemWidget* Item(WidgetHeader* from, std::uint32_t id);
void RefreshSubtree(WidgetHeader* widget);
void Redraw(WidgetHeader* widget);
// Fills ChoiceList with the texts and opens the drop-down on item.
std::uint32_t OpenList(MenuItemWidget* item, std::uint8_t count, const std::uint16_t* texts);
// Opens SCREEN_KEYBOARD with request; slot 0-3 keeps one handle per request.
void OpenKeyboard(KeyboardRequest* request, std::uint8_t slot);
KeyboardRequest NumberRequest(std::uint32_t item, std::uint16_t title, std::uint8_t chars,
                              char16_t* value, std::uint32_t unit, std::uint8_t prefix,
                              std::uint8_t selector, float maximum, float minimum);
MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                        WidgetHandlerFn handler, ItemFn refresh);

// Numbers: the set-up value text (up to three decimals in seven places), a whole number, the
// ASCII of a keyboard buffer, an entry scaled by unit and prefix, a value printed without
// decimals and read back.
void ValueText(char16_t* text, float value);
void WholeText(char16_t* text, float value);
void Narrow(const char16_t* text, char* out, std::size_t size);
float ReadNumber(const char16_t* text, std::uint32_t unit, std::uint8_t prefix);
float RoundWhole(float value);
// text_id into a text page variable; 0 empties it.
void SetTextVar(char16_t* var, std::size_t units, std::uint16_t text_id);

// Text id and text of a row item or a label.
using screen_parts::SetState;
using screen_parts::SetText;

// Shows value of unit scaled to its automatic prefix: the number in text, the prefix letter and
// the unit symbol in the row's page variables. Returns the prefix.
template <std::size_t P, std::size_t U>
std::uint8_t ShowScaled(char16_t* text, float value, std::uint32_t unit, char16_t (&prefix_var)[P],
                        char16_t (&unit_var)[U]) {
    float shown = value;
    std::uint8_t prefix = UI_KEYBOARD_NO_PREFIX;
    FMT_AutoRangeUnit(unit, &shown, value, &prefix);
    ValueText(text, shown);
    SetTextVar(prefix_var, P, UI_OptionList_TextOf(UI_OPTION_LIST_PREFIX_LETTERS, prefix));
    SetTextVar(unit_var, U,
               UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, static_cast<std::uint8_t>(unit)));
    return prefix;
}
template <std::size_t P, std::size_t U>
void ShowPercent(char16_t* text, float value, char16_t (&prefix_var)[P], char16_t (&unit_var)[U]) {
    WholeText(text, value);
    prefix_var[0] = 0;
    SetTextVar(unit_var, U, UI_OptionList_TextOf(UI_OPTION_LIST_UNITS, kUnitPercent));
}

// The items of page 2 (layout 187) under the screen.
void BuildPage2(ScreenWidget* screen);

}  // namespace set_points
