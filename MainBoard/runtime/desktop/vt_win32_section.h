// Scoped forms of the desktop port's three lock patterns. Each takes its lock only while the port
// is ready and interrupt handling is enabled (otherwise only the start-up thread runs) and
// releases exactly what it took.
#pragma once

#include "vt_win32_system.h"

namespace vantor {

// The global critical section of task code: the kernel lock, then the interrupt section.
class GlobalCriticalSection {
  public:
    GlobalCriticalSection() : taken_(VT_WIN32_SYSTEM_EnterCriticalSection()) {}
    ~GlobalCriticalSection() { VT_WIN32_SYSTEM_LeaveCriticalSection(taken_); }
    GlobalCriticalSection(const GlobalCriticalSection&) = delete;
    GlobalCriticalSection& operator=(const GlobalCriticalSection&) = delete;

  private:
    bool taken_;
};

// Interrupt context of a simulated interrupt handler.
class InterruptContext {
  public:
    InterruptContext() : taken_(VT_WIN32_SYSTEM_EnterInterrupt()) {}
    ~InterruptContext() { VT_WIN32_SYSTEM_LeaveInterrupt(taken_); }
    InterruptContext(const InterruptContext&) = delete;
    InterruptContext& operator=(const InterruptContext&) = delete;

  private:
    bool taken_;
};

// The section around library functions that are not thread-safe.
class NonThreadSafeSection {
  public:
    NonThreadSafeSection() : taken_(VT_WIN32_SYSTEM_EnterNonThreadSafeVantorAPI()) {}
    ~NonThreadSafeSection() { VT_WIN32_SYSTEM_LeaveNonThreadSafeVantorAPI(taken_); }
    NonThreadSafeSection(const NonThreadSafeSection&) = delete;
    NonThreadSafeSection& operator=(const NonThreadSafeSection&) = delete;

  private:
    bool taken_;
};

}  // namespace vantor
