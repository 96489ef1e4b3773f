// The lifetime indicators as the DLI/ACT popup shows them: start-up hours, the exchange and
// calibration messages, singular and plural units, and sensor values that are no usable number.
#include "ui_screen_dli_act.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui_element.h"
#include "ui_setup_test_support.h"

namespace {

// Text ids returned as a reading's unit or message; the cases below pair each one with the input
// that selects it.
constexpr std::uint16_t kDays = 2598;
constexpr std::uint16_t kDay = 2741;
constexpr std::uint16_t kHours = 2742;
constexpr std::uint16_t kHour = 2743;
constexpr std::uint16_t kDliMessage = 3829;
constexpr std::uint16_t kActMessage = 3830;
constexpr std::uint16_t kInitializing = 3833;
constexpr std::uint16_t kCalibrate = 3834;
constexpr std::uint16_t kExchange = 3835;

TEST(DliActReading, FollowsTheIndicatorRules) {
    struct Case {
        const char* name;
        std::uint8_t indicator;
        bool sensor;
        float hours;
        float dli;
        float act;
        const char* value;
        std::uint16_t unit;
        bool left;
        std::uint16_t message;
    };
    const float nan = std::nanf("");
    // Without a counted sensor the value is "----" in days, with the indicator's own message.
    // Under 24 hours the value is 24 minus the hours: 0.5 shows "0" hours and 1 shows "1" hour,
    // with left set and the initializing message. A DLI of 0 or NaN gives the exchange message for
    // either indicator, with no text and unit 0. An ACT of 0 or NaN gives the calibrate message.
    // 1.4 shows "1" day and 12.6 shows "13", so values round to the nearest whole number. 1e30
    // shows "----" with unit 0.
    const Case cases[] = {
        {"no sensor, DLI", UI_DLI_ACT_DLI, false, 100, 5, 5, "----", kDays, false, kDliMessage},
        {"no sensor, ACT", UI_DLI_ACT_ACT, false, 100, 5, 5, "----", kDays, false, kActMessage},
        {"23.5 h", UI_DLI_ACT_DLI, true, 23.5F, 5, 5, "0", kHours, true, kInitializing},
        {"23 h", UI_DLI_ACT_ACT, true, 23.0F, 5, 5, "1", kHour, true, kInitializing},
        {"24 h", UI_DLI_ACT_DLI, true, 24.0F, 5, 5, "5", kDays, false, kDliMessage},
        {"DLI 0, DLI", UI_DLI_ACT_DLI, true, 100, 0, 5, "", 0, false, kExchange},
        {"DLI 0, ACT", UI_DLI_ACT_ACT, true, 100, 0, 5, "", 0, false, kExchange},
        {"DLI NaN", UI_DLI_ACT_DLI, true, 100, nan, 5, "", 0, false, kExchange},
        {"ACT 0", UI_DLI_ACT_ACT, true, 100, 5, 0, "", 0, false, kCalibrate},
        {"ACT NaN", UI_DLI_ACT_ACT, true, 100, 5, nan, "", 0, false, kCalibrate},
        {"DLI 1", UI_DLI_ACT_DLI, true, 100, 1.0F, 5, "1", kDay, false, kDliMessage},
        {"DLI 1.4", UI_DLI_ACT_DLI, true, 100, 1.4F, 5, "1", kDay, false, kDliMessage},
        {"DLI 2", UI_DLI_ACT_DLI, true, 100, 2.0F, 5, "2", kDays, false, kDliMessage},
        {"ACT 12.6", UI_DLI_ACT_ACT, true, 100, 2.0F, 12.6F, "13", kDays, false, kActMessage},
        {"DLI 1e30", UI_DLI_ACT_DLI, true, 100, 1e30F, 5, "----", 0, false, kDliMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the reading function directly with each case's inputs, without opening a screen.
        const DliActReading r = UI_DliAct_Reading(c.indicator, c.sensor, c.hours, c.dli, c.act);
        EXPECT_EQ(std::string(r.value), c.value);
        EXPECT_EQ(r.unit, c.unit);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.message, c.message);
    }
}

// Read from the first channel and the sensor block: only a connected digital pH sensor counts.
class DliActRead : public setup_test::SetupScreenFixture {
  protected:
    // Start-up hours stay above 24, and the readings below show 2 for DLI and the singular day for
    // ACT from these three sensor items.
    void SetUp() override {
        SetupScreenFixture::SetUp();
        SetFloat(9, 100.0F);
        SetFloat(59, 2.0F);
        SetFloat(63, 1.0F);
    }
    static void SetFloat(std::uint16_t item, float value) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, item), 0, value);
    }
};

TEST_F(DliActRead, OnlyAConnectedDigitalPhSensorCounts) {
    // Sensor type 0 with the third argument 1 is the digital pH sensor that counts. The steps that
    // follow break one condition at a time, and each falls back to "----".
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    EXPECT_EQ(std::string(UI_DliAct_Read(UI_DLI_ACT_DLI).value), "2");
    EXPECT_EQ(UI_DliAct_Read(UI_DLI_ACT_ACT).unit, kDay);
    Channel(0, 0, 0, CHANNEL_STATE_RUNNING);  // analog
    EXPECT_EQ(std::string(UI_DliAct_Read(UI_DLI_ACT_DLI).value), "----");
    Channel(0, 12, 1, CHANNEL_STATE_RUNNING);  // digital, not pH
    EXPECT_EQ(std::string(UI_DliAct_Read(UI_DLI_ACT_DLI).value), "----");
    Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
    // A digital pH channel still reads "----" in days once its connection state says there is no
    // sensor, like the no-sensor rows of the table.
    APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_NO_SENSOR;
    EXPECT_EQ(std::string(UI_DliAct_Read(UI_DLI_ACT_DLI).value), "----");
    EXPECT_EQ(UI_DliAct_Read(UI_DLI_ACT_DLI).unit, kDays);
}

}  // namespace

namespace {

// The list and the popup on the real UI step: what the popup shows, which key of the list opens
// which indicator, and when the popup closes by itself.
class DliActScreens : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        Channel(0, 0, 1, CHANNEL_STATE_RUNNING);
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 9), 0, 100.0F);
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 59), 0, 2.0F);
        // Item 63 is 0 while the DLI stays 2, so the ACT popup falls under the "ACT 0" rule and
        // shows the calibration message with no value or unit.
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 63), 0, 0.0F);
    }
    static std::string ElementText(std::uint32_t id) {
        return Narrow(UI_Element_FindTemplate(id)->text);
    }
    static std::uint8_t ElementState(std::uint32_t id) {
        return *UI_Element_FindTemplate(id)->state;
    }
    // Each tick is one EVT_TICK posted through the real UI step.
    static void Ticks(int n) {
        for (int k = 0; k < n; ++k) {
            Post({EVT_TICK, 0, 0, 0});
        }
    }
};

TEST_F(DliActScreens, PopupShowsTheReadingOfItsIndicator) {
    Open(SCREEN_DLI_ACT, UI_DLI_ACT_DLI);
    ASSERT_EQ(Top(), SCREEN_DLI_ACT);
    EXPECT_EQ(ElementText(WID_MSG_TITLE), "Dynamic Lifetime Indicator");
    // An rfind at position 0 checks that the text begins with "Ch1".
    EXPECT_EQ(ElementText(WID_MSG_TEXT).rfind("Ch1", 0), 0u) << ElementText(WID_MSG_TEXT);
    EXPECT_NE(ElementText(WID_MSG_TEXT).find("Remaining sensor lifetime"), std::string::npos);
    EXPECT_EQ(ElementText(WID_DLI_ACT_VALUE), "2");
    EXPECT_EQ(ElementText(WID_DLI_ACT_UNIT), "days");
    // The left element stays hidden because 100 start-up hours is past the 24-hour initializing
    // rule.
    EXPECT_EQ(ElementState(WID_DLI_ACT_LEFT), ITEM_STATE_HIDDEN);
    Back();

    // ACT 0 with a positive DLI: no value, no unit.
    Open(SCREEN_DLI_ACT, UI_DLI_ACT_ACT);
    ASSERT_EQ(Top(), SCREEN_DLI_ACT);
    EXPECT_EQ(ElementText(WID_MSG_TITLE), "Adaptive Calibration Timer");
    EXPECT_NE(ElementText(WID_MSG_TEXT).find("calibration required"), std::string::npos);
    EXPECT_EQ(ElementState(WID_DLI_ACT_VALUE), ITEM_STATE_HIDDEN);
    EXPECT_EQ(ElementState(WID_DLI_ACT_UNIT), ITEM_STATE_HIDDEN);
}

TEST_F(DliActScreens, ListKeysOpenTheirIndicatorAndThePopupStays) {
    struct Case {
        std::uint32_t argument;
        std::uint32_t nav_key;
        std::uint32_t info_key;
        const char* title;
    };
    // The argument opens the list, nav_key must be present on it, and info_key is the key tapped
    // to open the popup.
    const Case cases[] = {
        {0, 12354, WID_DLI_ACT_INFO_DLI, "Dynamic Lifetime Indicator"},
        {1, 12353, WID_DLI_ACT_INFO_ACT, "Adaptive Calibration Timer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        Open(SCREEN_DLI_ACT_INFO, c.argument);
        ASSERT_EQ(Top(), SCREEN_DLI_ACT_INFO);
        EXPECT_NE(Find(c.nav_key), nullptr);
        Tap(c.info_key);
        ASSERT_EQ(Top(), SCREEN_DLI_ACT);
        EXPECT_EQ(ElementText(WID_MSG_TITLE), c.title);
        // Forty ticks with the list underneath still leave the popup on top, unlike the
        // home-screen case below.
        Ticks(40);  // over the list the popup does not close by itself
        EXPECT_EQ(Top(), SCREEN_DLI_ACT);
        Tap(ITEM_POPUP_BACK);
        EXPECT_EQ(Top(), SCREEN_DLI_ACT_INFO);
        // Returns to the start-up screen, so the next case opens the list again from there.
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
    }
}

TEST_F(DliActScreens, PopupOverAHomeScreenClosesOnTheThirtiethTick) {
    Open(SCREEN_HOME);
    ASSERT_EQ(Top(), SCREEN_HOME);
    Open(SCREEN_DLI_ACT, UI_DLI_ACT_DLI);
    ASSERT_EQ(Top(), SCREEN_DLI_ACT);
    // One tick short of UI_DLI_ACT_CLOSE_TICKS the popup is still on top; the next tick closes it
    // and uncovers the home screen.
    Ticks(UI_DLI_ACT_CLOSE_TICKS - 1);
    EXPECT_EQ(Top(), SCREEN_DLI_ACT);
    Ticks(1);
    EXPECT_EQ(Top(), SCREEN_HOME);
}

}  // namespace
