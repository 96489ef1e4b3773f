// Placeholder until the relay lists land: the table and empty operations, so that the edit
// copies build and run on their own.
#include "ui_relay_sources.h"

std::uint16_t RelaySourceTable[APP_RELAY_SOURCE_COUNT];

std::uint8_t UI_Relay_ClearSources(std::uint8_t, std::uint8_t) {
    return 0;
}

void UI_ScreenRelayConflict_ResetRelays() {}

void UI_EditCopy_RebuildRelayLists() {}
