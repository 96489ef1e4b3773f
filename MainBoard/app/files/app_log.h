// CSV data logger and print log. In CSV mode a line of up to eight measurements goes every
// logging interval into one of two 9000-byte buffers; once a minute the filled buffer is handed to
// the USB-stick task (app_usbfs.h) as a create or append request for
// ".\USBStick\HV_<year>\<8 digits>.csv". A file grows to 10 MiB; then, and after a lost stick, the
// next number starts a new file with its header. The file number survives restarts in parameter
// 397. The logger keeps the stick messages 425 (full) and 426 (not recognised) current. In print
// mode a block of lines is appended to "PrintLog.txt" in the working directory every print
// interval.
//
// CSV files are read by other programs: fields end with ',', lines with "\r\n"; numbers are
// printed with the entry's decimals, independent of the locale, -0 as 0, a field shorter than six
// characters followed by spaces.
//
// Threads: application task ("T_ApplMain"); the USB task writes LoggerState::request_result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_log_hooks.h"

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

// Print port 0 or 1; none for another port. The records live for the program. Application task.
LogPrintPort* APP_LOG_GetPrintPort(std::uint8_t port);
LogPrintState* APP_LOG_GetPrintState();
inline constexpr std::size_t APP_LOG_BUFFER_SIZE = 9000;
inline constexpr std::uint32_t APP_LOG_FILE_LIMIT = 0xA00000;       // bytes, then a new file
inline constexpr std::uint32_t APP_LOG_FILE_NUMBER_MAX = 99999998;  // then 0 again
inline constexpr std::size_t APP_LOG_PATH_SIZE = 50;
inline constexpr char APP_LOG_PRINT_FILE[] = "PrintLog.txt";

// LoggerState::handover_state.
enum LoggerHandOverState : std::uint8_t {
    APP_LOG_USB_IDLE = 0,
    APP_LOG_USB_PENDING = 1,  // a buffer is with the USB task
    APP_LOG_USB_WAITING = 2,  // for a stick
    APP_LOG_USB_ERROR = 3,
    APP_LOG_USB_FULL = 4,
};

// The logger's record. The two buffers are contiguous: the sensor file download borrows them
// while no logging runs (app_usblog.h).
struct LoggerState {
    std::uint8_t logging_active;  // set and cleared by the logging screen
    std::uint8_t handover_state;  // LoggerHandOverState
    std::uint8_t file_open;       // 1 once the current file exists
    std::uint8_t current_buffer;  // 0 or 1: the buffer being filled
    std::uint8_t second_counter;  // runs of APP_LOG_UsbStep, reset every 60
    std::uint8_t request_result;  // 255 while the USB task works on the hand-over
    std::uint8_t busy;            // 1 from a hand-over until its result is taken
    std::uint32_t file_number;    // the file's name is this + 1
    std::uint16_t day_number;     // of the last hand-over
    std::uint8_t buffers[2][APP_LOG_BUFFER_SIZE];
    std::uint32_t fill[2];           // bytes in each buffer
    std::uint32_t header_length[2];  // bytes of the header line at the start of each buffer
    char path[APP_LOG_PATH_SIZE];    // the hand-over's path, kept while the USB task reads it
    std::uint32_t last_length;       // bytes of the last hand-over
    std::uint32_t file_bytes;        // bytes written to the current file
};
LoggerState* APP_LOG_GetState();

// The unit text of a CSV unit field for unit_code: "None" for 0, "%PID1" / "%PID2" for 148 / 149,
// the unit table's entry for 1-123, "" for any other code.
const char* APP_LOG_UnitName(std::uint32_t unit_code);
// The value and unit fields of a reading as CSV and print lines show them (no separator). none
// counts as a line without unit. Returns the text's length.
std::size_t APP_LOG_ValueField(const LogLineReading* reading, char* out, std::size_t out_size);
std::size_t APP_LOG_UnitField(const LogLineReading* reading, char* out, std::size_t out_size);

// Start values: both print ports free, the print state idle (value at the last change 99), the
// line pacing armed (slot 7, 130 x 10 ms, one-shot, polled) and the logging gate armed (slot 32,
// 60 s, one-shot, polled: the first log one minute after the start). Start-up.
void APP_LOG_Initialize();
// Compares the logger settings with the logger's copy and takes over a change: leaving CSV mode
// clears the logging-active flag and hands the current buffer over (unless a hand-over is
// pending); the print block restarts, slot 32 is re-armed with 1 s, the CSV state becomes 1 in
// CSV mode. While no file is open and no hand-over is pending, the file number is taken from
// parameter 397. Once per logging step.
void APP_LOG_SyncSettings();
// The CSV step: counts the changes of the clock's minute; at the logging interval (CSV interval
// minutes, x 60 for hours) writes the header into an empty buffer, then one data line.
void APP_LOG_CsvHeader();
// Appends one data line to the current buffer: the date-and-time part and the value part each
// only when it fits.
void APP_LOG_CsvLine();
// Hands the current buffer to the USB task (create with the header, or append without it) and
// switches to the other buffer. Returns 0 handed over, 1 nothing to hand over, 2 mailbox full.
std::uint8_t APP_LOG_CsvHandOver();
// Logging again after a sensor file download borrowed the buffers: both buffers emptied, the
// current file kept (the next hand-over appends to it), logging active and the USB step armed
// (slot 54). Application task.
void APP_LOG_CsvResume();
// One second of the USB side: takes the hand-over's result, hands over once a minute, follows the
// stick and keeps the stick messages current. Runs when slot 54 expires (arms the slot itself
// while CSV logging runs or a hand-over is pending); call it in every pass.
void APP_LOG_UsbStep();
// The print log: a block header when slot 32 has expired, then one line per expiry of slot 7.
// Appends to "PrintLog.txt" in the working directory, as a blocking call on a kernel task.
void APP_LOG_PrintLog();
// Appends the print line of measurement code (channel x 4 + slot) to "PrintLog.txt".
void APP_LOG_PrintLine(std::uint8_t code);
// Test back door: the print log's host path (none: "PrintLog.txt" in the working directory).
void APP_LOG_SetPrintLogPath_i(const char* path);
