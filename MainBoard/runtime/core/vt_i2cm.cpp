/*
 * Answers every I2C master call with no bus behind it. The three initialisers report success, and
 * each read and write of the hardware, software and default bus passes only the device number and
 * the received pointer to AnswerWithoutTransfer. Buffers and counts are never touched, and device
 * numbers 0 and 1 are the only ones that succeed.
 */
#include "vt_i2cm.h"

#include <iterator>

namespace {

// Binds a device number to its bus address; kDevices is indexed by device, so each entry's device
// must equal its position.
struct I2cDevice {
    std::uint32_t device;
    std::uint8_t address;
};

constexpr I2cDevice kDevices[] = {
    {.device = 0, .address = 6},
    {.device = 1, .address = 4},
};
// Backs the direct indexing in VT_I2CM_GetDeviceAddress and the bound check in
// AnswerWithoutTransfer; any change to the table's size or order stops the build here.
static_assert(std::size(kDevices) == 2 && kDevices[0].device == 0 && kDevices[1].device == 1);

// The one body of every transfer: there is no bus to transfer on.
std::uint32_t AnswerWithoutTransfer(std::uint32_t device, std::uint32_t* received);

}  // namespace

// With nothing to set up, calling the initialisers repeatedly or in any order has no effect.
std::uint32_t VT_I2CM_Initialize() {
    return VT_I2CM_RESULT_OK;
}

std::uint32_t VT_I2CM_HARD_Initialize() {
    return VT_I2CM_RESULT_OK;
}

std::uint32_t VT_I2CM_SOFT_Initialize() {
    return VT_I2CM_RESULT_OK;
}

std::uint8_t VT_I2CM_GetDeviceAddress(std::uint32_t device) {
    // Device numbers from 2 up give 0 instead of reading past the table.
    return device < std::size(kDevices) ? kDevices[device].address : 0;
}

std::uint32_t VT_I2CM_HARD_Read(std::uint32_t device, std::uint8_t*, std::uint32_t) {
    return AnswerWithoutTransfer(device, nullptr);
}

std::uint32_t VT_I2CM_HARD_ReadAutoSize(std::uint32_t device, std::uint8_t*, std::uint32_t,
                                        std::uint32_t* received) {
    return AnswerWithoutTransfer(device, received);
}

std::uint32_t VT_I2CM_HARD_Write(std::uint32_t device, const std::uint8_t*, std::uint32_t) {
    return AnswerWithoutTransfer(device, nullptr);
}

std::uint32_t VT_I2CM_SOFT_Read(std::uint32_t device, std::uint8_t*, std::uint32_t) {
    return AnswerWithoutTransfer(device, nullptr);
}

std::uint32_t VT_I2CM_SOFT_ReadAutoSize(std::uint32_t device, std::uint8_t*, std::uint32_t,
                                        std::uint32_t* received) {
    return AnswerWithoutTransfer(device, received);
}

std::uint32_t VT_I2CM_SOFT_Write(std::uint32_t device, const std::uint8_t*, std::uint32_t) {
    return AnswerWithoutTransfer(device, nullptr);
}

std::uint32_t VT_I2CM_Read(std::uint32_t device, std::uint8_t*, std::uint32_t) {
    return AnswerWithoutTransfer(device, nullptr);
}

std::uint32_t VT_I2CM_ReadAutoSize(std::uint32_t device, std::uint8_t*, std::uint32_t,
                                   std::uint32_t* received) {
    return AnswerWithoutTransfer(device, received);
}

std::uint32_t VT_I2CM_Write(std::uint32_t device, const std::uint8_t*, std::uint32_t) {
    return AnswerWithoutTransfer(device, nullptr);
}

namespace {

std::uint32_t AnswerWithoutTransfer(std::uint32_t device, std::uint32_t* received) {
    // The count is zeroed before the device check, so an auto-size caller sees 0 received even for
    // an unknown device; plain reads and writes pass null and skip this.
    if (received != nullptr) {
        *received = 0;
    }
    return device < std::size(kDevices) ? VT_I2CM_RESULT_OK : VT_I2CM_RESULT_NO_DEVICE;
}

}  // namespace
