// The digital inputs set-up opened by id on the real UI step, channel 0 an optical O2 sensor
// (type 12) and channel 1 a pH sensor: the chained rows, the conflict question with both of its
// answers, the actions without storage, what Yes writes, and that no sequence of choices leaves
// an input on two kinds of action.
#include "ui_screen_digital_inputs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "app_digin.h"
#include "app_queue.h"
#include "gui_element.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"

namespace {

constexpr std::uint16_t kChannelText[] = {0xFFFD, 0xFFFC};

class DigitalInputs : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
        Channel(1, 0, 1, CHANNEL_STATE_RUNNING);
        APP_DIGIN_Initialize();
        Stored({1, 1}, {});
    }
    static void Stored(const std::array<std::uint8_t, 2>& levels,
                       const std::array<DigitalInputAssignment, 2>& actions) {
        DigitalInputSettings* live = APP_DIGIN_GetSettings();
        std::memcpy(live->polarity, levels.data(), sizeof live->polarity);
        std::memcpy(live->channels, actions.data(), sizeof live->channels);
        UI_EditCopy_LoadAll();
    }
    static DigitalInputAssignment& Edit(std::uint8_t channel) {
        return UiEditCopies.digin_actions[channel];
    }
    static std::string ElementText(std::uint32_t id) {
        return Narrow(UI_Element_FindTemplate(id)->text);
    }
    static std::uint8_t ElementState(std::uint32_t id) {
        return *UI_Element_FindTemplate(id)->state;
    }
    // The drop-down's answers, after a tap on the row as the user gives it.
    static void ChooseChannel(std::uint8_t channel) {
        Tap(WID_DIGIN_CHANNEL);
        Choose(WID_DIGIN_CHANNEL, kChannelText[channel], channel);
    }
    // Mode entry index of the current list.
    static void ChooseMode(std::uint8_t index) {
        Tap(WID_DIGIN_MODE);
        Choose(WID_DIGIN_MODE, UiDigitalInputs.mode_texts[index], index);
    }
    static void ChooseInput(std::uint8_t input) {
        Tap(WID_DIGIN_INPUT);
        Choose(WID_DIGIN_INPUT, UiDigitalInputs.input_texts[input], input);
    }
    // Whether the row's drop-down opens.
    static bool Opens(std::uint32_t row) {
        ChoiceList = {};
        Tap(row);
        const bool opened = ChoiceList.count >= 2;
        Post({EVT_KEY, WID_DROPDOWN, 0, 0});
        return opened;
    }
};

// The same input may hold both channels; as the LED input of one it then asks, naming both.
// No keeps everything; Yes frees the input from Hold on both channels and stores the LED input.
TEST_F(DigitalInputs, InputOfAnotherActionAsksBeforeItMoves) {
    Open(SCREEN_DIGITAL_INPUTS);
    ASSERT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
    EXPECT_EQ(Text(WID_DIGIN_CHANNEL), "CH1");
    EXPECT_EQ(Text(WID_DIGIN_MODE), "Hold");
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "None");
    ChooseInput(1);
    ChooseChannel(1);
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "None");
    ChooseInput(1);
    EXPECT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
    EXPECT_EQ(Edit(0).hold_input, 1);
    EXPECT_EQ(Edit(1).hold_input, 1);

    ChooseChannel(0);
    ChooseMode(1);
    EXPECT_EQ(Text(WID_DIGIN_MODE), "LED Ctrl");
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "None");
    ChooseInput(1);
    ASSERT_EQ(Top(), SCREEN_DIG_IN_CONFLICT);
    EXPECT_EQ(ElementText(WID_MSG_TITLE), "Din Conflict");
    EXPECT_EQ(ElementText(WID_MSG_TEXT), "Stop Digital Inputs #1 Hold On CH1 CH2?");
    Tap(ITEM_DIG_IN_CONFLICT_NO);
    ASSERT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
    EXPECT_EQ(Edit(0).hold_input, 1);
    EXPECT_EQ(Edit(1).hold_input, 1);
    EXPECT_EQ(Edit(0).mode_switch_input, 0);
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "None");

    ChooseInput(1);
    ASSERT_EQ(Top(), SCREEN_DIG_IN_CONFLICT);
    Tap(ITEM_DIG_IN_CONFLICT_YES);
    ASSERT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
    EXPECT_EQ(Edit(0).hold_input, 0);
    EXPECT_EQ(Edit(1).hold_input, 0);
    EXPECT_EQ(Edit(0).mode_switch_input, 1);
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "#1");
    EXPECT_EQ(UiDigitalInputs.conflict.input, 0);
}

// Stored assignments may hold one input on two other actions (here Hold on channel 1 and Reset
// on channel 2): each question names one action and the channels that use it for the input, and
// Yes takes only that; the input row then asks about the other one before it stores.
TEST_F(DigitalInputs, EachQuestionNamesWhatItTakesAway) {
    DigitalInputAssignment first{};
    first.hold_input = 1;
    DigitalInputAssignment second{};
    second.p346 = 1;
    Stored({1, 1}, {first, second});
    Open(SCREEN_DIGITAL_INPUTS);
    ChooseMode(1);
    ChooseInput(1);
    ASSERT_EQ(Top(), SCREEN_DIG_IN_CONFLICT);
    EXPECT_EQ(ElementText(WID_MSG_TEXT), "Stop Digital Inputs #1 Hold On CH1?");
    Tap(ITEM_DIG_IN_CONFLICT_YES);
    ASSERT_EQ(Top(), SCREEN_DIG_IN_CONFLICT);
    EXPECT_EQ(Edit(0).hold_input, 0);
    EXPECT_EQ(Edit(1).p346, 1);
    EXPECT_EQ(ElementText(WID_MSG_TEXT), "Stop Digital Inputs #1 Reset On CH2?");
    Tap(ITEM_DIG_IN_CONFLICT_YES);
    ASSERT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
    EXPECT_EQ(Edit(1).p346, 0);
    EXPECT_EQ(Edit(0).mode_switch_input, 1);
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "#1");
}

// The state row shows only for Hold with an input; a pH channel offers Hold alone, and a single
// channel leaves the channel row shut.
TEST_F(DigitalInputs, RowsOpenAndShowOnlyWhereTheyHaveAChoice) {
    Open(SCREEN_DIGITAL_INPUTS);
    EXPECT_EQ(State(WID_DIGIN_STATE), ITEM_STATE_HIDDEN);
    EXPECT_EQ(ElementState(WID_DIGIN_STATE_LABEL), ITEM_STATE_HIDDEN);
    EXPECT_TRUE(Opens(WID_DIGIN_MODE));
    ChooseInput(2);
    EXPECT_EQ(State(WID_DIGIN_STATE), ITEM_STATE_SHOWN);
    EXPECT_EQ(ElementText(WID_DIGIN_STATE_LABEL), "State");
    EXPECT_EQ(Text(WID_DIGIN_STATE), "High");
    Choose(WID_DIGIN_STATE, UiDigitalInputs.state_texts[1], 1);
    EXPECT_EQ(UiEditCopies.digin_levels[1], 0);
    EXPECT_EQ(UiEditCopies.digin_levels[0], 1);
    ChooseMode(1);  // LED Ctrl: no state
    EXPECT_EQ(State(WID_DIGIN_STATE), ITEM_STATE_HIDDEN);
    ChooseMode(0);
    ChooseInput(0);
    EXPECT_EQ(State(WID_DIGIN_STATE), ITEM_STATE_HIDDEN);
    EXPECT_EQ(ElementState(WID_DIGIN_STATE_LABEL), ITEM_STATE_HIDDEN);

    ChooseChannel(1);
    EXPECT_EQ(UiDigitalInputs.mode_count, 1);
    EXPECT_FALSE(Opens(WID_DIGIN_MODE));
    EXPECT_TRUE(Opens(WID_DIGIN_CHANNEL));
    Post({EVT_BACK, SCREEN_STARTUP, 5, 0});

    static BoardTopology one = mea_test::TwoChannels();
    one.counts.ChannelCount = 1;
    one.counts.SensorChannelCount = 1;
    one.counts.MeasurementCount = 4;
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&one, 0), 1);
    Open(SCREEN_DIGITAL_INPUTS);
    EXPECT_FALSE(Opens(WID_DIGIN_CHANNEL));
}

// Sensor type 18 lists the calibration sets, which have no stored field: the input row keeps
// "None" and does not open, and an answer that reaches it stores nothing.
TEST_F(DigitalInputs, CalibrationSetsKeepNone) {
    Channel(0, 18, 1, CHANNEL_STATE_RUNNING);
    Open(SCREEN_DIGITAL_INPUTS);
    ASSERT_EQ(UiDigitalInputs.mode_count, 4);
    char16_t name[32];
    GUI_SetText(name, std::size(name), UiDigitalInputs.mode_texts[1]);
    EXPECT_EQ(Narrow(name), "Cal Set A");
    ChooseMode(1);
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "None");
    EXPECT_FALSE(Opens(WID_DIGIN_INPUT));
    const DigitalInputAssignment before = Edit(0);
    ChooseInput(1);
    EXPECT_EQ(Text(WID_DIGIN_INPUT), "None");
    EXPECT_EQ(std::memcmp(&before, &Edit(0), sizeof before), 0);
    EXPECT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
}

// Yes writes the levels and all four assignments of both channels and registers the inputs.
TEST_F(DigitalInputs, YesWritesTheSettingsAndRegistersTheInputs) {
    Open(SCREEN_DIGITAL_INPUTS);
    ChooseInput(2);
    Choose(WID_DIGIN_STATE, UiDigitalInputs.state_texts[1], 1);
    ChooseMode(1);
    ChooseInput(1);
    Edit(1).p346 = 1;  // a reset input stored from elsewhere
    Edit(1).p348 = 1;
    APP_QUEUE_Reset(&HoldUpdateQueue);
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    EXPECT_EQ(Param<std::uint8_t>(344, 0), 1);
    EXPECT_EQ(Param<std::uint8_t>(344, 1), 0);
    EXPECT_EQ(Param<std::uint8_t>(345, 0), 2);
    EXPECT_EQ(Param<std::uint8_t>(347, 0), 1);
    EXPECT_EQ(Param<std::uint8_t>(346, 1), 1);
    EXPECT_EQ(Param<std::uint8_t>(348, 1), 1);
    EXPECT_EQ(Param<std::uint8_t>(345, 1), 0);
    EXPECT_EQ(APP_DIGIN_GetSettings()->channels[0].hold_input, 2);
    // Both re-apply requests are the same all-zero event; the ring keeps one.
    EXPECT_EQ(APP_QUEUE_Count(&HoldUpdateQueue), 1);
    const DigInRecord* records = APP_DIGIN_GetOps().records;
    EXPECT_EQ(records[0].count, 1);
    EXPECT_EQ(records[0].action, DIGIN_ACTION_MODE_SWITCH);
    EXPECT_EQ(records[1].count, 1);
    EXPECT_EQ(records[1].action, DIGIN_ACTION_HOLD);
}

// Any sequence of choices and answers leaves each input on one kind of action, so the
// re-registration after Yes never needs a third place for an input (every registration taken).
TEST_F(DigitalInputs, NoSequenceLeavesAnInputOnTwoKinds) {
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Open(SCREEN_DIGITAL_INPUTS);
        ASSERT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
        for (int step = 0; step < 30; ++step) {
            switch (next(4)) {
                case 0:
                    ChooseChannel(static_cast<std::uint8_t>(next(2)));
                    break;
                case 1:
                    ChooseMode(static_cast<std::uint8_t>(next(UiDigitalInputs.mode_count)));
                    break;
                default:
                    ChooseInput(static_cast<std::uint8_t>(next(3)));
                    break;
            }
            if (Top() == SCREEN_DIG_IN_CONFLICT) {
                Tap(next(2) == 0 ? ITEM_DIG_IN_CONFLICT_YES : ITEM_DIG_IN_CONFLICT_NO);
            }
            ASSERT_EQ(Top(), SCREEN_DIGITAL_INPUTS);
        }
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(ITEM_YES);
        for (std::uint8_t input = 1; input <= APP_DIGIN_INPUTS; ++input) {
            std::set<std::uint8_t> kinds;
            std::uint8_t expected = 0;
            for (std::uint8_t channel = 0; channel < 2; ++channel) {
                const DigitalInputAssignment& a = APP_DIGIN_GetSettings()->channels[channel];
                const std::uint8_t fields[] = {a.hold_input, a.p346, a.mode_switch_input, a.p348};
                for (std::uint8_t k = 0; k < 4; ++k) {
                    if (fields[k] == input) {
                        kinds.insert(k);
                    }
                }
                expected +=
                    (a.hold_input == input ? 1 : 0) + (a.mode_switch_input == input ? 1 : 0);
            }
            EXPECT_LE(kinds.size(), 1u) << "input " << int(input);
            EXPECT_EQ(APP_DIGIN_GetOps().records[input - 1].count, expected)
                << "input " << int(input);
        }
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    }
}

}  // namespace
