// A small program that runs the kernel with a few tasks on a real 1 ms tick: a producer and a
// consumer that exchange numbered messages through a mailbox, and a reporter that prints the
// tick and the traffic once a second. Ctrl+C ends it.
#include <cinttypes>
#include <cstdio>

#include "plat_clock.h"
#include "plat_deadline_timer.h"
#include "plat_signals.h"
#include "rtos_osal_win32.h"
#include "vt_system.h"
#include "vt_win32_exit.h"

namespace {

// One kernel tick in nanoseconds (1 ms). It is both the timer's first delay and its period.
constexpr std::uint32_t kTickNs = 1000000;

RtosTaskControlBlock g_producer;
RtosTaskControlBlock g_consumer;
RtosTaskControlBlock g_reporter;
RtosMailbox g_mailbox;
// Storage for the mailbox: eight 32-bit slots, matching the element size and count passed when it
// is created.
std::uint32_t g_mailbox_buffer[8];
std::uint32_t g_sent = 0;
std::uint32_t g_received = 0;

// Runs on the deadline timer's thread. The tick handler is wrapped in the EnterIRQ and ExitIRQ
// calls, as an interrupt handler would be.
void Tick(void*) {
    RTOS_OSAL_WIN32_EnterIRQ();
    RTOS_OSAL_WIN32_OSTickHandler();
    RTOS_OSAL_WIN32_ExitIRQ();
}

// The idle hook set in main. It sleeps through the OSAL's blocking sleep instead of returning at
// once.
void IdleHook() {
    RTOS_OSAL_WIN32_BlockingSleep(1);
}

void Producer(void*) {
    for (;;) {
        // The message is the next sequence number. g_sent advances only when the put succeeds, so
        // after a failed put the same number is sent again.
        std::uint32_t message = g_sent + 1;
        if (RTOS_OSAL_WIN32_PutMailbox(&g_mailbox, &message, RTOS_WAIT_FOREVER)) {
            ++g_sent;
        }
        // About 9 ms between messages at the 1 ms tick; the reporter's Delay(1000) is its
        // once-a-second wait.
        RTOS_OSAL_WIN32_Delay(9);
    }
}

void Consumer(void*) {
    for (;;) {
        std::uint32_t message = 0;
        if (RTOS_OSAL_WIN32_GetMailbox(&g_mailbox, &message, RTOS_WAIT_FOREVER)) {
            g_received = message;
        }
    }
}

void Reporter(void*) {
    for (;;) {
        RTOS_OSAL_WIN32_Delay(1000);
        std::uint32_t tick = RTOS_OSAL_WIN32_OSGetTickValue();
        // The console output runs inside BlockingCall instead of being called directly from the
        // task.
        RTOS_OSAL_WIN32_BlockingCall([&] {
            std::printf("tick %10" PRIu32 "   messages sent %6" PRIu32 "   last received %6" PRIu32
                        "\n",
                        tick, g_sent, g_received);
            std::fflush(stdout);
        });
    }
}

void OnConsoleEvent(plat::ConsoleEvent) {
    std::printf("\r\nCtrl+C detected, demonstration will exit...\r\n");
    // Runs on the console signal thread started in main, not on a kernel task.
    VT_WIN32_Exit(VT_SYSTEM_EXIT);
}

}  // namespace

int main() {
    // Signals are blocked first, so the signal thread started next is the one that takes them.
    plat::BlockConsoleSignals();
    plat::StartConsoleSignalThread(OnConsoleEvent);
    std::printf("Kernel demonstration: producer, consumer and reporter tasks. Ctrl+C ends it.\n");

    // The kernel, the idle hook and the mailbox are set up before any task is created, and the
    // tasks before the kernel starts.
    RTOS_OSAL_WIN32_InitializeKernel();
    RTOS_OSAL_WIN32_SetIdleHook(IdleHook);
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, sizeof g_mailbox_buffer[0], 8, g_mailbox_buffer);
    RTOS_OSAL_WIN32_CreateTask(&g_producer, "Producer", 20, Producer, nullptr, 1024, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(&g_consumer, "Consumer", 21, Consumer, nullptr, 1024, 10, nullptr);
    RTOS_OSAL_WIN32_CreateTask(&g_reporter, "Reporter", 30, Reporter, nullptr, 1024, 10, nullptr);

    plat::DeadlineTimer ticker;
    // The first deadline is one tick from now and then every kTickNs. The ticker is started before
    // the kernel so that ticks are already arriving when it starts.
    ticker.Add(plat::MonotonicNs() + kTickNs, kTickNs, Tick, nullptr);
    ticker.Start("VT_Ticker");
    RTOS_OSAL_WIN32_StartKernel();
    return 0;
}
