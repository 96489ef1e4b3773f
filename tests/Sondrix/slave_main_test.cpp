// The board's worker thread: steps on absolute 20 ms deadlines without catch-up bursts, starts
// once, and stops promptly when told.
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
    const std::uint64_t start = plat::MonotonicNs();
    ASSERT_TRUE(worker.Start(2, "folder/"));
    EXPECT_TRUE(worker.Start(3, "other/")) << "a second start keeps the first worker";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t steps = worker.Steps();
    const std::uint64_t elapsed_ms = (plat::MonotonicNs() - start) / 1000000u;
    // Deadlines are absolute: never more steps than 20 ms periods have passed, and on a loaded
    // machine at least some steps.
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

}  // namespace
