// System codes of the whole system: the shut-down and start-up reasons that the process entry
// returns as exit codes and hands to a restarted instance.
#pragma once

#include <cstdint>

inline constexpr std::int32_t VT_SYSTEM_NONE = 0;                 // console start only
inline constexpr std::int32_t VT_SYSTEM_EXIT = 1;                 // normal system exit
inline constexpr std::int32_t VT_SYSTEM_RESET = 2;                // simulated hardware reset
inline constexpr std::int32_t VT_SYSTEM_TRAP = 3;                 // core traps (embedded only)
inline constexpr std::int32_t VT_SYSTEM_WATCHDOG = 4;             // simulated watchdog time-out
inline constexpr std::int32_t VT_SYSTEM_POWER_FAIL = 5;           // simulated power failure
inline constexpr std::int32_t VT_SYSTEM_BROWNOUT = 6;             // simulated power brown-out
inline constexpr std::int32_t VT_SYSTEM_POWERDOWN = 7;            // simulated power-down mode
inline constexpr std::int32_t VT_SYSTEM_RESTART_SYSTEM = 8;       // system restart requested
inline constexpr std::int32_t VT_SYSTEM_RESTART_APPLICATION = 9;  // application restart requested
inline constexpr std::int32_t VT_SYSTEM_RESTART_BOOTMON = 10;     // restart via the boot monitor
