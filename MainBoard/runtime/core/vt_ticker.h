// The 1 ms ticker "VT_Ticker" that drives the kernel tick and, through the kernel's tick hook, the
// runtime's own 1 ms bookkeeping; and a fine tick of 10 MHz from the monotonic clock.
#pragma once

#include <cstdint>

// Installs the tick hook (once) and starts "VT_Ticker" (once). Start-up thread.
void VT_TICKER_Initialize();
// The kernel's tick hook: cooperative task ticker, then runtime timer ticker. Tick.
void VT_TICKER_TickHook();
// Fine tick count (low 32 bits), its frequency and its largest value. Any thread.
std::uint32_t VT_TICKER_GetMicroTickCount();
std::uint32_t VT_TICKER_GetMicroTickFrequency();
std::uint32_t VT_TICKER_GetMicroTickMaxCount();
// Counting-loop steps (multiples of 10000) that fit into ms milliseconds; 0xFFFFFFFF when the
// count would not fit 32 bits.
std::uint32_t VT_TICKER_MeasureLoopCount(std::uint32_t ms);
