// "GUI_Task" on the kernel: a cleared running flag ends it within a second of kernel time, and
// the current screen id is read from another thread while the UI step changes screens.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app_main.h"
#include "gui_display.h"
#include "kernel_harness.h"
#include "rtos_osal_win32.h"
#include "ui_codes.h"
#include "ui_main.h"

namespace {

RtosTaskControlBlock g_gui_task;
RtosMailbox g_mailbox;
std::uint8_t g_mailbox_buffer[2 * 12];
std::atomic<bool> g_gui_task_ended{false};

void GuiTaskThenMark(void* mailbox) {
    GUI_TaskFunction(mailbox);
    g_gui_task_ended.store(true);
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

TEST(UiMainThreaded, GuiTaskEndsWithinASecondOfTheRunningFlag) {
    APP_MAIN_SetRunning_i(true);
    g_gui_task_ended.store(false);
    kernel_test::KernelHarness kernel;
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, 12, 2, g_mailbox_buffer);
    RTOS_OSAL_WIN32_CreateTask(&g_gui_task, "GUI_Task", 154, GuiTaskThenMark, nullptr, 0, 10,
                               &g_mailbox);
    kernel.Start();
    kernel.Tick(1500);
    EXPECT_FALSE(g_gui_task_ended.load());

    APP_MAIN_Shutdown();
    kernel.Tick(1100);
    EXPECT_TRUE(g_gui_task_ended.load());
    kernel.Stop();
}

ScreenWidget* BuildHome(ScreenWidget* opener, std::uint32_t argument) {
    return GUI_CreateScreen(SCREEN_HOME, 60000, nullptr, opener, argument, nullptr, nullptr);
}

TEST(UiMainThreaded, CurrentScreenIdIsReadWhileScreensChange) {
    constexpr ScreenBuilderRow kBuilders[] = {{SCREEN_HOME, BuildHome}};
    UiScreenRegistration screens{};
    screens.builders[0] = kBuilders;
    screens.builder_counts[0] = 1;
    UI_Main_RegisterScreens(&screens);
    UI_Main_Initialize();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const std::uint32_t id = UiCurrentScreenId.load();
            EXPECT_TRUE(id == SCREEN_STARTUP || id == SCREEN_HOME) << id;
            std::uint8_t frame[GUI_FRAME_BYTES];
            GUI_CopyFrame(frame);
        }
    });
    for (int k = 0; k < 50; ++k) {
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_HOME, 0, 0});
        UI_Main_Process();
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_BACK, SCREEN_STARTUP, 4, 0});
        UI_Main_Process();
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(UiCurrentScreenId.load(), SCREEN_STARTUP);
    UI_Main_RegisterScreens(nullptr);
}

}  // namespace
