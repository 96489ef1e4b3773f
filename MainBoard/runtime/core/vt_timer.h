// Runtime timers: the millisecond and second counters, and caller-owned timer elements whose
// callback runs in the 1 ms tick (interrupt level), in the library task's main loop (task level),
// or that post a 4-byte message into a queue at expiry.
#pragma once

#include <cstdint>

#include "vt_queue.h"

using VtTimerCallback = void (*)();

enum VtTimerKind : std::uint32_t {
    VT_TIMER_KIND_INTERRUPT = 0,  // callback in the 1 ms tick
    VT_TIMER_KIND_TASK = 1,       // callback in the library task
    VT_TIMER_KIND_MESSAGE = 2,    // message posted to a queue in the tick
};

struct VtTimerElement {
    std::uint32_t kind;
    std::uint32_t ticks_left;  // 0 when expired or cancelled
    std::uint32_t reload;      // 0 one-shot, else the ticks loaded again at expiry
    VtTimerElement* next_active;
    VtTimerElement* next_expired;
    VtTimerCallback callback;        // kinds 0 and 1
    VtQueue* queue;                  // kind 2: the target queue
    std::uint16_t message[2];        // kind 2: posted as one 4-byte element
    std::uint32_t for_library_task;  // 1: its calls only prepare the library task's work
};

// Arms element: ticks (0 counts as 1), periodic or one-shot, callback in the tick or in the
// library task. A task-level element still expires the given number of ticks after arming even
// when the library task has not serviced its timers for a while. False when element or callback
// is missing. Task or interrupt context.
bool VT_TIMER_SetTimeout(VtTimerElement* element, VtTimerCallback callback, std::uint32_t ticks,
                         bool periodic, bool interrupt_level);
// Arms element as a periodic interrupt-level element whose first expiry comes first_ticks after
// arming and then every period ticks (0 counts as 1 for both), so a caller can keep an element on
// a grid it started earlier. False when element or callback is missing. Task or interrupt
// context, or any thread.
bool VT_TIMER_SetPeriodicTimeoutFrom(VtTimerElement* element, VtTimerCallback callback,
                                     std::uint32_t first_ticks, std::uint32_t period);
// Arms element to post {word1, word2} into queue at expiry (a full queue loses the message).
bool VT_TIMER_SetTimeoutMessage(VtTimerElement* element, VtQueue* queue, std::uint16_t word1,
                                std::uint16_t word2, std::uint32_t ticks, bool periodic);
// Disarms element; true when it was armed.
bool VT_TIMER_CancelTimeout(VtTimerElement* element);
// Task-level service: runs the callbacks of task-level elements that expired. Library task.
void VT_TIMER_ExecuteCallbackOnTimeout();
// 1 ms service: counters, interrupt-level elements and messages. Tick (interrupt context).
void VT_TIMER_Ticker();
// Marks an interrupt-level element whose calls change nothing that anybody but a pass of the
// library task looks at: they set flags and fill rings that its passes drain. Tickless idle does
// not wake for such an element: its calls come on their own tick numbers with the held ticks,
// which are delivered before the library task's next pass (which follows its own timed wait, an
// interrupt or a task an interrupt woke). The mark stays through arming and cancelling. Start-up
// or library task.
void VT_TIMER_SetForLibraryTask(VtTimerElement* element, bool for_library_task);
// Ticks until the 1 ms service has work that may be looked at before the library task's next
// pass: an interrupt-level element (or message) with n ticks left runs at the n-th tick from now;
// elements marked for the library task are not counted; UINT32_MAX when none is. Tick
// (interrupt context).
std::uint32_t VT_TIMER_TicksUntilDue();
// The element whose callback runs now (interrupt level first), or none.
VtTimerElement* VT_TIMER_GetTimerElement();
// Milliseconds since the ticker started (wraps) / whole seconds, ticks the ticker holds back
// counted in.
std::uint32_t VT_TIMER_GetSystemTime();
std::uint32_t VT_TIMER_GetSystemTimeInSeconds();
// Ticks the 1 ms service has run (wraps), ticks held back not counted: in an interrupt-level
// callback, the number of the tick being served; an element armed now with n ticks expires at
// the service numbered this + n. Tick, or inside the global critical section.
std::uint32_t VT_TIMER_GetServicedTicks();
// Waits ms milliseconds: short waits sleep, long ones follow the tick when it runs.
void VT_TIMER_BusyDelay(std::uint32_t ms);
void VT_TIMER_Initialize();

// Test back door: forgets every element and clears the counters.
void VT_TIMER_ResetForTest_i();
