// KeyboardRequestTable: the keyboard requests of the settings screens' value rows, index = value
// code 0-184. The rows start with the values below and are rewritten by a row's edit just before
// it opens the keyboard (target item, text buffer, unit, prefix, unit group and, where the row
// sets it, the range); what a row wrote stays until the next edit overwrites it, so a row that
// does not set its range keeps the last one set.
//
// Rows not listed by a screen group stay zero until that group fills them.
//
// Threads: application task (the UI step); no lock.
#pragma once

#include <cstddef>

#include "ui_keyboard.h"

inline constexpr std::size_t UI_KEYBOARD_REQUEST_ROWS = 185;
extern KeyboardRequest KeyboardRequestTable[UI_KEYBOARD_REQUEST_ROWS];

// Puts every row back to its initial values (start-up; tests).
void UI_KeyboardRequests_Reset();
