#include "app_pid.h"

namespace {

PidSettings g_settings;

}  // namespace

PidSettings* APP_PID_GetSettings() {
    return &g_settings;
}
