// The shared vocabulary: event codes and screen ids, each defined once, in range, with the other
// names of a code equal to it and the codes of the application core taken over.
#include "ui_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// The screen table's row order, as the UI step searches it (copied from the screen table's
// definition; every screen but the directly created question has exactly one row).
constexpr std::uint32_t kScreenTableRows[] = {
    0xA002, 0xA001, 0xA01F, 0xA02F, 0xA030, 0xA085, 0xA07F, 0xA02D, 0xA02E, 0xA026, 0xA020,
    0xA021, 0xA022, 0xA07E, 0xA025, 0xA039, 0xA03A, 0xA03B, 0xA03C, 0xA084, 0xA03E, 0xA00B,
    0xA00D, 0xA00E, 0xA007, 0xA082, 0xA009, 0xA008, 0xA05C, 0xA05D, 0xA023, 0xA024, 0xA058,
    0xA059, 0xA04E, 0xA052, 0xA03F, 0xA00C, 0xA031, 0xA032, 0xA033, 0xA036, 0xA037, 0xA014,
    0xA045, 0xA046, 0xA043, 0xA047, 0xA048, 0xA081, 0xA064, 0xA065, 0xA066, 0xA068, 0xA067,
    0xA053, 0xA010, 0xA011, 0xA012, 0xA061, 0xA062, 0xA049, 0xA04C, 0xA071, 0xA044, 0xA040,
    0xA041, 0xA042, 0xA06A, 0xA06B, 0xA056, 0xA063, 0xA055, 0xA072, 0xA073, 0xA04A, 0xA04B,
    0xA027, 0xA028, 0xA004, 0xA005, 0xA006, 0xA000, 0xA07D, 0xA07C, 0xA07B, 0xA083, 0xA075,
    0xA076, 0xA018, 0xA019, 0xA01A, 0xA01D, 0xA01C, 0xA01E, 0xA086, 0xA087, 0xA04F, 0xA050,
    0xA08A, 0xA074, 0xA089, 0xA088, 0xA08B, 0xA08C, 0xA08D, 0xA04D, 0xA08E, 0xA08F, 0xA090,
    0xA091, 0xA092, 0xA093, 0xA094, 0xA095, 0xA096, 0xA097, 0xA098, 0xA099, 0xA09A, 0xA09B,
};

TEST(UiCodes, ScreenTableRowsAreEveryScreenButTheQuestion) {
    EXPECT_EQ(std::size(kScreenTableRows), 121u);
    std::vector<std::uint32_t> rows(std::begin(kScreenTableRows), std::end(kScreenTableRows));
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "a row twice";

    std::vector<std::uint32_t> ids;
    for (const UiCodeName& screen : UiScreenNameTable) {
        if (screen.code != SCREEN_QUESTION) {
            ids.push_back(screen.code);
        }
    }
    EXPECT_EQ(rows, ids);
    EXPECT_EQ(UI_SCREEN_Name(SCREEN_QUESTION), "SCREEN_QUESTION");
    EXPECT_EQ(UI_SCREEN_Name(0xA003), "");
}

TEST(UiCodes, EventCodesAreDefinedOnceWithinTheUiRange) {
    std::set<std::uint32_t> codes;
    std::set<std::string_view> names;
    for (const UiCodeName& event : UiEventNameTable) {
        SCOPED_TRACE(event.name);
        EXPECT_GE(event.code, 0x1000001u);
        EXPECT_LE(event.code, 0x100008Du);
        EXPECT_TRUE(codes.insert(event.code).second) << "code twice";
        EXPECT_TRUE(names.insert(event.name).second) << "name twice";
        EXPECT_EQ(UI_EVENT_Name(event.code), event.name);
    }
    EXPECT_EQ(codes.size(), 71u) << "the named codes, the channel prompts by their first";

    // The chart's rescale request has a code of its own inside the UI range.
    EXPECT_EQ(EVT_TREND_RESCALE, 0x1000042u);
    EXPECT_EQ(codes.count(EVT_TREND_RESCALE), 0u);

    // The channel state machine's own events and the prompts meet no named UI event.
    for (std::uint32_t code = APP_CHANNEL_EVENT_FIRST; code <= APP_CHANNEL_EVENT_LAST; ++code) {
        EXPECT_EQ(codes.count(code), 0u) << std::hex << code;
    }
    for (std::uint32_t code = CHANNEL_PROMPT_FIRST + 1; code <= CHANNEL_PROMPT_LAST; ++code) {
        EXPECT_EQ(codes.count(code), 0u) << std::hex << code;
    }
    EXPECT_EQ(CHANNEL_PROMPT_FIRST + 21, 0x1000081u);
}

TEST(UiCodes, OtherNamesEqualTheirCode) {
    struct Case {
        const char* name;
        std::uint32_t alias;
        std::uint32_t code;
    };
    constexpr Case kCases[] = {
        {"EVT_COND_G098_DONE", EVT_COND_G098_DONE, 0x100003B},
        {"EVT_SERVICE_CODE_READ", EVT_SERVICE_CODE_READ, 0x100003B},
        {"EVT_SENSOR_JOB_DONE", EVT_SENSOR_JOB_DONE, 0x100003B},
        {"EVT_TIMER1_TIMEOUT", EVT_TIMER1_TIMEOUT, 0x100003A},
        {"EVT_TIMER3_TIMEOUT", EVT_TIMER3_TIMEOUT, 0x100003A},
        {"EVT_BIND_LINES", EVT_BIND_LINES, 0x100000B},
        {"EVT_TAG_REFRESH", EVT_TAG_REFRESH, 0x100000B},
        {"EVT_PROMPT_TIMEOUT", EVT_PROMPT_TIMEOUT, 0x1000034},
        {"EVT_PROMPT_ANSWER", EVT_PROMPT_ANSWER, 0x1000034},
        {"EVT_PROMPT_UPDATE", EVT_PROMPT_UPDATE, 0x1000035},
        {"EVT_PROMPT_QUEUED", EVT_PROMPT_QUEUED, 0x1000035},
        {"EVT_WIZARD_RECAL", EVT_WIZARD_RECAL, 0x1000028},
        {"EVT_WIZARD_PREVIOUS", EVT_WIZARD_PREVIOUS, 0x1000028},
        {"EVT_WIZARD_END", EVT_WIZARD_END, 0x1000029},
        {"EVT_WIZARD_FINISH", EVT_WIZARD_FINISH, 0x1000029},
        {"CHANNEL_PROMPT_CLOSE", CHANNEL_PROMPT_CLOSE, 0x100008D},
        {"EVT_SENSOR_CHANGED", EVT_SENSOR_CHANGED, 0x100008D},
        // Taken over from the application core.
        {"CONFIG_CHANGED", CONFIG_CHANGED, 0x100004A},
        {"BOARD_CHECK_MISMATCH", BOARD_CHECK_MISMATCH, 0x100004D},
        {"BOARD_CHECK_OK", BOARD_CHECK_OK, 0x100004E},
        {"APP_CHANNEL_EVENT_FIRST", APP_CHANNEL_EVENT_FIRST, 0x100004F},
        {"APP_CHANNEL_EVENT_LAST", APP_CHANNEL_EVENT_LAST, 0x100006B},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.alias, c.code) << c.name;
    }
    // The core's codes stand in the table under their own names.
    EXPECT_EQ(UI_EVENT_Name(CONFIG_CHANGED), "CONFIG_CHANGED");
    EXPECT_EQ(UI_EVENT_Name(BOARD_CHECK_OK), "BOARD_CHECK_OK");
    EXPECT_EQ(UI_EVENT_Name(EVT_SENSOR_JOB_DONE), "EVT_SENSOR_JOB_DONE");
}

}  // namespace
