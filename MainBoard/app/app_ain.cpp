/*
 * Holds the analog-input calibration records, reached by index (null at or past
 * APP_AIN_CAL_RECORDS), and the latest input current in milliamps; APP_AIN_Scale does nothing.
 */
#include "app_ain.h"

#include <atomic>

namespace {

AinCalRecord g_calibration[APP_AIN_CAL_RECORDS];
std::atomic<float> g_input_current{0.0f};

}  // namespace

AinCalRecord* APP_AIN_GetCalibration(std::uint8_t index) {
    return index < APP_AIN_CAL_RECORDS ? &g_calibration[index] : nullptr;
}

void APP_AIN_SetInputCurrent(float milliamps) {
    // Relaxed order: a reader never sees a torn value, but nothing else written around it is
    // ordered with it.
    g_input_current.store(milliamps, std::memory_order_relaxed);
}

float APP_AIN_GetInputCurrent() {
    return g_input_current.load(std::memory_order_relaxed);
}

void APP_AIN_Scale(std::uint8_t) {}
