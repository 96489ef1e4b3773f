// The periodic trigger feeds the measurement update only when channels have fresh data, and the
// output step always.
#include "app_main_trigger.h"

#include <gtest/gtest.h>

#include "app_queue.h"

namespace {

// Each test starts from freshly initialized rings and no pending channels, so an output trigger
// left by an earlier test cannot change the counts checked here.
class AppMainTrigger : public ::testing::Test {
  protected:
    void SetUp() override {
        APP_QUEUE_Initialize();
        PendingChannelMask = 0;
    }
    void TearDown() override { PendingChannelMask = 0; }
};

TEST_F(AppMainTrigger, WithoutFreshDataOnlyTheOutputsAreTriggered) {
    APP_MAIN_PeriodicTrigger();
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&ControllerTriggerQueue));
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&OutputUpdateQueue, &event), 1);
    EXPECT_EQ(event.code, PERIODIC_TRIGGER);
}

TEST_F(AppMainTrigger, FreshChannelsTravelWithTheTriggerAndStayPending) {
    PendingChannelMask = 0x0002;
    APP_MAIN_PeriodicTrigger();
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&ControllerTriggerQueue, &event), 1);
    EXPECT_EQ(event.code, PERIODIC_TRIGGER);
    EXPECT_EQ(event.argument1, 0x0002u);
    // The trigger copies the mask into argument1 but leaves PendingChannelMask itself unchanged.
    EXPECT_EQ(PendingChannelMask, 0x0002);
    EXPECT_EQ(APP_QUEUE_Count(&OutputUpdateQueue), 1);
}

TEST_F(AppMainTrigger, UnconsumedOutputTriggersDoNotPileUp) {
    // Nothing takes from OutputUpdateQueue here, and its two slots hold one event, so however the
    // later puts are handled, the count stays at 1 after five triggers.
    for (int second = 0; second < 5; ++second) {
        APP_MAIN_PeriodicTrigger();
    }
    EXPECT_EQ(APP_QUEUE_Count(&OutputUpdateQueue), 1);
}

}  // namespace
