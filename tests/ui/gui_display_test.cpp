// The display mirror: frames handed to the runtime's PNG snapshots when something was drawn, in
// the greys of the front end's palette.
#include "gui_display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "gui_test_support.h"
#include "vt_win32_graphics.h"

namespace {

int g_refreshes = 0;

class GuiMirror : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        VT_WIN32_GRAPHICS_InitializeModule();
        VT_WIN32_GRAPHICS_SetSyncCallback([] { ++g_refreshes; });
        g_refreshes = 0;
        GuiFixture::SetUp();
    }
    void TearDown() override {
        VT_WIN32_GRAPHICS_SetSyncCallback(nullptr);
        VT_WIN32_GRAPHICS_FinalizeModule();
    }

    // The snapshot's pixels as 0xAARRGGBB; empty when it does not decode.
    static std::vector<std::uint32_t> Snapshot() {
        std::vector<std::uint8_t> bytes(VT_WIN32_GRAPHICS_GeneratePNG());
        VT_WIN32_GRAPHICS_CopyPNG(bytes.size(), bytes.data());
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (bytes.empty() ||
            !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            return {};
        }
        image.format = PNG_FORMAT_BGRA;
        std::vector<std::uint32_t> pixels(VT_WIN32_GRAPHICS_PIXELS);
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            return {};
        }
        return pixels;
    }
};

TEST_F(GuiMirror, SnapshotsShowTheFrameInThePalettesGreys) {
    GUI_PutPixel(0, 0, 8);
    GUI_PutPixel(319, 239, 0);
    GUI_MirrorFrame();
    ASSERT_EQ(g_refreshes, 1);
    const std::vector<std::uint32_t> pixels = Snapshot();
    ASSERT_EQ(pixels.size(), VT_WIN32_GRAPHICS_PIXELS);
    // By hand: 17 * 8 = 136 gives RGB565 (17, 34, 17), shown as (136, 136, 136); 255 gives
    // (31, 63, 31), shown as (248, 252, 248).
    EXPECT_EQ(pixels[0], 0xD0888888u);
    EXPECT_EQ(pixels[1], 0xD0F8FCF8u);
    EXPECT_EQ(pixels[VT_WIN32_GRAPHICS_PIXELS - 1], 0xD0000000u);
    EXPECT_EQ(pixels[VT_WIN32_GRAPHICS_PIXELS - 2], 0xD0F8FCF8u);
}

TEST_F(GuiMirror, OnlyAFrameWithSomethingDrawnIsHandedOver) {
    GUI_MirrorFrame();
    EXPECT_EQ(g_refreshes, 1) << "the start-up's white frame";
    GUI_MirrorFrame();
    EXPECT_EQ(g_refreshes, 1);
    GUI_SetClip(10, 10, 0, 0);
    GUI_FillRect(0, 0, 50, 50, 3);  // clipped away: nothing drawn
    GUI_MirrorFrame();
    EXPECT_EQ(g_refreshes, 1);
    GUI_SetClip(0, 0, 319, 239);
    GUI_FillRect(0, 0, 50, 50, 15);  // drawn, although the pixels stay as they were
    GUI_MirrorFrame();
    EXPECT_EQ(g_refreshes, 2);
    GUI_DrawPicture(nullptr, 0, 0, false, 0, 0, 0, 0);
    GUI_MirrorFrame();
    EXPECT_EQ(g_refreshes, 2);
}

}  // namespace
