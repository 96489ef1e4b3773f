// "GUI_Task" on the kernel: a cleared running flag ends it within a second of kernel time, the
// tick goes on while it waits for the display lock that the front end's thread holds, and the
// current screen id is read from another thread while the UI step changes screens.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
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

// Hands "GUI_Task" one redraw request once the test signals it from an interrupt. Less urgent
// than "GUI_Task", so the put switches to it at once; the put returns only once "GUI_Task" has
// drawn and waits for its mailbox again.
RtosEvent g_post_event;
std::atomic<bool> g_posting{false};
std::atomic<bool> g_posted{false};
void PostRedraw(void*) {
    RTOS_OSAL_WIN32_WaitEvent(&g_post_event, RTOS_WAIT_FOREVER);
    g_posting.store(true);
    const std::uint32_t redraw[3] = {1, 0, 0};  // redraw only, no focus, no page
    RTOS_OSAL_WIN32_PutMailbox(&g_mailbox, redraw, RTOS_WAIT_FOREVER);
    g_posted.store(true);
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

TEST(UiMainThreaded, TheTickGoesOnWhileTheFrontEndHoldsTheDisplayLock) {
    using std::chrono::milliseconds;
    APP_MAIN_SetRunning_i(true);
    g_posting.store(false);
    g_posted.store(false);
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    kernel_test::KernelHarness kernel;
    RtosTaskControlBlock poster{};
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, 12, 2, g_mailbox_buffer);
    RTOS_OSAL_WIN32_CreateEvent(&g_post_event);
    RTOS_OSAL_WIN32_CreateTask(&g_gui_task, "GUI_Task", 154, GuiTaskThenMark, nullptr, 0, 10,
                               &g_mailbox);
    RTOS_OSAL_WIN32_CreateTask(&poster, "Poster", 200, PostRedraw, nullptr, 0, 10, nullptr);
    kernel.Start();
    {
        kernel_test::BackgroundTicker ticker;
        std::unique_lock front_end(GUI_DisplayLock());  // as the window's thread during a copy
        RTOS_OSAL_WIN32_EnterIRQ();
        RTOS_OSAL_WIN32_SignalEvent(&g_post_event, false);
        RTOS_OSAL_WIN32_ExitIRQ();
        EXPECT_TRUE(kernel_test::WaitFor(g_posting, milliseconds(5000)));
        EXPECT_TRUE(kernel_test::BackgroundTicker::Advances(100, milliseconds(5000)))
            << "the tick stalled while the front end held the display lock";
        EXPECT_FALSE(g_posted.load()) << "GUI_Task, more urgent, still waits for the lock";
        front_end.unlock();
        EXPECT_TRUE(kernel_test::WaitFor(g_posted, milliseconds(5000)));
    }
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
