// Fuzz entry of the sensor diagnostic-file download: the name and size the sensor reports, then
// the file blocks it answers (name, position, length, status, data) and the USB stick's results,
// all from the input. Input: bytes 0-3 the total size (little-endian, below 64 KiB), bytes 4-11
// the name, then steps of {flags, stick result, length, status, data...}: flags bit 0 answers the
// block that was asked for (else the name and position are the input's), bit 1 cancels, bit 2
// has the stick answer a request at once (else the USB task serves it between two polls, as the
// firmware's task does).
// Checks the download's promises: the buffers never overflow, no more is written than the sensor
// announced, the stick path is built only from the name's safe part, and a download that ends
// "done" has put exactly the announced bytes on the stick, in the order the sensor sent them.
// The download's own count of bytes written holds only the buffers handed over before the last
// one (the screen adds the current buffer's fill), so the stick itself is what is checked. A block
// that would take the download past the announced size is counted and then refused: none of its
// bytes reach a buffer and the download ends (failed, or cancelled when a cancel comes first); so
// the count may pass the size only while the download is ending, nothing else may.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app_log.h"
#include "app_usbfs.h"
#include "app_usblog.h"

namespace {

constexpr std::size_t kHead = 12;
constexpr std::string_view kPrefix = ".\\USBStick\\";
constexpr std::uint8_t kFlagAnswered = 1;
constexpr std::uint8_t kFlagCancel = 2;
constexpr std::uint8_t kFlagAtOnce = 4;

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

// The stick with its one file, and the USB task's mailbox (the download has at most one request
// outstanding). A request is carried out with the result the input gives; result 0 writes it.
struct Stick {
    std::uint8_t result = APP_USBFS_RESULT_DONE;
    bool at_once = false;
    std::optional<UsbFsRequest> waiting;
    std::vector<std::uint8_t> file;
};
Stick g_stick;

void Carry(const UsbFsRequest& request) {
    if (g_stick.result == APP_USBFS_RESULT_DONE) {
        if (request.operation == USBFS_OP_CREATE) {
            g_stick.file.clear();
        }
        g_stick.file.insert(g_stick.file.end(), request.data, request.data + request.length);
    }
    if (request.result != nullptr) {
        *request.result = g_stick.result;
    }
}

std::uint8_t Post(const UsbFsRequest* request) {
    if (g_stick.at_once) {
        Carry(*request);
    } else {
        g_stick.waiting = *request;
    }
    return 1;
}

// The USB task's turn: the waiting request, if any, is carried out.
void Serve() {
    if (g_stick.waiting) {
        const UsbFsRequest request = *g_stick.waiting;
        g_stick.waiting.reset();
        Carry(request);
    }
}

bool SafePath(const char* path) {
    const std::string_view text(path);
    if (text.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    return std::all_of(text.begin() + kPrefix.size(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.';
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHead) {
        return 0;
    }
    g_stick = Stick{};
    APP_USBFS_SetSink_i(Post);
    APP_LOG_Initialize();
    APP_USBLOG_Initialize();
    const std::uint32_t total = (data[0] | data[1] << 8 | data[2] << 16) & 0xFFFF;
    char name[9] = {};
    std::memcpy(name, data + 4, 8);
    APP_USBLOG_Start(total, name, 0);
    UsbLogDownload& download = *APP_USBLOG_GetDownload();
    if (download.state != USBLOG_STATE_IDLE) {
        Require(SafePath(download.path));
    }
    // What the sensor sent and the download took, in order.
    std::vector<std::uint8_t> taken;
    std::size_t at = kHead;
    while (at + 4 <= size && download.state != USBLOG_STATE_IDLE) {
        const std::uint8_t flags = data[at];
        g_stick.result = data[at + 1] % 8 == 7 ? APP_USBFS_RESULT_BUSY : data[at + 1] % 8;
        g_stick.at_once = (flags & kFlagAtOnce) != 0;
        TdlFileBlock block{};
        block.length = std::min<std::uint16_t>(data[at + 2], TDL_FILE_BLOCK_DATA_SIZE);
        block.status = data[at + 3] & 1;
        at += 4;
        if ((flags & kFlagAnswered) != 0) {
            std::memcpy(block.name, download.name, TDL_FILE_NAME_SIZE);
            block.position = download.position;
        } else if (at + 12 <= size) {
            std::memcpy(block.name, data + at, TDL_FILE_NAME_SIZE);
            std::memcpy(&block.position, data + at + 8, 4);
            at += 12;
        }
        const std::size_t count = std::min<std::size_t>(block.length, size - at);
        std::memcpy(block.data, data + at, count);
        at += count;
        if ((flags & kFlagCancel) != 0) {
            download.error_flag = USBLOG_ERROR_CANCEL;
        }
        const std::uint8_t buffer = download.current_buffer;
        const std::uint16_t filled = download.fill[buffer];
        const std::uint32_t received = download.bytes_received;
        APP_USBLOG_OnChunk(0, block);
        if (download.bytes_received > download.total_size && download.bytes_received != received) {
            Require(download.fill[buffer] == filled && download.current_buffer == buffer);
        } else if (download.bytes_received == received + block.length && block.length > 0) {
            taken.insert(taken.end(), block.data, block.data + block.length);
        }
        for (int pass = 0; pass < 3; ++pass) {
            APP_USBLOG_Poll();
            Serve();
        }
        APP_USBLOG_Poll();
        Require(download.fill[0] <= download.buffer_size &&
                download.fill[1] <= download.buffer_size);
        Require(download.bytes_written <= download.total_size);
        Require(download.bytes_received <= download.total_size || download.error_flag != 0 ||
                download.state == USBLOG_STATE_IDLE);
        if (download.status == USBLOG_STATUS_DONE) {
            Require(taken.size() == download.total_size && g_stick.file == taken);
        }
    }
    APP_USBFS_SetSink_i(nullptr);
    return 0;
}
