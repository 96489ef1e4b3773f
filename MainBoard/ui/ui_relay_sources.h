// The relay sources as the configuration menus edit them: RelaySourceTable holds, per source slot
// (the slots of RelayAssignTable, app_relay.h), the source's user code and the relay it is to
// drive. From it the relays' user lists are built (ui_relay_users.h), the conflict details page
// is filled, and on confirm every source's relay is written back into the relay assignments, the
// parameter store and the relay driver's condition bits.
//
// Slots and codes: 0 general alarm (1); 1 + channel channel alarm (2, 3); 7 + output range relay
// of analog output 1-4 (41-44); 15 clean cycle (49); 16 + set point (21-28); 24, 25 PID outputs
// 1 and 2 (50, 51); 28 + channel channel hold (61, 62). Slots 3-6, 11-14, 26 and 27 carry no
// source.
//
// Threads: application task (the UI step and the settings load); no lock.
#pragma once

#include <cstdint>

#include "app_relay.h"
#include "ui_relay_users.h"

// Entries as RelaySourceCode / RelaySourceRelay read them (ui_relay_users.h).
extern std::uint16_t RelaySourceTable[APP_RELAY_SOURCE_COUNT];

// The screens that apply relay sources; an apply leaves the side effects that belong to its own
// screen to that screen's apply.
enum RelayApplyGroup : std::uint8_t {
    RELAY_APPLY_GROUP_GENERAL_ALARM = 0,
    RELAY_APPLY_GROUP_SENSOR_ALARM = 1,
    RELAY_APPLY_GROUP_CLEAN = 2,
    RELAY_APPLY_GROUP_AOUT = 3,
    RELAY_APPLY_GROUP_PID = 4,
    RELAY_APPLY_GROUP_SETPOINT = 5,
};

// Empties relay's (1-4) user list, every node back to the pool; with keep 0 each listed source
// also loses its relay (0). Returns the old user count (low byte); 0 for another relay.
std::uint8_t UI_Relay_ClearSources(std::uint8_t relay, std::uint8_t keep);
// Adds every source with a relay to its relay's list, in this order: the general alarm (whose
// relay's working record is marked: inverted 1, general-alarm mark 1), analog outputs 1-4, the
// clean cycle, the set points, PID outputs 1 and 2, the channel alarms, the channel holds. The
// lists must be empty (UI_Relay_ClearSources).
void UI_EditCopy_RebuildRelayLists();
// Empties the four lists, resets the working records from the relay settings, copies the relay
// of every used slot from the relay assignments into RelaySourceTable and rebuilds the lists.
// The relay screens call it when they open and when they are left without saving.
void UI_EditCopy_LoadRelays();
// UI_EditCopy_ApplyRelaySources(group), then each relay's working settings become its settings
// (APP_RELAY_GetConfig) and are stored: 318, 319, 320, element relay - 1. Sets SettingsDirty.
void UI_EditCopy_ApplyRelays(std::uint8_t group);
// Writes every source's relay into the relay assignments and the parameter store: 370, 372 per
// channel, 368 per channel, 304 per output, 315, 312 per set point, 354 per PID output; the PID
// settings' relay bytes follow. Unless group is the source's own screen: the diagnostics are told
// of the old general alarm relay {1, relay} and of the old channel alarm relays {2, address of
// one byte per channel}; the analog outputs' and the PID outputs' condition bits move to their
// new relays (set there, cleared on the other relays). Then SettingsDirty is set, also when a
// write was refused, so the writes that were taken are committed, and a zero event goes into
// HoldUpdateQueue.
void UI_EditCopy_ApplyRelaySources(std::uint8_t group);
// Fills the ten rows of the conflict details page (rows: ten string page variables of
// UI_STRING_VARIABLE_UNITS units each) from list: row k shows the name (option list 28) of
// conflict entry first shown row + k while there is one, the other rows the empty text; then asks
// for a redraw. Display lock held.
void UI_Relay_FillSourceTexts(char16_t* const* rows, const RelayConflictList* list);
