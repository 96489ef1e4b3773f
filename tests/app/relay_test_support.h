// Relay records as a first start has them, and soft-timer seconds on the virtual tick.
#pragma once

#include <cstdint>

#include "app_relay.h"
#include "app_timer.h"

namespace relay_test {

// Relay records cleared with their delay timer ids (19-22), relay words 0.
inline void ResetRelayRecords() {
    RelayRecord* records = APP_RELAY_GetRecords();
    for (std::uint8_t r = 0; r < APP_RELAY_COUNT; ++r) {
        records[r] = RelayRecord{.delay_timer = static_cast<std::uint8_t>(19 + r)};
        APP_RELAY_SetWord(r + 1, 0);
    }
}

// Seconds of the soft timers: 100 steps of 10 ms each.
inline void PassSeconds(std::uint32_t seconds) {
    for (std::uint32_t step = 0; step < seconds * APP_TIMER_DIVIDER; ++step) {
        APP_TIMER_Tick();
    }
}

}  // namespace relay_test
