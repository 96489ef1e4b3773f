// The analog output set-up driven through the UI step: the default span of a chosen measurement,
// the alarm currents a range allows, the value rows' limits by type, the HART restrictions, the
// output conflict popup on the way to a channel, and the save question (stored parameters and the
// range-relay conditions, or the edits thrown away).
#include "ui_screen_aout_setup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "app_aout.h"
#include "app_channel.h"
#include "app_pid.h"
#include "home_screen_test_support.h"
#include "screen_test.h"
#include "ui_option_list.h"
#include "ui_screen_aout_conflict.h"
#include "ui_screen_relay_conflict.h"

namespace {

using home_screen_test::HomeScreens;

constexpr std::uint32_t kUnitPh = 21;
constexpr std::uint32_t kUnitDegC = 7;
constexpr std::uint8_t kNone = APP_AOUT_SOURCE_NONE;
constexpr std::uint16_t kText0To20 = 1740;
constexpr std::uint16_t kText4To20 = 1655;

// The relay driver's calls for the outputs' range-relay bits, recorded in order: {relay, bits,
// set} (other owners' bits are left out).
struct ConditionCall {
    std::uint8_t relay;
    std::uint32_t bits;
    bool set;
    bool operator==(const ConditionCall&) const = default;
};
std::vector<ConditionCall> g_conditions;
constexpr std::uint32_t kAoutBits = RELAY_COND_AOUT * 0xF;
void RecordSet(std::uint8_t relay, std::uint32_t bits, RelayRecord*) {
    if ((bits & kAoutBits) != 0) {
        g_conditions.push_back({relay, bits, true});
    }
}
void RecordClear(std::uint8_t relay, std::uint32_t bits, RelayRecord*) {
    if ((bits & kAoutBits) != 0) {
        g_conditions.push_back({relay, bits, false});
    }
}
void PrintTo(const ConditionCall& call, std::ostream* out) {
    *out << (call.set ? "set " : "clear ") << int{call.relay} << " 0x" << std::hex << call.bits;
}

class AoutSetup : public HomeScreens {
  protected:
    void SetUp() override {
        HomeScreens::SetUp();
        SetUnit(0, 0, kUnitPh);
        SetUnit(0, 1, kUnitDegC);
        SetUnit(0, 2, 0);
        for (std::uint8_t k = 0; k < APP_AOUT_COUNT; ++k) {
            APP_AOUT_GetConfig(k)->source = kNone;
        }
        APP_PID_GetSettings()->analog_output[0] = 0;
        APP_PID_GetSettings()->analog_output[1] = 0;
        UI_EditCopy_LoadAout();
        UI_EditCopy_LoadPid();
        std::fill(std::begin(UiEditCopies.aout_conflict), std::end(UiEditCopies.aout_conflict), 0);
        g_conditions.clear();
    }
    void TearDown() override {
        // The output relay users keep their relay bytes until the next output load: free them, so
        // that the next suite's relay lists start empty.
        for (std::uint8_t k = 0; k < APP_AOUT_COUNT; ++k) {
            APP_RELAY_SetAssignment(RELAY_SLOT_AOUT + k, 0);
        }
        UI_EditCopy_LoadAout();
        UI_EditCopy_LoadRelays();
        APP_RELAY_SetDriverOps_i(nullptr);
        Set<std::uint8_t>(328, 0, 0);
        APP_SETTINGS_LoadHartMode();
        HomeScreens::TearDown();
    }

    static void SetUnit(std::uint8_t channel, std::uint8_t slot, std::uint32_t unit) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        APP_SETTINGS_GetMeasurementEntry(channel, config.sensor_mode * 4 + slot)->unit_code = unit;
        APP_SETTINGS_RefreshActiveRecords(channel);
    }
    static void Hart(bool on) {
        Set<std::uint8_t>(328, 0, on ? 1 : 0);
        APP_SETTINGS_LoadHartMode();
    }
    static std::uint16_t ChannelText(std::uint8_t channel) {
        return UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel - 1);
    }
    static std::uint16_t ListText(std::uint8_t list, std::uint8_t value) {
        return UI_OptionList_TextOf(list, value);
    }
    // The texts the drop-down of item offers.
    static std::vector<std::u16string> Choices(std::uint32_t item) {
        Press(item);
        std::vector<std::u16string> texts;
        for (std::uint8_t k = 0; k < ChoiceList.count; ++k) {
            texts.push_back(TextOf(ChoiceList.text_ids[k]));
        }
        return texts;
    }
    // Output 1 of type on page 2, its span min, mid, max.
    static void OpenPage2(std::uint8_t type, float min, float mid, float max) {
        AoutConfig& output = UiEditCopies.aout[0];
        output.source = 0;
        output.range_type = type;
        output.min = min;
        output.mid = mid;
        output.max = max;
        output.max1 = max;
        UiEditCopies.aout_unit[0] = kUnitPh;
        Open(SCREEN_AOUT_SETUP);
        Press(ITEM_AOUT_PAGE_2);
        ASSERT_EQ(UiAoutSetupScreen.page, 1);
    }
    // The keyboard that item opened takes typed and closes with its result.
    static void Enter(std::uint32_t item, const KeyboardRequest& request, const char16_t* typed) {
        Press(item);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        std::u16string text(typed);
        std::copy(text.begin(), text.end(), request.value);
        request.value[text.size()] = 0;
        UiVar_keyboard_prefix = 3;
        Post({EVT_RETURN_RESULT, item, 0, 0});
        ASSERT_EQ(Top(), SCREEN_AOUT_SETUP);
    }
    static std::u16string ElementText(std::uint32_t id) {
        return UI_Element_FindTemplate(id)->text;
    }
    // Leaves the screen through the save question; the screen counts as changed once a field was
    // touched, so the output (or type) field is touched and given its own choice again first.
    static void SaveAnswer(std::uint32_t answer) {
        const std::uint16_t shown = ShownTextId(ITEM_AOUT_OUTPUT);
        Press(ITEM_AOUT_OUTPUT);
        Choose(ITEM_AOUT_OUTPUT, shown);
        Press(12332);
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Press(answer);
    }
};

// A pH measurement spans 2-12; "None" 0-1 with the measurement field and the page keys hidden;
// another measurement of the channel takes its own unit's span.
TEST_F(AoutSetup, ChosenMeasurementTakesItsDefaultSpan) {
    Open(SCREEN_AOUT_SETUP);
    ASSERT_EQ(Top(), SCREEN_AOUT_SETUP);
    EXPECT_EQ(UiTopScreen->layout, PAGE_AOUT_SETUP);
    EXPECT_EQ(ShownTextId(ITEM_AOUT_CHANNEL), screens::RELAY_TEXT_NONE);
    EXPECT_FALSE(Shown(ITEM_AOUT_MEASUREMENT));
    EXPECT_EQ(LabelText(12436), u"Aout");
    EXPECT_EQ(LabelText(12440), u"Hold Mode");

    Choose(ITEM_AOUT_CHANNEL, ChannelText(1), 1);
    const AoutConfig& output = UiEditCopies.aout[0];
    EXPECT_EQ(output.source, 0);
    EXPECT_EQ(output.min, 2.0f);
    EXPECT_EQ(output.mid, 2.0f);
    EXPECT_EQ(output.max, 12.0f);
    EXPECT_EQ(output.max1, 12.0f);
    EXPECT_EQ(UiEditCopies.aout_unit[0], kUnitPh);
    EXPECT_TRUE(Shown(ITEM_AOUT_MEASUREMENT));
    EXPECT_EQ(Text(ITEM_AOUT_MEASUREMENT), TextOf(ListText(UI_OPTION_LIST_UNITS_LONG, kUnitPh)));
    EXPECT_EQ(UiVar_nav_page_up_state, 1);
    EXPECT_EQ(UiVar_paged_more_state, 1);
    EXPECT_EQ(UiVar_nav_page_down_state, 0);

    Choose(ITEM_AOUT_MEASUREMENT, ListText(UI_OPTION_LIST_UNITS_LONG, kUnitDegC), 1);
    EXPECT_EQ(output.source, 1);
    EXPECT_EQ(output.min, 0.0f);
    EXPECT_EQ(output.max, 100.0f);
    Choose(ITEM_AOUT_MEASUREMENT, ListText(UI_OPTION_LIST_UNITS_LONG, 0), 2);
    EXPECT_EQ(output.source, 2);
    EXPECT_EQ(UiVar_paged_more_state, 255) << "no page 2 for a measurement without unit";

    Choose(ITEM_AOUT_CHANNEL, screens::RELAY_TEXT_NONE, 0);
    EXPECT_EQ(output.source, kNone);
    EXPECT_EQ(output.min, 0.0f);
    EXPECT_EQ(output.mid, 0.0f);
    EXPECT_EQ(output.max, 1.0f);
    EXPECT_EQ(output.max1, 1.0f);
    EXPECT_FALSE(Shown(ITEM_AOUT_MEASUREMENT));
    EXPECT_EQ(UiVar_nav_page_up_state, 255);
    EXPECT_EQ(UiVar_paged_more_state, 255);
    EXPECT_EQ(UiVar_nav_page_down_state, 255);
}

// Choosing another output shows that output's record.
TEST_F(AoutSetup, OutputFieldShowsEachOutputsRecord) {
    UiEditCopies.aout[2].source = 1;
    UiEditCopies.aout[2].four_to_20 = 0;
    Open(SCREEN_AOUT_SETUP);
    Choose(ITEM_AOUT_OUTPUT, ListText(12, 2), 2);
    EXPECT_EQ(UiAoutSetupScreen.output, 2);
    EXPECT_EQ(Text(ITEM_AOUT_OUTPUT), u"#3");
    EXPECT_EQ(ShownTextId(ITEM_AOUT_CHANNEL), ChannelText(1));
    EXPECT_EQ(Text(ITEM_AOUT_MEASUREMENT), TextOf(ListText(UI_OPTION_LIST_UNITS_LONG, kUnitDegC)));
    EXPECT_EQ(ShownTextId(ITEM_AOUT_RANGE), kText0To20);
}

// "0-20mA" turns a 3.6 mA alarm off, and the alarm list then lacks 3.6 mA; 4-20 mA offers all
// three.
TEST_F(AoutSetup, ZeroTo20RangeDropsTheLowAlarm) {
    UiEditCopies.aout[0].four_to_20 = 1;
    UiEditCopies.aout[0].alarm_mode = 1;
    Open(SCREEN_AOUT_SETUP);
    EXPECT_EQ(Choices(ITEM_AOUT_ALARM), (std::vector<std::u16string>{u"Off", u"3.6mA", u"22.0mA"}));
    Choose(ITEM_AOUT_RANGE, kText0To20, 0);
    EXPECT_EQ(UiEditCopies.aout[0].four_to_20, 0);
    EXPECT_EQ(UiEditCopies.aout[0].alarm_mode, 0);
    EXPECT_EQ(Text(ITEM_AOUT_ALARM), u"Off");
    EXPECT_EQ(Choices(ITEM_AOUT_ALARM), (std::vector<std::u16string>{u"Off", u"22.0mA"}));
    Choose(ITEM_AOUT_ALARM, ListText(34, 2), 1);
    EXPECT_EQ(UiEditCopies.aout[0].alarm_mode, 2);
    Choose(ITEM_AOUT_RANGE, kText4To20, 1);
    EXPECT_EQ(UiEditCopies.aout[0].alarm_mode, 2) << "22 mA stays";
}

// The fixed value shows only with hold mode "Fixed Value"; its entry is stored.
TEST_F(AoutSetup, FixedValueFollowsHoldMode) {
    UiEditCopies.aout[0].hold_mode = 1;
    UiEditCopies.aout[0].hold_current = 4.0f;
    Open(SCREEN_AOUT_SETUP);
    EXPECT_FALSE(Shown(ITEM_AOUT_FIXED));
    EXPECT_FALSE(LabelShown(WID_AOUT_FIXED_UNIT));
    Choose(ITEM_AOUT_HOLD_MODE, 1744, 2);
    EXPECT_EQ(UiEditCopies.aout[0].hold_mode, 2);
    EXPECT_TRUE(Shown(ITEM_AOUT_FIXED));
    EXPECT_EQ(LabelText(WID_AOUT_FIXED_UNIT), u"mA");
    EXPECT_EQ(Text(ITEM_AOUT_FIXED), u"4.0");
    Enter(ITEM_AOUT_FIXED, AoutFixedRequest, u"12.5");
    EXPECT_EQ(AoutFixedRequest.minimum, 0.0);
    EXPECT_EQ(AoutFixedRequest.maximum, 22.0);
    EXPECT_EQ(UiEditCopies.aout[0].hold_current, 12.5f);
    Choose(ITEM_AOUT_HOLD_MODE, 1487, 0);
    EXPECT_FALSE(Shown(ITEM_AOUT_FIXED));
}

// Bi-Linear 2, 5, 12: the minimum may not pass 5 nor the maximum fall below it; a stored middle
// value of 20 shows and is stored as 12.
TEST_F(AoutSetup, BiLinearLimitsAndMiddleClamp) {
    OpenPage2(AOUT_RANGE_BILINEAR, 2.0f, 5.0f, 12.0f);
    EXPECT_EQ(Text(ITEM_AOUT_TYPE), u"Bi-Linear");
    EXPECT_EQ(LabelText(12437), u"Min Value");
    EXPECT_EQ(LabelText(12438), u"Mid Value");
    EXPECT_EQ(LabelText(12439), u"Max Value");
    EXPECT_EQ(ElementText(12444), u"pH");

    Press(ITEM_AOUT_ROW2);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(AoutMinRequest.maximum, 5.0) << "refuses 6";
    EXPECT_EQ(AoutMinRequest.minimum, -2.0) << "the pH minimum";
    EXPECT_EQ(AoutMinRequest.title, 904);
    Post({EVT_BACK, 1, 3, 0});
    Press(ITEM_AOUT_ROW4);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(AoutMaxRequest.minimum, 5.0) << "refuses 4";
    EXPECT_EQ(AoutMaxRequest.maximum, 20.0) << "the pH maximum";
    EXPECT_EQ(AoutMaxRequest.item, ITEM_AOUT_ROW4);
    Post({EVT_BACK, 1, 3, 0});
    ASSERT_EQ(Top(), SCREEN_AOUT_SETUP);

    Press(ITEM_AOUT_PAGE_1);
    UiEditCopies.aout[0].mid = 20.0f;
    Press(ITEM_AOUT_PAGE_2);
    EXPECT_EQ(UiEditCopies.aout[0].mid, 12.0f);
    EXPECT_EQ(Text(ITEM_AOUT_ROW3), u"12.000");

    Enter(ITEM_AOUT_ROW2, AoutMinRequest, u"3.5");
    EXPECT_EQ(UiEditCopies.aout[0].min, 3.5f);
}

// Logarithmic with maximum 1000 and 3 decades: the minimum is 1; a new maximum moves it too.
TEST_F(AoutSetup, LogarithmicMinimumFollowsMaximumAndDecades) {
    OpenPage2(AOUT_RANGE_LOGARITHMIC, 2.0f, 2.0f, 1000.0f);
    EXPECT_EQ(LabelText(12437), u"Max Value");
    EXPECT_EQ(LabelText(12438), u"Decades");
    Choose(ITEM_AOUT_ROW3, ListText(26, 3), 2);
    EXPECT_EQ(UiEditCopies.aout[0].decades, 2);
    EXPECT_FLOAT_EQ(UiEditCopies.aout[0].min, 1.0f);
    Press(ITEM_AOUT_ROW2);
    EXPECT_EQ(AoutMaxRequest.minimum, -2.0) << "the unit minimum";
    Post({EVT_BACK, 1, 3, 0});
    Enter(ITEM_AOUT_ROW2, AoutMaxRequest, u"10");
    EXPECT_FLOAT_EQ(UiEditCopies.aout[0].min, 0.01f);
}

// The type choice rebuilds the rows under it; "Auto Range" adds the relay row, which follows the
// relay field protocol: the relay of output 2 asks first.
TEST_F(AoutSetup, TypeChoiceRebuildsRowsAndAutoRangeRelayAsks) {
    Store({{RELAY_SLOT_AOUT + 1, 2}});
    OpenPage2(AOUT_RANGE_LINEAR, 2.0f, 2.0f, 12.0f);
    EXPECT_EQ(Item(ITEM_AOUT_ROW4), nullptr);
    const std::uint32_t free_items = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    Choose(ITEM_AOUT_TYPE, ListText(27, 2), 2);
    EXPECT_EQ(UiEditCopies.aout[0].range_type, AOUT_RANGE_TWO_RANGES);
    EXPECT_EQ(LabelText(12439), u"Max1 Value");
    EXPECT_EQ(LabelText(12440), u"Relay");
    EXPECT_EQ(ShownTextId(ITEM_AOUT_ROW5), screens::RELAY_TEXT_NONE);
    Press(ITEM_AOUT_ROW4);
    EXPECT_EQ(AoutMax1Request.minimum, 2.0);
    Post({EVT_BACK, 1, 3, 0});
    Choose(ITEM_AOUT_ROW5, RelayText(2), 2);
    EXPECT_EQ(Top(), SCREEN_RELAY_CONFLICT);
    Press(ITEM_RELAY_CONFLICT_NO);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_AOUT), 0);
    Choose(ITEM_AOUT_ROW5, RelayText(3), 3);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_AOUT), 3);

    Choose(ITEM_AOUT_TYPE, ListText(27, 0), 0);
    EXPECT_EQ(Item(ITEM_AOUT_ROW4), nullptr);
    EXPECT_FALSE(LabelShown(12439));
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), free_items) << "rows 4 and 5 released";
}

// HART: channel 1 only, "4-20mA" only, "Normal" only (whatever the record holds); a fixed value of
// 2 mA starts the entry at 4 mA and the entry may not go below 3.6 mA.
TEST_F(AoutSetup, HartModeRestrictsTheChoices) {
    Hart(true);
    UiEditCopies.aout[1].source = 5;
    UiEditCopies.aout[1].hold_mode = 2;
    UiEditCopies.aout[1].hold_current = 2.0f;
    UiEditCopies.aout[1].four_to_20 = 0;
    UiEditCopies.aout[1].range_type = AOUT_RANGE_BILINEAR;
    Open(SCREEN_AOUT_SETUP);
    Choose(ITEM_AOUT_OUTPUT, ListText(12, 1), 1);
    EXPECT_EQ(Choices(ITEM_AOUT_CHANNEL), (std::vector<std::u16string>{u"CH1"}));
    EXPECT_EQ(Choices(ITEM_AOUT_RANGE), (std::vector<std::u16string>{u"4-20mA"}));
    EXPECT_EQ(ShownTextId(ITEM_AOUT_RANGE), kText4To20);
    EXPECT_EQ(Choices(ITEM_AOUT_MEASUREMENT).size(), 1u) << "measurement 2 of output 2 only";
    EXPECT_EQ(Text(ITEM_AOUT_FIXED), u"2.0");
    Press(ITEM_AOUT_FIXED);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(std::u16string(AoutFixedRequest.value), u"4.0000");
    EXPECT_FLOAT_EQ(static_cast<float>(AoutFixedRequest.minimum), 3.6f) << "refuses 3.5";
    Post({EVT_BACK, 1, 3, 0});
    Press(ITEM_AOUT_PAGE_2);
    EXPECT_EQ(Text(ITEM_AOUT_TYPE), u"Normal");
    EXPECT_EQ(LabelText(12438), u"Max Value") << "the rows of Normal";
    EXPECT_EQ(Choices(ITEM_AOUT_TYPE), (std::vector<std::u16string>{u"Normal"}));
}

// PID output 1 holds output 2: channel 1 for output 2 asks "#2" on "PID 1 Out 1". "Yes" frees
// the output and gives it channel 1 with the pH span; a question about a free output follows.
// "No" on the save question reloads both records; "Yes" stores both.
TEST_F(AoutSetup, ChannelForAPidOutputAsksAndSavesBothOwners) {
    APP_PID_GetSettings()->analog_output[0] = 2;
    UI_EditCopy_LoadPid();
    for (const std::uint32_t answer : {ITEM_NO, ITEM_YES}) {
        SCOPED_TRACE(answer);
        Open(SCREEN_AOUT_SETUP);
        Choose(ITEM_AOUT_OUTPUT, ListText(12, 1), 1);
        Choose(ITEM_AOUT_CHANNEL, ChannelText(1), 1);
        ASSERT_EQ(Top(), SCREEN_AOUT_CONFLICT);
        EXPECT_EQ(ElementText(WID_AOUT_CONFLICT_OUTPUT), u"#2");
        EXPECT_EQ(ElementText(WID_AOUT_CONFLICT_OWNER), u"PID 1 Out 1");
        Press(ITEM_AOUT_CONFLICT_YES);
        ASSERT_EQ(Top(), SCREEN_AOUT_SETUP);
        EXPECT_EQ(UiEditCopies.pid.analog_output[0], 0);
        EXPECT_EQ(UiEditCopies.aout[1].source, 0);
        EXPECT_EQ(UiEditCopies.aout[1].max, 12.0f);
        EXPECT_EQ(ShownTextId(ITEM_AOUT_CHANNEL), ChannelText(1));
        // A later question about a free output keeps the release pending.
        Choose(ITEM_AOUT_OUTPUT, ListText(12, 2), 2);
        Choose(ITEM_AOUT_CHANNEL, ChannelText(1), 1);
        ASSERT_EQ(Top(), SCREEN_AOUT_SETUP);
        EXPECT_EQ(UiEditCopies.aout[2].source, 0);
        SaveAnswer(answer);
        EXPECT_EQ(Top(), answer == ITEM_YES ? SCREEN_QUESTION : SCREEN_STARTUP);
        if (answer == ITEM_NO) {
            EXPECT_EQ(UiEditCopies.pid.analog_output[0], 2);
            EXPECT_EQ(UiEditCopies.aout[1].source, kNone);
            EXPECT_EQ(APP_PID_GetSettings()->analog_output[0], 2);
        }
    }
    EXPECT_EQ(Get<std::uint8_t>(293, 1), 0);
    EXPECT_EQ(APP_AOUT_GetConfig(1)->source, 0);
    EXPECT_EQ(APP_PID_GetSettings()->analog_output[0], 0);
    EXPECT_EQ(UiEditCopies.aout_conflict[AOUT_OWNER_PID], 0) << "the release is forgotten";
}

// Save: output 1 of type "Auto Range" on relay 2; every field is stored, and each output's
// range-relay condition is set on its own relay and cleared on the others (on all four without
// a relay).
TEST_F(AoutSetup, SaveStoresOutputsAndRangeRelayConditions) {
    RelayDriverOps ops{};
    ops.set_condition = RecordSet;
    ops.clear_condition = RecordClear;
    APP_RELAY_SetDriverOps_i(&ops);
    UiEditCopies.aout[0] = AoutConfig{.source = 1,
                                      .alarm_mode = 2,
                                      .range_type = AOUT_RANGE_TWO_RANGES,
                                      .four_to_20 = 0,
                                      .decades = 3,
                                      .hold_mode = 2,
                                      .hold_current = 7.5f,
                                      .min = 1.0f,
                                      .max = 50.0f,
                                      .mid = 20.0f,
                                      .max1 = 80.0f};
    UiEditCopies.aout_unit[0] = kUnitDegC;
    Open(SCREEN_AOUT_SETUP);
    Press(ITEM_AOUT_PAGE_2);
    Choose(ITEM_AOUT_ROW5, RelayText(2), 2);
    ASSERT_EQ(RelayOfSlot(RELAY_SLOT_AOUT), 2);
    SaveAnswer(ITEM_YES);

    EXPECT_EQ(Get<std::uint8_t>(293, 0), 1);
    EXPECT_EQ(Get<std::uint8_t>(294, 0), 0);
    EXPECT_EQ(Get<std::uint8_t>(295, 0), 2);
    EXPECT_EQ(Get<std::uint8_t>(296, 0), 2);
    EXPECT_EQ(Get<float>(297, 0), 7.5f);
    EXPECT_EQ(Get<std::uint8_t>(298, 0), 2);
    EXPECT_EQ(Get<float>(299, 0), 1.0f);
    EXPECT_EQ(Get<float>(300, 0), 50.0f);
    EXPECT_EQ(Get<float>(301, 0), 20.0f);
    EXPECT_EQ(Get<float>(302, 0), 80.0f);
    EXPECT_EQ(Get<std::uint8_t>(303, 0), 3);
    EXPECT_EQ(Get<std::uint8_t>(304, 0), 2);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_AOUT), 2);

    std::vector<ConditionCall> expected;
    for (std::uint8_t output = 0; output < APP_AOUT_COUNT; ++output) {
        for (std::uint8_t relay = 1; relay <= 4; ++relay) {
            expected.push_back({relay, RELAY_COND_AOUT << output, output == 0 && relay == 2});
        }
    }
    EXPECT_EQ(g_conditions, expected);
    EXPECT_EQ(UiSaveWaitFlag, 1);
}

// "No" throws the edits away: outputs and relay assignments as last loaded.
TEST_F(AoutSetup, DiscardRestoresOutputsAndRelays) {
    Store({{RELAY_SLOT_AOUT, 3}});
    Open(SCREEN_AOUT_SETUP);
    Choose(ITEM_AOUT_CHANNEL, ChannelText(1), 1);
    UiEditCopies.aout[0].range_type = AOUT_RANGE_TWO_RANGES;
    Press(ITEM_AOUT_PAGE_2);
    Choose(ITEM_AOUT_ROW5, RelayText(1), 1);
    ASSERT_EQ(RelayOfSlot(RELAY_SLOT_AOUT), 1);
    SaveAnswer(ITEM_NO);
    EXPECT_EQ(Top(), SCREEN_STARTUP);
    EXPECT_EQ(UiEditCopies.aout[0].source, kNone);
    EXPECT_EQ(UiEditCopies.aout[0].range_type, APP_AOUT_GetConfig(0)->range_type);
    EXPECT_EQ(RelayOfSlot(RELAY_SLOT_AOUT), 3);
    EXPECT_EQ(Users(3), (std::vector<std::uint32_t>{41}));
}

// The page keys rebuild the same screen for the other page without losing items.
TEST_F(AoutSetup, PageKeysSwitchWithoutLosingItems) {
    UiEditCopies.aout[0].source = 0;
    Open(SCREEN_AOUT_SETUP);
    ScreenWidget* screen = UiTopScreen;
    const std::uint32_t free_items = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    EXPECT_EQ(Item(ITEM_AOUT_PAGE_1)->header.enabled, 0);
    Press(ITEM_AOUT_PAGE_2);
    EXPECT_EQ(UiTopScreen, screen);
    EXPECT_EQ(UiVar_page_number, 2);
    EXPECT_EQ(Item(ITEM_AOUT_PAGE_2)->header.enabled, 0);
    EXPECT_EQ(Text(ITEM_AOUT_TYPE), u"Normal");
    Press(ITEM_AOUT_PAGE_1);
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(ShownTextId(ITEM_AOUT_CHANNEL), ChannelText(1));
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), free_items);
}

}  // namespace

namespace {

// Both pages as drawn: output 1 on a pH measurement, hold mode "Fixed Value", type "Auto Range"
// on relay 2.
TEST_F(AoutSetup, PagesAsDrawn) {
    Store({{RELAY_SLOT_AOUT, 2}});
    AoutConfig& output = UiEditCopies.aout[0];
    output = AoutConfig{.source = 0,
                        .range_type = AOUT_RANGE_TWO_RANGES,
                        .four_to_20 = 1,
                        .hold_mode = 2,
                        .hold_current = 4.0f,
                        .min = 2.0f,
                        .max = 12.0f,
                        .mid = 2.0f,
                        .max1 = 10.0f};
    UiEditCopies.aout_unit[0] = kUnitPh;
    Open(SCREEN_AOUT_SETUP);
    UI_Main_Process();
    test_support::ExpectFrame("aout_setup_page_1");
    ExpectShownItemsTouchable();
    Press(ITEM_AOUT_PAGE_2);
    UI_Main_Process();
    test_support::ExpectFrame("aout_setup_page_2");
    ExpectShownItemsTouchable();
}

}  // namespace
