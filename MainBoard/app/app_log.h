// CSV data logger and print log. So far the logger settings and counters that the settings
// loaders fill (app_settings_output.h); the logger builds on them.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_LOG_CODES = 8;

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
