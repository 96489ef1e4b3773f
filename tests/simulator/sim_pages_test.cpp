// The page plan: which channel gets which pages, their numbers and captions, from the topology.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_topology.h"
#include "sim_pages.h"

namespace {

struct Expected {
    bool exists;
    const char* caption;
    std::uint8_t kind;
    std::uint8_t channel;
    int template_id;
};

void ExpectPlan(const std::vector<SimPagePlanEntry>& plan, const std::vector<Expected>& expected) {
    ASSERT_EQ(plan.size(), expected.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "page " << i);
        EXPECT_EQ(plan[i].page_number, static_cast<int>(i));
        EXPECT_EQ(plan[i].exists, expected[i].exists);
        EXPECT_EQ(plan[i].caption, expected[i].caption);
        EXPECT_EQ(plan[i].kind, expected[i].kind);
        EXPECT_EQ(plan[i].channel, expected[i].channel);
        EXPECT_EQ(plan[i].template_id, expected[i].template_id);
    }
}

// Board ports of row 2: 0 board functions, 1 analog, 2 memory-page sensor, 3 command sensor.
ChannelRecord Position(std::uint8_t port, std::uint8_t channel, std::uint32_t row = 2) {
    return {.row = row, .board = 1, .port = port, .key = 0, .channel = channel, .spare = 0};
}

TEST(SimPages, OneChannelBoardGivesAnAnalogAndADigitalPage) {
    const auto& topology = BoardTopologyTable[BOARD_TYPE_SENSOR];
    const SimPagePlanInput input{
        .channel_count = topology.counts.ChannelCount,
        .positions = std::span(topology.channels, topology.counts.SensorPositionCount),
        .variant = 0};
    ExpectPlan(SimPlanPages(input),
               {{true, "Ch1 Analog", 0, 0, 133}, {true, "Ch1 QDX", 1, 0, 129}});

    // Variants 3 and 4 have no analog page; its entry keeps page number 0.
    for (const std::uint8_t variant : {3, 4}) {
        SimPagePlanInput hidden = input;
        hidden.variant = variant;
        const auto plan = SimPlanPages(hidden);
        ExpectPlan(plan, {{false, "", 0, 0, 0}, {true, "Ch1 QDX", 1, 0, 129}});
        CTabSheet sheet;
        SimAddPlannedPages(plan, sheet);
        ASSERT_EQ(sheet.count(), 1);
        EXPECT_EQ(sheet.page(0).page_number, 1);
        EXPECT_EQ(sheet.page(0).kind, SIM_PAGE_KIND_DIGITAL);
    }
}

TEST(SimPages, ChannelsInOrderWithAtMostOnePageOfEachKind) {
    // Positions listed out of channel order; channel 1's digital position comes first.
    const ChannelRecord positions[] = {
        Position(3, 1), Position(1, 0), Position(0, 0),  // board functions: no page
        Position(2, 0), Position(3, 0), Position(1, 1),
    };
    const auto plan = SimPlanPages({.channel_count = 2, .positions = positions, .variant = 0});
    ExpectPlan(plan, {{true, "Ch1 Analog", 0, 0, 133},
                      {true, "Ch1 QDX", 1, 0, 129},
                      {true, "Ch2 QDX", 1, 1, 129},
                      {true, "Ch2 Analog", 0, 1, 133}});
    CTabSheet sheet;
    SimAddPlannedPages(plan, sheet);
    ASSERT_EQ(sheet.count(), 4);
    EXPECT_EQ(sheet.page(2).caption, "Ch2 QDX");
    EXPECT_EQ(sheet.page(2).channel, 1);
    EXPECT_EQ(sheet.page(2).template_id, SIM_TEMPLATE_DIGITAL_PAGE);

    // Channels beyond the count, rows beyond the table and ports beyond the row make nothing.
    const ChannelRecord odd[] = {Position(1, 1), Position(1, 0, 3), Position(7, 0),
                                 Position(1, 0, 1)};
    EXPECT_TRUE(SimPlanPages({.channel_count = 1, .positions = odd, .variant = 0}).empty());
}

TEST(SimPages, FirmwareTopologyInUse) {
    ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
    ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
    ExpectPlan(SimPlanFirmwarePages(),
               {{true, "Ch1 Analog", 0, 0, 133}, {true, "Ch1 QDX", 1, 0, 129}});
}

}  // namespace
