// The window program's own restart: its firmware runs with the runtime's restart off, and when the
// firmware ends with a reason that asks for a restart (2 or more) the program starts itself again
// in its place (one window, never a second one beside a frozen one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window's own option that offers the simulated RS485 sensor port (its check box and port
// list are hidden otherwise). It is not passed to the firmware.
inline constexpr const char* SIM_OPTION_RS485 = "--rs485";

// The firmware's command line for the window program: the user's options without the window's
// own, with any "-r:" option replaced by "-r:n".
std::vector<std::string> SimWindowRuntimeOptions(const std::vector<std::string>& options);

// True when the user's options offer the simulated RS485 sensor port.
bool SimOffersRs485(const std::vector<std::string>& options);

// The options of the program started again after the firmware ended with exit code `code` (2 or
// more): the same options with "-s:<restart reason>" in place of any "-s:" option.
std::vector<std::string> SimRestartOptions(const std::vector<std::string>& options,
                                           std::int32_t code);

// True when the firmware's exit code asks for the program to start again.
inline bool SimCodeRestarts(std::int32_t code) {
    return code >= 2;
}
