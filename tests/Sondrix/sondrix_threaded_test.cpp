// The loaded library under traffic while another host thread keeps replacing its callbacks and
// settings, and its unload: the worker must be joined before dlclose returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "sondrix_harness.h"

namespace {

using sondrix_test::BoardHarness;

// Looks for the library's worker among the names of the process's threads; the unload test reads
// it before and after Unload.
bool WorkerRuns() {
    const auto names = sondrix_test::ThreadNames();
    return std::find(names.begin(), names.end(), "SondrixWorker") != names.end();
}

TEST(SondrixThreaded, ExchangesHoldWhileTheHostReplacesCallbacksAndSettings) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    board.SetFast(true);
    ASSERT_TRUE(board.Sync());

    const auto& api = board.Api();
    std::atomic<bool> done{false};
    // Races the exchanges below. Each pass swaps the receive callback between CollectA and
    // CollectB, sets the sfx flag from the low bit of i and sets the other settings again, then
    // yields so the two threads interleave. It captures board and folder by reference, so it must
    // be joined before the test returns.
    std::thread host([&] {
        const std::string folder = board.Folder().string() + "/";
        for (unsigned i = 0; !done.load(); ++i) {
            api.set_receive((i & 1) != 0 ? sondrix_test::CollectA : sondrix_test::CollectB);
            api.set_edit_ctrl(sondrix_test::IgnoreEditCtrl);
            api.set_folder(folder.c_str());
            api.set_library_path(folder.c_str());
            api.set_sfx_flag(i & 1);
            std::this_thread::yield();
        }
    });
    struct Case {
        std::uint8_t device_class;
        std::uint16_t command;
        std::uint8_t status;
    };
    // Each case pairs a class and a command with the status it must answer. Only class 1 with
    // command 100 sends the one-byte payload {0}, and every answer must carry no data.
    constexpr Case kCases[] = {{1, 100, 0}, {7, 100, 1}, {1, 99, 2}};
    int failures = 0;
    // The loop cycles through the three cases for up to 300 exchanges and stops after five
    // failures, so a broken run reports a handful rather than hundreds.
    for (int exchange = 0; exchange < 300 && failures < 5; ++exchange) {
        const Case& c = kCases[exchange % 3];
        const auto answer =
            board.Transact(c.device_class, c.command,
                           c.command == 100 && c.device_class == 1 ? sondrix_test::Bytes{0}
                                                                   : sondrix_test::Bytes{});
        if (!answer || answer->status != c.status || !answer->data.empty()) {
            ADD_FAILURE() << "exchange " << exchange;
            ++failures;
        }
    }
    // The flag must be set before join, or the host loop never ends and join blocks.
    done.store(true);
    host.join();
    EXPECT_EQ(failures, 0);
}

TEST(SondrixThreaded, UnloadJoinsTheWorker) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    EXPECT_TRUE(WorkerRuns());
    EXPECT_TRUE(board.Unload());
    // Unload must return only once the worker has ended, so the worker is no longer listed here.
    EXPECT_FALSE(WorkerRuns());
}

}  // namespace
