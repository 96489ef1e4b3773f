// Names of the shipped sensor texts and where the host program keeps each one: the i-th name
// (from 0) maps to the number 1000165 + i, whose low 16 bits (17125 + i) are the id of the text
// resource that holds the file's content. Keys are whole file names without folder, compared byte
// by byte (case-sensitive). Shared by the front end and the sensor board; each keeps its own rule
// for cutting a path down to its base name. Constant data; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::size_t SENSOR_IMAGE_NAME_COUNT = 65;
inline constexpr std::uint32_t SENSOR_IMAGE_NAME_FIRST_NUMBER = 1000165;

// The names in map order; entry i maps to SENSOR_IMAGE_NAME_FIRST_NUMBER + i.
extern const std::array<std::string_view, SENSOR_IMAGE_NAME_COUNT> SensorImageNameMap;

// The number mapped to name, or nothing for a name that is not a key.
std::optional<std::uint32_t> SENSOR_IMAGE_FindNumber(std::string_view name);

// The text resource id of name (low 16 bits of its number), or 0 for a name that is not a key.
std::uint16_t SENSOR_IMAGE_ResourceId(std::string_view name);
