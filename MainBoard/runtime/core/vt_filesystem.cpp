/*
 * Keeps one volume record and two sector callbacks that the rest of the system fills in: setters
 * store a name, letter, type, presence and geometry, and lookups return them. Every valid index
 * addresses the same single record, and the letter and type lookups compare against that record
 * without checking an index or presence. Sector reads and writes are forwarded to the installed
 * callbacks, so after VT_FileSystem_Initialize no transfer succeeds until the callbacks are
 * installed again.
 */
#include "vt_filesystem.h"

#include <cstring>
#include <string_view>

namespace {

struct VolumeEntry {
    char name[VT_FILESYSTEM_NAME_LENGTH + 1];
    std::int32_t type;
    std::int32_t type_index;
    bool present;
    char letter;
    std::uint32_t sectors;
    std::uint16_t bytes_per_sector;
    bool visible_for_usb_device;
};

// These reset values are what lookups see until an entry is set: a zero letter, or type -1 with
// type index -1, matches this empty entry.
constexpr VolumeEntry kResetEntry = {
    .name = "",
    .type = -1,
    .type_index = -1,
    .present = false,
    .letter = '\0',
    .sectors = 0,
    .bytes_per_sector = 0,
    .visible_for_usb_device = false,
};

VolumeEntry g_volume = kResetEntry;
VtVolumeReadSectorsCallback g_read_sectors = nullptr;
VtVolumeWriteSectorsCallback g_write_sectors = nullptr;

bool IsVolume(std::int32_t index) {
    return index >= 0 && index < VT_FILESYSTEM_VOLUME_COUNT;
}

}  // namespace

std::int32_t VT_FileSystem_Initialize() {
    g_volume = kResetEntry;
    g_read_sectors = nullptr;
    g_write_sectors = nullptr;
    return 0;
}

void VT_FileSystem_SetVolumeEntry(std::int32_t index, const char* name, char letter,
                                  std::int32_t type, std::int32_t type_index,
                                  bool visible_for_usb_device) {
    if (!IsVolume(index)) {
        return;
    }
    // The name is cleared before copying so a shorter new name leaves no tail of the old one. The
    // copy is cut to VT_FILESYSTEM_NAME_LENGTH characters, so the extra byte always keeps a
    // terminator.
    std::memset(g_volume.name, 0, sizeof(g_volume.name));
    if (name != nullptr) {
        const std::string_view kept = std::string_view(name).substr(0, VT_FILESYSTEM_NAME_LENGTH);
        std::memcpy(g_volume.name, kept.data(), kept.size());
    }
    // Presence and geometry keep their old values; they are set through their own setters.
    g_volume.letter = letter;
    g_volume.type = type;
    g_volume.type_index = type_index;
    g_volume.visible_for_usb_device = visible_for_usb_device;
}

const char* VT_FileSystem_GetVolumeNameByVolumeIndex(std::int32_t index) {
    return IsVolume(index) ? g_volume.name : nullptr;
}

const char* VT_FileSystem_GetVolumeNameByVolumeTypeIndex(std::int32_t type,
                                                         std::int32_t type_index) {
    return g_volume.type == type && g_volume.type_index == type_index ? g_volume.name : nullptr;
}

const char* VT_FileSystem_GetVolumeNameByVolumeLetter(char letter) {
    return g_volume.letter == letter ? g_volume.name : nullptr;
}

std::int32_t VT_FileSystem_GetVolumeIndexByVolumeLetter(char letter) {
    // There is only one volume record, so a match always gives index 0.
    return g_volume.letter == letter ? 0 : -1;
}

bool VT_FileSystem_CheckVolumePresentByVolumeIndex(std::int32_t index) {
    return IsVolume(index) && g_volume.present;
}

bool VT_FileSystem_SetVolumePresentByVolumeIndex(std::int32_t index, bool present) {
    if (!IsVolume(index)) {
        return false;
    }
    g_volume.present = present;
    // Returns the stored value rather than a success flag, so clearing presence on a valid index
    // also returns false.
    return present;
}

bool VT_FileSystem_CheckVolumeVisibleForUsbdByVolumeIndex(std::int32_t index) {
    return IsVolume(index) && g_volume.visible_for_usb_device;
}

bool VT_FileSystem_GetVolumeInfoByVolumeIndex(std::int32_t index, std::uint32_t* sectors,
                                              std::uint16_t* bytes_per_sector) {
    if (!IsVolume(index)) {
        return false;
    }
    if (sectors != nullptr) {
        *sectors = g_volume.sectors;
    }
    if (bytes_per_sector != nullptr) {
        *bytes_per_sector = g_volume.bytes_per_sector;
    }
    return true;
}

bool VT_FileSystem_SetVolumeInfoByVolumeIndex(std::int32_t index, std::uint32_t sectors,
                                              std::uint16_t bytes_per_sector) {
    if (!IsVolume(index)) {
        return false;
    }
    g_volume.sectors = sectors;
    g_volume.bytes_per_sector = bytes_per_sector;
    return true;
}

std::uint32_t VT_FileSystem_GetNumOfSectorsByVolumeIndex(std::int32_t index) {
    return IsVolume(index) ? g_volume.sectors : 0;
}

std::uint16_t VT_FileSystem_GetBytesPerSectorsByVolumeIndex(std::int32_t index) {
    return IsVolume(index) ? g_volume.bytes_per_sector : 0;
}

void VT_FileSystem_InstallVolumeReadSectorsCallback(VtVolumeReadSectorsCallback callback) {
    g_read_sectors = callback;
}

void VT_FileSystem_InstallVolumeWriteSectorsCallback(VtVolumeWriteSectorsCallback callback) {
    g_write_sectors = callback;
}

std::int32_t VT_FileSystem_ReadSectorsByVolumeIndex(std::int32_t index, void* buffer,
                                                    std::uint32_t first_sector,
                                                    std::uint32_t sector_count) {
    if (!IsVolume(index) || g_read_sectors == nullptr) {
        return -1;
    }
    // The volume index is not passed on: the callback receives only the buffer and the sector
    // range, and its result is returned unchanged.
    return g_read_sectors(buffer, first_sector, sector_count);
}

std::int32_t VT_FileSystem_WriteSectorsByVolumeIndex(std::int32_t index, const void* buffer,
                                                     std::uint32_t first_sector,
                                                     std::uint32_t sector_count) {
    if (!IsVolume(index) || g_write_sectors == nullptr) {
        return -1;
    }
    return g_write_sectors(buffer, first_sector, sector_count);
}
