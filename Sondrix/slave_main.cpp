#include "slave_main.h"

#include <utility>

#include "plat_clock.h"

namespace {

constexpr std::uint64_t kNsPerMs = 1000000u;
constexpr std::uint16_t kBoardJobDone1 = 1;
constexpr std::uint16_t kBoardJobDone2 = 2;

}  // namespace

void SlaveJobSlot::Clear() {
    state.store(SLAVE_JOB_IDLE, std::memory_order_relaxed);
    code = 0;
    arguments.fill(0);
    result.store(0, std::memory_order_relaxed);
    length = 0;
    data.fill(0);
}

void SlaveJobs::Clear() {
    onewire.Clear();
    rs485.Clear();
    board.Clear();
}

void SLAVE_MAIN_Step(SlaveBoard& board, SlaveJobs& jobs) {
    board.Service();
    if (jobs.board.state.load(std::memory_order_acquire) == SLAVE_JOB_REQUESTED &&
        (jobs.board.code == kBoardJobDone1 || jobs.board.code == kBoardJobDone2)) {
        jobs.board.result.store(1, std::memory_order_relaxed);
        jobs.board.state.store(SLAVE_JOB_IDLE, std::memory_order_release);
    }
}

void SLAVE_MAIN_Init(SlaveBoard& board, std::uint8_t board_number) {
    board.ResetLink(SLAVE_MAIN_SlaveAddress(board_number));
    board.SetEepromOk(1);
}

bool SlaveWorker::Start(std::uint8_t board_number, std::string folder) {
    if (running_.load(std::memory_order_acquire)) {
        return true;
    }
    board_number_ = board_number;
    folder_ = std::move(folder);
    stop_.Reset();
    running_.store(true, std::memory_order_release);
    if (!thread_.Start("SondrixWorker", 0, &SlaveWorker::Run, this)) {
        running_.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void SlaveWorker::Stop() {
    if (!thread_.IsStarted()) {
        return;
    }
    stop_.Set();
    thread_.Join();
    running_.store(false, std::memory_order_release);
}

void SlaveWorker::Run(void* self) {
    static_cast<SlaveWorker*>(self)->Loop();
}

void SlaveWorker::Loop() {
    SLAVE_MAIN_Init(board_, board_number_);
    std::uint64_t deadline = plat::MonotonicNs() + kStepMs * kNsPerMs;
    for (;;) {
        const std::uint64_t now = plat::MonotonicNs();
        if (now < deadline) {
            // Rounded up: the step never runs before its deadline.
            const auto wait_ms =
                static_cast<std::int64_t>((deadline - now + kNsPerMs - 1) / kNsPerMs);
            if (stop_.Wait(wait_ms)) {
                return;
            }
            continue;
        }
        if (stop_.IsSet()) {
            return;
        }
        SLAVE_MAIN_Step(board_, jobs_);
        steps_.fetch_add(1, std::memory_order_relaxed);
        deadline += kStepMs * kNsPerMs;
        if (deadline <= now) {
            deadline = now + kStepMs * kNsPerMs;
        }
    }
}
