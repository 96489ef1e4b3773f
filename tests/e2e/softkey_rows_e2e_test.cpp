// Every soft-key row a user reaches with the digital pH sensor, worked with the front keys as the
// window's buttons press them (touches at the bar's faces, touch areas 91-94). Per row: the screen
// opened by the user's path; its bar drawn with the row's keys (a face for every key with an
// action, none for a key without); a key without an action changes nothing; the focus keys move
// the highlight drawn on the frame, on and round; the page keys turn the page; the back key
// leaves for the screen it came from; key 4 presses the item the focus is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app_settings_users.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ui_codes.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_access.h"
#include "ui_screen_aout_cal.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_cal_settings.h"
#include "ui_screen_channel_setup.h"
#include "ui_screen_custom_key.h"
#include "ui_screen_general_alarm.h"
#include "ui_screen_output_test.h"
#include "ui_screen_service.h"
#include "ui_screen_set_points.h"
#include "ui_screen_system_setup.h"
#include "ui_screen_trend.h"
#include "ui_screen_user_management.h"

namespace {

using e2e::PanelE2e;

constexpr int kCalMenuKey = 3;  // front keys of SCREEN_HOME_MENU
constexpr int kConfigMenuKey = 4;
constexpr int kInfoMenuKey = 1;
using e2e::kFirstMenuRowArea;
constexpr std::uint16_t kPagerDownArea = 11;
constexpr std::uint16_t kFirstFrontKeyArea = 91;
constexpr std::uint32_t kDoneButton = 12506;     // the popups' back key
constexpr std::size_t kMenuRows = 5;             // rows a page of the paged menus
constexpr std::uint8_t kProtectionPassword = 2;  // the user table's header
constexpr std::size_t kMeasurementRow = 0;       // in ConfigMenuItems
constexpr std::size_t kSetPointsRow = 2;
constexpr std::size_t kGeneralAlarmRow = 4;
constexpr std::size_t kAoutCalRecord = 3;  // in CalMenuItems
constexpr std::size_t kSystemRow = 9;
constexpr std::size_t kServiceRow = 11;
constexpr std::size_t kUserManagementRow = 13;
constexpr std::size_t kCustomKeyRow = 15;
constexpr std::size_t kConcCurveRecord = 3;  // in MeasureMenuItems
constexpr std::uint8_t kNoAction = GUI_SOFTKEY_NONE;
// The face of key k: x from 80 k, below the lowest point a popup's dialog reaches into the band.
constexpr int kFaceWidth = 78;
constexpr int kFaceTop = 214;
constexpr int kFaceBottom = 238;
constexpr int kMaxSteps = 40;  // presses of a focus key that must go round any screen

class SoftKeyRowsE2e;
using OpenPath = void (*)(SoftKeyRowsE2e& test);

// A row's screen, the path that opens it from the measurement screen, what key 4 is tried on
// (the item the focus key steps to; 0: where the focus key's round left the focus) and the screen
// it then leaves on top, and the screen the back key returns to (0: the row has no back key).
struct RowCase {
    const char* name;
    std::uint32_t screen;
    OpenPath open;
    std::uint32_t enter_on;
    std::uint32_t after_enter;
    std::uint32_t after_back;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class SoftKeyRowsE2e : public PanelE2e, public ::testing::WithParamInterface<RowCase> {
  public:
    // ---- Paths (each starts on the measurement screen) ---------------------------------------
    void ConfigRow(std::size_t row, std::uint32_t screen) { OpenConfigRow(row, screen); }
    // The menu key, then a front key of the menu screen.
    void HomeMenu(int key, std::uint32_t screen) {
        if (Top() == SCREEN_HOME) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        }
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(key));
        ASSERT_TRUE(RunUntil([this, screen] { return Top() == screen; }, 100));
    }
    void CalRow(std::uint16_t area, std::uint32_t screen) {
        ASSERT_NO_FATAL_FAILURE(HomeMenu(kCalMenuKey, SCREEN_CAL_MENU));
        ASSERT_TRUE(TouchAt(area));
        ASSERT_TRUE(RunUntil([this, screen] { return Top() == screen; }, 100));
    }
    // The row of a menu opened by a front key of the menu screen that holds record of its table
    // (five visible rows a page).
    void MenuRecord(int key, std::uint32_t menu, const MenuItemRecord* table, std::size_t record,
                    std::uint32_t screen) {
        ASSERT_NO_FATAL_FAILURE(HomeMenu(key, menu));  // which rows show is known once it is open
        ASSERT_NE(table[record].visible & 0xFF, 0U) << "the row is hidden";
        std::size_t shown = 0;
        for (std::size_t k = 0; k < record; ++k) {
            shown += (table[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        for (std::size_t page = 0; page < shown / kMenuRows; ++page) {
            ASSERT_TRUE(TouchAt(kPagerDownArea));
        }
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + shown % kMenuRows)));
        ASSERT_TRUE(RunUntil([this, screen] { return Top() == screen; }, 100));
    }
    void CalRecord(std::size_t record, std::uint32_t screen) {
        MenuRecord(kCalMenuKey, SCREEN_CAL_MENU, CalMenuItems, record, screen);
    }
    void InfoRecord(std::size_t record, std::uint32_t screen) {
        MenuRecord(kInfoMenuKey, SCREEN_INFO_MENU, InfoMenuItems, record, screen);
    }
    // CONFIG > Measurement > the row that holds record of MeasureMenuItems.
    void MeasureRecord(std::size_t record, std::uint32_t screen) {
        ASSERT_NO_FATAL_FAILURE(ConfigRow(kMeasurementRow, SCREEN_MEASURE_MENU));
        ASSERT_NE(MeasureMenuItems[record].visible & 0xFF, 0U) << "the row is hidden";
        std::size_t shown = 0;
        for (std::size_t k = 0; k < record; ++k) {
            shown += (MeasureMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + shown)));
        ASSERT_TRUE(RunUntil([this, screen] { return Top() == screen; }, 100));
    }
    // Custom Key > another function, Back, "Save Changes" Yes while the store fails: the message
    // box that says so.
    void FailedSaveBox() {
        ASSERT_NO_FATAL_FAILURE(ConfigRow(kCustomKeyRow, SCREEN_CUSTOM_KEY));
        ASSERT_TRUE(Touch(WID_CUSTOM_KEY_FUNCTION));
        ASSERT_TRUE(Choose(u"Lock Screen"));
        ASSERT_NO_FATAL_FAILURE(Item(WID_BACK_KEY, SCREEN_QUESTION));
        FailCommits(true);
        ASSERT_TRUE(Touch(ITEM_YES));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_MESSAGE_BOX; }, 3000));
        FailCommits(false);
    }
    // CONFIG > Measurement > Channel Setup.
    void ChannelSetup() {
        ASSERT_NO_FATAL_FAILURE(ConfigRow(kMeasurementRow, SCREEN_MEASURE_MENU));
        ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CHANNEL_SETUP; }, 100));
    }
    // The menu key with the menus protected by password: the login.
    void Login() {
        APP_SETTINGS_GetUserTable()->header = kProtectionPassword;
        ASSERT_EQ(MenuKey(), SCREEN_LOGIN);
    }
    void Item(std::uint32_t item, std::uint32_t screen) {
        ASSERT_TRUE(Touch(item));
        ASSERT_TRUE(RunUntil([this, screen] { return Top() == screen; }, 300));
    }
    // Service > the test chosen by its text > the key that starts it.
    void ServiceTest(const std::u16string& test, std::uint32_t screen) {
        ASSERT_NO_FATAL_FAILURE(ConfigRow(kServiceRow, SCREEN_SERVICE));
        ASSERT_TRUE(Touch(WID_SERVICE_TEST));
        ASSERT_TRUE(Choose(test));
        ASSERT_NO_FATAL_FAILURE(Item(WID_SERVICE_RUN_TEST, screen));
    }

  protected:
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
        PanelE2e::TearDown();
    }

    void Open(const RowCase& c) {
        ASSERT_NO_FATAL_FAILURE(StartMeasuring());
        ASSERT_NO_FATAL_FAILURE(c.open(*this));
        ASSERT_EQ(Top(), c.screen);
        RunMs(200);
    }

    static std::uint32_t FocusedItem() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr ? UiTopScreen->focused_item : 0;
    }
    static std::uint16_t FocusedElement() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr ? UiTopScreen->focused_element : 0;
    }
    static std::int16_t HighlightedElement() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiPageState.highlighted;
    }
    // The action codes the bar's keys carry now (a label function may change the row's).
    static std::vector<std::uint8_t> KeyCodes() {
        std::lock_guard lock(GUI_DisplayLock());
        const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(UiTopScreen);
        std::vector<std::uint8_t> codes;
        for (std::uint8_t k = 0; bar != nullptr && k < GUI_SOFTKEY_COUNT; ++k) {
            codes.push_back(bar->cells[k].action);
        }
        return codes;
    }
    // Pixels of key k's face on the shown frame that differ from its first one: none for a
    // blank face.
    static int FaceInk(const std::vector<std::uint8_t>& frame, int k) {
        const auto pixel = [&frame](int x, int y) {
            const std::uint8_t byte = frame[static_cast<std::size_t>(y) * GUI_STRIDE + x / 2];
            return (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
        };
        const int x0 = 80 * k + 1;
        const int first = pixel(x0, kFaceTop);
        int ink = 0;
        for (int y = kFaceTop; y <= kFaceBottom; ++y) {
            for (int x = x0; x < x0 + kFaceWidth - 1; ++x) {
                ink += pixel(x, y) != first ? 1 : 0;
            }
        }
        return ink;
    }

    // The bar of the screen is on its row and drawn: the page has the four keys' touch areas; a
    // key with an action shows a face (its code's icon where the row's labels are the default
    // ones), a key without one shows none.
    void ExpectBar(const RowCase& c) {
        std::vector<std::uint8_t> icons;
        {
            std::lock_guard lock(GUI_DisplayLock());
            const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(UiTopScreen);
            ASSERT_NE(bar, nullptr) << "no bar";
            const SoftKeyLayoutRow* row = UI_SoftKey_FindLayout(c.screen);
            ASSERT_EQ(bar->row, row) << "the bar is on another row";
            for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
                icons.push_back(GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE + k));
                if (bar->labels == UI_SoftKeyBar_DefaultLabels) {
                    EXPECT_EQ(icons[k], UI_SoftKey_FindAction(row->codes[k])->icon)
                        << "key " << k + 1;
                }
                bool area = false;
                for (std::uint32_t a = 0; a < GUI_TouchAreaCount(); ++a) {
                    area = area || GUI_TouchAreas()[a].touch_id == kFirstFrontKeyArea + k;
                }
                EXPECT_TRUE(area) << "bar not drawn: no touch area of key " << k + 1;
            }
        }
        const std::vector<std::uint8_t> codes = KeyCodes();
        const std::vector<std::uint8_t> frame = ShownFrame();
        for (int k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
            if (codes[k] == kNoAction) {
                EXPECT_EQ(icons[k], kNoAction) << "key " << k + 1 << " without action shows a face";
                EXPECT_EQ(FaceInk(frame, k), 0) << "key " << k + 1 << " without action drawn";
            } else {
                EXPECT_GT(FaceInk(frame, k), 0) << "key " << k + 1 << " has no face drawn";
            }
        }
    }

    // A key without an action: the screen, its focus and what it shows stay.
    void ExpectNothing(int key) {
        SCOPED_TRACE(testing::Message() << "key " << key << " without action");
        const std::uint32_t top = Top();
        const std::uint32_t focus = FocusedItem();
        ASSERT_TRUE(FrontKey(key));
        RunMs(200);
        EXPECT_EQ(Top(), top);
        EXPECT_EQ(FocusedItem(), focus);
    }

    // The highlight drawn is on the focused item; the home key's place of the set-up pages that
    // draw it as their title's picture shows none.
    static void ExpectHighlightOnFocus() {
        const std::uint32_t item = FocusedItem();
        EXPECT_NE(FocusedElement(), GUI_ELEMENT_NONE) << "focus on " << item << ", not drawn";
        const std::int16_t shown = HighlightedElement();
        EXPECT_TRUE(shown == FocusedElement() || (item == WID_HOME_KEY && shown == -1))
            << "focus on " << item << " (element " << FocusedElement() << "), highlight on "
            << shown;
    }

    // A focus key: the highlight moves to the focused item and is drawn; pressed on, the focus
    // comes back round to where it started, every item on the way once; the item focused before
    // the first press is on that round (else the key never returns to it), unless it is a menu's
    // page key or the Back key of a full screen, which key 4 presses where it is drawn.
    void ExpectFocusSteps(int key) {
        SCOPED_TRACE(testing::Message() << "focus key " << key);
        const std::uint32_t top = Top();
        const std::uint32_t before_round = FocusedItem();
        const bool full_screen = [] {
            std::lock_guard lock(GUI_DisplayLock());
            return UiTopScreen != nullptr && UiTopScreen->full_screen != 0;
        }();
        const bool off_round_allowed = before_round == 0 || before_round == WID_PAGE_UP ||
                                       before_round == WID_PAGE_DOWN ||
                                       (before_round == WID_BACK_KEY && full_screen);
        const std::int16_t start = HighlightedElement();
        const std::vector<std::uint8_t> before = ShownFrame();
        ASSERT_TRUE(FrontKey(key));
        const std::uint32_t first = FocusedItem();
        EXPECT_EQ(Top(), top);
        ExpectHighlightOnFocus();
        if (HighlightedElement() != start) {
            EXPECT_NE(ShownFrame(), before) << "the highlight moved, the frame does not change";
        }
        std::set<std::uint32_t> seen{first};
        for (int n = 0; n < kMaxSteps; ++n) {
            ASSERT_TRUE(FrontKey(key));
            ASSERT_EQ(Top(), top);
            const std::uint32_t item = FocusedItem();
            ExpectHighlightOnFocus();
            if (item == first) {
                EXPECT_TRUE(off_round_allowed || seen.count(before_round) != 0)
                    << "the focus was on " << before_round
                    << ", which the round of the focus key does not pass";
                return;
            }
            EXPECT_TRUE(seen.insert(item).second) << "focus on " << item << " twice in a round";
        }
        ADD_FAILURE() << "the focus does not come round";
    }

    // A page key: the frame changes, the screen stays.
    void ExpectPageTurns(int key) {
        SCOPED_TRACE(testing::Message() << "page key " << key);
        const std::uint32_t top = Top();
        const std::vector<std::uint8_t> before = DrawnFrame();
        ASSERT_TRUE(FrontKey(key));
        RunMs(200);
        EXPECT_EQ(Top(), top);
        EXPECT_NE(DrawnFrame(), before) << "the page does not turn";
    }

    // The focus key (key 1) steps to item, key 4 presses it: screen after on top.
    void ExpectEnter(const RowCase& c, int focus_key, int enter_key) {
        SCOPED_TRACE(testing::Message() << "key " << enter_key << " on " << c.enter_on);
        for (int n = 0; n < kMaxSteps && c.enter_on != 0 && FocusedItem() != c.enter_on; ++n) {
            ASSERT_TRUE(FrontKey(focus_key));
        }
        if (c.enter_on != 0) {
            ASSERT_EQ(FocusedItem(), c.enter_on) << "the focus keys do not reach it";
        }
        ASSERT_TRUE(FrontKey(enter_key));
        EXPECT_TRUE(RunUntil([this, &c] { return Top() == c.after_enter; }, 300))
            << "top 0x" << std::hex << Top();
    }
};

bool IsFocusCode(std::uint8_t code) {
    return code == 0x02 || code == 0x13;
}
bool IsPageCode(std::uint8_t code) {
    return code == 0x0A || code == 0x20 || code == 0x2D;
}

TEST_P(SoftKeyRowsE2e, KeysDoWhatTheirRowSays) {
    const RowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c));
    ASSERT_NO_FATAL_FAILURE(ExpectBar(c));
    const std::vector<std::uint8_t> codes = KeyCodes();
    int focus_key = 0;
    int back_key = 0;
    int enter_key = 0;
    for (int k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
        const int key = k + 1;
        if (codes[k] == kNoAction) {
            ASSERT_NO_FATAL_FAILURE(ExpectNothing(key));
        } else if (IsFocusCode(codes[k])) {
            focus_key = key;
        } else if (IsPageCode(codes[k])) {
            ASSERT_NO_FATAL_FAILURE(ExpectPageTurns(key));
        } else if (codes[k] == 0x05) {
            back_key = key;
        } else if (codes[k] == 0x04) {
            enter_key = key;
        } else {
            ADD_FAILURE() << "key " << key << ": code " << int{codes[k]} << " not in this table";
        }
    }
    if (focus_key != 0) {
        ASSERT_NO_FATAL_FAILURE(ExpectFocusSteps(focus_key));
    }
    if (back_key != 0) {
        SCOPED_TRACE("back key");
        ASSERT_TRUE(FrontKey(back_key));
        EXPECT_TRUE(RunUntil([this, &c] { return Top() == c.after_back; }, 300))
            << "top 0x" << std::hex << Top();
        if (enter_key == 0) {
            return;
        }
        // Home by the menus' home key, and the user's path again for key 4.
        for (int n = 0; n < 4 && Top() != SCREEN_HOME && Top() != SCREEN_HOME_MENU; ++n) {
            ASSERT_TRUE(TouchKey(WID_HOME_KEY));
            RunMs(200);
        }
        ASSERT_NO_FATAL_FAILURE(c.open(*this));
        ASSERT_EQ(Top(), c.screen);
    }
    if (enter_key != 0) {
        ASSERT_NO_FATAL_FAILURE(ExpectEnter(c, focus_key, enter_key));
    }
}

const RowCase kRows[] = {
    // Service and its tests.
    {"Service", SCREEN_SERVICE, [](SoftKeyRowsE2e& t) { t.ConfigRow(kServiceRow, SCREEN_SERVICE); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"RelayTest", SCREEN_RELAY_TEST,
     [](SoftKeyRowsE2e& t) { t.ServiceTest(u"Set Relay", SCREEN_RELAY_TEST); }, kDoneButton,
     SCREEN_SERVICE, 0},
    {"AoutTest", SCREEN_AOUT_TEST,
     [](SoftKeyRowsE2e& t) { t.ServiceTest(u"Set Aout", SCREEN_AOUT_TEST); }, kDoneButton,
     SCREEN_SERVICE, 0},
    {"ReadAout", SCREEN_IO_READ,
     [](SoftKeyRowsE2e& t) { t.ServiceTest(u"Read Aout", SCREEN_IO_READ); }, kDoneButton,
     SCREEN_SERVICE, 0},
    {"MemoryTest", SCREEN_MEMORY_TEST,
     [](SoftKeyRowsE2e& t) { t.ServiceTest(u"Memory", SCREEN_MEMORY_TEST); }, kDoneButton,
     SCREEN_SERVICE, 0},
    // Menus and set-up screens.
    {"ConfigMenu", SCREEN_CONFIG_MENU,
     [](SoftKeyRowsE2e& t) { t.HomeMenu(kConfigMenuKey, SCREEN_CONFIG_MENU); }, 0,
     SCREEN_MEASURE_MENU, SCREEN_HOME_MENU},
    {"SetPoints", SCREEN_SET_POINTS,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(kSetPointsRow, SCREEN_SET_POINTS); }, WID_PATH_KEY,
     SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"AoutSetup", SCREEN_AOUT_SETUP, [](SoftKeyRowsE2e& t) { t.ConfigRow(1, SCREEN_AOUT_SETUP); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"GeneralAlarm", SCREEN_GENERAL_ALARM,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(4, SCREEN_GENERAL_ALARM); }, WID_PATH_KEY,
     SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"SensorAlarm", SCREEN_SENSOR_ALARM,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(5, SCREEN_SENSOR_ALARM); }, WID_PATH_KEY,
     SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"CleanSetup", SCREEN_CLEAN_SETUP,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(6, SCREEN_CLEAN_SETUP); }, WID_HOME_KEY, SCREEN_HOME_MENU,
     SCREEN_CONFIG_MENU},
    {"DisplaySetup", SCREEN_DISPLAY_SETUP,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(7, SCREEN_DISPLAY_SETUP); }, WID_PATH_KEY,
     SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"DigitalInputs", SCREEN_DIGITAL_INPUTS,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(8, SCREEN_DIGITAL_INPUTS); }, WID_HOME_KEY,
     SCREEN_HOME_MENU, SCREEN_CONFIG_MENU},
    {"PidSetup", SCREEN_PID_SETUP, [](SoftKeyRowsE2e& t) { t.ConfigRow(10, SCREEN_PID_SETUP); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"UserManagement", SCREEN_USER_MANAGEMENT,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(kUserManagementRow, SCREEN_USER_MANAGEMENT); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"Reset", SCREEN_RESET, [](SoftKeyRowsE2e& t) { t.ConfigRow(14, SCREEN_RESET); }, WID_PATH_KEY,
     SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"CustomKey", SCREEN_CUSTOM_KEY, [](SoftKeyRowsE2e& t) { t.ConfigRow(15, SCREEN_CUSTOM_KEY); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"Hart", SCREEN_HART, [](SoftKeyRowsE2e& t) { t.ConfigRow(16, SCREEN_HART); }, WID_PATH_KEY,
     SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"UsbSetup", SCREEN_USB_SETUP, [](SoftKeyRowsE2e& t) { t.ConfigRow(17, SCREEN_USB_SETUP); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"DataLog", SCREEN_DATA_LOG, [](SoftKeyRowsE2e& t) { t.ConfigRow(18, SCREEN_DATA_LOG); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"ConfigUsb", SCREEN_CONFIG_USB, [](SoftKeyRowsE2e& t) { t.ConfigRow(19, SCREEN_CONFIG_USB); },
     WID_PATH_KEY, SCREEN_CONFIG_MENU, SCREEN_CONFIG_MENU},
    {"SystemSetup", SCREEN_SYSTEM_SETUP,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(kSystemRow, SCREEN_SYSTEM_SETUP); }, WID_HOME_KEY,
     SCREEN_HOME_MENU, SCREEN_CONFIG_MENU},
    {"DateSetup", SCREEN_DATE_SETUP,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.ConfigRow(kSystemRow, SCREEN_SYSTEM_SETUP));
         t.Item(WID_SYSTEM_DATE, SCREEN_DATE_SETUP);
     },
     kDoneButton, SCREEN_SYSTEM_SETUP, 0},
    {"TimeSetup", SCREEN_TIME_SETUP,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.ConfigRow(kSystemRow, SCREEN_SYSTEM_SETUP));
         t.Item(WID_SYSTEM_TIME, SCREEN_TIME_SETUP);
     },
     kDoneButton, SCREEN_SYSTEM_SETUP, 0},
    // Calibration.
    {"CalMenu", SCREEN_CAL_MENU,
     [](SoftKeyRowsE2e& t) { t.HomeMenu(kCalMenuKey, SCREEN_CAL_MENU); }, 0, SCREEN_CAL_SENSOR,
     SCREEN_HOME_MENU},
    {"CalSensor", SCREEN_CAL_SENSOR,
     [](SoftKeyRowsE2e& t) { t.CalRow(kFirstMenuRowArea, SCREEN_CAL_SENSOR); }, WID_PATH_KEY,
     SCREEN_CAL_MENU, SCREEN_CAL_MENU},
    {"CalSettings", SCREEN_CAL_SETTINGS,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.CalRow(kFirstMenuRowArea, SCREEN_CAL_SENSOR));
         t.Item(WID_CAL_OPTIONS_ROW, SCREEN_CAL_SETTINGS);
     },
     WID_CALSET_ACCEPT, SCREEN_CAL_SENSOR, 0},
    {"CalVerify", SCREEN_CAL_VERIFY,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.CalRow(kFirstMenuRowArea, SCREEN_CAL_SENSOR));
         t.Item(WID_CAL_VERIFY_KEY, SCREEN_CAL_VERIFY);
     },
     0, 0, SCREEN_CAL_SENSOR},
    {"CheckList", SCREEN_CHECK_LIST,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.ConfigRow(kGeneralAlarmRow, SCREEN_GENERAL_ALARM));
         t.Item(WID_GENERAL_ALARM_EVENTS, SCREEN_CHECK_LIST);
     },
     kDoneButton, SCREEN_GENERAL_ALARM, 0},
    {"AoutCal", SCREEN_AOUT_CAL,
     [](SoftKeyRowsE2e& t) { t.CalRecord(kAoutCalRecord, SCREEN_AOUT_CAL); }, AoutCalRowIds[0],
     SCREEN_AOUT_CAL_STEP, SCREEN_CAL_MENU},
    {"AoutCalStep", SCREEN_AOUT_CAL_STEP,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.CalRecord(kAoutCalRecord, SCREEN_AOUT_CAL));
         t.Item(AoutCalRowIds[0], SCREEN_AOUT_CAL_STEP);
     },
     WID_AOUT_CAL_EXIT, SCREEN_AOUT_CAL, 0},
    {"InfoMenu", SCREEN_INFO_MENU,
     [](SoftKeyRowsE2e& t) { t.HomeMenu(kInfoMenuKey, SCREEN_INFO_MENU); }, WID_HOME_KEY,
     SCREEN_HOME_MENU, SCREEN_HOME_MENU},
    {"Messages", SCREEN_MESSAGES, [](SoftKeyRowsE2e& t) { t.InfoRecord(1, SCREEN_MESSAGES); },
     WID_HOME_KEY, SCREEN_HOME_MENU, SCREEN_INFO_MENU},
    {"CalData", SCREEN_CAL_DATA, [](SoftKeyRowsE2e& t) { t.InfoRecord(3, SCREEN_CAL_DATA); },
     WID_HOME_KEY, SCREEN_HOME_MENU, SCREEN_INFO_MENU},
    {"SensorInfo", SCREEN_SENSOR_INFO,
     [](SoftKeyRowsE2e& t) { t.InfoRecord(4, SCREEN_SENSOR_INFO); }, WID_HOME_KEY, SCREEN_HOME_MENU,
     SCREEN_INFO_MENU},
    {"DeviceInfo", SCREEN_DEVICE_INFO,
     [](SoftKeyRowsE2e& t) { t.InfoRecord(5, SCREEN_DEVICE_INFO); }, WID_HOME_KEY, SCREEN_HOME_MENU,
     SCREEN_INFO_MENU},
    {"ChannelSetup", SCREEN_CHANNEL_SETUP, [](SoftKeyRowsE2e& t) { t.ChannelSetup(); },
     WID_HOME_KEY, SCREEN_HOME_MENU, SCREEN_MEASURE_MENU},
    {"MeasureSetup", SCREEN_MEASURE_SETUP,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.ChannelSetup());
         t.Item(WID_CHS_LINES[0], SCREEN_MEASURE_SETUP);
     },
     kDoneButton, SCREEN_CHANNEL_SETUP, 0},
    {"Maintenance", SCREEN_MAINTENANCE,
     [](SoftKeyRowsE2e& t) { t.CalRecord(5, SCREEN_MAINTENANCE); }, WID_HOME_KEY, SCREEN_HOME_MENU,
     SCREEN_CAL_MENU},
    {"MeasureMenu", SCREEN_MEASURE_MENU,
     [](SoftKeyRowsE2e& t) { t.ConfigRow(kMeasurementRow, SCREEN_MEASURE_MENU); }, WID_HOME_KEY,
     SCREEN_HOME_MENU, SCREEN_CONFIG_MENU},
    {"Login", SCREEN_LOGIN, [](SoftKeyRowsE2e& t) { t.Login(); }, WID_LOGIN_CANCEL, SCREEN_HOME, 0},
    {"PasswordChange", SCREEN_PASSWORD_CHANGE,
     [](SoftKeyRowsE2e& t) {
         ASSERT_NO_FATAL_FAILURE(t.ConfigRow(kUserManagementRow, SCREEN_USER_MANAGEMENT));
         t.Item(WID_USERS_PASSWORD, SCREEN_PASSWORD_CHANGE);
     },
     WID_PASSWORD_CANCEL, SCREEN_USER_MANAGEMENT, 0},
    {"MessageBox", SCREEN_MESSAGE_BOX, [](SoftKeyRowsE2e& t) { t.FailedSaveBox(); }, 0,
     SCREEN_CONFIG_MENU, 0},
};

INSTANTIATE_TEST_SUITE_P(Rows, SoftKeyRowsE2e, ::testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<RowCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace

namespace {

// Set Aout (two pages of two outputs) by the front keys: it opens on its page-down key, which key
// 1's round passes; key 4 turns the page and, as the key goes inactive on the last page, the focus
// goes to the page-up key, drawn there, whose key 4 turns back; the focus never rests on a key
// that no longer acts.
TEST_F(SoftKeyRowsE2e, AoutTestPageKeysKeepTheFocusOnAKeyThatActs) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(ServiceTest(u"Set Aout", SCREEN_AOUT_TEST));
    RunMs(200);
    ASSERT_EQ(FocusedItem(), ITEM_PAGE_DOWN);
    struct Step {
        std::uint8_t offset;  // of the rows after key 4
        std::uint32_t focus;
    };
    constexpr Step kSteps[] = {{2, ITEM_PAGE_UP}, {0, ITEM_PAGE_DOWN}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "key 4 to offset " << int{step.offset});
        ASSERT_TRUE(FrontKey(4));
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_AOUT_TEST);
        EXPECT_EQ(UiOutputTest.aout_offset, step.offset);
        EXPECT_EQ(FocusedItem(), step.focus);
        ExpectHighlightOnFocus();
    }
    std::set<std::uint32_t> round;
    for (int n = 0; n < kMaxSteps && round.insert(FocusedItem()).second; ++n) {
        ASSERT_TRUE(FrontKey(1));
        ExpectHighlightOnFocus();
    }
    EXPECT_EQ(FocusedItem(), ITEM_PAGE_DOWN) << "key 1 does not come round to the page key";
    EXPECT_EQ(round.count(WID_AOUT_TEST_MINUS_1), 1U) << "the editors' keys are not on the round";
}

// The concentration curve table (CONFIG > Measurement > Concentration Curve): key 2 turns to the
// table's next page, which puts the focus on its first cell there; key 1 is then the table's own
// focus key (code 0x21): cell by cell through the cells the page shows (the hidden ones passed
// by), each highlighted on the frame; the page draws no title keys, so after the last cell the walk
// passes the home key and the path key over into the table's first cell, and on round to where it
// started: every stop is a cell the frame shows highlighted.
TEST_F(SoftKeyRowsE2e, ConcentrationCurveFocusKeyWalksTheTableCells) {
    constexpr std::uint32_t kFirstCell = 12389;
    constexpr std::uint32_t kLastCell = 12423;
    constexpr std::uint32_t kPageStart = 12395;  // the next page's first cell
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(MeasureRecord(kConcCurveRecord, SCREEN_CONC_CURVE));
    RunMs(200);
    ASSERT_EQ(KeyCodes()[1], 0x22);
    ASSERT_TRUE(FrontKey(2));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CONC_CURVE);
    ASSERT_EQ(KeyCodes()[0], 0x21) << "key 1 is not the table's focus key on its next page";
    ASSERT_EQ(FocusedItem(), kPageStart);
    ExpectHighlightOnFocus();

    std::vector<std::uint32_t> walk;
    for (int n = 0; n < kMaxSteps && (walk.empty() || walk.back() != kPageStart); ++n) {
        const std::vector<std::uint8_t> before = ShownFrame();
        ASSERT_TRUE(FrontKey(1));
        ASSERT_EQ(Top(), SCREEN_CONC_CURVE);
        const std::uint32_t item = FocusedItem();
        walk.push_back(item);
        SCOPED_TRACE(testing::Message() << "stop " << item);
        ASSERT_TRUE(item >= kFirstCell && item <= kLastCell)
            << "the focus is on a title key the page does not draw";
        EXPECT_TRUE(ItemShown(item)) << "the focus is on a hidden cell";
        EXPECT_EQ(HighlightedElement(), FocusedElement());
        EXPECT_NE(ShownFrame(), before) << "the highlight moved, the frame does not change";
    }
    ASSERT_EQ(walk.back(), kPageStart) << "the focus does not come round";
    const auto first = std::find(walk.begin(), walk.end(), kFirstCell);
    ASSERT_NE(first, walk.end()) << "after the last cell the focus does not go to the first";
    EXPECT_TRUE(std::is_sorted(walk.begin(), first)) << "the cells after the start out of order";
    EXPECT_TRUE(std::is_sorted(first, walk.end())) << "the cells from the first out of order";
}

}  // namespace
