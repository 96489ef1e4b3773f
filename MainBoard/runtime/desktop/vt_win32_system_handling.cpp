// The history of the interrupt handling flag (vt_win32_system_private.h).
#include "vt_win32_system_private.h"

namespace vantor {

void InterruptHandlingHistory::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = 0;
    count_ = 0;
}

void InterruptHandlingHistory::Record(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was_enabled = count_ != 0 && changes_[(first_ + count_ - 1) % kKept].enabled;
    if (enabled == was_enabled) {
        return;
    }
    // Read under the lock, so that the kept times never go backwards.
    const Change change{.at_ns = clock_(), .enabled = enabled};
    if (count_ == kKept) {
        changes_[first_] = change;
        first_ = (first_ + 1) % kKept;
    } else {
        changes_[(first_ + count_) % kKept] = change;
        ++count_;
    }
}

bool InterruptHandlingHistory::WasEnabledAt(std::uint64_t at_ns) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t back = count_; back > 0; --back) {
        const Change& change = changes_[(first_ + back - 1) % kKept];
        if (change.at_ns <= at_ns) {
            return change.enabled;
        }
    }
    return false;  // before every kept change: disabled, or no longer known
}

}  // namespace vantor
