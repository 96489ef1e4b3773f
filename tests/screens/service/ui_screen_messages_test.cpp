// The message list and the message information popup on the real UI step and message list: the
// pages and the pager, "Clear All" and "Memory Full !", the row icons, the status a message
// shows and its acknowledgement, the clear question opened from both screens, the release of
// the screens' icon slots and handles, and the reference images.
//
// Gone messages with chosen stamps and values come from the stored history (the restore turns
// them into gone records); active ones are raised by number.
#include "ui_screen_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_alarm.h"
#include "app_alarm_private.h"
#include "app_confdata.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "service_screen_test_support.h"
#include "ui_db_variables.h"
#include "ui_message_text.h"
#include "ui_screen_clear_message.h"
#include "ui_screen_message_info.h"
#include "vt_datetime.h"
#include "vt_rtc.h"

namespace {

// 2024-03-01 12:00:00 UTC (1,709,294,400 s since 1970): the stamp of every change in these tests.
constexpr std::int64_t kWallSeconds = 1709294400;

// Channel 1's records (source 0, "Ch1"): local 13 is kind 0 code 13 ("Error pH offset too
// high"), local 60 kind 0 code 75 (a value in nA/ppb), local 108 kind 1 code 35 (a current in
// µA); local 9 is a warning offset.
constexpr std::uint16_t kPhOffset = 13;
constexpr std::uint16_t kO2Slope = 60;
constexpr std::uint16_t kO2gSlope = 108;
constexpr std::uint16_t kWarning = 9;
constexpr std::uint16_t kClock = ALARM_RECORD_CLOCK;

std::vector<AlarmCommand> g_posts;

std::int64_t FakeWall() {
    return kWallSeconds * 1000;
}

struct Stored {
    std::uint16_t record;
    std::uint32_t stamp;
    float value;
};

class MessageScreens : public service_test::ServiceScreens {
  protected:
    void SetUp() override {
        ServiceScreens::SetUp();
        VT_RTC_SetWallClock_i(FakeWall);
        VtDateTime now{};
        VT_DATETIME_SecondsTo(static_cast<std::uint32_t>(kWallSeconds), &now);
        VT_RTC_SetClock(&now);
        StoreGone({});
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
        VT_RTC_SetWallClock_i(nullptr);
        ServiceScreens::TearDown();
    }

    // The log holds exactly these gone messages (history slots in order).
    static void StoreGone(const std::vector<Stored>& gone) {
        for (std::uint16_t slot = 0; slot < ALARM_HISTORY_SLOTS; ++slot) {
            const Stored entry = slot < gone.size() ? gone[slot] : Stored{ALARM_NO_SLOT, 0, 0.0F};
            const std::uint8_t state = slot < gone.size() ? ALARM_STATE_GONE : ALARM_STATE_NONE;
            SetParam(PARAM_ALARM_HISTORY, slot, entry.record);
            SetParam(PARAM_ALARM_HISTORY + 1, slot, entry.stamp);
            SetParam(PARAM_ALARM_HISTORY + 2, slot, state);
            SetParam(PARAM_ALARM_HISTORY + 3, slot, entry.value);
        }
        APP_ALARM_Initialize();
    }
    template <typename T>
    static void SetParam(std::uint16_t id, std::uint32_t element, T value) {
        ASSERT_EQ(APP_CONFDATA_SetParam(id, element, &value, sizeof value), 1);
    }
    // count gone messages of set points (records 329 and on, all alarms).
    static void StoreGoneSetPoints(std::uint16_t count) {
        std::vector<Stored> gone;
        for (std::uint16_t k = 0; k < count; ++k) {
            gone.push_back({static_cast<std::uint16_t>(ALARM_RECORD_SETPOINT + k), 86400u * k, 0});
        }
        StoreGone(gone);
    }

    static void OpenList(std::uint32_t argument = 1) { Open(SCREEN_MESSAGES, argument); }
    static void Page(std::uint32_t code) { Post({code, 0, 0, 0}); }
    static PagedListWidget* List() {
        return reinterpret_cast<PagedListWidget*>(Find(WID_PAGED_LIST));
    }
    static std::uint32_t Focus() { return UiTopScreen->focused_item; }
    static std::uint8_t Info(std::uint8_t row) { return *MessageRowBindings[row].info; }
    static std::uint8_t Icon(std::uint8_t row) { return *MessageRowBindings[row].icon; }
    static std::string Line(std::uint8_t row) { return Narrow(MessageRowBindings[row].line); }
    static const StatusIconSlot& Slot(std::uint8_t row) {
        return StatusIconSlots[UI_MESSAGES_FIRST_ICON_SLOT + row];
    }
    // Row's info key, as the key routing hands it to the list.
    static void OpenRow(std::uint8_t row) { Post({EVT_LIST_ROW_ACTIVATE, WID_PAGED_LIST, row, 0}); }
};

// ---- List ----------------------------------------------------------------------------------

TEST_F(MessageScreens, FiveMessagesFillOnePageAndASixthAddsTheSecond) {
    StoreGoneSetPoints(5);
    OpenList();
    ASSERT_EQ(Top(), SCREEN_MESSAGES);
    for (std::uint8_t row = 0; row < UI_MESSAGES_ROWS; ++row) {
        EXPECT_EQ(Info(row), ITEM_STATE_SHOWN) << int{row};
    }
    EXPECT_EQ(UiVar_messages_more_state, ITEM_STATE_HIDDEN);  // pager and page soft key
    EXPECT_EQ(UiVar_nav_page_down_state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(UiVar_softkey_icon_1, GUI_SOFTKEY_NONE);

    APP_ALARM_Raise(kWarning);  // active: first in the display order
    Tick();
    EXPECT_EQ(UiVar_messages_more_state, 3);
    EXPECT_EQ(UiVar_page_count, 2);
    EXPECT_EQ(UiVar_nav_page_down_state, ITEM_STATE_SHOWN);
    EXPECT_NE(UiVar_softkey_icon_1, GUI_SOFTKEY_NONE);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(List()->first, 5u);
    EXPECT_EQ(Info(0), ITEM_STATE_SHOWN);
    EXPECT_EQ(Info(1), ITEM_STATE_HIDDEN);
    EXPECT_EQ(*MessageRowBindings[1].source, 255);

    // Removing the only message of the last page steps the first shown index back a page.
    AlarmPostHook(ALARM_CMD_REMOVE_GONE,
                  reinterpret_cast<std::uintptr_t>(APP_ALARM_GetDisplayOrder()[5]));
    Tick();
    EXPECT_EQ(List()->first, 0u);
    EXPECT_EQ(UiVar_messages_more_state, ITEM_STATE_HIDDEN);
}

TEST_F(MessageScreens, AnEmptyLogShowsNoRowNoClearAllAndFocusesTheNavigationItem) {
    OpenList(0);
    ASSERT_EQ(Top(), SCREEN_MESSAGES);
    for (std::uint8_t row = 0; row < UI_MESSAGES_ROWS; ++row) {
        EXPECT_EQ(Info(row), ITEM_STATE_HIDDEN) << int{row};
        EXPECT_EQ(Icon(row), MSG_ICON_HIDDEN) << int{row};
    }
    EXPECT_FALSE(Shown(ITEM_MESSAGES_CLEAR_ALL));
    EXPECT_EQ(Focus(), WID_HOME_KEY);
    EXPECT_EQ(UiVar_messages_memory_full, ITEM_STATE_HIDDEN);
}

// From the home screen the title is "Messages" alone with the home key; from the INFO menu the
// opener's path comes first and 12354 goes back.
TEST_F(MessageScreens, TheArgumentChoosesTheNavigationItems) {
    struct Case {
        std::uint32_t argument;
        std::uint8_t form;
        bool path_key;
    };
    for (const Case c : {Case{1, 0, false}, Case{0, 1, true}}) {
        SCOPED_TRACE(c.argument);
        OpenList(c.argument);
        ASSERT_EQ(Top(), SCREEN_MESSAGES);
        EXPECT_EQ(UiVar_title_path_form, c.form);
        EXPECT_EQ(Find(WID_PATH_KEY) != nullptr, c.path_key);
        EXPECT_EQ(Find(WID_HOME_KEY) != nullptr, !c.path_key);
        Back();
    }
}

// A full GuiEventQueue drops the opening of a row; the row icons stop all the same.
TEST_F(MessageScreens, AFullQueueKeepsTheListButStopsTheIcons) {
    APP_ALARM_Raise(kWarning);
    OpenList();
    ASSERT_EQ(Slot(0).state, ICON_SHOWN);
    while (APP_QUEUE_TryPut(&GuiEventQueue, {EVT_REFRESH, 0, 0, 0}) == 1) {
    }
    {
        std::lock_guard lock(GUI_DisplayLock());
        List()->selected = 0;
        UI_ScreenMessages_OpenRow(List());
    }
    EXPECT_NE(Slot(0).state, ICON_SHOWN);
    EXPECT_EQ(Icon(0), MSG_ICON_WARNING);  // steady
    APP_QUEUE_Reset(&GuiEventQueue);
    EXPECT_EQ(Top(), SCREEN_MESSAGES);
}

TEST_F(MessageScreens, MemoryFullShowsFromAHundredMessages) {
    StoreGoneSetPoints(90);  // set point records 329-418
    OpenList();
    EXPECT_EQ(UiVar_messages_memory_full, ITEM_STATE_HIDDEN);
    for (std::uint16_t record = 1; record <= 10; ++record) {
        APP_ALARM_Raise(record);
    }
    ASSERT_EQ(APP_ALARM_GetState(10), ALARM_STATE_ACTIVE);
    Tick();
    EXPECT_EQ(APP_ALARM_GetDisplayCount(), 100u);
    EXPECT_EQ(UiVar_messages_memory_full, ITEM_STATE_SHOWN);
}

// "Clear All" follows the gone messages of the whole list, not of the page shown.
TEST_F(MessageScreens, ClearAllShowsWhileAnyMessageIsGone) {
    for (std::uint16_t record = 1; record <= 6; ++record) {
        APP_ALARM_Raise(record);
    }
    AlarmPostHook(ALARM_CMD_ACKNOWLEDGE, reinterpret_cast<std::uintptr_t>(APP_ALARM_GetRecord(1)));
    OpenList();
    EXPECT_FALSE(Shown(ITEM_MESSAGES_CLEAR_ALL));
    APP_ALARM_Clear(1);  // gone: last in the display order, on page 2
    Tick();
    EXPECT_TRUE(Shown(ITEM_MESSAGES_CLEAR_ALL));
    EXPECT_EQ(ItemText(ITEM_MESSAGES_CLEAR_ALL), u"Clear All");
}

// Icons: active rows blink through their slot, others stand still; the values per severity.
TEST_F(MessageScreens, RowIconsBlinkOnlyForActiveMessages) {
    StoreGone({{kPhOffset, 100, 0.0F}});
    APP_ALARM_Raise(kWarning);  // newest first: 9, then the clock record
    APP_ALARM_Raise(kClock);
    AlarmPostHook(ALARM_CMD_ACKNOWLEDGE,
                  reinterpret_cast<std::uintptr_t>(APP_ALARM_GetRecord(kClock)));
    OpenList();
    ASSERT_EQ(APP_ALARM_GetDisplayCount(), 3u);
    struct Row {
        const char* line;
        std::uint8_t icon;
        std::uint8_t slot_state;
    };
    const Row rows[] = {
        {"Ch1 Warning pH slope too high", MSG_ICON_WARNING, ICON_SHOWN},  // active
        {" Set correct date.", MSG_ICON_ALARM, ICON_HIDDEN},  // acknowledged; an empty source name
        {"Ch1 Error pH offset too high", MSG_ICON_SOLVED, ICON_HIDDEN},  // gone
    };
    for (std::uint8_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(rows[r].line);
        EXPECT_EQ(Line(r), rows[r].line);
        EXPECT_EQ(Icon(r), rows[r].icon);
        EXPECT_EQ(Slot(r).state, rows[r].slot_state);
        EXPECT_EQ(Slot(r).binding.variable, MessageRowBindings[r].icon_variable);
    }
    // Blinking: the shown slot alternates its variable between the icon and nothing.
    IconBlinkFlag = 1;
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_IconBlinkStep();
    }
    EXPECT_EQ(Icon(0), MSG_ICON_NONE);
    EXPECT_EQ(Icon(1), MSG_ICON_ALARM);

    // Opening a row stops the blinking; the icon stays.
    OpenRow(2);
    ASSERT_EQ(Top(), SCREEN_MESSAGE_INFO);
    EXPECT_NE(Slot(0).state, ICON_SHOWN);
}

// ---- Information and status ----------------------------------------------------------------

struct StatusCase {
    const char* name;
    std::uint16_t record;
    std::uint8_t channels;
    std::uint8_t status;
};
constexpr StatusCase kStatusCases[] = {
    {"channel 1 alarm", kPhOffset, 2, MSG_STATUS_ALARM},
    {"channel 2 warning offset", 165, 2, MSG_STATUS_WARNING},
    {"channel 2 beyond a one-channel topology", 165, 1, MSG_STATUS_ALARM},
    {"device record", kClock, 2, MSG_STATUS_ALARM},
};

TEST_F(MessageScreens, OpeningAnActiveMessageShowsItsStatusAndAcknowledgesIt) {
    static BoardTopology one_channel = settings_test::TwoChannels();
    one_channel.counts.ChannelCount = 1;
    one_channel.counts.SensorChannelCount = 1;
    one_channel.counts.MeasurementCount = 4;
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        if (c.channels == 1) {
            ASSERT_EQ(APP_CHANNEL_SetupTopology(&one_channel, 0), 1);
        }
        StoreGone({});
        APP_ALARM_Raise(c.record);
        g_posts.clear();
        Open(SCREEN_MESSAGE_INFO, c.record);
        ASSERT_EQ(Top(), SCREEN_MESSAGE_INFO);
        EXPECT_EQ(UiVar_msg_info_status, c.status);
        ASSERT_EQ(g_posts.size(), 1u);
        EXPECT_EQ(g_posts[0].code, ALARM_CMD_ACKNOWLEDGE);
        EXPECT_EQ(g_posts[0].argument,
                  reinterpret_cast<std::uintptr_t>(APP_ALARM_GetRecord(c.record)));
        EXPECT_EQ(APP_ALARM_GetState(c.record), ALARM_STATE_ACKNOWLEDGED);
        EXPECT_FALSE(Shown(ITEM_MESSAGE_INFO_CLEAR));
        Back();
        Open(SCREEN_MESSAGE_INFO, c.record);
        EXPECT_EQ(UiVar_msg_info_status, c.status + 1) << "acknowledged";
        Back();
    }
}

TEST_F(MessageScreens, InfoShowsTheValueAndDateOfTheRecordAndRejectsOtherNumbers) {
    StoreGone({{kO2gSlope, 86405, 12345.0F}, {kO2Slope, 347158861, 1.5F}});
    struct Case {
        std::uint16_t record;
        const char* line;
        const char* value;
        const char* date;
    };
    const Case cases[] = {
        {kO2gSlope, "Ch1 Warning O?G slope>", "12.3?A", "02/Jan/1998 00:00:05"},
        {kO2Slope, "Ch1 Warning O3 slope>", "1.500nA/ppb", "01/Jan/2009 01:01:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Open(SCREEN_MESSAGE_INFO, c.record);
        ASSERT_EQ(Top(), SCREEN_MESSAGE_INFO);
        EXPECT_EQ(Narrow(UiVar_msg_info_text), c.line);
        EXPECT_EQ(Narrow(UiVar_msg_info_value), c.value);
        EXPECT_EQ(Narrow(UiVar_msg_info_date), c.date);
        EXPECT_EQ(UiVar_msg_info_status, MSG_STATUS_SOLVED);
        EXPECT_TRUE(Shown(ITEM_MESSAGE_INFO_CLEAR));
        EXPECT_EQ(ItemText(ITEM_MESSAGE_INFO_CLEAR), u"Clear");
        Back();
    }
    Open(SCREEN_MESSAGE_INFO, ALARM_RECORD_COUNT);
    EXPECT_NE(Top(), SCREEN_MESSAGE_INFO);
}

// ---- Clearing ------------------------------------------------------------------------------

TEST_F(MessageScreens, ClearFromTheInfoQuotesItsRecordAndReturnsToTheFirstRow) {
    StoreGone({{kO2gSlope, 86405, 12345.0F}});
    APP_ALARM_Raise(kClock);
    OpenList();
    OpenRow(1);  // the gone message, after the active one
    ASSERT_EQ(Top(), SCREEN_MESSAGE_INFO);
    EXPECT_EQ(MessageClearRequest.mode, MSG_CLEAR_NONE);
    Tap(ITEM_MESSAGE_INFO_CLEAR);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    EXPECT_EQ(MessageClearRequest.record, kO2gSlope);
    EXPECT_EQ(Narrow(UiVar_clear_message_line), "\"Ch1 Warning O?G slope>12.3?A\"?");
    Tap(ITEM_CLEAR_MESSAGE_YES);
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0].code, ALARM_CMD_REMOVE_GONE);
    EXPECT_EQ(APP_ALARM_GetState(kO2gSlope), ALARM_STATE_NONE);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Tick();
    ASSERT_EQ(Top(), SCREEN_MESSAGES);
    EXPECT_EQ(APP_ALARM_GetDisplayCount(), 1u);
    EXPECT_EQ(Info(1), ITEM_STATE_HIDDEN);
    EXPECT_EQ(Focus(), ITEM_MESSAGES_FIRST_ROW);
}

TEST_F(MessageScreens, ClearAllAsksForEveryGoneMessage) {
    StoreGoneSetPoints(3);
    APP_ALARM_Raise(kClock);
    OpenList();
    Tap(ITEM_MESSAGES_CLEAR_ALL);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    EXPECT_EQ(MessageClearRequest.mode, MSG_CLEAR_ALL);
    EXPECT_EQ(Narrow(UiVar_clear_message_question), "Do you want to clear all messages?");
    Tap(ITEM_CLEAR_MESSAGE_YES);
    ASSERT_EQ(g_posts.size(), 1u);
    EXPECT_EQ(g_posts[0].code, ALARM_CMD_CLEAR_HISTORY);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Tick();
    ASSERT_EQ(Top(), SCREEN_MESSAGES);
    EXPECT_EQ(APP_ALARM_GetDisplayCount(), 1u);
    EXPECT_FALSE(Shown(ITEM_MESSAGES_CLEAR_ALL));
}

// Closing the list gives back its icon slots and every handle its popups took.
TEST_F(MessageScreens, ClosingTheScreensReleasesSlotsAndHandles) {
    StoreGoneSetPoints(2);
    APP_ALARM_Raise(kWarning);
    const std::uint8_t handles = UI_Handle_InUse();
    OpenList(0);
    ASSERT_EQ(Top(), SCREEN_MESSAGES);
    ASSERT_EQ(Slot(0).state, ICON_SHOWN);
    OpenRow(1);
    Tap(ITEM_MESSAGE_INFO_CLEAR);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    Tap(ITEM_CLEAR_MESSAGE_NO);
    ASSERT_EQ(Top(), SCREEN_MESSAGES);
    Tap(ITEM_MESSAGES_CLEAR_ALL);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    Back();
    Back();
    EXPECT_NE(Top(), SCREEN_MESSAGES);
    for (std::uint8_t row = 0; row < UI_MESSAGES_ROWS; ++row) {
        EXPECT_EQ(Slot(row).binding.variable, 0) << int{row};
        EXPECT_EQ(Slot(row).state, ICON_NONE) << int{row};
    }
    EXPECT_EQ(UI_Handle_InUse(), handles);
}

// ---- Reference images ----------------------------------------------------------------------

class MessageImages : public MessageScreens {
  protected:
    void SetUp() override {
        MessageScreens::SetUp();
        StoreGone({{kO2gSlope, 86405, 12345.0F},
                   {kO2Slope, 347158861, 1.5F},
                   {ALARM_RECORD_SETPOINT, 400000000, 0.0F},
                   {kPhOffset, 300000000, 7.0F}});
        APP_ALARM_Raise(kWarning);
        APP_ALARM_Raise(kClock);
        AlarmPostHook(ALARM_CMD_ACKNOWLEDGE,
                      reinterpret_cast<std::uintptr_t>(APP_ALARM_GetRecord(kClock)));
        OpenList();
    }
};

TEST_F(MessageImages, FirstPageOfSixMessages) {
    ASSERT_EQ(APP_ALARM_GetDisplayCount(), 6u);
    std::lock_guard lock(GUI_DisplayLock());
    GUI_DrawScreen(&UiTopScreen->header);
    test_support::ExpectFrame("messages_list");
}

TEST_F(MessageImages, InfoPopupOfAGoneMessage) {
    OpenRow(3);
    ASSERT_EQ(Top(), SCREEN_MESSAGE_INFO);
    test_support::ExpectFrame("messages_info");
}

TEST_F(MessageImages, ClearQuestionOfOneMessage) {
    OpenRow(3);
    Tap(ITEM_MESSAGE_INFO_CLEAR);
    ASSERT_EQ(Top(), SCREEN_CLEAR_MESSAGE);
    test_support::ExpectFrame("messages_clear");
}

}  // namespace
