/*
 * Holds the screen values as atomics. The screen id uses release and acquire, so a reader that
 * sees a new id also sees what the writer stored before it. The rest use relaxed order.
 */
#include "app_screen.h"

#include <atomic>

namespace {

std::atomic<std::uint32_t> g_current{0};
std::atomic<std::uint8_t> g_severity[APP_SCREEN_CHANNELS];
std::atomic<std::uint32_t> g_edited_brightness{0};

}  // namespace

void APP_SCREEN_SetCurrent(std::uint32_t screen) {
    g_current.store(screen, std::memory_order_release);
}

std::uint32_t APP_SCREEN_GetCurrent() {
    return g_current.load(std::memory_order_acquire);
}

void APP_SCREEN_SetSeverity(std::uint8_t channel, std::uint8_t severity) {
    // A channel at or past APP_SCREEN_CHANNELS is dropped, e.g. channel 2.
    if (channel < APP_SCREEN_CHANNELS) {
        g_severity[channel].store(severity, std::memory_order_relaxed);
    }
}

std::uint8_t APP_SCREEN_GetSeverity(std::uint8_t channel) {
    return channel < APP_SCREEN_CHANNELS ? g_severity[channel].load(std::memory_order_relaxed) : 0;
}

void APP_SCREEN_SetEditedBrightness(std::uint32_t level) {
    g_edited_brightness.store(level, std::memory_order_relaxed);
}

std::uint32_t APP_SCREEN_GetEditedBrightness() {
    return g_edited_brightness.load(std::memory_order_relaxed);
}
