/*
 * Creates the USB file task's mailbox over a static buffer of three requests, then the task
 * itself; the task body waits without limit for each request in turn.
 */
#include "app_usbfs.h"

#include "rtos_osal_win32.h"

namespace {

// Each mailbox message is one whole UsbFsRequest record.
static_assert(sizeof(UsbFsRequest) <= 255, "a mailbox message is at most 255 bytes");

RtosTaskControlBlock g_task;
RtosMailbox g_mailbox;
UsbFsRequest g_mailbox_buffer[APP_USBFS_MAILBOX_DEPTH];

}  // namespace

std::uint8_t APP_USBFS_CreateTask() {
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, sizeof(UsbFsRequest), APP_USBFS_MAILBOX_DEPTH,
                                  g_mailbox_buffer);
    const std::uint32_t failed = RTOS_OSAL_WIN32_CreateTask(
        &g_task, "ApplMain_USBFS_Task", APP_USBFS_TASK_PRIORITY, APP_USBFS_TaskFunction, nullptr,
        APP_USBFS_TASK_STACK, APP_USBFS_TASK_SLICE, nullptr);
    // The kernel call gives 0 on success; the caller gets 1 then.
    return failed == 0 ? 1 : 0;
}

void APP_USBFS_TaskFunction(void*) {
    for (;;) {
        UsbFsRequest request{};
        RTOS_OSAL_WIN32_GetMailbox(&g_mailbox, &request, RTOS_WAIT_FOREVER);
    }
}
