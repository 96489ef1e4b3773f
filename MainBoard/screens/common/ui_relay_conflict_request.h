// The question a relay field hands to the relay conflict popup (SCREEN_RELAY_CONFLICT, built by
// the home screens' library): the relay the field wants and the item that asked. Any screen
// group's relay field opens the popup through the screen table, so the request lives here.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

// The assignment waiting for the popup's answer: the relay (1-4) and the item that asked. One
// request; a new question overwrites it.
struct RelayConflictRequest {
    std::uint8_t relay;
    std::uint32_t item;
};
extern RelayConflictRequest UiRelayConflictRequest;

// Stores {relay, item} in UiRelayConflictRequest and posts {EVT_OPEN_SCREEN, 0xA045, 0, handle of
// the request}. A full GuiEventQueue drops the event: no popup, the item keeps its choice.
void UI_ScreenRelayConflict_Open(std::uint32_t item, std::uint8_t relay);
