/*
 * Links the module's timer element to the runtime with callback APP_PULSE_Tick and a one-tick
 * period, cancelling any earlier link of the same element first.
 */
#include "app_pulse.h"

#include "vt_timer.h"

namespace {

constexpr std::uint32_t kTicksPerStep = 1;  // runtime ticks of 1 ms

VtTimerElement g_element;

}  // namespace

void APP_PULSE_Initialize() {
    VT_TIMER_CancelTimeout(&g_element);
    VT_TIMER_SetTimeout(&g_element, APP_PULSE_Tick, kTicksPerStep, true, true);
}

void APP_PULSE_Tick() {}
