#include "gui_display.h"

#include <algorithm>
#include <cstring>

#include "gui_item.h"
#include "gui_page.h"
#include "gui_private.h"
#include "vt_win32_graphics.h"

namespace {

GuiDisplayMutex g_display_lock;
std::uint16_t g_mirror[GUI_WIDTH * GUI_HEIGHT];

// RGB565 of the grey 17k for each colour code k.
constexpr std::uint16_t GreyRgb565(unsigned code) {
    const unsigned grey = 17 * code;
    return static_cast<std::uint16_t>((grey >> 3) << 11 | (grey >> 2) << 5 | (grey >> 3));
}

// The colour adjustment of a page item: a lightening goes through the grey 17k of code k and back
// to a code as L * 15 / 255; a darkening is GUI_DarkenColour.
std::uint8_t AdjustItemColour(std::uint8_t code, std::int16_t amount) {
    if (amount > 0) {
        const std::uint32_t grey = 17U * std::min<std::uint32_t>(code, 15);
        const std::uint32_t lightened =
            GUI_LightenColour(grey << 16 | grey << 8 | grey, static_cast<std::uint16_t>(amount)) &
            0xFFU;
        return static_cast<std::uint8_t>(lightened * 15 / 255);
    }
    return GUI_DarkenColour(code, static_cast<std::uint16_t>(-static_cast<std::int32_t>(amount)));
}

}  // namespace

GuiDisplayMutex& GUI_DisplayLock() {
    return g_display_lock;
}

void GUI_Initialize() {
    gui::ResetDrawing();
    gui::ResetTouch();
    GUI_ResetPageInterpreter();
    UiLanguage = 0;
    GUI_SetColourAdjust(AdjustItemColour);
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
    std::unique_lock lock(g_display_lock, std::try_to_lock);
    if (!lock.owns_lock()) {
        return false;
    }
    std::memcpy(destination, GUI_GetFrameBuffer(), GUI_FRAME_BYTES);
    return true;
}
