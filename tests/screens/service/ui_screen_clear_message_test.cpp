// The clear question of the message list on the real UI step: the question and its quoted line,
// what Yes and No post, and the bounded wait for the commit of the changed log.
#include "ui_screen_clear_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_alarm.h"
#include "app_confdata.h"
#include "service_screen_test_support.h"
#include "ui_db_variables.h"

namespace {

std::vector<AlarmCommand> g_posts;

class ClearMessage : public service_test::ServiceScreens {
  protected:
    void SetUp() override {
        ServiceScreens::SetUp();
        APP_ALARM_ResetList();
        APP_ALARM_SetPostHook(APP_ALARM_Post);
        // Watchdog (record 0, device): raised and gone again.
        AlarmPostHook(ALARM_CMD_WATCHDOG, 0);
        AlarmPostHook(ALARM_CMD_WATCHDOG + 1, 0);
        ASSERT_EQ(APP_ALARM_GetState(0), ALARM_STATE_GONE);
        APP_ALARM_SetPostHook([](const AlarmCommand* command) -> std::uint8_t {
            g_posts.push_back(*command);
            return APP_ALARM_Post(command);
        });
        g_posts.clear();
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiSaveWaitFlag = 0;
    }
    void TearDown() override {
        APP_ALARM_SetPostHook(nullptr);
        APP_ALARM_ResetList();
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiSaveWaitFlag = 0;
        APP_TIMER_Stop(UI_WaitTimer);
        ServiceScreens::TearDown();
    }
    static void OpenClear(std::uint8_t mode, std::uint16_t record) {
        MessageClearRequest = {mode, record};
        Open(SCREEN_CLEAR_MESSAGE, UI_Messages_ClearRequestHandle());
    }
};

TEST_F(ClearMessage, OneMessageQuotesItAndYesRemovesIt) {
    OpenClear(MSG_CLEAR_ONE, 0);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    EXPECT_EQ(Narrow(UiVar_clear_message_question), "Do you want to clear this message?");
    EXPECT_EQ(Narrow(UiVar_clear_message_line),
              "\" Watchdog time-out\"?");  // source 24: an empty name, then the blank
    Tap(ITEM_CLEAR_MESSAGE_YES);
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0].code, ALARM_CMD_REMOVE_GONE);
    EXPECT_EQ(g_posts[0].argument, reinterpret_cast<std::uintptr_t>(APP_ALARM_GetRecord(0)));
    EXPECT_EQ(APP_ALARM_GetState(0), ALARM_STATE_NONE);
    EXPECT_EQ(UiSaveWaitFlag, 1);
    EXPECT_EQ(MessageClearRequest.mode, MSG_CLEAR_ONE);  // the list moves its focus on return
}

TEST_F(ClearMessage, AllMessagesAndNo) {
    OpenClear(MSG_CLEAR_ALL, MSG_NO_RECORD);
    EXPECT_EQ(Narrow(UiVar_clear_message_question), "Do you want to clear all messages?");
    Tap(ITEM_CLEAR_MESSAGE_YES);
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0].code, ALARM_CMD_CLEAR_HISTORY);
    EXPECT_EQ(g_posts[0].argument, 0u);

    UiSaveWaitFlag = 0;
    g_posts.clear();
    OpenClear(MSG_CLEAR_ALL, MSG_NO_RECORD);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    ASSERT_EQ(APP_QUEUE_TryPut(&GuiEventQueue, {EVT_KEY, ITEM_CLEAR_MESSAGE_NO, 1, 0}), 1);
    ASSERT_EQ(APP_QUEUE_TryPut(&GuiEventQueue, {EVT_KEY, ITEM_CLEAR_MESSAGE_NO, 0, 0}), 1);
    UI_Main_Process();
    UI_Main_Process();
    AppEvent posted{};
    ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &posted), 1);
    EXPECT_EQ(posted.code, EVT_BACK);
    EXPECT_EQ(posted.argument1, SCREEN_MESSAGES);
    EXPECT_EQ(posted.argument2, 4u);
    EXPECT_EQ(MessageClearRequest.mode, MSG_CLEAR_NONE);
    EXPECT_TRUE(g_posts.empty());
}

// A commit that never finishes: after 30 ticks the list comes back with the error box.
TEST_F(ClearMessage, UnfinishedCommitEndsAfterThirtyTicks) {
    OpenClear(MSG_CLEAR_ONE, 0);
    Tap(ITEM_CLEAR_MESSAGE_YES);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 1);
    Tick(MSG_CLEAR_WAIT_TICKS - 1);
    EXPECT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    EXPECT_EQ(UiSaveWaitFlag, 1);
    Tick();
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(Top(), SCREEN_MESSAGE_BOX);
}

// A finished commit that failed closes with the error box.
TEST_F(ClearMessage, FailedCommitClosesWithTheErrorBox) {
    OpenClear(MSG_CLEAR_ALL, MSG_NO_RECORD);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    Tap(ITEM_CLEAR_MESSAGE_YES);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 0);
    Tick();
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(Top(), SCREEN_MESSAGE_BOX);
}

}  // namespace
