// "ConfData_Task" on the kernel: a commit request ends with ConfDataStatus 2 and tells whether the
// settings were saved.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "confdata_test_support.h"
#include "kernel_harness.h"
#include "rtos_osal_win32.h"

namespace {

class AppConfdataTask : public confdata_test::StoreOnFile {};

RtosTaskControlBlock g_requester;

// Stands in for the main loop: a setting changes, the commit is requested.
void Requester(void*) {
    std::uint32_t value = 4321;
    APP_CONFDATA_SetParam(317, 255, &value, sizeof value);
    APP_CONFDATA_SetSettingsDirty(1);
    APP_CONFDATA_RequestCommit();
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

std::atomic<int> g_flush_result{-1};
std::atomic<int> g_commit_after_flush{-1};

// Stands in for the stopping application task: a setting changed last, then the flush; then the
// main loop, still running, changes a setting once more and a commit is tried.
void Flusher(void* timeout) {
    std::uint32_t value = 8765;
    APP_CONFDATA_SetParam(317, 255, &value, sizeof value);
    APP_CONFDATA_SetSettingsDirty(1);
    const int result =
        APP_CONFDATA_Flush(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(timeout)));
    value = 1111;
    APP_CONFDATA_SetParam(317, 255, &value, sizeof value);
    APP_CONFDATA_SetSettingsDirty(1);
    g_commit_after_flush = APP_CONFDATA_Commit();
    g_flush_result = result;
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

std::atomic<bool> g_commit_done{false};
std::atomic<int> g_commit_done_at_flush{-1};

// Stands in for a stopping application whose flush has no time left while a commit is being
// written.
void ShortFlusher(void*) {
    const int result = APP_CONFDATA_Flush(0);
    g_commit_done_at_flush = g_commit_done ? 1 : 0;
    g_flush_result = result;
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

// The flush waits in steps of kernel ticks: the test gives them.
bool TickUntilFlushResult(kernel_test::KernelHarness& kernel) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end && g_flush_result < 0) {
        kernel.Tick();
    }
    return g_flush_result >= 0;
}

bool WaitForFinished() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (APP_CONFDATA_GetConfDataStatus() == APP_CONFDATA_STATUS_FINISHED) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST_F(AppConfdataTask, RequestedCommitFinishesSaved) {
    CommitEveryPage();
    kernel_test::KernelHarness kernel;
    ASSERT_EQ(APP_CONFDATA_CreateTask(), 1);
    RTOS_OSAL_WIN32_CreateTask(&g_requester, "Requester", 100, Requester, nullptr, 0, 10, nullptr);
    kernel.Start();
    ASSERT_TRUE(WaitForFinished());
    EXPECT_EQ(APP_CONFDATA_GetCommitResult(), 1);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    kernel.Stop();
    std::vector<std::uint8_t> file = File();
    std::uint32_t stored = 0;
    std::memcpy(&stored, &file[confdata_test::PageOffset('B', 18) + 5], 4);
    EXPECT_EQ(stored, 4321u);
}

TEST_F(AppConfdataTask, FailedCommitFinishesNotSaved) {
    CommitEveryPage();
    APP_EEPROM_FailWritesAfter_i(0);
    kernel_test::KernelHarness kernel;
    ASSERT_EQ(APP_CONFDATA_CreateTask(), 1);
    RTOS_OSAL_WIN32_CreateTask(&g_requester, "Requester", 100, Requester, nullptr, 0, 10, nullptr);
    kernel.Start();
    ASSERT_TRUE(WaitForFinished());                // finished, as the screens wait for ...
    EXPECT_EQ(APP_CONFDATA_GetCommitResult(), 0);  // ... but not saved
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    kernel.Stop();
}

// Before a stop, the change made last reaches both banks; the flush gives up after its time when
// the disk refuses every write, and says so. Afterwards the store starts no commit: a program that
// ends at any moment from then on leaves no bank marked unfinished.
TEST_F(AppConfdataTask, FlushSavesTheLastChangeOrReportsThatItCouldNot) {
    struct Case {
        bool writes_fail;
        std::uintptr_t timeout_ticks;
        int result;
    };
    for (const Case& c : {Case{false, 5000, 1}, Case{true, 200, 0}}) {
        SCOPED_TRACE(c.writes_fail ? "writes fail" : "writes succeed");
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);  // as at a start: the store is open again
        CommitEveryPage();
        if (c.writes_fail) {
            APP_EEPROM_FailWritesAfter_i(0);
        }
        g_flush_result = -1;
        {
            kernel_test::KernelHarness kernel;
            ASSERT_EQ(APP_CONFDATA_CreateTask(), 1);
            RTOS_OSAL_WIN32_CreateTask(&g_requester, "Flusher", 100, Flusher, nullptr, 0, 10,
                                       reinterpret_cast<void*>(c.timeout_ticks));
            kernel.Start();
            ASSERT_TRUE(TickUntilFlushResult(kernel));
            kernel.Stop();
        }
        EXPECT_EQ(g_flush_result, c.result);
        EXPECT_EQ(g_commit_after_flush, 0);
        if (!c.writes_fail) {
            std::vector<std::uint8_t> file = File();
            for (char bank : {'A', 'B'}) {
                std::uint32_t stored = 0;
                std::memcpy(&stored, &file[confdata_test::PageOffset(bank, 18) + 5], 4);
                EXPECT_EQ(stored, 8765u) << "bank " << bank;
                const std::uint32_t states =
                    bank == 'A' ? APP_CONFDATA_BANK_A_STATES : APP_CONFDATA_BANK_B_STATES;
                for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
                    EXPECT_EQ(file[states + page], APP_CONFDATA_PAGE_VALID)
                        << "bank " << bank << " page " << page;
                }
            }
        }
    }
}

// The program ends right after the flush: a commit still being written then would be cut, so the
// flush waits for it even when its own time is spent.
TEST_F(AppConfdataTask, FlushWaitsForACommitUnderWayWhenItsTimeIsSpent) {
    CommitEveryPage();
    std::uint32_t value = 8765;
    ASSERT_EQ(APP_CONFDATA_SetParam(317, 255, &value, sizeof value), 1);
    APP_CONFDATA_SetSettingsDirty(1);
    APP_EEPROM_SetWriteDelay_i(5000);  // a commit of one page: 12 writes, over 60 ms
    g_flush_result = -1;
    g_commit_done = false;
    const std::uint64_t writes_before = APP_EEPROM_GetDiskAccesses_i().writes;
    // The commit runs outside the kernel, as if on a task that waits for the disk.
    std::thread committer([] {
        APP_CONFDATA_Commit();
        g_commit_done = true;
    });
    // The flush is to meet the commit under way: its first write has reached the file (a loaded
    // machine may start the committer's thread late).
    const auto started_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (APP_EEPROM_GetDiskAccesses_i().writes == writes_before && !g_commit_done &&
           std::chrono::steady_clock::now() < started_by) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        kernel_test::KernelHarness kernel;
        RTOS_OSAL_WIN32_CreateTask(&g_requester, "Flusher", 100, ShortFlusher, nullptr, 0, 10,
                                   nullptr);
        kernel.Start();
        // Slowly enough that the flush's own wait for the commit (5,000 ticks) outlasts it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && g_flush_result < 0) {
            kernel.Tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        kernel.Stop();
    }
    committer.join();
    APP_EEPROM_SetWriteDelay_i(0);
    ASSERT_GE(g_flush_result, 0) << "the flush did not return";
    EXPECT_EQ(g_commit_done_at_flush, 1) << "the flush returned in the middle of a commit";
    const std::vector<std::uint8_t> file = File();
    for (std::uint32_t state = APP_CONFDATA_BANK_A_STATES; state < 0xD0D0; ++state) {
        ASSERT_EQ(file[state], APP_CONFDATA_PAGE_VALID) << "page state at " << state;
    }
}

}  // namespace
