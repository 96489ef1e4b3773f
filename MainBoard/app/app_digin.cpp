/*
 * Keeps the one digital-input settings record, handed out by pointer.
 */
#include "app_digin.h"

namespace {

DigitalInputSettings g_settings;

}  // namespace

DigitalInputSettings* APP_DIGIN_GetSettings() {
    return &g_settings;
}

void APP_DIGIN_Process() {}
