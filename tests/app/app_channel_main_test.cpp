// The channel start-up state machine as the start-up installs it, driven by main-loop passes: the
// test plays the start screen (start-up done, channels reset), the prompt screen and the sensor
// link's identification answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_main.h"
#include "app_main_test_support.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_topology.h"

namespace {

class AppChannelMainLoop : public app_main_test::StartUpFolder {
  protected:
    // Channel 0 is set to mode 1 with digital type 0 before start-up is marked done and every
    // channel is reset, so the first main-loop pass finds the channel in the identifying state.
    void SetUp() override {
        StartUpFolder::SetUp();
        APP_MAIN_InitApplication();
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
        config.sensor_mode = 1;
        config.sensor_type_digital = 0;
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        APP_CHANNEL_SetStartupDone(1);
        APP_CHANNEL_ResetAll();
    }
    void TearDown() override {
        APP_CHANNEL_SetStartupDone(0);
        StartUpFolder::TearDown();
    }

    // One main-loop pass; the prompt screen's stand-in takes the prompts.
    void Cycle() {
        APP_MAIN_Cycle();
        AppEvent note{};
        // Plays the prompt screen: each queued note gives its prompt number relative to
        // APP_CHANNEL_PROMPT_FIRST, and the channel in argument2 is marked as shown and no longer
        // posted, so the machine sees the prompt as on screen.
        while (APP_QUEUE_Take(&GuiNotifyQueue, &note) == 1) {
            prompts_.push_back(note.code - APP_CHANNEL_PROMPT_FIRST);
            APP_CHANNEL_SetPromptShown(static_cast<std::uint8_t>(note.argument2), 1);
            APP_CHANNEL_ClearPromptPosted(static_cast<std::uint8_t>(note.argument2));
        }
    }
    static void Post(std::uint32_t code, std::uint32_t argument1 = 0) {
        ASSERT_EQ(
            APP_QUEUE_TryPut(&ChannelEventRing[0], AppEvent{.code = code, .argument1 = argument1}),
            1);
    }
    // Walks the ring from read to write, wrapping at slot_count, without taking anything, so the
    // counted events stay queued for the machine.
    static std::size_t Count(std::uint32_t code) {
        const EventRing& ring = ChannelEventRing[0];
        std::size_t count = 0;
        for (std::uint16_t slot = ring.read; slot != ring.write;
             slot = static_cast<std::uint16_t>((slot + 1) % ring.slot_count)) {
            count += ring.slots[slot].code == code ? 1 : 0;
        }
        return count;
    }

    std::vector<std::uint32_t> prompts_;
};

TEST_F(AppChannelMainLoop, AModeChangeWhileTheUserDecidesWaitsOnePassAtATime) {
    Cycle();
    ASSERT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_IDENTIFYING);
    Post(CHANNEL_EVENT_IDENTIFY_ANSWER, 1);
    Cycle();
    SensorRecord* sensor = APP_CHANNEL_GetPositionRecord(1);
    sensor->sensor_type = 0;
    std::strcpy(sensor->model, "PHX-4100-12A");  // not the stored model
    std::strcpy(sensor->serial, "0099999");
    // The second identification answer, for key 3, follows the record with a model that differs
    // from the stored one; a few passes bring the channel to checking with prompt 8 as the last
    // shown.
    Post(CHANNEL_EVENT_IDENTIFY_ANSWER, 3);
    for (int pass = 0; pass < 5 && CHANNEL_STATE[0] != CHANNEL_STATE_CHECKING; ++pass) {
        Cycle();
    }
    ASSERT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_CHECKING);
    ASSERT_EQ(prompts_.back(), 8u);

    Post(CHANNEL_EVENT_MODE_CHANGED);
    // Each of the 20 passes leaves exactly one mode change queued and the state at checking: the
    // change is neither consumed nor duplicated while the prompt waits for the user.
    for (int pass = 0; pass < 20; ++pass) {
        Cycle();  // returns: the deferred change waits for the next pass
        EXPECT_EQ(Count(CHANNEL_EVENT_MODE_CHANGED), 1u);
        EXPECT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_CHECKING);
    }
    // The user's answer ends the check; within five passes the channel starts, the deferred mode
    // change has been consumed, and the settings services report channel 0 as connected.
    Post(CHANNEL_EVENT_CHECK_A);
    for (int pass = 0; pass < 5; ++pass) {
        Cycle();
    }
    EXPECT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_STARTING);
    EXPECT_EQ(Count(CHANNEL_EVENT_MODE_CHANGED), 0u);
    EXPECT_EQ(APP_SETTINGS_GetServices().is_connected(0), 1);
}

}  // namespace
