// Frame layout, clip, dirty spans and the straight primitives, checked pixel by pixel.
#include "gui_draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gui_test_support.h"

namespace {

using gui_test::CleanDirtySpans;
using gui_test::Drawn;
using gui_test::GuiFixture;
using gui_test::Pixel;
using gui_test::PixelSet;

class GuiDraw : public GuiFixture {};

// The frame bytes that differ from 0xFF, as (index, value).
std::vector<std::pair<std::uint32_t, std::uint8_t>> ChangedBytes() {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> changed;
    // Scans every frame byte in index order, so the expected lists below must be sorted by index,
    // and a freshly initialized all-0xFF frame gives an empty list.
    for (std::uint32_t i = 0; i < GUI_FRAME_BYTES; ++i) {
        if (GUI_GetFrameBuffer()[i] != 0xFF) {
            changed.emplace_back(i, GUI_GetFrameBuffer()[i]);
        }
    }
    return changed;
}

// Both corners are inclusive; for example Rect(10, 5, 14, 8) holds 5 × 4 = 20 pixels.
PixelSet Rect(int x0, int y0, int x1, int y1) {
    PixelSet pixels;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            pixels.emplace(x, y);
        }
    }
    return pixels;
}

TEST_F(GuiDraw, StartUpLeavesAWhiteFrameEveryRowDirtyAndTheWholeScreenToDrawOn) {
    // A pixel, the origin and a reversed clip are all disturbed first, so the checks below prove
    // that GUI_Initialize resets each of them.
    GUI_PutPixel(5, 5, 0);
    GUI_GetGraphicsContext()->origin_x = 7;
    GUI_SetClip(10, 10, 5, 5);
    GUI_Initialize();

    EXPECT_TRUE(ChangedBytes().empty());
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        // Dirty spans count byte columns; 320 pixels at two per byte give columns 0 to 159.
        ASSERT_EQ(GUI_GetDirtySpans()[y].first, 0) << "row " << y;
        ASSERT_EQ(GUI_GetDirtySpans()[y].last, 159) << "row " << y;
    }
    const GraphicsContext& context = *GUI_GetGraphicsContext();
    EXPECT_EQ(context.frame, GUI_GetFrameBuffer());
    // The frame is 160 bytes per row × 240 rows = 38400 bytes.
    EXPECT_EQ(context.size, 38400u);
    EXPECT_EQ(context.stride, 160);
    EXPECT_EQ(context.origin_x, 0);
    const ClipRect& clip = GUI_GetClipRect();
    EXPECT_EQ(clip.disabled, 0);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, 319);
    EXPECT_EQ(clip.bottom, 239);
    EXPECT_EQ(GUI_GetPageWindow()->x1, 319);
    EXPECT_EQ(GUI_GetPageWindow()->y1, 239);
}

// Two pixels share a byte, with even x in the high nibble and odd x in the low one, and the byte
// index is y × 160 + x / 2. For example (319, 239) falls in byte 239 × 160 + 159 = 38399, and the
// span from x 1 to 6 touches the low nibble of byte 0, bytes 1 and 2 whole, and the high nibble of
// byte 3.
TEST_F(GuiDraw, PixelsAndSpansWriteTheirNibblesOnly) {
    struct Case {
        const char* what;
        void (*draw)();
        std::vector<std::pair<std::uint32_t, std::uint8_t>> bytes;
    };
    const Case cases[] = {
        {"pixel (0, 0)", [] { GUI_PutPixel(0, 0, 3); }, {{0, 0x3F}}},
        {"pixel (1, 0)", [] { GUI_PutPixel(1, 0, 3); }, {{0, 0xF3}}},
        {"pixel (319, 239)", [] { GUI_PutPixel(319, 239, 3); }, {{38399, 0xF3}}},
        {"only the low four bits", [] { GUI_PutPixel(2, 1, 0x13); }, {{161, 0x3F}}},
        {"span x 1 to 2", [] { GUI_FillSpanH(1, 2, 0, 3); }, {{0, 0xF3}, {1, 0x3F}}},
        {"span x 0 to 1", [] { GUI_FillSpanH(0, 1, 0, 3); }, {{0, 0x33}}},
        {"span x 1 to 6",
         [] { GUI_FillSpanH(1, 6, 0, 3); },
         {{0, 0xF3}, {1, 0x33}, {2, 0x33}, {3, 0x3F}}},
        {"column x 3, y 0 to 2",
         [] { GUI_FillSpanV(3, 0, 2, 4); },
         {{1, 0xF4}, {161, 0xF4}, {321, 0xF4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        // Each case's draw is a capture-less lambda, converted to a plain function pointer.
        c.draw();
        EXPECT_EQ(ChangedBytes(), c.bytes);
    }
}

TEST_F(GuiDraw, MarkingDirtyWidensEachRowsSpanInByteColumns) {
    // The dirty spans start cleared, because GUI_Initialize marks every row dirty.
    CleanDirtySpans();
    // Pixel columns are halved into byte columns, so x 20 to 21 marks only byte 10. Row 6 widens
    // to cover all three marks, 3 (from 7 / 2) to 15 (from 31 / 2), including the gaps between
    // them.
    GUI_MarkDirty(20, 5, 21, 6);
    GUI_MarkDirty(7, 6, 9, 6);
    GUI_MarkDirty(30, 6, 31, 6);
    const DirtySpan* spans = GUI_GetDirtySpans();
    EXPECT_EQ(spans[5].first, 10);
    EXPECT_EQ(spans[5].last, 10);
    EXPECT_EQ(spans[6].first, 3);
    EXPECT_EQ(spans[6].last, 15);
    EXPECT_EQ(spans[4].last, -1);
    EXPECT_EQ(spans[7].last, -1);

    // With tracking off, neither an explicit mark nor a fill marks rows 8 and 9.
    GUI_SetDirtyTracking(0);
    GUI_MarkDirty(0, 8, 319, 8);
    GUI_FillRect(0, 9, 10, 9, 0);
    EXPECT_EQ(spans[8].last, -1);
    EXPECT_EQ(spans[9].last, -1);
}

TEST_F(GuiDraw, ReversedClipDisablesDrawingUntilTheClipIsSetAgain) {
    // A reversed clip is stored in order but disabled, and no primitive then draws or marks
    // anything until a proper clip is set.
    GUI_SetClip(50, 10, 20, 40);
    const ClipRect& clip = GUI_GetClipRect();
    EXPECT_EQ(clip.disabled, 1);
    EXPECT_EQ(clip.left, 20) << "stored ordered";
    EXPECT_EQ(clip.right, 50);
    CleanDirtySpans();
    GUI_FillRect(25, 15, 45, 35, 0);
    GUI_PutPixel(30, 20, 0);
    GUI_DrawLine(20, 20, 50, 30, 0);
    GUI_DrawEllipse(35, 25, 5, 5, 0, 0, GUI_QUARTERS_ALL);
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(GUI_GetDirtySpans()[20].last, -1);

    GUI_SetClip(20, 10, 50, 40);
    EXPECT_EQ(clip.disabled, 0);
    GUI_PutPixel(30, 20, 0);
    EXPECT_EQ(Drawn(), (PixelSet{{30, 20}}));
}

// Each rectangle is ordered, then clamped to the clip. For example 180..250 × 30..60 becomes
// 180..199 × 50..60, which marks byte columns 90 to 99 on rows 50 to 60 only.
TEST_F(GuiDraw, RectanglesAreClampedToTheClipAndMarkOnlyWhatTheyDraw) {
    struct Case {
        const char* what;
        std::int16_t x0, y0, x1, y1;
        bool visible;
        int left, top, right, bottom;  // the clamped part
    };
    // Clip rectangle (100, 50) .. (199, 149).
    const Case cases[] = {
        {"wholly left", 10, 60, 99, 70, false, 0, 0, 0, 0},
        {"wholly below", 120, 150, 130, 200, false, 0, 0, 0, 0},
        {"overlapping the corner", 180, 30, 250, 60, true, 180, 50, 199, 60},
        {"corners reversed", 250, 60, 180, 30, true, 180, 50, 199, 60},
        {"inside", 110, 60, 111, 61, true, 110, 60, 111, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        GUI_SetClip(100, 50, 199, 149);
        CleanDirtySpans();
        GUI_FillRect(c.x0, c.y0, c.x1, c.y1, 0);
        if (!c.visible) {
            EXPECT_TRUE(Drawn().empty());
            for (int y = 0; y < GUI_HEIGHT; ++y) {
                ASSERT_EQ(GUI_GetDirtySpans()[y].last, -1) << "row " << y;
            }
            continue;
        }
        EXPECT_EQ(Drawn(), Rect(c.left, c.top, c.right, c.bottom));
        for (int y = 0; y < GUI_HEIGHT; ++y) {
            const DirtySpan& span = GUI_GetDirtySpans()[y];
            if (y >= c.top && y <= c.bottom) {
                ASSERT_EQ(span.first, c.left / 2) << "row " << y;
                ASSERT_EQ(span.last, c.right / 2) << "row " << y;
            } else {
                ASSERT_EQ(span.last, -1) << "row " << y;
            }
        }
    }
}

// In the flat case column i is offset (i × 3000 + 5000) / 10000; for i = 2 this gives 11000 /
// 10000 = 1 and for i = 5, 20000 / 10000 = 2. In the steep case row j is offset (j × 10000 +
// 16666) / 33333; for j = 2 this gives 36666 / 33333 = 1.
TEST_F(GuiDraw, LinesPutOnePixelPerColumnOrRowRoundedToTheNearest) {
    struct Case {
        const char* what;
        std::int16_t x0, y0, x1, y1;
        PixelSet pixels;
    };
    // Worked by hand: offset (i * s + 5000) / 10000 with s = 3000 (flat), or
    // (j * 10000 + s / 2) / s with s = 33333 (steep).
    const PixelSet flat = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2},
                           {6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 3}};
    const PixelSet steep = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5},
                            {2, 6}, {2, 7}, {2, 8}, {3, 9}, {3, 10}};
    PixelSet rising;  // (0, 3) to (10, 0): the same offsets walked upwards
    for (const auto& [x, y] : flat) {
        rising.emplace(x, 3 - y);
    }
    // Each line also appears with its ends swapped, so the pixels must not depend on the direction
    // of drawing.
    const Case cases[] = {
        {"flat", 0, 0, 10, 3, flat},
        {"flat, drawn from the other end", 10, 3, 0, 0, flat},
        {"steep", 0, 0, 3, 10, steep},
        {"steep, drawn from the other end", 3, 10, 0, 0, steep},
        {"rising", 0, 3, 10, 0, rising},
        {"vertical", 4, 6, 4, 2, {{4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}}},
        {"horizontal", 6, 4, 2, 4, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}}},
        {"one point", 7, 7, 7, 7, {{7, 7}}},
        {"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        GUI_DrawLine(c.x0, c.y0, c.x1, c.y1, 0);
        EXPECT_EQ(Drawn(), c.pixels);
    }
}

TEST_F(GuiDraw, LinesFollowTheOriginAndAreClipped) {
    // The clip is applied before the origin is added: clip x 0 to 5 keeps the pixels at screen x
    // 100 to 105.
    GUI_GetGraphicsContext()->origin_x = 100;
    GUI_GetGraphicsContext()->origin_y = 50;
    GUI_SetClip(0, 0, 5, 100);
    CleanDirtySpans();
    GUI_DrawLine(0, 0, 10, 3, 0);
    EXPECT_EQ(Drawn(),
              (PixelSet{{100, 50}, {101, 50}, {102, 51}, {103, 51}, {104, 51}, {105, 52}}));
    // Row 52 holds only (105, 52), so its span is byte 105 / 2 = 52, not the span of the whole
    // unclipped line.
    EXPECT_EQ(GUI_GetDirtySpans()[52].first, 52);
    EXPECT_EQ(GUI_GetDirtySpans()[52].last, 52) << "only the clipped part is marked";
}

// Bit k of the pattern decides pixel k, k + 8, and so on, counted from the first pixel of the 18;
// for example 0x82 sets bits 1 and 7 and gives pixels 1, 7, 9, 15 and 17.
TEST_F(GuiDraw, DashedLinesSwitchPixelsByThePatternBitsFromTheFirst) {
    struct Case {
        std::uint8_t pattern;
        PixelSet pixels;
    };
    const Case cases[] = {
        {0x01, {{0, 9}, {8, 9}, {16, 9}}},
        {0x0F,
         {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {8, 9}, {9, 9}, {10, 9}, {11, 9}, {16, 9}, {17, 9}}},
        {0x82, {{1, 9}, {7, 9}, {9, 9}, {15, 9}, {17, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pattern));
        GUI_Initialize();
        GUI_DrawDashedLine(0, 9, 17, 9, c.pattern, 0);
        EXPECT_EQ(Drawn(), c.pixels);
    }
    // A solid pattern puts the pixels where the plain line puts them, whatever the slope.
    const std::int16_t lines[][4] = {{3, 4, 40, 17}, {40, 17, 3, 4}, {5, 2, 12, 60}, {9, 9, 9, 1}};
    for (const auto& l : lines) {
        GUI_Initialize();
        GUI_DrawLine(l[0], l[1], l[2], l[3], 0);
        const PixelSet plain = Drawn();
        GUI_Initialize();
        GUI_DrawDashedLine(l[0], l[1], l[2], l[3], 0xFF, 0);
        EXPECT_EQ(Drawn(), plain) << l[0] << "," << l[1] << " to " << l[2] << "," << l[3];
    }
}

// In the first line each pixel gets a second pixel directly above it, and colour 0 is used
// whatever the arguments are.
TEST_F(GuiDraw, ThickLinesDoubleUpwardsWhenFlatAndLeftwardsRightOfTheLimit) {
    GUI_DrawThickLine(0, 10, 10, 13, 11);
    EXPECT_EQ(
        Drawn(),
        (PixelSet{{10, 10}, {10, 9}, {11, 10}, {11, 9}, {12, 11}, {12, 10}, {13, 11}, {13, 10}}));
    EXPECT_EQ(Pixel(10, 10), 0) << "always colour 0";

    GUI_Initialize();
    // Here only the pixels in column 21 get a partner in column 20; those already in column 20 are
    // not doubled.
    GUI_DrawThickLine(20, 20, 30, 21, 33);  // columns 20, 20, 21, 21 for rows 30..33
    EXPECT_EQ(Drawn(), (PixelSet{{20, 30}, {20, 31}, {21, 32}, {20, 32}, {21, 33}, {20, 33}}));

    GUI_Initialize();
    GUI_DrawThickLine(40, 40, 5, 40, 7);  // vertical at the limit: not doubled
    EXPECT_EQ(Drawn(), (PixelSet{{40, 5}, {40, 6}, {40, 7}}));
}

TEST_F(GuiDraw, OutlineRectangleDrawsItsFourSidesOnly) {
    // The corners are given reversed and are ordered; only the border is drawn, 20 - 6 = 14
    // pixels.
    GUI_DrawRect(14, 8, 10, 5, 0);
    PixelSet expected = Rect(10, 5, 14, 8);
    for (const auto& inner : Rect(11, 6, 13, 7)) {
        expected.erase(inner);
    }
    EXPECT_EQ(Drawn(), expected);

    GUI_Initialize();
    // With the clip starting at x 12, the sides are cut rather than dropped, so the parts of the
    // top and bottom at x 12 to 14 remain.
    GUI_SetClip(12, 0, 100, 100);
    GUI_DrawRect(10, 5, 14, 8, 0);
    PixelSet clipped;
    for (const auto& p : expected) {
        if (p.first >= 12) {
            clipped.insert(p);
        }
    }
    EXPECT_EQ(Drawn(), clipped);
}

// A frame draws bars of the given width, and fills what lies inside them only when that interior
// is not reversed. On 0..4 × 0..5 with width 2 the interior is 2..2 × 2..3, two pixels.
TEST_F(GuiDraw, FramesDrawBarsOfTheirWidthAndFillOnlyARealInterior) {
    struct Case {
        const char* what;
        std::int16_t x0, y0, x1, y1;
        bool transparent;
        std::uint8_t width;
        PixelSet line;  // colour 0
        PixelSet fill;  // colour 5
    };
    const Case cases[] = {
        // 3 - 1 < 2 * 2: the interior would be reversed, nothing is filled.
        {"width 2 on 3 x 3", 0, 0, 2, 2, false, 2, Rect(0, 0, 2, 2), {}},
        {"width 1 filled",
         0,
         0,
         3,
         3,
         false,
         1,
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 0},
          {0, 1},
          {3, 1},
          {0, 2},
          {3, 2},
          {0, 3},
          {1, 3},
          {2, 3},
          {3, 3}},
         Rect(1, 1, 2, 2)},
        {"width 1 transparent",
         0,
         0,
         2,
         2,
         true,
         1,
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}},
         {}},
        {"width 2 filled",
         0,
         0,
         4,
         5,
         false,
         2,
         [] {
             PixelSet bars = Rect(0, 0, 4, 5);
             bars.erase({2, 2});
             bars.erase({2, 3});
             return bars;
         }(),
         {{2, 2}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        GUI_DrawFrame(c.x0, c.y0, c.x1, c.y1, 0, 5, c.transparent, c.width);
        PixelSet line;
        PixelSet fill;
        // Drawn pixels are sorted by colour: 0 is the line, anything else the fill.
        for (const auto& p : Drawn()) {
            (Pixel(p.first, p.second) == 0 ? line : fill).insert(p);
        }
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(fill, c.fill);
    }
}

// At odd column 11 each picture nibble has to land across byte boundaries. In every case the frame
// pixels beside the picture, at x - 1 and x + 3, must stay white (15).
TEST_F(GuiDraw, PicturesCopyEveryNibbleAtAnyParityAndKeepTheirNeighbours) {
    // 3 x 2 picture: rows 1 2 3 / 4 5 6; the low nibble of each row's last byte is padding.
    const std::uint8_t picture[] = {3, 0, 2, 0, 0x12, 0x3E, 0x45, 0x6E};
    struct Case {
        const char* what;
        std::int16_t x, y;
        bool windowed;
        std::int16_t wx0, wy0, wx1, wy1;
        std::vector<std::vector<int>> rows;  // pixels x - 1 .. x + 3 of rows y .. y + 1
    };
    // The window with reversed corners is ordered to 12..13 × 0..5, so only picture columns 2 and
    // 3 appear. A window beside the picture shows nothing.
    const Case cases[] = {
        {"even column", 10, 4, false, 0, 0, 0, 0, {{15, 1, 2, 3, 15}, {15, 4, 5, 6, 15}}},
        {"odd column", 11, 4, false, 0, 0, 0, 0, {{15, 1, 2, 3, 15}, {15, 4, 5, 6, 15}}},
        {"window, corners reversed",
         11,
         4,
         true,
         13,
         5,
         12,
         0,
         {{15, 15, 2, 3, 15}, {15, 15, 5, 6, 15}}},
        {"window beside it",
         11,
         4,
         true,
         20,
         0,
         30,
         10,
         {{15, 15, 15, 15, 15}, {15, 15, 15, 15, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        GUI_DrawPicture(picture, c.x, c.y, c.windowed, c.wx0, c.wy0, c.wx1, c.wy1);
        for (int row = 0; row < 2; ++row) {
            std::vector<int> seen;
            for (int x = c.x - 1; x <= c.x + 3; ++x) {
                seen.push_back(Pixel(x, c.y + row));
            }
            EXPECT_EQ(seen, c.rows[row]) << "row " << row;
        }
        // The rows just above and below the picture must be left untouched.
        EXPECT_EQ(Pixel(c.x, c.y - 1), 15);
        EXPECT_EQ(Pixel(c.x, c.y + 2), 15);
    }
    GUI_Initialize();
    GUI_GetGraphicsContext()->origin_x = 5;
    // With origin x 5 the picture starts at screen x 318, so its third column would fall at x 320,
    // beyond the frame, and is clipped.
    GUI_DrawPicture(picture, 318 - 5, 238, false, 0, 0, 0, 0);
    EXPECT_EQ(Pixel(318, 238), 1);
    EXPECT_EQ(Pixel(319, 239), 5) << "clipped at the frame's edge";
}

// Worked for code 8 by 500: the grey is 136, L = 255 - 119 × 500 / 1000 = 196 = 0xC4 with code 196
// × 15 / 255 = 11, and D = 136 × 500 / 1000 = 68 with code 68 × 15 / 255 = 4.
TEST(GuiColour, LightenAndDarkenWorkInThousandths) {
    struct Case {
        std::uint8_t code;
        std::uint16_t amount;
        std::uint32_t lightened;  // of the grey 17 * code
        std::uint8_t lightened_code;
        std::uint8_t darkened;
    };
    // By script: L = 255 - (255 - 17k) * (1000 - a) / 1000, code L * 15 / 255;
    // D = (17k * (1000 - a) / 1000) * 15 / 255.
    const Case cases[] = {
        {8, 500, 0xC4C4C4, 11, 4},   {15, 500, 0xFFFFFF, 15, 7},
        {8, 0, 0x888888, 8, 8},      {0, 250, 0x404040, 3, 0},
        {5, 1000, 0xFFFFFF, 15, 0},  {5, 1500, 0xFFFFFF, 15, 0},  // above 1000 taken as 1000
        {5, 65535, 0xFFFFFF, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.code} << " by " << c.amount);
        // Multiplying by 0x111111 repeats 17 × code in each component; for example code 8 gives
        // 0x888888.
        const std::uint32_t grey = 0x111111u * c.code;
        const std::uint32_t lightened = GUI_LightenColour(grey, c.amount);
        EXPECT_EQ(lightened, c.lightened);
        EXPECT_EQ((lightened & 0xFF) * 15 / 255, c.lightened_code);
        EXPECT_EQ(GUI_DarkenColour(c.code, c.amount), c.darkened);
    }
    // Each byte is lightened on its own: 0x20 = 32 gives 255 - 223 × 500 / 1000 = 144 = 0x90.
    EXPECT_EQ(GUI_LightenColour(0x102030, 500), 0x889098u) << "each component on its own";
}

}  // namespace
