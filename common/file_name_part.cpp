/*
 * Maps each byte of a received name field to itself or to '_' up to the first NUL, and returns
 * nothing when the result is empty. The text overload passes the string's bytes to the same byte
 * rule.
 */
#include "file_name_part.h"

namespace {

bool KeptAsIs(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

}  // namespace

std::optional<std::string> FILE_NAME_SafePart(std::span<const std::uint8_t> field) {
    std::string part;
    for (const std::uint8_t byte : field) {
        if (byte == 0) {
            break;
        }
        part.push_back(KeptAsIs(byte) ? static_cast<char>(byte) : '_');
    }
    if (part.empty()) {
        return std::nullopt;
    }
    return part;
}

std::optional<std::string> FILE_NAME_SafePart(std::string_view field) {
    return FILE_NAME_SafePart(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(field.data()), field.size()));
}
