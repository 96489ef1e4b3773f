// Meter verification on an analog pH channel of the sensor board (board 0, port 1 analog): the
// switch of the channel's sensor type by kind, the readings with their placeholders, the exit's
// restore and the restore by a sensor-changed notification.
#include "ui_screen_meter_verify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "app_board.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "app_link.h"
#include "app_topology.h"
#include "gui_element.h"
#include "ui_setup_test_support.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kOtherChannel = 1;
constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kAnalogPort = 1;
constexpr std::uint8_t kAnalogKey = 0;
constexpr DataItemId kActive = 0x101000B;
constexpr DataItemId kMeasureType = 0x101000C;
constexpr DataItemId kTypeInUse = 0x101000D;
using Jobs = std::vector<std::uint16_t>;

class MeterVerify : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ChannelConfig config{.label = "CH1",
                             .sensor_type_analog = 0,
                             .sensor_type_digital = 0,
                             .sensor_mode = 0,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(kChannel);
        // The other channel analog too and reset: a digital channel whose prompt the UI has not
        // taken makes the UI step put sensor changes off (whatever an earlier test left).
        config.label[2] = '2';
        ASSERT_EQ(APP_CHANNEL_SetConfig(kOtherChannel, config), 1);
        APP_CHANNEL_Reset(kOtherChannel);
        APP_LINK_Initialize();
        CHANNEL_STATE[kChannel] = CHANNEL_STATE_RUNNING;
        ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(kChannel);
        runtime.connection_state = CHANNEL_CONNECTION_ACCEPTED;
        runtime.detected_type = 0;
        runtime.configured_type = 0;
        APP_CHANNEL_GetPositionRecord(kAnalogKey)->sensor_type = 0;
        UiMeterVerify = {};
    }
    static Jobs Waiting() {
        std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
        const std::size_t count =
            APP_LINK_GetWaitingJobs_i(kBoard, kAnalogPort, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    template <typename T>
    static T Item(DataItemId id) {
        T value{};
        APP_DATA_Get(id, kChannel, &value, sizeof value);
        return value;
    }
    template <typename T>
    static void SetItem(DataItemId id, T value) {
        APP_DATA_Set(id, kChannel, &value, sizeof value);
    }
    static void OpenKind(std::uint8_t kind) {
        Open(SCREEN_METER_VERIFY, static_cast<std::uint32_t>(kChannel << 4 | kind));
        ASSERT_EQ(Top(), SCREEN_METER_VERIFY);
    }
    // The channel layer's notice through the UI step, as the main loop passes it on.
    static void NotifySensorChanged() {
        ASSERT_EQ(APP_QUEUE_TryPut(&GuiNotifyQueue, {EVT_SENSOR_CHANGED, 0, kChannel, 0}), 1);
        UI_Main_Process();
        Run();
    }
    static std::string ElementText(std::uint32_t id) {
        return Narrow(UI_Element_FindTemplate(id)->text);
    }
};

// Kind 1 (voltage) on pH switches nothing; kind 0 (resistance) switches to type 7 and queues
// job 10; the exit restores items 11 and 12, queues job 10 again and goes back.
TEST_F(MeterVerify, SwitchByKindAndRestoreOnExit) {
    OpenKind(1);
    EXPECT_EQ(Item<std::uint8_t>(kActive), 1);
    EXPECT_EQ(Item<std::uint8_t>(kMeasureType), 0);
    EXPECT_EQ(Waiting(), Jobs{});
    Tap(ITEM_POPUP_BACK);
    EXPECT_EQ(Item<std::uint8_t>(kActive), 0);
    APP_LINK_Initialize();

    OpenKind(0);
    EXPECT_EQ(Item<std::uint8_t>(kActive), 1);
    EXPECT_EQ(Item<std::uint8_t>(kMeasureType), 7);
    EXPECT_EQ(Item<std::uint8_t>(kTypeInUse), 0);
    EXPECT_EQ(Waiting(), Jobs{10});
    APP_LINK_Initialize();  // the first job taken, so the second one shows
    Tap(ITEM_POPUP_BACK);
    EXPECT_EQ(Item<std::uint8_t>(kActive), 0);
    EXPECT_EQ(Item<std::uint8_t>(kMeasureType), 0);
    EXPECT_EQ(Waiting(), Jobs{10});
    EXPECT_NE(Top(), SCREEN_METER_VERIFY);
}

// The readings: volts from millivolts with placeholders beyond +-2000 mV, Rg beyond the shown
// range, and the frequency page without a value.
TEST_F(MeterVerify, ReadingsShowValuesOrPlaceholders) {
    struct Case {
        std::uint8_t kind;
        float reading;
        const char* value;
        const char* unit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1, 1500.0F, "1.500", "V"}, {1, 2500.0F, "*****", "V"},  {1, -2500.0F, "_____", "V"},
        {1, nan, "-----", "V"},     {4, 100000.0F, "*****", ""}, {4, -10000.0F, "_____", ""},
        {6, 0.0F, "", "Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " reading " << c.reading);
        const std::uint8_t item = MeterVerifyKinds[c.kind].item;
        if (item != UI_METER_NO_ITEM) {
            SetItem<float>(0x1000000 + item, c.reading);
            SetItem<std::uint8_t>(0x1010000 + item, 0);
        }
        OpenKind(c.kind);
        Post({EVT_TICK, 0, 0, 0});
        EXPECT_EQ(ElementText(WID_METER_VALUE), c.value);
        if (*c.unit != '\0') {
            EXPECT_EQ(ElementText(WID_METER_UNIT), c.unit);
        }
        EXPECT_NE(ElementText(WID_MSG_TITLE).find("Verify"), std::string::npos);
        Tap(ITEM_POPUP_BACK);
    }
}

// A sensor-changed notification restores the channel once; the second finds item 11 at 0.
TEST_F(MeterVerify, SensorChangeRestoresOnce) {
    OpenKind(0);
    ASSERT_EQ(Waiting(), Jobs{10});
    APP_LINK_Initialize();
    NotifySensorChanged();
    EXPECT_EQ(Item<std::uint8_t>(kActive), 0);
    EXPECT_EQ(Item<std::uint8_t>(kMeasureType), 0);
    EXPECT_EQ(Waiting(), Jobs{10});
    APP_LINK_Initialize();
    NotifySensorChanged();
    EXPECT_EQ(Waiting(), Jobs{});
}

}  // namespace
