// What the simulator program carries built in: the sensor-board library's image and the 65
// sensor texts (resource ids 17125-17189 in the order of SensorImageNameMap). Read-only, for the
// program's life. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint16_t SIM_TEXT_RESOURCE_FIRST = 17125;
inline constexpr std::uint16_t SIM_TEXT_RESOURCE_LAST = 17189;

// The built-in image of libSondrix.so.
std::span<const std::uint8_t> SimEmbeddedLibrary();

// The host's text lookup for the sensor-board library, exported by the program (its only dynamic
// symbol): the text of resource id and its size in bytes (not terminated), or null outside
// 17125-17189 or with a null size.
extern "C" const unsigned char* Corvane_FindTextResource(std::uint16_t id, std::size_t* size);
