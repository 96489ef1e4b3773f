// The board's worker thread: steps on absolute 20 ms deadlines without catch-up bursts, starts
// once, stops promptly when told, and rests while a step would change nothing.
#include "slave_main.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "plat_clock.h"
#include "time_scale.h"

namespace {

TEST(SlaveWorker, StepsNoMoreOftenThanItsDeadlinesAndStopsPromptly) {
    SlaveData data;
    SlaveBoard board(SLAVE_CMD_BoardCommands(), &data, SlaveTransmit{});
    SlaveWorker worker(board, data);
    // A board job of a code the step never completes keeps the worker stepping.
    data.jobs.board.code = 7;
    data.jobs.board.state.store(SLAVE_JOB_REQUESTED);
    const std::uint64_t start = plat::MonotonicNs();
    ASSERT_TRUE(worker.Start(2, "folder/"));
    EXPECT_TRUE(worker.Start(3, "other/")) << "a second start keeps the first worker";
    // Some 15 periods, or as long as a loaded machine takes to let the worker make two steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (worker.Steps() < 2 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::uint64_t steps = worker.Steps();
    const std::uint64_t elapsed_ms = (plat::MonotonicNs() - start) / 1000000u;
    // Deadlines are absolute: never more steps than 20 ms periods have passed.
    EXPECT_LE(steps, elapsed_ms / SlaveWorker::kStepMs + 1);
    EXPECT_GE(steps, 2u);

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
