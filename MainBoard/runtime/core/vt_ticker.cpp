#include "vt_ticker.h"

#include "plat_clock.h"
#include "rtos_osal_win32.h"
#include "vt_os.h"
#include "vt_timer.h"
#include "vt_win32_interrupt.h"

namespace {

// The fine tick counts in units of 100 ns of the monotonic clock.
constexpr std::uint32_t kMicroTickFrequency = 10000000;
constexpr std::uint64_t kNsPerMicroTick = 1000000000u / kMicroTickFrequency;
constexpr std::uint32_t kTickPeriodMs = 1;
constexpr std::uint32_t kLoopBlock = 10000;
constexpr std::uint32_t kMaxLoopBlocks = 429496;  // blocks x 10000 would not fit 32 bits

std::uint32_t g_ticker_slot = 0;

void TickerInterrupt(std::uint32_t) { RTOS_OSAL_WIN32_OSTickHandler(); }

}  // namespace

void VT_TICKER_Initialize() {
    RTOS_OSAL_WIN32_SetTickHook(VT_TICKER_TickHook);  // keeps a hook that is installed already
    if (g_ticker_slot == 0) {
        VT_WIN32_INTERRUPT_Start(&g_ticker_slot, kTickPeriodMs, TickerInterrupt, true,
                                 "VT_Ticker");
    }
}

void VT_TICKER_TickHook() {
    VT_OS_TaskTicker();
    VT_TIMER_Ticker();
}

std::uint32_t VT_TICKER_GetMicroTickCount() {
    return static_cast<std::uint32_t>(plat::MonotonicNs() / kNsPerMicroTick);
}

std::uint32_t VT_TICKER_GetMicroTickFrequency() { return kMicroTickFrequency; }

std::uint32_t VT_TICKER_GetMicroTickMaxCount() { return 0xFFFFFFFFu; }

std::uint32_t VT_TICKER_MeasureLoopCount(std::uint32_t ms) {
    std::uint64_t first = plat::MonotonicNs();
    if ((plat::MonotonicNs() - first) / 1000000u >= ms) {
        return 0;  // the clock already moved by the whole time between two readings
    }
    std::uint32_t blocks = 0;
    volatile std::uint32_t counter = 0;
    while ((plat::MonotonicNs() - first) / 1000000u < ms) {
        for (std::uint32_t i = 0; i < kLoopBlock; ++i) {
            counter = counter + 1;
        }
        if (++blocks >= kMaxLoopBlocks) {
            return 0xFFFFFFFFu;
        }
    }
    return blocks * kLoopBlock;
}
