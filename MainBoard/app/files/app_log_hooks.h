// The logger's hook tables: the print-port checks and the display toolkit's reading of a display
// line. The display toolkit fills the second at start-up and includes this header, not app_log.h.
//
// Threads: installed at start-up; called from the application task.
#pragma once

#include <cstdint>

// The print-port checks that keep the logger from claiming a port that already prints: the port's
// ready check (APP_LOG_PrintPortReady) and a second check, asked with (0, 0). Both must be
// installed and both answer 1 for the port to count as taken.
struct LogPrintHooks {
    std::uint8_t (*port_ready)(std::uint8_t port);
    std::uint8_t (*port_check)(std::uint8_t first, std::uint8_t second);
};

// Installs the print-port checks (the table is copied; none removes them). Start-up.
void APP_LOG_SetPrintHooks(const LogPrintHooks* hooks);
const LogPrintHooks& APP_LOG_GetPrintHooks();

// One logged measurement as the display toolkit shows it.
struct LogLineReading {
    float value;          // in the stored unit
    float display_value;  // scaled to prefix
    std::uint32_t unit_code;
    std::uint8_t decimals;
    std::uint8_t status;  // 0 valid, 1 over range, 2 under range, other invalid
    std::uint8_t prefix;  // the shown unit prefix: 1 "M", 2 "k", 3 none, ...
};

// The display toolkit's entry: reads display line code (channel x 4 + slot), brought up to date,
// into *reading. Returns 1; 0 with *reading untouched when the line is not in use. None: the
// logger has no line to read.
struct LogDisplayLineHooks {
    std::uint8_t (*read_line)(std::uint8_t code, LogLineReading* reading);
};

// Installs the display-line hook (the table is copied; none removes it). Start-up.
void APP_LOG_SetDisplayLineHooks(const LogDisplayLineHooks* hooks);
const LogDisplayLineHooks& APP_LOG_GetDisplayLineHooks();
