// The board's own commands 404-412 (class 0): presence and flag, identification, the board job,
// the raw window over the RAM records of the EEPROM image and the save. They run on the worker
// inside the link service and complete at once. Handlers take the board's SlaveData (slave_main.h)
// as their context; the command table (slave_cmd.cpp) holds them.
//
// Multi-byte fields of the requests are big-endian: 409 carries address (u32) and length (u16),
// 410 the same and 32 data bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Answer of 406.
inline constexpr std::size_t SLAVE_BOARD_IDENTITY_SIZE = 79;
// Bytes a raw window reaches at most; 409 answers its result byte and this many bytes.
inline constexpr std::size_t SLAVE_BOARD_WINDOW_SIZE = 32;

// State of the board commands.
struct SlaveBoardCommandState {
    std::uint8_t status = 0;    // operation status of 408, 410, 411, 412: 1 done, 0 not
    std::uint32_t address = 0;  // raw window of 409
    std::uint16_t length = 0;
};

namespace slave_board {

// 404 and 405 (read): 1 and 0.
std::uint16_t ReadPresence(void* context, std::uint8_t device_class, std::uint32_t packed,
                           std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t ReadFlag(void* context, std::uint8_t device_class, std::uint32_t packed,
                       std::span<std::uint8_t> out, std::uint8_t* done);
// 406 (read): the 79-byte identification from records 1, 2 and 4 and the fixed texts.
std::uint16_t ReadIdentity(void* context, std::uint8_t device_class, std::uint32_t packed,
                           std::span<std::uint8_t> out, std::uint8_t* done);
// 407 (write): selector 0 asks for job code 1, 1 for code 2 (others keep the code); the board job
// is requested with its result cleared.
std::uint16_t WriteJob(void* context, std::uint8_t device_class, std::span<const std::uint8_t> data,
                       std::uint8_t* done);
// 408 and 412 (write): operation status 1.
std::uint16_t WriteStatusDone(void* context, std::uint8_t device_class,
                              std::span<const std::uint8_t> data, std::uint8_t* done);
// 409 (write): keeps the window. (read): 1 and the window's bytes zero-padded to 32 when the
// window lies inside one record (address below 928, length at most 32 and within the record
// from the address), else 0 and 32 zero bytes.
std::uint16_t WriteWindow(void* context, std::uint8_t device_class,
                          std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadWindow(void* context, std::uint8_t device_class, std::uint32_t packed,
                         std::span<std::uint8_t> out, std::uint8_t* done);
// 410 (write): copies the first length data bytes into the RAM records at the address under the
// rules of 409 and marks the record dirty (status 1), else status 0. Starts no write-back.
std::uint16_t WriteRaw(void* context, std::uint8_t device_class, std::span<const std::uint8_t> data,
                       std::uint8_t* done);
// 411 (write): sets the write-back pending and runs one write-back call: status 1 when it
// reported the write-back finished, else 0; the worker steps continue it.
std::uint16_t WriteSave(void* context, std::uint8_t device_class,
                        std::span<const std::uint8_t> data, std::uint8_t* done);
// 408, 410, 411, 412 (read): the operation status.
std::uint16_t ReadStatus(void* context, std::uint8_t device_class, std::uint32_t packed,
                         std::span<std::uint8_t> out, std::uint8_t* done);

}  // namespace slave_board
