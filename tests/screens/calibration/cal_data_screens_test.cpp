// The calibration data screen and its popup on the real toolkit, data dictionary and link rings:
// which data sets a sensor offers, the layout and pages of each, what the page fills show, the
// paging keys, and the bounded wait for the optical-oxygen sensors' fresh data.
//
// Known answers were worked by hand from the display rules (decimals, maxima, day numbers from
// 1998-01-01: day 9496 is 2024-01-01).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app_timer.h"
#include "cal_data_pages.h"
#include "cal_data_screens.h"
#include "cal_screen_test_support.h"
#include "gui_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_setup_rows.h"

namespace {

using cal_screen_test::CalScreenFixture;

// Text ids of the data sets. CAL_DATA_OfferedSets writes them, and ChooseSet sends one as the set
// field's EVT_SET_VALUE argument, so one constant names a set both in what is offered and in what
// is chosen.
constexpr std::uint16_t kActual = 1419;
constexpr std::uint16_t kFactory = 1420;
constexpr std::uint16_t kFirstAdjust = 1421;
constexpr std::uint16_t kCal1 = 1422;
constexpr std::uint16_t kCal2 = 1423;
constexpr std::uint16_t kCal3 = 1424;
constexpr std::uint16_t kFactory1 = 1887;
constexpr std::uint16_t kFactory2 = 1888;
constexpr std::uint16_t kTempCal = 1925;

// Builds the id of float item `n` of the sensor-info block; B, W and S below do the same for byte,
// 16-bit and string items, so the tests can write a sensor's calibration record by index.
DataItemId F(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n);
}
DataItemId B(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, n);
}
DataItemId W(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n);
}
DataItemId S(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_STRING, n);
}

// Drives the calibration data screen and its detail popup by calling their builders and handlers
// directly. A test that rebuilds calls GUI_InitializePools and clears screen_ first, because
// Detail only opens the screen when screen_ is null.
class CalDataScreens : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        // The timers and sensor jobs are started before Reset and registration, so the screen's
        // wait timer and refresh jobs have running services when OpenData queues them.
        APP_TIMER_Initialize();
        SENSOR_JOB_Initialize();
        Reset();
        UI_ScreensCalibration_Register();
        // Channel 1 stays out of the way: an analog pH channel.
        Channel(1, 0, 0, CHANNEL_STATE_RUNNING);
    }
    void TearDown() override {
        // A wait left running by a test (refresh flag, busy flag, the screen's own wait state) is
        // cleared here so that it cannot leak into the next test.
        Reset();
        CalScreenFixture::TearDown();
    }
    static void Reset() {
        // Both channels' refresh flags are cleared, because the wait tests set the flag of channel
        // 0 and the fixture also sets up channel 1.
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            SensorRefreshPending[channel] = 0;
        }
        UiBusyFlag = 0;
        UI_ScreenCalData_Reset_i();
    }

    // Builds the screen with no parent and argument 0. On a missing builder it records a failure
    // and returns null, so callers ASSERT on the result.
    ScreenWidget* OpenData() {
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_DATA);
        EXPECT_NE(build, nullptr);
        screen_ = build != nullptr ? build(nullptr, 0) : nullptr;
        return screen_;
    }
    // The data-set field's choice (the drop-down's answer).
    void ChooseSet(std::uint16_t text) {
        // The field's own handler receives the answer, the same path a drop-down choice takes, so
        // the screen updates its chosen set exactly as it would in use.
        MenuItemWidget* field = Item(WID_CAL_DATA_SET_FIELD);
        ASSERT_NE(field, nullptr);
        const AppEvent set{EVT_SET_VALUE, WID_CAL_DATA_SET_FIELD, text, 0};
        field->header.handler(&field->header, &set);
    }
    // The "Cal Data" key: the layout it asks for (argument c of the open event).
    std::uint32_t PressCalData() {
        // The queue is emptied first so that the key's event is the only one read back. 0xFFFFFFFF
        // is returned when the key is missing, when it posts anything other than exactly one open
        // event for the detail screen, or when that event names another screen.
        APP_QUEUE_Reset(&GuiEventQueue);
        MenuItemWidget* key = Item(WID_CAL_DATA_OPEN_KEY);
        EXPECT_NE(key, nullptr);
        if (key == nullptr) {
            return 0xFFFFFFFF;
        }
        key->on_activate(key);
        const std::vector<AppEvent> events = Events();
        EXPECT_EQ(events.size(), 1u);
        if (events.size() != 1 || events[0].code != EVT_OPEN_SCREEN ||
            events[0].argument1 != SCREEN_CAL_DATA_DETAIL) {
            return 0xFFFFFFFF;
        }
        return events[0].argument3;
    }
    // The screen opened, the set chosen and the popup built as the UI step would build it.
    ScreenWidget* Detail(std::uint16_t set = kActual) {
        // The screen is opened only when none is open. With the default set no choice is sent, so
        // the popup shows whichever set the screen opened on (for a two-gas TDL that is Factory1,
        // not Actual).
        if (screen_ == nullptr && OpenData() == nullptr) {
            return nullptr;
        }
        if (set != kActual) {
            ChooseSet(set);
        }
        const std::uint32_t layout = PressCalData();
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_DATA_DETAIL);
        // The popup is built over screen_ with the layout the key asked for, just as the UI step
        // would build it from the open event's argument.
        popup_ = build != nullptr ? build(screen_, layout) : nullptr;
        return popup_;
    }
    void Page(std::uint32_t code) {
        // Page events carry no widget id and no arguments; only the event code selects the page
        // move.
        const AppEvent event{code, 0, 0, 0};
        popup_->header.handler(&popup_->header, &event);
    }
    std::uint8_t KeyState(std::uint32_t id) const {
        auto* key = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&popup_->header, id));
        // 0xEE stands for a key that is missing or has no state. No test expects that value, so a
        // missing key fails the check instead of passing as 0.
        return key != nullptr && key->state != nullptr ? *key->state : 0xEE;
    }
    static std::u16string Var(std::uint16_t index) {
        const char16_t* text = CAL_DATA_PageText(index);
        return text != nullptr ? std::u16string(text) : u"<none>";
    }
    static std::vector<std::uint16_t> Offered(std::uint8_t channel = 0) {
        // Eight slots are the most this test reads; only the first `count` written are returned,
        // in the order offered.
        std::uint16_t texts[8] = {};
        const std::uint8_t count = CAL_DATA_OfferedSets(channel, texts);
        return {texts, texts + count};
    }
    static void SetText(DataItemId id, const char* text) {
        ASSERT_EQ(APP_DATA_SetString(id, 0, text), 1);
    }
    std::vector<std::uint16_t> CommandJobs() const {
        // Finds the board and port of channel 0's command-sensor link through its sensor record
        // key, then reads up to 16 jobs still waiting there. The 0xFF defaults stay if no link is
        // found.
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(0, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(LINK_KIND_COMMAND_SENSOR, key, &board, &port);
        std::uint16_t jobs[16] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    std::uint32_t Send(std::uint32_t code) {
        const AppEvent event{code, 0, 0, 0};
        // Returns the handler's result, which the wait tests use to see whether the screen handled
        // an event (1).
        return screen_->header.handler(&screen_->header, &event);
    }

    // The popup last built by Detail. It is not reset between rebuilds; Detail overwrites it.
    ScreenWidget* popup_ = nullptr;
};

// ---- Data sets, pages and layouts ---------------------------------------------------------------

TEST_F(CalDataScreens, DataSetsOfferedBySensorKind) {
    // One sensor-info byte item to set: index `n` and its value.
    struct Byte {
        std::uint16_t n;
        std::uint8_t value;
    };
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;
        bool history;
        bool two_gas;
        std::vector<Byte> bytes;
        std::vector<std::uint16_t> expected;
    };
    // Each case sets the listed byte items on a sensor kind and expects the offered sets in that
    // order. The analog pH case shows that set bytes alone do not add sets for that channel kind.
    const Case cases[] = {
        {"analog pH", 0, 0, false, false, {{0, 1}, {1, 1}}, {kActual}},
        {"conductivity", 5, 1, false, false, {{1, 1}}, {kActual, kFactory, kCal1}},
        {"history pH",
         0,
         1,
         true,
         false,
         {{0, 1}, {3, 0}, {2, 1}, {1, 1}},
         {kActual, kFactory, kFirstAdjust, kCal2, kCal3, kTempCal}},
        {"two-gas TDL",
         21,
         1,
         false,
         true,
         {{1, 1}, {2, 0}, {3, 1}, {4, 0}},
         {kFactory1, kFactory2, kCal1, kCal3}},
        {"one-gas TDL", 21, 1, false, false, {{0, 1}}, {kActual, kFactory, kFirstAdjust}},
        {"optical O2", 12, 1, false, false, {{3, 1}}, {kActual, kFactory, kCal3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes 0 to 12 are cleared before each case so that bytes set by an earlier case do not
        // add sets to a later one.
        for (std::uint16_t n = 0; n < 13; ++n) {
            Put(B(n), 0, std::uint8_t{0});
        }
        for (const Byte& b : c.bytes) {
            Put(B(b.n), 0, b.value);
        }
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        if (c.history) {
            HistoryPh();
        } else {
            Kind(0, 0, 0);
        }
        // The second-gas flag is written for every case, so that the two-gas TDL case does not
        // leave it set for the one-gas TDL case.
        APP_SETTINGS_GetTdlGas(0)->second_gas = c.two_gas ? 1 : 0;
        EXPECT_EQ(Offered(), c.expected);
    }
}

// A layout of 0 means the key asks for no data page; the popup then takes PAGE_CAL_DATA_NONE and
// shows a note with its own back key.
TEST_F(CalDataScreens, LayoutAndPageCountFollowTypeAndDataSet) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t mode;
        bool history;
        std::uint16_t set;
        std::uint32_t layout;  // asked for by the key; 0: no data page
        std::uint8_t pages;
    };
    const Case cases[] = {
        {"analog pH", 0, 0, false, kActual, 2248, 2},
        {"history Actual", 0, 1, true, kActual, 2250, 2},
        {"history Factory", 0, 1, true, kFactory, 2249, 1},
        {"history Temp Cal", 0, 1, true, kTempCal, 2252, 1},
        {"conductivity Actual", 5, 1, false, kActual, 2233, 5},
        {"conductivity Factory", 6, 1, false, kFactory, 2231, 2},
        {"conductivity Cal 1", 5, 1, false, kCal1, 2233, 4},
        {"O2 high", 1, 1, false, kActual, 2240, 1},
        {"O2 low", 2, 1, false, kActual, 2240, 1},
        {"O2 trace", 3, 1, false, kActual, 2240, 1},
        {"optical O2", 12, 1, false, kActual, 2240, 1},
        {"ozone", 13, 1, false, kActual, 2240, 1},
        {"TDL", 21, 1, false, kActual, 2244, 1},
        {"TOC", 4, 1, false, kActual, 0, 1},
        {"flow", 10, 1, false, kActual, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pools are reset and screen_ cleared so Detail builds a fresh screen for this case's
        // channel kind instead of reusing the previous one.
        GUI_InitializePools();
        screen_ = nullptr;
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        if (c.history) {
            HistoryPh();
        } else {
            Kind(0, 0, 0);
        }
        ASSERT_NE(Detail(c.set), nullptr);
        EXPECT_EQ(popup_->layout, c.layout == 0 ? PAGE_CAL_DATA_NONE : c.layout);
        EXPECT_EQ(popup_->full_screen, 0);
        if (c.layout == 0) {
            auto* note = reinterpret_cast<ElementWidget*>(
                UI_Widget_FindById(&popup_->header, WID_CAL_DATA_NOTE));
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(std::u16string(note->text), u"No calibration data.");
            EXPECT_NE(UI_Widget_FindById(&popup_->header, WID_CAL_DATA_NOTE_BACK), nullptr);
            continue;
        }
        EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_NUMBER), 1);
        EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_COUNT), c.pages);
        // The element's state tracks the page count: shown only when there is more than one page,
        // so for example conductivity Actual (5 pages) shows it and history Factory (1 page) hides
        // it.
        EXPECT_EQ(UiVar_element_12427_state, c.pages > 1 ? ITEM_STATE_SHOWN : ITEM_STATE_HIDDEN);
    }
}

TEST_F(CalDataScreens, AnalogChannelPagesToTheTemperaturePage) {
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(popup_->layout, 2248u);
    // On the first page the page-up key has state 1; at the last page the page-down key has it, so
    // the key that cannot move is the one marked.
    EXPECT_EQ(KeyState(WID_CAL_DATA_PAGE_UP), 1);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(popup_->layout, 2229u);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_TEMP_UNITS), 0);
    EXPECT_EQ(KeyState(WID_CAL_DATA_PAGE_DOWN), 1);
    Page(EVT_PAGE_UP);
    EXPECT_EQ(popup_->layout, 2248u);

    // An analog O2 channel: 2240 first, 2241 when paged back, temperature units variant 1.
    GUI_InitializePools();
    screen_ = nullptr;
    Channel(0, 2, 0, CHANNEL_STATE_RUNNING);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(popup_->layout, 2240u);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(popup_->layout, 2229u);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_TEMP_UNITS), 1);
    Page(EVT_PAGE_UP);
    // Paging back does not return to the opening layout here: the O2 channel opened on 2240 but
    // comes back to 2241.
    EXPECT_EQ(popup_->layout, 2241u);
}

TEST_F(CalDataScreens, TitleNamesChannelTypeAndDataSet) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(OpenData(), nullptr);
    EXPECT_EQ(Text(WID_CAL_DATA_CHANNEL_FIELD), u"CH1");
    EXPECT_EQ(Text(WID_CAL_DATA_SET_FIELD), u"Actual");
    EXPECT_EQ(Text(WID_CAL_DATA_OPEN_KEY), u"Cal Data");
    // The drop-down's request is shared: the channel list after the data-set list is still the
    // channel list.
    UI_ScreenCalData_OpenDataSets(Item(WID_CAL_DATA_SET_FIELD));
    UI_ScreenCalData_OpenChannels(Item(WID_CAL_DATA_CHANNEL_FIELD));
    // After both lists are opened the shared request must hold the channel list: two entries, the
    // first being the first channel label, not a data-set text.
    ASSERT_EQ(ChoiceList.count, 2);
    EXPECT_EQ(ChoiceList.text_ids[0], UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 0));
    ASSERT_NE(Detail(kCal1), nullptr);
    auto* title =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&popup_->header, WID_CAL_DATA_TITLE));
    ASSERT_NE(title, nullptr);
    const std::u16string text(title->text);
    EXPECT_NE(text.find(u"Cal 1"), std::u16string::npos) << std::string(text.begin(), text.end());
    // Conductivity "Cal 1" has 4 pages, the same count the layout test expects for that set.
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_COUNT), 4);
}

// ---- Paging -----------------------------------------------------------------------------------

TEST_F(CalDataScreens, PageKeysWalkTheConductivityPagesAndStopAtTheEnds) {
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(popup_->layout, 2233u);
    Page(EVT_PAGE_UP);  // page 1: nothing
    EXPECT_EQ(popup_->layout, 2233u);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_NUMBER), 1);
    // Pages 2 to 5 take layouts 2234 to 2237 in turn. On those pages page-up has state 0, since it
    // can move back.
    for (std::uint32_t layout = 2234; layout <= 2237; ++layout) {
        Page(EVT_PAGE_DOWN);
        EXPECT_EQ(popup_->layout, layout);
        EXPECT_EQ(KeyState(WID_CAL_DATA_PAGE_UP), 0);
    }
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_NUMBER), 5);
    EXPECT_EQ(KeyState(WID_CAL_DATA_PAGE_DOWN), 1);
    Page(EVT_PAGE_DOWN);  // last page: nothing
    EXPECT_EQ(popup_->layout, 2237u);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_NUMBER), 5);
    // Four page-ups from page 5 return to page 1 (2233), where the key states are the reverse of
    // those on the last page.
    for (int i = 0; i < 4; ++i) {
        Page(EVT_PAGE_UP);
    }
    EXPECT_EQ(popup_->layout, 2233u);
    EXPECT_EQ(KeyState(WID_CAL_DATA_PAGE_UP), 1);
    EXPECT_EQ(KeyState(WID_CAL_DATA_PAGE_DOWN), 0);
}

// "Temp Cal" of the history kind is one page of its own group: a page change must not read it as
// "Actual" of the common group and show another data set on the user page.
TEST_F(CalDataScreens, HistoryTempCalIgnoresPageEvents) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    HistoryPh();
    ASSERT_NE(Detail(kTempCal), nullptr);
    ASSERT_EQ(popup_->layout, 2252u);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(popup_->layout, 2252u);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_PAGE_NUMBER), 1);

    // "Actual" of the same sensor pages to its user page and back.
    GUI_InitializePools();
    screen_ = nullptr;
    // The user text is written before the popup is built, so the user page shows it after one
    // page-down.
    SetText(S(0x100), "USER01");
    ASSERT_NE(Detail(kActual), nullptr);
    ASSERT_EQ(popup_->layout, 2250u);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(popup_->layout, 2251u);
    EXPECT_EQ(Var(CAL_DATA_VAR_USER_TEXT), u"USER01");
    EXPECT_EQ(UiVar_element_12427_state, ITEM_STATE_SHOWN);
}

// ---- pH pages ---------------------------------------------------------------------------------

TEST_F(CalDataScreens, PhMainPageValuesDatesAndOrpRow) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    // Kind is a fixture helper (not shown) that sets the sensor's kind; the existing note says
    // this one has no ORP row, which the 255 of the ORP row below confirms.
    Kind(1, 1, 4, 1);  // the plain kind: no ORP row
    Put(F(0x32), 0, 99.8f);
    Put(F(0x34), 0, 0.12f);
    Put(F(0x38), 0, 0.02f);
    Put(APP_DATA_ItemId(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 0), 0, 7.0f);
    Put(F(0x31), 0, -59.16f);
    Put(F(0x33), 0, 12.34f);
    Put(B(4), 0, std::uint8_t{0});
    SetText(S(0x100), "ABCDEFGH");
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(popup_->layout, 2248u);
    // The values are laid out with one decimal here: -59.16 becomes "-59.2" and 12.34 becomes
    // "12.3".
    EXPECT_EQ(Var(128), u"99.8");
    EXPECT_EQ(Var(130), u"7.10");
    EXPECT_EQ(Var(129), u"-59.2");
    EXPECT_EQ(Var(131), u"12.3");
    EXPECT_EQ(Var(CAL_DATA_VAR_DATE), u"---");
    EXPECT_EQ(Var(CAL_DATA_VAR_USER_TEXT), u"ABCDEFGH");
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_USER_ROW), 0);
    // A row variable of 0 shows the row and 255 hides it. The same convention holds for the user
    // row, and elsewhere for the ORP row.
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_ORP_ROW), 255);

    // A sensor of another kind shows the ORP row; "Factory" afterwards hides it again.
    Kind(0, 0, 0);
    Put(F(0x30), 0, 123.4f);
    GUI_InitializePools();
    screen_ = nullptr;
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_ORP_ROW), 0);
    // The ORP value is shown with no decimals: 123.4 becomes "123".
    EXPECT_EQ(Var(CAL_DATA_VAR_ORP), u"123");
    EXPECT_EQ(Var(CAL_DATA_VAR_ORP_LABEL), u"ORP");
    GUI_InitializePools();
    screen_ = nullptr;
    ASSERT_NE(Detail(kFactory), nullptr);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_ORP_ROW), 255);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_USER_ROW), 255);
}

TEST_F(CalDataScreens, DatesOfAnalogChannelsAndTheDefaultDate) {
    struct Case {
        std::uint16_t day;
        std::uint16_t minutes;
        const char16_t* expected;
    };
    // Worked dates: day 9500 is 4 days after day 9496 (2024-01-01), so 05/Jan/2024, and 465
    // minutes are 7 h 45 min, so 07:45. 1500 minutes are 25 h 0 min, shown as 23:00.
    const Case cases[] = {
        {9500, 465, u"05/Jan/2024 07:45"},
        {37255, 465, u"01/Jan/2009 07:45"},  // year 2100: the clock's default date
        {9500, 1500, u"05/Jan/2024 23:00"},  // hour 25 counts as 23
    };
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        Put(W(0), 0, c.day);
        Put(W(1), 0, c.minutes);
        GUI_InitializePools();
        screen_ = nullptr;
        // Each case rebuilds the popup, because the date text is filled when the page is built.
        ASSERT_NE(Detail(), nullptr);
        EXPECT_EQ(Var(CAL_DATA_VAR_DATE), c.expected);
    }
}

TEST_F(CalDataScreens, HistoryPagesShowMethodAndOrpByFeature) {
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    // HistoryPh's second argument is the feature set. 0 gives no ORP row here, while 0x04 below
    // shows it.
    HistoryPh(4, 0);
    Put(B(0x0a), 0, std::uint8_t{2});  // pH data input with two points: no method code (16)
    Put(B(0x0b), 0, std::uint8_t{1});
    Put(B(4), 0, std::uint8_t{1});
    Put(W(0), 0, std::uint16_t{9500});
    Put(W(1), 0, std::uint16_t{465});
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Var(128), u"2-pt automatic pH cal");
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_ORP_ROW), 255);
    EXPECT_EQ(Var(CAL_DATA_VAR_DATE), u"05/Jan/2024 07:45");

    Put(B(0x0b), 0, std::uint8_t{1});
    Put(B(0x0a), 0, std::uint8_t{1});  // manual two-point
    HistoryPh(4, 0x04);
    GUI_InitializePools();
    screen_ = nullptr;
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(Var(128), u"2-pt manual pH cal");
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_ORP_ROW), 0);

    // "Factory": format 5 when byte item 5 says the set is dated, else "---".
    Put(W(6), 0, std::uint16_t{9500});
    // The factory date is word item 6. Byte item 5 decides the format: 1 gives the date alone (no
    // time), 0 gives "---".
    for (std::uint8_t dated : {1, 0}) {
        Put(B(5), 0, dated);
        GUI_InitializePools();
        screen_ = nullptr;
        ASSERT_NE(Detail(kFactory), nullptr);
        EXPECT_EQ(Var(CAL_DATA_VAR_DATE), dated != 0 ? u"05/Jan/2024" : u"---");
    }
}

// ---- Oxygen, ozone, optical ---------------------------------------------------------------

TEST_F(CalDataScreens, OxygenAndOzoneValueTexts) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t sub_kind;
        float slope;
        float offset;
        const char16_t* slope_text;
        const char16_t* offset_text;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Worked layouts: 1234.6 becomes "1235" (no decimals), 999.9 keeps one, an offset of 100.0
    // shows "*****", a NaN slope shows "-----", and the ozone slope 1.234567 becomes "1.23457"
    // while 10.0 is over its maximum.
    const Case cases[] = {
        {"O2 high wide", 1, 0, 1234.6f, 1.25f, u"1235", u"1.250"},
        {"O2 high", 1, 0, 999.9f, 100.0f, u"999.9", u"*****"},
        {"O2 trace", 3, 0, 1233.46f, -0.5f, u"1234", u"-0.500"},
        {"O2 low NaN", 2, 0, nan, 0.0f, u"-----", u"0.000"},
        {"ozone over", 13, 0, 10.0f, 1.0f, u"*****", u"1.000"},
        {"ozone", 13, 0, 1.234567f, 1.0f, u"1.23457", u"1.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Channel(0, c.type, 1, CHANNEL_STATE_RUNNING);
        Kind(0, 0, 0);
        Put(F(0x27), 0, c.slope);
        Put(F(0x26), 0, c.offset);
        GUI_InitializePools();
        screen_ = nullptr;
        ASSERT_NE(Detail(), nullptr);
        EXPECT_EQ(popup_->layout, 2240u);
        EXPECT_EQ(Var(128), c.slope_text);
        EXPECT_EQ(Var(129), c.offset_text);
        // The slope variant selects the label set: 1 for ozone (type 13), 0 for the oxygen types.
        EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT), c.type == 13 ? 1 : 0);
    }
}

TEST_F(CalDataScreens, OpticalFactoryShowsBothValuesAndDateWithoutUserRow) {
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    Kind(0, 0, 0);
    Put(B(1), 0, std::uint8_t{1});
    Put(F(0x25), 0, 101.234f);
    Put(F(0x24), 0, 2.5f);
    Put(W(2), 0, std::uint16_t{9500});
    Put(B(5), 0, std::uint8_t{0});  // no availability test on this page
    ASSERT_NE(Detail(kFactory), nullptr);
    // Two decimals for both factory values: 101.234 becomes "101.23" and 2.5 becomes "2.50". The
    // date word is item 2 here and shows no time.
    EXPECT_EQ(Var(128), u"101.23");
    EXPECT_EQ(Var(129), u"2.50");
    EXPECT_EQ(Var(CAL_DATA_VAR_DATE), u"05/Jan/2024");
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_USER_ROW), 255);
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT), 2);
}

// ---- Conductivity -----------------------------------------------------------------------------

TEST_F(CalDataScreens, ConductivityPages) {
    Channel(0, 7, 1, CHANNEL_STATE_RUNNING);
    Put(F(0x27), 0, 1000.0f);
    Put(F(0x26), 0, -0.000005f);
    ASSERT_NE(Detail(), nullptr);
    // 1000 is above this value's maximum and shows "*****". -0.000005 rounds to zero at four
    // decimals and shows with no sign.
    EXPECT_EQ(Var(128), u"*****");
    EXPECT_EQ(Var(129), u"0.0000");
    EXPECT_EQ(GUI_GetByteVariable(CAL_DATA_VAR_SLOPE_VARIANT), 3);

    // Digital "Actual": page 1 the conductivity record, page 2 as found and deviation.
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    SetText(S(0x306), "ABCDEFGH");
    Put(F(0x26), 0, -0.000005f);
    Put(F(0x28), 0, 0.0f);    // standard 1
    Put(F(0x29), 0, 12.0f);   // as found 1
    Put(F(0x2a), 0, 100.0f);  // standard 2
    Put(F(0x2b), 0, 101.0f);  // as found 2
    GUI_InitializePools();
    screen_ = nullptr;
    ASSERT_NE(Detail(), nullptr);
    // The user text is cut to six characters: "ABCDEFGH" becomes "ABCDEF".
    EXPECT_EQ(Var(CAL_DATA_VAR_USER_TEXT), u"ABCDEF");
    EXPECT_EQ(Var(129), u"0.0000");
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(Var(130), u"0.0000");  // a standard of 0 gives a deviation of 0
    // The second row compares 101 as found against a standard of 100 and gives 1.0000.
    EXPECT_EQ(Var(131), u"1.0000");

    // Page 5: cycles and the next dates from the sensor block.
    const auto sensor_word = [](std::uint16_t n) {
        return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, n);
    };
    // These are written after the popup was built and still appear on page 5, so each page change
    // fills its page from the current data. 9501 days and 60 minutes give 06/Jan/2024 01:00.
    Put(sensor_word(13), 0, std::uint16_t{9500});
    Put(sensor_word(14), 0, std::uint16_t{465});
    Put(sensor_word(15), 0, std::uint16_t{12});
    Put(sensor_word(16), 0, std::uint16_t{9501});
    Put(sensor_word(17), 0, std::uint16_t{60});
    Put(sensor_word(18), 0, std::uint16_t{3});
    // Three more page-downs from page 2 reach page 5, layout 2237.
    Page(EVT_PAGE_DOWN);
    Page(EVT_PAGE_DOWN);
    Page(EVT_PAGE_DOWN);
    ASSERT_EQ(popup_->layout, 2237u);
    EXPECT_EQ(Var(128), u"12");
    EXPECT_EQ(Var(CAL_DATA_VAR_DATE), u"05/Jan/2024 07:45");
    EXPECT_EQ(Var(130), u"3");
    EXPECT_EQ(Var(CAL_DATA_VAR_NEXT_DATE), u"06/Jan/2024 01:00");

    // "Factory" page 2 reads the temperature row.
    Put(F(0x55), 0, 1.5f);
    Put(F(0x56), 0, 25.0f);
    GUI_InitializePools();
    screen_ = nullptr;
    ASSERT_NE(Detail(kFactory), nullptr);
    ASSERT_EQ(popup_->layout, 2231u);
    Page(EVT_PAGE_DOWN);
    EXPECT_EQ(popup_->layout, 2232u);
    // The factory temperature row: 1.5 is shown with four decimals and 25.0 with two.
    EXPECT_EQ(Var(128), u"1.5000");
    EXPECT_EQ(Var(130), u"25.00");
}

// ---- TDL ----------------------------------------------------------------------------------------

TEST_F(CalDataScreens, TdlGasNamesAndCalibrationKinds) {
    Channel(0, 21, 1, CHANNEL_STATE_RUNNING);
    TdlGasRecord& gas = *APP_SETTINGS_GetTdlGas(0);
    // The copies include each name's terminator (3 bytes for "CO", 4 for "CH4").
    std::memcpy(gas.gas1_name, "CO", 3);
    std::memcpy(gas.gas2_name, "CH4", 4);
    Put(F(0x30), 0, 12.345f);
    Put(F(0x32), 0, 99.6f);
    ASSERT_NE(Detail(), nullptr);
    EXPECT_EQ(popup_->layout, 2244u);
    EXPECT_EQ(Var(CAL_DATA_VAR_USER_TEXT), u"CO");
    EXPECT_EQ(Var(128), u"12.35");  // 12.345f is just above
    // 99.6 is shown with no decimals, so it becomes "100".
    EXPECT_EQ(Var(129), u"100");

    struct Case {
        std::uint8_t kind;
        const char16_t* gas;
        const char16_t* text;
    };
    // Kind 7 writes neither text: the gas name row keeps what it held.
    const Case cases[] = {{66, u"CO", u"Proc Adj"}, {19, u"CH4", u"1-Point Cal"}, {7, u"X", u""}};
    gas.second_gas = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Put(B(1), 0, std::uint8_t{1});
        Put(B(5), 0, c.kind);  // "Cal 1" is row 3: kind byte item 5
        // The user text is seeded with "X" before each build, so a kind that writes no gas name
        // (7) leaves "X" and proves the row was not written.
        CAL_DATA_PageText(CAL_DATA_VAR_USER_TEXT)[0] = u'X';
        CAL_DATA_PageText(CAL_DATA_VAR_USER_TEXT)[1] = u'\0';
        GUI_InitializePools();
        screen_ = nullptr;
        ASSERT_NE(Detail(kCal1), nullptr);
        EXPECT_EQ(Var(CAL_DATA_VAR_USER_TEXT), c.gas);
        EXPECT_EQ(Var(130), c.text);
    }
    // Two gases: "Factory2" reads the second gas's own items.
    Put(F(0x25), 0, 1.5f);
    GUI_InitializePools();
    screen_ = nullptr;
    ASSERT_NE(OpenData(), nullptr);
    // With two gases the set field opens on Factory1, not Actual.
    EXPECT_EQ(Text(WID_CAL_DATA_SET_FIELD), u"Factory1");
    ASSERT_NE(Detail(kFactory2), nullptr);
    EXPECT_EQ(Var(CAL_DATA_VAR_USER_TEXT), u"CH4");
    EXPECT_EQ(Var(128), u"1.50");
}

// ---- The refresh wait -------------------------------------------------------------------------

TEST_F(CalDataScreens, OpticalSensorsAreAskedAgainAndTheWaitEndsWhenTheyAnswer) {
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    sensor_->protocol_kind = LINK_KIND_COMMAND_SENSOR;
    ASSERT_NE(OpenData(), nullptr);
    // Opening the screen for a command sensor queues a calibration-data read followed by a marker
    // job on that sensor's link, then sets the channel's refresh flag and the busy flag.
    EXPECT_EQ(CommandJobs(),
              (std::vector<std::uint16_t>{SENSOR_JOB_CMD_READ_CALDATA, SENSOR_JOB_MARKER_0}));
    EXPECT_EQ(SensorRefreshPending[0], 1);
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(UI_ScreenCalData_Waiting_i(), 1);
    // The wait-timeout event is handled (1) but does not end the wait; only a tick after the flag
    // is cleared does.
    EXPECT_EQ(Send(EVT_WAIT_TIMEOUT), 1u);
    Send(EVT_TICK);
    EXPECT_EQ(UiBusyFlag, 1);
    SensorRefreshPending[0] = 0;
    Send(EVT_TICK);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(UI_ScreenCalData_Waiting_i(), 0);
}

TEST_F(CalDataScreens, ARefusedMarkerSetsNoFlagAndASilentSensorEndsAfterTheLimit) {
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);
    sensor_->protocol_kind = LINK_KIND_COMMAND_SENSOR;
    std::size_t queued = 0;
    // Marker requests are queued until one is refused, at most 20. The assertion below checks that
    // the queue did fill, so OpenData's own marker request is refused.
    while (queued < 20 && APP_CHANNEL_RequestMarkerJob(0) != 0) {
        ++queued;
    }
    ASSERT_LT(queued, 20u);
    ASSERT_NE(OpenData(), nullptr);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    // With no refresh flag set, the first tick clears busy and ends the wait.
    Send(EVT_TICK);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(UI_ScreenCalData_Waiting_i(), 0);

    // A flag that stays set: the 20 s limit ends the wait with the data at hand.
    GUI_InitializePools();
    // Reinitializing the link empties the full queue, so this opening's marker is queued and the
    // flag is set.
    APP_LINK_Initialize();
    ASSERT_NE(OpenData(), nullptr);
    ASSERT_EQ(SensorRefreshPending[0], 1);
    // Five ticks with the flag still set do not end the wait; only the timer2 timeout does, and it
    // also clears the flag and leaves the wait timer inactive.
    for (int i = 0; i < 5; ++i) {
        Send(EVT_TICK);
    }
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(Send(EVT_TIMER2_TIMEOUT), 1u);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
    EXPECT_EQ(UI_ScreenCalData_Waiting_i(), 0);
    EXPECT_EQ(APP_TIMER_IsActive(UI_WaitTimer), 0);

    // Closed while it waits: the wait and its mark end with the screen.
    GUI_InitializePools();
    APP_LINK_Initialize();
    ASSERT_NE(OpenData(), nullptr);
    ASSERT_EQ(SensorRefreshPending[0], 1);
    // Destroying the screen while it waits clears both flags, so no busy mark outlives the screen.
    EXPECT_EQ(Send(EVT_DESTROY), 1u);
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(SensorRefreshPending[0], 0);
}

// ---- Reference images -------------------------------------------------------------------------

TEST_F(CalDataScreens, PagesMatchTheirReferences) {
    struct Case {
        const char* reference;
        std::uint8_t type;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"cal_data_ph_2248", 0, 0},       {"cal_data_o2_2240", 1, 1},
        {"cal_data_optical_2240", 12, 1}, {"cal_data_cond_2233", 5, 1},
        {"cal_data_tdl_2244", 21, 1},
    };
    // The data is written once and shared by every reference case; each case only rebuilds the
    // screen for its channel kind.
    SetText(S(0x100), "USER");
    Put(F(0x27), 0, 12.5f);
    Put(F(0x26), 0, 0.25f);
    Put(W(0), 0, std::uint16_t{9500});
    Put(W(1), 0, std::uint16_t{465});
    Put(B(4), 0, std::uint8_t{1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        screen_ = nullptr;
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        Kind(0, 0, 0);
        ASSERT_NE(Detail(), nullptr);
        // The screen is drawn first and the popup over it, so the compared frame holds both as
        // they appear together.
        GUI_DrawScreen(&screen_->header);
        GUI_DrawScreen(&popup_->header);
        test_support::ExpectFrame(c.reference);
    }
    // In Korean: the first label clear of the title bar, the rows apart, the labels as tall as
    // the values beside them.
    UiLanguage = 9;
    GUI_InitializePools();
    screen_ = nullptr;
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);
    Kind(0, 0, 0);
    ASSERT_NE(Detail(), nullptr);
    GUI_DrawScreen(&screen_->header);
    GUI_DrawScreen(&popup_->header);
    test_support::ExpectFrame("cal_data_ph_2248_ko");
    UiLanguage = 0;
    GUI_InitializePools();
    screen_ = nullptr;
    Channel(0, 5, 1, CHANNEL_STATE_RUNNING);
    // The last reference is the data screen alone, with no popup built over it.
    ASSERT_NE(OpenData(), nullptr);
    GUI_DrawScreen(&screen_->header);
    test_support::ExpectFrame("cal_data_screen");
}

// Opened headless, every shown item of the screen and of its popups is a touch area of the page
// under its normal element and a selectable object under its highlight element.
TEST_F(CalDataScreens, ShownItemsAreTouchableAndSelectable) {
    const auto check = [](ScreenWidget* screen) {
        GUI_DrawScreen(&screen->header);
        std::size_t count = 0;
        for (WidgetHeader* w = screen->header.child; w != nullptr; w = w->next) {
            const ItemDescriptor* row = UI_Item_FindDescriptor(w->id);
            const auto* item = reinterpret_cast<const MenuItemWidget*>(w);
            // Widgets with no item descriptor, and items whose state is beyond ITEM_STATE_PRESSED,
            // are not checked.
            if (row == nullptr || (item->state != nullptr && *item->state > ITEM_STATE_PRESSED)) {
                continue;
            }
            SCOPED_TRACE(w->id);
            ++count;
            bool touch = false;
            for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
                touch = touch || GUI_TouchAreas()[k].touch_id == row->element;
            }
            EXPECT_TRUE(touch);
            EXPECT_GE(GUI_FindSelectable(static_cast<std::uint8_t>(row->highlight), -1), 0);
        }
        // At least one item must be checked, so that an empty child list cannot pass.
        EXPECT_GT(count, 0u);
    };
    struct Case {
        std::uint8_t type;
        std::uint8_t mode;
    };
    // Conductivity, analog pH, TDL and type 4. For type 4 the popup is the note page with no
    // calibration data, so its back key is checked as well.
    for (const Case c : {Case{5, 1}, Case{0, 0}, Case{21, 1}, Case{4, 1}}) {
        SCOPED_TRACE(int(c.type));
        GUI_InitializePools();
        screen_ = nullptr;
        Channel(0, c.type, c.mode, CHANNEL_STATE_RUNNING);
        ASSERT_NE(OpenData(), nullptr);
        check(screen_);
        ASSERT_NE(Detail(), nullptr);
        check(popup_);
    }
}

}  // namespace
