// Naming threads: another thread by its handle, right after its start.
#include "plat_thread.h"

#include <gtest/gtest.h>

#include <string>

#include "plat_sync.h"

namespace {

// Shared by the test and its thread: release is a manual-reset event, so the thread holds until
// the test has renamed it, then reads its own name into seen.
struct Worker {
    plat::Event release{plat::Event::Mode::kManualReset};
    std::string seen;
};

void WorkerEntry(void* context) {
    auto* worker = static_cast<Worker*>(context);
    // Without this wait the thread could read its name before SetName below, and the check would
    // not test the rename.
    worker->release.Wait(plat::kWaitForever);
    worker->seen = plat::CurrentThreadName();
}

TEST(PlatThread, ANameGivenRightAfterTheStartIsNotOverwrittenByTheStartName) {
    // Fifty rounds, since the start's naming and the rename race and one round may not show it.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Worker worker;
        plat::Thread thread;
        ASSERT_TRUE(thread.Start("StartName", 0, WorkerEntry, &worker));
        EXPECT_TRUE(thread.SetName("RUNTIME::Renamed_worker_thread"));
        worker.release.Set();
        ASSERT_TRUE(thread.Join(5000));
        // The name read back is the shortened form, which the second test bounds at 15 characters.
        EXPECT_EQ(worker.seen, plat::ShortThreadName("RUNTIME::Renamed_worker_thread"));
        // Once joined, the thread can no longer be renamed.
        EXPECT_FALSE(thread.SetName("Joined"));
    }
}

TEST(PlatThread, CurrentThreadNameReadsBackWhatWasSet) {
    std::string seen;
    plat::Thread thread;
    ASSERT_TRUE(thread.Start(
        "Reader", 0,
        [](void* context) {
            plat::SetCurrentThreadName("Own_name_longer_than_fifteen");
            *static_cast<std::string*>(context) = plat::CurrentThreadName();
        },
        &seen));
    ASSERT_TRUE(thread.Join(5000));
    EXPECT_EQ(seen, plat::ShortThreadName("Own_name_longer_than_fifteen"));
    EXPECT_LE(seen.size(), 15u);
}

}  // namespace
