// State shared by the start-up and the main loop of app_main.
#pragma once

#include <cstdint>

namespace app_main {

// The board-identification retry enable byte: non-zero lets the main loop ask unidentified boards
// again every second. The start-up sets 10.
void SetIdentificationRetry(std::uint8_t enable);

// Start values of the main loop's own state: the clock-alarm flag, the logging latch and the
// previous hold-relay masks. Start-up.
void ResetLoopState();

// Runs an optional service (app_main.h); a missing one is skipped.
inline void Call(void (*service)()) {
    if (service != nullptr) {
        service();
    }
}

}  // namespace app_main
