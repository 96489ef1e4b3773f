// CSV data logger and print log. So far the logger settings and counters that the settings
// loaders fill (app_settings_output.h); the logger builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_LOG_CODES = 8;
inline constexpr std::uint8_t APP_LOG_PRINT_PORTS = 2;

// LoggerSettings::mode.
enum LoggerMode : std::uint8_t {
    APP_LOG_MODE_OFF = 0,
    APP_LOG_MODE_PRINT = 1,
    APP_LOG_MODE_CSV = 2,
};

// LoggerSettings (parameters 325, 322, 323, 326, 327, 324).
struct LoggerSettings {
    std::uint8_t mode;                  // 325: 0 off, 1 print, 2 CSV
    std::uint8_t count;                 // 322: logged measurements
    std::uint16_t print_interval_min;   // 323: 1-1440
    std::uint16_t csv_interval;         // 326: 1-3600
    std::uint8_t csv_interval_unit;     // 327: 0 minutes, 1 hours
    std::uint8_t codes[APP_LOG_CODES];  // 324: channel x 4 + slot of each logged measurement
    std::uint8_t csv_state;             // 1 while the mode is CSV (not stored)
};

// The persisted counters beside the settings.
struct LoggerCounters {
    std::uint16_t value396;     // 396
    std::uint32_t file_number;  // 397: number of the current CSV file
};

// The logger's settings and counters; the records live for the program. Application task.
LoggerSettings* APP_LOG_GetSettings();
LoggerCounters* APP_LOG_GetCounters();

// A print port's record: byte 0 the claim flag (the logger owns the port), byte 1 the busy flag
// (a print block is being written), byte 2 the ready byte.
struct LogPrintPort {
    std::uint8_t claim;
    std::uint8_t busy;
    std::uint8_t ready;
};

// The main loop's print state: the print-idle flag (1 while the logger has no print port) and
// its value at the last change (99 at the start, so that the first logging step re-arms the
// line pacing).
struct LogPrintState {
    std::uint8_t idle;
    std::uint8_t idle_at_change;
};

// The print-port checks that keep the logger from claiming a port that already prints: the port's
// ready check (APP_LOG_PrintPortReady) and a second check, asked with (0, 0). Both must be
// installed and both answer 1 for the port to count as taken.
struct LogPrintHooks {
    std::uint8_t (*port_ready)(std::uint8_t port);
    std::uint8_t (*port_check)(std::uint8_t first, std::uint8_t second);
};

// Print port 0 or 1; none for another port. The records live for the program. Application task.
LogPrintPort* APP_LOG_GetPrintPort(std::uint8_t port);
LogPrintState* APP_LOG_GetPrintState();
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

// Start values: both print ports free, the print state idle (value at the last change 99), the
// line pacing armed (slot 7, 130 x 10 ms, one-shot, polled) and the logging gate armed (slot 32,
// 60 s, one-shot, polled: the first log one minute after the start). Start-up.
void APP_LOG_Initialize();
// Compares the logger settings with the logger's copy and takes over a change (see the logger
// description above); once per logging step.
void APP_LOG_SyncSettings();
// The CSV step: writes the file header when needed, then a data line when the gate has expired.
void APP_LOG_CsvHeader();
// Hands a full CSV buffer to the USB-stick task and follows its result; once per expiry of slot
// 54.
void APP_LOG_UsbStep();
// The print log: a block header when the gate has expired, then one line per expiry of slot 7.
void APP_LOG_PrintLog();
