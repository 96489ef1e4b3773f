/*
 * Creates the main task and its six-entry message queue at start-up and counts the passes of the
 * task body; the counter is atomic so any thread can read the pass count.
 */
#include "app_main.h"

#include <atomic>

#include "vt_application.h"
#include "vt_os.h"

namespace {

constexpr std::uint8_t kMainTaskPriority = 100;
constexpr std::uint16_t kMainQueueDepth = 6;
constexpr std::uint32_t kPassDelayTicks = 10;

VtOsTask g_main_task;
VtQueue g_main_queue;
std::uint32_t g_main_queue_buffer[kMainQueueDepth];
bool g_application_running = false;
std::atomic<std::uint32_t> g_passes{0};

}  // namespace

void APP_MAIN_Initialize() {
    VT_OS_TaskCreate(&g_main_task, APP_MAIN_TaskFunction, 0, kMainTaskPriority, "T_ApplMain");
    VT_OS_MsgQueueCreate(&g_main_queue, g_main_queue_buffer, kMainQueueDepth, "Q_App_Main");
    g_application_running = true;
}

void APP_MAIN_TaskFunction(std::uint32_t) {
    std::uint32_t message = 0;
    VT_OS_MsgQueueAccept(&g_main_queue, &message);  // nothing posts here; keep it empty
    // Relaxed ordering suffices: the count is a lone wrapping value, and no other data is
    // published through it.
    g_passes.fetch_add(1, std::memory_order_relaxed);
    VT_OS_TaskDelay(&g_main_task, kPassDelayTicks);
}

std::uint32_t APP_MAIN_GetPassCount_i() { return g_passes.load(std::memory_order_relaxed); }
