// The channel's connection state as other threads read it: the setter and the channel reset
// publish it; a write to the run-time record alone is not seen until its owner publishes it.
#include <gtest/gtest.h>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "vt_timer.h"

namespace {

TEST(AppChannelConnectionCopy, FollowsTheSetterAndTheReset) {
    VT_TIMER_ResetForTest_i();
    APP_TIMER_Initialize();
    ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
    ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
    ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    APP_DATA_Initialize();
    APP_QUEUE_Initialize();
    ChannelConfig config{.label = "CH1",
                         .sensor_type_analog = 0,
                         .sensor_type_digital = 0,
                         .sensor_mode = 1,
                         .option = 0};
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    APP_CHANNEL_InitMachine();

    APP_CHANNEL_SetConnectionState(0, CHANNEL_CONNECTION_ACCEPTED);
    EXPECT_EQ(APP_CHANNEL_GetConnectionState(0), CHANNEL_CONNECTION_ACCEPTED);
    APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NO_SENSOR;
    EXPECT_EQ(APP_CHANNEL_GetConnectionState(0), CHANNEL_CONNECTION_ACCEPTED);
    APP_CHANNEL_PublishConnectionState(0);
    EXPECT_EQ(APP_CHANNEL_GetConnectionState(0), CHANNEL_CONNECTION_NO_SENSOR);

    APP_CHANNEL_SetConnectionState(0, CHANNEL_CONNECTION_ACCEPTED);
    APP_CHANNEL_Reset(0);
    EXPECT_EQ(APP_CHANNEL_GetConnectionState(0), CHANNEL_CONNECTION_NONE);
    EXPECT_EQ(APP_CHANNEL_GetConnectionState(2), CHANNEL_CONNECTION_NONE);
}

}  // namespace
