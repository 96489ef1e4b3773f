// USB data logging: "Start" only in the output mode "Data Log" with a stick (else the hint, or
// nothing), a new log in the next file once the last one was written, and a stop that hands the
// buffer over and ends on the first tick after the stick's answer or, without one, on the 70th.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_log.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_usbfs.h"
#include "gui_display.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "ui_db_variables.h"
#include "ui_screen_data_log.h"
#include "ui_setup_rows.h"
#include "ui_setup_test_support.h"

namespace {

using setup_test::SetupScreenFixture;

std::vector<UsbFsRequest> g_requests;

std::uint8_t TakeRequest(const UsbFsRequest* request) {
    g_requests.push_back(*request);
    return 1;
}

class DataLogScreenTest : public SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        *APP_LOG_GetState() = LoggerState{};
        APP_LOG_GetSettings()->mode = APP_LOG_MODE_CSV;
        APP_USBFS_GetStickSwitches().connected = 1;
        g_requests.clear();
        APP_USBFS_SetSink_i(TakeRequest);
    }
    void TearDown() override {
        APP_USBFS_SetSink_i(nullptr);
        APP_USBFS_GetStickSwitches().connected = 1;
        APP_LOG_GetSettings()->mode = APP_LOG_MODE_OFF;
        *APP_LOG_GetState() = LoggerState{};
        APP_TIMER_Stop(APP_TIMER_SLOT_LOG_USB_STEP);
        UiBusyFlag = 0;
        SetupScreenFixture::TearDown();
    }
    static LoggerState& Logger() { return *APP_LOG_GetState(); }
    static void Tick() { Post({EVT_TICK, 0, 0, 0}); }
    // A running log with one line in its buffer, and the screen open on "Stop".
    void RunningLog() {
        Open(SCREEN_DATA_LOG);
        ASSERT_EQ(Top(), SCREEN_DATA_LOG);
        Tap(WID_DATA_LOG_KEY);
        ASSERT_EQ(Logger().logging_active, 1);
        const char line[] = "1,2\r\n";
        std::memcpy(Logger().buffers[0], line, sizeof line - 1);
        Logger().fill[0] = sizeof line - 1;
        ASSERT_EQ(Text(WID_DATA_LOG_KEY), "Stop");
    }
};

TEST_F(DataLogScreenTest, StartNeedsTheDataLogModeAndAStick) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint8_t stick;
        std::uint8_t pending;  // a hand-over of an earlier log still with the USB task
        std::uint32_t top;
        std::uint8_t active;
    };
    const Case cases[] = {
        {"print mode: the hint", APP_LOG_MODE_PRINT, 1, 0, SCREEN_DATA_LOG_HINT, 0},
        {"off: the hint", APP_LOG_MODE_OFF, 1, 0, SCREEN_DATA_LOG_HINT, 0},
        {"no stick: nothing", APP_LOG_MODE_CSV, 0, 0, SCREEN_DATA_LOG, 0},
        {"earlier hand-over unanswered: nothing", APP_LOG_MODE_CSV, 1, 1, SCREEN_DATA_LOG, 0},
        {"data log with a stick: starts", APP_LOG_MODE_CSV, 1, 0, SCREEN_DATA_LOG, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Logger() = LoggerState{};
        Logger().request_result = c.pending != 0 ? APP_USBFS_RESULT_BUSY : 0;
        APP_LOG_GetSettings()->mode = c.mode;
        APP_USBFS_GetStickSwitches().connected = c.stick;
        Open(SCREEN_DATA_LOG);
        ASSERT_EQ(Top(), SCREEN_DATA_LOG);
        Tap(WID_DATA_LOG_KEY);
        EXPECT_EQ(Top(), c.top);
        EXPECT_EQ(Logger().logging_active, c.active);
        if (Top() == SCREEN_DATA_LOG_HINT) {
            Tap(WID_DATA_LOG_HINT_BACK);
            ASSERT_EQ(Top(), SCREEN_DATA_LOG);
        }
        EXPECT_EQ(Text(WID_DATA_LOG_KEY), c.active != 0 ? "Stop" : "Start");
        EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_LOG_USB_STEP), c.active);
        Back();
        APP_TIMER_Stop(APP_TIMER_SLOT_LOG_USB_STEP);
    }
}

TEST_F(DataLogScreenTest, ANewLogGoesIntoTheNextFileOnlyAfterTheLastOneWasWritten) {
    struct Case {
        std::uint8_t file_open;
        std::uint32_t number;
        std::uint32_t expected;
    };
    const Case cases[] = {{1, 99999998, 0}, {1, 41, 42}, {0, 41, 41}, {0, 99999998, 99999998}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.file_open) << " " << c.number);
        Logger() = LoggerState{};
        Logger().file_open = c.file_open;
        Logger().file_number = c.number;
        Logger().fill[1] = 77;
        Logger().file_bytes = 5000;
        Open(SCREEN_DATA_LOG);
        Tap(WID_DATA_LOG_KEY);
        EXPECT_EQ(Logger().file_number, c.expected);
        EXPECT_EQ(Logger().file_open, 0);
        EXPECT_EQ(Logger().fill[1], 0u);
        EXPECT_EQ(Logger().file_bytes, 0u);
        Back();
    }
}

TEST_F(DataLogScreenTest, StopHandsOverAtOnceAndEndsOnTheFirstTickAfterTheAnswer) {
    RunningLog();
    Tap(WID_DATA_LOG_KEY);
    ASSERT_EQ(g_requests.size(), 1u) << "the buffer is handed over at once";
    EXPECT_EQ(Logger().logging_active, 0);
    EXPECT_EQ(Logger().handover_state, APP_LOG_USB_PENDING);
    EXPECT_EQ(UiBusyFlag, 1);
    for (int k = 0; k < 3; ++k) {
        Tick();
    }
    EXPECT_EQ(UiBusyFlag, 1) << "no answer yet";
    EXPECT_EQ(Logger().busy, 1);
    Logger().request_result = APP_USBFS_RESULT_DONE;  // the USB task's answer
    Tick();
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(Text(WID_DATA_LOG_KEY), "Start");
    EXPECT_EQ(Logger().busy, 0);
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    EXPECT_EQ(Top(), SCREEN_DATA_LOG);

    // A stop while a hand-over is already pending does not hand over a second time.
    RunningLog();
    Logger().handover_state = APP_LOG_USB_PENDING;
    g_requests.clear();
    Tap(WID_DATA_LOG_KEY);
    EXPECT_TRUE(g_requests.empty());
    Tick();
    EXPECT_EQ(UiBusyFlag, 0) << "nothing with the USB task: over on the first tick";
}

TEST_F(DataLogScreenTest, AnAnswerNeverGivenEndsTheStopOnTheSeventiethTick) {
    RunningLog();
    Tap(WID_DATA_LOG_KEY);
    ASSERT_EQ(Logger().request_result, APP_USBFS_RESULT_BUSY);
    for (std::uint32_t k = 1; k < UI_DATA_LOG_STOP_TICKS; ++k) {
        Tick();
        ASSERT_EQ(UiBusyFlag, 1) << "tick " << k;
        ASSERT_EQ(Top(), SCREEN_DATA_LOG);
    }
    Tick();
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
    EXPECT_EQ(Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text), "The USB stick did not answer.");
    Back();
    ASSERT_EQ(Top(), SCREEN_DATA_LOG);
    EXPECT_EQ(Text(WID_DATA_LOG_KEY), "Start");
    // The hand-over still owns the buffer: a new start waits for the task.
    Tap(WID_DATA_LOG_KEY);
    EXPECT_EQ(Logger().logging_active, 0);
}

TEST_F(DataLogScreenTest, PagesMatchTheirReferences) {
    const auto draw = [](const char* reference) {
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_DrawScreen(&UiTopScreen->header);
        }
        test_support::ExpectFrame(reference);
    };
    Open(SCREEN_DATA_LOG);
    ASSERT_EQ(Top(), SCREEN_DATA_LOG);
    EXPECT_EQ(Text(WID_DATA_LOG_KEY), "Start");
    draw("data_log");
    Back();

    // From the custom key: the home key, the title without breadcrumb.
    Open(SCREEN_DATA_LOG, 1);
    ASSERT_EQ(Top(), SCREEN_DATA_LOG);
    EXPECT_NE(Find(WID_HOME_KEY), nullptr);
    EXPECT_EQ(Find(WID_PATH_KEY), nullptr);
    draw("data_log_custom_key");

    // A box that hid the message box's back key (the USB configuration's wait, the TDL file
    // transfer's pages) leaves the variable behind: the hint still draws its Back key.
    UiVar_message_box_back_state = 255;
    APP_LOG_GetSettings()->mode = APP_LOG_MODE_PRINT;
    Tap(WID_DATA_LOG_KEY);
    ASSERT_EQ(Top(), SCREEN_DATA_LOG_HINT);
    EXPECT_EQ(Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "Please Set \"Data Log\" for Output Mode before start data logging.");
    draw("data_log_hint");
}

}  // namespace
