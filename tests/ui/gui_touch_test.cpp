// Touch areas and the four-corner calibration: the start-up's default corners, lookups at the
// screen's edges, overlapping and re-registered areas, corners that would make the lookup divide
// by zero, and a page with more touch ids than the table holds.
#include "gui_touch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <mutex>

#include "gui_display.h"

namespace {

using Eight = std::array<std::int32_t, 8>;

struct Corner {
    std::int16_t screen_x, screen_y, raw_x, raw_y;
};
// The start-up's default corners: raw (154 + x, 172 + y) is screen (x, y).
constexpr Corner kDefaultCorners[] = {
    {30, 20, 184, 192}, {290, 20, 444, 192}, {290, 220, 444, 392}, {30, 220, 184, 392}};
constexpr Eight kDefaultC = {1540, 1720, 4740, 1720, 1540, 4120, 4740, 4120};

// The lookup takes the display lock itself; everything else is called with it held.
class GuiTouch : public testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_Initialize();
    }
    static void SetCorner(const Corner& c) {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_TouchSetCalibrationPoint(c.screen_x, c.screen_y, c.raw_x, c.raw_y);
    }
    static void SetDefaultCorners() {
        for (const Corner& c : kDefaultCorners) {
            SetCorner(c);
        }
    }
    static void Add(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                    std::uint16_t id) {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_TouchAddArea(x0, y0, x1, y1, id);
    }
    static Eight C() {
        std::lock_guard lock(GUI_DisplayLock());
        Eight c{};
        std::copy(std::begin(GUI_TouchGetCalibration().c), std::end(GUI_TouchGetCalibration().c),
                  c.begin());
        return c;
    }
    static bool Valid() {
        std::lock_guard lock(GUI_DisplayLock());
        return GUI_TouchGetCalibration().valid != 0;
    }
};

TEST_F(GuiTouch, DefaultCornersCalibrateFromTheThirdCall) {
    for (int call = 0; call < 4; ++call) {
        SCOPED_TRACE(testing::Message() << "call " << call + 1);
        SetCorner(kDefaultCorners[call]);
        EXPECT_EQ(Valid(), call >= 2) << "corners 0 and 3 are known from the third call";
        if (call >= 2) {
            EXPECT_EQ(C(), kDefaultC);
        }
    }
    std::lock_guard lock(GUI_DisplayLock());
    const TouchCorner& made = GUI_TouchGetCalibration().corners[2];
    EXPECT_EQ(made.set, 1);
    EXPECT_EQ(made.raw_x, 184);
    EXPECT_EQ(made.raw_y, 392);
}

TEST_F(GuiTouch, TheOtherDiagonalCalibratesToo) {
    SetCorner(kDefaultCorners[1]);
    EXPECT_FALSE(Valid());
    SetCorner(kDefaultCorners[3]);
    EXPECT_TRUE(Valid());
    EXPECT_EQ(C(), kDefaultC);
}

TEST_F(GuiTouch, ACornerSetAfterwardsRecomputesAtOnce) {
    SetDefaultCorners();
    SetCorner({290, 220, 464, 412});  // the lower right corner 20 raw units further out
    EXPECT_TRUE(Valid());
    EXPECT_EQ(C(), (Eight{1542, 1722, 4718, 1698, 1515, 4095, 4985, 4365})) << "by script";
    Add(299, 219, 299, 219, 6);
    EXPECT_EQ(GUI_TouchFindArea(474, 412), 6) << "screen (299, 219) now";
    EXPECT_EQ(GUI_TouchFindArea(184, 192), -1) << "screen (30, 20) still";
}

TEST_F(GuiTouch, LookupsConvertRawPointsAndPickTheSmallestContainingId) {
    SetDefaultCorners();
    Add(0, 0, 0, 0, 1);
    struct Case {
        std::int16_t raw_x, raw_y;
        std::int32_t id;
    };
    const Case single[] = {
        {154, 172, 1}, {153, 172, -1}, {154, 171, -1}, {474, 412, -1}, {155, 172, -1}};
    for (const Case& c : single) {
        EXPECT_EQ(GUI_TouchFindArea(c.raw_x, c.raw_y), c.id) << c.raw_x << "," << c.raw_y;
    }

    SetUp();
    SetDefaultCorners();
    Add(0, 0, 100, 100, 7);
    Add(200, 200, 50, 50, 3);  // corners in any order
    const Case overlapping[] = {
        {214, 242, 3},   // screen (60, 70): both
        {184, 192, 7},   // screen (30, 20)
        {300, 300, 3},   // screen (146, 128)
        {354, 372, 3},   // screen (200, 200): the inclusive corner
        {355, 372, -1},  // screen (201, 200)
        {473, 411, -1},  // screen (319, 239): no area there
    };
    for (const Case& c : overlapping) {
        EXPECT_EQ(GUI_TouchFindArea(c.raw_x, c.raw_y), c.id) << c.raw_x << "," << c.raw_y;
    }
}

TEST_F(GuiTouch, RegisteringAnIdAgainReplacesItsArea) {
    SetDefaultCorners();
    Add(0, 0, 10, 10, 5);
    Add(100, 100, 110, 110, 5);
    {
        std::lock_guard lock(GUI_DisplayLock());
        EXPECT_EQ(GUI_TouchAreaCount(), 1u);
    }
    EXPECT_EQ(GUI_TouchFindArea(154 + 5, 172 + 5), -1);
    EXPECT_EQ(GUI_TouchFindArea(154 + 105, 172 + 105), 5);
}

TEST_F(GuiTouch, WithoutAValidCalibrationRawPointsAreScreenPoints) {
    Add(10, 10, 20, 20, 4);
    EXPECT_EQ(GUI_TouchFindArea(15, 15), 4);
    SetCorner(kDefaultCorners[0]);
    SetCorner(kDefaultCorners[1]);  // corners 0 and 1 only
    EXPECT_FALSE(Valid());
    EXPECT_EQ(GUI_TouchFindArea(15, 15), 4);
    EXPECT_EQ(GUI_TouchFindArea(-1, 15), -1);
    EXPECT_EQ(GUI_TouchFindArea(15, 240), -1);
}

TEST_F(GuiTouch, CoincidingCornersAreRefusedAndLookupsNeverDivideByZero) {
    const Corner same[] = {
        {40, 30, 300, 300}, {280, 30, 300, 300}, {280, 210, 300, 300}, {40, 210, 300, 300}};
    // On a fresh calibration: it stays invalid, raw points stay in use.
    for (const Corner& c : same) {
        SetCorner(c);
    }
    EXPECT_FALSE(Valid());
    Add(0, 0, 319, 239, 9);
    EXPECT_EQ(GUI_TouchFindArea(320, 200), -1);
    EXPECT_EQ(GUI_TouchFindArea(300, 200), 9);

    // Over the default calibration each corner recomputes it; the last one, which would make
    // all four coincide, is refused and the calibration before it stays.
    SetUp();
    SetDefaultCorners();
    Add(0, 0, 319, 239, 9);
    for (int k = 0; k < 3; ++k) {
        SetCorner(same[k]);
    }
    ASSERT_TRUE(Valid());
    const Eight before = C();
    SetCorner(same[3]);
    EXPECT_TRUE(Valid());
    EXPECT_EQ(C(), before);
    // No lookup divides by zero (the sanitizer build would stop here) or leaves the screen.
    for (std::int16_t y = -400; y <= 1200; y += 37) {
        for (std::int16_t x = -400; x <= 1200; x += 41) {
            const std::int32_t id = GUI_TouchFindArea(x, y);
            ASSERT_TRUE(id == 9 || id == -1) << x << "," << y;
        }
    }
    EXPECT_EQ(GUI_TouchFindArea(INT16_MIN, INT16_MAX), -1);
}

TEST_F(GuiTouch, EdgesThatCrossGiveNoAreaWhereTheWidthIsZero) {
    // The top row's raw x runs backwards, the bottom row's forwards: the left and right edges
    // cross at raw y 300 (C = 3777, 1667, 223, 1667, 223, 4333, 3777, 4333, by script).
    const Corner crossed[] = {
        {40, 30, 300, 200}, {280, 30, 100, 200}, {280, 210, 300, 400}, {40, 210, 100, 400}};
    for (const Corner& c : crossed) {
        SetCorner(c);
    }
    ASSERT_TRUE(Valid());
    EXPECT_EQ(C(), (Eight{3777, 1667, 223, 1667, 223, 4333, 3777, 4333}));
    Add(0, 0, 319, 239, 2);
    for (std::int16_t x = 0; x <= 500; x += 50) {
        EXPECT_EQ(GUI_TouchFindArea(x, 300), -1) << x;
    }
}

TEST_F(GuiTouch, AreasBeyondTheTableAreIgnored) {
    // 93 distinct ids, one column each; the 93rd has no room.
    for (std::uint16_t id = 1; id <= GUI_TOUCH_AREAS + 1; ++id) {
        const auto x = static_cast<std::int16_t>(id * 3);
        Add(x, 0, x, 10, id);
    }
    {
        std::lock_guard lock(GUI_DisplayLock());
        EXPECT_EQ(GUI_TouchAreaCount(), GUI_TOUCH_AREAS);
    }
    EXPECT_EQ(GUI_TouchFindArea(92 * 3, 5), 92);
    EXPECT_EQ(GUI_TouchFindArea(93 * 3, 5), -1);
    // A full table still takes a new rectangle for an id it holds.
    Add(300, 200, 310, 210, 92);
    EXPECT_EQ(GUI_TouchFindArea(305, 205), 92);
    EXPECT_EQ(GUI_TouchFindArea(92 * 3, 5), -1);
}

TEST_F(GuiTouch, StartUpEmptiesTheTableAndForgetsTheCalibration) {
    SetDefaultCorners();
    Add(0, 0, 319, 239, 1);
    SetUp();
    EXPECT_FALSE(Valid());
    EXPECT_EQ(GUI_TouchFindArea(100, 100), -1);
    std::lock_guard lock(GUI_DisplayLock());
    for (const TouchCorner& corner : GUI_TouchGetCalibration().corners) {
        EXPECT_EQ(corner.set, 0);
    }
}

}  // namespace
