// The 1 ms ticker "VT_Ticker" that drives the kernel tick and, through the kernel's tick hook, the
// runtime's own 1 ms bookkeeping; and a fine tick of 10 MHz from the monotonic clock.
#pragma once

#include <cstdint>

// Tickless idle, on unless switched off before VT_TICKER_Initialize. While the idle task runs with
// no task ready and nothing is due before tick n (kernel timed waits and timers, the runtime's
// interrupt-level timer elements but those marked for the library task), "VT_Ticker" sleeps until
// tick n and then delivers the ticks in between one by one, each with the tick hook, on the
// wall-clock schedule of tick n at start + n ms. The hold is planned after each tick and whenever
// a task's kernel call or an interrupt leaves the kernel idle. Cooperative delays and the soft
// timers' 10 ms steps come during a hold on their own tick numbers, delivered before the library
// task's next pass, the only one that acts on them. Any other interrupt first delivers the held
// ticks that are due by then, and so does a reader of the kernel tick or the system time count them
// in. Start-up thread.
void VT_TICKER_SetTicklessIdle(bool on);
bool VT_TICKER_IsTicklessIdle();
// Installs the tick hook (once) and starts "VT_Ticker" (once per interrupt module start: a start
// after the interrupt table was cleared starts it again). Start-up thread.
void VT_TICKER_Initialize();
// After the kernel has stopped: takes the tickless hooks out of the kernel and forgets a hold, so
// a later kernel in this process starts without them. Start-up thread.
void VT_TICKER_Finalize();
// Ends a hold of ticks now (a runtime timer element armed from outside the tick); the held ticks
// that are due follow at once. Cheap when nothing is held. Any thread.
void VT_TICKER_EndHold();
// Ticks held back that are due by now and not delivered yet (0 when nothing is held). Any thread.
std::uint32_t VT_TICKER_HeldTicksDue();
// Test back door: holds begun since the process started.
std::uint64_t VT_TICKER_GetHoldCount_i();
// Test back door: ticks "VT_Ticker" made at their own deadline since the process started, that is
// every tick but those it delivered as held ones: its wake-ups for the tick.
std::uint64_t VT_TICKER_GetWakeCount_i();
// Test back door: one plan of the ticker, made after a tick or when the kernel went idle while no
// hold was in force. Tests judge the ticker by its decisions here rather than by wake-ups, which a
// late host thread adds (ticks that fall while a task still runs are made at their deadline).
struct VtTickerPlan {
    std::uint64_t delivered = 0;  // ticks delivered when planned
    std::uint32_t due = 0;        // ticks until the first consumer has work (UINT32_MAX: none)
    std::uint32_t held = 0;       // ticks to hold from delivered + 1 on; 0: none
    bool at_kernel_idle = false;  // planned when the kernel went idle, not after a tick
    bool refused = false;         // the hold was not made: the ticker's own call was under way
};
using VtTickerPlanObserver = void (*)(const VtTickerPlan& plan);
// Test back door: observer sees every plan, inside the ticker's lock and the interrupt section (it
// must only record); none removes it. Any thread.
void VT_TICKER_SetPlanObserver_i(VtTickerPlanObserver observer);
// The longest hold in ticks.
inline constexpr std::uint32_t VT_TICKER_MAX_HELD_TICKS = 1000;
// The kernel's tick hook: cooperative task ticker, then runtime timer ticker. Tick.
void VT_TICKER_TickHook();
// Fine tick count (low 32 bits), its frequency and its largest value. Any thread.
std::uint32_t VT_TICKER_GetMicroTickCount();
std::uint32_t VT_TICKER_GetMicroTickFrequency();
std::uint32_t VT_TICKER_GetMicroTickMaxCount();
// Counting-loop steps (multiples of 10000) that fit into ms milliseconds; 0xFFFFFFFF when the
// count would not fit 32 bits.
std::uint32_t VT_TICKER_MeasureLoopCount(std::uint32_t ms);
