/*
 * Keeps the clean-cycle settings record and reports the phase as 0, idle.
 */
#include "app_clean.h"

namespace {

CleanConfig g_config;

}  // namespace

CleanConfig* APP_CLEAN_GetConfig() {
    return &g_config;
}

void APP_CLEAN_Initialize() {}

std::uint8_t APP_CLEAN_GetPhase() {
    return 0;
}

void APP_CLEAN_Process() {}
