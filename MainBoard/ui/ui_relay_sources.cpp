/*
 * Keeps the UI's edit copy of the relay assignments: each RelaySourceTable entry holds a fixed
 * source code in its low byte and the edited relay in its high byte. LoadRelays empties every
 * relay's user list, resets the working records, copies the current assignments into the table and
 * rebuilds the lists. ApplyRelaySources writes each slot's edited relay to its assignment and its
 * configuration parameter, reports old alarm relays to diagnostics and moves output and PID
 * condition bits; ApplyRelays then also copies each relay's edited settings into the live
 * configuration. ForEachUsedSlot fixes the slot order and limits the channel and set point slots
 * to the configured counts.
 */
#include "ui_relay_sources.h"

#include <algorithm>

#include "app_confdata.h"
#include "app_diag.h"
#include "app_pid.h"
#include "app_queue.h"
#include "app_topology.h"
#include "gui_database.h"
#include "gui_dynamic_text.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"
#include "ui_option_list.h"

namespace {

// The slots from RELAY_SLOT_SETPOINT up to RELAY_SLOT_PID; SetpointCount never visits more than
// these.
constexpr std::uint8_t kSetpointSlots = RELAY_SLOT_PID - RELAY_SLOT_SETPOINT;  // 16-23
constexpr std::uint8_t kAoutSlots = 4;
constexpr std::uint8_t kPidOutputs = 2;
constexpr std::uint8_t kSourceTexts = 28;  // option list of the source names

// Source codes kept in the low byte; the per-item codes add their zero-based index to the base, so
// the alarm of channel 2 is 2 + 1 = 3.
constexpr std::uint8_t kCodeGeneralAlarm = 1;
constexpr std::uint8_t kCodeChannelAlarm = 2;  // + channel
constexpr std::uint8_t kCodeAout = 41;         // + output
constexpr std::uint8_t kCodeClean = 49;
constexpr std::uint8_t kCodeSetpoint = 21;  // + set point
constexpr std::uint8_t kCodePid = 50;       // + output
constexpr std::uint8_t kCodeChannelHold = 61;

// Per-channel, per-output, per-set-point and per-PID parameters take the index as element; the
// single ones take APP_CONFDATA_ELEMENT_SINGLE.
constexpr std::uint16_t kParamAoutRelay = 304;
constexpr std::uint16_t kParamSetpointRelay = 312;
constexpr std::uint16_t kParamCleanRelay = 315;
constexpr std::uint16_t kParamRelayInverted = 318;
constexpr std::uint16_t kParamRelayDelay = 319;
constexpr std::uint16_t kParamRelayHoldMode = 320;
constexpr std::uint16_t kParamPidRelays = 354;
constexpr std::uint16_t kParamChannelHoldRelay = 368;
constexpr std::uint16_t kParamGeneralAlarmRelay = 370;
constexpr std::uint16_t kParamChannelAlarmRelay = 372;

constexpr std::uint32_t kDiagGeneralAlarmRelay = 1;
constexpr std::uint32_t kDiagChannelAlarmRelays = 2;
// The diagnostics read one old relay per channel it knows.
static_assert(APP_RELAY_CHANNEL_MAX >= APP_CHANNEL_CHANNEL_MAX);

// Clamped to APP_RELAY_CHANNEL_MAX, which is also the size of old_alarms in ApplyRelaySources, so
// the channel loops stay inside it.
std::uint8_t ChannelCount() {
    return std::min(APP_CHANNEL_GetCounts().ChannelCount, APP_RELAY_CHANNEL_MAX);
}

std::uint8_t SetpointCount() {
    return std::min(APP_CHANNEL_GetCounts().SetPointCount, kSetpointSlots);
}

// The slots in use, in the order of the lists: general alarm, outputs, clean, set points, PID
// outputs, channel alarms, channel holds.
template <typename Visit>
void ForEachUsedSlot(Visit visit) {
    visit(RELAY_SLOT_GENERAL_ALARM);
    for (std::uint8_t n = 0; n < kAoutSlots; ++n) {
        visit(static_cast<std::uint8_t>(RELAY_SLOT_AOUT + n));
    }
    visit(RELAY_SLOT_CLEAN);
    for (std::uint8_t i = 0; i < SetpointCount(); ++i) {
        visit(static_cast<std::uint8_t>(RELAY_SLOT_SETPOINT + i));
    }
    for (std::uint8_t k = 0; k < kPidOutputs; ++k) {
        visit(static_cast<std::uint8_t>(RELAY_SLOT_PID + k));
    }
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        visit(static_cast<std::uint8_t>(RELAY_SLOT_CHANNEL_ALARM + c));
    }
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        visit(static_cast<std::uint8_t>(RELAY_SLOT_CHANNEL_HOLD + c));
    }
}

// The value's address and size go to the store, so T sets the stored width: one byte for relays
// and flags, four for the delay.
template <typename T>
void Store(std::uint16_t id, std::uint32_t element, T value) {
    APP_CONFDATA_SetParam(id, element, &value, sizeof value);
}

// The slot's edited relay into its assignment and its parameter element.
void ApplySlot(std::uint8_t slot, std::uint16_t param, std::uint32_t element) {
    // The high byte of the entry is the edited relay; the live assignment and the stored parameter
    // get the same value.
    const std::uint8_t relay = RelaySourceRelay(RelaySourceTable[slot]);
    APP_RELAY_SetAssignment(slot, relay);
    Store<std::uint8_t>(param, element, relay);
}

// A directly driving owner's condition bits move with its relay: set on it, cleared elsewhere.
void MoveCondition(std::uint8_t relay, std::uint32_t bits) {
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    RelayRecord* records = APP_RELAY_GetRecords();
    // Relays run 1 to APP_RELAY_COUNT, so relay 0 (no relay) sets the bits nowhere and clears them
    // on every relay.
    for (std::uint8_t r = 1; r <= APP_RELAY_COUNT; ++r) {
        if (r == relay) {
            ops->set_condition(r, bits, records);
        } else {
            ops->clear_condition(r, bits, records);
        }
    }
}

}  // namespace

// The codes are fixed per slot; the loads set the relays.
std::uint16_t RelaySourceTable[APP_RELAY_SOURCE_COUNT] = {
    kCodeGeneralAlarm,  // 0
    kCodeChannelAlarm,  // 1: channel 1
    kCodeChannelAlarm + 1,
    0,
    0,
    0,
    0,
    kCodeAout,  // 7: output 1
    kCodeAout + 1,
    kCodeAout + 2,
    kCodeAout + 3,
    0,
    0,
    0,
    0,
    kCodeClean,     // 15
    kCodeSetpoint,  // 16: set point 1
    kCodeSetpoint + 1,
    kCodeSetpoint + 2,
    kCodeSetpoint + 3,
    kCodeSetpoint + 4,
    kCodeSetpoint + 5,
    kCodeSetpoint + 6,
    kCodeSetpoint + 7,
    kCodePid,  // 24: PID output 1
    kCodePid + 1,
    0,
    0,
    kCodeChannelHold,  // 28: channel 1
    kCodeChannelHold + 1,
};

// A relay outside 1 to APP_RELAY_COUNT gives 0 and touches nothing; otherwise the list is detached
// from the record before it is walked, each node goes back to the pool, and with keep 0 the entry
// it points at also gets relay 0.
std::uint8_t UI_Relay_ClearSources(std::uint8_t relay, std::uint8_t keep) {
    if (relay < 1 || relay > APP_RELAY_COUNT) {
        return 0;
    }
    UiRelayRecord& record = UiRelayRecords[relay - 1];
    // Read before the loop counts it down, so the result is the count from before clearing.
    const auto old_count = static_cast<std::uint8_t>(record.user_count);
    RelayUserNode* node = record.first;
    record.first = nullptr;
    while (node != nullptr) {
        RelayUserNode* next = node->next;
        if (keep == 0 && node->user != nullptr) {
            RelaySourceSetRelay(node->user, 0);
        }
        UI_RelayUsers_GiveBack(node);
        // The count stops at 0 even when the list holds more nodes than it says.
        if (record.user_count != 0) {
            --record.user_count;
        }
        node = next;
    }
    return old_count;
}

void UI_EditCopy_RebuildRelayLists() {
    // Entries without a relay are not listed; the general alarm's relay record is also marked
    // inverted and general alarm, with the range check keeping the index inside UiRelayRecords.
    ForEachUsedSlot([](std::uint8_t slot) {
        std::uint16_t& source = RelaySourceTable[slot];
        const std::uint8_t relay = RelaySourceRelay(source);
        if (relay == 0) {
            return;
        }
        UI_ScreenRelayConflict_AddUser(&source);
        if (slot == RELAY_SLOT_GENERAL_ALARM && relay <= APP_RELAY_COUNT) {
            UiRelayRecord& record = UiRelayRecords[relay - 1];
            record.settings.inverted = 1;
            record.general_alarm = 1;
        }
    });
}

// Order: lists emptied with keep 1 so the table's relays are left as they are, working records
// reset, each used slot's relay taken from its current assignment, then the lists rebuilt from the
// table; slots that ForEachUsedSlot skips keep their old relay.
void UI_EditCopy_LoadRelays() {
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        UI_Relay_ClearSources(relay, 1);
    }
    UI_ScreenRelayConflict_ResetRelays();
    ForEachUsedSlot([](std::uint8_t slot) {
        RelaySourceSetRelay(&RelaySourceTable[slot], APP_RELAY_GetAssignment(slot));
    });
    UI_EditCopy_RebuildRelayLists();
}

void UI_EditCopy_ApplyRelaySources(std::uint8_t group) {
    // Read before ApplySlot overwrites the assignment, so the diagnostics get the relay the
    // general alarm had before; skipped for the general alarm group.
    const std::uint8_t old_general = APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM);
    ApplySlot(RELAY_SLOT_GENERAL_ALARM, kParamGeneralAlarmRelay, APP_CONFDATA_ELEMENT_SINGLE);
    if (group != RELAY_APPLY_GROUP_GENERAL_ALARM) {
        APP_DIAG_Request(kDiagGeneralAlarmRelay, old_general);
    }

    // Zero-filled to APP_RELAY_CHANNEL_MAX entries; channels past ChannelCount stay 0, and the
    // array goes to the diagnostics by address.
    std::uint8_t old_alarms[APP_RELAY_CHANNEL_MAX] = {};
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        const auto slot = static_cast<std::uint8_t>(RELAY_SLOT_CHANNEL_ALARM + c);
        old_alarms[c] = APP_RELAY_GetAssignment(slot);
        ApplySlot(slot, kParamChannelAlarmRelay, c);
    }
    if (group != RELAY_APPLY_GROUP_SENSOR_ALARM) {
        APP_DIAG_Request(kDiagChannelAlarmRelays, reinterpret_cast<std::uintptr_t>(old_alarms));
    }

    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        ApplySlot(static_cast<std::uint8_t>(RELAY_SLOT_CHANNEL_HOLD + c), kParamChannelHoldRelay,
                  c);
    }
    for (std::uint8_t n = 0; n < kAoutSlots; ++n) {
        const auto slot = static_cast<std::uint8_t>(RELAY_SLOT_AOUT + n);
        ApplySlot(slot, kParamAoutRelay, n);
        // Output n moves bit RELAY_COND_AOUT << n, so output 2 (n 1) uses RELAY_COND_AOUT << 1;
        // the AOUT group leaves the bits where they are.
        if (group != RELAY_APPLY_GROUP_AOUT) {
            MoveCondition(RelaySourceRelay(RelaySourceTable[slot]), RELAY_COND_AOUT << n);
        }
    }
    ApplySlot(RELAY_SLOT_CLEAN, kParamCleanRelay, APP_CONFDATA_ELEMENT_SINGLE);
    for (std::uint8_t i = 0; i < SetpointCount(); ++i) {
        ApplySlot(static_cast<std::uint8_t>(RELAY_SLOT_SETPOINT + i), kParamSetpointRelay, i);
    }
    PidSettings* pid = APP_PID_GetSettings();
    for (std::uint8_t k = 0; k < kPidOutputs; ++k) {
        const auto slot = static_cast<std::uint8_t>(RELAY_SLOT_PID + k);
        ApplySlot(slot, kParamPidRelays, k);
        if (group != RELAY_APPLY_GROUP_PID) {
            MoveCondition(RelaySourceRelay(RelaySourceTable[slot]), RELAY_COND_PID << k);
        }
        // The PID settings also get each output's relay, the same one its slot was given.
        pid->relay[k] = RelaySourceRelay(RelaySourceTable[slot]);
    }
    // Set whatever the store answered: a refused (clamped) value must not keep the values it
    // did take from being committed.
    APP_CONFDATA_SetSettingsDirty(1);
    // An empty event on HoldUpdateQueue after every slot has been applied.
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
}

// After the sources, each relay's edited settings replace its live configuration when there is
// one, and are stored with element relay - 1 (relay 1 is element 0).
void UI_EditCopy_ApplyRelays(std::uint8_t group) {
    UI_EditCopy_ApplyRelaySources(group);
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        const RelayConfig& edited = UiRelayRecords[relay - 1].settings;
        if (RelayConfig* current = APP_RELAY_GetConfig(relay); current != nullptr) {
            *current = edited;
        }
        const std::uint32_t element = relay - 1u;
        Store<std::uint8_t>(kParamRelayInverted, element, edited.inverted);
        Store<std::uint32_t>(kParamRelayDelay, element, edited.delay_s);
        Store<std::uint8_t>(kParamRelayHoldMode, element, edited.hold_mode);
    }
    APP_CONFDATA_SetSettingsDirty(1);
}

// Shows one page of the conflict list: the count is cut to UI_RELAY_CONFLICT_MAX and the scroll
// limit, and the page starts at the scroll position; with 5 codes, a limit of 5 and position 3,
// rows 0 and 1 get the texts of codes 3 and 4 (on a page of at least two rows) and the other rows
// TEXT_ID_EMPTY.
void UI_Relay_FillSourceTexts(char16_t* const* rows, const RelayConflictList* list) {
    if (rows == nullptr || list == nullptr) {
        return;
    }
    const std::uint32_t count = std::min<std::uint32_t>(list->count, UI_RELAY_CONFLICT_MAX);
    const std::uint32_t row_count = std::min<std::uint32_t>(list->scroll.limit, count);
    const std::uint32_t first = list->scroll.position;
    const std::uint32_t shown =
        first < row_count ? std::min<std::uint32_t>(row_count - first, UI_RELAY_CONFLICT_PAGE_ROWS)
                          : 0;
    for (std::uint32_t k = 0; k < UI_RELAY_CONFLICT_PAGE_ROWS; ++k) {
        // The code's low byte is looked up in the source name list; a code without an entry gives
        // text id 0.
        const std::uint16_t text =
            k < shown ? UI_OptionList_TextOf(kSourceTexts,
                                             static_cast<std::uint8_t>(list->codes[first + k]))
                      : TEXT_ID_EMPTY;
        GUI_SetText(rows[k], UI_STRING_VARIABLE_UNITS, text);
    }
    UiRedrawRequest = 1;
}
