/*
 * Moves one sensor file onto the USB stick in two alternating stages. APP_USBLOG_Start builds the
 * path and asks for the first chunk, APP_USBLOG_OnChunk checks each answered block against the
 * requested position, length and name and appends it to the current buffer, and APP_USBLOG_Poll
 * follows the USB task's result byte. When a buffer is full, or holds the last bytes, it is handed
 * to the USB task while the other buffer fills. A second full buffer waits until the first one's
 * result is taken, so the create and the appends reach the task in order. Errors that OnChunk
 * raises end the download only in Poll, once no USB request is still working.
 */
#include "app_usblog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app_channel_machine.h"
#include "app_data.h"
#include "app_link.h"
#include "app_log.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "file_name_part.h"

namespace {

// The requested name, position and length are kept in the channel's data items, and OnChunk reads
// them back to check each block.
constexpr DataItemId kFileNameItem = 0x1040903;
constexpr DataItemId kPositionItem = 0x1030005;
constexpr DataItemId kChunkLengthItem = 0x1020010;
constexpr std::uint16_t kChunkJob = 65;
constexpr std::uint8_t kCommandSensor = 0;

TdlFileBlock g_tdl_file_block{};
// The path and request_result live here for the whole program, so the pointers handed to the USB
// task stay valid while it works.
UsbLogDownload g_download{};

std::uint8_t HandOver();
void SwitchBuffer();
void TakeWritten();
void EndDownload();
bool AnswerEnds(std::uint8_t result);
std::uint8_t StatusOfResult(std::uint8_t result);

}  // namespace

void APP_USBLOG_Initialize() {
    g_download = UsbLogDownload{};
}

TdlFileBlock& APP_USBLOG_GetTdlFileBlock() {
    return g_tdl_file_block;
}

UsbLogDownload* APP_USBLOG_GetDownload() {
    return &g_download;
}

void APP_USBLOG_Start(std::uint32_t total_size, const char* name, std::uint8_t channel) {
    // Resetting the record also sets request_result and error_flag to 0, so an earlier download's
    // result or cancel does not carry over.
    g_download = UsbLogDownload{};
    g_download.channel = channel;
    LoggerState* logger = APP_LOG_GetState();
    g_download.buffers[0] = logger->buffers[0];
    g_download.buffers[1] = logger->buffers[1];
    g_download.buffer_size = APP_USBLOG_BUFFER_SIZE;
    // Stopping the timer here means AnswerEnds does not see a time-out left over from an earlier
    // download.
    APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_LOG);

    const std::string_view given = name != nullptr ? std::string_view(name) : std::string_view();
    // Only the first 8 bytes are copied. Because name has 33 zeroed bytes, it stays
    // zero-terminated, and a null name copies nothing.
    const std::size_t length = std::min(given.size(), APP_USBLOG_NAME_MAX);
    std::memcpy(g_download.name, given.data(), length);
    APP_DATA_SetString(kFileNameItem, channel, "");
    APP_DATA_SetString(kFileNameItem, channel, g_download.name);

    // Without a safe part, status becomes 8 while state stays 0, so Poll returns 8 and OnChunk
    // ignores any block.
    const std::optional<std::string> safe = FILE_NAME_SafePart(std::string_view(g_download.name));
    if (!safe) {
        g_download.status = USBLOG_STATUS_FAILED;
        return;
    }
    // For example, a safe part "AB_CD" gives ".\USBStick\AB_CD.zip".
    std::snprintf(g_download.path, sizeof g_download.path, "%s\\%s.zip", APP_USBFS_STICK_PREFIX,
                  safe->c_str());
    g_download.total_size = total_size;
    g_download.state = USBLOG_STATE_READING;
    g_download.status = USBLOG_STATUS_RUNNING;
    APP_USBLOG_RequestChunk(channel, total_size, 0);
}

void APP_USBLOG_RequestChunk(std::uint8_t channel, std::uint32_t remaining,
                             std::uint32_t position) {
    // For example, a remaining 450 bytes are asked for as 200, 200 and then 50.
    const auto length =
        static_cast<std::uint16_t>(std::min<std::uint32_t>(remaining, APP_USBLOG_CHUNK_MAX));
    APP_DATA_Set(kPositionItem, channel, &position, sizeof position);
    APP_DATA_Set(kChunkLengthItem, channel, &length, sizeof length);
    const std::uint8_t index = APP_CHANNEL_GetSensorIndex(channel);
    // Only a command sensor gets job 65. For other kinds the items are set, but no job is queued
    // and no block comes.
    if (APP_CHANNEL_GetSensorKind(index) == kCommandSensor) {
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(kChunkJob, kCommandSensor, index));
    }
}

void APP_USBLOG_OnChunk(std::uint8_t channel, const TdlFileBlock& block) {
    UsbLogDownload& d = g_download;
    // A block from another channel's sensor is not part of this download.
    if (d.state == USBLOG_STATE_IDLE || d.error_flag == USBLOG_ERROR_CANCEL ||
        channel != d.channel) {
        return;
    }
    std::uint32_t position = 0;
    std::uint16_t length = 0;
    // Both name buffers hold 9 zeroed bytes: the block's 8 bytes plus a zero, and the item read
    // back. The memcmp over all 9 bytes therefore needs a byte-for-byte match, including the
    // padding.
    char name[APP_USBLOG_NAME_MAX + 1] = {};
    char block_name[APP_USBLOG_NAME_MAX + 1] = {};
    APP_DATA_Get(kPositionItem, channel, &position, sizeof position);
    APP_DATA_Get(kChunkLengthItem, channel, &length, sizeof length);
    APP_DATA_GetString(kFileNameItem, channel, name, sizeof name);
    std::memcpy(block_name, block.name, TDL_FILE_NAME_SIZE);
    const std::uint8_t current = d.current_buffer;
    // A block that does not answer the request, has status 1, or would overrun the 9000-byte
    // buffer only sets the mismatch flag; Poll then ends the download.
    if (block.length != length || block.position != position ||
        std::memcmp(name, block_name, sizeof name) != 0 || block.status == 1 ||
        block.length > TDL_FILE_BLOCK_DATA_SIZE ||
        d.fill[current] + block.length > APP_USBLOG_BUFFER_SIZE) {
        d.error_flag = USBLOG_ERROR_MISMATCH;
        return;
    }
    d.bytes_received += block.length;
    d.position += block.length;
    // While a USB request is still working, the flag lets Poll end the download after its result
    // arrives; otherwise the download ends here with status 8.
    if (d.bytes_received > d.total_size) {
        if (d.request_outstanding != 0) {
            d.error_flag = USBLOG_ERROR_MISMATCH;
        } else {
            d.state = USBLOG_STATE_IDLE;
            d.status = USBLOG_STATUS_FAILED;
        }
        return;
    }
    d.last_block = d.bytes_received == d.total_size ? 1 : 0;
    std::memcpy(d.buffers[current] + d.fill[current], block.data, block.length);
    d.fill[current] = static_cast<std::uint16_t>(d.fill[current] + block.length);
    // While the buffer is not full, the next chunk is asked for at once. Since 9000 is 45 chunks
    // of 200, a buffer fills exactly unless the last chunk is short.
    if (d.fill[current] < APP_USBLOG_BUFFER_SIZE && d.last_block == 0) {
        APP_USBLOG_RequestChunk(channel, d.total_size - d.bytes_received, d.position);
        return;
    }
    // The twin buffer's request is still unanswered, so this full buffer waits in state 2. No
    // chunk is asked for, and reading pauses until Poll hands the buffer over.
    if (d.request_outstanding != 0) {
        d.state = USBLOG_STATE_BUFFER_WAITS;
        return;
    }
    if (HandOver() == 0) {
        return;
    }
    if (d.last_block != 0) {
        d.state = USBLOG_STATE_LAST;
        return;
    }
    // Reading continues into the other buffer while the USB task writes this one.
    SwitchBuffer();
    d.state = USBLOG_STATE_READING;
    APP_USBLOG_RequestChunk(channel, d.total_size - d.bytes_received, d.position);
}

std::uint8_t APP_USBLOG_Poll() {
    UsbLogDownload& d = g_download;
    const std::uint8_t r = d.request_result;
    if (d.status != USBLOG_STATUS_RUNNING) {
        return d.status;
    }
    // An error ends the download only when no request is working. A fresh record's result of 0
    // counts as not working, so a cancel before any hand-over ends at once.
    if (r != APP_USBFS_RESULT_BUSY && d.error_flag != 0) {
        d.request_outstanding = 0;
        d.state = USBLOG_STATE_IDLE;
        d.status = d.error_flag == USBLOG_ERROR_CANCEL
                       ? static_cast<std::uint8_t>(USBLOG_STATUS_CANCELLED)
                       : static_cast<std::uint8_t>(USBLOG_STATUS_FAILED);
        return d.status;
    }
    if (d.state == USBLOG_STATE_READING) {
        // In state 1, there is nothing to follow until a buffer has been handed over.
        if (d.request_outstanding == 0) {
            return d.status;
        }
        if (r == APP_USBFS_RESULT_DONE) {
            TakeWritten();
        } else if (AnswerEnds(r)) {
            EndDownload();
        }
    } else if (d.state == USBLOG_STATE_BUFFER_WAITS) {
        if (r == APP_USBFS_RESULT_DONE) {
            TakeWritten();
            if (HandOver() == 0) {
                return d.status;
            }
            // HandOver has just set the result byte to 255, so StatusOfResult keeps the status at
            // RUNNING.
            d.status = StatusOfResult(d.request_result);
            if (d.last_block != 0) {
                d.state = USBLOG_STATE_LAST;
            } else {
                SwitchBuffer();
                APP_USBLOG_RequestChunk(d.channel, d.total_size - d.bytes_received, d.position);
                d.state = USBLOG_STATE_READING;
            }
        } else if (AnswerEnds(r)) {
            EndDownload();
        }
    } else if (d.state == USBLOG_STATE_LAST) {
        // Only the final buffer's result 0 gives status 1. bytes_written is not raised for this
        // last, possibly partial buffer.
        if (r == APP_USBFS_RESULT_DONE) {
            APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_LOG);
            d.status = USBLOG_STATUS_DONE;
            d.state = USBLOG_STATE_IDLE;
            d.request_outstanding = 0;
        } else if (AnswerEnds(r)) {
            EndDownload();
        }
    }
    return d.status;
}

// The channel argument is not used, because the instrument has one download.
std::uint8_t APP_USBLOG_IsRunning(std::uint8_t) {
    return g_download.state != USBLOG_STATE_IDLE ? 1 : 0;
}

namespace {

// Hands the current buffer to the USB task. Returns 1 queued (the 180 s time-out armed); 0 when
// the mailbox was full, which ends the download with status 8.
std::uint8_t HandOver() {
    UsbLogDownload& d = g_download;
    const std::uint8_t current = d.current_buffer;
    // The byte is set to 255 before queueing, so Poll never takes a stale 0 as this request's
    // success.
    d.request_result = APP_USBFS_RESULT_BUSY;
    const UsbFsRequest request{
        .operation = d.bytes_written > 0 ? USBFS_OP_APPEND : USBFS_OP_CREATE,
        .path = d.path,
        .create_permission = 1,
        .data = d.buffers[current],
        .length = d.fill[current],
        .result = &d.request_result,
        .spare = {},
    };
    if (APP_USBFS_PutRequest(&request) == 0) {
        // The byte is reset to 0 so that Poll's error path does not wait on 255.
        d.request_result = 0;
        d.status = USBLOG_STATUS_FAILED;
        d.request_outstanding = 0;
        d.state = USBLOG_STATE_IDLE;
        return 0;
    }
    d.request_outstanding = 1;
    APP_TIMER_Start(APP_TIMER_SLOT_SENSOR_LOG, APP_USBLOG_TIMEOUT, 0, nullptr, 0);
    return 1;
}

void SwitchBuffer() {
    g_download.current_buffer = static_cast<std::uint8_t>(g_download.current_buffer ^ 1);
    // The buffer just handed over keeps its bytes; only the buffer now being filled is cleared.
    g_download.fill[g_download.current_buffer] = 0;
}

// A full buffer is in the file (only full buffers are followed by more data).
void TakeWritten() {
    APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_LOG);
    // For example, after two full buffers bytes_written is 18000.
    g_download.bytes_written += APP_USBLOG_BUFFER_SIZE;
    g_download.request_outstanding = 0;
}

// A stick error, a refusal or the time-out of a request still unanswered.
bool AnswerEnds(std::uint8_t result) {
    // This is called only when the result is not 0. A result of 255 ends the download only once
    // the 180 s timer has expired.
    return (result != APP_USBFS_RESULT_DONE && result != APP_USBFS_RESULT_BUSY) ||
           APP_TIMER_IsExpired(APP_TIMER_SLOT_SENSOR_LOG) != 0;
}

void EndDownload() {
    APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_LOG);
    const std::uint8_t r = g_download.request_result;
    // An unanswered request ends as a failure, not as "running".
    g_download.status = r == APP_USBFS_RESULT_BUSY ? static_cast<std::uint8_t>(USBLOG_STATUS_FAILED)
                                                   : StatusOfResult(r);
    g_download.state = USBLOG_STATE_IDLE;
    g_download.request_outstanding = 0;
}

// Results 5, 6, 7 and any unknown value map to status 8.
std::uint8_t StatusOfResult(std::uint8_t result) {
    switch (result) {
        case APP_USBFS_RESULT_DONE:
            return USBLOG_STATUS_WRITTEN;
        case APP_USBFS_RESULT_NO_STICK:
            return USBLOG_STATUS_NO_STICK;
        case APP_USBFS_RESULT_FULL:
            return USBLOG_STATUS_FULL;
        case APP_USBFS_RESULT_DAMAGED:
            return USBLOG_STATUS_DAMAGED;
        case APP_USBFS_RESULT_BUSY:
            return USBLOG_STATUS_RUNNING;
        default:
            return USBLOG_STATUS_FAILED;
    }
}

}  // namespace
