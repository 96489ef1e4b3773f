// The digital inputs on two channels with the real holds: the first pass applies both levels by
// their polarity, channels on one input follow it together and leave it one by one, the optical
// O2 mode request follows its input, a reconfiguration releases what it no longer registers, and
// an input whose two places are taken refuses a third registration.
#include "app_digin.h"

#include <gtest/gtest.h>

#include "app_channel.h"
#include "app_hold.h"
#include "app_topology.h"
#include "settings_test_support.h"

namespace {

// The mask of channels held by the digital inputs: bit n is channel n, so 0x3 is both channels and
// 0x2 channel 1 alone.
std::uint8_t Held() {
    return APP_HOLD_GetCategoryMask(HOLD_DIGITAL_INPUT);
}

class AppDigin : public ::testing::Test {
  protected:
    // Two channels with holds, both inputs of polarity 1, no channel settings, and both levels at
    // 0. Inputs are numbered 1 and 2.
    void SetUp() override {
        static const BoardTopology kTwoChannels = settings_test::TwoChannels();
        ASSERT_EQ(APP_CHANNEL_SetupTopology(&kTwoChannels, 0), 1);
        APP_HOLD_Initialize(2);
        APP_DIGIN_Initialize();
        *APP_DIGIN_GetSettings() = DigitalInputSettings{.polarity = {1, 1}, .channels = {}};
        APP_DIGIN_SetLevel(1, 0);
        APP_DIGIN_SetLevel(2, 0);
    }
    void TearDown() override {
        // Initialized again with no hold channels and levels reset, so no registration or hold is
        // left for the next test.
        APP_DIGIN_Initialize();
        APP_HOLD_Initialize(0);
        APP_DIGIN_SetLevel(1, 0);
        APP_DIGIN_SetLevel(2, 0);
    }
};

TEST_F(AppDigin, FirstPassAppliesTheLevelByThePolarity) {
    struct Case {
        std::uint8_t polarity;
        std::uint8_t level;
        std::uint8_t held;
    };
    // Channels are held when the level equals the polarity: polarity 0 with level 0, or 1 with 1,
    // gives 0x3. The other two pairs hold nothing.
    const Case cases[] = {{0, 0, 0x3}, {0, 1, 0}, {1, 1, 0x3}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "polarity " << int{c.polarity} << " level " << int{c.level});
        // SetUp runs again per case, and TearDown ends each case, so registrations and holds never
        // carry over between cases.
        SetUp();
        APP_DIGIN_GetSettings()->polarity[0] = c.polarity;
        // Registered while the input read the other level, so only the pass gives the result.
        APP_DIGIN_SetLevel(1, 1 - c.level);
        ASSERT_EQ(APP_DIGIN_Register(1, 0, DIGIN_ACTION_HOLD), 1);
        ASSERT_EQ(APP_DIGIN_Register(1, 1, DIGIN_ACTION_HOLD), 1);
        APP_DIGIN_SetLevel(1, c.level);
        APP_DIGIN_Process();
        EXPECT_EQ(Held(), c.held);
        EXPECT_EQ(APP_DIGIN_IsHolding(0), c.held != 0 ? 1 : 0);
        TearDown();
    }
}

TEST_F(AppDigin, ChannelsOnOneInputAreHeldTogetherAndUnregisteredOneByOne) {
    ASSERT_EQ(APP_DIGIN_Register(1, 0, DIGIN_ACTION_HOLD), 1);
    ASSERT_EQ(APP_DIGIN_Register(1, 1, DIGIN_ACTION_HOLD), 1);
    // The first pass applies level 0, which polarity 1 treats as inactive.
    APP_DIGIN_Process();
    EXPECT_EQ(Held(), 0);
    APP_DIGIN_SetLevel(1, 1);
    APP_DIGIN_Process();
    EXPECT_EQ(Held(), 0x3);
    APP_DIGIN_SetLevel(1, 0);
    APP_DIGIN_Process();
    EXPECT_EQ(Held(), 0);
    APP_DIGIN_SetLevel(1, 1);
    APP_DIGIN_Process();
    // Unregistering channel 0 while the input is active releases only its hold. Channel 1 moves to
    // the first place, and the record counts one.
    ASSERT_EQ(APP_DIGIN_Unregister(1, 0, DIGIN_ACTION_HOLD), 1);
    EXPECT_EQ(Held(), 0x2);
    const DigInRecord& record = APP_DIGIN_GetOps().records[0];
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(record.channels[0], 1) << "the later entry moves up";
    EXPECT_EQ(APP_DIGIN_Unregister(1, 0, DIGIN_ACTION_HOLD), 0) << "no longer registered";
    ASSERT_EQ(APP_DIGIN_Unregister(1, 1, DIGIN_ACTION_HOLD), 1);
    EXPECT_EQ(Held(), 0);
    // With its last channel gone, the record's action returns to none.
    EXPECT_EQ(record.action, DIGIN_ACTION_NONE);
}

TEST_F(AppDigin, ModeSwitchRequestFollowsItsInput) {
    ASSERT_EQ(APP_DIGIN_Register(2, 1, DIGIN_ACTION_MODE_SWITCH), 1);
    std::uint8_t value = 0;
    // Registering posts a mode flag at once, read through the out value: 2 is the inactive request
    // and 1 the active one.
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, &value), 1);
    EXPECT_EQ(value, 2) << "inactive while the input reads 0";
    // Clearing consumes the flag. A pass reposts it only as the first pass or when the level
    // changes.
    APP_DIGIN_ClearModeFlag(1);  // as the channel checks do once they have sent it
    APP_DIGIN_Process();
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, &value), 1) << "the first pass applies the level";
    EXPECT_EQ(value, 2);
    APP_DIGIN_ClearModeFlag(1);
    APP_DIGIN_Process();
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, nullptr), 0) << "no change, no request";
    APP_DIGIN_SetLevel(2, 1);
    APP_DIGIN_Process();
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, &value), 1);
    EXPECT_EQ(value, 1);
    // A mode-switch registration never holds a channel.
    EXPECT_EQ(Held(), 0);
    ASSERT_EQ(APP_DIGIN_Unregister(2, 1, DIGIN_ACTION_MODE_SWITCH), 1);
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, nullptr), 0);
}

TEST_F(AppDigin, ReconfigurationReleasesWhatItNoLongerRegisters) {
    DigitalInputSettings& settings = *APP_DIGIN_GetSettings();
    // Input numbers per channel, 0 for none. Channel 0 holds on input 1, and channel 1 switches
    // mode on input 2.
    settings.channels[0].hold_input = 1;
    settings.channels[1].mode_switch_input = 2;
    APP_DIGIN_SetLevel(1, 1);
    APP_DIGIN_Reconfigure();
    EXPECT_EQ(Held(), 0x1);
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, nullptr), 1);
    settings.channels[0].hold_input = 0;
    // Dropping channel 0's hold input releases the hold and empties record 0. Channel 1's mode
    // switch on input 2 stays registered.
    APP_DIGIN_Reconfigure();
    EXPECT_EQ(Held(), 0);
    EXPECT_EQ(APP_DIGIN_GetOps().records[0].count, 0);
    EXPECT_EQ(APP_DIGIN_GetOps().records[1].count, 1);
}

// Channel 0 with both actions on input 1 and channel 1 with its hold there: three registrations
// for an input with two places.
TEST_F(AppDigin, AThirdRegistrationOnOneInputIsRefused) {
    DigitalInputSettings& settings = *APP_DIGIN_GetSettings();
    // Channel 0 takes both places of input 1, so channel 1's hold is the refused third
    // registration.
    settings.channels[0] = {.hold_input = 1, .p346 = 0, .mode_switch_input = 1, .p348 = 0};
    settings.channels[1].hold_input = 1;
    APP_DIGIN_Reconfigure();
    const DigInRecord* records = APP_DIGIN_GetOps().records;
    EXPECT_EQ(records[0].count, 2);
    EXPECT_EQ(records[0].channels[0], 0);
    EXPECT_EQ(records[0].channels[1], 0);
    // The record keeps the action of its first registration, the mode switch, although the hold
    // came second.
    EXPECT_EQ(records[0].action, DIGIN_ACTION_MODE_SWITCH) << "the first registration's";
    EXPECT_EQ(records[1].count, 0) << "input 2's record untouched";
    EXPECT_EQ(records[1].action, DIGIN_ACTION_NONE);
    // With both places taken, an explicit registration is refused as well.
    EXPECT_EQ(APP_DIGIN_Register(1, 1, DIGIN_ACTION_HOLD), 0);

    APP_DIGIN_SetLevel(1, 1);
    APP_DIGIN_Process();
    std::uint8_t value = 0;
    // Channel 0's mode request still follows the input: level 1 reads as the active request 1.
    EXPECT_EQ(APP_DIGIN_GetModeFlag(0, &value), 1);
    EXPECT_EQ(value, 1) << "the registered entries keep working";
    EXPECT_EQ(APP_DIGIN_GetModeFlag(1, nullptr), 0);
}

TEST_F(AppDigin, InvalidRegistrationsChangeNothing) {
    // Input 0 and 3 are outside inputs 1 and 2, channel 2 is outside the two channels, and action
    // 3 is not accepted. Each returns 0 and leaves the records empty.
    EXPECT_EQ(APP_DIGIN_Register(0, 0, DIGIN_ACTION_HOLD), 0);
    EXPECT_EQ(APP_DIGIN_Register(3, 0, DIGIN_ACTION_HOLD), 0);
    EXPECT_EQ(APP_DIGIN_Register(1, 2, DIGIN_ACTION_HOLD), 0);
    EXPECT_EQ(APP_DIGIN_Register(1, 0, 3), 0);
    EXPECT_EQ(APP_DIGIN_GetOps().records[0].count, 0);
    EXPECT_EQ(APP_DIGIN_Unregister(3, 0, DIGIN_ACTION_HOLD), 0);
}

}  // namespace
