// Turns a fixed-width name field received from a sensor (the 8 name bytes of a logger file) into a
// part of a host file name that cannot leave its folder: ASCII letters, digits, '-' and '_' are
// kept, every other byte up to the first NUL (or the end of the field) becomes '_'. A field whose
// first byte is NUL, or an empty field, gives no name. Callers build paths only from the result;
// the received bytes themselves stay verbatim wherever they are echoed back to the sensor.
// Pure function; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Width of a logger file name field as the sensor sends it.
inline constexpr std::size_t FILE_NAME_FIELD_SIZE = 8;

// The safe name part of the bytes of field (any width; read up to its first NUL), or nothing when
// no byte comes before the first NUL.
std::optional<std::string> FILE_NAME_SafePart(std::span<const std::uint8_t> field);

// The same rule over text (for names held as a string item); stops at the first '\0' too.
std::optional<std::string> FILE_NAME_SafePart(std::string_view field);
