/*
 * Keeps one list of users per relay, where each user is a relay source entry, and decides whether
 * a new user may share a relay. All lists draw their nodes from one pool, which is a free list
 * taken at its head and refilled at its tail. LinkPool must run before any add. ResetRelays
 * reloads each relay's working record from the relay settings but hands no nodes back, so callers
 * empty the lists with RemoveUser first. FindConflicts reads one relay's list and fills
 * RelayConflicts for the details page.
 */
#include "ui_relay_users.h"

#include "app_settings_services.h"

UiRelayRecord UiRelayRecords[APP_RELAY_COUNT]{};
RelayUserPool RelayUsers{};
RelayConflictList RelayConflicts{};
std::uint8_t ManualHoldFlags[UI_MANUAL_HOLD_CHANNELS]{};

namespace {

// Maps a 1-based relay number to its record: relay 1 gives UiRelayRecords[0]. Relay 0 or any relay
// above APP_RELAY_COUNT gives nullptr, which every caller treats as "do nothing".
UiRelayRecord* RecordOf(std::uint8_t relay) {
    return relay >= 1 && relay <= APP_RELAY_COUNT ? &UiRelayRecords[relay - 1] : nullptr;
}

// Pops the pool's head. Taking the last node also clears tail, so the next GiveBack sees an empty
// pool and sets head as well as tail.
RelayUserNode* Take() {
    RelayUserNode* node = RelayUsers.head;
    if (node == nullptr) {
        return nullptr;
    }
    RelayUsers.head = node->next;
    if (RelayUsers.head == nullptr) {
        RelayUsers.tail = nullptr;
    }
    --RelayUsers.free_count;
    node->next = nullptr;
    return node;
}

// Users of the same class share a relay, except that two exclusive users never do. Set point with
// set point passes; set point with alarm blocks; exclusive with exclusive blocks.
bool Blocks(RelayShareClass present, RelayShareClass incoming) {
    return present != incoming || present == RelayShareClass::kExclusive;
}

}  // namespace

// Codes at the edges of the ranges (20, 40, 60, 80) and codes 0 and 1-19 all fall through to
// kAlarm.
RelayShareClass UI_Relay_ShareClass(std::uint32_t code) {
    if (code >= 21 && code <= 39) {
        return RelayShareClass::kSetPoint;
    }
    if (code >= 41 && code <= 59) {
        return RelayShareClass::kExclusive;
    }
    if (code >= 61 && code <= 79) {
        return RelayShareClass::kChannelHold;
    }
    return RelayShareClass::kAlarm;
}

void UI_RelayUsers_LinkPool() {
    RelayUsers = RelayUserPool{};
    for (std::uint8_t i = 0; i < UI_RELAY_USER_NODES; ++i) {
        RelayUsers.nodes[i].next = i + 1 < UI_RELAY_USER_NODES ? &RelayUsers.nodes[i + 1] : nullptr;
    }
    RelayUsers.head = &RelayUsers.nodes[0];
    RelayUsers.tail = &RelayUsers.nodes[UI_RELAY_USER_NODES - 1];
    RelayUsers.free_count = UI_RELAY_USER_NODES;
    // The records' lists would otherwise still point into nodes that are now back in the free
    // list.
    for (UiRelayRecord& record : UiRelayRecords) {
        record.user_count = 0;
        record.first = nullptr;
    }
}

void UI_RelayUsers_GiveBack(RelayUserNode* node) {
    *node = RelayUserNode{};
    if (RelayUsers.tail != nullptr) {
        RelayUsers.tail->next = node;
    } else {
        RelayUsers.head = node;
    }
    RelayUsers.tail = node;
    ++RelayUsers.free_count;
}

void UI_ScreenRelayConflict_ResetRelays() {
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        UiRelayRecord& record = UiRelayRecords[relay - 1];
        if (const RelayConfig* config = APP_RELAY_GetConfig(relay); config != nullptr) {
            record.settings = *config;
        }
        record.general_alarm = 0;
        record.user_count = 0;
        record.first = nullptr;
    }
}

std::uint32_t UI_ScreenRelayConflict_AddUser(std::uint16_t* user) {
    UiRelayRecord* record = user != nullptr ? RecordOf(RelaySourceRelay(*user)) : nullptr;
    if (record == nullptr) {
        return 1;
    }
    RelayUserNode* node = Take();
    if (node == nullptr) {
        return 1;
    }
    node->user = user;
    // Walks pointer-to-pointer to the null at the end, so users stay in the order they were added
    // and an empty list needs no special case.
    RelayUserNode** link = &record->first;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = node;
    ++record->user_count;
    return 1;
}

std::uint32_t UI_ScreenRelayConflict_RemoveUser(std::uint16_t* user) {
    UiRelayRecord* record = user != nullptr ? RecordOf(RelaySourceRelay(*user)) : nullptr;
    if (record == nullptr) {
        return 1;
    }
    // The relay is read first, through RecordOf, and only then cleared. The search matches on the
    // user code, not on the entry pointer.
    RelaySourceSetRelay(user, 0);
    for (RelayUserNode** link = &record->first; *link != nullptr; link = &(*link)->next) {
        RelayUserNode* node = *link;
        if (RelaySourceCode(*node->user) == RelaySourceCode(*user)) {
            *link = node->next;
            UI_RelayUsers_GiveBack(node);
            --record->user_count;
            break;
        }
    }
    return 1;
}

std::uint32_t UI_ScreenRelayConflict_FindConflicts(std::uint8_t relay, std::uint32_t code) {
    // Cleared before the relay check, so an invalid relay leaves an empty list rather than a stale
    // one.
    RelayConflicts = RelayConflictList{};
    RelayConflicts.scroll.step = UI_RELAY_CONFLICT_PAGE_ROWS;
    const UiRelayRecord* record = RecordOf(relay);
    if (record == nullptr) {
        return 0;
    }
    const RelayShareClass incoming = UI_Relay_ShareClass(code);
    for (const RelayUserNode* node = record->first;
         node != nullptr && RelayConflicts.count < UI_RELAY_CONFLICT_MAX; node = node->next) {
        const std::uint8_t present = RelaySourceCode(*node->user);
        if (Blocks(UI_Relay_ShareClass(present), incoming)) {
            RelayConflicts.codes[RelayConflicts.count++] = present;
        }
    }
    // The cast cannot truncate, because count never exceeds UI_RELAY_CONFLICT_MAX, which is itself
    // a uint8_t.
    RelayConflicts.scroll.limit = static_cast<std::uint8_t>(RelayConflicts.count);
    return RelayConflicts.count != 0 ? 1 : 0;
}

void UI_Relay_ClearManualHoldFlag(std::uint8_t channel) {
    if (channel < UI_MANUAL_HOLD_CHANNELS) {
        ManualHoldFlags[channel] = 0;
    }
}

void UI_RelayUsers_RegisterServices() {
    // Read-modify-write, so the other service entries keep whatever they held before.
    AppSettingsServices services = APP_SETTINGS_GetServices();
    services.clear_manual_hold_flag = UI_Relay_ClearManualHoldFlag;
    APP_SETTINGS_SetServices(&services);
}
