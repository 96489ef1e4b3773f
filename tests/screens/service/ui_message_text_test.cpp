// The texts of the message list screens: value texts, severity, status and the date line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui_page.h"
#include "qdx_screen_fixture.h"
#include "ui_message_text.h"

namespace {

using qdx_test::Narrow;
using qdx_test::QdxScreenFixture;

class MessageText : public QdxScreenFixture {};

std::u16string ValueText(std::uint8_t kind, std::uint8_t code, float value) {
    // The buffer starts as "stale" so that a case expecting an empty text passes only if
    // UI_Message_ValueText really overwrites the buffer.
    char16_t text[MSG_VALUE_UNITS] = u"stale";
    // The record carries the given value, kind and code in the active state; its other fields are
    // zero.
    AlarmRecord record{0, value, ALARM_STATE_ACTIVE, 0, kind, code};
    UI_Message_ValueText(text, MSG_VALUE_UNITS, record);
    return text;
}

// Worked by hand from the value format rows (decimals, unit) and the current rule.
TEST_F(MessageText, ValueTextsFollowKindCodeAndTable) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t code;
        float value;
        const char16_t* text;
    };
    // The empty expectations cover combinations that give no value text, such as kind 2 or code
    // 200. The value must also be rounded to the row's decimals, as -2.25 shows "-2.2".
    const Case cases[] = {
        {1, 35, 12345.0F, u"12.3µA"}, {1, 37, 0.26F, u"0.3nA"},
        {1, 40, 2000.0F, u"2.0µA"},   {0, 75, 1.5F, u"1.500nA/ppb"},
        {0, 78, -2.25F, u"-2.2nA"},   {1, 49, 20.0F, u"20.0mV"},
        {0, 13, 7.0F, u""},           {0, 90, 3.0F, u""},
        {1, 53, 3.0F, u""},           {2, 35, 3.0F, u""},
        {0, 200, 3.0F, u""},
    };
    for (const Case& c : cases) {
        // Failures are labelled "kind/code", for example "1/35".
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        EXPECT_EQ(ValueText(c.kind, c.code, c.value), std::u16string(c.text));
    }
}

TEST_F(MessageText, FormatValueUsesFirstRowOfTheCodeAndStaysInTheBuffer) {
    char16_t text[MSG_VALUE_UNITS];
    // 6.999 rounded to the two decimals of the first row for code 13 gives "7.00pH".
    UI_ScreenMessages_FormatValue(text, MSG_VALUE_UNITS, 6.999F, 13);
    EXPECT_EQ(std::u16string(text), u"7.00pH");
    UI_ScreenMessages_FormatValue(text, MSG_VALUE_UNITS, 1.0F, 200);
    EXPECT_EQ(std::u16string(text), u"");
    char16_t small[5];
    // A five-unit buffer keeps four characters plus the terminator, so the longer text is cut to
    // fit rather than written past the end.
    UI_ScreenMessages_FormatValue(small, std::size(small), 12345.0F, 75);
    EXPECT_EQ(std::u16string(small).size(), 4u);
}

// The ids run on without gaps: kind 0 codes 0..94 are 2933..3027, kind 1 starts at 3028 so code 88
// is 3116, and sources 0..25 are 3117..3142. One past each end, and kind 2, give 0.
TEST_F(MessageText, StoredFieldsOutsideTheListsGiveNoText) {
    EXPECT_EQ(UI_Message_TextId(0, 0), 2933);
    EXPECT_EQ(UI_Message_TextId(0, 94), 3027);
    EXPECT_EQ(UI_Message_TextId(0, 95), 0);
    EXPECT_EQ(UI_Message_TextId(1, 88), 3116);
    EXPECT_EQ(UI_Message_TextId(1, 89), 0);
    EXPECT_EQ(UI_Message_TextId(2, 0), 0);
    EXPECT_EQ(UI_Message_SourceTextId(0), 3117);
    EXPECT_EQ(UI_Message_SourceTextId(25), 3142);
    EXPECT_EQ(UI_Message_SourceTextId(26), 0);
    EXPECT_EQ(UI_Message_SourceTextId(MSG_NO_SOURCE), 0);
    EXPECT_EQ(Narrow(GUI_LookupText(UI_Message_SourceTextId(14))), "Main Board");
    EXPECT_EQ(Narrow(GUI_LookupText(UI_Message_TextId(1, 88))), "sensor lifetime expired");
}

TEST_F(MessageText, WarningsCountOnlyForChannelsOfTheTopology) {
    struct Case {
        std::uint16_t record;
        std::uint8_t channels;
        std::uint8_t warning;
    };
    // One record can count differently by channel count: 165 is a warning with 2 channels but not
    // with 1, and 329 only with 3. Records 0 and 427 never count here.
    const Case cases[] = {
        {1, 2, 1},   {165, 2, 1}, {165, 1, 0}, {163, 1, 1}, {164, 2, 0}, {5, 2, 0},
        {327, 2, 1}, {329, 2, 0}, {329, 3, 1}, {0, 2, 0},   {427, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(UI_Message_IsWarning(c.record, c.channels), c.warning);
    }
}

TEST_F(MessageText, IconsAndStatusByStateAndSeverity) {
    struct Case {
        std::uint8_t state;
        bool warning;
        std::uint8_t icon;
        bool has_status;
        std::uint8_t status;
    };
    const Case cases[] = {
        {ALARM_STATE_ACTIVE, false, MSG_ICON_ALARM, true, MSG_STATUS_ALARM},
        {ALARM_STATE_ACTIVE, true, MSG_ICON_WARNING, true, MSG_STATUS_WARNING},
        {ALARM_STATE_ACKNOWLEDGED, false, MSG_ICON_ALARM, true, MSG_STATUS_ACK_ALARM},
        {ALARM_STATE_ACKNOWLEDGED, true, MSG_ICON_WARNING, true, MSG_STATUS_ACK_WARNING},
        {ALARM_STATE_GONE, true, MSG_ICON_SOLVED, true, MSG_STATUS_SOLVED},
        {ALARM_STATE_NONE, false, MSG_ICON_ALARM, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + (c.warning ? " warning" : " alarm"));
        EXPECT_EQ(UI_Message_IconOf(c.state, c.warning), c.icon);
        // The status is preset to 9, so the ALARM_STATE_NONE row checks that StatusOf returns
        // false and leaves the output untouched.
        std::uint8_t status = 9;
        EXPECT_EQ(UI_Message_StatusOf(c.state, c.warning, &status), c.has_status);
        EXPECT_EQ(status, c.status);
    }
    // A status text id is MSG_TEXT_STATUS_BASE plus the status value.
    EXPECT_EQ(Narrow(GUI_LookupText(MSG_TEXT_STATUS_BASE + MSG_STATUS_ACK_WARNING)),
              "Acknowledged Warning");
}

// 347,158,861 = 4018 days (1998-01-01 .. 2009-01-01, three leap days) x 86400 + 3661, worked
// with a script; 1 Mar 2000 checks the century leap day.
TEST(MessageDateLine, StampsFromTheLogStart) {
    struct Case {
        std::uint32_t stamp;
        const char* line;
    };
    // 86405 is one day plus 5 s. In 2000, day index 59 after 365 + 365 days is 29 Feb, so adding
    // 86399 s reaches its last second, and one day more is 1 Mar.
    const Case cases[] = {
        {0, "01/Jan/1998 00:00:00"},
        {86405, "02/Jan/1998 00:00:05"},
        {347158861, "01/Jan/2009 01:01:01"},
        {(365 + 365 + 59) * 86400u + 86399u, "29/Feb/2000 23:59:59"},
        {(365 + 365 + 60) * 86400u, "01/Mar/2000 00:00:00"},
    };
    for (const Case& c : cases) {
        // 32 chars hold the 20-character line and its terminator.
        char line[32];
        UI_Message_DateLine(c.stamp, line, sizeof line);
        EXPECT_STREQ(line, c.line) << c.stamp;
    }
}

TEST_F(MessageText, ClearQuestionLineQuotesSourceTextAndValue) {
    struct Case {
        std::uint8_t source;
        std::uint8_t kind;
        std::uint8_t code;
        const char16_t* value;
        const char16_t* line;
    };
    // The message text is quoted and followed by "?". A value is appended right after the text,
    // and source 255 adds no source name. Fields outside the lists leave only the quotes and "?".
    const Case cases[] = {
        {0, 0, 75, u"1.500nA/ppb", u"\"Ch1 Warning O3 slope>1.500nA/ppb\"?"},
        {255, 1, 59, u"", u"\"Set correct date.\"?"},
        {14, 0, 46, u"", u"\"Main Board Watchdog time-out\"?"},
        {200, 7, 255, u"", u"\"\"?"},  // stored fields outside the lists: no text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        char16_t line[128];
        // The value text is passed in already formatted, so this checks only the line's assembly.
        UI_Message_ClearLine(line, std::size(line), c.source, c.kind, c.code, c.value);
        EXPECT_EQ(std::u16string(line), std::u16string(c.line));
    }
}

}  // namespace
