// Sensor diagnostic file download: a file read from a TDL sensor in chunks of at most 200 bytes
// (sensor job 65) and written to the USB stick through "ApplMain_USBFS_Task" as
// ".\USBStick\<name>.zip". The chunks are collected in the data logger's two 9000-byte buffers
// (the transfer screen stops CSV logging first); each full buffer, and the last one, becomes one
// create or append request while the other buffer fills.
//
// The name comes from the sensor: it is echoed back to the sensor verbatim (item 0x1040903), but
// the path is built only from its safe part (letters, digits, '-' and '_'; other bytes '_').
//
// Threads: application task and the start-up before it; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t APP_USBLOG_CHUNK_MAX = 200;
inline constexpr std::uint16_t APP_USBLOG_BUFFER_SIZE = 9000;
inline constexpr std::uint32_t APP_USBLOG_TIMEOUT = 180;  // seconds for one USB request
inline constexpr std::size_t APP_USBLOG_NAME_MAX = 8;
inline constexpr std::size_t APP_USBLOG_PATH_SIZE = 72;

// UsbLogDownload::state.
enum UsbLogState : std::uint8_t {
    USBLOG_STATE_IDLE = 0,
    USBLOG_STATE_READING = 1,
    USBLOG_STATE_BUFFER_WAITS = 2,  // a full buffer waits for its twin's result
    USBLOG_STATE_LAST = 3,          // the last buffer is being written
};

// UsbLogDownload::status, the outcome the transfer screen shows.
enum UsbLogStatus : std::uint8_t {
    USBLOG_STATUS_RUNNING = 0,
    USBLOG_STATUS_DONE = 1,
    USBLOG_STATUS_WRITTEN = 2,  // a buffer's result 0 ended the download early
    USBLOG_STATUS_NO_STICK = 4,
    USBLOG_STATUS_DAMAGED = 5,  // or the file could not be created
    USBLOG_STATUS_FULL = 6,
    USBLOG_STATUS_FAILED = 8,  // refused, mailbox full, a wrong chunk, too many bytes, time-out
    USBLOG_STATUS_CANCELLED = 9,
};

// UsbLogDownload::error_flag.
inline constexpr std::uint8_t USBLOG_ERROR_CANCEL = 1;    // set by the screen
inline constexpr std::uint8_t USBLOG_ERROR_MISMATCH = 2;  // a chunk did not match its request

// The instrument's one download. The screen reads status, total_size, bytes_written, the current
// fill count and request_outstanding, and sets error_flag to 1 to cancel; the channel state
// machine sets state 0 when the sensor is lost.
struct UsbLogDownload {
    std::uint8_t state;                // UsbLogState
    std::uint8_t* buffers[2];          // the logger's two buffers
    std::uint16_t fill[2];             // bytes in each buffer
    std::uint8_t current_buffer;       // 0 or 1
    std::uint8_t request_outstanding;  // from a hand-over until its result is taken
    char path[APP_USBLOG_PATH_SIZE];   // ".\USBStick\<safe name>.zip"
    std::uint8_t request_result;       // the USB request's result byte; 255 while it works
    std::uint8_t status;               // UsbLogStatus
    std::uint32_t bytes_received;
    std::uint32_t position;       // of the next chunk in the file
    std::uint32_t bytes_written;  // already in the file on the stick
    char name[33];                // the sensor's name, at most 8 characters
    std::uint8_t last_block;      // 1 when the chunk just taken completed the file
    std::uint16_t buffer_size;    // 9000
    std::uint32_t total_size;
    std::uint8_t error_flag;  // 0, USBLOG_ERROR_CANCEL or USBLOG_ERROR_MISMATCH
    std::uint8_t channel;     // whose sensor sends the file
};
UsbLogDownload* APP_USBLOG_GetDownload();

// Start values: no download (state 0), no request outstanding, status and counts 0. Start-up.
void APP_USBLOG_Initialize();

// Starts the download of the sensor file name (zero-terminated; the first 8 characters count) of
// total_size bytes from channel's sensor: clears the record, writes the name into the channel's
// item 0x1040903 and asks for the first chunk. A name without any byte before its first zero, or
// none, ends the download at once with status 8.
void APP_USBLOG_Start(std::uint32_t total_size, const char* name, std::uint8_t channel = 0);
// Asks channel's sensor for the chunk at position (min(remaining, 200) bytes): sets items
// 0x1030005 and 0x1020010 and queues job 65 when the channel's sensor is a command sensor.
void APP_USBLOG_RequestChunk(std::uint8_t channel, std::uint32_t remaining, std::uint32_t position);
// Follows the USB request of the download and hands a waiting buffer over. Returns the status;
// called by the transfer screen in every pass.
std::uint8_t APP_USBLOG_Poll();
// The sensor link's query: non-zero while a download runs (the periodic TDL read waits).
std::uint8_t APP_USBLOG_IsRunning(std::uint8_t channel);

inline constexpr std::size_t TDL_FILE_NAME_SIZE = 8;
inline constexpr std::size_t TDL_FILE_BLOCK_DATA_SIZE = 200;

// The last file block a TDL sensor sent, kept whole until the download takes it: the name,
// position and length the sensor answered for (to compare with the request), its status byte and
// the data. The name is the sensor's bytes as received (not a host file name).
struct TdlFileBlock {
    std::uint8_t name[TDL_FILE_NAME_SIZE];
    std::uint32_t position;
    std::uint16_t length;
    std::uint8_t status;
    std::uint8_t data[TDL_FILE_BLOCK_DATA_SIZE];
};

// The instrument's one block record (zero at the start); the sensor link's reply parser clears
// and fills it. Lives for the program.
TdlFileBlock& APP_USBLOG_GetTdlFileBlock();

// A file block that a TDL sensor on channel answered (the completion of the chunk job hands over
// the instrument's block record). A block whose name, position or length differs from the
// request, or with status byte 1, ends the download with status 8 at the next poll without a
// pending USB request. Application task.
void APP_USBLOG_OnChunk(std::uint8_t channel, const TdlFileBlock& block);
