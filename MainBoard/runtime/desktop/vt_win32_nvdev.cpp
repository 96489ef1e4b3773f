/*
 * Simulates non-volatile devices as in-memory byte images kept in a fixed table of slots. A device
 * may be mirrored to a file named after the program, the device and the instance. Create takes the
 * lowest free slot and returns handle slot + 1. It fills the image from the file, or erases it to
 * 0xFF and writes the erased range out. Write changes the image and then writes that range through
 * by merging it into the file's current bytes and replacing the file; Read serves from the image
 * only. File access runs inside RTOS_OSAL_WIN32_BlockingCall, and a bad handle or exhausted memory
 * or slots ends the process through Fatal.
 */
#include "vt_win32_nvdev.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "plat_file.h"
#include "rtos_osal_win32.h"
#include "vt_win32_exit.h"
#include "vt_win32_main.h"
#include "vt_win32_stdio.h"

namespace {

// The fill value of EraseRange; a new device without a loadable file reads back as all
// kErasedByte.
constexpr std::uint8_t kErasedByte = 0xFF;

// One row of the device-status to driver-status table.
struct DriverStatusRow {
    std::uint32_t device_status;
    std::uint32_t driver_status;
};

// Matched exactly. Any other status, for example 7, maps to kOtherDriverStatus.
constexpr DriverStatusRow kDriverStatuses[] = {
    {.device_status = VT_WIN32_NVDEV_STATUS_DONE, .driver_status = 0},
    {.device_status = VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE, .driver_status = 5},
    {.device_status = 2, .driver_status = 1},
    {.device_status = 3, .driver_status = 2},
    {.device_status = VT_WIN32_NVDEV_STATUS_NOT_UPDATABLE, .driver_status = 3},
    {.device_status = VT_WIN32_NVDEV_STATUS_WRITE_FAILED, .driver_status = 4},
};
constexpr std::uint32_t kOtherDriverStatus = 4;

}  // namespace

struct VtNvDevice {
    // True when the device was created RAM-only or while the module was restricted to RAM;
    // WriteThrough then never touches a file.
    bool ram_only;
    std::uint32_t size;
    std::string file_name;  // empty for a RAM-only device
    // Suppresses write-through but not loading, so the file's bytes are still read in.
    bool file_write_protected;
    // Always size bytes, because LoadImage replaces it only with a vector read in full.
    std::vector<std::uint8_t> image;
    // Result of the last Create, Write or erase; Read leaves it unchanged.
    std::uint32_t status;
};

namespace {

// Handle h refers to g_slots[h - 1], so 0 is never a handle.
std::array<std::unique_ptr<VtNvDevice>, VT_WIN32_NVDEV_SLOT_COUNT> g_slots;
// Set only while no slot is in use, and cleared only by ResetForTest_i.
bool g_restricted_to_ram = false;

VtNvDevice& DeviceOf(std::uint32_t handle);
[[noreturn]] void Fatal(const std::string& what);
std::uint32_t TakeFreeSlot();
bool InRange(std::uint32_t size, std::uint32_t offset, std::uint32_t count);
std::string FileNameOf(const VtNvDeviceDescriptor& descriptor);
bool LoadImage(VtNvDevice& device);
std::uint32_t WriteThrough(const VtNvDevice& device, std::uint32_t offset, std::uint32_t count);
std::uint32_t EraseRange(VtNvDevice& device, std::uint32_t start, std::uint32_t end);

}  // namespace

// Drops any devices left over; a restriction to RAM stays in force.
std::uint32_t VT_WIN32_NVDEV_InitializeModule() {
    VT_WIN32_NVDEV_FinalizeModule();
    return 0;
}

void VT_WIN32_NVDEV_FinalizeModule() {
    for (std::unique_ptr<VtNvDevice>& slot : g_slots) {
        slot.reset();
    }
}

// Fails once any device exists, so the restriction applies only to devices created after it and a
// device never changes kind.
bool VT_WIN32_NVDEV_RestrictUseToRAM_i() {
    const bool any_device = std::any_of(g_slots.begin(), g_slots.end(),
                                        [](const auto& slot) { return slot != nullptr; });
    if (any_device) {
        return false;
    }
    g_restricted_to_ram = true;
    return true;
}

std::uint32_t VT_WIN32_NVDEV_Create(std::uint32_t* handle, std::uint32_t ram_only,
                                    std::uint32_t size, const VtNvDeviceDescriptor* descriptor) {
    const bool in_ram = g_restricted_to_ram || ram_only != 0;
    // The descriptor is checked only when a file will be used.
    if (!in_ram && (descriptor == nullptr || descriptor->kind == nullptr)) {
        Fatal("a file-backed non-volatile device needs a descriptor with a kind");
    }
    const std::uint32_t slot = TakeFreeSlot();
    // The nothrow new sends exhaustion to Fatal instead of an exception.
    auto device = std::unique_ptr<VtNvDevice>(new (std::nothrow) VtNvDevice{});
    if (device == nullptr) {
        Fatal("no memory for a non-volatile device");
    }
    device->ram_only = in_ram;
    if (!in_ram) {
        device->file_name = FileNameOf(*descriptor);
        device->file_write_protected = descriptor->file_write_protected != 0;
    }
    device->size = size;
    try {
        device->image.assign(size, 0);
    } catch (const std::bad_alloc&) {
        Fatal("no memory for the image of a non-volatile device of " + std::to_string(size) +
              " bytes");
    }
    VtNvDevice& created = *device;
    g_slots[slot] = std::move(device);
    const std::uint32_t new_handle = slot + 1;
    if (handle != nullptr) {
        *handle = new_handle;
    }
    // A RAM-only device, or a file that is missing or shorter than size, gets an erased image. For
    // a writable file device, that erase also writes the whole range out and creates or completes
    // the file. A successful load writes nothing.
    if (created.ram_only || !LoadImage(created)) {
        return EraseRange(created, 0, size);
    }
    created.status = VT_WIN32_NVDEV_STATUS_DONE;
    return created.status;
}

// DeviceOf ends the process on a bad handle before the slot is freed; the device's file stays on
// disk.
std::uint32_t VT_WIN32_NVDEV_Dispose(std::uint32_t handle) {
    DeviceOf(handle);
    g_slots[handle - 1].reset();
    return 0;
}

// Only end is checked against size. A start at or past end erases nothing and reports DONE; for
// example, start 10 and end 4.
std::uint32_t VT_WIN32_NVDEV_Erase(std::uint32_t handle, std::uint32_t start, std::uint32_t end) {
    VtNvDevice& device = DeviceOf(handle);
    if (end > device.size) {
        return VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE;
    }
    return EraseRange(device, start, end);
}

std::uint32_t VT_WIN32_NVDEV_EraseAll(std::uint32_t handle) {
    VtNvDevice& device = DeviceOf(handle);
    return EraseRange(device, 0, device.size);
}

std::uint32_t VT_WIN32_NVDEV_Write(std::uint32_t handle, std::uint32_t offset, std::uint32_t count,
                                   const void* source) {
    VtNvDevice& device = DeviceOf(handle);
    // A null source is accepted only with count 0.
    if (!InRange(device.size, offset, count) || (source == nullptr && count > 0)) {
        return VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    std::copy(bytes, bytes + count, device.image.begin() + offset);
    // A write-protected device reports DONE although its file is not written.
    device.status = WriteThrough(device, offset, count);
    return device.status;
}

std::uint32_t VT_WIN32_NVDEV_Read(std::uint32_t handle, std::uint32_t offset, std::uint32_t count,
                                  void* destination) {
    const VtNvDevice& device = DeviceOf(handle);
    if (!InRange(device.size, offset, count) || (destination == nullptr && count > 0)) {
        return VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE;
    }
    // The file is never reread, so changes made to it outside are not seen.
    std::copy(device.image.begin() + offset, device.image.begin() + offset + count,
              static_cast<std::uint8_t*>(destination));
    return VT_WIN32_NVDEV_STATUS_DONE;
}

std::uint32_t VT_WIN32_NVDEV_GetStatus(std::uint32_t handle) {
    return DeviceOf(handle).status;
}

// Device statuses 2 and 3 map to 1 and 2 as listed.
std::uint32_t VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(std::uint32_t status) {
    for (const DriverStatusRow& row : kDriverStatuses) {
        if (row.device_status == status) {
            return row.driver_status;
        }
    }
    return kOtherDriverStatus;
}

// Empty for a RAM-only device.
const char* VT_WIN32_NVDEV_GetFileName_i(std::uint32_t handle) {
    return DeviceOf(handle).file_name.c_str();
}

void VT_WIN32_NVDEV_ResetForTest_i() {
    VT_WIN32_NVDEV_FinalizeModule();
    g_restricted_to_ram = false;
}

namespace {

// Rejects 0, a handle past the table, and an empty slot; on a bad handle it never returns.
VtNvDevice& DeviceOf(std::uint32_t handle) {
    if (handle == 0 || handle > VT_WIN32_NVDEV_SLOT_COUNT || g_slots[handle - 1] == nullptr) {
        Fatal("non-volatile device handle " + std::to_string(handle) + " is not in use");
    }
    return *g_slots[handle - 1];
}

// Declared [[noreturn]]; VT_WIN32_Exit is what ends the process here.
void Fatal(const std::string& what) {
    VT_WIN32_STDOUT_PutString(("\r\nVT_WIN32_NVDEV: " + what + "\r\n").c_str());
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

std::uint32_t TakeFreeSlot() {
    for (std::uint32_t slot = 0; slot < VT_WIN32_NVDEV_SLOT_COUNT; ++slot) {
        if (g_slots[slot] == nullptr) {
            return slot;
        }
    }
    Fatal("all 1024 non-volatile device slots are in use");
}

// 64 bits: offset + count must not wrap to a small sum.
bool InRange(std::uint32_t size, std::uint32_t offset, std::uint32_t count) {
    // For example, offset 0xFFFFFFF0 with count 0x20 would wrap to 0x10 in 32 bits and pass the
    // check.
    return std::uint64_t{offset} + count <= size;
}

// An empty program folder (paths not set) leaves the file in the working directory rather than
// at the root of the file system.
std::string FileNameOf(const VtNvDeviceDescriptor& descriptor) {
    // Example: folder "/opt/sim", stem "vt", device "eeprom", instance 3 and kind "bin" give
    // "/opt/sim/vt_eeprom_003.bin".
    const std::string folder = VT_WIN32_MAIN_GetExePath();
    std::string name = folder.empty() ? std::string() : folder + "/";
    name += VT_WIN32_MAIN_GetExeFileNameWithoutExtension();
    if (descriptor.device_name != nullptr) {
        name += std::string("_") + descriptor.device_name;
    }
    // Instance % 1000 keeps "_ddd." plus its terminator inside the 8 bytes.
    std::array<char, 8> instance{};
    std::snprintf(instance.data(), instance.size(), "_%03zu.",
                  VT_WIN32_MAIN_GetInstanceId() % 1000);
    return name + instance.data() + descriptor.kind;
}

// True when the file yielded the whole image; the image is untouched otherwise.
bool LoadImage(VtNvDevice& device) {
    // A longer file gives only its first size bytes and still loads. A shorter file reads too
    // little, returns false and leaves the image as it was.
    return RTOS_OSAL_WIN32_BlockingCall([&device] {
        std::FILE* file = std::fopen(device.file_name.c_str(), "rb");
        if (file == nullptr) {
            return false;
        }
        std::vector<std::uint8_t> bytes(device.size);
        const bool loaded = std::fseek(file, 0, SEEK_SET) == 0 &&
                            std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
        std::fclose(file);
        if (loaded) {
            device.image = std::move(bytes);
        }
        return loaded;
    });
}

// The whole content of an open file.
bool ReadAll(std::FILE* file, std::vector<std::uint8_t>& content) {
    // A short read ends the loop. The result is true only when the stream shows no error, so plain
    // end of file counts as success.
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        content.insert(content.end(), chunk.begin(), chunk.begin() + got);
        if (got < chunk.size()) {
            return std::ferror(file) == 0;
        }
    }
}

// The file's content with image bytes [offset, offset + count) put in: the file's other bytes
// stay (both EEPROM devices share one file), a missing or shorter file is completed from the
// image. Status 4 when the existing file cannot be opened for update or read.
std::uint32_t MergedContent(const VtNvDevice& device, std::uint32_t offset, std::uint32_t count,
                            std::vector<std::uint8_t>& content) {
    // "r+b" opens only an existing file. ENOENT means the file is new and its content starts
    // empty; any other open error reports NOT_UPDATABLE.
    std::FILE* file = std::fopen(device.file_name.c_str(), "r+b");
    if (file == nullptr && errno != ENOENT) {
        return VT_WIN32_NVDEV_STATUS_NOT_UPDATABLE;
    }
    if (file != nullptr) {
        const bool read = ReadAll(file, content);
        std::fclose(file);
        if (!read) {
            return VT_WIN32_NVDEV_STATUS_NOT_UPDATABLE;
        }
    }
    // Example: a 100-byte file with a 256-byte image takes bytes 100..255 from the image. A file
    // longer than the image keeps its extra bytes.
    if (content.size() < device.image.size()) {
        content.insert(content.end(), device.image.begin() + content.size(), device.image.end());
    }
    std::copy(device.image.begin() + offset, device.image.begin() + offset + count,
              content.begin() + offset);
    return VT_WIN32_NVDEV_STATUS_DONE;
}

// Writes image bytes [offset, offset + count) to the file through a temporary file. RAM-only
// and write-protected devices: nothing, status 0.
std::uint32_t WriteThrough(const VtNvDevice& device, std::uint32_t offset, std::uint32_t count) {
    // A count of 0 never touches the file.
    if (device.ram_only || device.file_write_protected || count == 0) {
        return VT_WIN32_NVDEV_STATUS_DONE;
    }
    // Returns the merge status when the merge fails, otherwise the outcome of replacing the file.
    return RTOS_OSAL_WIN32_BlockingCall([&device, offset, count] {
        std::vector<std::uint8_t> content;
        const std::uint32_t merged = MergedContent(device, offset, count, content);
        if (merged != VT_WIN32_NVDEV_STATUS_DONE) {
            return merged;
        }
        return plat::ReplaceFileContents(device.file_name, content.data(), content.size())
                   ? VT_WIN32_NVDEV_STATUS_DONE
                   : VT_WIN32_NVDEV_STATUS_WRITE_FAILED;
    });
}

// end <= size. The file is never removed first: until the replacement is renamed over it, the
// old file stays complete.
std::uint32_t EraseRange(VtNvDevice& device, std::uint32_t start, std::uint32_t end) {
    // Only a non-empty range is filled and written through.
    if (start < end) {
        std::fill(device.image.begin() + start, device.image.begin() + end, kErasedByte);
    }
    device.status =
        start < end ? WriteThrough(device, start, end - start) : VT_WIN32_NVDEV_STATUS_DONE;
    return device.status;
}

}  // namespace
