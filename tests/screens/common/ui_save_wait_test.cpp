// The save wait's marking: a ready channel is marked and its marker job requested; a channel that
// is not ready is left alone; a refused request leaves no mark that nothing would ever clear. On
// the sensor board's topology (board 0, port 2: the memory-page sensor, key 1, on channel 0).
#include "ui_save_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_settings_channel.h"
#include "app_timer.h"
#include "sensor_job.h"
#include "vt_timer.h"

namespace {

constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint8_t kMemoryKey = 1;

std::vector<std::uint16_t> Waiting() {
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    const std::size_t count = APP_LINK_GetWaitingJobs_i(0, kMemoryPort, jobs, std::size(jobs));
    return {jobs, jobs + count};
}

class SaveWaitMark : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        ChannelConfig config{.label = "CH1", .sensor_mode = 1};
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(0);
        APP_CHANNEL_InitStartupState();
        APP_QUEUE_Reset(&ChannelEventRing[0]);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        CHANNEL_STATE[0] = CHANNEL_STATE_RUNNING;
        APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_ACCEPTED;
        ASSERT_EQ(APP_CHANNEL_IsReady(0), 1);
        ASSERT_EQ(APP_CHANNEL_IsReady(1), 0);
    }
    void TearDown() override {
        CHANNEL_STATE[0] = CHANNEL_STATE_RESET;
        *APP_CHANNEL_GetRuntime(0) = ChannelRuntime{};
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        VT_TIMER_ResetForTest_i();
    }
};

// The ready channel is marked and its marker queued; the marker job, when the link reaches it,
// takes the mark away again.
TEST_F(SaveWaitMark, MarksTheReadyChannelAndRequestsItsMarker) {
    EXPECT_EQ(UI_SaveWait_MarkReadyChannels(), 1);
    EXPECT_EQ(SensorRefreshPending[0], 1);
    EXPECT_EQ(SensorRefreshPending[1], 0);
    EXPECT_EQ(Waiting(), std::vector<std::uint16_t>{SENSOR_JOB_MARKER_2});

    std::uint8_t count = 0xFF;
    LinkJobItem items[APP_LINK_BUILD_MAX] = {};
    std::uint16_t hold_off = 0;
    SENSOR_JOB_BuildMarker(kMemoryKey, LINK_KIND_MEMORY_SENSOR, &count, items, &hold_off);
    EXPECT_EQ(SensorRefreshPending[0], 0);
}

// Not running, sensor not accepted, or an event still waiting: no mark, no job; a mark already
// set by someone else stays.
TEST_F(SaveWaitMark, LeavesChannelsThatAreNotReady) {
    struct Case {
        const char* what;
        void (*spoil)();
    };
    const Case cases[] = {
        {"starting", [] { CHANNEL_STATE[0] = CHANNEL_STATE_STARTING; }},
        {"refused sensor",
         [] { APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_REFUSED; }},
        {"event waiting",
         [] {
             APP_QUEUE_TryPut(&ChannelEventRing[0], {APP_CHANNEL_EVENT_FIRST, 0, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.spoil();
        EXPECT_EQ(UI_SaveWait_MarkReadyChannels(), 0);
        EXPECT_EQ(SensorRefreshPending[0], 0);
        EXPECT_TRUE(Waiting().empty());
        SensorRefreshPending[0] = 1;
        UI_SaveWait_MarkReadyChannels();
        EXPECT_EQ(SensorRefreshPending[0], 1);
    }
}

// A full request ring refuses the marker: the channel must not stay marked, or the save would
// wait for a job that is never run.
TEST_F(SaveWaitMark, ARefusedMarkerLeavesNoMark) {
    std::size_t queued = 0;
    while (APP_CHANNEL_RequestMarkerJob(0) == 1 && queued < 2 * APP_LINK_REQUEST_SLOTS) {
        ++queued;
    }
    ASSERT_LT(queued, 2 * APP_LINK_REQUEST_SLOTS) << "the ring never refused";
    EXPECT_EQ(UI_SaveWait_MarkReadyChannels(), 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(Waiting().size(), queued);
}

}  // namespace
