// The EEPROM of the runtime library: two devices of 65,536 bytes (pages of 512 bytes) on
// file-backed non-volatile devices of the desktop port (vt_win32_nvdev.h), kind "eeprom".
//
// Both devices carry the device name "_Main" and so share one file: each has its own RAM image,
// loaded from that file when it is created, and a write to either device writes the same file at
// the same offsets. Device 1 therefore does not see device 0's writes until the next start (and
// the other way round). That is how the devices are defined, and nothing in the system uses them;
// a user of both keeps their ranges apart.
//
// Results are block-device driver statuses (vt_blockdev.h). No lock is taken: VT_EEPROM_Initialize
// runs in the library's start-up; a caller that shares a device between tasks serialises its
// calls. A call before VT_EEPROM_Initialize ends the process (no device behind it).
#pragma once

#include <cstdint>

#include "vt_blockdev.h"

inline constexpr std::uint32_t VT_EEPROM_DEVICE_COUNT = 2;

// Creates EEPROM devices 0 and 1 (file-backed, not write-protected). Returns the device status of
// the second creation (vt_win32_nvdev.h). Library start-up, once per start of the environment.
std::uint32_t VT_EEPROM_Initialize();
// Erases the whole device to 0xFF. Driver status; VT_BLOCKDEV_STATUS_OUT_OF_RANGE for a device
// number other than 0 or 1.
std::uint32_t VT_EEPROM_Erase(std::uint32_t device);
// Writes count bytes of source at offset. Driver status; VT_BLOCKDEV_STATUS_OUT_OF_RANGE (nothing
// changed) when offset + count exceeds the device, for no source, or another device number.
std::uint32_t VT_EEPROM_Write(std::uint32_t device, std::uint32_t offset, const void* source,
                              std::uint32_t count);
// Copies count bytes from offset into destination (count bytes). 0, or
// VT_BLOCKDEV_STATUS_OUT_OF_RANGE (nothing copied) as for the write.
std::uint32_t VT_EEPROM_Read(std::uint32_t device, std::uint32_t offset, void* destination,
                             std::uint32_t count);
// The device's last create, erase or write status as driver status.
std::uint32_t VT_EEPROM_Status(std::uint32_t device);
// 65,536 bytes / 512 bytes; 0 for another device number.
std::uint32_t VT_EEPROM_GetSize(std::uint32_t device);
std::uint32_t VT_EEPROM_GetPageSize(std::uint32_t device);
// 2.
std::uint32_t VT_EEPROM_GetNumOfDevices();

// The driver table: read, write, write again, empty, status, class 1, kind "eeprom".
extern const VtBlockDevDriver VT_EEPROM_Driver;
