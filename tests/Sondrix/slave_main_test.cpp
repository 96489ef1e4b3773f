// The board's worker thread: steps on absolute 20 ms deadlines without catch-up bursts (no more
// steps than periods, and no fewer while no step was a period late), starts once, stops promptly
// when told, and rests while a step would change nothing.
#include "slave_main.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "late_thread.h"
#include "plat_clock.h"
#include "time_scale.h"

namespace {

// The ids of this process's threads named name.
std::set<std::string> ThreadsNamed(const std::string& name) {
    std::set<std::string> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string comm;
        std::getline(std::ifstream(entry.path() / "comm"), comm);
        if (comm == name) {
            ids.insert(entry.path().filename().string());
        }
    }
    return ids;
}

// How long thread id of this process has been runnable without a processor, as the kernel counts
// it (the run delay of its schedstat), in ns; nothing where the kernel does not count it.
std::optional<std::uint64_t> RunDelayNs(const std::string& id) {
    std::ifstream file("/proc/self/task/" + id + "/schedstat");
    std::uint64_t run_ns = 0;
    std::uint64_t delay_ns = 0;
    if (!(file >> run_ns >> delay_ns)) {
        return std::nullopt;
    }
    return delay_ns;
}

// The worker steps on its 20 ms grid: never more steps than periods have passed, and, while no
// step began a period or more after its deadline (as the worker measures it), no fewer: on
// absolute deadlines a late step does not move the next one. A step later than that restarts the
// grid, so the lower bound cannot be measured then, and the test says so; unless the worker was
// late by far more than the kernel kept its thread from a processor (its run delay): a wait that
// oversleeps is the worker's own fault.
TEST(SlaveWorker, StepsOnItsDeadlinesNoMoreNoFewerAndStopsPromptly) {
    constexpr std::uint64_t kPeriodNs = SlaveWorker::kStepMs * 1000000u;
    constexpr std::uint64_t kSpanPeriods = 15;
    constexpr std::uint64_t kOversleptNs = 1000000000u;  // late beyond the run delay
    SlaveData data;
    SlaveBoard board(SLAVE_CMD_BoardCommands(), &data, SlaveTransmit{});
    SlaveWorker worker(board, data);
    // A board job of a code the step never completes keeps the worker stepping.
    data.jobs.board.code = 7;
    data.jobs.board.state.store(SLAVE_JOB_REQUESTED);
    const std::set<std::string> before = ThreadsNamed("SondrixWorker");
    const std::uint64_t start = plat::MonotonicNs();
    ASSERT_TRUE(worker.Start(2, "folder/"));
    EXPECT_TRUE(worker.Start(3, "other/")) << "a second start keeps the first worker";
    // The worker's thread names itself once it runs.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string thread;
    while (thread.empty() && std::chrono::steady_clock::now() < give_up) {
        for (const std::string& id : ThreadsNamed("SondrixWorker")) {
            if (before.count(id) == 0) {
                ASSERT_TRUE(thread.empty()) << "two new workers";
                thread = id;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(thread.empty()) << "no thread named SondrixWorker came";
    while (worker.Steps() < 1 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(worker.Steps(), 1u) << "no step in 10 s";

    // Some 15 periods, read so that each bound errs on the side of the worker: the steps before
    // the time at the start, the reverse at the end; the lateness and the run delay once the
    // worker has stepped again (a hold-up at the end shows as the next step's lateness, and the
    // kernel adds a wait for a processor to the run delay when the wait ends).
    const std::optional<std::uint64_t> delay0 = RunDelayNs(thread);
    const std::uint64_t steps0 = worker.Steps();
    const std::uint64_t t0 = plat::MonotonicNs();
    std::this_thread::sleep_for(std::chrono::nanoseconds(kSpanPeriods * kPeriodNs));
    const std::uint64_t span_ns = plat::MonotonicNs() - t0;
    const std::uint64_t steps = worker.Steps() - steps0;
    while (worker.Steps() == steps0 + steps && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::uint64_t late_ns = worker.LongestLatenessNs();
    const std::optional<std::uint64_t> delay1 = RunDelayNs(thread);
    const std::uint64_t all_steps = worker.Steps();
    const std::uint64_t elapsed_ms = (plat::MonotonicNs() - start) / 1000000u;
    // Deadlines are absolute: never more steps than 20 ms periods have passed.
    EXPECT_LE(all_steps, elapsed_ms / SlaveWorker::kStepMs + 1);
    if (delay0 && delay1) {
        EXPECT_LE(late_ns, *delay1 - *delay0 + kOversleptNs)
            << "a step began " << late_ns / 1000000u << " ms late, while the thread waited "
            << (*delay1 - *delay0) / 1000000u << " ms for a processor";
    }
    if (late_ns < kPeriodNs) {
        EXPECT_GE(steps, span_ns / kPeriodNs - 1)
            << "in " << span_ns / 1000000u << " ms, no step more than " << late_ns / 1000000u
            << " ms late";
    } else {
        test_support::NoteUnmeasurable("a step began " + std::to_string(late_ns / 1000000u) +
                                       " ms late (limit " + std::to_string(SlaveWorker::kStepMs) +
                                       " ms)");
    }

    const auto stop_start = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(board.SlaveAddress(), 0x13u);
    EXPECT_EQ(worker.Folder(), "folder/");
    EXPECT_LT(std::chrono::steady_clock::now() - stop_start,
              test_support::Scaled(std::chrono::milliseconds(500)));
    const std::uint64_t after_stop = worker.Steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(worker.Steps(), after_stop);
}

// With nothing to do the worker rests: no step runs however long it waits, until a wake; the work
// handed over before the wake is done at the next step, and the worker rests again.
TEST(SlaveWorker, AnIdleBoardRestsUntilWokenThenDoesTheWorkAndRestsAgain) {
    SlaveData data;
    SlaveBoard board(SLAVE_CMD_BoardCommands(), &data, SlaveTransmit{});
    SlaveWorker worker(board, data);
    ASSERT_TRUE(worker.Start(1, "folder/"));
    const auto rests = [&worker] {
        const auto limit = std::chrono::steady_clock::now() +
                           test_support::Scaled(std::chrono::milliseconds(5000));
        while (!worker.Resting() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return worker.Resting();
    };
    ASSERT_TRUE(rests()) << "the worker never rests";
    const std::uint64_t steps = worker.Steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // ten periods
    EXPECT_EQ(worker.Steps(), steps) << "an idle worker stepped";

    const struct {
        const char* what;
        std::uint16_t code;
    } cases[] = {{"board job 1", 1}, {"board job 2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rests());
        const std::uint64_t before = worker.Steps();
        data.jobs.board.result.store(0);
        data.jobs.board.code = c.code;
        data.jobs.board.state.store(SLAVE_JOB_REQUESTED, std::memory_order_release);
        worker.Wake();
        const auto limit = std::chrono::steady_clock::now() +
                           test_support::Scaled(std::chrono::milliseconds(5000));
        while (data.jobs.board.state.load(std::memory_order_acquire) != SLAVE_JOB_IDLE &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(data.jobs.board.state.load(), SLAVE_JOB_IDLE) << "the wake brought no step";
        ASSERT_TRUE(rests());
        EXPECT_EQ(data.jobs.board.result.load(), 1u);
        EXPECT_GE(worker.Steps(), before + 1);
    }
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
}

}  // namespace
