// The screen-test support: a frame matches its reference image, a changed pixel is named and the
// actual image written, a missing reference fails.
#include "screen_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gui_test_support.h"

namespace {

// Every colour in a band of its own, and a frame around it.
void DrawBands() {
    // Sixteen bands of 20 columns fill all 320 columns and 240 rows, so a pixel's colour is x /
    // 20. For example, x 41 gives colour 2 and x 300 gives colour 15.
    for (std::int16_t k = 0; k < 16; ++k) {
        GUI_FillRect(static_cast<std::int16_t>(k * 20), 0, static_cast<std::int16_t>(k * 20 + 19),
                     239, static_cast<std::uint8_t>(k));
    }
    GUI_DrawFrame(5, 5, 314, 234, 7, 0, true, 2);
}

class ScreenTest : public gui_test::GuiFixture {
  protected:
    // The skip comes before the base SetUp, so a skipped test sets up nothing.
    void SetUp() override {
        if (test_support::UpdatingReferences()) {
            GTEST_SKIP()
                << "checks the comparison, which does not run while references are written";
        }
        GuiFixture::SetUp();
    }
};

// This fixture has no skip, so the band sheet still runs while references are written. The
// changed-pixel cases below compare against that same screen_test_bands reference.
class ScreenTestSheet : public gui_test::GuiFixture {};

// Writing a frame to PNG and reading it back must give the frame buffer's bytes unchanged. The
// file is removed afterwards.
TEST_F(ScreenTest, ReferenceRowsAreTheFrameBufferRows) {
    DrawBands();
    const std::filesystem::path path = test_support::ActualPath("screen_test_round_trip");
    ASSERT_TRUE(test_support::WriteFramePng(path, GUI_GetFrameBuffer()));
    const std::vector<std::uint8_t> read = test_support::ReadFramePng(path);
    ASSERT_EQ(read.size(), GUI_FRAME_BYTES);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), GUI_GetFrameBuffer()));
    std::filesystem::remove(path);
}

TEST_F(ScreenTestSheet, BandSheetMatchesItsReference) {
    DrawBands();
    test_support::ExpectFrame("screen_test_bands");
}

TEST_F(ScreenTest, AChangedPixelIsNamedAndTheActualImageWritten) {
    struct Case {
        int x, y;
        std::uint8_t colour;
        std::string named;
    };
    // Band k is colour k: pixel (41, 100) is colour 2, (300, 239) colour 15.
    const Case cases[] = {{41, 100, 9, "pixel (41, 100): expected 2, actual 9"},
                          {300, 239, 0, "pixel (300, 239): expected 15, actual 0"}};
    // Each case redraws the bands on a fresh screen, so exactly one pixel differs from the
    // reference. The actual image is deleted first, so reading it afterwards proves that the
    // failed comparison wrote it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        GUI_Initialize();
        DrawBands();
        GUI_PutPixel(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), c.colour);
        const std::filesystem::path actual = test_support::ActualPath("screen_test_bands");
        std::filesystem::remove(actual);

        const testing::AssertionResult result =
            test_support::FrameMatchesReference("screen_test_bands");
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.named), std::string::npos)
            << result.message();
        const std::vector<std::uint8_t> written = test_support::ReadFramePng(actual);
        ASSERT_EQ(written.size(), GUI_FRAME_BYTES);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), GUI_GetFrameBuffer()));
    }
}

// A missing reference fails with that reason, and the comparison must not create the reference
// file.
TEST_F(ScreenTest, AMissingReferenceFails) {
    const testing::AssertionResult result =
        test_support::FrameMatchesReference("screen_test_no_such_reference");
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("missing reference"), std::string::npos);
    EXPECT_FALSE(
        std::filesystem::exists(test_support::ReferencePath("screen_test_no_such_reference")));
}

}  // namespace
