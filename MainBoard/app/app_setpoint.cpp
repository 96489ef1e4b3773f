/*
 * Owns the settings records of the six set points, handed out by index 0-5, or null for any other
 * index.
 */
#include "app_setpoint.h"

namespace {

SetpointConfig g_config[APP_SETPOINT_MAX];

}  // namespace

SetpointConfig* APP_SETPOINT_GetConfig(std::uint8_t setpoint) {
    return setpoint < APP_SETPOINT_MAX ? &g_config[setpoint] : nullptr;
}

void APP_SETPOINT_Initialize() {}

void APP_SETPOINT_Process() {}
