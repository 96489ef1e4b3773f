// The PNG encoder of the display mirror, for the module and its tests only.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor {

// Encodes a VT_WIN32_GRAPHICS_WIDTH x VT_WIN32_GRAPHICS_HEIGHT image of 0xAARRGGBB pixels (row
// by row) as an RGBA PNG, replacing the content of *png. The buffer grows as far as the image
// needs. Returns false with *png empty when libpng fails or memory runs out.
bool EncodeDisplayPng(const std::uint32_t* image, std::vector<std::uint8_t>* png);

}  // namespace vantor
