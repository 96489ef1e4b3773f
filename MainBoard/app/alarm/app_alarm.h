// The message list. Components never write it: they post commands through AlarmPostHook
// (app_alarm_post.h, included here), which calls the entry installed at start-up (APP_ALARM_Post).
//
// The message list keeps one fixed AlarmRecord per possible message (428) on three state lists
// (active, acknowledged, history), each sorted newest first. Its display order is the active, then
// the acknowledged, then the history list; the first 100 display positions own the 100 entries of
// the persisted history (parameters 404-407, element = slot), so the history survives a restart.
//
// Record numbers: 0 watchdog; 1-164 channel 1 (local number n = record); 165-328 channel 2
// (164 + n); 329 + 15 s + k set point s (0-5) message k (0-14); 419 + 2 b / 420 + 2 b board b (0-2)
// communication / memory error; 425 USB drive full; 426 USB drive not recognised; 427 clock not
// set.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock. A post runs to
// completion inside the caller.
#pragma once

#include <cstdint>

#include "app_alarm_post.h"

// ---- The message list ---------------------------------------------------------------------------

inline constexpr std::uint16_t ALARM_RECORD_COUNT = 428;
inline constexpr std::uint16_t ALARM_HISTORY_SLOTS = 100;
inline constexpr std::uint16_t ALARM_CHANNEL_RECORDS = 164;  // local numbers 1-164 per channel
inline constexpr std::uint16_t ALARM_RECORD_SETPOINT = 329;  // + 15 x set point + message
inline constexpr std::uint16_t ALARM_RECORD_BOARD = 419;     // + 2 x board; memory error + 1
inline constexpr std::uint16_t ALARM_RECORD_USB_FULL = 425;
inline constexpr std::uint16_t ALARM_RECORD_USB_UNRECOGNIZED = 426;
inline constexpr std::uint16_t ALARM_RECORD_CLOCK = 427;
inline constexpr std::uint16_t ALARM_NO_SLOT = 0xFFFF;  // also the empty history entry's record

enum AlarmState : std::uint8_t {
    ALARM_STATE_NONE = 0,
    ALARM_STATE_ACTIVE = 1,
    ALARM_STATE_ACKNOWLEDGED = 2,
    ALARM_STATE_GONE = 3,  // in the history
};

// One message. The identity bytes are constant: the text is the message text id (2933 + code
// for kind 0, 3028 + code for kind 1) behind the source prefix (text id 3117 + source: "Ch1",
// "Ch2", "SP1".."SP6", "D-Board1".."D-Board3"; 24 and 25 have an empty prefix).
struct AlarmRecord {
    std::uint32_t
        stamp;           // seconds of the last change: (day number x 1440 + hh x 60 + mm) x 60 + ss
    float value;         // the limit crossed (APP_ALARM_LimitValue), else 0
    std::uint8_t state;  // AlarmState
    std::uint8_t source;
    std::uint8_t kind;
    std::uint8_t code;
};

// The posting entry of the message list (install it with APP_ALARM_SetPostHook); acts on the
// command as listed above and returns 1. A null command does nothing.
std::uint8_t APP_ALARM_Post(const AlarmCommand* command);

// Empties the list: every record state 0, stamp and value 0; no history slot owned, all 100 free;
// display count 0; change flags 0. Start-up, before the settings load.
void APP_ALARM_ResetList();
// Start-up restore, called once by the settings load after the parameter store is loaded: empties
// the list, reads the stored layout marks (408-412) and writes the current ones ("1ABCD",
// "329ABCD", "419ABCD", "425ABCD", "428ABCD"), restores the 100 history entries, remapping record
// numbers stored under another layout, then turns every restored active or acknowledged record
// into a gone one with the start-up stamp. A mark set whose ranges do not rise counts as the
// default marks; an entry whose record falls outside the table, repeats an earlier entry's record
// or has state 0 is dropped (slot freed, empty entry written). Returns 1 when all 400 history reads
// were valid, else 0 (the values read are used).
std::uint8_t APP_ALARM_Initialize();

// Writes the records of the active, acknowledged and history lists, in display order, into the
// display order array and their total into the display count.
void APP_ALARM_BuildDisplayOrder();
// The display count and the display order array (428 entries; the first display-count entries
// valid as of the last APP_ALARM_BuildDisplayOrder). The array lives for the program.
std::uint32_t APP_ALARM_GetDisplayCount();
const AlarmRecord* const* APP_ALARM_GetDisplayOrder();
// Change flags: bit 0 set by every state change. The message screens read and clear them.
std::uint8_t APP_ALARM_GetChangeFlags();
void APP_ALARM_ClearChangeFlags();

// The record (0-427), whose address the codes 1 and 3 take; none for another number. Records live
// for the program; only the message list writes them.
const AlarmRecord* APP_ALARM_GetRecord(std::uint16_t record);
// State of the record (AlarmState); 0 for a number outside the table.
std::uint8_t APP_ALARM_GetState(std::uint16_t record);
// 1 while the record's message stands: active or acknowledged (not yet gone). 0 otherwise.
std::uint8_t APP_ALARM_IsActive(std::uint16_t record);
// History slot (0-99) the record owns, ALARM_NO_SLOT when none.
std::uint16_t APP_ALARM_GetSlot(std::uint16_t record);

// Highest severity over count records from first: 4 active alarm, 3 acknowledged alarm, 2 active
// warning, 1 acknowledged warning, 0 none. A warning is a channel record (of a channel below the
// channel count) whose local number is one of the warning messages; every other record is an
// alarm.
std::uint8_t APP_ALARM_GetRangeSeverity(std::uint16_t first, std::uint16_t count);

// Checks the calibration results of channel (0..1) for its configured sensor type and mode (block
// 3 of the data dictionary against fixed limits or limits the sensor reports in block 1): raises
// the record of the first limit crossed, clears the others of each check. Also clears the
// channel's "Change sensor" message. Code 0 posts it.
void APP_ALARM_CheckValues(std::uint8_t channel);
// Value shown with a channel message: the limit crossed, by the channel's detected sensor type
// and the message code (AlarmRecord::code); 0 for codes without one.
float APP_ALARM_LimitValue(std::uint8_t code, std::uint8_t channel);

// The limits of the last check of an O2-in-gas (type 15) or CO2 high range (type 17) channel, as
// computed: slope [error low, warning low, error high, warning high], then offset (type 15 only).
struct AlarmCheckLimits {
    float slope[4];
    float offset[4];
};
const AlarmCheckLimits& APP_ALARM_GetComputedLimits(std::uint8_t sensor_type);
