// The relay source lists: RelaySourceTable, the working table in which the configuration
// screens edit which relay each relay source drives, and the per-relay user lists built from it.
//
// Threads: application task; no lock.
#pragma once

#include <cstdint>

#include "app_relay.h"

// RelaySourceTable: one 16-bit entry per relay source slot (the slots of RelayAssignTable): low
// byte the source code, high byte the edited relay (0 none, 1-4).
extern std::uint16_t RelaySourceTable[APP_RELAY_SOURCE_COUNT];

// Empties relay's (1-4) user list; with keep 0 the listed entries' relays become 0. Returns the
// old user count.
std::uint8_t UI_Relay_ClearSources(std::uint8_t relay, std::uint8_t keep);
// The four relay working records from the relay settings; marks, counts and lists cleared.
void UI_ScreenRelayConflict_ResetRelays();
// Appends every RelaySourceTable entry with a relay to its relay's user list.
void UI_EditCopy_RebuildRelayLists();
