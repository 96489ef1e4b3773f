// The digital-sensor set-up screen and its sub-pages on two channels of one sensor board (board
// type 1, variant 2; both digital memory-page sensors): the list by sensor type, firmware and
// kind bytes, the pages of a digital pH channel, the channel choice, the rows of the sub-pages,
// the SAN pages of an ozone channel, the values taken from the sensors on entry, leaving with and
// without a save, and the layouts against their references.
#include "ui_screen_qdx_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_link.h"
#include "app_main.h"
#include "app_services.h"
#include "app_settings.h"
#include "app_settings_sensor.h"
#include "app_timer.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "mea_units_test_support.h"
#include "screen_test.h"
#include "sensor_job.h"
#include "sensor_link.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_keyboard_requests.h"
#include "ui_option_list.h"
#include "ui_qdx_common.h"
#include "ui_qdx_setup.h"
#include "ui_screen_qdx_setup_page.h"
#include "ui_screens_service.h"

namespace {

constexpr std::uint16_t kJobParamsWrite = 34;  // memory-page sensor
constexpr std::uint16_t kJobMarker = 42;
constexpr std::uint16_t kNo = 1317;
constexpr std::uint16_t kYes = 1316;
constexpr std::uint16_t kMedium = 1719;
constexpr std::uint16_t kHigh = 1484;

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text < 0x80 ? *text : '?'));
    }
    return out;
}

std::uint8_t SensorByte(std::uint16_t index, std::uint8_t channel = 0) {
    return APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel);
}
float SensorFloat(std::uint16_t index, std::uint8_t channel = 0) {
    return APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel);
}
void SetSensorByte(std::uint16_t index, std::uint8_t value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index, channel, value);
}
void SetSensorFloat(std::uint16_t index, float value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, index, channel, value);
}
void SetSensor16(std::uint16_t index, std::uint16_t value, std::uint8_t channel = 0) {
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, index, channel, value);
}

// One row of a sub-page as the screen holds it.
struct PageRow {
    std::uint32_t id;
    std::uintptr_t code;
    char kind;  // 'n' number, 'c' No/Yes, 'd' DLI
    bool operator==(const PageRow&) const = default;
};

class QdxSetupBase : public mea_test::UnitFixture {
  protected:
    void SetUp() override {
        UnitFixture::SetUp();
        APP_SERVICES_RegisterSettings();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 2), 1);
        APP_LINK_Initialize();
        SENSOR_JOB_Initialize();
        for (std::uint8_t channel = 0; channel < 2; ++channel) {
            APP_BOARD_SetConnected(APP_CHANNEL_GetBoardIndex(channel), 1);
            SensorRecord* sensor = Sensor(channel);
            ASSERT_NE(sensor, nullptr);
            sensor->protocol_kind = 2;  // a memory-page sensor
            std::memset(sensor->version1, 0, sizeof sensor->version1);
            sensor->sub_kind = 0;
            sensor->variant[0] = 0;
            *APP_SETTINGS_GetSensorMonitorSaved(channel) = QdxSetupRecord{};
        }
        UI_Text_PublishChannelLabel(0, "Tank A");
        UI_Text_PublishChannelLabel(1, "Tank B");
        {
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
        Setup(1, 0, false);  // channel 1 is not on offer unless a case makes it so
        UI_EditCopy_LoadQdxSetup();
    }
    void TearDown() override {
        UI_Main_RegisterScreens(nullptr);
        APP_MAIN_SetServices(nullptr);
        APP_SETTINGS_SetServices(nullptr);
        APP_TIMER_Stop(UI_WaitTimer);
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiNotifyHold = 0;
        UiTopScreen = nullptr;
        QdxSetupChannel = 0;
        SENSOR_JOB_Initialize();
        APP_CHANNEL_SetBoardType(1, 0);
        UnitFixture::TearDown();
    }

    static SensorRecord* Sensor(std::uint8_t channel) {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        return APP_CHANNEL_GetSensorRecord(channel, &key);
    }
    // A digital channel of sensor type, ready (running, accepted, no event waiting) or not,
    // loaded into the channel set-up copies.
    static void Setup(std::uint8_t channel, std::uint8_t type, bool ready = true) {
        Channel(channel, type, 1, ready ? CHANNEL_STATE_RUNNING : CHANNEL_STATE_STARTING);
        UI_EditCopy_LoadChannels();
    }
    static void Version(std::uint8_t channel, const char* text) {
        SensorRecord* sensor = Sensor(channel);
        std::memset(sensor->version1, 0, sizeof sensor->version1);
        std::memcpy(sensor->version1, text, std::strlen(text));
    }

    ScreenWidget* Open() {
        page_ = nullptr;
        screen_ = UI_ScreenTable_Builder(SCREEN_QDX_SETUP)(nullptr, QDX_SETUP_CREATE);
        UiTopScreen = screen_;
        return screen_;
    }
    ScreenWidget* OpenPage(std::uint32_t sub_page) {
        page_ = UI_ScreenTable_Builder(SCREEN_QDX_SETUP_PAGE)(screen_, sub_page);
        if (page_ != nullptr) {
            UiTopScreen = page_;
        }
        return page_;
    }
    // What the UI step does with the posted events: the rebuild and the sub-page open on the
    // screens of the test, page events go to the top screen; the others are handed back.
    std::vector<AppEvent> RunPosted() {
        std::vector<AppEvent> others;
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            if (event.code == EVT_OPEN_SCREEN && event.argument1 == SCREEN_QDX_SETUP) {
                EXPECT_EQ(UI_ScreenTable_Builder(SCREEN_QDX_SETUP)(screen_, event.argument3),
                          screen_);
            } else if (event.code == EVT_OPEN_SCREEN && event.argument1 == SCREEN_QDX_SETUP_PAGE) {
                OpenPage(event.argument3);
            } else if (event.code == EVT_PAGE_DOWN || event.code == EVT_PAGE_UP) {
                UiTopScreen->header.handler(&UiTopScreen->header, &event);
            } else if (event.code != EVT_FOCUS_CHANGED) {
                others.push_back(event);
            }
        }
        return others;
    }
    static MenuItemWidget* Item(ScreenWidget* screen, std::uint32_t id) {
        return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id));
    }
    static ElementWidget* Element(ScreenWidget* screen, std::uint32_t id) {
        return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id));
    }
    // The sub-page indices of the list rows 12328-12331, in order.
    std::vector<std::uintptr_t> ListRows() const {
        std::vector<std::uintptr_t> rows;
        for (std::uint32_t k = 0; k < WID_QDX_LIST_ROWS; ++k) {
            if (MenuItemWidget* row = Item(screen_, WID_QDX_LIST_FIRST + k)) {
                rows.push_back(row->value);
            }
        }
        return rows;
    }
    std::vector<PageRow> PageRows() const {
        std::vector<PageRow> rows;
        for (std::uint32_t k = 0; k < 4; ++k) {
            MenuItemWidget* row = Item(page_, WID_QDX_PAGE_ROW_FIRST + k);
            if (row == nullptr) {
                continue;
            }
            const char kind = row->on_activate == UI_QdxField_Edit       ? 'n'
                              : row->on_activate == UI_QdxChoice_Open    ? 'c'
                              : row->on_activate == UI_QdxDliChoice_Open ? 'd'
                                                                         : '?';
            rows.push_back({row->header.id, row->value, kind});
        }
        return rows;
    }
    static void Key(ScreenWidget* screen, std::uint32_t item) {
        const AppEvent press{EVT_KEY, item, 1, 0};
        const AppEvent release{EVT_KEY, item, 0, 0};
        screen->header.handler(&screen->header, &press);
        screen->header.handler(&screen->header, &release);
    }
    static void Choose(ScreenWidget* screen, std::uint32_t row, std::uint16_t text,
                       std::uint32_t index) {
        MenuItemWidget* item = Item(screen, row);
        ASSERT_NE(item, nullptr);
        const AppEvent set{EVT_SET_VALUE, row, text, index};
        item->header.handler(&item->header, &set);
    }
    static void Page(ScreenWidget* screen, std::uint32_t code) {
        const AppEvent event{code, 0, 0, 0};
        screen->header.handler(&screen->header, &event);
    }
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
    static std::uint8_t Var(std::uint16_t index) { return GUI_GetByteVariable(index); }

    ScreenWidget* screen_ = nullptr;
    ScreenWidget* page_ = nullptr;
};

class QdxSetupScreen : public QdxSetupBase {
  protected:
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
};

// The list of channel 0 by its sensor type, firmware version and kind bytes; two pages only for
// a digital pH sensor from firmware 7.0 on (compared in double: "6.999999" reads as 6.99999905).
TEST_F(QdxSetupScreen, ListFollowsTypeFirmwareAndKindBytes) {
    struct Case {
        const char* what;
        std::uint8_t type;
        const char* version;
        std::uint8_t sub_kind;
        std::uint8_t variant;
        std::vector<std::uintptr_t> rows;
        std::uint8_t pages;
    };
    const Case cases[] = {
        {"pH 7.00", 0, "7.00", 0, 0, {0, 1, 2, 3}, 2},
        {"pH 6.999999", 0, "6.999999", 0, 0, {0, 1, 2, 3}, 2},
        {"pH 6.99", 0, "6.99", 0, 0, {0, 1, 2, 3}, 1},
        {"pH/pNa 7.00", 14, "7.00", 0, 0, {0, 1, 2, 3}, 1},
        {"O2 hi", 1, "", 0, 0, {6, 7, 8, 9}, 1},
        {"O2 in gas", 15, "", 0, 0, {6, 7, 8, 9}, 1},
        {"optical O2 sub-kind 19", 12, "", 19, 4, {23}, 1},
        {"optical O2 variant 0", 12, "", 0, 0, {23, 24, 25}, 1},
        {"optical O2 variant 4", 12, "", 0, 4, {23, 24, 25, 26}, 1},
        {"digital conductivity", 5, "", 0, 0, {12, 13, 10, 11}, 1},
        {"conductivity 4e", 8, "", 0, 0, {14, 15}, 1},
        {"O3", 13, "", 0, 0, {16, 17}, 1},
        {"CO2", 16, "", 0, 0, {19, 20, 21, 22}, 1},
        {"CO2 hi", 17, "", 0, 0, {27, 28, 29}, 1},
        {"TDL", 21, "", 0, 0, {30}, 1},
        {"TOC (no list)", 4, "", 0, 0, {}, 1},
        {"turbidity (no list)", 19, "", 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        Setup(0, c.type);
        Version(0, c.version);
        Sensor(0)->sub_kind = c.sub_kind;
        Sensor(0)->variant[0] = c.variant;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(screen_->layout, PAGE_QDX_SETUP);
        EXPECT_EQ(ListRows(), c.rows);
        EXPECT_NE(Item(screen_, WID_QDX_CHANNEL), nullptr) << "the channel row is always there";
        EXPECT_EQ(Item(screen_, WID_PAGE_DOWN) != nullptr, c.pages == 2);
        if (c.pages == 2) {
            EXPECT_EQ(Var(108), 1);
            EXPECT_EQ(Var(405), 1);
            EXPECT_EQ(Var(406), 2);
            EXPECT_EQ(Var(180), 1);
            EXPECT_EQ(Var(182), 0);
        } else {
            EXPECT_EQ(Var(108), 255);
            EXPECT_EQ(Var(180), 255);
            EXPECT_EQ(Var(182), 255);
        }
        if (!c.rows.empty()) {
            EXPECT_EQ(Narrow(Item(screen_, WID_QDX_LIST_FIRST)->text),
                      c.rows[0] == 12 || c.rows[0] == 14 ? "CIP Cycle Limit" : "Sensor Monitor");
        }
        EXPECT_EQ(Var(808), 5);
        EXPECT_EQ(screen_->window[1], GUI_FULL_WINDOW_BOTTOM_RIGHT);
    }
}

// Page down shows the DLI stress row on layout 132; page up returns to the channel row and the
// four rows; paging beyond either end changes nothing. Page keys are navigation, not a touch.
TEST_F(QdxSetupScreen, DigitalPhPagesTurnBetweenTheListAndTheDliStressRow) {
    Setup(0, 0);
    Version(0, "7.00");
    ASSERT_NE(Open(), nullptr);
    Page(screen_, EVT_PAGE_UP);
    EXPECT_EQ(screen_->layout, PAGE_QDX_SETUP);
    EXPECT_EQ(ListRows().size(), 4u);
    EXPECT_EQ(Var(180), 1);

    Key(screen_, WID_PAGE_DOWN);
    EXPECT_TRUE(RunPosted().empty());
    EXPECT_EQ(screen_->layout, PAGE_QDX_SETUP_SECOND);
    MenuItemWidget* dli = Item(screen_, WID_QDX_DLI_ROW);
    ASSERT_NE(dli, nullptr);
    EXPECT_EQ(dli->value, 4u);
    EXPECT_EQ(Narrow(dli->text), "DLI Stress Adjustment");
    EXPECT_EQ(Item(screen_, WID_QDX_CHANNEL), nullptr);
    EXPECT_TRUE(ListRows().empty());
    EXPECT_EQ(Var(180), 0);
    EXPECT_EQ(Var(182), 1);
    EXPECT_EQ(Var(405), 2);
    EXPECT_EQ(*Element(screen_, WID_QDX_CHANNEL_LABEL)->text_id, 1227);
    Page(screen_, EVT_PAGE_DOWN);
    EXPECT_EQ(Var(405), 2);
    EXPECT_NE(Item(screen_, WID_QDX_DLI_ROW), nullptr);

    Key(screen_, WID_PAGE_UP);
    RunPosted();
    EXPECT_EQ(screen_->layout, PAGE_QDX_SETUP);
    EXPECT_NE(Item(screen_, WID_QDX_CHANNEL), nullptr);
    EXPECT_EQ(ListRows(), (std::vector<std::uintptr_t>{0, 1, 2, 3}));
    EXPECT_EQ(Var(180), 1);
    EXPECT_EQ(Var(182), 0);
    EXPECT_EQ(screen_->touched, 0);

    // One page (type 14): the page events do nothing.
    GUI_InitializePools();
    Setup(0, 14);
    ASSERT_NE(Open(), nullptr);
    Page(screen_, EVT_PAGE_DOWN);
    EXPECT_EQ(screen_->layout, PAGE_QDX_SETUP);
    EXPECT_EQ(ListRows().size(), 4u);
}

// Two channels on offer: the row opens the drop-down and the other channel rebuilds the list for
// its type. One channel: no drop-down. None: an empty choice, channel 0's list.
TEST_F(QdxSetupScreen, ChannelChoiceRebuildsTheListForTheChosenChannel) {
    Setup(0, 0);
    Setup(1, 16);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxChannelChoices.count, 2);
    MenuItemWidget* row = Item(screen_, WID_QDX_CHANNEL);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(*row->text_id, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 0));
    EXPECT_EQ(*Element(screen_, WID_QDX_SENSOR_TYPE)->text_id, UI_OptionList_TextOf(3, 0));
    ChoiceList = {};
    EXPECT_EQ(UI_ScreenQdxSetup_OpenChannels(row), 1u);
    EXPECT_EQ(ChoiceList.count, 2);
    const std::uint16_t second = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 1);
    GUI_SetByteVariable(169, 0);
    Choose(screen_, WID_QDX_CHANNEL, second, 1);
    EXPECT_TRUE(RunPosted().empty());
    EXPECT_EQ(QdxSetupChannel, 1);
    EXPECT_EQ(ListRows(), (std::vector<std::uintptr_t>{19, 20, 21, 22}));
    EXPECT_EQ(*Item(screen_, WID_QDX_CHANNEL)->text_id, second);
    EXPECT_EQ(*Element(screen_, WID_QDX_SENSOR_TYPE)->text_id, UI_OptionList_TextOf(3, 16));
    EXPECT_EQ(Var(169), 80);
    EXPECT_EQ(Var(170), 15);
    Choose(screen_, WID_QDX_CHANNEL, second, 1);
    EXPECT_EQ(APP_QUEUE_Count(&GuiEventQueue), 0u) << "the same channel: no rebuild";

    GUI_InitializePools();
    Setup(1, 16, false);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxChannelChoices.count, 1);
    EXPECT_EQ(UI_ScreenQdxSetup_OpenChannels(Item(screen_, WID_QDX_CHANNEL)), 0u);

    GUI_InitializePools();
    Setup(0, 5, false);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxChannelChoices.count, 0);
    EXPECT_EQ(QdxSetupChannel, 0);
    EXPECT_EQ(ListRows(), (std::vector<std::uintptr_t>{12, 13, 10, 11}));
    EXPECT_EQ(UI_ScreenQdxSetup_OpenChannels(Item(screen_, WID_QDX_CHANNEL)), 0u);
}

// The stale choice: channel 1 alone on offer is taken; when no channel is on offer at the next
// entry, the screen shows channel 0 (the entry's), not channel 1 left over from the last build.
TEST_F(QdxSetupScreen, EmptyChoiceKeepsNoChannelOfAnEarlierEntry) {
    Setup(0, 5, false);
    Setup(1, 16);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxSetupChannel, 1);
    EXPECT_EQ(ListRows().front(), 19u);

    GUI_InitializePools();
    Setup(1, 16, false);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxChannelChoices.count, 0);
    EXPECT_EQ(QdxSetupChannel, 0);
    EXPECT_EQ(ListRows(), (std::vector<std::uintptr_t>{12, 13, 10, 11}));
}

// A list row opens its sub-page: title "<Chn> <type> <title>", the rows by position with their
// codes and kinds, labels and units.
TEST_F(QdxSetupScreen, SubPagesShowTheirRows) {
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t sub_page;
        const char* title;
        std::uint16_t layout;
        std::vector<PageRow> rows;
    };
    const Case cases[] = {
        {"pH monitor",
         0,
         0,
         "Ch1 pH/ORP Sensor Monitor",
         133,
         {{12463, 0, 'n'}, {12464, 0, 'c'}, {12465, 1, 'n'}}},
        {"pH/pNa monitor", 14, 0, "Ch1 pH/pNa Sensor Monitor", 133, {{12463, 9, 'n'}}},
        {"pH CIP",
         0,
         1,
         "Ch1 pH/ORP CIP Cycle Limit",
         133,
         {{12463, 2, 'n'}, {12464, 3, 'n'}, {12465, 7, 'n'}}},
        {"CO2 CIP",
         16,
         20,
         "Ch1 CO? CIP Cycle Limit",
         133,
         {{12463, 2, 'n'}, {12464, 3, 'n'}, {12465, 7, 'n'}, {12466, 23, 'c'}}},
        {"O2 monitor",
         1,
         6,
         "Ch1 O? hi Sensor Monitor",
         133,
         {{12463, 10, 'n'}, {12464, 3, 'c'}, {12465, 11, 'n'}, {12466, 4, 'c'}}},
        {"counter resets",
         5,
         10,
         "Ch1 Kondrix Reset Counters",
         137,
         {{12463, 10, 'c'}, {12464, 12, 'c'}}},
        {"calibration interval", 5, 11, "Ch1 Kondrix Cal Interval", 133, {{12463, 26, 'n'}}},
        {"optical O2 CIP",
         12,
         24,
         "Ch1 O? opt. CIP Cycle Limit",
         163,
         {{12463, 34, 'n'}, {12464, 37, 'n'}, {12465, 16, 'c'}}},
        {"TDL monitor",
         21,
         30,
         "Ch1 TDL Sensor Monitor",
         133,
         {{12463, 50, 'n'}, {12464, 30, 'c'}, {12465, 29, 'c'}}},
        {"DLI stress", 0, 4, "Ch1 pH/ORP DLI Stress Adjustment", 133, {{12463, 1, 'd'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI_InitializePools();
        Setup(0, c.type);
        ASSERT_NE(Open(), nullptr);
        ASSERT_NE(OpenPage(c.sub_page), nullptr);
        EXPECT_EQ(page_->layout, c.layout);
        EXPECT_EQ(page_->full_screen, 0);
        EXPECT_EQ(page_->window[0], GUI_DIALOG_TOP_LEFT);
        EXPECT_EQ(Narrow(Element(page_, WID_MSG_TITLE)->text), c.title);
        EXPECT_EQ(PageRows(), c.rows);
        EXPECT_EQ(*Element(page_, WID_MSG_ICON)->state, 0);
        EXPECT_NE(Item(page_, WID_QDX_PAGE_BACK), nullptr);
    }

    // The pH CIP page by its list row: labels and units beside the rows, no reset row.
    GUI_InitializePools();
    Setup(0, 0);
    ASSERT_NE(Open(), nullptr);
    Key(screen_, WID_QDX_LIST_FIRST + 1);
    RunPosted();
    ASSERT_NE(page_, nullptr);
    EXPECT_EQ(page_->value, 1u);
    EXPECT_EQ(*Element(page_, 12476)->text_id, 1294);
    EXPECT_EQ(*Element(page_, 12477)->text_id, 1412);
    EXPECT_EQ(*Element(page_, 12481)->text_id, 2543);
    EXPECT_EQ(*Element(page_, 12482)->text_id, 2781);
    EXPECT_EQ(Item(page_, 12466), nullptr);

    // The CO2 reset row answers request 19; the interval row reads "Max Cycles" in days and takes
    // up to 65535.
    GUI_InitializePools();
    Setup(0, 16);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(OpenPage(20), nullptr);
    Choose(page_, 12466, kYes, 1);
    EXPECT_EQ(QdxResetFlags[0][19], 1);
    GUI_InitializePools();
    Setup(0, 5);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(OpenPage(11), nullptr);
    EXPECT_EQ(*Element(page_, 12476)->text_id, 1294);
    EXPECT_EQ(*Element(page_, 12480)->text_id, 2598);
    double minimum = -1.0;
    double maximum = -1.0;
    ASSERT_TRUE(UI_QdxField_Range(26, &minimum, &maximum));
    EXPECT_EQ(minimum, 0.0);
    EXPECT_EQ(maximum, 65535.0);
    EXPECT_EQ(OpenPage(31), nullptr) << "no sub-page 31";
}

// The SAN sub-page of an ozone channel: the four values with the page-up key inactive; page down
// shows the reset row (request 17); page up returns; paging beyond either end changes nothing.
TEST_F(QdxSetupScreen, SanSubPageTurnsBetweenTheValuesAndTheReset) {
    Setup(0, 13);
    ASSERT_NE(Open(), nullptr);
    Key(screen_, WID_QDX_LIST_FIRST + 1);
    RunPosted();
    ASSERT_NE(page_, nullptr);
    const std::vector<PageRow> values{
        {12463, 41, 'n'}, {12464, 42, 'n'}, {12465, 43, 'n'}, {12466, 44, 'n'}};
    EXPECT_EQ(page_->layout, PAGE_QDX_SUBPAGE_SAN);
    EXPECT_EQ(PageRows(), values);
    EXPECT_EQ(Var(847), 1);
    EXPECT_EQ(Var(848), 0);
    EXPECT_EQ(*Element(page_, WID_MSG_ICON)->state, 1);
    EXPECT_EQ(Var(181), 1);
    EXPECT_EQ(Var(406), 2);
    EXPECT_EQ(Narrow(Element(page_, WID_MSG_TITLE)->text), "Ch1 O? SAN Cycle Parameters");

    Page(page_, EVT_PAGE_UP);
    EXPECT_EQ(PageRows(), values);
    Key(page_, WID_QDX_PAGE_DOWN);
    RunPosted();
    EXPECT_EQ(page_->layout, PAGE_QDX_SUBPAGE_SAN_RESET);
    EXPECT_EQ(PageRows(), (std::vector<PageRow>{{12463, 19, 'c'}}));
    EXPECT_EQ(*Element(page_, 12476)->text_id, 1517);
    EXPECT_EQ(Var(847), 0);
    EXPECT_EQ(Var(848), 1);
    EXPECT_EQ(Narrow(Element(page_, WID_MSG_TITLE)->text), "Ch1 O? SAN Cycle Parameters");
    Choose(page_, 12463, kYes, 1);
    EXPECT_EQ(QdxResetFlags[0][17], 1);
    Page(page_, EVT_PAGE_DOWN);
    EXPECT_EQ(page_->layout, PAGE_QDX_SUBPAGE_SAN_RESET);
    Page(page_, EVT_PAGE_UP);
    EXPECT_EQ(page_->layout, PAGE_QDX_SUBPAGE_SAN);
    EXPECT_EQ(PageRows(), values);
    EXPECT_EQ(QdxSetupPageNumber, 1);

    // Another sub-page ignores the page events.
    ASSERT_NE(OpenPage(16), nullptr);
    const std::vector<PageRow> monitor = PageRows();
    Page(page_, EVT_PAGE_DOWN);
    EXPECT_EQ(page_->layout, PAGE_QDX_SUBPAGE);
    EXPECT_EQ(PageRows(), monitor);
}

// On entry the screen takes the ready sensors' values into the edit copy, corrected; a sensor
// value out of range never shows.
TEST_F(QdxSetupScreen, EntryTakesTheSensorsValues) {
    Setup(0, 0);
    Version(0, "7.0");
    SetSensorByte(71, 8);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxResetFlags[0][1], 1);
    ASSERT_NE(OpenPage(4), nullptr);
    EXPECT_EQ(*Item(page_, 12463)->text_id, kMedium);
    EXPECT_EQ(screen_->touched, 0);

    GUI_InitializePools();
    Setup(0, 17);
    APP_DATA_SetItem<std::uint16_t>(DD_BLOCK_CONFIG, DD_TYPE_U16, 24, 0, 150);
    SetSensor16(3, 80);
    SetSensor16(4, 300);
    SetSensorFloat(36, std::numeric_limits<float>::quiet_NaN());
    SetSensorFloat(37, std::numeric_limits<float>::quiet_NaN());
    ASSERT_NE(Open(), nullptr);
    const QdxSetupRecord& co2_hi = UiEditCopies.qdx_setup[0];
    EXPECT_EQ(co2_hi.p96, 150);
    EXPECT_EQ(co2_hi.p97, 80);
    EXPECT_EQ(co2_hi.p98, 100) << "300 cycles are out of range";
    EXPECT_EQ(co2_hi.p99, 55.0f);
    EXPECT_EQ(co2_hi.p100, 115.0f);
    ASSERT_NE(OpenPage(28), nullptr);
    EXPECT_EQ(Narrow(Item(page_, 12463)->text), "80");
    EXPECT_EQ(Narrow(Item(page_, 12464)->text), "55");

    GUI_InitializePools();
    Setup(0, 21);
    SetSensor16(14, 30);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(OpenPage(30), nullptr);
    EXPECT_EQ(Narrow(Item(page_, 12463)->text), "30");
}

// Back on an untouched screen closes it: no question, no write, no request left.
TEST_F(QdxSetupScreen, LeavingUntouchedAsksNothingAndWritesNothing) {
    Setup(0, 1);
    SetSensorByte(21, 0);
    ASSERT_NE(Open(), nullptr);
    std::uint32_t answer = 0;
    Key(screen_, WID_BACK_KEY);
    EXPECT_EQ(Leave(&answer), nullptr);
    EXPECT_EQ(answer, 1u);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_TRUE(WaitingJobs().empty());
    EXPECT_EQ(SensorByte(21), 0);
}

// No: the edit copy is the saved copy again and the reset request chosen is never applied.
TEST_F(QdxSetupScreen, NoThrowsTheEditsAndTheRequestsAway) {
    Setup(0, 1);
    APP_SETTINGS_GetSensorMonitorSaved(0)->p280 = 100.0f;
    APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 39, 0, 100.0f);
    UI_EditCopy_LoadQdxSetup();
    SetSensorByte(21, 0);
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(OpenPage(6), nullptr);
    UiEditCopies.qdx_setup[0].p280 = 250.0f;
    Choose(page_, 12464, kYes, 1);
    EXPECT_EQ(QdxResetFlags[0][3], 1);
    UiTopScreen = screen_;
    Key(screen_, WID_QDX_CHANNEL);
    ScreenWidget* question = Leave();
    ASSERT_NE(question, nullptr);
    Key(question, ITEM_NO);
    EXPECT_EQ(UiEditCopies.qdx_setup[0].p280, 100.0f);
    const std::vector<AppEvent> posted = RunPosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, EVT_BACK);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_EQ(SensorByte(21), 0);
    EXPECT_TRUE(WaitingJobs().empty());
    GUI_InitializePools();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(QdxResetFlags[0][3], 0) << "the next entry clears the requests";
}

// Yes on a ready pH channel: the TTM initial reaches the sensor with a parameter write, then the
// marker job; the question lets go once the store has committed and the marker has run.
TEST_F(QdxSetupScreen, YesWritesTheSensorAndWaitsForItsMarker) {
    Setup(0, 0);
    Version(0, "7.0");
    SetSensorByte(71, 8);
    APP_SETTINGS_GetSensorMonitorSaved(0)->p134 = 100.0f;
    APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, 7, 0, 100.0f);
    UI_EditCopy_LoadQdxSetup();
    SetSensorFloat(13, 100.0f);
    ASSERT_NE(Open(), nullptr);
    UiEditCopies.qdx_setup[0].p134 = 120.0f;
    ASSERT_NE(OpenPage(4), nullptr);
    Choose(page_, 12463, kHigh, 2);
    UiTopScreen = screen_;
    Key(screen_, WID_QDX_CHANNEL);
    ScreenWidget* question = Leave();
    ASSERT_NE(question, nullptr);
    Key(question, ITEM_YES);
    EXPECT_EQ(SensorFloat(13), 120.0f);
    EXPECT_EQ(SensorByte(71), 12);
    EXPECT_EQ(APP_SETTINGS_GetSensorMonitorSaved(0)->p134, 120.0f);
    const std::vector<std::uint16_t> jobs = WaitingJobs();
    ASSERT_TRUE(Holds(jobs, kJobParamsWrite));
    ASSERT_TRUE(Holds(jobs, kJobMarker));
    EXPECT_LT(std::find(jobs.begin(), jobs.end(), kJobParamsWrite) - jobs.begin(),
              std::find(jobs.begin(), jobs.end(), kJobMarker) - jobs.begin());
    EXPECT_EQ(SensorRefreshPending[0], 1);
    EXPECT_EQ(UiSaveWaitFlag, 1);
    EXPECT_EQ(APP_TIMER_IsUsed(UI_WaitTimer), 1);

    Tick(question);
    EXPECT_TRUE(RunPosted().empty()) << "the marker has not run";
    RunMarker();
    Tick(question);
    const std::vector<AppEvent> posted = RunPosted();
    ASSERT_EQ(posted.size(), 1u) << "closed without an error box";
    EXPECT_EQ(posted[0].code, EVT_BACK);
}

// A marker that never runs: the question gives up at the 30th tick.
TEST_F(QdxSetupScreen, SaveWaitEndsWhenTheMarkerNeverRuns) {
    Setup(0, 5);
    ASSERT_NE(Open(), nullptr);
    Key(screen_, WID_QDX_CHANNEL);
    ScreenWidget* question = Leave();
    ASSERT_NE(question, nullptr);
    Key(question, ITEM_YES);
    ASSERT_EQ(SensorRefreshPending[0], 1);
    std::uint32_t ticks = 0;
    std::vector<AppEvent> posted;
    while (posted.empty() && ticks < 40) {
        Tick(question);
        ++ticks;
        posted = RunPosted();
    }
    EXPECT_EQ(ticks, 30u);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].code, EVT_BACK);
    EXPECT_EQ(SensorRefreshPending[0], 0);
}

// The layouts: both pages of a digital pH channel, the first SAN page, the optical O2 CIP page
// (the shared three-row layout), the O2 CIP page (four rows with units) and the counter resets.
TEST_F(QdxSetupScreen, LayoutsMatchTheirReferences) {
    struct Case {
        const char* reference;
        std::uint8_t type;
        int sub_page;  // -1: the main screen; -2: its second page
    };
    const Case cases[] = {
        {"qdx_setup_ph_1", 0, -1},        {"qdx_setup_ph_2", 0, -2},  {"qdx_setup_san_1", 13, 17},
        {"qdx_setup_opt_o2_cip", 12, 24}, {"qdx_setup_o2_cip", 1, 7}, {"qdx_setup_counters", 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        Setup(0, c.type);
        Version(0, "7.00");
        Sensor(0)->variant[0] = 4;
        ASSERT_NE(Open(), nullptr);
        if (c.sub_page == -2) {
            Page(screen_, EVT_PAGE_DOWN);
        }
        GUI_DrawScreen(&screen_->header);
        if (c.sub_page >= 0) {
            ASSERT_NE(OpenPage(static_cast<std::uint32_t>(c.sub_page)), nullptr);
            GUI_DrawScreen(&page_->header);
        }
        test_support::ExpectFrame(c.reference);
    }
}

// Through the UI step: the screen opens by id, a list row opens its sub-page, a number row
// takes the keyboard's entry, back returns to the list, and after a touch the question's No closes
// both.
class QdxSetupMainLoop : public QdxSetupBase {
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

TEST_F(QdxSetupMainLoop, SubPageOpensAndTheQuestionClosesTheScreen) {
    Setup(0, 1);
    UI_Main_Initialize();
    const std::uint32_t start = Top();
    Post({EVT_OPEN_SCREEN, SCREEN_QDX_SETUP, 0, 0});
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    Tap(WID_QDX_LIST_FIRST + 1);
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE);
    EXPECT_EQ(UiTopScreen->value, 7u);
    // The keyboard of the "Max Cycles" row hands its entry back to the row.
    Tap(WID_QDX_PAGE_ROW_FIRST);
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    const KeyboardRequest& request = KeyboardRequestTable[63];
    ASSERT_EQ(request.item, WID_QDX_PAGE_ROW_FIRST);
    GUI_WidenText(request.value, request.max_length + 1u, "120");
    Post({EVT_RETURN_RESULT, WID_QDX_PAGE_ROW_FIRST, 0, 0});
    UI_Main_Process();  // the value the sub-page hands to its row
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP_PAGE);
    EXPECT_EQ(UiEditCopies.qdx_setup[0].p275, 120);
    Tap(WID_QDX_PAGE_BACK);
    ASSERT_EQ(Top(), SCREEN_QDX_SETUP);
    Tap(WID_BACK_KEY);
    ASSERT_EQ(Top(), SCREEN_QUESTION) << "the list row was a touch";
    Tap(ITEM_NO);
    EXPECT_EQ(Top(), start);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
}

}  // namespace
