// The standard option lists: for every stored byte value of a setting, the text id the screens
// show (units, prefixes, sensor types, channel names, yes/no ...). OptionListTable is compiled
// from data/uidb (option_lists.yaml, units.csv): a header row {0xFF, 0, list count}, then one row
// per list by id.
//
// Threads: application task (the drop-down opener: display lock held, inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "ui_db_option_lists.h"  // OptionEntry, OptionListRow, OptionListTable

inline constexpr std::uint8_t UI_OPTION_LIST_UNITS = 1;
inline constexpr std::uint8_t UI_OPTION_LIST_CHANNELS = 6;
inline constexpr std::uint8_t UI_OPTION_LIST_CHANNEL_LABELS = 13;
inline constexpr std::uint8_t UI_OPTION_LIST_PREFIXES = 0;
// Unit symbols and names by calibration unit code (not a UnitCode); each name of list 17 has a
// text record of its own, so UI_OptionList_ValueOf turns a chosen name back into its code.
inline constexpr std::uint8_t UI_OPTION_LIST_CAL_UNIT_SYMBOLS = 2;
inline constexpr std::uint8_t UI_OPTION_LIST_CAL_UNITS = 17;
inline constexpr std::uint8_t UI_OPTION_LIST_UNITS_LONG = 16;
// Prefix letters by prefix code 1-6 (M, k, none, m, µ, n).
inline constexpr std::uint8_t UI_OPTION_LIST_PREFIX_LETTERS = 37;
// Diagnostic code -> message index 1..n (a number, not a text id) of the optical oxygen, CO2 hi
// and gas analyser diagnostic pages.
inline constexpr std::uint8_t UI_OPTION_LIST_DIAG_OPTICAL_O2 = 35;
inline constexpr std::uint8_t UI_OPTION_LIST_DIAG_CO2 = 36;
inline constexpr std::uint8_t UI_OPTION_LIST_DIAG_GAS = 39;

// Entry limits of a unit (UnitRangeTable, compiled from units.csv): the highest and lowest value
// an entry in the unit may take, and the keyboard's prefix selector row for it
// (UI_KEYBOARD_NO_PREFIX_LAYOUT none). A code without a row gives 0, 0 and 255.
float UNIT_ENTRY_UPPER(std::uint32_t unit);
float UNIT_ENTRY_LOWER(std::uint32_t unit);
std::uint8_t UNIT_PREFIX_CLASS(std::uint32_t unit);

// The row of list id, searched from the row after the header; none when there is none.
const OptionListRow* UI_OptionList_Find(std::uint8_t list);
// The text id of the entry whose stored value equals value (compared as a byte); 0 when the list
// or the entry is missing.
std::uint16_t UI_OptionList_TextOf(std::uint8_t list, std::uint8_t value);
// The stored value of the first entry with text_id; 0xFFFF when there is none.
std::uint16_t UI_OptionList_ValueOf(std::uint8_t list, std::uint16_t text_id);
// The text id of entry n (by position) of list 6 (channel names); 0 when it has no entry n.
std::uint16_t UI_OptionList_ChannelText(std::uint8_t n);
// on_activate of option fields. The screen first fills ChoiceList (count and text ids). Fewer
// than 2 entries: nothing, result 0. Otherwise the selected entry becomes the position of the
// item's current text id among the request's ids (the first entry when absent) and
// {EVT_ENABLE, WID_DROPDOWN, item id, 0} goes straight to the drop-down of the item's screen.
// Result 1.
std::uint32_t UI_OptionList_OpenAtValue(MenuItemWidget* item);
// on_activate of a choice field made by UI_Item_MakeChoice: ChoiceList filled by the field's fill,
// then UI_OptionList_OpenAtValue. Result 0 without a fill.
std::uint32_t UI_OptionList_OpenFilled(MenuItemWidget* item);
