// A small program that runs the kernel with the real 1 ms tick of the interrupt module and plays
// one recipe, named by its only argument, on its tasks. The kernel suite starts it as a child
// process, so that a hang shows as a time-out of the child and not as a stuck suite.
//
//  event-twice                 a task creates an event twice while the tick waits for the token
//  event-twice-in-output-lock  the same inside the console output lock
//  switch-in-critical-section  a task waits for a tick inside the global critical section
//  terminate-waiting           a task is terminated while it waits for the non-thread-safe
//                              section inside a blocking call; the killer enters it again
//  terminate-self-in-guards    a task ends itself inside the non-thread-safe section and the
//                              global critical section; another task enters the section again
//
// The fatal recipes print "[fatal at N ms]" (monotonic) just before the error. The terminate
// recipes print "[entered again after N ms]" and "[ticks go on]" and end with 0.
#include <cstdio>
#include <cstring>

#include "plat_clock.h"
#include "plat_process.h"
#include "rtos_osal_win32.h"
#include "vt_win32_exit.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_section.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"

namespace {

RtosTaskControlBlock g_killer;
RtosTaskControlBlock g_victim;
RtosEvent g_event;
std::uint32_t g_tick_slot = 0;

void Say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Keeps the token without a switch point for a few ticks, so the tick waits for it, then notes
// the monotonic time of the fatal error that follows.
void HoldTheToken() {
    const std::uint64_t end = plat::MonotonicMs() + 3;
    while (plat::MonotonicMs() < end) {
    }
    std::printf("[fatal at %llu ms]", static_cast<unsigned long long>(plat::MonotonicMs()));
    std::fflush(stdout);
}

void CreateEventTwice(void*) {
    HoldTheToken();
    RTOS_OSAL_WIN32_CreateEvent(&g_event);
    RTOS_OSAL_WIN32_CreateEvent(&g_event);
}

void CreateEventTwiceInOutputLock(void*) {
    vantor::StdoutLock lock;
    HoldTheToken();
    RTOS_OSAL_WIN32_CreateEvent(&g_event);
    RTOS_OSAL_WIN32_CreateEvent(&g_event);
}

void SwitchInCriticalSection(void*) {
    vantor::GlobalCriticalSection lock;
    HoldTheToken();
    RTOS_OSAL_WIN32_Delay(1);
}

// The killer enters the section again and waits 20 ticks: both must work.
void EnterAgainAndWaitForTicks(std::uint64_t since_ms) {
    const bool entered = VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI();
    std::printf("[entered again after %llu ms]",
                static_cast<unsigned long long>(plat::MonotonicMs() - since_ms));
    std::fflush(stdout);
    VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI(entered);
    const std::uint32_t before = RTOS_OSAL_WIN32_OSGetTickValue();
    RTOS_OSAL_WIN32_Delay(20);
    if (RTOS_OSAL_WIN32_OSGetTickValue() - before >= 20) {
        Say("[ticks go on]");
    }
    plat::ExitProcess(0);
}

void WaitForTheSection(void*) {
    vantor::NonThreadSafeSection section;
    Say("[victim entered]");
}

void KillWhileWaiting(void*) {
    const bool entered = VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI();
    RTOS_OSAL_WIN32_CreateTask(&g_victim, "Victim", 20, WaitForTheSection, nullptr, 0, 10, nullptr);
    RTOS_OSAL_WIN32_Delay(3);  // the victim now waits for the section in a blocking call
    RTOS_OSAL_WIN32_TerminateTask(&g_victim);
    const std::uint64_t terminated_ms = plat::MonotonicMs();
    VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI(entered);  // the victim's wait ends now
    RTOS_OSAL_WIN32_Delay(2);
    EnterAgainAndWaitForTicks(terminated_ms);
}

void EndSelfInGuards(void*) {
    vantor::NonThreadSafeSection section;
    vantor::GlobalCriticalSection lock;
    RTOS_OSAL_WIN32_TerminateTask(nullptr);
}

void WatchSelfEnd(void*) {
    const std::uint64_t start_ms = plat::MonotonicMs();
    RTOS_OSAL_WIN32_CreateTask(&g_victim, "Victim", 10, EndSelfInGuards, nullptr, 0, 10, nullptr);
    EnterAgainAndWaitForTicks(start_ms);
}

struct Recipe {
    const char* name;
    RtosTaskFunction task;
    std::uint8_t priority;
};

constexpr Recipe kRecipes[] = {
    {"event-twice", CreateEventTwice, 20},
    {"event-twice-in-output-lock", CreateEventTwiceInOutputLock, 20},
    {"switch-in-critical-section", SwitchInCriticalSection, 20},
    {"terminate-waiting", KillWhileWaiting, 10},
    {"terminate-self-in-guards", WatchSelfEnd, 20},
};

const vantor::EnvironmentModule kInterruptsOnly[] = {
    {"interrupts", [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     VT_WIN32_INTERRUPT_FinalizeModule, false},
};

}  // namespace

int main(int argc, char** argv) {
    const Recipe* recipe = nullptr;
    for (const Recipe& row : kRecipes) {
        if (argc == 2 && std::strcmp(argv[1], row.name) == 0) {
            recipe = &row;
        }
    }
    if (recipe == nullptr) {
        std::fprintf(stderr, "usage: %s <recipe>\n", argv[0]);
        return 2;
    }
    VT_WIN32_STDIO_InitializeModule();
    VT_WIN32_SYSTEM_InitializeModule();
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptsOnly, 1);
    VT_WIN32_SYSTEM_InitializeEnvironment();
    RTOS_OSAL_WIN32_InitializeKernel();
    VT_WIN32_INTERRUPT_Start(
        &g_tick_slot, 1, [](std::uint32_t) { RTOS_OSAL_WIN32_OSTickHandler(); }, true, "Tick");
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    RTOS_OSAL_WIN32_CreateTask(&g_killer, "Recipe", recipe->priority, recipe->task, nullptr, 0, 10,
                               nullptr);
    RTOS_OSAL_WIN32_StartKernel();
    return 1;  // every recipe ends the process itself
}
