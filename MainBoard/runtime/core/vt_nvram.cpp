/*
 * Backs the single NVRAM device with one file-backed device of the desktop port, which
 * VT_NVRAM_Initialize creates and stores in g_handle. Each other operation checks the device
 * number against VT_NVRAM_DEVICE_COUNT and passes g_handle to the desktop device; erase, write and
 * status translate its result into a block-device status. The driver table gives block-device
 * callers read, write and status. Initialize must run before any other call, because the others
 * use g_handle as it stands.
 */
#include "vt_nvram.h"

#include <iterator>

#include "vt_win32_nvdev.h"

namespace {

constexpr char kKind[] = "nvram";

// One row per device number. The static_assert below keeps the table length equal to
// VT_NVRAM_DEVICE_COUNT.
struct VtNvramDeviceRow {
    std::uint32_t size;
    const char* device_name;
};

constexpr VtNvramDeviceRow VtNvramDeviceTable[] = {
    {.size = 32, .device_name = "_RTC"},
};
static_assert(std::size(VtNvramDeviceTable) == VT_NVRAM_DEVICE_COUNT);

std::uint32_t g_handle = 0;  // 0 until created

bool IsDevice(std::uint32_t device) {
    return device < VT_NVRAM_DEVICE_COUNT;
}

}  // namespace

const VtBlockDevDriver VT_NVRAM_Driver = {
    .read = VT_NVRAM_Read,
    .write = VT_NVRAM_Write,
    .write_again = VT_NVRAM_Write,
    .reserved = nullptr,
    .status = VT_NVRAM_Status,
    .device_class = VT_BLOCKDEV_CLASS_NVRAM,
    .kind = kKind,
};

std::uint32_t VT_NVRAM_Initialize() {
    const VtNvDeviceDescriptor descriptor = {
        .device_name = VtNvramDeviceTable[0].device_name,
        .kind = kKind,
        .file_write_protected = 0,
    };
    // Only row 0 is created, which matches the single-device count. The created handle lands in
    // g_handle, and every later call passes it on.
    return VT_WIN32_NVDEV_Create(&g_handle, 0, VtNvramDeviceTable[0].size, &descriptor);
}

std::uint32_t VT_NVRAM_Erase(std::uint32_t device) {
    if (!IsDevice(device)) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(VT_WIN32_NVDEV_EraseAll(g_handle));
}

std::uint32_t VT_NVRAM_Write(std::uint32_t device, std::uint32_t offset, const void* source,
                             std::uint32_t count) {
    if (!IsDevice(device)) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(
        VT_WIN32_NVDEV_Write(g_handle, offset, count, source));
}

std::uint32_t VT_NVRAM_Read(std::uint32_t device, std::uint32_t offset, void* destination,
                            std::uint32_t count) {
    // Unlike erase, write and status, the read result is not converted. Any non-zero result from
    // the desktop read is reported as out of range.
    if (!IsDevice(device) || VT_WIN32_NVDEV_Read(g_handle, offset, count, destination) != 0) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_BLOCKDEV_STATUS_OK;
}

std::uint32_t VT_NVRAM_Status(std::uint32_t device) {
    if (!IsDevice(device)) {
        return VT_BLOCKDEV_STATUS_OUT_OF_RANGE;
    }
    return VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(VT_WIN32_NVDEV_GetStatus(g_handle));
}

std::uint32_t VT_NVRAM_GetSize(std::uint32_t device) {
    // Device 0 gives 32 from the table. Any other number gives 0 instead of indexing past the
    // table.
    return IsDevice(device) ? VtNvramDeviceTable[device].size : 0;
}

std::uint32_t VT_NVRAM_GetNumOfDevices() {
    return VT_NVRAM_DEVICE_COUNT;
}
