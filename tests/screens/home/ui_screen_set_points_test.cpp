// The set point screen driven through the UI step: which rows a set point shows, the type lists
// and limits by unit, the resets when the measurement changes, the keyboards' limits, the page
// switch, and the save question (stored parameters, or the edits thrown away).
#include "ui_screen_set_points.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app_channel.h"
#include "gui_widget.h"
#include "home_screen_test_support.h"
#include "screen_test.h"
#include "ui_option_list.h"

namespace {

using home_screen_test::HomeScreens;

constexpr std::uint32_t kUnitPh = 21;
constexpr std::uint32_t kUnitDegC = 7;
constexpr std::uint32_t kUnitSiemens = 3;   // S/cm
constexpr std::uint32_t kUnitGallons = 42;  // totalized flow
constexpr std::uint32_t kUnitPercent = 37;

class SetPoints : public HomeScreens {
  protected:
    void SetUp() override {
        HomeScreens::SetUp();
        SetUnit(0, 0, kUnitPh);
        SetUnit(0, 1, kUnitDegC);
        SetUnit(1, 0, kUnitSiemens);
        SetUnit(1, 1, kUnitGallons);
        SetUnit(1, 2, 0);
        for (std::uint8_t i = 0; i < APP_SETPOINT_MAX; ++i) {
            SetpointConfig& setpoint = UiEditCopies.setpoints[i];
            setpoint = SetpointConfig{.source = APP_SETPOINT_SOURCE_NONE, .upper_bound = 1.0f};
            UiEditCopies.setpoint_unit[i] = 0;
        }
    }

    static void SetUnit(std::uint8_t channel, std::uint8_t slot, std::uint32_t unit) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        APP_SETTINGS_GetMeasurementEntry(channel, config.sensor_mode * 4 + slot)->unit_code = unit;
        APP_SETTINGS_RefreshActiveRecords(channel);
    }
    // Set point 1 on (channel 1-2, measurement 0-3) of type, its unit remembered.
    static SetpointConfig& Setpoint1(std::uint8_t channel, std::uint8_t measurement,
                                     std::uint8_t type) {
        SetpointConfig& setpoint = UiEditCopies.setpoints[0];
        setpoint.source = static_cast<std::uint8_t>((channel - 1) * 4 + measurement);
        setpoint.type = type;
        UiEditCopies.setpoint_unit[0] = static_cast<std::uint8_t>(
            APP_SETTINGS_GetActiveMeasurement(channel - 1, measurement)->unit_code);
        return setpoint;
    }
    // An entry through the keyboard: the row opens it, the typed text lands in the request's
    // buffer and the keyboard closes with its result (the keyboard's own range check is its
    // suite's).
    static void Enter(std::uint32_t item, const KeyboardRequest& request, const char16_t* typed,
                      std::uint8_t prefix = 3) {
        Press(item);
        Type(item, request, typed, prefix);
    }
    // The keyboard that item opened takes typed and closes with its result.
    static void Type(std::uint32_t item, const KeyboardRequest& request, const char16_t* typed,
                     std::uint8_t prefix = 3) {
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        std::u16string text(typed);
        std::copy(text.begin(), text.end(), request.value);
        request.value[text.size()] = 0;
        UiVar_keyboard_prefix = prefix;
        Post({EVT_RETURN_RESULT, item, 0, 0});
        ASSERT_EQ(Top(), SCREEN_SET_POINTS);
    }
    static std::uint16_t TypeText(std::uint8_t type) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_SETPOINT_TYPES, type);
    }
    static std::uint16_t ChannelText(std::uint8_t channel) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel - 1);
    }
    static std::vector<std::u16string> TypeChoices() {
        Press(ITEM_SP_TYPE);
        std::vector<std::u16string> texts;
        for (std::uint8_t k = 0; k < ChoiceList.count; ++k) {
            texts.push_back(TextOf(ChoiceList.text_ids[k]));
        }
        return texts;
    }
    template <typename T>
    static T Param(std::uint32_t id, std::uint32_t element) {
        return Get<T>(id, element);
    }
};

// Rows by what the set point has: no channel shows only the set point and channel rows and
// hides the page keys and the indicator; a measurement without unit hides the type row; type Off
// the value rows; Between adds row 5.
TEST_F(SetPoints, RowsFollowChannelUnitAndType) {
    Open(SCREEN_SET_POINTS);
    ASSERT_EQ(Top(), SCREEN_SET_POINTS);
    EXPECT_EQ(UiTopScreen->layout, PAGE_SET_POINTS_1);
    EXPECT_EQ(ShownTextId(ITEM_SP_SETPOINT), 1435);
    EXPECT_EQ(ShownTextId(ITEM_SP_CHANNEL), screens::RELAY_TEXT_NONE);
    EXPECT_TRUE(Shown(ITEM_SP_CHANNEL));
    for (std::uint32_t id : {ITEM_SP_MEASUREMENT, ITEM_SP_TYPE, ITEM_SP_ROW4, ITEM_SP_ROW5}) {
        EXPECT_FALSE(Shown(id)) << id;
    }
    EXPECT_FALSE(LabelShown(WID_SP_TYPE_LABEL));
    EXPECT_EQ(UiVar_nav_page_up_state, 255);
    EXPECT_EQ(UiVar_paged_more_state, 255);
    EXPECT_EQ(UiVar_nav_page_down_state, 255);

    Choose(ITEM_SP_CHANNEL, ChannelText(2));
    Choose(ITEM_SP_MEASUREMENT, UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, 0),
           2);  // a measurement of unit 0
    EXPECT_TRUE(Shown(ITEM_SP_MEASUREMENT));
    EXPECT_FALSE(Shown(ITEM_SP_TYPE));
    EXPECT_EQ(UiVar_paged_more_state, 255);

    Choose(ITEM_SP_MEASUREMENT, UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, kUnitSiemens), 0);
    EXPECT_TRUE(Shown(ITEM_SP_TYPE));
    EXPECT_EQ(LabelText(WID_SP_MEASUREMENT_LABEL), u"M1");
    EXPECT_FALSE(Shown(ITEM_SP_ROW4)) << "type Off";

    Choose(ITEM_SP_TYPE, TypeText(3), 3);
    EXPECT_EQ(UiEditCopies.setpoints[0].type, 3);
    EXPECT_TRUE(Shown(ITEM_SP_ROW4));
    EXPECT_TRUE(Shown(ITEM_SP_ROW5));
    EXPECT_EQ(LabelText(WID_SP_ROW4_LABEL), u"BetweenH");
    EXPECT_EQ(LabelText(WID_SP_ROW5_LABEL), u"BetweenL");
    EXPECT_EQ(UiVar_nav_page_up_state, 1);
    EXPECT_EQ(UiVar_paged_more_state, 1);
    EXPECT_EQ(UiVar_nav_page_down_state, 0);

    Choose(ITEM_SP_TYPE, TypeText(1), 1);
    EXPECT_TRUE(Shown(ITEM_SP_ROW4));
    EXPECT_FALSE(Shown(ITEM_SP_ROW5));
    EXPECT_EQ(LabelText(WID_SP_ROW4_LABEL), u"High");

    Choose(ITEM_SP_CHANNEL, screens::RELAY_TEXT_NONE);
    EXPECT_EQ(UiEditCopies.setpoints[0].source, APP_SETPOINT_SOURCE_NONE);
    EXPECT_FALSE(Shown(ITEM_SP_TYPE));
    EXPECT_FALSE(Shown(ITEM_SP_ROW4));
    EXPECT_EQ(UiVar_nav_page_up_state, 255);
    EXPECT_EQ(UiVar_paged_more_state, 255);
    EXPECT_EQ(UiVar_nav_page_down_state, 255);
    EXPECT_EQ(std::u16string(UiVar_row4_unit_symbol), u"");
}

// Another channel or measurement resets type and limits, and the hysteresis when the unit
// changed: 5 % for most units, 0 for pH.
TEST_F(SetPoints, ChangingTheMeasurementResetsLimitsAndHysteresis) {
    SetpointConfig& setpoint = Setpoint1(2, 0, 3);
    setpoint.high_limit = 4.0f;
    setpoint.low_limit = 3.0f;
    setpoint.upper_bound = 9.0f;
    setpoint.lower_bound = 2.0f;
    setpoint.margin_percent = 50.0f;
    setpoint.hysteresis = 7.0f;
    Open(SCREEN_SET_POINTS);
    ASSERT_TRUE(Shown(ITEM_SP_ROW5));

    Choose(ITEM_SP_CHANNEL, ChannelText(1));
    EXPECT_EQ(setpoint.source, 0);
    EXPECT_EQ(setpoint.type, 0);
    EXPECT_EQ(setpoint.high_limit, 0.0f);
    EXPECT_EQ(setpoint.low_limit, 0.0f);
    EXPECT_EQ(setpoint.lower_bound, 0.0f);
    EXPECT_EQ(setpoint.margin_percent, 0.0f);
    EXPECT_EQ(setpoint.upper_bound, 1.0f);
    EXPECT_EQ(setpoint.hysteresis, 0.0f) << "pH: an absolute hysteresis";
    EXPECT_EQ(UiEditCopies.setpoint_unit[0], kUnitPh);

    setpoint.hysteresis = 2.0f;
    Choose(ITEM_SP_MEASUREMENT, UI_OptionList_TextOf(UI_OPTION_LIST_UNITS_LONG, kUnitDegC), 1);
    EXPECT_EQ(setpoint.source, 1);
    EXPECT_EQ(setpoint.hysteresis, 0.0f);

    Choose(ITEM_SP_CHANNEL, ChannelText(2));
    EXPECT_EQ(setpoint.source, 4) << "measurement 1 of the new channel";
    EXPECT_EQ(setpoint.hysteresis, 5.0f);

    // The same unit again keeps the hysteresis.
    setpoint.hysteresis = 3.0f;
    Choose(ITEM_SP_CHANNEL, ChannelText(2));
    EXPECT_EQ(setpoint.hysteresis, 3.0f);
}

// pH, type High, high limit 7: the hysteresis may be 0 to 9 (7 minus the pH minimum -2); a
// stored 10 shows and is stored as 0.
TEST_F(SetPoints, AbsoluteHysteresisLimitsFollowTheType) {
    SetpointConfig& setpoint = Setpoint1(1, 0, 1);
    setpoint.high_limit = 7.0f;
    setpoint.hysteresis = 10.0f;
    Open(SCREEN_SET_POINTS);
    Press(WID_PAGE_DOWN);
    ASSERT_EQ(UiTopScreen->layout, PAGE_SET_POINTS_2);
    EXPECT_EQ(setpoint.hysteresis, 0.0f);
    EXPECT_EQ(Text(ITEM_SP_HYSTERESIS).substr(0, 1), u"0");
    EXPECT_FLOAT_EQ(static_cast<float>(SetPointHysteresisRequest.maximum), 9.0f);
    EXPECT_EQ(SetPointHysteresisRequest.minimum, 0.0);
    EXPECT_EQ(SetPointHysteresisRequest.unit, kUnitPh);

    Enter(ITEM_SP_HYSTERESIS, SetPointHysteresisRequest, u"0.5");
    EXPECT_FLOAT_EQ(setpoint.hysteresis, 0.5f);

    // Type Low: up to the pH maximum 20 minus the low limit.
    Press(WID_PAGE_UP);
    Choose(ITEM_SP_TYPE, TypeText(2), 2);
    setpoint.low_limit = 4.0f;
    Press(WID_PAGE_DOWN);
    EXPECT_FLOAT_EQ(static_cast<float>(SetPointHysteresisRequest.maximum), 16.0f);
}

// Conductivity offers nine types; a percentage type's stored 120 shows and is stored as 100, and
// its hysteresis is a whole percentage.
TEST_F(SetPoints, ConductivityTypesAndPercentages) {
    SetpointConfig& setpoint = Setpoint1(2, 0, 5);
    setpoint.margin_percent = 120.0f;
    setpoint.hysteresis = 7.4f;
    Open(SCREEN_SET_POINTS);
    EXPECT_EQ(setpoint.margin_percent, 100.0f);
    EXPECT_EQ(Text(ITEM_SP_ROW4), u"100");
    EXPECT_EQ(std::u16string(UiVar_row4_prefix_text), u"");
    EXPECT_EQ(SetPointRow4Request.unit, kUnitPercent);
    EXPECT_EQ(SetPointRow4Request.maximum, 100.0);
    EXPECT_EQ(TypeChoices(),
              (std::vector<std::u16string>{u"Off", u"High", u"Low", u"Between", u"Outside",
                                           u"%EP PW", u"%EPWFI", u"USP<645>", u"JP Cond."}));

    Press(WID_PAGE_DOWN);
    EXPECT_EQ(setpoint.hysteresis, 7.0f);
    EXPECT_EQ(Text(ITEM_SP_HYSTERESIS), u"7");
    EXPECT_EQ(SetPointHysteresisRequest.maximum, 100.0);
}

// Totalized flow: the sixth type is the reset amount (12), an amount of 0 shows and is stored as
// 1, and an entered 5000 lands in the percentage field.
TEST_F(SetPoints, TotalizerResetAmount) {
    SetpointConfig& setpoint = Setpoint1(2, 1, 0);
    Open(SCREEN_SET_POINTS);
    EXPECT_EQ(TypeChoices().size(), 6u);
    Choose(ITEM_SP_TYPE, TypeText(12), 5);
    EXPECT_EQ(setpoint.type, SETPOINT_TYPE_RESET_UVIV);
    EXPECT_EQ(setpoint.margin_percent, 1.0f);
    EXPECT_EQ(LabelText(WID_SP_ROW4_LABEL), u"Reset V-Uviv");
    EXPECT_EQ(SetPointRow4Request.title, 1141);
    EXPECT_EQ(SetPointRow4Request.max_length, 8);

    Enter(ITEM_SP_ROW4, SetPointRow4Request, u"5000");
    EXPECT_EQ(setpoint.margin_percent, 5000.0f);

    // An amount above the limit is clamped to it; the limit itself stays.
    setpoint.margin_percent = 2e9f;
    Choose(ITEM_SP_TYPE, TypeText(12), 5);
    EXPECT_EQ(setpoint.margin_percent, SETPOINT_RESET_AMOUNT_MAX);
    Choose(ITEM_SP_TYPE, TypeText(12), 5);
    EXPECT_EQ(setpoint.margin_percent, SETPOINT_RESET_AMOUNT_MAX);
}

// Between: the upper limit's keyboard starts at the lower limit, the lower limit's ends at the
// upper limit; entries are scaled by the prefix chosen in the keyboard.
TEST_F(SetPoints, BetweenLimitsBoundEachOther) {
    SetpointConfig& setpoint = Setpoint1(1, 1, 3);
    setpoint.upper_bound = 80.0f;
    setpoint.lower_bound = 20.0f;
    Open(SCREEN_SET_POINTS);
    Press(ITEM_SP_ROW4);
    EXPECT_EQ(SetPointRow4Request.minimum, 20.0);
    EXPECT_EQ(SetPointRow4Request.maximum, 2000.0) << "the degC maximum";
    Type(ITEM_SP_ROW4, SetPointRow4Request, u"60");
    EXPECT_EQ(setpoint.upper_bound, 60.0f);
    Press(ITEM_SP_ROW5);
    EXPECT_EQ(SetPointRow5Request.maximum, 60.0);
    EXPECT_EQ(SetPointRow5Request.minimum, -50.0) << "the degC minimum";
    Type(ITEM_SP_ROW5, SetPointRow5Request, u"30");
    EXPECT_EQ(setpoint.lower_bound, 30.0f);

    // A stored lower limit outside the unit's range shows as 0.
    setpoint.lower_bound = -500.0f;
    Choose(ITEM_SP_TYPE, TypeText(4), 4);
    EXPECT_EQ(setpoint.lower_bound, 0.0f);
    EXPECT_EQ(LabelText(WID_SP_ROW5_LABEL), u"OutSideL");
}

// Stored values outside what the screen allows (an older configuration, a changed unit, a value
// that is no number) are corrected when the row shows them.
TEST_F(SetPoints, StoredValuesAreCorrectedWhenShown) {
    struct Case {
        const char* what;
        std::uint8_t channel;
        std::uint8_t measurement;
        std::uint8_t type;
        float SetpointConfig::*field;
        float stored;
        float shown;
    };
    const float nan = std::nanf("");
    const Case kCases[] = {
        {"percentage below 0", 2, 0, 6, &SetpointConfig::margin_percent, -5.0f, 0.0f},
        {"percentage rounded", 2, 0, 7, &SetpointConfig::margin_percent, 42.6f, 43.0f},
        {"percentage NaN", 2, 0, 8, &SetpointConfig::margin_percent, nan, 0.0f},
        {"reset amount NaN", 2, 1, 12, &SetpointConfig::margin_percent, nan, 1.0f},
        {"lower limit beyond degC", 1, 1, 4, &SetpointConfig::lower_bound, 2500.0f, 0.0f},
        {"lower limit NaN", 1, 1, 3, &SetpointConfig::lower_bound, nan, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SetpointConfig& setpoint = Setpoint1(c.channel, c.measurement, c.type);
        setpoint.upper_bound = 100.0f;
        setpoint.*c.field = c.stored;
        Open(SCREEN_SET_POINTS);
        EXPECT_EQ(setpoint.*c.field, c.shown);
        Post({EVT_BACK, 1, 3, 0});  // untouched: closes without a question
        ASSERT_EQ(Top(), SCREEN_STARTUP);
    }
}

// The page keys rebuild the open screen for the other page: the same screen stays on top, set
// point and channel stay, the key of the page shown is greyed.
TEST_F(SetPoints, PageKeysSwitchTheOpenScreen) {
    Setpoint1(1, 0, 1);
    Open(SCREEN_SET_POINTS);
    ScreenWidget* screen = UiTopScreen;
    const std::uint32_t free_items = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(Item(WID_PAGE_UP)->header.enabled, 0);

    Press(WID_PAGE_DOWN);
    EXPECT_EQ(UiTopScreen, screen);
    EXPECT_EQ(screen->layout, PAGE_SET_POINTS_2);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(Item(WID_PAGE_DOWN)->header.enabled, 0);
    EXPECT_EQ(Item(WID_PAGE_UP)->header.enabled, 1);
    EXPECT_EQ(ShownTextId(ITEM_SP_OUT_RANGE), 1317);

    Press(WID_PAGE_UP);
    EXPECT_EQ(UiTopScreen, screen);
    EXPECT_EQ(screen->layout, PAGE_SET_POINTS_1);
    EXPECT_EQ(ShownTextId(ITEM_SP_CHANNEL), ChannelText(1));
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), free_items) << "no item lost or kept";
}

// "Yes" stores the set points and the relays; a delay set through set point 1 on relay 2 is
// relay 2's and so shows for set point 2 as well.
TEST_F(SetPoints, SaveStoresSetPointsAndRelays) {
    Store({{RELAY_SLOT_SETPOINT, 2}, {RELAY_SLOT_SETPOINT + 1, 2}});
    SetpointConfig& setpoint = Setpoint1(1, 0, 1);
    setpoint.high_limit = 6.5f;
    setpoint.low_limit = 2.5f;
    setpoint.upper_bound = 9.5f;
    setpoint.lower_bound = 1.5f;
    setpoint.margin_percent = 12.0f;
    setpoint.hysteresis = 0.25f;
    Open(SCREEN_SET_POINTS);
    Press(WID_PAGE_DOWN);
    Enter(ITEM_SP_DELAY, SetPointDelayRequest, u"42");
    EXPECT_EQ(UiRelayRecords[1].settings.delay_s, 42u);
    Choose(ITEM_SP_POLARITY, 1301, 1);
    Choose(ITEM_SP_HOLD_MODE, 1486, 2);
    Choose(ITEM_SP_OUT_RANGE, 1316, 1);

    Press(WID_PAGE_UP);
    Choose(ITEM_SP_SETPOINT, 1436, 1);
    Press(WID_PAGE_DOWN);
    EXPECT_EQ(Text(ITEM_SP_DELAY), u"42");
    EXPECT_EQ(ShownTextId(ITEM_SP_POLARITY), 1301);
    EXPECT_EQ(ShownTextId(ITEM_SP_HOLD_MODE), 1486);

    Press(12332);
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Press(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(305, 0), 0);
    EXPECT_EQ(Param<std::uint8_t>(306, 0), 1);
    EXPECT_EQ(Param<float>(307, 0), 6.5f);
    EXPECT_EQ(Param<float>(308, 0), 2.5f);
    EXPECT_EQ(Param<float>(309, 0), 9.5f);
    EXPECT_EQ(Param<float>(310, 0), 1.5f);
    EXPECT_EQ(Param<float>(311, 0), 12.0f);
    EXPECT_EQ(Param<float>(314, 0), 0.25f);
    EXPECT_EQ(Param<std::uint8_t>(313, 0), 1);
    EXPECT_EQ(Param<std::uint8_t>(312, 0), 2);
    EXPECT_EQ(Param<std::uint8_t>(312, 1), 2);
    EXPECT_EQ(Param<std::uint8_t>(318, 1), 1);
    EXPECT_EQ(Param<std::uint32_t>(319, 1), 42u);
    EXPECT_EQ(Param<std::uint8_t>(320, 1), 2);
    EXPECT_EQ(APP_RELAY_GetConfig(2)->delay_s, 42u);
    EXPECT_EQ(UiSaveWaitFlag, 1) << "the question waits for the commit";
    EXPECT_EQ(APP_TIMER_IsActive(UI_WaitTimer), 1);

    // The commit done, the question's tick closes it and the screen without asking again.
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Post({EVT_TICK, 0, 0, 0});
    EXPECT_EQ(Top(), SCREEN_STARTUP);
    APP_CONFDATA_SetCommitState_i(0, 1);
}

// "No" throws the edits away: set points and relay assignments as last loaded, and the screen
// closes with the question.
TEST_F(SetPoints, DiscardRestoresSetPointsAndRelays) {
    Store({{RELAY_SLOT_SETPOINT, 3}});
    UiEditCopies.setpoints[0] = *APP_SETPOINT_GetConfig(0);
    const SetpointConfig stored = UiEditCopies.setpoints[0];
    Open(SCREEN_SET_POINTS);
    Press(ITEM_SP_CHANNEL);  // a touch: the screen counts as changed
    Choose(ITEM_SP_CHANNEL, screens::RELAY_TEXT_NONE);
    Press(WID_PAGE_DOWN);
    Choose(ITEM_SP_RELAY, screens::RelayField::TextOf(1), 1);
    ASSERT_EQ(RelayOfSlot(RELAY_SLOT_SETPOINT), 1);

    Press(12332);
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Press(ITEM_NO);
    EXPECT_EQ(Top(), SCREEN_STARTUP);
    EXPECT_EQ(UiEditCopies.setpoints[0].source, stored.source);
    EXPECT_EQ(UiEditCopies.setpoints[0].type, stored.type);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_SETPOINT), 3);
    EXPECT_EQ(Users(3), (std::vector<std::uint32_t>{21}));
    EXPECT_TRUE(Users(1).empty());
}

}  // namespace

namespace {

// Both pages as drawn: a pH set point of type High on relay 2.
TEST_F(SetPoints, PagesAsDrawn) {
    Store({{RELAY_SLOT_SETPOINT, 2}});
    SetpointConfig& setpoint = Setpoint1(1, 0, 1);
    setpoint.high_limit = 7.0f;
    setpoint.hysteresis = 0.5f;
    Open(SCREEN_SET_POINTS);
    UI_Main_Process();
    test_support::ExpectFrame("set_points_page_1");
    ExpectShownItemsTouchable();
    Press(WID_PAGE_DOWN);
    UI_Main_Process();
    test_support::ExpectFrame("set_points_page_2");
    ExpectShownItemsTouchable();
}

}  // namespace
