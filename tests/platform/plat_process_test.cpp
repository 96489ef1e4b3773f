// Signals to started children; a program run in the process's place.
#include "plat_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// The pid of a start that failed is 0: a signal to it must not reach the caller's process group
// (under a test runner: the runner and every test beside it). Run in a death-test child that
// first moves to a group of its own, so that a missing guard ends only that child.
TEST(PlatProcess, ASignalToTheIdOfAFailedStartGoesNowhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const plat::SpawnResult failed = plat::Spawn("/nonexistent/program", {"program"}, false);
    ASSERT_FALSE(failed.started);
    EXPECT_EXIT(
        {
            setpgid(0, 0);
            const bool sent = plat::SendSignal(failed.pid, plat::ChildSignal::kTerminate);
            std::exit(sent ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The program runs in the test's place with the arguments given (the shell ends with 40 plus
// their count); a program that cannot run leaves the caller running with the reason.
TEST(PlatProcess, ReplaceProcessRunsTheProgramInPlaceOrReturnsTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(plat::ReplaceProcess("/bin/sh", {"sh", "-c", "exit $(($# + 40))", "sh", "a", "b"}),
                ::testing::ExitedWithCode(42), "");
    EXPECT_EQ(plat::ReplaceProcess("/nonexistent/program", {"program"}), ENOENT);
}

}  // namespace
