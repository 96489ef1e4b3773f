// The relay-user model of the configuration menus: which relay source (a RelaySourceTable entry)
// uses which of the four relays, kept as one user list per relay, and the sharing rule that tells
// whether a new user may join a relay. Each relay also has a working record: an edit copy of its
// settings (polarity, hold mode, delay) that the relay screens change and the relay apply writes
// back (ui_relay_sources.h). Nothing here writes the parameter store.
//
// The lists are built from a fixed pool of 30 nodes, one per source slot: a source is in at most
// one list and at most once, so the pool never runs dry while the lists are emptied before they
// are rebuilt (UI_EditCopy_LoadRelays).
//
// Also the maintenance screen's per-channel hand-hold flags, which a change of a channel's sensor
// mode clears through AppSettingsServices::clear_manual_hold_flag.
//
// Threads: application task (the UI step and the settings load); no lock.
#pragma once

#include <cstdint>

#include "app_relay.h"
#include "ui_screen_helpers.h"  // ListScroll

// One relay source entry (of RelaySourceTable, ui_relay_sources.h): the low byte is its user code
// (a value of option list 28), the high byte the relay it drives (0 none, 1-4). The entry is the
// user's identity: a list node points at it, so the relay a screen sets is the relay the lists
// see.
constexpr std::uint8_t RelaySourceCode(std::uint16_t entry) {
    return static_cast<std::uint8_t>(entry & 0xFF);
}
constexpr std::uint8_t RelaySourceRelay(std::uint16_t entry) {
    return static_cast<std::uint8_t>(entry >> 8);
}
constexpr std::uint16_t RelaySourceEntry(std::uint8_t code, std::uint8_t relay) {
    return static_cast<std::uint16_t>(code | relay << 8);
}
inline void RelaySourceSetRelay(std::uint16_t* entry, std::uint8_t relay) {
    *entry = RelaySourceEntry(RelaySourceCode(*entry), relay);
}

struct RelayUserNode {
    RelayUserNode* next;
    std::uint16_t* user;  // a RelaySourceTable entry
};

// The working record of relay 1-4 (index relay - 1). settings is the relay's settings record
// {relay number, inverted (318), hold mode (320), delay (319)}; general_alarm is 1 while the
// relay carries the general alarm (the sensor-alarm screen then offers no polarity choice).
struct UiRelayRecord {
    RelayConfig settings;
    std::uint8_t general_alarm;
    std::uint32_t user_count;
    RelayUserNode* first;  // the user list in the order of the adds; none when empty
};
extern UiRelayRecord UiRelayRecords[APP_RELAY_COUNT];

inline constexpr std::uint8_t UI_RELAY_USER_NODES = APP_RELAY_SOURCE_COUNT;
// The node pool: a free list taken at its head and given back at its tail.
struct RelayUserPool {
    RelayUserNode nodes[UI_RELAY_USER_NODES];
    RelayUserNode* head;
    RelayUserNode* tail;
    std::uint32_t free_count;
};
extern RelayUserPool RelayUsers;

// The users of a relay that block a new user, in list order, and the scroll record of the details
// page that shows them ten at a time.
inline constexpr std::uint8_t UI_RELAY_CONFLICT_MAX = APP_RELAY_SOURCE_COUNT;
inline constexpr std::uint8_t UI_RELAY_CONFLICT_PAGE_ROWS = 10;
struct RelayConflictList {
    std::uint32_t codes[UI_RELAY_CONFLICT_MAX];
    std::uint32_t count;
    ListScroll scroll;  // {step 10, first shown row, row count}
};
extern RelayConflictList RelayConflicts;

// Sharing classes of a user code: alarms (1-19 and every code outside the other ranges), set
// points (21-39), exclusive users (41-59: analog outputs, clean cycle, PID outputs) and channel
// holds (61-79).
enum class RelayShareClass : std::uint8_t { kAlarm, kSetPoint, kExclusive, kChannelHold };
RelayShareClass UI_Relay_ShareClass(std::uint32_t code);

// Links all 30 nodes into the free list in index order (head node 0, tail node 29, free count
// 30); every list is then empty. UI start-up (UI_Main_Initialize).
void UI_RelayUsers_LinkPool();
// Clears node (taken out of its list by the caller) and appends it at the pool's tail.
void UI_RelayUsers_GiveBack(RelayUserNode* node);

// The four working records take the current relay settings (APP_RELAY_GetConfig); their
// general-alarm mark, user count and user list are cleared. Nodes are not given back: callers
// empty the lists first (UI_Relay_ClearSources(relay, 1)).
void UI_ScreenRelayConflict_ResetRelays();
// Appends user to the list of its relay with the node at the head of the pool. Nothing for relay
// 0, a relay above 4, or an empty pool (which the one-node-per-slot rule rules out). Returns 1.
std::uint32_t UI_ScreenRelayConflict_AddUser(std::uint16_t* user);
// Sets user's relay to 0 and takes the first node of that relay's list whose user has the same
// code out of the list, back to the pool's tail. A user not in the list only loses its relay.
// Nothing for relay 0 or a relay above 4. Returns 1.
std::uint32_t UI_ScreenRelayConflict_RemoveUser(std::uint16_t* user);
// Fills RelayConflicts with the codes of relay's users that block code: a user of another sharing
// class, or any user when both are exclusive. The list is emptied first and its scroll record
// set to {10, 0, count}. Returns 1 when any user blocks; 0 otherwise and for relay 0 or above 4.
std::uint32_t UI_ScreenRelayConflict_FindConflicts(std::uint8_t relay, std::uint32_t code);

// The maintenance screen's hand-hold flag of each channel (1 while it holds the channel).
inline constexpr std::uint8_t UI_MANUAL_HOLD_CHANNELS = 6;
extern std::uint8_t ManualHoldFlags[UI_MANUAL_HOLD_CHANNELS];
// Clears channel's flag (a channel above 5 changes nothing). The channel layer calls it when the
// channel's sensor mode changes.
void UI_Relay_ClearManualHoldFlag(std::uint8_t channel);
// Fills AppSettingsServices::clear_manual_hold_flag, keeping the other entries. Before the
// firmware starts.
void UI_RelayUsers_RegisterServices();
