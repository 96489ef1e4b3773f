// Ellipses and circle arcs: known small shapes worked by hand, the rules for quarters, octants and
// degenerate radii, properties every curve keeps, and a reference sheet for the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

#include "gui_draw.h"
#include "gui_test_support.h"
#include "screen_test.h"

namespace {

using gui_test::Drawn;
using gui_test::GuiFixture;
using gui_test::Pixel;
using gui_test::PixelSet;

using Colours = std::map<std::pair<int, int>, int>;

class GuiCurves : public GuiFixture {};

// Pairs each pixel that Drawn() reports with its colour, so tests can tell the outline colour from
// the fill colour and not only positions.
Colours DrawnColours() {
    Colours colours;
    for (const auto& p : Drawn()) {
        colours[p] = Pixel(p.first, p.second);
    }
    return colours;
}

// Moves a set given relative to a centre onto the screen; for example (-1, -2) around (20, 30)
// becomes (19, 28).
PixelSet Shifted(const PixelSet& relative, int cx, int cy) {
    PixelSet pixels;
    for (const auto& [x, y] : relative) {
        pixels.emplace(cx + x, cy + y);
    }
    return pixels;
}

// A circle of radius 2, worked by hand for both scans: the outer lines (offset 2) have the
// half-width (16 * 278 / 512 + 1) / 8 = 1, the lines at offset 1 (16 * 483 / 512 + 1) / 8 = 2.
const PixelSet kRing2 = {{-1, -2}, {0, -2}, {1, -2}, {-1, 2}, {0, 2}, {1, 2},
                         {-2, -1}, {-2, 0}, {-2, 1}, {2, -1}, {2, 0}, {2, 1}};

// When both colours are COLOUR_NONE, nothing at all is drawn.
TEST_F(GuiCurves, EllipseWithoutColoursDrawsNothingAndAFillAloneOutlinesToo) {
    GUI_DrawEllipse(50, 50, 8, 5, COLOUR_NONE, COLOUR_NONE, GUI_QUARTERS_ALL);
    EXPECT_TRUE(Drawn().empty());

    // A fill colour without an outline colour gives the same pixels and colours as drawing with 6
    // for both, so the outline takes the fill colour.
    GUI_DrawEllipse(50, 50, 8, 5, COLOUR_NONE, 6, GUI_QUARTERS_ALL);
    const Colours fill_only = DrawnColours();
    // This resets the frame, so the second drawing is compared alone and not on top of the first.
    GUI_Initialize();
    GUI_DrawEllipse(50, 50, 8, 5, 6, 6, GUI_QUARTERS_ALL);
    EXPECT_EQ(fill_only, DrawnColours());
    // (42, 50) is cx - rx, the left end of the horizontal axis.
    EXPECT_EQ(Pixel(42, 50), 6) << "the outline";
}

TEST_F(GuiCurves, SmallEllipsesMatchTheirWorkedPixels) {
    GUI_DrawEllipse(20, 30, 2, 2, 0, COLOUR_NONE, GUI_QUARTERS_ALL);
    EXPECT_EQ(Drawn(), Shifted(kRing2, 20, 30));

    GUI_Initialize();
    // The 3 × 3 square filled in colour 7 never meets kRing2, since every ring pixel has |dx| = 2
    // or |dy| = 2.
    GUI_DrawEllipse(20, 30, 2, 2, 0, 7, GUI_QUARTERS_ALL);
    Colours expected;
    for (const auto& p : Shifted(kRing2, 20, 30)) {
        expected[p] = 0;
    }
    for (int y = 29; y <= 31; ++y) {
        for (int x = 19; x <= 21; ++x) {
            expected[{x, y}] = 7;
        }
    }
    EXPECT_EQ(DrawnColours(), expected);

    // Radius x 1: three columns; the centre one 2 * 4 + 1 long with its middle (within 4 / 2)
    // in the fill colour, the side ones 2 * 2 + 1 long.
    GUI_Initialize();
    // With a 1 × 4 ellipse, the fill covers only the part of the centre column within 4 / 2 = 2 of
    // the centre.
    GUI_DrawEllipse(20, 30, 1, 4, 0, 7, GUI_QUARTERS_ALL);
    expected.clear();
    for (int dy = -4; dy <= 4; ++dy) {
        expected[{20, 30 + dy}] = (dy >= -2 && dy <= 2) ? 7 : 0;
    }
    for (int dy = -2; dy <= 2; ++dy) {
        expected[{19, 30 + dy}] = 0;
        expected[{21, 30 + dy}] = 0;
    }
    EXPECT_EQ(DrawnColours(), expected);
}

// In every case the centre pixel is drawn, and the quarters choose which half of the degenerate
// line goes with it. On the vertical line, quarter 2, and quarters 1 and 3 together, give the
// lower half, while quarter 4 gives the upper half. On the horizontal line, quarter 4 gives the
// right half and quarters 2 and 3 give the left half.
TEST_F(GuiCurves, ZeroRadiusDrawsTheLineHalfThatTheQuartersPointTo) {
    struct Case {
        const char* what;
        std::uint16_t rx, ry;
        std::uint8_t quarters;
        PixelSet pixels;  // relative to the centre
    };
    const Case cases[] = {
        {"both radii 0", 0, 0, GUI_QUARTERS_ALL, {{0, 0}}},
        {"vertical, all", 0, 2, GUI_QUARTERS_ALL, {{0, -2}, {0, -1}, {0, 0}, {0, 1}, {0, 2}}},
        {"vertical, q2", 0, 2, GUI_QUARTER_2, {{0, 0}, {0, 1}, {0, 2}}},
        {"vertical, q1 and q3", 0, 2, GUI_QUARTER_1 | GUI_QUARTER_3, {{0, 0}, {0, 1}, {0, 2}}},
        {"vertical, q4", 0, 2, GUI_QUARTER_4, {{0, -2}, {0, -1}, {0, 0}}},
        {"horizontal, q4", 2, 0, GUI_QUARTER_4, {{0, 0}, {1, 0}, {2, 0}}},
        {"horizontal, q2 and q3", 2, 0, GUI_QUARTER_2 | GUI_QUARTER_3, {{-2, 0}, {-1, 0}, {0, 0}}},
    };
    // The frame is initialized for each case, so no pixels carry over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        GUI_DrawEllipse(60, 60, c.rx, c.ry, 0, COLOUR_NONE, c.quarters);
        EXPECT_EQ(Drawn(), Shifted(c.pixels, 60, 60));
    }
}

// For each pair of radii, the whole ellipse must stay within its bounding box, mirror onto itself
// across both axes and reach all four axis ends. The four single-quarter drawings on one frame
// must then give exactly the whole ellipse, pixel and colour.
TEST_F(GuiCurves, EllipsesAreSymmetricAndTheirQuartersMakeTheWhole) {
    const std::uint16_t radii[][2] = {{2, 2}, {3, 7}, {12, 5}, {9, 9}, {1, 6}, {20, 11}};
    for (const auto& r : radii) {
        SCOPED_TRACE(testing::Message() << r[0] << " x " << r[1]);
        const int cx = 150;
        const int cy = 120;
        GUI_Initialize();
        GUI_DrawEllipse(cx, cy, r[0], r[1], 0, 9, GUI_QUARTERS_ALL);
        const Colours whole = DrawnColours();
        for (const auto& [p, colour] : whole) {
            const int dx = p.first - cx;
            const int dy = p.second - cy;
            ASSERT_LE(std::abs(dx), r[0]);
            ASSERT_LE(std::abs(dy), r[1]);
            // This checks the mirror image across the vertical axis, and the next check the one
            // across the horizontal axis; together they also give point symmetry about the centre.
            ASSERT_EQ(whole.count({cx - dx, cy + dy}), 1u) << dx << "," << dy;
            ASSERT_EQ(whole.count({cx + dx, cy - dy}), 1u) << dx << "," << dy;
        }
        for (const auto& end : {std::pair{cx - r[0], cy}, std::pair{cx + r[0], cy},
                                std::pair{cx, cy - r[1]}, std::pair{cx, cy + r[1]}}) {
            EXPECT_EQ(whole.count(end), 1u) << "the ends of the axes";
        }
        // The quarters are drawn on one frame, so pixels shared on the axes must get the same
        // colour from each quarter for the union to equal the whole.
        GUI_Initialize();
        for (const std::uint8_t quarter :
             {GUI_QUARTER_1, GUI_QUARTER_2, GUI_QUARTER_3, GUI_QUARTER_4}) {
            GUI_DrawEllipse(cx, cy, r[0], r[1], 0, 9, quarter);
        }
        EXPECT_EQ(DrawnColours(), whole);
    }
}

TEST_F(GuiCurves, OneQuarterStaysInItsQuarter) {
    GUI_DrawEllipse(100, 100, 10, 6, 0, 9, GUI_QUARTER_3);
    const PixelSet pixels = Drawn();
    ASSERT_FALSE(pixels.empty());
    for (const auto& [x, y] : pixels) {
        // Quarter 3 lies left of and above the centre, so on screen x ≤ 100 and y ≤ 100.
        EXPECT_TRUE(x <= 100 && y <= 100) << x << "," << y;
    }
    // These are the axis ends within quarter 3: cx - 10 on the horizontal axis and cy - 6 on the
    // vertical one.
    EXPECT_EQ(pixels.count({90, 100}), 1u);
    EXPECT_EQ(pixels.count({100, 94}), 1u);
}

TEST_F(GuiCurves, ArcsWithoutRadiusOrOctantDrawNothing) {
    // A zero radius, and then an empty octant mask, must each draw nothing.
    GUI_DrawCircleArcs(50, 50, 0, 0, GUI_OCTANTS_ALL, true);
    GUI_DrawCircleArcs(50, 50, 10, 0, 0x00, true);
    EXPECT_TRUE(Drawn().empty());
}

// Each bit of the mask selects one octant. At radius 1, b0 gives the point to the right, and b2
// and b5 give the points below and above. Doubling adds the pixel one step toward the centre,
// which is why b4 also gives (0, 0).
TEST_F(GuiCurves, SmallArcsMatchTheirWorkedPixels) {
    struct Case {
        const char* what;
        std::uint16_t radius;
        std::uint8_t octants;
        bool doubled;
        PixelSet pixels;  // relative to the centre
    };
    const Case cases[] = {
        {"radius 1, b0", 1, 0x01, false, {{1, 0}}},
        {"radius 1, b2 and b5", 1, 0x24, false, {{0, 1}, {0, -1}}},
        {"radius 1, all", 1, 0xFF, false, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}},
        {"radius 1, b4 doubled", 1, 0x10, true, {{-1, 0}, {0, 0}}},
        // m = (9 + 4) / 8 = 1 at offset 2; offset 1 ends the scan (8 - 4 < 8).
        {"radius 2, all", 2, 0xFF, false, kRing2},
        {"radius 2, b1", 2, 0x02, false, {{0, 2}, {1, 2}}},
        {"radius 2, b0 doubled", 2, 0x01, true, {{2, 0}, {2, 1}, {1, 0}, {1, 1}}},
    };
    // The frame is initialized per case so that each arc is compared alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_Initialize();
        GUI_DrawCircleArcs(40, 40, c.radius, 0, c.octants, c.doubled);
        EXPECT_EQ(Drawn(), Shifted(c.pixels, 40, 40));
    }
}

// A whole circle must fit within the square of its radius and map onto itself under a swap of dx
// and dy and under both mirrors, which is the eightfold symmetry the octants rely on. Drawing the
// eight single-bit masks on one frame must then give the whole circle again.
TEST_F(GuiCurves, CirclesAreSymmetricAndTheirOctantsMakeTheWhole) {
    for (const std::uint16_t radius : {3, 4, 7, 10, 25, 60}) {
        for (const bool doubled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << (doubled ? " doubled" : ""));
            const int c = 120;
            GUI_Initialize();
            GUI_DrawCircleArcs(c, c, radius, 0, GUI_OCTANTS_ALL, doubled);
            const PixelSet whole = Drawn();
            for (const auto& [x, y] : whole) {
                const int dx = x - c;
                const int dy = y - c;
                ASSERT_LE(std::max(std::abs(dx), std::abs(dy)), radius);
                // Swapping dx and dy reflects the circle across the diagonal, the symmetry between
                // neighbouring octants.
                ASSERT_EQ(whole.count({c + dy, c + dx}), 1u) << dx << "," << dy;
                ASSERT_EQ(whole.count({c - dx, c + dy}), 1u) << dx << "," << dy;
                ASSERT_EQ(whole.count({c + dx, c - dy}), 1u) << dx << "," << dy;
            }
            GUI_Initialize();
            for (int k = 0; k < 8; ++k) {
                GUI_DrawCircleArcs(c, c, radius, 0, static_cast<std::uint8_t>(1 << k), doubled);
            }
            EXPECT_EQ(Drawn(), whole);
        }
    }
}

// Mask 0x5A selects octants 1, 3, 4 and 6. The doubled arc must contain every pixel of the single
// arc, and each pixel it adds must lie just inside the single arc.
TEST_F(GuiCurves, DoublingAddsOnlyPixelsJustInsideTheArc) {
    GUI_DrawCircleArcs(100, 100, 30, 0, 0x5A, false);
    const PixelSet single = Drawn();
    GUI_Initialize();
    GUI_DrawCircleArcs(100, 100, 30, 0, 0x5A, true);
    const PixelSet doubled = Drawn();
    for (const auto& p : single) {
        EXPECT_EQ(doubled.count(p), 1u);
    }
    for (const auto& [x, y] : doubled) {
        if (single.count({x, y}) != 0) {
            continue;
        }
        // Its neighbour one step further out is on the single arc.
        const int out_x = x + (x > 100 ? 1 : x < 100 ? -1 : 0);
        const int out_y = y + (y > 100 ? 1 : y < 100 ? -1 : 0);
        EXPECT_TRUE(single.count({out_x, y}) != 0 || single.count({x, out_y}) != 0)
            << x << "," << y;
    }
}

// Ellipses with and without fill and of each quarter, circle arcs of several octant sets,
// single and doubled, and frames, some of them cut by the clip rectangle and one moved by the
// origin.
void DrawCurveSheet() {
    // The sheet has six columns at cx = 28 + 52 × i, that is 28, 80, 132, 184, 236 and 288.
    const std::uint16_t radii[][2] = {{3, 3}, {8, 5}, {5, 12}, {15, 15}, {1, 7}, {22, 9}};
    for (int i = 0; i < 6; ++i) {
        const auto cx = static_cast<std::int16_t>(28 + 52 * i);
        GUI_DrawEllipse(cx, 26, radii[i][0], radii[i][1], 0, COLOUR_NONE, GUI_QUARTERS_ALL);
        GUI_DrawEllipse(cx, 66, radii[i][0], radii[i][1], 2, 11, GUI_QUARTERS_ALL);
        // The quarter cycles with i % 4, so columns 4 and 5 repeat quarters 1 and 2.
        GUI_DrawEllipse(cx, 100, radii[i][0], radii[i][1], 4, 13,
                        static_cast<std::uint8_t>(1 << (i % 4)));
    }
    const std::uint8_t octants[] = {0xFF, 0x0F, 0xC3, 0x5A, 0x81, 0x3C};
    for (int i = 0; i < 6; ++i) {
        const auto cx = static_cast<std::int16_t>(28 + 52 * i);
        // The single arcs grow from radius 4 to 24, and the doubled ones below them shrink from 24
        // to 9 with the masks taken in reverse order.
        GUI_DrawCircleArcs(cx, 140, static_cast<std::uint16_t>(4 + 4 * i), 0, octants[i], false);
        GUI_DrawCircleArcs(cx, 190, static_cast<std::uint16_t>(24 - 3 * i), 5, octants[5 - i],
                           true);
    }
    GUI_DrawFrame(4, 214, 60, 236, 0, 8, false, 3);
    GUI_DrawFrame(70, 214, 130, 236, 1, 8, true, 1);
    // This clip cuts the filled ellipse on its left, since 150 - 30 = 120 < 140, and the doubled
    // circle on its right, since 245 + 14 = 259 > 250.
    GUI_SetClip(140, 200, 250, 239);
    GUI_DrawEllipse(150, 225, 30, 12, 3, 10, GUI_QUARTERS_ALL);
    GUI_DrawCircleArcs(245, 225, 14, 0, GUI_OCTANTS_ALL, true);
    // The full-screen clip is restored before the origin is moved, so the last ellipse is not cut
    // by the clip set above.
    GUI_SetClip(0, 0, 319, 239);
    // With the origin at (270, 210), the ellipse given at (20, 15) is drawn around (290, 225).
    GUI_GetGraphicsContext()->origin_x = 270;
    GUI_GetGraphicsContext()->origin_y = 210;
    GUI_DrawEllipse(20, 15, 25, 10, 6, COLOUR_NONE, GUI_QUARTER_1 | GUI_QUARTER_3);
    // The origin is set back to zero so the sheet leaves the context as it found it.
    GUI_GetGraphicsContext()->origin_x = 0;
    GUI_GetGraphicsContext()->origin_y = 0;
}

TEST_F(GuiCurves, CurveSheetMatchesItsReference) {
    DrawCurveSheet();
    // The sheet is compared with the stored reference image gui_curve_sheet, so any change to how
    // curves are rasterized shows up here.
    test_support::ExpectFrame("gui_curve_sheet");
}

}  // namespace
