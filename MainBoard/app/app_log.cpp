#include "app_log.h"

namespace {

LoggerSettings g_settings;
LoggerCounters g_counters;

}  // namespace

LoggerSettings* APP_LOG_GetSettings() {
    return &g_settings;
}

LoggerCounters* APP_LOG_GetCounters() {
    return &g_counters;
}
