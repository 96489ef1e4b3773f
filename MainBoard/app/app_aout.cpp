/*
 * Keeps the four outputs' settings, their calibration per current range and their output currents
 * in static arrays; each accessor checks its indices and answers null, 0 or nothing beyond them.
 */
#include "app_aout.h"

#include <atomic>

namespace {

AoutConfig g_config[APP_AOUT_COUNT];
// Stored range first, the reverse of the accessor's (output, range) argument order.
AoutCalRecord g_calibration[APP_AOUT_RANGE_COUNT][APP_AOUT_COUNT];
std::atomic<float> g_currents[APP_AOUT_COUNT];

}  // namespace

AoutConfig* APP_AOUT_GetConfig(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? &g_config[output] : nullptr;
}

AoutCalRecord* APP_AOUT_GetCalibration(std::uint8_t output, std::uint8_t range) {
    return output < APP_AOUT_COUNT && range < APP_AOUT_RANGE_COUNT ? &g_calibration[range][output]
                                                                   : nullptr;
}

void APP_AOUT_SetCurrent(std::uint8_t output, float milliamps) {
    if (output < APP_AOUT_COUNT) {
        g_currents[output].store(milliamps, std::memory_order_relaxed);
    }
}

float APP_AOUT_GetCurrent(std::uint8_t output) {
    return output < APP_AOUT_COUNT ? g_currents[output].load(std::memory_order_relaxed) : 0.0f;
}

void APP_AOUT_Update() {}
