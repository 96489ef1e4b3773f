// Sensor diagnostic file download: a file read from a sensor chunk by chunk and written to the
// USB stick through "ApplMain_USBFS_Task".
//
// Threads: application task and the start-up before it; no lock.
#pragma once

#include <cstddef>
#include <cstdint>

// Start values: no download (state 0), no request outstanding, status and counts 0. Start-up.
void APP_USBLOG_Initialize();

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
// the instrument's block record). Application task.
void APP_USBLOG_OnChunk(std::uint8_t channel, const TdlFileBlock& block);
