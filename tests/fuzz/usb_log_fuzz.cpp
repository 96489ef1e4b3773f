// Fuzz entry of the sensor diagnostic-file download: the name and size the sensor reports, then
// the file blocks it answers (name, position, length, status, data) and the USB stick's results,
// all from the input. Input: bytes 0-3 the total size (little-endian, below 64 KiB), bytes 4-11
// the name, then steps of {flags, stick result, length, status, data...}: flags bit 0 answers the
// block that was asked for (else the name and position are the input's), bit 1 cancels.
// Checks the download's promises: the buffers never overflow, no more is written than the sensor
// announced, and the stick path is built only from the name's safe part. A block that would take
// the download past the announced size is counted and then refused: none of its bytes reach a
// buffer and the download ends (failed, or cancelled when a cancel comes first); so the count may
// pass the size only while the download is ending, nothing else may.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app_log.h"
#include "app_usbfs.h"
#include "app_usblog.h"

namespace {

constexpr std::size_t kHead = 12;
constexpr std::string_view kPrefix = ".\\USBStick\\";

std::uint8_t g_result = APP_USBFS_RESULT_DONE;

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

// The stick: every request is answered at once with the input's result.
std::uint8_t AnswerAtOnce(const UsbFsRequest* request) {
    if (request->result != nullptr) {
        *request->result = g_result;
    }
    return 1;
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
    APP_USBFS_SetSink_i(AnswerAtOnce);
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
    std::size_t at = kHead;
    while (at + 4 <= size && download.state != USBLOG_STATE_IDLE) {
        const std::uint8_t flags = data[at];
        g_result = data[at + 1] % 8 == 7 ? APP_USBFS_RESULT_BUSY : data[at + 1] % 8;
        TdlFileBlock block{};
        block.length = std::min<std::uint16_t>(data[at + 2], TDL_FILE_BLOCK_DATA_SIZE);
        block.status = data[at + 3] & 1;
        at += 4;
        if ((flags & 1) != 0) {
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
        if ((flags & 2) != 0) {
            download.error_flag = USBLOG_ERROR_CANCEL;
        }
        const std::uint8_t buffer = download.current_buffer;
        const std::uint16_t filled = download.fill[buffer];
        const std::uint32_t received = download.bytes_received;
        APP_USBLOG_OnChunk(0, block);
        if (download.bytes_received > download.total_size && download.bytes_received != received) {
            Require(download.fill[buffer] == filled && download.current_buffer == buffer);
        }
        for (int pass = 0; pass < 3; ++pass) {
            APP_USBLOG_Poll();
        }
        Require(download.fill[0] <= download.buffer_size &&
                download.fill[1] <= download.buffer_size);
        Require(download.bytes_written <= download.total_size);
        Require(download.bytes_received <= download.total_size || download.error_flag != 0 ||
                download.state == USBLOG_STATE_IDLE);
    }
    APP_USBFS_SetSink_i(nullptr);
    return 0;
}
