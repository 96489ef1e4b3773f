// Sensor texts from the host program instead of files, and the image file of a one-wire sensor.
//
// A host that carries the sensor texts exports
//     extern "C" const unsigned char* Corvane_FindTextResource(std::uint16_t id, std::size_t*
//     size);
// from its executable (cmake: corvane_export_text_resources). The library looks it up in the
// main program at each use; a missing function, a null result or size 0 mean no text. A file
// name finds its text through the sensor-image name map (sensor_image_names.h) by its base name.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

extern "C" {
// The host's text lookup: the text of resource id and its size in bytes (not terminated), or null.
typedef const unsigned char* (*CorvaneFindTextResourceFn)(std::uint16_t id, std::size_t* size);
}

inline constexpr const char* SLAVE_RES_FIND_TEXT = "Corvane_FindTextResource";

// Texts the board keeps: an image text has at most 51,199 characters, a reply text is read up to
// 51,200.
inline constexpr std::size_t SLAVE_TEXT_SIZE = 51200;
inline constexpr std::size_t SLAVE_IMAGE_TEXT_MAX = SLAVE_TEXT_SIZE - 1;

// The part of path behind its last '\' or '/' (the whole path when it has neither).
std::string_view SLAVE_RES_BaseName(std::string_view path);

// SLAVE_RES_LoadText: the host's text of file_name (read-only, the host's, valid while the
// program runs), or an empty span when the name is not in the map or the host has no such text.
std::span<const std::uint8_t> SLAVE_RES_LoadText(std::string_view file_name);

// Where a one-wire sensor's image text lives while the sensor is connected: a file on disk, or a
// copy of the host's text in memory. One thread at a time (the channel's lock).
class SlaveImageFile {
  public:
    virtual ~SlaveImageFile() = default;
    // The text: the first 51,200 characters of the file or host text as opened (a longer one
    // shows as exactly 51,200), then what Replace wrote.
    virtual const std::string& Text() const = 0;
    // Replaces the whole text (a file is replaced as a whole, never left with an old tail; a
    // memory text grows as needed). False when a file could not be written (it is then unchanged).
    virtual bool Replace(std::string_view text) = 0;
};

// The first 51,200 characters of the file at path, opened for reading only; false when it cannot
// be opened or read.
bool SLAVE_RES_ReadFileText(const std::string& path, std::string* text);

// Opens the file at path for reading and writing and reads its text. Null when it cannot be
// opened for both or read.
std::unique_ptr<SlaveImageFile> SLAVE_RES_OpenDiskImage(const std::string& path);
// SLAVE_RES_OpenImage: an in-memory image over a copy of the host's text of file_name; null when
// there is none. Nothing it does reaches the disk.
std::unique_ptr<SlaveImageFile> SLAVE_RES_OpenImage(std::string_view file_name);
