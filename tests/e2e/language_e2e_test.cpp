// The display language through the whole firmware: chosen in System set-up it changes what the
// screen shows at once, "Save Changes ?" answered Yes keeps it in parameter 335, and a restart from
// "MAIN.bin" comes up in it. For four languages of four scripts the measurement screen, the CONFIG
// menu, System set-up and a calibration wizard page are compared with reference images (each
// looked at: nothing cut, no missing glyph).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_confdata.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_item.h"
#include "gui_page.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_system_setup.h"
#include "vt_rtc.h"

namespace {

using e2e::PhTwoPointE2e;

constexpr int kConfigKey = 4;               // front key of SCREEN_HOME_MENU's CONFIG
constexpr std::uint32_t kHomeKey = 12353;   // navigation item of the set-up screens
constexpr std::uint32_t kBackKey = 12332;   // back key of the set-up screens
constexpr std::size_t kSystemSetupRow = 9;  // in ConfigMenuItems
constexpr std::uint16_t kParamLanguage = 335;
constexpr std::uint16_t kGerman = 3;

// Rows 205-239 of a frame: the soft-key captions and the key bar.
std::vector<std::uint8_t> KeyBar(const std::vector<std::uint8_t>& frame) {
    return {frame.begin() + 205 * GUI_STRIDE, frame.end()};
}

// The labels of a set-up screen's rows: x 0-99 of rows 40-199.
std::vector<std::uint8_t> RowLabels(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t> labels;
    for (int y = 40; y < 200; ++y) {
        const auto row = frame.begin() + y * GUI_STRIDE;
        labels.insert(labels.end(), row, row + 50);
    }
    return labels;
}

std::uint8_t StoredLanguage() {
    std::uint8_t language = 0xFF;
    APP_CONFDATA_GetParam(kParamLanguage, APP_CONFDATA_ELEMENT_SINGLE, &language, 1);
    return language;
}

// 2026-03-02 10:20:00 UTC: the date and time rows of System set-up show the same on every run.
std::int64_t FixedWall() {
    return 1772446800000;
}

class LanguageE2e : public PhTwoPointE2e {
  protected:
    void SetUp() override {
        PhTwoPointE2e::SetUp();
        VT_RTC_SetWallClock_i(FixedWall);
    }
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        UiLanguage = 0;
        PhTwoPointE2e::TearDown();
    }
    // A plain digital pH sensor (the channel computes its pH) at 250 mV, measuring.
    void StartPlainPh() {
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
        RunMs(3000);
    }
    void WaitForHome() {
        ASSERT_TRUE(RunUntil(
            [this] { return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING && Top() == SCREEN_HOME; },
            6000));
        RunMs(2000);  // the values settled
    }
    void OpenConfigMenu() {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
    }
    void OpenSystemSetup() {
        ASSERT_NO_FATAL_FAILURE(OpenConfigMenu());
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kSystemSetupRow));
        ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    }
};

// Deutsch chosen in System set-up: the screen is German at once (the shown frame is what a fresh
// draw in German gives, and its row labels differ from the English ones), Yes stores 3 in parameter
// 335, the menu keys of the measurement screen are German, and a restart shows them German again.
TEST_F(LanguageE2e, GermanChosenInSystemSetUpShowsAtOnceAndAfterARestart) {
    ASSERT_NO_FATAL_FAILURE(StartPlainPh());
    ASSERT_NO_FATAL_FAILURE(WaitForHome());
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    const std::vector<std::uint8_t> english_menu = DrawnFrame();
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunMs(100);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kSystemSetupRow));
    ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    const std::vector<std::uint8_t> english_setup = DrawnFrame();

    ASSERT_TRUE(Touch(WID_SYSTEM_LANGUAGE));
    ASSERT_TRUE(Choose(u"Deutsch"));
    RunMs(100);
    EXPECT_EQ(ItemText(WID_SYSTEM_LANGUAGE), u"Deutsch");
    EXPECT_EQ(UiLanguage, kGerman);
    const std::vector<std::uint8_t> shown = ShownFrame();
    EXPECT_TRUE(RowLabels(shown) != RowLabels(english_setup)) << "the row labels are still English";
    EXPECT_TRUE(shown == DrawnFrame()) << "the shown frame is not what the screen draws in German";

    ASSERT_TRUE(Touch(kBackKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 300));
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    EXPECT_EQ(StoredLanguage(), kGerman);
    ASSERT_TRUE(Touch(kHomeKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    const std::vector<std::uint8_t> german_menu = DrawnFrame();
    EXPECT_TRUE(KeyBar(german_menu) != KeyBar(english_menu)) << "the menu keys are still English";

    Restart();
    ASSERT_NO_FATAL_FAILURE(WaitForHome());
    EXPECT_EQ(UiLanguage, kGerman);
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    EXPECT_TRUE(KeyBar(DrawnFrame()) == KeyBar(german_menu)) << "after the restart";
}

// The language list pages by its Next key: on the last page (日本語, 한국어) the first row holds
// the highlight inside its frame, and a touch of the inactive Next changes nothing on the
// page; Back still pages back.
TEST_F(LanguageE2e, LanguageListKeepsItsLastPageOnAnInactiveNext) {
    constexpr std::uint16_t kListNextArea = 27;  // item 12299 of the long drop-down list
    constexpr std::uint16_t kListBackArea = 22;  // item 12294
    ASSERT_NO_FATAL_FAILURE(StartPlainPh());
    ASSERT_NO_FATAL_FAILURE(WaitForHome());
    ASSERT_NO_FATAL_FAILURE(OpenSystemSetup());
    ASSERT_TRUE(Touch(WID_SYSTEM_LANGUAGE));
    ASSERT_TRUE(TouchAt(kListNextArea));
    ASSERT_TRUE(TouchAt(kListNextArea));
    const std::vector<std::uint8_t> last_page = ShownFrame();
    ASSERT_TRUE(TouchAt(kListNextArea));
    EXPECT_TRUE(ShownFrame() == last_page) << "the inactive Next changed the last page";
    ASSERT_TRUE(TouchAt(kListBackArea));
    EXPECT_TRUE(ShownFrame() != last_page) << "Back did not page back";
    ASSERT_TRUE(Choose(u"Italiano"));
    EXPECT_EQ(ItemText(WID_SYSTEM_LANGUAGE), u"Italiano");
}

struct LanguageCase {
    const char* code;
    std::uint8_t language;
    friend void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.code; }
};

class LanguageReferences : public LanguageE2e,
                           public ::testing::WithParamInterface<LanguageCase> {};

// The language stored in parameter 335, then a restart: the four screens in that language.
TEST_P(LanguageReferences, ScreensShowTheStoredLanguage) {
    const LanguageCase& c = GetParam();
    const auto name = [&c](const char* screen) {
        return std::string("language_") + c.code + "_" + screen;
    };
    ASSERT_NO_FATAL_FAILURE(StartPlainPh());
    std::uint8_t language = c.language;
    ASSERT_EQ(APP_CONFDATA_SetParam(kParamLanguage, APP_CONFDATA_ELEMENT_SINGLE, &language, 1), 1);
    APP_CONFDATA_SetSettingsDirty(1);
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    Restart();
    ASSERT_NO_FATAL_FAILURE(WaitForHome());
    ASSERT_EQ(UiLanguage, c.language);
    ExpectFrame(name("home").c_str());

    ASSERT_NO_FATAL_FAILURE(OpenConfigMenu());
    ExpectFrame(name("config_menu").c_str());
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kSystemSetupRow));
    ASSERT_EQ(Top(), SCREEN_SYSTEM_SETUP);
    ExpectFrame(name("system_setup").c_str());

    Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
    ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CAL_WIZARD);
    ExpectFrame(name("cal_wizard").c_str());
}

INSTANTIATE_TEST_SUITE_P(FourScripts, LanguageReferences,
                         ::testing::Values(LanguageCase{"de", 3}, LanguageCase{"zh", 1},
                                           LanguageCase{"ru", 7}, LanguageCase{"ja", 8}),
                         [](const ::testing::TestParamInfo<LanguageCase>& param) {
                             return std::string(param.param.code);
                         });

}  // namespace
