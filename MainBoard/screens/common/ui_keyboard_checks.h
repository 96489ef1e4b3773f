// Keyboard validators that more than one screen group uses. A validator is set in a
// KeyboardRequest's check field; the keyboard calls it on Enter with the typed text in its boxes
// and shows the note of any result other than UI_KEYBOARD_ACCEPT (KeyboardNote indices).
//
// Threads: application task, inside the UI step.
#pragma once

#include <cstdint>

#include "ui_keyboard.h"

// Target items of the clean set-up's two time rows.
inline constexpr std::uint32_t UI_CHECK_CLEAN_INTERVAL_ITEM = 12317;  // hours, one decimal
inline constexpr std::uint32_t UI_CHECK_CLEAN_TIME_ITEM = 12320;      // seconds

// The typed value as it will be stored, against the request's target: the interval (item 12317)
// at 999.95 h or above gives 1 (too high), at -0.05 or below 2 (too low); the clean time (item
// 12320) at 9999.5 s or above 1, below -0.5 2. Then, for every target, a value above the request's
// maximum or below its minimum gives 8 (out of range); otherwise UI_KEYBOARD_ACCEPT. A text that
// is not a number gives 8.
std::uint16_t UI_Keyboard_CheckCleanTime(KeyboardEditorWidget* editor);
// The same rule on a value already read (for the tests and callers with their own text).
std::uint16_t UI_Keyboard_CleanTimeVerdict(std::uint32_t target_item, double value, double minimum,
                                           double maximum);
