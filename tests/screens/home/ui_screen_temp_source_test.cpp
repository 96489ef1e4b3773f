// The Temperature Source screen opened by id on the real UI step.
#include "ui_screen_temp_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_settings_channel.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"

namespace {

// Text ids of entries in the source list, compared against ChoiceList.text_ids and passed to
// Choose; the other two entries, 1629 and 1630, appear only as literals.
constexpr std::uint16_t kAuto = 1626;
constexpr std::uint16_t kPt100 = 1628;
constexpr std::uint16_t kFixed = 1631;
constexpr std::uint16_t kOther = 1632;

class TempSource : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        Channel(0, 5, 0, CHANNEL_STATE_RUNNING);  // analog conductivity channels
        Channel(1, 5, 0, CHANNEL_STATE_RUNNING);
        // Each test starts with both channels running as kind 5 with source 0 and a fixed
        // temperature of 25.0.
        Sources(0, 0);
    }
    // Writes the same table to the stored settings and to the screen's edit copy, so both start
    // equal before the screen opens.
    static void Sources(std::uint8_t a, std::uint8_t b) {
        TempSourceTable table{};
        table.source[0] = a;
        table.source[1] = b;
        table.fixed_temperature[0] = 25.0F;
        table.fixed_temperature[1] = 25.0F;
        *APP_SETTINGS_GetTempSources() = table;
        UiEditCopies.temp_sources = table;
    }
    // The source list the channel row's channel is offered.
    static std::vector<std::uint16_t> Offered() {
        // Tapping the source row fills ChoiceList for the channel now selected in the channel row,
        // so choose the channel first.
        Tap(WID_TEMP_SOURCE);
        return {ChoiceList.text_ids, ChoiceList.text_ids + ChoiceList.count};
    }
    static std::uint8_t ConfigByte(std::uint8_t n, std::uint8_t channel) {
        return Read<std::uint8_t>(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, n), channel);
    }
};

TEST_F(TempSource, OnlyAnalogChannelsAreListed) {
    // With channel 1 changed, only channel 0 stays in UiTempSource, so the count is 1 and the
    // channel row shows its text.
    Channel(1, 0, 1, CHANNEL_STATE_RUNNING);  // digital
    Open(SCREEN_TEMP_SOURCE);
    ASSERT_EQ(Top(), SCREEN_TEMP_SOURCE);
    EXPECT_EQ(UiTempSource.count, 1);
    EXPECT_EQ(UiTempSource.channels[0], 0);
    EXPECT_EQ(*Find(WID_TEMP_CHANNEL)->text_id, UiTempSource.texts[0]);
    // Both channels use source 0 here, so all six entries are offered, kOther included.
    EXPECT_EQ(Offered(), (std::vector<std::uint16_t>{kAuto, kPt100, 1629, 1630, kFixed, kOther}));
}

// "Other Channel" is offered to a channel only while the other one does not use it.
TEST_F(TempSource, OtherChannelOnlyWhileTheOtherDoesNotUseIt) {
    struct Case {
        std::uint8_t first;
        std::uint8_t second;
        std::uint32_t position;
        bool offered;
    };
    // Each case gives both channels' sources, the channel position chosen and whether kOther is
    // offered. In {0, 5, 0, false}, channel 1 uses source 5, so channel 0 gets five entries. In
    // {5, 0, 0, true}, channel 0 is the one using 5 and still gets all six.
    const Case cases[] = {{0, 0, 0, true}, {0, 5, 0, false}, {5, 0, 1, false}, {5, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.first) << "/" << int(c.second) << " @" << c.position);
        Sources(c.first, c.second);
        Open(SCREEN_TEMP_SOURCE);
        ASSERT_EQ(UiTempSource.count, 2);
        Choose(WID_TEMP_CHANNEL, UiTempSource.texts[c.position], c.position);
        const std::vector<std::uint16_t> offered = Offered();
        EXPECT_EQ(offered.size(), c.offered ? 6u : 5u);
        // Leaving to the start screen ends the case, so the next Open builds a fresh screen from
        // the new sources.
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    }
}

TEST_F(TempSource, FixedShowsTheValueWithItsUnitAndLimitsTheEntry) {
    Open(SCREEN_TEMP_SOURCE);
    // The fixed value and its unit stay hidden until kFixed is chosen.
    EXPECT_EQ(State(WID_TEMP_FIXED), ITEM_STATE_HIDDEN);
    EXPECT_EQ(*Find<ElementWidget>(WID_TEMP_UNIT)->state, ITEM_STATE_HIDDEN);
    Tap(WID_TEMP_SOURCE);
    // kFixed sits at index 4 of the six-entry list.
    Choose(WID_TEMP_SOURCE, kFixed, 4);
    EXPECT_EQ(State(WID_TEMP_FIXED), ITEM_STATE_SHOWN);
    EXPECT_EQ(*Find<ElementWidget>(WID_TEMP_UNIT)->state, ITEM_STATE_SHOWN);
    EXPECT_EQ(Text(WID_TEMP_FIXED), "25.000");
    Tap(WID_TEMP_FIXED);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    // A reference is kept because the accepted answer is later written into r.value.
    const KeyboardRequest& r = UiTempSource.fixed_request;
    EXPECT_EQ(r.minimum, -40.0);
    EXPECT_EQ(r.unit, UNIT_CODE_CELSIUS);
    EXPECT_EQ(r.title, 1498);
    {
        // 200.5 typed and entered: the keyboard refuses it and stays.
        const std::u16string typed = u"200.5";
        // Each box takes one character of the typed text, and a zero ends it; boxes past the text
        // are emptied.
        for (std::size_t k = 0; k < UI_KEYBOARD_BOXES; ++k) {
            KeyboardVariables.boxes[k][0] = k < typed.size() ? typed[k] : u'\0';
            KeyboardVariables.boxes[k][1] = 0;
        }
        auto* editor = Find<KeyboardEditorWidget>(WID_KEYBOARD_EDITOR);
        ASSERT_NE(editor, nullptr);
        const AppEvent enter{EVT_KEYBOARD_ENTER, WID_KEYBOARD_EDITOR, 14, 0};
        {
            std::lock_guard lock(GUI_DisplayLock());  // as the UI step holds it
            editor->header.handler(&editor->header, &enter);
        }
        EXPECT_EQ(std::u16string(UiVar_note_line_2), u"Invalid Entry.  Value is too high.");
        // After the UI step runs, the keyboard is still on top and the edit copy keeps 25.0.
        Run();
        EXPECT_EQ(Top(), SCREEN_KEYBOARD);
        EXPECT_FLOAT_EQ(UiEditCopies.temp_sources.fixed_temperature[0], 25.0F);
    }
    // The accepted answer goes into the request, and the result event is posted the way the
    // keyboard posts it. The edit copy then takes -12.5 and the row shows three decimals.
    GUI_WidenText(r.value, 8, "-12.5");
    Post({EVT_RETURN_RESULT, WID_TEMP_FIXED, 0, 0});
    ASSERT_EQ(Top(), SCREEN_TEMP_SOURCE);
    EXPECT_FLOAT_EQ(UiEditCopies.temp_sources.fixed_temperature[0], -12.5F);
    EXPECT_EQ(Text(WID_TEMP_FIXED), "-12.500");
    Tap(WID_TEMP_SOURCE);
    // kPt100 at index 1 hides the fixed value and unit again.
    Choose(WID_TEMP_SOURCE, kPt100, 1);
    EXPECT_EQ(State(WID_TEMP_FIXED), ITEM_STATE_HIDDEN);
    EXPECT_EQ(*Find<ElementWidget>(WID_TEMP_UNIT)->state, ITEM_STATE_HIDDEN);
}

// Yes writes the sources; only a change to "Auto" clears the element class found.
TEST_F(TempSource, ApplyClearsTheElementClassOnlyForAChangeToAuto) {
    struct Case {
        const char* name;
        std::uint8_t from;
        std::uint16_t text;
        std::uint8_t to;
        std::uint8_t element_class;
    };
    // In "Pt100 to Auto", status 10 goes from 3 to 0; in "Auto to Pt100", it keeps 3.
    const Case cases[] = {{"Pt100 to Auto", 1, kAuto, 0, 0}, {"Auto to Pt100", 0, kPt100, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sources(c.from, 0);
        Put(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 0), 0, c.from);
        // Channel 0's status 10 is preset to 3, so a clear shows as 0.
        SetSensorStatus(10, 3, 0);
        Open(SCREEN_TEMP_SOURCE);
        Tap(WID_TEMP_SOURCE);
        Choose(WID_TEMP_SOURCE, c.text, c.to);
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(ITEM_YES);
        EXPECT_EQ(SensorStatus(10, 0), c.element_class);
        // Yes writes the new source into config byte 0, parameter 144 and the stored table alike.
        EXPECT_EQ(ConfigByte(0, 0), c.to);
        EXPECT_EQ(Param<std::uint8_t>(144, 0), c.to);
        EXPECT_EQ(APP_SETTINGS_GetTempSources()->source[0], c.to);
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    }
}

}  // namespace
