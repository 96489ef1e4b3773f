/*
 * Exposes two fixed-size EEPROM devices through a block-device driver table. Each device is backed
 * by a non-volatile device handle that VT_EEPROM_Initialize creates and stores in g_handles by
 * device number. Every access checks the device number, forwards the request to that handle and
 * converts the non-volatile status into a block-device status; reads are the exception and map any
 * failure to out of range.
 */
#include "vt_eeprom.h"

#include <array>
#include <iterator>

#include "vt_win32_nvdev.h"

namespace {

constexpr char kKind[] = "eeprom";

struct VtEepromDeviceRow {
    std::uint32_t size;
    std::uint32_t page_size;
    const char* device_name;
};

// Rows are indexed by device number; they give the sizes used at creation and reported by the size
// queries.
constexpr VtEepromDeviceRow VtEepromDeviceTable[] = {
    {.size = 65536, .page_size = 512, .device_name = "_Main"},
    {.size = 65536, .page_size = 512, .device_name = "_Main"},
};
static_assert(std::size(VtEepromDeviceTable) == VT_EEPROM_DEVICE_COUNT);

std::array<std::uint32_t, VT_EEPROM_DEVICE_COUNT> g_handles{};  // 0 until created

bool IsDevice(std::uint32_t device) {
    return device < VT_EEPROM_DEVICE_COUNT;
}

}  // namespace

// write_again reuses the plain write, so a repeated write takes the same path as a first write.
const VtBlockDevDriver VT_EEPROM_Driver = {
    .read = VT_EEPROM_Read,
    .write = VT_EEPROM_Write,
    .write_again = VT_EEPROM_Write,
    .reserved = nullptr,
    .status = VT_EEPROM_Status,
    .device_class = VT_BLOCKDEV_CLASS_EEPROM,
    .kind = kKind,
};

std::uint32_t VT_EEPROM_Initialize() {
    // Each creation overwrites status, so a failure of device 0 is hidden when device 1 is created
    // successfully.
    std::uint32_t status = VT_WIN32_NVDEV_STATUS_DONE;
    for (std::uint32_t device = 0; device < VT_EEPROM_DEVICE_COUNT; ++device) {
        const VtNvDeviceDescriptor descriptor = {
            .device_name = VtEepromDeviceTable[device].device_name,
            .kind = kKind,
            .file_write_protected = 0,
        };
        status = VT_WIN32_NVDEV_Create(&g_handles[device], 0, VtEepromDeviceTable[device].size,
                                       &descriptor);
    }
    return status;
}

std::uint32_t VT_EEPROM_Erase(std::uint32_t device) {
    if (!IsDevice(device)) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(VT_WIN32_NVDEV_EraseAll(g_handles[device]));
}

std::uint32_t VT_EEPROM_Write(std::uint32_t device, std::uint32_t offset, const void* source,
                              std::uint32_t count) {
    if (!IsDevice(device)) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(
        VT_WIN32_NVDEV_Write(g_handles[device], offset, count, source));
}

std::uint32_t VT_EEPROM_Read(std::uint32_t device, std::uint32_t offset, void* destination,
                             std::uint32_t count) {
    if (!IsDevice(device) ||
        VT_WIN32_NVDEV_Read(g_handles[device], offset, count, destination) != 0) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_BLOCKDEV_STATUS_OK;
}

std::uint32_t VT_EEPROM_Status(std::uint32_t device) {
    if (!IsDevice(device)) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(VT_WIN32_NVDEV_GetStatus(g_handles[device]));
}

std::uint32_t VT_EEPROM_GetSize(std::uint32_t device) {
    return IsDevice(device) ? VtEepromDeviceTable[device].size : 0;
}

std::uint32_t VT_EEPROM_GetPageSize(std::uint32_t device) {
    return IsDevice(device) ? VtEepromDeviceTable[device].page_size : 0;
}

std::uint32_t VT_EEPROM_GetNumOfDevices() {
    return VT_EEPROM_DEVICE_COUNT;
}
