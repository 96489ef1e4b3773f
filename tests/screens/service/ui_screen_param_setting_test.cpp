// The parameter setting screen opened by id on two channels of one sensor board (board type 1,
// variant 2; both ready digital channels of a memory-page sensor unless a case says otherwise):
// the channels on offer, the page keys and their variables, the layout, leaving with and without
// changes, and the save that hands the CO2 hi and TDL values to the running sensors and waits
// for the store and the sensors.
#include "ui_screen_param_setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "mea_units_test_support.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_param_tdl.h"
#include "ui_param_value_rows.h"
#include "ui_screens_service.h"

namespace {

constexpr std::uint16_t kJobParamsWrite = 34;  // memory-page sensor
constexpr std::uint16_t kJobMarker = 42;

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text < 0x80 ? *text : '?'));
    }
    return out;
}

float SensorFloat(std::uint16_t index, std::uint8_t channel = 0) {
    return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel);
}
std::uint8_t SensorByte(std::uint16_t index, std::uint8_t channel = 0) {
    return APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel);
}
void SetSensorFloat(std::uint16_t index, float value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel, value);
}
void SetSensorByte(std::uint16_t index, std::uint8_t value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel, value);
}

// Item 12317 is the channel row on a first page; the O2 second pages use it for the salinity.
bool IsChannelRow(const MenuItemWidget* item) {
    return item != nullptr && item->header.handler == UI_ScreenParamSetting_ChannelChosen;
}

class ParamSettingBase : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 2), 1);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        sensor_->protocol_kind = 2;  // a memory-page sensor
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
        }
        UI_Text_PublishChannelLabel(0, "Tank A");
        UI_Text_PublishChannelLabel(1, "Tank B");
        {
            // The screen tests hold the lock for the whole test; the UI step takes it itself.
            std::unique_lock lock(GUI_DisplayLock(), std::defer_lock);
            if (!GUI_DisplayLock().held_by_caller()) {
                lock.lock();
            }
            GUI_Initialize();
            GUI_InitializePools();
        }
        APP_QUEUE_Reset(&GuiEventQueue);
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        UiNotifyHold = 0;
        APP_MAIN_SetServices(nullptr);
        SENSOR_LINK_RegisterServices();
        UI_ScreensService_Register();
        APP_CONFDATA_SetSettingsDirty(0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
        UI_EditCopy_LoadChannels();
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_TIMER_Stop(UI_WaitTimer);
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiNotifyHold = 0;
        UiTopScreen = nullptr;
        SENSOR_JOB_Initialize();
        APP_CHANNEL_SetBoardType(1, 0);
        UnitFixture::TearDown();
    }

    // Channel of sensor type in mode, its sensor connected or not, loaded into the channel
    // set-up copies (the sensor edit copies follow the copies' types).
    static void Setup(std::uint8_t channel, std::uint8_t type, std::uint8_t mode,
                      bool connected = true) {
        Channel(channel, type, mode, CHANNEL_STATE_RUNNING);
        APP_CHANNEL_GetRuntime(channel)->connection_state =
            connected ? CHANNEL_CONNECTION_ACCEPTED : CHANNEL_CONNECTION_NONE;
        UI_EditCopy_LoadChannels();
    }

    ScreenWidget* Open() {
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_PARAM_SETTING);
        EXPECT_NE(build, nullptr);
        screen_ = build != nullptr ? build(nullptr, 0) : nullptr;
        UiTopScreen = screen_;
        return screen_;
    }
    // What the UI step does with the posted events: the screen's own rebuilds run on the top
    // screen; the others but the focus notes are handed back.
    std::vector<AppEvent> RunPosted() {
        std::vector<AppEvent> others;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            if (event.code == EVT_OPEN_SCREEN && event.argument1 == SCREEN_PARAM_SETTING) {
                EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_PARAM_SETTING)(screen_, event.argument3),
                          screen_);
            } else if (event.code != EVT_FOCUS_CHANGED) {
                others.push_back(event);
            }
        }
        return others;
    }
    MenuItemWidget* Item(std::uint32_t id) const {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    ElementWidget* Element(std::uint32_t id) const {
        return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen_->header, id));
    }
    static void Key(ScreenWidget* screen, std::uint32_t item) {
        const AppEvent press{EVT_KEY, item, 1, 0};
        const AppEvent release{EVT_KEY, item, 0, 0};
        screen->header.handler(&screen->header, &press);
        screen->header.handler(&screen->header, &release);
    }
    void Choose(std::uint32_t row, std::uint16_t text_id, std::uint32_t index) {
        MenuItemWidget* item = Item(row);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, row, text_id, index};
        item->header.handler(&item->header, &set);
    }
    // The save question over the open screen, as the UI step asks it on a back key: none when
    // the screen closes at once.
    ScreenWidget* Leave(std::uint32_t* answer = nullptr) {
        ScreenWidget* top = screen_;
        const AppEvent back{EVT_BACK, 1, 3, 0};
        const std::uint32_t result = screen_->result(&top, &back);
        if (answer != nullptr) {
            *answer = result;
        }
        return top != screen_ ? top : nullptr;
    }
    static void Tick(ScreenWidget* question) {
        const AppEvent tick{EVT_TICK, 0, 0, 0};
        question->header.handler(&question->header, &tick);
    }
    static std::vector<std::uint16_t> WaitingJobs(std::uint8_t channel = 0) {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(channel, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(2, key, &board, &port);
        std::uint16_t jobs[16] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    static bool Holds(const std::vector<std::uint16_t>& jobs, std::uint16_t job) {
        return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
    }
    static void RunMarker(std::uint8_t channel = 0) {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        APP_CHANNEL_GetSensorRecord(channel, &key);
        std::uint8_t count = 0;
        LinkJobItem items[APP_LINK_BUILD_MAX] = {};
        std::uint16_t hold_off = 0;
        SENSOR_JOB_BuildMarker(key, 2, &count, items, &hold_off);
    }
    // Leaves the touched screen and answers the question with Yes; the question stays.
    ScreenWidget* Save() {
        Key(screen_, WID_PARAM_CHANNEL);
        ScreenWidget* question = Leave();
        EXPECT_NE(question, nullptr);
        if (question != nullptr) {
            Key(question, ITEM_YES);
        }
        return question;
    }
    static std::uint8_t Var(std::uint16_t index) { return GUI_GetByteVariable(index); }
    static std::vector<std::uint8_t> RamImage() {
        std::vector<std::uint8_t> image;
        std::array<std::uint8_t, APP_CONFDATA_PAGE_SIZE> page{};
        for (std::uint32_t n = 0; n < APP_CONFDATA_PAGE_COUNT; ++n) {
            APP_CONFDATA_CopyPage_i(n, page);
            image.insert(image.end(), page.begin(), page.end());
        }
        return image;
    }

    ScreenWidget* screen_ = nullptr;
};

// The screen driven directly, with the display lock held as inside the UI step.
class ParamSettingScreen : public ParamSettingBase {
  protected:
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
};

struct PageCase {
    const char* what;
    std::uint8_t type;
    std::uint8_t mode;
    bool connected;
    ParamPageKind kind;
    bool paged;
};

// The first page of the channel's type, with page keys only where the type has a second page:
// a digital CO2 channel has it only with its sensor connected. Every page shows the channel row.
TEST_F(ParamSettingScreen, FirstPageAndPageKeysByChannel) {
    const PageCase cases[] = {
        {"pH analog", 0, 0, true, PARAM_PAGE_NONE, false},
        {"pH/pNa", 14, 1, true, PARAM_PAGE_NONE, false},
        {"O2 hi digital", 1, 1, true, PARAM_PAGE_O2, true},
        {"O2 in gas analog", 15, 0, true, PARAM_PAGE_O2, true},
        {"optical O2", 12, 1, true, PARAM_PAGE_O2, true},
        {"conductivity", 5, 1, true, PARAM_PAGE_COND, false},
        {"CO2 digital without its sensor", 16, 1, false, PARAM_PAGE_CO2, false},
        {"CO2 digital with its sensor", 16, 1, true, PARAM_PAGE_CO2, true},
        {"CO2 analog", 16, 0, false, PARAM_PAGE_CO2, true},
        {"CO2 hi", 17, 1, true, PARAM_PAGE_CO2HI, false},
        {"TDL", 21, 1, true, PARAM_PAGE_TDL, false},
        {"type 4", 4, 1, true, PARAM_PAGE_NONE, false},
        {"unknown type", 99, 1, true, PARAM_PAGE_NONE, false},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        Setup(0, c.type, c.mode, c.connected);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(UiParamValueChannel, 0);
        EXPECT_EQ(UiParamSetting.page_kind, c.kind);
        EXPECT_EQ(screen_->layout, PAGE_PARAM_SETTING);
        EXPECT_NE(Item(WID_PARAM_CHANNEL), nullptr);
        EXPECT_NE(Item(WID_BACK_KEY), nullptr);
        EXPECT_EQ(Item(WID_PAGE_DOWN) != nullptr, c.paged);
        EXPECT_EQ(Item(WID_PAGE_UP) != nullptr, c.paged);
        if (c.paged) {
            EXPECT_EQ(Var(108), 1);
            EXPECT_EQ(Var(406), 2);
            EXPECT_EQ(Var(405), 1);
            EXPECT_EQ(Var(180), 1);
            EXPECT_EQ(Var(182), 0);
        } else {
            EXPECT_EQ(Var(108), 255);
            EXPECT_EQ(Var(180), 255);
            EXPECT_EQ(Var(182), 255);
        }
        EXPECT_EQ(Var(810), 27);
        EXPECT_EQ(Var(63), 2);
        EXPECT_EQ(screen_->window[1], GUI_FULL_WINDOW_BOTTOM_RIGHT);
    }
}

// The page key turns to the type's second page and back, through a rebuild the UI step runs; the
// second page has no channel row and the keys swap their states.
TEST_F(ParamSettingScreen, PageKeySwapsThePagesOfTheType) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t mode;
        ParamPageKind first;
        ParamPageKind second;
    };
    const Case cases[] = {
        {"O2 lo", 2, 1, PARAM_PAGE_O2, PARAM_PAGE_O2_SECOND},
        {"O2 in gas", 15, 1, PARAM_PAGE_O2, PARAM_PAGE_O2_SECOND},
        {"optical O2", 12, 1, PARAM_PAGE_O2, PARAM_PAGE_OPTICAL_O2_SECOND},
        {"CO2 analog", 16, 0, PARAM_PAGE_CO2, PARAM_PAGE_CO2_SECOND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        Setup(0, c.type, c.mode);
        ASSERT_NE(Open(), nullptr);
        ASSERT_EQ(UiParamSetting.page_kind, c.first);
        Key(screen_, WID_PAGE_DOWN);
        EXPECT_TRUE(RunPosted().empty());
        EXPECT_EQ(UiParamSetting.page_kind, c.second);
        EXPECT_FALSE(IsChannelRow(Item(WID_PARAM_CHANNEL))) << "no channel row on page 2";
        EXPECT_EQ(Var(405), 2);
        EXPECT_EQ(Var(180), 0);
        EXPECT_EQ(Var(182), 1);
        ASSERT_NE(Item(WID_PAGE_UP), nullptr);
        Key(screen_, WID_PAGE_UP);
        RunPosted();
        EXPECT_EQ(UiParamSetting.page_kind, c.first);
        EXPECT_NE(Item(WID_PARAM_CHANNEL), nullptr);
        EXPECT_EQ(Var(405), 1);
        EXPECT_EQ(screen_->touched, 0) << "page keys are navigation";
    }
}

// O3 channels are never on offer; with one channel left the row opens nothing, with none it
// shows the empty text and the screen has no page.
TEST_F(ParamSettingScreen, ChannelsOnOfferLeaveOutO3) {
    Setup(0, 13, 1);
    Setup(1, 1, 0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UiParamSetting.choice_count, 1);
    EXPECT_EQ(UiParamValueChannel, 1);
    EXPECT_EQ(UiParamSetting.page_kind, PARAM_PAGE_O2);
    MenuItemWidget* row = Item(WID_PARAM_CHANNEL);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row->text_id, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 1));
    EXPECT_EQ(UI_ScreenParamSetting_OpenChannelList(row), 0u);

    GUI_InitializePools();
    Setup(1, 13, 0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UiParamSetting.choice_count, 0);
    row = Item(WID_PARAM_CHANNEL);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row->text_id, TEXT_ID_EMPTY);
    EXPECT_EQ(*Element(WID_PARAM_SENSOR_TYPE)->state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(UI_ScreenParamSetting_OpenChannelList(row), 0u);
    EXPECT_EQ(Item(WID_PAGE_DOWN), nullptr);
    EXPECT_EQ(Var(108), 255);
}

// A digital pH first channel opens layout 162; choosing the analog O2 channel rebuilds the screen
// on its first page and keeps the layout; the row names the channel and its sensor type.
TEST_F(ParamSettingScreen, ChosenChannelRebuildsTheScreenOnItsLayout) {
    Setup(0, 0, 1);
    Setup(1, 1, 0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(screen_->layout, PAGE_PARAM_SETTING_DIGITAL_PH);
    MenuItemWidget* row = Item(WID_PARAM_CHANNEL);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*Element(WID_PARAM_SENSOR_TYPE)->text_id, UI_OptionList_TextOf(3, 0));

    ChoiceList = {};
    EXPECT_EQ(UI_ScreenParamSetting_OpenChannelList(row), 1u);
    ASSERT_EQ(ChoiceList.count, 2);
    const std::uint16_t second = ChoiceList.text_ids[1];
    EXPECT_EQ(second, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 1));
    Choose(WID_PARAM_CHANNEL, second, 1);
    EXPECT_TRUE(RunPosted().empty());
    EXPECT_EQ(UiParamValueChannel, 1);
    EXPECT_EQ(UiParamSetting.page_kind, PARAM_PAGE_O2);
    EXPECT_EQ(screen_->layout, PAGE_PARAM_SETTING_DIGITAL_PH);
    EXPECT_EQ(Var(405), 1);
    ASSERT_NE(Item(WID_PARAM_CHANNEL), nullptr);
    EXPECT_EQ(*Item(WID_PARAM_CHANNEL)->text_id, second);
    EXPECT_EQ(*Element(WID_PARAM_SENSOR_TYPE)->text_id, UI_OptionList_TextOf(3, 1));

    // The same channel again: no rebuild.
    Choose(WID_PARAM_CHANNEL, second, 1);
    EXPECT_EQ(APP_QUEUE_Count(&GuiEventQueue), 0u);

    GUI_InitializePools();
    Setup(0, 0, 0);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(screen_->layout, PAGE_PARAM_SETTING);
}

// Back on an untouched screen closes it at once: no question, nothing stored, nothing queued for
// the sensors. A drop-down opened and closed without a change counts as a touch.
TEST_F(ParamSettingScreen, LeavingUntouchedAsksNothingAndWritesNothing) {
    Setup(0, 17, 1);
    Setup(1, 1, 1);
    SetSensorByte(31, 1);
    const std::vector<std::uint8_t> image = RamImage();
    ASSERT_NE(Open(), nullptr);
    const std::vector<std::uint16_t> jobs = WaitingJobs();
    Key(screen_, WID_BACK_KEY);
    std::uint32_t answer = 0;
    EXPECT_EQ(Leave(&answer), nullptr);
    EXPECT_EQ(answer, 1u) << "the screen closes";
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_TRUE(RamImage() == image) << "the parameter store's RAM image is unchanged";
    EXPECT_EQ(WaitingJobs(), jobs);
    EXPECT_EQ(SensorByte(31), 1);
    EXPECT_EQ(UiNotifyHold, 0);

    Key(screen_, WID_PARAM_CHANNEL);  // the list opens and closes with no choice
    EXPECT_EQ(screen_->touched, 1);
    EXPECT_NE(Leave(&answer), nullptr);
    EXPECT_EQ(answer, 2u);
}

// Cancel keeps the edits on screen; No throws them away and the next opening shows the stored
// values; the navigation goes on past the screen.
TEST_F(ParamSettingScreen, CancelKeepsTheEditsAndNoThrowsThemAway) {
    Setup(0, 1, 1);
    CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;
    ASSERT_NE(Open(), nullptr);
    const float stored = UiEditCopies.sensor[0].o2.salinity;
    UiEditCopies.sensor[0].o2.salinity = stored + 12.5f;
    Key(screen_, WID_PARAM_CHANNEL);
    ScreenWidget* question = Leave();
    ASSERT_NE(question, nullptr);
    Key(question, ITEM_CANCEL);
    EXPECT_EQ(UiEditCopies.sensor[0].o2.salinity, stored + 12.5f);
    EXPECT_EQ(screen_->result, UI_ScreenParamSetting_AskOnLeave) << "asks again";
    RunPosted();

    question = Leave();
    ASSERT_NE(question, nullptr);
    Key(question, ITEM_NO);
    EXPECT_EQ(UiEditCopies.sensor[0].o2.salinity, stored);
    const std::vector<AppEvent> posted = RunPosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, EVT_BACK);
    EXPECT_EQ(posted[0].argument1, 2u) << "the question and the screen close";
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);

    GUI_InitializePools();
    UiEditCopies.sensor[0].o2.salinity = stored + 3.0f;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UiEditCopies.sensor[0].o2.salinity, stored) << "loaded at each opening";
}

struct Co2HiCase {
    const char* what;
    std::uint8_t medium;
    float sensor_solubility;
    float sensor_factor;
    float solubility;  // after Yes
    float factor;
    std::uint8_t byte30;
    bool write;
};

// Yes with a ready digital CO2 hi channel: its flags 31 and 36 are cleared whatever happens; a
// parameter write only when the solubility or temperature factor differ from the sensor's; the
// marker job in any case; the question lets go once the store and the marker are done.
TEST_F(ParamSettingScreen, SaveHandsTheCo2HiValuesToTheSensorAndWaitsForItsMarker) {
    const Co2HiCase cases[] = {
        // Medium 3 keeps the copy's values, equal to the sensor's: nothing to write.
        {"individual, equal", 3, 1.5f, 2450.0f, 1.5f, 2450.0f, 0, false},
        // Medium 1 ("for water") takes its constants, which the sensor does not hold yet.
        {"for water", 1, 1.0f, 1000.0f, 1.471f, 2491.0f, 1, true},
    };
    CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;  // only channel 0 is ready
    for (const Co2HiCase& c : cases) {
        SCOPED_TRACE(c.what);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        Setup(0, 17, 1);
        APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_CONFIG, DD_TYPE_BYTE, 36, 0, c.medium);
        APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 56, 0, 1.5f);
        APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 57, 0, 2450.0f);
        SetSensorFloat(43, c.sensor_solubility);
        SetSensorFloat(44, c.sensor_factor);
        SetSensorByte(30, 0);
        SetSensorByte(31, 1);
        SetSensorByte(36, 1);
        ASSERT_NE(Open(), nullptr);
        ScreenWidget* question = Save();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(SensorByte(31), 0);
        EXPECT_EQ(SensorByte(36), 0);
        EXPECT_EQ(SensorFloat(43), c.solubility);
        EXPECT_EQ(SensorFloat(44), c.factor);
        EXPECT_EQ(SensorByte(30), c.byte30);
        const std::vector<std::uint16_t> jobs = WaitingJobs();
        EXPECT_EQ(Holds(jobs, kJobParamsWrite), c.write);
        EXPECT_TRUE(Holds(jobs, kJobMarker));
        EXPECT_EQ(SensorRefreshPending[0], 1);
        EXPECT_EQ(UiSaveWaitFlag, 1);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);

        Tick(question);
        EXPECT_TRUE(RunPosted().empty()) << "the marker has not run";
        RunMarker();
        Tick(question);
        const std::vector<AppEvent> posted = RunPosted();
        ASSERT_EQ(posted.size(), 1u) << "closed without an error box";
        EXPECT_EQ(posted[0].code, EVT_BACK);
        EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 0);
    }
}

// A ready TDL channel gets its process values back: with the fixed pressure source the second
// pressure is 0; with the external one the 4 mA and 20 mA pressures, and unchanged values are
// not written.
TEST_F(ParamSettingScreen, SaveHandsTheTdlProcessValuesToTheSensor) {
    struct Case {
        const char* what;
        std::uint8_t source;
        float pressure_2;
        bool write;
    };
    const Case cases[] = {
        {"fixed", 0, 0.0f, true},
        {"external", 1, 1500.0f, false},
    };
    CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        GUI_InitializePools();
        Setup(0, 21, 1);
        SetSensorByte(41, c.source);
        SetSensorFloat(32, 1013.0f);
        SetSensorFloat(33, 1500.0f);
        SetSensorByte(44, 0);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(UiTdlProcess[0].fixed_pressure, 1013.0f);
        EXPECT_EQ(UiTdlProcess[0].pressure_20ma, 1500.0f);
        ASSERT_NE(Save(), nullptr);
        EXPECT_EQ(SensorFloat(32), 1013.0f);
        EXPECT_EQ(SensorFloat(33), c.pressure_2);
        EXPECT_EQ(SensorByte(44), c.write ? 1 : 0);
        const std::vector<std::uint16_t> jobs = WaitingJobs();
        EXPECT_EQ(Holds(jobs, kJobParamsWrite), c.write);
        EXPECT_TRUE(Holds(jobs, kJobMarker));
    }
}

// A marker that never runs: the wait timer (slot 5) expires after 20 of its ticks and the
// question shows "Please wait..."; at the 30th EVT_TICK the question gives up with the sensor
// message and the navigation goes on.
TEST_F(ParamSettingScreen, SaveWaitEndsWhenTheMarkerNeverRuns) {
    CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;
    Setup(0, 17, 1);
    ASSERT_NE(Open(), nullptr);
    ScreenWidget* question = Save();
    ASSERT_NE(question, nullptr);
    for (int tick = 1; tick < 20; ++tick) {
        APP_TIMER_TickRange(UI_WaitTimer, UI_WaitTimer);
    }
    EXPECT_EQ(APP_TIMER_IsExpired(UI_WaitTimer), 0);
    APP_TIMER_TickRange(UI_WaitTimer, UI_WaitTimer);
    EXPECT_EQ(APP_TIMER_IsExpired(UI_WaitTimer), 1);
    const AppEvent timeout{EVT_WAIT_TIMEOUT, 0, 0, 0};
    question->header.handler(&question->header, &timeout);
    EXPECT_EQ(Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text), "Please wait...");

    std::uint32_t ticks = 0;
    std::vector<AppEvent> posted;
    while (posted.empty() && ticks < 40) {
        Tick(question);
        ++ticks;
        posted = RunPosted();
    }
    EXPECT_EQ(ticks, 30u);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].code, EVT_BACK);
    EXPECT_EQ(posted[1].code, EVT_OPEN_SCREEN);
    ASSERT_NE(UI_ScreenTable_Builder(SCREEN_MESSAGE_BOX)(nullptr, posted[1].argument3), nullptr);
    EXPECT_EQ(Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
              "The sensor did not confirm the new settings.");
    EXPECT_EQ(SensorRefreshPending[0], 0);
}

// The title's first word: ". . ." when the opener hands down two navigation items, "FAVORITE"
// with a back item of its own when the favourites page opened the screen, else as the opener
// left it.
TEST_F(ParamSettingScreen, TitleFollowsTheOpener) {
    struct Case {
        const char* what;
        std::uint32_t opener_id;
        bool nav_items;
        std::uint8_t first_word;
        bool own_back_item;
    };
    const Case cases[] = {
        {"menu with its path", SCREEN_MEASURE_MENU, true, 24, false},
        {"favourites", SCREEN_FAVORITES, false, 12, true},
        {"other", SCREEN_MEASURE_MENU, false, 77, false},
    };
    Setup(0, 5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        UI_Widget_ResetTemplates();
        GUI_SetByteVariable(809, 77);
        ScreenWidget* opener =
            GUI_CreateScreen(c.opener_id, 2226, nullptr, nullptr, 0, nullptr, nullptr);
        if (c.nav_items) {
            for (const std::uint32_t id : {12353u, 12354u}) {
                GUI_CreateItem(&opener->header, 0, UI_Item_FindDescriptor(id), nullptr, nullptr,
                               nullptr);
            }
        }
        screen_ = UI_ScreenTable_Builder(SCREEN_PARAM_SETTING)(opener, 0);
        ASSERT_NE(screen_, nullptr);
        EXPECT_EQ(Var(809), c.first_word);
        MenuItemWidget* back = Item(12354);
        EXPECT_EQ(back != nullptr, c.nav_items || c.own_back_item);
        if (c.own_back_item) {
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->on_activate, UI_Item_OnBack);
        }
    }
}

// The frame on its two layouts: the O2 channel's first page (channel row, sensor type, page
// keys with the page number) on layout 161 and the digital pH channel on layout 162.
TEST_F(ParamSettingScreen, LayoutsMatchTheirReferences) {
    struct Case {
        const char* reference;
        std::uint8_t type;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"param_setting_o2", 1, 1},
        {"param_setting_digital_ph", 0, 1},
    };
    Setup(1, 5, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        Setup(0, c.type, c.mode);
        ASSERT_NE(Open(), nullptr);
        GUI_DrawScreen(&screen_->header);
        test_support::ExpectFrame(c.reference);
    }
}

// Through the UI step: the screen opens by id, the page key's rebuild runs after the key's own
// handler, back on the untouched screen closes it, and after a touch the question's No closes
// both the question and the screen.
class ParamSettingMainLoop : public ParamSettingBase {
  protected:
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        UI_Main_Process();
    }
    static void Tap(std::uint32_t item) {
        Post({EVT_KEY, item, UI_PHASE_SHORT_RELEASE, 0});
        for (int k = 0; k < 4; ++k) {
            UI_Main_Process();
        }
    }
    static std::uint32_t Top() { return UiCurrentScreenId.load(); }
};

TEST_F(ParamSettingMainLoop, PageKeyBackAndQuestionThroughTheUiStep) {
    Setup(0, 1, 1);
    Setup(1, 5, 1);
    UI_Main_Initialize();
    const std::uint32_t start = Top();
    Post({EVT_OPEN_SCREEN, SCREEN_PARAM_SETTING, 0, 0});
    ASSERT_EQ(Top(), SCREEN_PARAM_SETTING);
    ScreenWidget* screen = UiTopScreen;
    Tap(WID_PAGE_DOWN);
    EXPECT_EQ(UiTopScreen, screen) << "rebuilt in place";
    EXPECT_EQ(UiParamSetting.page_kind, PARAM_PAGE_O2_SECOND);
    EXPECT_FALSE(IsChannelRow(
        reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, WID_PARAM_CHANNEL))));
    Tap(WID_BACK_KEY);
    EXPECT_EQ(Top(), start) << "untouched: closed without a question";

    Post({EVT_OPEN_SCREEN, SCREEN_PARAM_SETTING, 0, 0});
    ASSERT_EQ(Top(), SCREEN_PARAM_SETTING);
    Tap(WID_PARAM_CHANNEL);  // the channel list opens
    Tap(WID_BACK_KEY);
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_NO);
    EXPECT_EQ(Top(), start);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
}

// The service table takes the first free builder slot once, beside the other layers' tables.
TEST(ScreensServiceTable, RegistersOnceBesideOtherTables) {
    static const ScreenBuilderRow kOther[] = {{0xAFFF, nullptr}};
    UiScreenRegistration other{};
    other.builders[0] = kOther;
    other.builder_counts[0] = 1;
    UI_Main_RegisterScreens(&other);
    UI_ScreensService_Register();
    UI_ScreensService_Register();
    const UiScreenRegistration now = UI_Main_GetScreenRegistration();
    EXPECT_EQ(now.builders[0], kOther);
    EXPECT_EQ(now.builders[1], UiServiceScreens);
    EXPECT_EQ(now.builder_counts[1], UI_SCREENS_SERVICE_ROWS);
    EXPECT_EQ(now.builders[2], nullptr);
    for (const ScreenBuilderRow& row : std::span(UiServiceScreens, UI_SCREENS_SERVICE_ROWS)) {
        EXPECT_EQ(UI_ScreenTable_Builder(row.id), row.builder) << std::hex << row.id;
    }
    UI_Main_RegisterScreens(nullptr);
}

}  // namespace
