// The front end's simulated sensor memories: one 8192-byte image slot per firmware channel (slot
// index = channel index), zero when the program starts, and their filling from the sensor image
// texts, either files (relative to the process's current folder) or the program's built-in texts.
//
// Path rule of the front end: the base name of a path is everything after its last backslash ('/'
// separates nothing here); the base name must equal a key of SensorImageNameMap byte for byte.
//
// Loading: the text's numbers (hex_number.h) are stored one byte each from byte 0, at most 8192;
// reading stops at the end of the text or at the first token that is no number, and every slot
// byte after the values read becomes 0, so a new sensor never shows the memory of the one before.
//
// Threads: the slots are written and read on the dialog thread only (the sensor link reads them
// only on a thread that has set its own redirection, and only the dialog thread sets it). The
// resource lookup reads constant data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::uint8_t SIM_IMAGE_SLOT_COUNT = 2;
inline constexpr std::size_t SIM_IMAGE_SLOT_SIZE = 8192;

// Where SimLoadSensorImage takes a text from.
enum class SimImageSource : std::uint8_t {
    kFile = 0,      // SFXFlag 0: a file of that name
    kResource = 1,  // SFXFlag 1: the program's built-in text of that name
};

// The built-in text whose map key is the base name of path (the same bytes that
// Corvane_FindTextResource gives the sensor-board library); empty for a base name that is not a
// key or a text that does not exist. Not terminated.
std::span<const std::uint8_t> SimFindImageResource(std::string_view path);

// Where SimFindImageResource takes a text by resource id (the program's own texts:
// Corvane_FindTextResource). Tests replace it (null: the program's own). Not while a page loads.
using SimTextLookup = const unsigned char* (*)(std::uint16_t id, std::size_t* size);
void SimSetTextLookup(SimTextLookup lookup);

// Slot index's 8192 bytes (index 0 or 1; an empty span for any other).
std::span<std::uint8_t> SimImageSlot(std::uint8_t index);

// Registers both slots with the sensor link as the channels' page images. Before the firmware
// starts (SimRegisterFirmwareServices).
void SimRegisterImageSlots();

// Fills slot index from the sensor image text file_name, from the source SFXFlag selects
// (SimGetSfxFlag). Result as SimLoadSensorImageFrom.
std::uint8_t SimLoadSensorImage(std::uint8_t index, std::string_view file_name);

// Fills slot index from file_name taken from source:
// - kFile: 1 when the file was read; a file that cannot be opened zeroes the slot, names the file
//   in one line on stderr and gives 0.
// - kResource: always 1; a name without a built-in text leaves the slot all zeros.
// 0 with nothing changed for a slot index above 1. Dialog thread.
std::uint8_t SimLoadSensorImageFrom(std::uint8_t index, std::string_view file_name,
                                    SimImageSource source);

// Fills image from text as the loader does: the numbers from byte 0, the rest zero. Result: the
// count of numbers stored. Pure.
std::size_t SimFillImage(std::string_view text, std::span<std::uint8_t> image);
