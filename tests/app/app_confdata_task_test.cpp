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

}  // namespace
