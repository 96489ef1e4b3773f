// The I2C master. The desktop has no I2C bus: the transfer functions of the hardware bus, the
// software bus and the default bus only answer, with nothing transferred. Two devices exist:
// device 0 at address 6 and device 1 at address 4.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t VT_I2CM_RESULT_OK = 0;
inline constexpr std::uint32_t VT_I2CM_RESULT_NO_DEVICE = 4;

// Return 0.
std::uint32_t VT_I2CM_Initialize();
std::uint32_t VT_I2CM_HARD_Initialize();
std::uint32_t VT_I2CM_SOFT_Initialize();

// The bus address of device 0 or 1; 0 for any other device.
std::uint8_t VT_I2CM_GetDeviceAddress(std::uint32_t device);

// Transfers: VT_I2CM_RESULT_OK for device 0 or 1, VT_I2CM_RESULT_NO_DEVICE for any other. The
// buffer (count bytes) is neither read nor written; a read with automatic size stores 0 through
// received (none is accepted). Any thread.
std::uint32_t VT_I2CM_HARD_Read(std::uint32_t device, std::uint8_t* buffer, std::uint32_t count);
std::uint32_t VT_I2CM_HARD_ReadAutoSize(std::uint32_t device, std::uint8_t* buffer,
                                        std::uint32_t buffer_size, std::uint32_t* received);
std::uint32_t VT_I2CM_HARD_Write(std::uint32_t device, const std::uint8_t* buffer,
                                 std::uint32_t count);
std::uint32_t VT_I2CM_SOFT_Read(std::uint32_t device, std::uint8_t* buffer, std::uint32_t count);
std::uint32_t VT_I2CM_SOFT_ReadAutoSize(std::uint32_t device, std::uint8_t* buffer,
                                        std::uint32_t buffer_size, std::uint32_t* received);
std::uint32_t VT_I2CM_SOFT_Write(std::uint32_t device, const std::uint8_t* buffer,
                                 std::uint32_t count);
std::uint32_t VT_I2CM_Read(std::uint32_t device, std::uint8_t* buffer, std::uint32_t count);
std::uint32_t VT_I2CM_ReadAutoSize(std::uint32_t device, std::uint8_t* buffer,
                                   std::uint32_t buffer_size, std::uint32_t* received);
std::uint32_t VT_I2CM_Write(std::uint32_t device, const std::uint8_t* buffer, std::uint32_t count);
