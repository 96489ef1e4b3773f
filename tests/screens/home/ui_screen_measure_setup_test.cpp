// The measurement line popup opened by id over a line of the channel set-up: the range-factor
// default rule, computed lines with their sources and link counts, the rows and pages they show,
// where "A+B" is offered, the custom filter's points, and the DLI note on the edited pH channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channel_setup_test_support.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"

namespace {

using channel_setup_test::ChannelSetupFixture;
using channel_setup_test::Narrow;
using channel_setup_test::TextOf;
using Texts = std::vector<std::string>;

constexpr std::uint32_t kRow0 = WID_MSS_ROWS[0];

std::uint16_t Measurement(std::uint32_t code) {
    return UI_OptionList_TextOf(16, static_cast<std::uint8_t>(code));
}
bool Has(const Texts& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The default rule: (code, HART, old range factor) -> new range factor.
TEST(MeasureSetupRangeFactor, DefaultRuleKeepsAListedFactorElseTakesTheFirst) {
    struct Case {
        std::uint32_t code;
        bool hart;
        std::uint8_t before;
        std::uint8_t after;
    };
    const Case cases[] = {
        {30, false, 0, 7},                     // always ppm
        {10, true, 3, 7},  {55, false, 3, 6},  // always nano
        {21, false, 5, 3},                     // no list: unit
        {3, true, 0, 4},                       // "Auto" is not offered with HART: milli
        {2, false, 2, 2},                      // kilo is listed: kept
        {2, true, 0, 3},   {32, true, 5, 6},   {54, false, 5, 5},
        {54, false, 7, 0}, {29, true, 10, 10},  // kept, though the drop-down does not offer it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UI_ScreenMeasureSetup_DefaultRangeFactor(c.code, c.hart, c.before), c.after)
            << c.code << (c.hart ? " HART" : "") << " from " << +c.before;
    }
    // What the drop-down offers: never "Auto" with HART; code 29 with HART has no "ppt".
    for (std::uint32_t code = 0; code < 124; ++code) {
        const RangeFactorList list = UI_ScreenMeasureSetup_RangeFactors(code, true);
        EXPECT_EQ(std::count(list.factors, list.factors + list.count, 0), 0) << code;
    }
    const RangeFactorList ppm = UI_ScreenMeasureSetup_RangeFactors(29, true);
    EXPECT_EQ(std::vector<int>(ppm.factors, ppm.factors + ppm.count), (std::vector<int>{7, 8}));
    EXPECT_EQ(UI_ScreenMeasureSetup_RangeFactors(21, false).count, 0) << "degrees: no list";
}

TEST(MeasureSetupRows, ListsByCodeAndFilter) {
    struct Case {
        std::uint32_t code;
        std::uint8_t filter;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {1, 0, {0, 1, 2, 3}},
        {9, 2, {0, 4, 1, 2, 3}},
        {49, 0, {0, 4, 1, 2, 3}},
        {35, 0, {0, 5, 6, 7, 1, 2, 3}},
        {67, 0, {0, 9, 1, 2}},
        {1, 5, {0, 1, 2, 3, 8}},
        {36, 5, {0, 5, 6, 7, 1, 2, 3, 8}},
    };
    for (const Case& c : cases) {
        const MeasureSetupRowList list = UI_ScreenMeasureSetup_SelectRows(c.code, c.filter);
        EXPECT_EQ(std::vector<int>(list.rows, list.rows + list.count), c.rows) << c.code;
    }
}

class MeasureSetupPopup : public ChannelSetupFixture {
  protected:
    void SetUp() override {
        ChannelSetupFixture::SetUp();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(0, 2), 1);  // a board type that offers computed lines
    }
    ScreenWidget* OpenLine(std::uint8_t channel, std::uint8_t line) {
        GUI_InitializePools();
        ChannelSetupCursor = {channel, line};
        popup_ = Open(SCREEN_MEASURE_SETUP, nullptr, WID_CHS_LINES[line]);
        return popup_;
    }
    std::string Label(std::uint8_t row) const {
        auto* label = reinterpret_cast<ElementWidget*>(
            UI_Widget_FindById(&screen_->header, WID_MSS_LABELS[row]));
        return label != nullptr && *label->state == ITEM_STATE_SHOWN ? Narrow(label->text) : "-";
    }
    Texts Labels() const { return {Label(0), Label(1), Label(2), Label(3)}; }
    void Page(std::uint32_t code) {
        const AppEvent page{code, 0, 0, 0};
        screen_->header.handler(&screen_->header, &page);
    }
    // The measurement chosen from the list as the drop-down answers.
    void ChooseMeasurement(std::uint16_t text_id) {
        Offered(kRow0);
        Choose(kRow0, text_id, IndexOf(text_id));
    }

    ScreenWidget* popup_ = nullptr;
};

// "A+B" on M2 with M1 plain: M2 becomes computed from M1 and the other channel's first plain
// line, both sources count it; the rows of a computed line fill two pages. "pH" again releases
// both sources.
TEST_F(MeasureSetupPopup, ComputedLineTakesAndReleasesItsSources) {
    ASSERT_NE(OpenLine(0, 1), nullptr);
    EXPECT_EQ(Labels(), (Texts{"Measurement", "Range factor", "Resolution", "Filter"}));
    EXPECT_EQ(UiVar_pager_look, ITEM_STATE_HIDDEN) << "one page";
    ASSERT_TRUE(Has(Offered(kRow0), "A+B"));
    ChooseMeasurement(Measurement(34));
    EXPECT_EQ(Entry(5).unit_code, UNIT_CODE_A_PLUS_B);
    EXPECT_EQ(Entry(5).p83, 1);
    EXPECT_EQ(Entry(5).operand_a, 4);
    EXPECT_EQ(Entry(4).p83, 2);
    EXPECT_EQ(Entry(5).source_channel, 1);
    EXPECT_EQ(Entry(5).operand_b, 12);
    EXPECT_EQ(Entry(12).p83, 2);
    EXPECT_EQ(Text(kRow0), "A+B");
    EXPECT_EQ(Labels(), (Texts{"Measurement", "A measurement", "B Channel", "B Measurement"}));
    EXPECT_EQ(Text(WID_MSS_ROWS[2]), "Ch2");
    EXPECT_EQ(UiVar_page_count, 2);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(Labels(), (Texts{"Range factor", "Resolution", "Filter", "-"}));
    Page(EVT_PAGE_UP);

    ChooseMeasurement(Measurement(1));
    EXPECT_EQ(Entry(5).p83, 0);
    EXPECT_EQ(Entry(4).p83, 0);
    EXPECT_EQ(Entry(12).p83, 0);
    EXPECT_EQ(Labels(), (Texts{"Measurement", "Range factor", "Resolution", "Filter"}));

    // The back key hands the new name to the line row that opened the popup.
    Events();
    Press(12506);
    const std::vector<AppEvent> posted = Events();
    const auto back = std::find_if(posted.begin(), posted.end(),
                                   [](const AppEvent& e) { return e.code == EVT_RETURN_RESULT; });
    ASSERT_NE(back, posted.end());
    EXPECT_EQ(back->argument1, WID_CHS_LINES[1]);
    EXPECT_EQ(back->argument2, Measurement(1));
}

// A line that feeds a computed line, a channel with three computed lines besides this one, HART
// and board type 1 get no computed lines on offer.
TEST_F(MeasureSetupPopup, ComputedLinesAreOfferedOnlyWhereTheyFit) {
    struct Case {
        const char* what;
        void (*set)(MeasureSetupPopup*);
    };
    const Case cases[] = {
        {"a source line", [](MeasureSetupPopup*) { Entry(5).p83 = 2; }},
        {"three computed lines",
         [](MeasureSetupPopup*) {
             for (const std::uint8_t i : {4, 6, 7}) {
                 Entry(i).p83 = 1;
             }
         }},
        {"HART", [](MeasureSetupPopup*) { SetHart(1); }},
        {"board type 1", [](MeasureSetupPopup*) { APP_CHANNEL_SetBoardType(1, 2); }},
    };
    ASSERT_NE(OpenLine(0, 1), nullptr);
    ASSERT_TRUE(Has(Offered(kRow0), "A/B"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UI_EditCopy_LoadChannels();
        SetHart(0);
        APP_CHANNEL_SetBoardType(0, 2);
        c.set(this);
        ASSERT_NE(OpenLine(0, 1), nullptr);
        const Texts offered = Offered(kRow0);
        EXPECT_TRUE(Has(offered, "pH"));
        EXPECT_FALSE(Has(offered, "A+B") || Has(offered, "A-B") || Has(offered, "A/B"));
    }
}

// The custom filter adds the "Point" row, whose keyboard takes 1-180; the entered number is the
// line's filter points.
TEST_F(MeasureSetupPopup, CustomFilterAddsThePointsRow) {
    ASSERT_NE(OpenLine(0, 0), nullptr);
    EXPECT_EQ(Offered(WID_MSS_ROWS[3]),
              (Texts{"None", "Low", "Medium", "High", "Special", "Custom"}));
    Choose(WID_MSS_ROWS[3], UI_OptionList_TextOf(10, 5), 5);
    EXPECT_EQ(Entry(4).avg_mode, 5);
    EXPECT_EQ(UiVar_page_count, 2);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(Labels(), (Texts{"Point", "-", "-", "-"}));
    Events();
    Press(WID_MSS_ROWS[0]);
    std::vector<AppEvent> posted = Events();
    const auto open = std::find_if(posted.begin(), posted.end(),
                                   [](const AppEvent& e) { return e.code == EVT_OPEN_SCREEN; });
    ASSERT_NE(open, posted.end());
    EXPECT_EQ(open->argument1, SCREEN_KEYBOARD);
    const auto* request =
        reinterpret_cast<const KeyboardRequest*>(UI_Handle_Resolve(open->argument3));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->item, WID_MSS_ROWS[0]);
    EXPECT_EQ(request->kind, UI_KEYBOARD_NUMBER);
    EXPECT_EQ(request->max_length, 3);
    EXPECT_DOUBLE_EQ(request->maximum, 180.0);
    EXPECT_DOUBLE_EQ(request->minimum, 1.0);

    GUI_CopyText16(GUI_GetDynamicText(TEXT_MSS_POINTS), 8, u"42");
    Choose(WID_MSS_ROWS[0], 0);
    EXPECT_EQ(Entry(4).avg_depth, 42);
    EXPECT_EQ(Text(WID_MSS_ROWS[0]), "42");
}

// A TOC average line shows its averaging time in hours as its second row; the time keyboard takes
// 1-24 hours and the entered number becomes the line's time.
TEST_F(MeasureSetupPopup, AverageLineShowsItsTimeInHours) {
    Entry(4).unit_code = 66;
    Entry(4).p85 = 8;
    ASSERT_NE(OpenLine(0, 0), nullptr);
    EXPECT_EQ(Labels(), (Texts{"Measurement", "Time", "Range factor", "Resolution"}));
    EXPECT_EQ(Text(WID_MSS_ROWS[1]), "8");
    auto* hour =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen_->header, WID_MSS_UNIT_LABEL));
    ASSERT_NE(hour, nullptr);
    EXPECT_EQ(*hour->state, ITEM_STATE_SHOWN);
    EXPECT_EQ(Narrow(hour->text), "Hour");
    Events();
    Press(WID_MSS_ROWS[1]);
    const std::vector<AppEvent> posted = Events();
    const auto open = std::find_if(posted.begin(), posted.end(),
                                   [](const AppEvent& e) { return e.code == EVT_OPEN_SCREEN; });
    ASSERT_NE(open, posted.end());
    const auto* request = reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(open->argument3));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->unit, UNIT_CODE_HOURS);
    EXPECT_EQ(request->max_length, 2);
    EXPECT_DOUBLE_EQ(request->maximum, 24.0);
    GUI_CopyText16(request->value, 3, u"12");
    Choose(WID_MSS_ROWS[1], 0);
    EXPECT_EQ(Entry(4).p85, 12);
    EXPECT_EQ(Text(WID_MSS_ROWS[1]), "12");
}

// Choosing DLI on a pH channel shows the note first; Done brings the choice back and applies it
// with resolution "1" and range factor "Unit". The edited channel decides, also when it is the
// second channel and the first is not a pH channel.
TEST_F(MeasureSetupPopup, DliOnAPhChannelShowsTheNoteThenApplies) {
    for (const std::uint8_t channel : {0, 1}) {
        SCOPED_TRACE(+channel);
        if (channel == 1) {
            Configure(0, 1, 0, 8);  // channel 0: a conductivity sensor
        }
        const std::uint8_t index = static_cast<std::uint8_t>(channel * 8 + 4 + 2);
        Entry(index).display = 2;
        ASSERT_NE(OpenLine(channel, 2), nullptr);
        Texts offered = Offered(kRow0);
        ASSERT_TRUE(Has(offered, "DLI (i)"));
        EXPECT_FALSE(Has(offered, "DLI"));
        Events();
        Choose(kRow0, TEXT_MSS_DLI_INFO, IndexOf(TEXT_MSS_DLI_INFO));
        EXPECT_NE(Entry(index).unit_code, UNIT_CODE_DLI) << "not applied before the note";
        std::vector<AppEvent> posted = Events();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].code, EVT_OPEN_SCREEN);
        EXPECT_EQ(posted[0].argument1, SCREEN_UNIT_INFO);
        EXPECT_EQ(posted[0].argument3, kRow0);

        ASSERT_NE(Open(SCREEN_UNIT_INFO, popup_, kRow0), nullptr);
        EXPECT_EQ(Narrow(UiVar_unit_info_title), "DLI Info");
        EXPECT_EQ(Narrow(UiVar_unit_info_name), "Dynamic Lifetime Indicator:");
        EXPECT_EQ(Narrow(UiVar_unit_info_text), "Estimated remaining lifetime of a sensor");
        EXPECT_EQ(Text(WID_UNIT_INFO_DONE), "Done");
        Press(WID_UNIT_INFO_DONE);
        EXPECT_EQ(UnitInfoShown, 1);
        posted = Events();
        const auto back = std::find_if(posted.begin(), posted.end(), [](const AppEvent& e) {
            return e.code == EVT_RETURN_RESULT;
        });
        ASSERT_NE(back, posted.end());
        EXPECT_EQ(back->argument1, kRow0);
        EXPECT_EQ(back->argument2, TEXT_MSS_DLI_INFO);

        screen_ = popup_;
        Choose(kRow0, static_cast<std::uint16_t>(back->argument2));
        EXPECT_EQ(Entry(index).unit_code, UNIT_CODE_DLI);
        EXPECT_EQ(Entry(index).display, 0);
        EXPECT_EQ(Entry(index).second_code, 3u);
        EXPECT_EQ(Text(kRow0), "DLI");

        // Another measurement, then DLI from the list again: the note again.
        ChooseMeasurement(Measurement(1));
        Events();
        ChooseMeasurement(TEXT_MSS_DLI_INFO);
        EXPECT_EQ(Entry(index).unit_code, UNIT_CODE_TOC);
        posted = Events();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].argument1, SCREEN_UNIT_INFO);
    }
}

// A channel that is not a pH channel offers DLI under its own name, if at all, and applies it at
// once.
TEST_F(MeasureSetupPopup, NoNoteOffAPhChannel) {
    Configure(0, 1, 0, 8);
    ASSERT_NE(OpenLine(0, 0), nullptr);
    const Texts offered = Offered(kRow0);
    EXPECT_FALSE(Has(offered, "DLI (i)"));
    EXPECT_FALSE(Has(offered, "ACT (i)"));
    Events();
    ChooseMeasurement(Measurement(28));
    EXPECT_EQ(Entry(4).unit_code, UNIT_CODE_ACT);
    for (const AppEvent& event : Events()) {
        EXPECT_NE(event.code, EVT_OPEN_SCREEN);
    }
}

}  // namespace
