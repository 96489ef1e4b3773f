// The runtime library's block-device driver interface: a constant table of operations per device
// kind, and the driver status its operations return.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VT_BLOCKDEV_STATUS_OK = 0;
inline constexpr std::uint32_t VT_BLOCKDEV_STATUS_NOT_ACCESSIBLE = 3;  // cannot be opened
inline constexpr std::uint32_t VT_BLOCKDEV_STATUS_WRITE_ERROR = 4;     // cannot be written
inline constexpr std::uint32_t VT_BLOCKDEV_STATUS_OUT_OF_RANGE = 5;    // beyond the device

inline constexpr std::uint32_t VT_BLOCKDEV_CLASS_EEPROM = 1;
inline constexpr std::uint32_t VT_BLOCKDEV_CLASS_NVRAM = 2;

// Operations take a device number of the driver's kind; results are driver statuses. A slot may
// be empty (none): a caller checks before calling it.
struct VtBlockDevDriver {
    std::uint32_t (*read)(std::uint32_t device, std::uint32_t offset, void* destination,
                          std::uint32_t count);
    std::uint32_t (*write)(std::uint32_t device, std::uint32_t offset, const void* source,
                           std::uint32_t count);
    std::uint32_t (*write_again)(std::uint32_t device, std::uint32_t offset, const void* source,
                                 std::uint32_t count);  // the write once more in these drivers
    std::uint32_t (*reserved)(std::uint32_t device);    // empty in these drivers
    std::uint32_t (*status)(std::uint32_t device);
    std::uint32_t device_class;
    const char* kind;
};
