// The table of storage volumes: one entry (volume 0) with its name, type, drive letter, size and
// presence, and two installed callbacks through which the volume's sectors are read and written.
// Any other volume index is answered as documented and changes nothing. No lock is taken: the
// table is set up by the task that owns the volume.
#pragma once

#include <cstdint>

inline constexpr std::int32_t VT_FILESYSTEM_VOLUME_COUNT = 1;
inline constexpr std::uint32_t VT_FILESYSTEM_NAME_LENGTH = 15;  // characters kept of a name

// Read sector_count sectors from first_sector on into buffer, which holds sector_count x bytes
// per sector bytes; write them from buffer. The result is the callback's own and is handed back
// unchanged.
using VtVolumeReadSectorsCallback = std::int32_t (*)(void* buffer, std::uint32_t first_sector,
                                                     std::uint32_t sector_count);
using VtVolumeWriteSectorsCallback = std::int32_t (*)(const void* buffer,
                                                      std::uint32_t first_sector,
                                                      std::uint32_t sector_count);

// Resets volume 0 (empty name, type and type index -1, not present, letter 0, no size, not
// visible for the USB device) and removes both callbacks. Returns 0.
std::int32_t VT_FileSystem_Initialize();
// Sets volume 0's name (the first 15 characters; none gives an empty name), letter, type, type
// index and visible-for-USB-device flag; presence and size stay. Other indexes: nothing.
void VT_FileSystem_SetVolumeEntry(std::int32_t index, const char* name, char letter,
                                  std::int32_t type, std::int32_t type_index,
                                  bool visible_for_usb_device);
// The volume's name (empty until set); none for another index.
const char* VT_FileSystem_GetVolumeNameByVolumeIndex(std::int32_t index);
// The name of the volume whose type and type index both match; none when none does.
const char* VT_FileSystem_GetVolumeNameByVolumeTypeIndex(std::int32_t type,
                                                         std::int32_t type_index);
// The name / index of the volume with this letter; none / -1 when none has it.
const char* VT_FileSystem_GetVolumeNameByVolumeLetter(char letter);
std::int32_t VT_FileSystem_GetVolumeIndexByVolumeLetter(char letter);
// Presence of the volume; Set stores it and returns it. Other indexes: false.
bool VT_FileSystem_CheckVolumePresentByVolumeIndex(std::int32_t index);
bool VT_FileSystem_SetVolumePresentByVolumeIndex(std::int32_t index, bool present);
// Whether the volume is offered to a USB host. Other indexes: false.
bool VT_FileSystem_CheckVolumeVisibleForUsbdByVolumeIndex(std::int32_t index);
// Reads (into the caller's two values; none is skipped) or writes the number of sectors and the
// bytes per sector. True for volume 0; false for another index, with nothing read or written.
bool VT_FileSystem_GetVolumeInfoByVolumeIndex(std::int32_t index, std::uint32_t* sectors,
                                              std::uint16_t* bytes_per_sector);
bool VT_FileSystem_SetVolumeInfoByVolumeIndex(std::int32_t index, std::uint32_t sectors,
                                              std::uint16_t bytes_per_sector);
// The number of sectors / bytes per sector; 0 for another index.
std::uint32_t VT_FileSystem_GetNumOfSectorsByVolumeIndex(std::int32_t index);
std::uint16_t VT_FileSystem_GetBytesPerSectorsByVolumeIndex(std::int32_t index);
// Install the sector callbacks (none removes one).
void VT_FileSystem_InstallVolumeReadSectorsCallback(VtVolumeReadSectorsCallback callback);
void VT_FileSystem_InstallVolumeWriteSectorsCallback(VtVolumeWriteSectorsCallback callback);
// For volume 0 with the callback installed: the callback's result, its arguments handed through
// unchanged. Otherwise -1.
std::int32_t VT_FileSystem_ReadSectorsByVolumeIndex(std::int32_t index, void* buffer,
                                                    std::uint32_t first_sector,
                                                    std::uint32_t sector_count);
std::int32_t VT_FileSystem_WriteSectorsByVolumeIndex(std::int32_t index, const void* buffer,
                                                     std::uint32_t first_sector,
                                                     std::uint32_t sector_count);
// VT_FileSystem_Shutdown (the library's shut-down function, which removes both callbacks) is
// declared in vt_main.h.
