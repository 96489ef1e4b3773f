// Pieces the parameter pages' own rows share: the drop-down lists and the keyboard edits of the
// rows that are not value rows. Every list opener hands the list its own count and the entry to
// start on, so no page depends on the list another page opened last (the buffer tables offer ten
// entries on the pH page and two on the CO2 page).
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint8_t PARAM_LIST_STABILITY = 7;      // "Manual" .. "Strict"
inline constexpr std::uint8_t PARAM_LIST_BUFFER_TABLES = 8;  // "None" .. "Na+3.9M"
inline constexpr std::uint8_t PARAM_LIST_SLOTS = 20;         // "M1" .. "M6"
inline constexpr std::uint8_t PARAM_LIST_COMPENSATION = 23;  // "None" .. "Nat H2O"

// Entries the pages offer: the buffer tables without "Na+3.9M", all four stabilities, slots
// M1-M4 and the twelve compensation methods.
inline constexpr std::uint8_t PARAM_BUFFER_TABLES_OFFERED = 10;
inline constexpr std::uint8_t PARAM_STABILITIES_OFFERED = 4;
inline constexpr std::uint8_t PARAM_SLOTS_OFFERED = 4;
inline constexpr std::uint8_t PARAM_COMPENSATIONS_OFFERED = 12;

// Opens the screen's drop-down on item with the option list's entries of values 0..count-1 (the
// lists above number their values from 0), the entry the item shows selected (the first when it
// shows none of them). Result as UI_OptionList_OpenAtValue.
std::uint32_t UI_ParamChoice_Open(MenuItemWidget* item, std::uint8_t list, std::uint8_t count);

// The value of list whose text is text_id among the first count entries; 0 when none is.
std::uint8_t UI_ParamChoice_ValueOf(std::uint8_t list, std::uint8_t count, std::uint16_t text_id);

// Opens SCREEN_KEYBOARD on request row code of KeyboardRequestTable for item: target item, the
// row's text as the entry; unit, range and title stay as the table holds them. Dropped when
// GuiEventQueue is full. Result 1.
std::uint32_t UI_ParamKeyboard_Open(MenuItemWidget* item, std::uint8_t code);
// The entry the keyboard of code accepted last (the row's text while it was open).
const char16_t* UI_ParamKeyboard_Entry(std::uint8_t code);

// The number the keyboard accepted for code, rounded to decimals (printed and read again); false
// for a text that holds no number.
bool UI_ParamKeyboard_Number(std::uint8_t code, std::uint8_t decimals, float* value);

// Shows value with decimals in item (a plain text, state shown).
void UI_ParamRow_ShowNumber(MenuItemWidget* item, double value, std::uint8_t decimals);
// Redraws the screen of widget.
void UI_ParamRow_Redraw(WidgetHeader* widget);
