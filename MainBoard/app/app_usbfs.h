// USB-stick file task: every file access to the stick (the folder "USBStick" beside the program)
// goes through the kernel task "ApplMain_USBFS_Task", so the main loop never waits for a file.
// Producers put a UsbFsRequest into the task's mailbox without waiting and poll the request's
// result byte afterwards.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t APP_USBFS_TASK_PRIORITY = 156;
inline constexpr std::uint32_t APP_USBFS_TASK_STACK = 4096;
inline constexpr std::uint32_t APP_USBFS_TASK_SLICE = 10;
inline constexpr std::uint16_t APP_USBFS_MAILBOX_DEPTH = 3;

enum UsbFsOperation : std::uint32_t {
    USBFS_OP_STATUS = 0,
    USBFS_OP_CREATE = 1,
    USBFS_OP_APPEND = 2,
    USBFS_OP_EXISTS = 3,
};

// Results written into the producer's byte.
inline constexpr std::uint8_t APP_USBFS_RESULT_BUSY = 255;  // accepted, being handled
inline constexpr std::uint8_t APP_USBFS_RESULT_DONE = 0;
inline constexpr std::uint8_t APP_USBFS_RESULT_NO_STICK = 1;
inline constexpr std::uint8_t APP_USBFS_RESULT_FULL = 2;
inline constexpr std::uint8_t APP_USBFS_RESULT_DAMAGED = 3;  // or the file could not be created
inline constexpr std::uint8_t APP_USBFS_RESULT_REFUSED = 5;
inline constexpr std::uint8_t APP_USBFS_RESULT_EXISTS = 6;
inline constexpr std::uint8_t APP_USBFS_RESULT_MISSING = 7;

// One request. The producer owns path, data and result and leaves them untouched until the result
// is no longer 255. (The fields are those of the firmware's 32-byte message; addresses are full
// width here, so the mailbox message is the size of this record.)
struct UsbFsRequest {
    std::uint32_t operation;  // UsbFsOperation
    const char* path;         // relative to the program folder, starting with the stick folder
    std::uint32_t create_permission;  // operation 1 is refused while 0
    const std::uint8_t* data;
    std::uint32_t length;  // bytes
    std::uint8_t* result;
    std::uint32_t spare[2];
};

// Creates the mailbox (3 requests) and the kernel task "ApplMain_USBFS_Task" (priority 156,
// stack 4096, time slice 10, body APP_USBFS_TaskFunction). Returns 1, 0 when the task could not
// be created. Start-up.
std::uint8_t APP_USBFS_CreateTask();
// Body of "ApplMain_USBFS_Task": takes request after request from its mailbox and carries it
// out, writing the result byte (a request without a result byte is ignored; one with length 0,
// an empty path, no data, or a create without permission gets 5). Never returns.
void APP_USBFS_TaskFunction(void* argument);
