// The relay field of the configuration screens: one protocol for every screen that lets the user
// choose the relay (none, 1-4) of a relay user (set points, analog outputs, clean cycle, PID
// outputs, general alarm, HART mode, sensor alarms). The field opens the drop-down "None", "#1"
// .. "#4" on its current choice; the answer moves the user between the relays' user lists
// (ui_relay_users.h), or, when the new relay carries users that may not share it, opens the
// relay conflict popup (ui_screen_relay_conflict.h) and leaves the field as it was until the
// popup answers. "Yes" there frees the relay and hands the choice back to the field, which then
// takes it without a question.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_menu_item.h"
#include "ui_db_text_ids.h"
#include "ui_keyboard.h"

namespace screens {

// Text ids of the choices: "None" (relay 0) and "#1" .. "#4".
inline constexpr std::uint16_t RELAY_TEXT_NONE = TEXT_ID_CHOICE_NONE;
inline constexpr std::uint16_t RELAY_TEXT_FIRST = TEXT_ID_NUMBER_1;
inline constexpr std::uint8_t RELAY_CHOICES = 5;

enum class RelayFieldAnswer : std::uint8_t {
    kIgnored,    // not a choice of the relay list: nothing changed
    kUnchanged,  // the relay the user already has: the screen is only redrawn
    kAsked,      // the relay is taken by users that may not share it: the popup was opened
    kTaken,      // the user moved to the new relay (none included)
};

struct RelayField {
    std::uint16_t* user;  // the relay user: its RelaySourceTable entry
    // The general alarm's field: the relay it leaves loses its general-alarm mark, the relay it
    // takes gets the mark and the inverted polarity.
    bool general_alarm_mark;

    // "None" for relay 0 or a relay above 4, else "#1" .. "#4".
    static std::uint16_t TextOf(std::uint8_t relay);
    // The relay of a choice's text id; 0xFF for a text that is none of the choices.
    static std::uint8_t RelayOf(std::uint16_t text_id);

    // Shows the user's relay in item (text id slot and text). Nothing for a null item.
    void Show(MenuItemWidget* item) const;
    // The item's on_activate: opens the screen's drop-down with the five choices, positioned on
    // the item's current text id (the first choice when it shows none of them). Result as
    // UI_OptionList_OpenAtValue.
    static std::uint32_t Open(MenuItemWidget* item);
    // The answer {EVT_SET_VALUE, item, text id of the choice, relay}: see RelayFieldAnswer. On
    // kTaken the item shows the new choice, EVT_REFRESH goes to the item's subtree and the screen
    // redraws. A conflict opens the popup with UI_ScreenRelayConflict_Open (dropped with a full
    // GuiEventQueue: the field keeps its choice all the same).
    RelayFieldAnswer OnChoice(MenuItemWidget* item, const AppEvent* event) const;
};

// The delay row of a relay user's relay: whole seconds 0-999, typed on the number keyboard
// (title "Relay Delay", unit s, three characters, no prefix). One entry buffer serves every screen:
// one keyboard is open at a time.
inline constexpr double RELAY_DELAY_MAX_S = 999.0;

// Opens the keyboard on item's text through request (the screen's record, filled afresh) and the
// handle the screen caches for it. Returns 1.
std::uint32_t OpenRelayDelayKeyboard(MenuItemWidget* item, KeyboardRequest* request,
                                     std::uint32_t* handle);
// Stores the typed delay into relay's record (1-4; 0 changes nothing): the whole seconds, limited
// to 0-999; text that is no finite number changes nothing.
void StoreRelayDelay(std::uint8_t relay);

}  // namespace screens
