/*
 * Keeps the display settings and the backlight level, which is atomic so the dialog thread can
 * read it while the application task sets it.
 */
#include "app_backlight.h"

#include <atomic>

namespace {

DisplaySettings g_settings;
std::atomic<std::uint8_t> g_output{0};

}  // namespace

DisplaySettings* APP_BACKLIGHT_GetSettings() {
    return &g_settings;
}

void APP_BACKLIGHT_SetOutput(std::uint8_t level) {
    g_output.store(level, std::memory_order_relaxed);
}

std::uint8_t APP_BACKLIGHT_GetOutput() {
    return g_output.load(std::memory_order_relaxed);
}

void APP_BACKLIGHT_Initialize() {}

void APP_BACKLIGHT_Process() {}
