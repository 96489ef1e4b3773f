// The NVRAM of the runtime library: one device "_RTC" of 32 bytes on a file-backed non-volatile
// device of the desktop port (vt_win32_nvdev.h), kind "nvram". Results are block-device driver
// statuses (vt_blockdev.h). No lock is taken, as for the EEPROM. A call before VT_NVRAM_Initialize
// ends the process (no device behind it).
#pragma once

#include <cstdint>

#include "vt_blockdev.h"

inline constexpr std::uint32_t VT_NVRAM_DEVICE_COUNT = 1;

// Creates NVRAM device 0 (file-backed, not write-protected). Returns the device status of the
// creation (vt_win32_nvdev.h). Library start-up, once per start of the environment.
std::uint32_t VT_NVRAM_Initialize();
// As the EEPROM functions of the same names, for device 0.
std::uint32_t VT_NVRAM_Erase(std::uint32_t device);
std::uint32_t VT_NVRAM_Write(std::uint32_t device, std::uint32_t offset, const void* source,
                             std::uint32_t count);
std::uint32_t VT_NVRAM_Read(std::uint32_t device, std::uint32_t offset, void* destination,
                            std::uint32_t count);
std::uint32_t VT_NVRAM_Status(std::uint32_t device);
// 32 bytes; 0 for another device number.
std::uint32_t VT_NVRAM_GetSize(std::uint32_t device);
// 1.
std::uint32_t VT_NVRAM_GetNumOfDevices();

// The driver table: read, write, write again, empty, status, class 2, kind "nvram".
extern const VtBlockDevDriver VT_NVRAM_Driver;
