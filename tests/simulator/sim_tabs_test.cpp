// The tab sheet: page capacity, the selection and the visible page, the band colour against the
// cached interface selectors, the page place and the dialog-unit conversion.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "sim_pages.h"
#include "sim_tabs.h"

namespace {

TEST(SimTabs, SixteenPagesAtMost) {
    CTabSheet sheet;
    for (int i = 0; i < SIM_TAB_PAGES_MAX; ++i) {
        ASSERT_EQ(sheet.AddPage("Ch1 QDX", i, SIM_TEMPLATE_DIGITAL_PAGE), i);
    }
    EXPECT_EQ(sheet.AddPage("Ch17", 16, SIM_TEMPLATE_ANALOG_PAGE), -1);
    EXPECT_EQ(sheet.count(), SIM_TAB_PAGES_MAX);
    EXPECT_EQ(sheet.page(15).page_number, 15);
    EXPECT_EQ(sheet.page(16).caption, "");
}

TEST(SimTabs, TheVisiblePageFollowsEverySelection) {
    CTabSheet sheet;
    sheet.AddPage("Ch1 Analog", 0, SIM_TEMPLATE_ANALOG_PAGE);
    sheet.AddPage("Ch1 QDX", 1, SIM_TEMPLATE_DIGITAL_PAGE);
    sheet.AddPage("Ch2 QDX", 2, SIM_TEMPLATE_DIGITAL_PAGE);
    EXPECT_EQ(sheet.visible(), 0);
    // However the selection moved (a press or an arrow key), the page shown is the selected one.
    EXPECT_TRUE(sheet.Select(2));
    EXPECT_EQ(sheet.visible(), 2);
    EXPECT_FALSE(sheet.Select(2));
    EXPECT_TRUE(sheet.Select(1));
    EXPECT_EQ(sheet.visible(), 1);
    for (const int outside : {-1, 3, 16}) {
        EXPECT_FALSE(sheet.Select(outside)) << outside;
        EXPECT_EQ(sheet.visible(), 1);
    }
}

TEST(SimTabs, BandIsGreenExactlyWhenTheKindMatchesTheCachedSelector) {
    CTabSheet sheet;
    sheet.SetPlace(sheet.AddPage("Ch1 Analog", 0, SIM_TEMPLATE_ANALOG_PAGE), 0,
                   SIM_PAGE_KIND_ANALOG);
    sheet.SetPlace(sheet.AddPage("Ch1 QDX", 1, SIM_TEMPLATE_DIGITAL_PAGE), 0,
                   SIM_PAGE_KIND_DIGITAL);
    sheet.SetPlace(sheet.AddPage("Ch2 QDX", 2, SIM_TEMPLATE_DIGITAL_PAGE), 1,
                   SIM_PAGE_KIND_DIGITAL);

    std::array<std::uint8_t, APP_CHANNEL_CHANNEL_MAX> firmware = {0, 1};
    SimSelectorCache cache([&](std::uint8_t channel) { return firmware[channel]; });
    cache.Load();
    const auto greens = [&] {
        return std::array<bool, 4>{
            sheet.IsGreen(0, cache.selectors()), sheet.IsGreen(1, cache.selectors()),
            sheet.IsGreen(2, cache.selectors()), sheet.IsGreen(3, cache.selectors())};
    };
    EXPECT_EQ(greens(), (std::array<bool, 4>{true, false, true, false}));

    // The firmware changes channel 0 to digital: nothing changes until the next tick, which
    // reports the change once and swaps the two colours of channel 0.
    firmware[0] = 1;
    EXPECT_EQ(greens(), (std::array<bool, 4>{true, false, true, false}));
    EXPECT_TRUE(cache.Refresh());
    EXPECT_EQ(greens(), (std::array<bool, 4>{false, true, true, false}));
    EXPECT_FALSE(cache.Refresh());
    // A selector that is neither kind leaves every tab of its channel uncoloured.
    firmware[1] = 255;
    EXPECT_TRUE(cache.Refresh());
    EXPECT_FALSE(sheet.IsGreen(2, cache.selectors()));
}

TEST(SimTabs, SelectorCacheReadsTheFirmwaresMirror) {
    ChannelConfig config{.label = "A",
                         .sensor_type_analog = 0,
                         .sensor_type_digital = 0,
                         .sensor_mode = 0,
                         .option = 0};
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    SimSelectorCache cache;
    cache.Load();
    EXPECT_EQ(cache.selectors()[0], 0);
    config.sensor_mode = 1;
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    EXPECT_TRUE(cache.Refresh());
    EXPECT_EQ(cache.selectors()[0], 1);
}

TEST(SimTabs, PagesSitBelowTheTabRow) {
    // A tab control of 586 x 237 whose first tab is (2, 2)-(80, 24): worked by hand.
    EXPECT_EQ(SimTabPagePlace({0, 0, 586, 237}, {2, 2, 80, 24}), (SimWindowRect{2, 25, 582, 210}));
}

TEST(SimTabs, DialogUnitsConvertAtSixByFourAndThirteenByEight) {
    // Rounded to the nearest pixel, halves away from zero (worked by hand).
    const struct {
        int x, y;
        SimPixelPoint pixels;
    } cases[] = {{0, 0, {0, 0}},     {4, 8, {6, 13}},         {425, 22, {638, 36}},
                 {97, 7, {146, 11}}, {816, 168, {1224, 273}}, {1, 1, {2, 2}}};
    for (const auto& c : cases) {
        EXPECT_EQ(SimDluToPixels(c.x, c.y), c.pixels) << c.x << ',' << c.y;
    }
    EXPECT_EQ(SimDluRectToPixels(425, 22, 391, 146), (SimWindowRect{638, 36, 586, 237}));
}

}  // namespace
