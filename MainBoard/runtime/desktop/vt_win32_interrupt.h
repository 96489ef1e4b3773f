// Simulated interrupts: periodic or one-shot timers whose handlers run on the interrupt thread
// inside kernel interrupt context, one at a time. Built on one deadline-queue timer thread with
// absolute monotonic deadlines; a late periodic interrupt is caught up call by call, up to 100
// calls at once, so a 1 ms interrupt keeps wall-clock pace without a burst.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VT_WIN32_INTERRUPT_SLOTS = 1024;

// Handler of a simulated interrupt; gets its slot number (1..1024).
using VtWin32InterruptHandler = void (*)(std::uint32_t slot);

// Sets up the table and starts the interrupt thread. A failure ends the process (-4).
void VT_WIN32_INTERRUPT_InitializeModule();
// Stops every interrupt and the interrupt thread; a thread that has not ended within 3000 ms (a
// handler that does not return) ends the process (-4). Not from a handler.
void VT_WIN32_INTERRUPT_FinalizeModule();
// Starts an interrupt every period_ms (periodic) or once after period_ms, in the lowest free
// slot, written to *slot when slot is not none. Handlers run only while the port is ready and
// interrupt handling is enabled; meanwhile they are skipped, not queued: a call that fell due
// while handling was disabled is skipped however late the interrupt thread gets to it. A full table
// ends the process (-4). After VT_WIN32_INTERRUPT_ProhibitCallbacks_i a periodic start gets a slot
// without a timer and a one-shot start does nothing. Returns true.
bool VT_WIN32_INTERRUPT_Start(std::uint32_t* slot, std::uint32_t period_ms,
                              VtWin32InterruptHandler handler, bool periodic, const char* name);
// Starts the slot's timer again with its period (a one-shot counts from now). Returns true.
bool VT_WIN32_INTERRUPT_Restart(std::uint32_t slot);
// Stops the slot's timer and frees the slot. Returns true.
bool VT_WIN32_INTERRUPT_Stop(std::uint32_t slot);
// True, prohibiting timers from now on, when no interrupt exists yet; false otherwise.
bool VT_WIN32_INTERRUPT_ProhibitCallbacks_i();
// From a handler on the interrupt thread: when its call fell due (monotonic ns), however late
// the thread makes it. Lets a check tell a late thread from a wrong period.
std::uint64_t VT_WIN32_INTERRUPT_CallDueNs_i();

// Tickless idle of a periodic interrupt. Hold: its next periods calls are not made as each falls
// due but all at once, in order, with the call after them; none counts as late. Returns the
// deadline (monotonic ns) of the first held call, 0 when the slot has no periodic timer. Any
// thread, its own handler included.
std::uint64_t VT_WIN32_INTERRUPT_Hold(std::uint32_t slot, std::uint32_t periods);
// Hold, made between two calls of the slot only: 0 (nothing held) while the interrupt thread
// makes a call of it, whose handler may still be waiting to enter. Any thread but the slot's own
// handler.
std::uint64_t VT_WIN32_INTERRUPT_HoldBetweenCalls(std::uint32_t slot, std::uint32_t periods);
// Ends a hold now: the held calls that are due follow at once. Any thread.
void VT_WIN32_INTERRUPT_EndHold(std::uint32_t slot);
// Ends a hold and takes over its held calls that are due by now: *taken tells how many; the
// caller delivers them itself (the interrupt thread skips them). False when not held. Any thread.
bool VT_WIN32_INTERRUPT_TakeHeldDue(std::uint32_t slot, std::uint32_t* taken);
// From a periodic interrupt's own handler: takes over up to max of its calls that are due by now
// and not begun, which the handler then makes itself with its own call (the interrupt thread
// skips them); *taken tells how many. False when the slot has no periodic timer.
bool VT_WIN32_INTERRUPT_TakeDueCalls(std::uint32_t slot, std::uint32_t max, std::uint32_t* taken);
// Rests a periodic interrupt whose handler has nothing to do for now: no call is made until
// VT_WIN32_INTERRUPT_Resume, which goes on at the first point of the interrupt's period grid
// after now, as if the calls meanwhile had been made. False for a slot without a periodic timer,
// or one not resting. Any thread.
bool VT_WIN32_INTERRUPT_Rest(std::uint32_t slot);
bool VT_WIN32_INTERRUPT_Resume(std::uint32_t slot);
// The handler of a slot in use, or none. Any thread.
VtWin32InterruptHandler VT_WIN32_INTERRUPT_HandlerOf(std::uint32_t slot);
