/*
 * Keeps the logger's settings, counters, two print-port records, the print state and copies of the
 * hook tables; APP_LOG_Initialize resets the ports and the state and arms the line-pacing and
 * logging-gate timers. The hook setters copy the caller's table, so it need not outlive the call,
 * and a null table installs an all-null one.
 */
#include "app_log.h"

#include "app_timer.h"

namespace {

constexpr std::uint8_t kIdleNeverSeen = 99;
constexpr std::uint32_t kFirstLinePacing = 130;  // 10 ms steps
constexpr std::uint32_t kFirstLogAfter = 60;     // seconds

LoggerSettings g_settings;
LoggerCounters g_counters;
LogPrintPort g_print_ports[APP_LOG_PRINT_PORTS];
LogPrintState g_print_state;
LogPrintHooks g_print_hooks{};
LogDisplayLineHooks g_display_line_hooks{};

}  // namespace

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
    g_print_hooks = hooks != nullptr ? *hooks : LogPrintHooks{};
}

const LogPrintHooks& APP_LOG_GetPrintHooks() {
    return g_print_hooks;
}

void APP_LOG_SetDisplayLineHooks(const LogDisplayLineHooks* hooks) {
    g_display_line_hooks = hooks != nullptr ? *hooks : LogDisplayLineHooks{};
}

const LogDisplayLineHooks& APP_LOG_GetDisplayLineHooks() {
    return g_display_line_hooks;
}

void APP_LOG_Initialize() {
    for (LogPrintPort& port : g_print_ports) {
        port = LogPrintPort{};
    }
    // idle_at_change starts at 99, a value the idle flag does not take, so the first logging step
    // sees a change and re-arms the line pacing.
    g_print_state = LogPrintState{.idle = 1, .idle_at_change = kIdleNeverSeen};
    APP_TIMER_Start(APP_TIMER_SLOT_PRINT_LOG, kFirstLinePacing, 0, nullptr, 0);
    APP_TIMER_Start(APP_TIMER_SLOT_LOG_GATE, kFirstLogAfter, 0, nullptr, 0);
}

void APP_LOG_SyncSettings() {}

void APP_LOG_CsvHeader() {}

void APP_LOG_UsbStep() {}

void APP_LOG_PrintLog() {}
