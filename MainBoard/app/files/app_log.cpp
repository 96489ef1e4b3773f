/*
 * Keeps the measurement log in two forms, a CSV file on a USB stick and a print log file. In CSV
 * mode, APP_LOG_CsvHeader counts clock minutes and, at each logging interval, appends a date, time
 * and value/unit line to the current one of two buffers; an empty buffer gets a column header
 * first. APP_LOG_UsbStep runs on a self-restarting one-step timer slot, where 60 steps make a
 * minute. It hands the buffer to the USB file task as a create or append request, swaps the
 * buffers, and follows the result through a hand-over state machine that raises and clears the
 * stick alarms and numbers the files. The print log writes a dated heading at each print interval,
 * then one paced line per configured code. Both paths read values through the display-line hook
 * and call APP_LOG_SyncSettings first; all state lives in this file's globals, with no lock.
 */
#include "app_log.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "app_alarm.h"
#include "app_clock.h"
#include "app_confdata.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "rtos_osal_win32.h"
#include "vt_timer.h"

namespace {

// Start value of the print state's idle_at_change, set by APP_LOG_Initialize.
constexpr std::uint8_t kIdleNeverSeen = 99;
// The print pacing slot's first run after start-up: 130 steps of 10 ms, 1.3 s.
constexpr std::uint32_t kFirstLinePacing = 130;  // 10 ms steps
// The first print block waits this long on the gate slot; later blocks wait the print interval.
constexpr std::uint32_t kFirstLogAfter = 60;     // seconds
// One printed line per 100 steps, 1 s; also the pacing restarted after a settings change.
constexpr std::uint32_t kLinePacing = 100;       // 10 ms steps
// The 60th USB step is a minute step, the only step on which hand-overs are started.
constexpr std::uint8_t kStepsPerMinute = 60;
// Before the system time passes 5000 ms, a missing stick raises no alarm.
constexpr std::uint32_t kStickLookAfterMs = 5000;
// Parameter that keeps the number of the last written CSV file over a restart.
constexpr std::uint32_t kParamFileNumber = 397;
// No clock minute is 255, so the first CsvHeader call always counts a minute change.
constexpr std::uint8_t kNoMinute = 0xFF;
// Value fields are padded with spaces to at least six characters, e.g. "7.0" becomes "7.0   ";
// longer ones are not cut.
constexpr std::size_t kFieldWidth = 6;
constexpr std::size_t kLabelWidth = 6;
// Room for one value or unit field and its comma: the widest float printed with nine decimals has
// 49 characters.
constexpr std::size_t kFieldRoom = 64;

// Unit texts of the CSV unit field by unit code (entry 0 unused: code 0 prints "None").
constexpr const char* kUnitNames[] = {
    "NONE",   "TOC",    "ocm",    "S/cm",   "S/m",    "ocmU",   "S/cmU",  "DegC",   "DegF",
    "pHCalc", "CO2",    "TDS",    "TDS",    "%H2SO4", "%HCl",   "%NaOH",  "%NaCl",  "%HNO3",
    "%H3PO4", "%Rej",   "%air",   "pH",     "V",      "V ORP",  "Mo Rg",  "Ko Rr",  "DLI(d)",
    "TTM(d)", "ACT(d)", "O2",     "O2G",    "%O2G",   "A",      "g/LO2",  "A+B",    "A-B",
    "A/B",    "%",      "lamp h", "%O2",    "S/mU",   "GPM",    "GAL",    "m3/hr",  "m3",
    "L/min",  "Ltrs",   "Hz",     "ft/sec", "%Rec",   "m/sec",  "%O2G",   "mbar",   "O3",
    "g/LO3",  "nA",     " P",     "%Conc",  "ocm",    "S/cm",   "S/m",    "DegC",   "DegF",
    "gC/L",   "hPa",    "mL/min", "Ca",     "Cp",     "gC/La",  "gC/Lp",  "GAL",    "pH Rg",
    "pNa Rg", "hPa",    "mbar",   "mmHg",   "%CO2",   "mg/L",   "g/L",    "V/V",    "gr",
    "ppm-G",  "equiv",  "NTU",    "FTU",    "EBC",    "OD",     "g/L",    "mg/L",   "ppm",
    "%",      "Turb",   "NTU90",  "NTU25",  "FTU90",  "FTU25",  "EBC90",  "EBC25",  "EBCC",
    "g/L90",  "g/L25",  "mg/L90", "mg/L25", "ppm90",  "ppm25",  "ASBC90", "ASBC25", "ICUMSA",
    "%T",     "Units",  "g100ml", "ppmG1",  "ppmG2",  "%VGas1", "%VGas2", "kPa",    "psi",
    "%Trm",   "NSL",    "mmHg",   "hPa",    "mbar",   "mmHg",   "tarvel",
};
// Codes 124 to 147 and above 149 give an empty unit text; 0, 148 and 149 are answered before the
// table is read.
static_assert(std::size(kUnitNames) == 124, "unit codes 0-123");

// The logged settings as last taken over (the CSV state is not compared).
struct SettingsCopy {
    std::uint8_t mode;
    std::uint8_t count;
    std::uint16_t print_interval_min;
    std::uint16_t csv_interval;
    std::uint8_t csv_interval_unit;
    std::uint8_t codes[APP_LOG_CODES];
    // A change of any field, or of any entry of codes, counts as a settings change.
    bool operator==(const SettingsCopy&) const = default;
};

// A text being assembled in a fixed buffer; what does not fit is cut (callers size their buffers).
class Text {
  public:
    void Add(const char* text) { Add(text, std::strlen(text)); }
    // Copies only what fits before the terminator: with 189 characters held and 5 added, only 2
    // are kept.
    void Add(const char* text, std::size_t length) {
        // length_ never passes sizeof buffer_ - 1, so this difference does not wrap.
        const std::size_t room = sizeof buffer_ - 1 - length_;
        const std::size_t n = std::min(length, room);
        std::memcpy(buffer_ + length_, text, n);
        length_ += n;
        buffer_[length_] = '\0';
    }
    // Appends spaces until the text is width long; a longer text stays as it is.
    void Pad(std::size_t width) {
        while (length_ < width && length_ + 1 < sizeof buffer_) {
            buffer_[length_++] = ' ';
        }
        buffer_[length_] = '\0';
    }
    const char* c_str() const { return buffer_; }
    std::size_t size() const { return length_; }

  private:
    // 192 bytes hold at most 191 characters and the terminating zero.
    char buffer_[192] = {};
    std::size_t length_ = 0;
};

LoggerSettings g_settings;
// file_number mirrors parameter 397 and is copied into the state by APP_LOG_Initialize.
LoggerCounters g_counters;
LogPrintPort g_print_ports[APP_LOG_PRINT_PORTS];
LogPrintState g_print_state;
LogPrintHooks g_print_hooks{};
LogDisplayLineHooks g_display_line_hooks{};
LoggerState g_state;
// Zero after Initialize, so the first SyncSettings counts as a change only if a setting differs
// from zero.
SettingsCopy g_copy;
std::uint8_t g_last_minute = kNoMinute;
// Minute changes counted since the last CSV line.
std::uint32_t g_minute_count;
// 0 while the print log waits for its gate, else the 1-based position of the next code to print.
std::uint8_t g_print_line;
std::string g_print_log_path = APP_LOG_PRINT_FILE;

SettingsCopy CopyOf(const LoggerSettings& settings);
LogLineReading ReadLine(std::uint8_t code);
std::uint32_t IntervalMinutes();
void AddHeader();
std::uint8_t UsbResultStep(bool minute, bool connected);
void TakeGoodResult();
void AdvanceFile();
void AfterUsbStep(bool connected);
void Raise(std::uint32_t command, std::uint16_t record);
void Clear(std::uint32_t command, std::uint16_t record);
void AppendPrintLog(const char* text, std::size_t length);
bool PollExpired(std::uint8_t slot);

}  // namespace

LoggerState* APP_LOG_GetState() {
    return &g_state;
}

// Code 0 gives "None", not table entry 0; 148 and 149 lie beyond the table and are named here.
const char* APP_LOG_UnitName(std::uint32_t unit_code) {
    if (unit_code == 0) {
        return "None";
    }
    if (unit_code == 148) {
        return "%PID1";
    }
    if (unit_code == 149) {
        return "%PID2";
    }
    return unit_code < std::size(kUnitNames) ? kUnitNames[unit_code] : "";
}

// The field follows this mapping: no reading or unit 0 gives "----", status 1 "****", status 2
// "____", and any other nonzero status "----". Status 0 gives the display value with its decimals.
// The field is padded to six characters and copied into out, cut to out_size - 1. The return is
// the copied length, or 0 when out is missing or empty.
std::size_t APP_LOG_ValueField(const LogLineReading* reading, char* out, std::size_t out_size) {
    Text text;
    if (reading == nullptr || reading->unit_code == 0) {
        text.Add("----");
    } else if (reading->status == 1) {
        text.Add("****");
    } else if (reading->status == 2) {
        text.Add("____");
    } else if (reading->status != 0) {
        text.Add("----");
    } else {
        char number[80];
        // More than 9 decimals prints 9, which keeps every number within kFieldRoom.
        const int decimals = std::min<int>(reading->decimals, 9);
        const auto [end, error] = std::to_chars(number, number + sizeof number,
                                                static_cast<double>(reading->display_value),
                                                std::chars_format::fixed, decimals);
        // For example, -0.004 with 2 decimals prints "-0.00"; everything after the sign is a zero
        // or the point, so the sign is skipped and "0.00" is written.
        const char* first = number;
        if (error == std::errc{} && number[0] == '-' &&
            std::all_of(number + 1, end, [](char c) { return c == '0' || c == '.'; })) {
            ++first;  // -0 is written 0
        }
        // A failed conversion adds nothing, so the padded field is six spaces.
        text.Add(first, error == std::errc{} ? static_cast<std::size_t>(end - first) : 0);
    }
    text.Pad(kFieldWidth);
    if (out == nullptr || out_size == 0) {
        return 0;
    }
    const std::size_t n = std::min(text.size(), out_size - 1);
    std::memcpy(out, text.c_str(), n);
    out[n] = '\0';
    return n;
}

std::size_t APP_LOG_UnitField(const LogLineReading* reading, char* out, std::size_t out_size) {
    Text text;
    // A missing reading prints as prefix 3 and unit 0: no prefix, then "None".
    const std::uint8_t prefix = reading != nullptr ? reading->prefix : 3;
    // Prefix 0 keeps the column with a space, 1 adds "M", 2 "K", any other value nothing; prefix 2
    // with unit 3 gives "KS/cm".
    text.Add(prefix == 0 ? " " : prefix == 1 ? "M" : prefix == 2 ? "K" : "");
    text.Add(APP_LOG_UnitName(reading != nullptr ? reading->unit_code : 0));
    if (out == nullptr || out_size == 0) {
        return 0;
    }
    const std::size_t n = std::min(text.size(), out_size - 1);
    std::memcpy(out, text.c_str(), n);
    out[n] = '\0';
    return n;
}

LoggerSettings* APP_LOG_GetSettings() {
    return &g_settings;
}

LoggerCounters* APP_LOG_GetCounters() {
    return &g_counters;
}

LogPrintPort* APP_LOG_GetPrintPort(std::uint8_t port) {
    return port < APP_LOG_PRINT_PORTS ? &g_print_ports[port] : nullptr;
}

LogPrintState* APP_LOG_GetPrintState() {
    return &g_print_state;
}

void APP_LOG_SetPrintHooks(const LogPrintHooks* hooks) {
    // A null argument leaves every hook null.
    g_print_hooks = hooks != nullptr ? *hooks : LogPrintHooks{};
}

const LogPrintHooks& APP_LOG_GetPrintHooks() {
    return g_print_hooks;
}

void APP_LOG_SetDisplayLineHooks(const LogDisplayLineHooks* hooks) {
    // With no read_line hook, ReadLine returns its defaults for every code.
    g_display_line_hooks = hooks != nullptr ? *hooks : LogDisplayLineHooks{};
}

const LogDisplayLineHooks& APP_LOG_GetDisplayLineHooks() {
    return g_display_line_hooks;
}

// g_counters.file_number must be loaded before this call, since the state copies it.
void APP_LOG_Initialize() {
    for (LogPrintPort& port : g_print_ports) {
        port = LogPrintPort{};
    }
    g_print_state = LogPrintState{.idle = 1, .idle_at_change = kIdleNeverSeen};
    // The pacing slot and the gate start here, so the first print block waits 60 s and its pacing
    // 1.3 s.
    APP_TIMER_Start(APP_TIMER_SLOT_PRINT_LOG, kFirstLinePacing, 0, nullptr, 0);
    APP_TIMER_Start(APP_TIMER_SLOT_LOG_GATE, kFirstLogAfter, 0, nullptr, 0);
    g_state = LoggerState{};
    // The first file created in this run is named one above the number kept from the last run, so
    // an old file is not appended to.
    g_state.file_number = g_counters.file_number;
    g_copy = SettingsCopy{};
    g_last_minute = kNoMinute;
    g_minute_count = 0;
    g_print_line = 0;
}

void APP_LOG_SyncSettings() {
    LoggerSettings& settings = g_settings;
    const SettingsCopy now = CopyOf(settings);
    if (now == g_copy) {
        return;
    }
    // On leaving CSV mode, logging stops and the current buffer is handed over at once, unless a
    // hand-over is still pending. A return of 0 means the request was queued.
    if (g_copy.mode == APP_LOG_MODE_CSV && settings.mode != APP_LOG_MODE_CSV) {
        g_state.logging_active = 0;
        if (g_state.handover_state != APP_LOG_USB_PENDING && APP_LOG_CsvHandOver() == 0) {
            g_state.handover_state = APP_LOG_USB_PENDING;
        }
    }
    g_copy = now;
    // A change restarts the print cycle from its heading, with fresh pacing.
    g_print_line = 0;
    APP_TIMER_Start(APP_TIMER_SLOT_PRINT_LOG, kLinePacing, 0, nullptr, 0);
    // The state's number must keep naming the file being written: only a closed file takes it
    // over from the parameter.
    if (g_state.file_open == 0 && g_state.handover_state != APP_LOG_USB_PENDING) {
        g_state.file_number = g_counters.file_number;
    }
    // The gate now expires after one unit, so the next PrintLog call prints a new block with the
    // new settings.
    APP_TIMER_Start(APP_TIMER_SLOT_LOG_GATE, 1, 0, nullptr, 0);
    if (settings.mode == APP_LOG_MODE_CSV) {
        settings.csv_state = 1;
    }
}

// A line is written once IntervalMinutes minute changes have been seen. With interval 15 and unit
// 0, that is every 15th change of the clock's minute; with interval 0 or 1, every call writes.
void APP_LOG_CsvHeader() {
    APP_LOG_SyncSettings();
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    if (now.minute != g_last_minute) {
        g_last_minute = now.minute;
        ++g_minute_count;
    }
    if (g_minute_count < IntervalMinutes()) {
        return;
    }
    g_minute_count = 0;
    // Each buffer handed over starts with the header, which AddHeader writes only into an empty
    // buffer.
    if (g_state.fill[g_state.current_buffer] == 0) {
        AddHeader();
    }
    APP_LOG_CsvLine();
}

void APP_LOG_CsvLine() {
    Text when;
    char date[APP_CLOCK_TEXT_SIZE];
    APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_DD_MMM_YYYY, date, sizeof date);
    when.Add(date);
    when.Add(",");
    char time[APP_CLOCK_TEXT_SIZE];
    // Any return but 1 from the time formatting gives "--:--:--" in the time column.
    if (APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_HHMMSS, time, sizeof time) == 1) {
        when.Add(time);
    } else {
        when.Add("--:--:--");
    }
    when.Add(",");

    std::uint8_t* buffer = g_state.buffers[g_state.current_buffer];
    std::uint32_t& fill = g_state.fill[g_state.current_buffer];
    // When date and time do not fit, nothing of this line is written.
    if (fill + when.size() > APP_LOG_BUFFER_SIZE) {
        return;
    }
    std::memcpy(buffer + fill, when.c_str(), when.size());
    fill += static_cast<std::uint32_t>(when.size());

    // Each field is at most 63 characters plus its comma, two fields per code, plus CR and LF.
    char values[APP_LOG_CODES * 2 * kFieldRoom + 2];
    std::size_t length = 0;
    // The count is limited to APP_LOG_CODES, so codes is not read past its end.
    const std::uint8_t count = std::min<std::uint8_t>(g_settings.count, APP_LOG_CODES);
    for (std::uint8_t k = 0; k < count; ++k) {
        const LogLineReading reading = ReadLine(g_settings.codes[k]);
        char field[kFieldRoom];
        std::size_t n = APP_LOG_ValueField(&reading, field, sizeof field);
        std::memcpy(values + length, field, n);
        length += n;
        values[length++] = ',';
        n = APP_LOG_UnitField(&reading, field, sizeof field);
        std::memcpy(values + length, field, n);
        length += n;
        values[length++] = ',';
    }
    values[length++] = '\r';
    values[length++] = '\n';
    // The values are appended only as a whole.
    if (fill + length <= APP_LOG_BUFFER_SIZE) {
        std::memcpy(buffer + fill, values, length);
        fill += static_cast<std::uint32_t>(length);
    }
}

// Both buffers are emptied, writing restarts in buffer 0, and the one-step slot starts the USB
// step machine.
void APP_LOG_CsvResume() {
    for (std::uint8_t b = 0; b < 2; ++b) {
        g_state.fill[b] = 0;
        g_state.header_length[b] = 0;
        g_state.buffers[b][0] = 0;
    }
    g_state.current_buffer = 0;
    g_state.logging_active = 1;
    APP_TIMER_Start(APP_TIMER_SLOT_LOG_USB_STEP, 1, 0, nullptr, 0);
}

// Returns 1 when there is nothing to write, 2 when the USB task refuses the request, and 0 when a
// request is queued. Nothing to write means an empty buffer, or only a header when appending to an
// open file below the size limit.
std::uint8_t APP_LOG_CsvHandOver() {
    const std::uint8_t current = g_state.current_buffer;
    const bool append = g_state.file_open != 0 && g_state.file_bytes < APP_LOG_FILE_LIMIT;
    if (g_state.fill[current] == 0 ||
        (append && g_state.fill[current] <= g_state.header_length[current])) {
        g_state.request_result = 0;
        g_state.busy = 0;
        return 1;
    }
    DateTime now{};
    APP_CLOCK_GetNow(&now);
    g_state.day_number = APP_CLOCK_DateToDayNumber(&now);
    // A file at APP_LOG_FILE_LIMIT is closed logically, so this hand-over creates the next number
    // with a fresh byte count.
    if (g_state.file_bytes >= APP_LOG_FILE_LIMIT) {
        g_state.file_bytes = 0;
        AdvanceFile();
    }
    // Eight-digit name one above file_number in the year's HV_ folder, e.g. file_number 6 gives
    // 00000007.csv.
    std::snprintf(g_state.path, sizeof g_state.path, "%s\\HV_%d\\%08lu.csv", APP_USBFS_STICK_PREFIX,
                  static_cast<int>(now.year), static_cast<unsigned long>(g_state.file_number + 1));
    // An open file already has its header, so an append skips the buffer's header bytes.
    const std::uint32_t skip = g_state.file_open != 0 ? g_state.header_length[current] : 0;
    const UsbFsRequest request{
        .operation = g_state.file_open != 0 ? USBFS_OP_APPEND : USBFS_OP_CREATE,
        .path = g_state.path,
        .create_permission = 1,
        .data = g_state.buffers[current] + skip,
        .length = g_state.fill[current] - skip,
        .result = &g_state.request_result,
        .spare = {},
    };
    // The result is set to busy before queuing, since the USB task reports through this pointer
    // and UsbResultStep reads busy as still running.
    g_state.request_result = APP_USBFS_RESULT_BUSY;
    g_state.busy = 1;
    g_state.last_length = request.length;
    // On refusal, nothing is swapped and the same buffer is offered again later.
    if (APP_USBFS_PutRequest(&request) == 0) {
        g_state.request_result = 0;
        g_state.busy = 0;
        return 2;
    }
    // The queued buffer must stay unchanged while it is written, so new lines go to the other
    // buffer, emptied here.
    g_state.current_buffer = static_cast<std::uint8_t>(current ^ 1);
    g_state.fill[g_state.current_buffer] = 0;
    g_state.header_length[g_state.current_buffer] = 0;
    return 0;
}

void APP_LOG_UsbStep() {
    const bool wanted = (g_settings.mode == APP_LOG_MODE_CSV && g_state.logging_active != 0) ||
                        g_state.handover_state == APP_LOG_USB_PENDING;
    // A step runs only when the slot has expired; a stopped slot is restarted while CSV logging or
    // a pending hand-over wants steps.
    if (APP_TIMER_IsActive(APP_TIMER_SLOT_LOG_USB_STEP) != 0) {
        return;
    }
    if (APP_TIMER_ConsumeExpired(APP_TIMER_SLOT_LOG_USB_STEP) == 0) {
        if (wanted) {
            APP_TIMER_Start(APP_TIMER_SLOT_LOG_USB_STEP, 1, 0, nullptr, 0);
        }
        return;
    }
    const bool connected =
        APP_USBFS_GetStickSwitches().connected.load(std::memory_order_acquire) != 0;
    const bool minute = ++g_state.second_counter >= kStepsPerMinute;
    if (minute) {
        g_state.second_counter = 0;
    }
    std::uint8_t& state = g_state.handover_state;
    // While a hand-over is pending, each step reads its result to get the next state.
    if (state == APP_LOG_USB_PENDING) {
        state = UsbResultStep(minute, connected);
    } else if (state == APP_LOG_USB_WAITING) {
        if (minute) {
            if (APP_LOG_CsvHandOver() == 0) {
                state = APP_LOG_USB_PENDING;
            }
        } else if (connected) {
            Clear(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
            state = APP_LOG_USB_IDLE;
        }
    } else if (minute) {
        if (state == APP_LOG_USB_FULL) {
            // While the stick is full, the current buffer is discarded each minute; only losing
            // the stick leaves this state.
            g_state.fill[g_state.current_buffer] = 0;
            g_state.header_length[g_state.current_buffer] = 0;
        } else {
            const std::uint8_t handed = APP_LOG_CsvHandOver();
            if (handed == 0) {
                state = APP_LOG_USB_PENDING;
            } else if (handed == 2) {
                Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
                Raise(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
                state = APP_LOG_USB_ERROR;
            }
        }
    } else if (!connected) {
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        AdvanceFile();
        state = APP_LOG_USB_WAITING;
    }
    AfterUsbStep(connected);
}

// Each call does at most one step: the heading when the gate expires, or one line per pacing
// expiry. The port is busy from the heading to the last line.
void APP_LOG_PrintLog() {
    APP_LOG_SyncSettings();
    LogPrintPort* port = APP_LOG_GetPrintPort(0);
    if (g_print_line == 0) {
        if (!PollExpired(APP_TIMER_SLOT_LOG_GATE)) {
            return;
        }
        port->busy = 1;
        Text block;
        char date[APP_CLOCK_TEXT_SIZE];
        char time[APP_CLOCK_TEXT_SIZE];
        APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_DD_MMM_YYYY, date, sizeof date);
        APP_CLOCK_FormatNow(APP_CLOCK_FORMAT_HHMM, time, sizeof time);
        block.Add("\r\n");
        block.Add(date);
        block.Add(" ");
        block.Add(time);
        block.Add("\r\nCh Label  Measurement\r\n");
        AppendPrintLog(block.c_str(), block.size());
        // Gate units follow kFirstLogAfter, seconds, so an interval of 5 minutes waits 300.
        APP_TIMER_Start(APP_TIMER_SLOT_LOG_GATE, g_settings.print_interval_min * 60u, 0, nullptr,
                        0);
        APP_TIMER_Start(APP_TIMER_SLOT_PRINT_LOG, kLinePacing, 0, nullptr, 0);
        g_print_line = 1;
        return;
    }
    if (!PollExpired(APP_TIMER_SLOT_PRINT_LOG)) {
        return;
    }
    const std::uint8_t count = std::min<std::uint8_t>(g_settings.count, APP_LOG_CODES);
    // With count 3, lines go out on three pacing expiries; the third leaves g_print_line at 4 and
    // ends the block.
    if (g_print_line <= count) {
        APP_LOG_PrintLine(g_settings.codes[g_print_line - 1]);
        ++g_print_line;
        APP_TIMER_Start(APP_TIMER_SLOT_PRINT_LOG, kLinePacing, 0, nullptr, 0);
    }
    // With count 0, the block ends on the first pacing expiry after the heading, printing no line.
    if (g_print_line > count) {
        port->busy = 0;
        g_print_line = 0;
    }
}

void APP_LOG_SetPrintLogPath_i(const char* path) {
    // A null path restores the default print file.
    g_print_log_path = path != nullptr ? path : APP_LOG_PRINT_FILE;
}

void APP_LOG_PrintLine(std::uint8_t code) {
    // Four codes per channel: code 6 is channel 1, printed as "2".
    const std::uint8_t channel = code / 4;
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    Text line;
    const char digit = static_cast<char>('1' + channel);
    line.Add(&digit, 1);
    line.Add("  ");
    Text label;
    // The label is copied up to its first zero, or whole if it has none.
    label.Add(config.label, static_cast<std::size_t>(
                                std::find(std::begin(config.label), std::end(config.label), '\0') -
                                std::begin(config.label)));
    label.Pad(kLabelWidth);
    line.Add(label.c_str());
    line.Add(" ");
    const LogLineReading reading = ReadLine(code);
    char field[kFieldRoom];
    // field is reused for the unit; the value is copied into line before that.
    line.Add(field, APP_LOG_ValueField(&reading, field, sizeof field));
    line.Add(" ");
    line.Add(field, APP_LOG_UnitField(&reading, field, sizeof field));
    line.Add("\r\n");
    AppendPrintLog(line.c_str(), line.size());
}

namespace {

SettingsCopy CopyOf(const LoggerSettings& settings) {
    SettingsCopy copy{.mode = settings.mode,
                      .count = settings.count,
                      .print_interval_min = settings.print_interval_min,
                      .csv_interval = settings.csv_interval,
                      .csv_interval_unit = settings.csv_interval_unit,
                      .codes = {}};
    std::copy(std::begin(settings.codes), std::end(settings.codes), copy.codes);
    return copy;
}

// The display line of code brought up to date; a line without entry reads as one without unit.
LogLineReading ReadLine(std::uint8_t code) {
    // Status 3 and unit 0 make an unfilled reading print "----" and "None".
    LogLineReading reading{
        .value = 0, .display_value = 0, .unit_code = 0, .decimals = 0, .status = 3, .prefix = 3};
    if (g_display_line_hooks.read_line != nullptr) {
        g_display_line_hooks.read_line(code, &reading);
    }
    return reading;
}

std::uint32_t IntervalMinutes() {
    const std::uint32_t interval = g_settings.csv_interval;
    // Unit 1 multiplies by 60: interval 2 gives 120 minutes; any other unit is minutes.
    return g_settings.csv_interval_unit == 1 ? interval * 60 : interval;
}

void AddHeader() {
    Text header;
    header.Add("Date,Time,");
    const std::uint8_t count = std::min<std::uint8_t>(g_settings.count, APP_LOG_CODES);
    for (std::uint8_t k = 0; k < count; ++k) {
        // Code 5 gives the columns "Ch2_M2,Ch2_M2Unit,".
        const int channel = g_settings.codes[k] / 4 + 1;
        const int slot = g_settings.codes[k] % 4 + 1;
        char field[40];
        const int n = std::snprintf(field, sizeof field, "Ch%d_M%d,Ch%d_M%dUnit,", channel, slot,
                                    channel, slot);
        header.Add(field, static_cast<std::size_t>(n));
    }
    header.Add("\r\n");
    const std::uint8_t current = g_state.current_buffer;
    std::memcpy(g_state.buffers[current], header.c_str(), header.size());
    g_state.fill[current] = static_cast<std::uint32_t>(header.size());
    // header_length lets an append to an open file skip these bytes.
    g_state.header_length[current] = static_cast<std::uint32_t>(header.size());
}

// The pending hand-over's result; returns the next hand-over state.
std::uint8_t UsbResultStep(bool minute, bool connected) {
    const std::uint8_t result = g_state.request_result;
    if (result == APP_USBFS_RESULT_DONE) {
        TakeGoodResult();
        return APP_LOG_USB_IDLE;
    }
    if (result == APP_USBFS_RESULT_NO_STICK) {
        g_state.busy = 0;
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        AdvanceFile();
        return APP_LOG_USB_WAITING;
    }
    if (result == APP_USBFS_RESULT_FULL) {
        g_state.busy = 0;
        Clear(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
        Raise(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        return APP_LOG_USB_FULL;
    }
    if (result != APP_USBFS_RESULT_BUSY) {
        g_state.busy = 0;
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        Raise(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
        return APP_LOG_USB_ERROR;
    }
    if (minute) {
        // The other buffer is the one handed over, since CsvHandOver swapped after queuing.
        g_state.fill[g_state.current_buffer ^ 1u] = 0;
        if (g_settings.mode == APP_LOG_MODE_OFF) {
            TakeGoodResult();
            return APP_LOG_USB_IDLE;
        }
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        Raise(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
        return APP_LOG_USB_PENDING;
    }
    // A busy result with the stick gone ends the hand-over as if no stick were present.
    if (!connected) {
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        AdvanceFile();
        return APP_LOG_USB_WAITING;
    }
    return APP_LOG_USB_PENDING;
}

// The hand-over is in the file: count its bytes, clear the stick messages, and keep the number
// of the file in parameter 397.
void TakeGoodResult() {
    g_state.busy = 0;
    g_state.file_bytes += g_state.last_length;
    Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
    Clear(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
    g_state.file_open = 1;
    // The kept number is the one in the file's name, capped at APP_LOG_FILE_NUMBER_MAX. It is
    // written only when it changes, so appends to the same file leave the parameter alone.
    const std::uint32_t number = std::min(g_state.file_number + 1, APP_LOG_FILE_NUMBER_MAX);
    if (g_counters.file_number != number) {
        g_counters.file_number = number;
        std::uint32_t value = number;
        APP_CONFDATA_SetParam(kParamFileNumber, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        APP_CONFDATA_SetSettingsDirty(1);
    }
}

// An open file is closed logically; the next hand-over creates the next number.
void AdvanceFile() {
    if (g_state.file_open == 0) {
        return;
    }
    g_state.file_open = 0;
    // Wraps to 0 after APP_LOG_FILE_NUMBER_MAX, so the next name is 00000001.csv.
    g_state.file_number =
        g_state.file_number >= APP_LOG_FILE_NUMBER_MAX ? 0 : g_state.file_number + 1;
}

// Restarts the step slot while CSV logging runs or a hand-over is pending; otherwise it stops the
// slot and clears both stick alarms.
void AfterUsbStep(bool connected) {
    const bool csv = g_settings.mode == APP_LOG_MODE_CSV;
    if ((csv && g_state.logging_active != 0) || g_state.handover_state == APP_LOG_USB_PENDING) {
        APP_TIMER_Start(APP_TIMER_SLOT_LOG_USB_STEP, 1, 0, nullptr, 0);
    } else {
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        Clear(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
        APP_TIMER_Stop(APP_TIMER_SLOT_LOG_USB_STEP);
    }
    // Outside CSV mode both alarms stay clear; in CSV mode, a missing stick raises the
    // unrecognized alarm once the start-up delay has passed.
    if (!csv) {
        Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
        Clear(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
    } else if (!connected) {
        if (VT_TIMER_GetSystemTime() > kStickLookAfterMs) {
            Clear(ALARM_CMD_USB_FULL, ALARM_RECORD_USB_FULL);
            Raise(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
        }
    } else if (g_state.logging_active == 0) {
        Clear(ALARM_CMD_USB_UNRECOGNIZED, ALARM_RECORD_USB_UNRECOGNIZED);
    }
}

// Posts only on a change, so repeated raises post once.
void Raise(std::uint32_t command, std::uint16_t record) {
    if (APP_ALARM_IsActive(record) == 0) {
        AlarmPostHook(command, 0);
    }
}

void Clear(std::uint32_t command, std::uint16_t record) {
    if (APP_ALARM_IsActive(record) != 0) {
        // The clearing command is the raising command plus one.
        AlarmPostHook(command + 1, 0);
    }
}

// The print log lives in the working directory; a kernel task gives up the run token while the
// file is written. A failed write loses that text only.
void AppendPrintLog(const char* text, std::size_t length) {
    RTOS_OSAL_WIN32_BlockingCall([&] {
        // The file is opened for appending and closed for each text, so every text goes to the end
        // of the file at the current path.
        std::FILE* file = std::fopen(g_print_log_path.c_str(), "ab");
        if (file != nullptr) {
            std::fwrite(text, 1, length, file);
            std::fclose(file);
        }
    });
}

// A polled one-shot slot: its expiry flag is consumed.
bool PollExpired(std::uint8_t slot) {
    return APP_TIMER_ConsumeExpired(slot) == 1;
}

}  // namespace
