// Alarm posting: components never write the message list; they post an AlarmCommand {code,
// argument} through AlarmPostHook, which calls the entry installed at start-up (the message list's
// APP_ALARM_Post). The codes raise or clear one message, or act on the list.
//
// Components that only post include this header, not app_alarm.h.
//
// Threads: application task ("T_ApplMain") and the start-up before it; no lock. A post runs to
// completion inside the caller.
#pragma once

#include <cstdint>

// ---- Post codes (argument in brackets) ----------------------------------------------------------
// 0 check the channel's calibration values (channel); 1 remove one gone record (address of its
// AlarmRecord); 2 remove every gone record; 3 acknowledge an active record (address of its
// AlarmRecord); 4 + 2k / 5 + 2k raise / clear set point message k 0-13, 156 / 157 message 14 (set
// point 0-5); 32 clear all records of the channel (channel); 33-71, 81, 87-126, 130-155, 164, 165
// raise or clear one channel record (channel); 72, 73, 75, 127, 128 and the even codes 166-194
// clear a group of channel records (channel); 74, 76, 129 and the odd codes 167-195 select within
// a group (address of an AlarmGroupSelect); 77 / 78, 82 / 83 board communication / memory error
// (board 0-2); 79 / 80 the channel's "LED off" (channel); 84 / 85 watchdog; 158 / 159 USB full
// (record 425 + 2 x argument); 160 / 161 USB not recognised (426 + 2 x argument); 162 / 163 clock.
// Code 86 and codes above 195 do nothing; so does an argument that names no record.
inline constexpr std::uint32_t ALARM_CMD_CHECK_VALUES = 0;
inline constexpr std::uint32_t ALARM_CMD_REMOVE_GONE = 1;
inline constexpr std::uint32_t ALARM_CMD_CLEAR_HISTORY = 2;
inline constexpr std::uint32_t ALARM_CMD_ACKNOWLEDGE = 3;
inline constexpr std::uint32_t ALARM_CMD_SETPOINT_BASE = 4;
inline constexpr std::uint32_t ALARM_CMD_CLEAR_CHANNEL = 32;
inline constexpr std::uint32_t ALARM_BOARD_LOST = 77;
inline constexpr std::uint32_t ALARM_BOARD_LOST_CLEAR = 78;
inline constexpr std::uint32_t ALARM_CMD_LED_OFF = 79;
inline constexpr std::uint32_t ALARM_CMD_BOARD_MEMORY = 82;
inline constexpr std::uint32_t ALARM_CMD_BOARD_MEMORY_CLEAR = 83;
inline constexpr std::uint32_t ALARM_CMD_WATCHDOG = 84;
inline constexpr std::uint32_t ALARM_CMD_USB_FULL = 158;
inline constexpr std::uint32_t ALARM_CMD_USB_UNRECOGNIZED = 160;
inline constexpr std::uint32_t ALARM_CLOCK_INVALID = 162;        // raise: the clock is not set
inline constexpr std::uint32_t ALARM_CLOCK_INVALID_CLEAR = 163;  // clear it again
inline constexpr std::uint32_t ALARM_CMD_LAST = 195;

// A command for the message list. The argument is a channel, a board, an index or, for a few
// codes, an address: it is wide enough for an address.
struct AlarmCommand {
    std::uint32_t code;
    std::uintptr_t argument;
};

// Argument of the group select codes, the caller's, valid for the call: raises the member whose
// local number equals local and clears the group's other members (all of them when none matches).
struct AlarmGroupSelect {
    std::uint8_t channel;
    std::uint8_t spare;
    std::uint16_t local;
};

// The message list's posting entry: acts on the command and returns 1.
using AlarmPostFunction = std::uint8_t (*)(const AlarmCommand* command);

// Installs the posting entry (none removes it). Start-up, before the main loop runs.
void APP_ALARM_SetPostHook(AlarmPostFunction hook);
// AlarmPostHook: posts {code, argument} through the installed entry. Returns its result (1); 0
// when no entry is installed, and the command is dropped. Application task.
std::uint8_t AlarmPostHook(std::uint32_t code, std::uintptr_t argument);
