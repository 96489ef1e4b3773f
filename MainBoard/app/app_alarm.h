// Alarm posting: components never write the message list; they post an AlarmCommand {code,
// argument} through AlarmPostHook, which the message list installs when it starts. The codes
// raise or clear one message, or act on the list (the message list documents every code).
//
// Threads: posts come from the application task; the hook is installed at start-up.
#pragma once

#include <cstdint>

// Codes posted by the application core.
inline constexpr std::uint32_t ALARM_CLOCK_INVALID = 162;        // raise: the clock is not set
inline constexpr std::uint32_t ALARM_CLOCK_INVALID_CLEAR = 163;  // clear it again

// A command for the message list. The argument is a channel, a board, an index or, for a few
// codes, the address of a record: it is wide enough for an address.
struct AlarmCommand {
    std::uint32_t code;
    std::uintptr_t argument;
};

// The message list's posting entry: acts on the command and returns 1.
using AlarmPostFunction = std::uint8_t (*)(const AlarmCommand* command);

// Installs the posting entry (none removes it). Start-up, before the main loop runs.
void APP_ALARM_SetPostHook(AlarmPostFunction hook);
// AlarmPostHook: posts {code, argument} through the installed entry. Returns its result (1); 0
// when no entry is installed, and the command is dropped. Application task.
std::uint8_t AlarmPostHook(std::uint32_t code, std::uintptr_t argument);
