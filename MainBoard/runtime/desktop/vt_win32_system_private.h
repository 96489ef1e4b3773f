// The environment's module table, seen by the system module and its tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace vantor {

// One module of the desktop port's environment. Modules start in table order and stop in reverse
// order. A module whose start cannot fail returns true.
struct EnvironmentModule {
    const char* name;
    bool (*initialize)();
    void (*finalize)();
    bool decides_result;  // its start's result is the environment's result
};

// When interrupt handling was enabled: its last kKept changes with their times, so that a late
// interrupt call is judged by the time it fell due rather than by the flag when its thread gets
// to run it. Times come from the clock given at construction (monotonic ns; tests give their own).
// Any thread.
class InterruptHandlingHistory {
  public:
    static constexpr std::size_t kKept = 8;
    using Clock = std::uint64_t (*)();

    explicit InterruptHandlingHistory(Clock clock) : clock_(clock) {}

    // Forgets every change: disabled since ever.
    void Reset();
    // Records handling set to `enabled` now; setting the state it has already is no change.
    void Record(bool enabled);
    // True when the last change at or before at_ns enabled handling. Before the oldest kept change
    // handling was disabled (no change yet) or is no longer known (older changes overwritten):
    // false either way, so a call of unknown standing is skipped rather than made late.
    bool WasEnabledAt(std::uint64_t at_ns) const;

  private:
    struct Change {
        std::uint64_t at_ns;
        bool enabled;
    };

    Clock clock_;
    mutable std::mutex mutex_;
    std::array<Change, kKept> changes_{};  // ring, oldest at first_
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace vantor

// Test back door: the environment uses rows[0..count) instead of its built-in table until called
// again; null rows select the built-in table. The rows must outlive their use. Start-up thread,
// while the environment is not started.
void VT_WIN32_SYSTEM_SetEnvironmentModules_i(const vantor::EnvironmentModule* rows,
                                             std::size_t count);
