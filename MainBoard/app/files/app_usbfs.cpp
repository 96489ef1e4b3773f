#include "app_usbfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "app_log.h"
#include "plat_file.h"
#include "rtos_osal_win32.h"

namespace {

static_assert(sizeof(UsbFsRequest) <= 255, "a mailbox message is at most 255 bytes");

// The parts of a producer's path after the stick folder; empty when it is refused.
std::vector<std::string> SplitStickPath(const char* path);
std::uint8_t Refusal(const UsbFsRequest& request);
std::uint8_t CarryOut(const UsbFsRequest& request);
std::uint8_t Write(const std::vector<std::string>& parts, const UsbFsRequest& request);
std::uint8_t Read(const UsbFsRequest& request);
int OpenForReading(const char* path);

RtosTaskControlBlock g_task;
RtosMailbox g_mailbox;
UsbFsRequest g_mailbox_buffer[APP_USBFS_MAILBOX_DEPTH];
bool g_mailbox_ready = false;
UsbFsSink g_sink = nullptr;
UsbStickSwitches g_switches;
std::string g_stick_folder = APP_USBFS_DEFAULT_FOLDER;

}  // namespace

std::uint8_t APP_USBFS_CreateTask() {
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, sizeof(UsbFsRequest), APP_USBFS_MAILBOX_DEPTH,
                                  g_mailbox_buffer);
    g_mailbox_ready = true;
    const std::uint32_t failed = RTOS_OSAL_WIN32_CreateTask(
        &g_task, "ApplMain_USBFS_Task", APP_USBFS_TASK_PRIORITY, APP_USBFS_TaskFunction, nullptr,
        APP_USBFS_TASK_STACK, APP_USBFS_TASK_SLICE, nullptr);
    return failed == 0 ? 1 : 0;
}

void APP_USBFS_TaskFunction(void*) {
    for (;;) {
        UsbFsRequest request{};
        RTOS_OSAL_WIN32_GetMailbox(&g_mailbox, &request, RTOS_WAIT_FOREVER);
        APP_USBFS_HandleRequest(&request);
    }
}

UsbStickSwitches& APP_USBFS_GetStickSwitches() {
    return g_switches;
}

UsbStickState APP_USBFS_GetStickState() {
    return UsbStickState{.connected = g_switches.connected.load(std::memory_order_acquire),
                         .logging = APP_LOG_GetState()->logging_active};
}

void APP_USBFS_SetStickFolder(const std::string& folder) {
    g_stick_folder = folder.empty() ? std::string(APP_USBFS_DEFAULT_FOLDER) : folder;
}

const std::string& APP_USBFS_GetStickFolder() {
    return g_stick_folder;
}

std::string APP_USBFS_HostPath(const char* path) {
    const std::vector<std::string> parts = SplitStickPath(path);
    if (parts.empty()) {
        return {};
    }
    std::string host = g_stick_folder;
    for (const std::string& part : parts) {
        host += '/';
        host += part;
    }
    return host;
}

std::uint8_t APP_USBFS_PutRequest(const UsbFsRequest* request) {
    if (request == nullptr) {
        return 0;
    }
    if (g_sink != nullptr) {
        return g_sink(request);
    }
    if (!g_mailbox_ready) {
        return 0;
    }
    return RTOS_OSAL_WIN32_PutMailbox(&g_mailbox, request, 0) ? 1 : 0;
}

void APP_USBFS_HandleRequest(const UsbFsRequest* request) {
    if (request == nullptr || request->result == nullptr) {
        return;
    }
    const std::uint8_t refusal = Refusal(*request);
    if (refusal != 0) {
        *request->result = refusal;
        return;
    }
    *request->result = APP_USBFS_RESULT_BUSY;
    const std::uint8_t result = CarryOut(*request);
    *request->result = result;
}

void APP_USBFS_SetSink_i(UsbFsSink sink) {
    g_sink = sink;
}

namespace {

std::vector<std::string> SplitStickPath(const char* path) {
    if (path == nullptr) {
        return {};
    }
    const std::string_view text(path);
    constexpr std::string_view prefix = APP_USBFS_STICK_PREFIX;
    if (text.size() > APP_USBFS_PATH_MAX || text.size() <= prefix.size() + 1 ||
        text.substr(0, prefix.size()) != prefix || text[prefix.size()] != '\\') {
        return {};
    }
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text.substr(prefix.size() + 1)) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    for (const std::string& p : parts) {
        if (p.empty() || p == "." || p == "..") {
            return {};
        }
    }
    return parts;
}

// The result of a request refused before any file is touched; 0 when it is accepted.
std::uint8_t Refusal(const UsbFsRequest& request) {
    const bool read = request.operation == USBFS_OP_READ;
    if (request.length == 0 || request.path == nullptr || request.path[0] == '\0' ||
        (!read && request.data == nullptr) ||
        (read && (request.buffer == nullptr || request.read_length == nullptr ||
                  request.length > APP_USBFS_READ_MAX)) ||
        (request.operation == USBFS_OP_CREATE && request.create_permission == 0)) {
        return APP_USBFS_RESULT_REFUSED;
    }
    if (SplitStickPath(request.path).empty()) {
        return APP_USBFS_RESULT_REFUSED;
    }
    return 0;
}

std::uint8_t CarryOut(const UsbFsRequest& request) {
    if (request.operation > USBFS_OP_READ) {
        return APP_USBFS_RESULT_BUSY;
    }
    if (g_switches.connected.load(std::memory_order_acquire) == 0) {
        return APP_USBFS_RESULT_NO_STICK;
    }
    if (request.operation != USBFS_OP_EXISTS && request.operation != USBFS_OP_READ) {
        if (g_switches.full.load(std::memory_order_acquire) != 0) {
            return APP_USBFS_RESULT_FULL;
        }
        if (g_switches.damaged.load(std::memory_order_acquire) != 0) {
            return APP_USBFS_RESULT_DAMAGED;
        }
    }
    if (request.operation == USBFS_OP_STATUS) {
        return APP_USBFS_RESULT_DONE;
    }
    const std::vector<std::string> parts = SplitStickPath(request.path);
    return RTOS_OSAL_WIN32_BlockingCall([&]() -> std::uint8_t {
        if (request.operation == USBFS_OP_EXISTS) {
            const int file = OpenForReading(request.path);
            if (file < 0) {
                return APP_USBFS_RESULT_MISSING;
            }
            close(file);
            return APP_USBFS_RESULT_EXISTS;
        }
        if (request.operation == USBFS_OP_READ) {
            return Read(request);
        }
        return Write(parts, request);
    });
}

// Creates the stick folder and each folder of the path, then appends to the file or writes it
// anew. Nothing under the stick folder is written through a link: a folder or file that is one
// counts as a file that cannot be written, and so does a name that holds no plain file (a FIFO, a
// device; for an append also a file with a second name, whose other name would change with it;
// a file written anew replaces the name alone). A new file is written aside and takes the name
// only when whole, so a save that fails (a full stick) keeps the file saved before. A short
// write or a failed close counts as a file that could not be written.
std::uint8_t Write(const std::vector<std::string>& parts, const UsbFsRequest& request) {
    const plat::BelowWrite mode = request.operation == USBFS_OP_APPEND ? plat::BelowWrite::kAppend
                                                                       : plat::BelowWrite::kReplace;
    return plat::WriteFileBelow(g_stick_folder, parts, request.data, request.length, mode)
               ? APP_USBFS_RESULT_DONE
               : APP_USBFS_RESULT_DAMAGED;
}

// The file of a producer's path opened for reading, or -1 (errno tells why). Only a plain file
// opens (plat::OpenPlainFile): a FIFO, a socket or a device is a file that cannot be read, and
// the open never waits, so nothing put on the stick holds this task. A link is followed, as a
// file that opens for reading counts as there; what it leads to must be a plain file as well.
int OpenForReading(const char* path) {
    return plat::OpenPlainFile(AT_FDCWD, APP_USBFS_HostPath(path), O_RDONLY,
                               plat::LinkAtName::kFollow);
}

// The whole file into the producer's buffer; a file larger than the room is not read at all. A
// missing file gives 7; one that is there but cannot be read (no plain file, no permission) 3.
std::uint8_t Read(const UsbFsRequest& request) {
    if (g_switches.damaged.load(std::memory_order_acquire) != 0) {
        return APP_USBFS_RESULT_DAMAGED;
    }
    const int file = OpenForReading(request.path);
    if (file < 0) {
        return errno == ENOENT || errno == ENOTDIR ? APP_USBFS_RESULT_MISSING
                                                   : APP_USBFS_RESULT_DAMAGED;
    }
    std::uint8_t result = APP_USBFS_RESULT_DAMAGED;
    struct stat status {};
    if (fstat(file, &status) == 0) {
        if (static_cast<std::uint64_t>(status.st_size) > request.length) {
            result = APP_USBFS_RESULT_REFUSED;
        } else {
            const std::size_t wanted = static_cast<std::size_t>(status.st_size);
            std::size_t got = 0;
            while (got < wanted) {
                const ssize_t n = read(file, request.buffer + got, wanted - got);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
            if (got == wanted) {
                *request.read_length = static_cast<std::uint32_t>(wanted);
                result = APP_USBFS_RESULT_DONE;
            }
        }
    }
    close(file);
    return result;
}

}  // namespace
