// USB-stick file task: every file access to the stick goes through the kernel task
// "ApplMain_USBFS_Task", so the main loop never waits for a file. Producers put a UsbFsRequest
// into the task's mailbox without waiting and poll the request's result byte afterwards.
//
// Paths: producers write the firmware's texts, beginning with the stick folder ".\USBStick" and
// separated by '\' (".\USBStick\HV_2024\00000001.csv"). Only this task turns them into host paths:
// ".\USBStick" becomes the stick folder (a setting, default "USBStick" in the working directory)
// and '\' becomes '/'. A path that does not begin with ".\USBStick\", that has an empty, "." or
// ".." part, or that is longer than 49 characters is refused (result 5): nothing is written outside
// the stick folder, and a long path is never cut into another file's name.
//
// Threads: the task's file I/O runs as a blocking call (the run token released); the result byte
// is written afterwards, holding the token, so producers on other kernel tasks read it plainly.
// The stick switches are written by the front end's thread (atomics).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint8_t APP_USBFS_TASK_PRIORITY = 156;
inline constexpr std::uint32_t APP_USBFS_TASK_STACK = 4096;
inline constexpr std::uint32_t APP_USBFS_TASK_SLICE = 10;
inline constexpr std::uint16_t APP_USBFS_MAILBOX_DEPTH = 3;

enum UsbFsOperation : std::uint32_t {
    USBFS_OP_STATUS = 0,
    USBFS_OP_CREATE = 1,
    USBFS_OP_APPEND = 2,
    USBFS_OP_EXISTS = 3,
    USBFS_OP_READ =
        4,  // the whole file into buffer (length bytes of room), its size to read_length
};

// Results written into the producer's byte.
inline constexpr std::uint8_t APP_USBFS_RESULT_BUSY = 255;  // accepted, being handled
inline constexpr std::uint8_t APP_USBFS_RESULT_DONE = 0;
inline constexpr std::uint8_t APP_USBFS_RESULT_NO_STICK = 1;
inline constexpr std::uint8_t APP_USBFS_RESULT_FULL = 2;
inline constexpr std::uint8_t APP_USBFS_RESULT_DAMAGED = 3;  // or the file could not be created
inline constexpr std::uint8_t APP_USBFS_RESULT_REFUSED = 5;  // also: a file larger than the room
inline constexpr std::uint8_t APP_USBFS_RESULT_EXISTS = 6;
inline constexpr std::uint8_t APP_USBFS_RESULT_MISSING = 7;

// One request. The producer owns path, data and result and leaves them untouched until the result
// is no longer 255. (The fields are those of the firmware's 32-byte message; addresses are full
// width here, so the mailbox message is the size of this record.)
struct UsbFsRequest {
    std::uint32_t operation;          // UsbFsOperation
    const char* path;                 // ".\USBStick\..." (see above), zero-terminated
    std::uint32_t create_permission;  // operation 1 is refused while 0
    const std::uint8_t* data;
    std::uint32_t length;  // bytes
    std::uint8_t* result;
    std::uint32_t spare[2];
    // Read only: where the file goes and where its size is written (both the producer's).
    std::uint8_t* buffer = nullptr;
    std::uint32_t* read_length = nullptr;
};
// The largest file a read takes.
inline constexpr std::uint32_t APP_USBFS_READ_MAX = 64 * 1024;

// Creates the mailbox (3 requests) and the kernel task "ApplMain_USBFS_Task" (priority 156,
// stack 4096, time slice 10, body APP_USBFS_TaskFunction). Returns 1, 0 when the task could not
// be created. Start-up.
std::uint8_t APP_USBFS_CreateTask();
// Body of "ApplMain_USBFS_Task": takes request after request from its mailbox and carries it
// out, writing the result byte (a request without a result byte is ignored; one with length 0,
// an empty path, no data (a read: no buffer or no size word, or room above APP_USBFS_READ_MAX), or
// a create without permission gets 5). A read of a missing file gives 7, of a file larger than
// the room 5 (nothing read), a short read 3. Only plain files are read and appended to: a name
// that holds a FIFO, a socket, a device or a file with a second name is a file that cannot be
// read or written (3; exists answers 7), and no open waits on what it finds, so nothing put on
// the stick holds the task. Never returns.
void APP_USBFS_TaskFunction(void* argument);

// The longest path the task accepts (the firmware's 50-byte name buffer).
inline constexpr std::size_t APP_USBFS_PATH_MAX = 49;
// The stick folder as producers name it.
inline constexpr char APP_USBFS_STICK_PREFIX[] = ".\\USBStick";
inline constexpr char APP_USBFS_DEFAULT_FOLDER[] = "USBStick";

// The front end's three stick switches. Written by the front end (any thread), read by the task
// and the logger without a lock. A stick is connected at the start: the folder is always there.
struct UsbStickSwitches {
    std::atomic<std::uint8_t> connected{1};
    std::atomic<std::uint8_t> full{0};
    std::atomic<std::uint8_t> damaged{0};
};
UsbStickSwitches& APP_USBFS_GetStickSwitches();

// What the screens show of the stick: a byte set while a stick is connected and the data
// logger's state byte (its logging-active flag: 1 while logging runs). Application task.
struct UsbStickState {
    std::uint8_t connected;
    std::uint8_t logging;
};
UsbStickState APP_USBFS_GetStickState();

// Sets the host folder that ".\USBStick" stands for (relative to the working directory or
// absolute); empty restores "USBStick". Start-up, before the task runs; tests.
void APP_USBFS_SetStickFolder(const std::string& folder);
const std::string& APP_USBFS_GetStickFolder();
// The host path of a producer's path, or empty when the task refuses it (see above).
std::string APP_USBFS_HostPath(const char* path);

// Puts request into the task's mailbox without waiting. Returns 1 queued, 0 when the mailbox is
// full or does not exist yet (the producer retries later) or for none. Application task.
std::uint8_t APP_USBFS_PutRequest(const UsbFsRequest* request);
// Carries out one request as the task does and writes its result byte (nothing for none or a
// request without result byte). A kernel task gives up the run token during the file I/O. The
// task's body; tests.
void APP_USBFS_HandleRequest(const UsbFsRequest* request);

// Test back door: a sink that takes the requests APP_USBFS_PutRequest would queue (its result is
// PutRequest's); none restores the mailbox.
using UsbFsSink = std::uint8_t (*)(const UsbFsRequest* request);
void APP_USBFS_SetSink_i(UsbFsSink sink);
