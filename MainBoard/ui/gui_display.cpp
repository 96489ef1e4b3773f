#include "gui_display.h"

#include <cstring>

#include "gui_private.h"
#include "vt_win32_graphics.h"

namespace {

std::mutex g_display_lock;
std::uint16_t g_mirror[GUI_WIDTH * GUI_HEIGHT];

// RGB565 of the grey 17k for each colour code k.
constexpr std::uint16_t GreyRgb565(unsigned code) {
    const unsigned grey = 17 * code;
    return static_cast<std::uint16_t>((grey >> 3) << 11 | (grey >> 2) << 5 | (grey >> 3));
}

}  // namespace

std::mutex& GUI_DisplayLock() {
    return g_display_lock;
}

void GUI_Initialize() {
    gui::ResetDrawing();
    gui::ResetTouch();
}

void GUI_MirrorFrame() {
    if (!gui::TakeDrawn()) {
        return;
    }
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    for (std::uint32_t i = 0; i < GUI_FRAME_BYTES; ++i) {
        g_mirror[2 * i] = GreyRgb565(frame[i] >> 4);
        g_mirror[2 * i + 1] = GreyRgb565(frame[i] & 0x0F);
    }
    VT_WIN32_GRAPHICS_RefreshBitmap(g_mirror);
}

bool GUI_CopyFrame(std::uint8_t* destination) {
    std::unique_lock<std::mutex> lock(g_display_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    std::memcpy(destination, GUI_GetFrameBuffer(), GUI_FRAME_BYTES);
    return true;
}
