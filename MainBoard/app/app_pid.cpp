/*
 * Keeps the controller settings and the output value of controller 0; other controller numbers
 * read 0 and are ignored on write.
 */
#include "app_pid.h"

namespace {

PidSettings g_settings;
float g_output_value = 0.0f;

}  // namespace

PidSettings* APP_PID_GetSettings() {
    return &g_settings;
}

void APP_PID_SetOutputValue(std::uint8_t controller, float value) {
    if (controller == 0) {
        g_output_value = value;
    }
}

float APP_PID_GetOutputValue(std::uint8_t controller) {
    return controller == 0 ? g_output_value : 0.0f;
}

void APP_PID_Initialize() {}

void APP_PID_Run(std::uint8_t, float) {}

void APP_PID_PulseOutputs() {}
