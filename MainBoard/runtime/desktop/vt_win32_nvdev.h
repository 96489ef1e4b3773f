// File-backed non-volatile devices of the desktop port: a RAM image of fixed size, loaded from a
// file beside the program when the device is created and written through to that file on every
// change, so the file is up to date after every successful write or erase. EEPROM and NVRAM of
// the runtime library sit on top of it.
//
// File of a device: "<program folder>/<program name>[_<device name>]_<instance>.<kind>", the
// instance in three digits: the device "_Main" of kind "eeprom" of instance 0 of the program
// "Corvane_Demo" is "Corvane_Demo__Main_000.eeprom". A file of at least the device's size is
// loaded (a longer one is used from its start and left as it is); a missing or shorter file is
// replaced by one full of 0xFF.
//
// Every change reaches the file through a temporary file beside it that is renamed over it: the
// file's other bytes are kept, the changed range is taken from the image. A crash leaves either
// the old or the new file, never a part of one. A device marked write-protected reads its file at
// creation and never writes or removes it.
//
// Devices live in a table of 1024 slots addressed by handles 1..1024 (0 is never given out). An
// operation on a handle whose slot is empty ends the process with VT_WIN32_EXIT_ERROR_RUNTIME.
// The facility takes no lock: a caller that shares a device between tasks serialises its calls.
// File access runs as a blocking call, so a task gives up the run token meanwhile.
#pragma once

#include <cstdint>

// Device status: the result of create, erase and write, kept by the device.
inline constexpr std::uint32_t VT_WIN32_NVDEV_STATUS_DONE = 0;
inline constexpr std::uint32_t VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE = 1;  // offset + count > size
inline constexpr std::uint32_t VT_WIN32_NVDEV_STATUS_NOT_UPDATABLE =
    4;  // file not openable/readable
inline constexpr std::uint32_t VT_WIN32_NVDEV_STATUS_WRITE_FAILED = 5;  // file not created/written

inline constexpr std::uint32_t VT_WIN32_NVDEV_SLOT_COUNT = 1024;

// What create needs of a file-backed device.
struct VtNvDeviceDescriptor {
    const char* device_name;             // may be none: then the name has no device part
    const char* kind;                    // the file's extension, without the dot
    std::uint32_t file_write_protected;  // non-zero: the file is read at creation, never written
};

// Empties the slot table (devices left over from an earlier start are freed). Returns 0. Start-up
// thread, before the kernel runs (the environment's start).
std::uint32_t VT_WIN32_NVDEV_InitializeModule();
// Frees every device and empties its slot (the environment's stop). Files stay as they are.
void VT_WIN32_NVDEV_FinalizeModule();
// When no device exists yet: every device created from now on is RAM-only (no file is read or
// written); returns true. Otherwise false and nothing changes. Start-up.
bool VT_WIN32_NVDEV_RestrictUseToRAM_i();

// Creates a device of size bytes in the first free slot and stores its handle through handle (may
// be none). A RAM-only device (ram_only non-zero, or RAM use restricted) starts full of 0xFF. A
// file-backed device needs a descriptor with a kind; it loads its file or, when the file is
// missing or shorter than size, fills the image with 0xFF and replaces the file with it. Returns
// the device status (kept by the device). A full table, a file-backed device without descriptor
// or kind, or an image that cannot be allocated end the process with VT_WIN32_EXIT_ERROR_RUNTIME.
std::uint32_t VT_WIN32_NVDEV_Create(std::uint32_t* handle, std::uint32_t ram_only,
                                    std::uint32_t size, const VtNvDeviceDescriptor* descriptor);
// Frees the device and empties its slot (its file stays). Returns 0.
std::uint32_t VT_WIN32_NVDEV_Dispose(std::uint32_t handle);
// Fills image bytes [start, end) with 0xFF (nothing when start >= end) and writes that range
// through to the file (not for RAM-only or write-protected devices). Returns and keeps the device
// status; an end beyond the size gives VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE and changes nothing,
// not even the kept status.
std::uint32_t VT_WIN32_NVDEV_Erase(std::uint32_t handle, std::uint32_t start, std::uint32_t end);
// Erase from 0 to the size.
std::uint32_t VT_WIN32_NVDEV_EraseAll(std::uint32_t handle);
// Copies count bytes from source into the image at offset and writes them through to the file at
// the same offset (not for RAM-only or write-protected devices). Returns and keeps the device
// status; offset + count beyond the size, or no source for a count above 0, gives
// VT_WIN32_NVDEV_STATUS_OUT_OF_RANGE and changes nothing, not even the kept status. A file error
// leaves the image changed.
std::uint32_t VT_WIN32_NVDEV_Write(std::uint32_t handle, std::uint32_t offset, std::uint32_t count,
                                   const void* source);
// Copies count bytes of the image from offset into destination, which holds count bytes. Returns
// 0, or 1 when offset + count exceeds the size or there is no destination for a count above 0
// (nothing copied). The kept status is not touched.
std::uint32_t VT_WIN32_NVDEV_Read(std::uint32_t handle, std::uint32_t offset, std::uint32_t count,
                                  void* destination);
// The status of the last create, erase or in-range write.
std::uint32_t VT_WIN32_NVDEV_GetStatus(std::uint32_t handle);
// Block-device driver status of a device status: 0 -> 0, 1 -> 5, 2 -> 1, 3 -> 2, 4 -> 3, any
// other -> 4. Pure.
std::uint32_t VT_WIN32_NVDEV_ConvertToIBlockDevDrvStatus(std::uint32_t status);

// Test back doors. The device's file path (empty for a RAM-only device).
const char* VT_WIN32_NVDEV_GetFileName_i(std::uint32_t handle);
// Frees every device and lifts the RAM-only restriction.
void VT_WIN32_NVDEV_ResetForTest_i();
