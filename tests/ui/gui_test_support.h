// A started graphics engine for drawing tests, and reading pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <utility>

#include "gui_display.h"
#include "gui_draw.h"

namespace gui_test {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

inline int Pixel(int x, int y) {
    const std::uint8_t byte = GUI_GetFrameBuffer()[y * GUI_STRIDE + x / 2];
    return (x & 1) == 0 ? byte >> 4 : byte & 0x0F;
}

// Every pixel that is not the background colour 15.
inline PixelSet Drawn() {
    PixelSet pixels;
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        for (int x = 0; x < GUI_WIDTH; ++x) {
            if (Pixel(x, y) != 15) {
                pixels.emplace(x, y);
            }
        }
    }
    return pixels;
}

// Every row clean, so that a test sees only what it marks.
inline void CleanDirtySpans() {
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        GUI_GetDirtySpans()[y].last = -1;
    }
}

// The engine started, the display lock held for the test as the application task holds it.
class GuiFixture : public testing::Test {
  protected:
    void SetUp() override { GUI_Initialize(); }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
};

}  // namespace gui_test
