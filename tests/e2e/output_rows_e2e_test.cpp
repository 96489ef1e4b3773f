// Rows of the output set-up screens and the service tests that move the instrument's outputs, by
// touch, each checked on what the outputs then do: the set point's polarity and out-of-range
// choice (the set point's relay), the decades of a logarithmic analog output (the current it
// drives), the sensor alarm's hold relay with its delay (the relay a manual hold switches, after
// the delay), the relay test's relays (the relay words the front end shows), and the login's
// Cancel (the measurement screen answers beneath, nobody logged in).
//
// The simulated instrument has one channel: the channel lists of Maintenance and of the sensor
// alarm set-up have one entry and do not open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

#include "app_aout.h"
#include "app_data.h"
#include "app_relay.h"
#include "app_setpoint.h"
#include "app_settings_users.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_login.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_access.h"
#include "ui_screen_aout_setup.h"
#include "ui_screen_maintenance.h"
#include "ui_screen_output_test.h"
#include "ui_screen_sensor_alarm.h"
#include "ui_screen_service.h"
#include "ui_screen_set_points.h"
#include "ui_screen_trend.h"

namespace output_rows_e2e {
namespace {

constexpr std::size_t kAnalogOutputsRow = 1;  // in ConfigMenuItems
constexpr std::size_t kSetPointsRow = 2;
constexpr std::size_t kSensorAlarmRow = 5;
constexpr std::size_t kServiceRow = 11;
constexpr int kCalKey = 3;  // front keys of SCREEN_HOME_MENU
constexpr int kConfigKey = 4;
constexpr std::uint32_t kHomeKey = 12353;  // navigation item of the set-up screens
constexpr std::uint32_t kPopupBackKey = 12506;
constexpr std::uint8_t kSetPointRelay = 3;      // the first set point's factory relay
constexpr std::size_t kMaintenanceRow = 5;      // in CalMenuItems
constexpr std::uint16_t kMenuFirstRowArea = 6;  // of a paged menu's rows (6-10)
constexpr std::uint16_t kMenuPagerDownArea = 11;
constexpr char16_t kCelsius[] = u"\u00b0C";
constexpr std::uint8_t kCelsiusSlot = 1;  // measurement 2 of the pH sensor's channel: degC

// The extended pH sensor in the pH 7.00 buffer at 25 degC (without a calibration in use it has
// no pH; its temperature is what the outputs here follow).
class OutputRowsE2e : public e2e::PhTwoPointWizardE2e {
  protected:
    // As in a new process: the relays without owners' conditions, holds or states (their
    // records live for the program, and a start leaves them as the last test left them).
    void SetUp() override {
        PhTwoPointWizardE2e::SetUp();
        RelayRecord* records = APP_RELAY_GetRecords();
        for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
            RelayRecord& record = records[relay - 1];
            record.hold_count = 0;
            record.state = 0;
            record.saved_state = 0;
            record.conditions = 0;
            APP_RELAY_SetWord(relay, 0);
        }
    }
    void TearDown() override {
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_LoginThrottle_Succeeded();
        PhTwoPointWizardE2e::TearDown();
    }
    void StartMeasuring() {
        ASSERT_NO_FATAL_FAILURE(StartInBuffer7());
        RunMs(2000);
        ASSERT_EQ(Top(), SCREEN_HOME);
        ASSERT_NEAR(MeasuredCelsius(), 25.0F, 0.05F);
    }
    // From the measurement screen, its menu screen or the CONFIG menu (which keeps the page it
    // was left on: left through the menu screen, it opens on its first page again): the row
    // (ConfigMenuItems).
    void OpenConfigRow(std::size_t row, std::uint32_t screen) {
        if (Top() == SCREEN_CONFIG_MENU) {
            ASSERT_NO_FATAL_FAILURE(BackHome());
        }
        if (Top() == SCREEN_HOME) {
            ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        }
        if (Top() == SCREEN_HOME_MENU) {
            ASSERT_TRUE(FrontKey(kConfigKey));
            RunMs(100);
        }
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(row));
        ASSERT_EQ(Top(), screen);
    }
    // Set point 1 on the channel's measurement, type High (page 1 of Set Points).
    void ChooseHighSetPointOn(const char16_t* measurement) {
        ASSERT_EQ(ItemText(ITEM_SP_SETPOINT), u"#1");
        ASSERT_TRUE(Touch(ITEM_SP_MEASUREMENT));
        ASSERT_TRUE(Choose(measurement));
        ASSERT_TRUE(Touch(ITEM_SP_TYPE));
        ASSERT_TRUE(Choose(u"High"));
    }
    static bool ListOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        const auto* list = UiTopScreen != nullptr
                               ? reinterpret_cast<const DropDownWidget*>(
                                     UI_Widget_FindById(&UiTopScreen->header, WID_DROPDOWN))
                               : nullptr;
        return list != nullptr && list->target != 0;
    }
    // The back key, then the save question answered; the CONFIG menu again.
    void Leave(bool save) {
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(save ? ITEM_YES : ITEM_NO));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 500))
            << "the save waits";
    }
    // From the CONFIG menu to the menu screen over the measurement screen.
    void BackHome() {
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_TRUE(TouchKey(kHomeKey));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME_MENU; }, 50));
    }
    // Touches the row of the open CAL menu that holds record of CalMenuItems (five rows a page,
    // touch areas 6-10, the pager's lower key 11).
    void TouchCalRow(std::size_t record) {
        ASSERT_NE(CalMenuItems[record].visible & 0xFF, 0U) << "the row is hidden";
        std::size_t shown = 0;
        for (std::size_t k = 0; k < record; ++k) {
            shown += (CalMenuItems[k].visible & 0xFF) != 0 ? 1 : 0;
        }
        for (std::size_t page = 0; page < shown / 5; ++page) {
            ASSERT_TRUE(TouchAt(kMenuPagerDownArea));
        }
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kMenuFirstRowArea + shown % 5)));
        RunMs(100);
    }
    // The measured temperature (measurement 2 of channel 1), degC.
    static float MeasuredCelsius() {
        float value = 0.0F;
        APP_DATA_Get(MEA_ITEM_VALUE | kCelsiusSlot, 0, &value, sizeof value);
        return value;
    }
};

// ---- Set points ---------------------------------------------------------------------------------

struct PolarityCase {
    const char* what;
    const char16_t* measurement;  // the set point's: degC measures 25, pH has no valid value
    const char16_t* high_limit;   // typed; the set point of type High is active above it
    const char16_t* out_range;    // chosen on page 2
    const char16_t* polarity;
    std::uint32_t word;  // relay 3's word afterwards
};

class SetPointPolarityE2e : public OutputRowsE2e,
                            public ::testing::WithParamInterface<PolarityCase> {};

// Set point 1 on a measurement, type High with its limit typed, out of range and the polarity of
// relay 3 ("#3", its factory relay) chosen: saved, relay 3's word follows the set point (its limit
// crossed, or with "Yes" a value out of range) through the polarity, after the relay's delay of
// 10 s; the second page shows both choices again.
TEST_P(SetPointPolarityE2e, RelayFollowsTheSetPointThroughTheChosenPolarity) {
    const PolarityCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_NO_FATAL_FAILURE(ChooseHighSetPointOn(c.measurement));
    ASSERT_TRUE(Touch(ITEM_SP_ROW4));
    ASSERT_TRUE(TypeNumber(std::u16string(8, u'\b') + c.high_limit));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_SET_POINTS);
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    ASSERT_EQ(ItemText(ITEM_SP_RELAY), u"#3");
    EXPECT_EQ(ItemText(ITEM_SP_OUT_RANGE), u"No");
    EXPECT_EQ(ItemText(ITEM_SP_POLARITY), u"Normal");
    ASSERT_TRUE(Touch(ITEM_SP_OUT_RANGE));
    ASSERT_TRUE(Choose(c.out_range));
    EXPECT_EQ(ItemText(ITEM_SP_OUT_RANGE), c.out_range);
    ASSERT_TRUE(Touch(ITEM_SP_POLARITY));
    ASSERT_TRUE(Choose(c.polarity));
    EXPECT_EQ(ItemText(ITEM_SP_POLARITY), c.polarity);
    ASSERT_NO_FATAL_FAILURE(Leave(true));

    EXPECT_EQ(APP_SETPOINT_GetConfig(0)->out_of_range,
              std::u16string(c.out_range) == u"Yes" ? 1 : 0);
    EXPECT_EQ(APP_RELAY_GetConfig(kSetPointRelay)->inverted,
              std::u16string(c.polarity) == u"Inverted" ? 1 : 0);
    // Relay 3 switches on 10 s (its factory delay) after the request.
    RunMs(12000);
    EXPECT_EQ(APP_RELAY_GetWord(kSetPointRelay), c.word) << MeasuredCelsius() << " degC";

    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    EXPECT_EQ(ItemText(ITEM_SP_OUT_RANGE), c.out_range);
    EXPECT_EQ(ItemText(ITEM_SP_POLARITY), c.polarity);
}

INSTANTIATE_TEST_SUITE_P(
    Polarities, SetPointPolarityE2e,
    ::testing::Values(PolarityCase{"NormalCrossed", kCelsius, u"20", u"Yes", u"Normal", 1},
                      PolarityCase{"InvertedCrossed", kCelsius, u"20", u"Yes", u"Inverted", 0},
                      PolarityCase{"NormalNotCrossed", kCelsius, u"30", u"Yes", u"Normal", 0},
                      PolarityCase{"InvertedNotCrossed", kCelsius, u"30", u"Yes", u"Inverted", 1},
                      PolarityCase{"InvalidValueOutOfRangeYes", u"pH", u"5", u"Yes", u"Normal", 1},
                      PolarityCase{"InvalidValueOutOfRangeNo", u"pH", u"5", u"No", u"Normal", 0},
                      PolarityCase{"InvalidValueOutOfRangeYesInverted", u"pH", u"5", u"Yes",
                                   u"Inverted", 0}),
    [](const auto& param_info) { return std::string(param_info.param.what); });

// "No" on the save question: the out-of-range choice and the polarity stay as stored, the relay
// as it was, and the second page shows the stored choices again.
TEST_F(OutputRowsE2e, SetPointOutOfRangeAndPolarityDiscarded) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const std::uint8_t out_of_range = APP_SETPOINT_GetConfig(0)->out_of_range;
    const std::uint8_t inverted = APP_RELAY_GetConfig(kSetPointRelay)->inverted;
    const std::uint32_t word = APP_RELAY_GetWord(kSetPointRelay);
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_NO_FATAL_FAILURE(ChooseHighSetPointOn(kCelsius));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    ASSERT_TRUE(Touch(ITEM_SP_OUT_RANGE));
    ASSERT_TRUE(Choose(u"Yes"));
    ASSERT_TRUE(Touch(ITEM_SP_POLARITY));
    ASSERT_TRUE(Choose(u"Inverted"));
    ASSERT_NO_FATAL_FAILURE(Leave(false));

    EXPECT_EQ(APP_SETPOINT_GetConfig(0)->out_of_range, out_of_range);
    EXPECT_EQ(APP_RELAY_GetConfig(kSetPointRelay)->inverted, inverted);
    RunMs(12000);
    EXPECT_EQ(APP_RELAY_GetWord(kSetPointRelay), word);
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSetPointsRow, SCREEN_SET_POINTS));
    ASSERT_NO_FATAL_FAILURE(ChooseHighSetPointOn(kCelsius));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    EXPECT_EQ(ItemText(ITEM_SP_OUT_RANGE), out_of_range != 0 ? u"Yes" : u"No");
    EXPECT_EQ(ItemText(ITEM_SP_POLARITY), inverted != 0 ? u"Inverted" : u"Normal");
}

// ---- Analog outputs: decades of a logarithmic output
// ----------------------------------------------

class AoutDecadesE2e : public OutputRowsE2e, public ::testing::WithParamInterface<int> {};

// Output 1 on the measured temperature (its span 0-100 degC, 4-20 mA) made "Logarithmic" on page 2
// with the decades chosen: saved, the output drives 20 mA + log10(t / 100 degC) / decades x 16 mA,
// and the page shows the decades again.
TEST_P(AoutDecadesE2e, LogarithmicOutputSpansTheChosenDecades) {
    const int decades = GetParam();
    const std::u16string text(1, static_cast<char16_t>(u'0' + decades));
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kAnalogOutputsRow, SCREEN_AOUT_SETUP));
    ASSERT_EQ(ItemText(ITEM_AOUT_OUTPUT), u"#1");
    ASSERT_TRUE(Touch(ITEM_AOUT_MEASUREMENT));
    ASSERT_TRUE(Choose(u"\u00b0C"));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    ASSERT_TRUE(Touch(ITEM_AOUT_TYPE));
    ASSERT_TRUE(Choose(u"Logarithmic"));
    ASSERT_TRUE(Touchable(ITEM_AOUT_ROW3));
    ASSERT_TRUE(Touch(ITEM_AOUT_ROW3));
    ASSERT_TRUE(Choose(text));
    EXPECT_EQ(ItemText(ITEM_AOUT_ROW3), text);
    ASSERT_NO_FATAL_FAILURE(Leave(true));

    const AoutConfig* config = APP_AOUT_GetConfig(0);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->range_type, AOUT_RANGE_LOGARITHMIC);
    EXPECT_EQ(config->decades, decades - 1);
    RunMs(2000);
    EXPECT_FLOAT_EQ(config->max, 100.0F);
    const float celsius = MeasuredCelsius();
    const float expected =
        20.0F + std::log10(celsius / config->max) / static_cast<float>(decades) * 16.0F;
    EXPECT_NEAR(APP_AOUT_GetCurrent(0), expected, 0.05F) << celsius << " degC";

    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kAnalogOutputsRow, SCREEN_AOUT_SETUP));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    EXPECT_EQ(ItemText(ITEM_AOUT_TYPE), u"Logarithmic");
    EXPECT_EQ(ItemText(ITEM_AOUT_ROW3), text);
}

INSTANTIATE_TEST_SUITE_P(Decades, AoutDecadesE2e, ::testing::Values(1, 2, 3, 4));

// "No": the output stays linear and drives what it drove.
TEST_F(OutputRowsE2e, AoutDecadesDiscarded) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    RunMs(1000);
    const float before = APP_AOUT_GetCurrent(0);
    const AoutConfig stored = *APP_AOUT_GetConfig(0);
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kAnalogOutputsRow, SCREEN_AOUT_SETUP));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    ASSERT_TRUE(Touch(ITEM_AOUT_TYPE));
    ASSERT_TRUE(Choose(u"Logarithmic"));
    ASSERT_TRUE(Touch(ITEM_AOUT_ROW3));
    ASSERT_TRUE(Choose(u"4"));
    ASSERT_NO_FATAL_FAILURE(Leave(false));

    EXPECT_EQ(APP_AOUT_GetConfig(0)->range_type, stored.range_type);
    EXPECT_EQ(APP_AOUT_GetConfig(0)->decades, stored.decades);
    RunMs(2000);
    EXPECT_NEAR(APP_AOUT_GetCurrent(0), before, 0.05F);
}

// ---- Analog outputs: the range relay of an Auto Range output ------------------------------------

// Output 1 on the measured temperature (its span 0-100 degC) made "Auto Range" on page 2: the first
// range's end typed as 20, the second range's as 100, and the Relay row opened and "#4" chosen.
// Saved: at 25 degC the value is past the first range, so the output drives the second range,
// 4 + 16 x 25 / 100 mA, and relay 4 switches on after its delay of 10 s; the page shows the relay
// again.
TEST_F(OutputRowsE2e, AutoRangeRelayRowChoosesTheRangeRelay) {
    constexpr std::uint8_t kRangeRelay = 4;
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_EQ(APP_RELAY_GetWord(kRangeRelay), 0U);
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kAnalogOutputsRow, SCREEN_AOUT_SETUP));
    ASSERT_EQ(ItemText(ITEM_AOUT_OUTPUT), u"#1");
    ASSERT_TRUE(Touch(ITEM_AOUT_MEASUREMENT));
    ASSERT_TRUE(Choose(kCelsius));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    ASSERT_TRUE(Touch(ITEM_AOUT_TYPE));
    ASSERT_TRUE(Choose(u"Auto Range"));
    const struct {
        std::uint32_t row;
        const char16_t* typed;
    } typed_rows[] = {{ITEM_AOUT_ROW3, u"20"}, {ITEM_AOUT_ROW4, u"100"}};
    for (const auto& typed : typed_rows) {
        ASSERT_TRUE(Touchable(typed.row));
        ASSERT_TRUE(Touch(typed.row));
        ASSERT_TRUE(TypeNumber(std::u16string(8, u'\b') + typed.typed));
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_AOUT_SETUP);
    }
    ASSERT_TRUE(Touchable(ITEM_AOUT_ROW5));
    EXPECT_EQ(ItemText(ITEM_AOUT_ROW5), u"None");
    ASSERT_TRUE(Touch(ITEM_AOUT_ROW5));
    ASSERT_TRUE(ListOpen()) << "the Relay row opened no list";
    ASSERT_TRUE(Choose(u"#4"));
    EXPECT_EQ(ItemText(ITEM_AOUT_ROW5), u"#4");
    ASSERT_NO_FATAL_FAILURE(Leave(true));

    const AoutConfig* config = APP_AOUT_GetConfig(0);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->range_type, AOUT_RANGE_TWO_RANGES);
    EXPECT_FLOAT_EQ(config->min, 0.0F);
    EXPECT_FLOAT_EQ(config->max, 20.0F);
    EXPECT_FLOAT_EQ(config->max1, 100.0F);
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_AOUT), kRangeRelay);
    RunMs(12000);
    const float celsius = MeasuredCelsius();
    ASSERT_GT(celsius, 20.0F);
    EXPECT_NEAR(APP_AOUT_GetCurrent(0), 4.0F + 16.0F * celsius / 100.0F, 0.05F);
    EXPECT_EQ(APP_RELAY_GetWord(kRangeRelay), 1U) << "the range relay is off";

    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kAnalogOutputsRow, SCREEN_AOUT_SETUP));
    ASSERT_TRUE(Touch(WID_PAGE_DOWN));
    EXPECT_EQ(ItemText(ITEM_AOUT_TYPE), u"Auto Range");
    EXPECT_EQ(ItemText(ITEM_AOUT_ROW5), u"#4");
}

// ---- Sensor alarm: hold relay and its delay; Maintenance: the hold it acts on -------------------

// The channel list has one entry and does not open; the hold relay "#2" with a delay of 5 s typed
// and saved: a manual hold started on Maintenance switches relay 2 on once the 5 s have passed,
// and Stop switches it off.
TEST_F(OutputRowsE2e, HoldRelayDelayIsStoredAndDelaysTheHoldRelay) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSensorAlarmRow, SCREEN_SENSOR_ALARM));
    const std::u16string channel = ItemText(WID_SENSOR_ALARM_CHANNEL);
    ASSERT_TRUE(Touch(WID_SENSOR_ALARM_CHANNEL));
    EXPECT_FALSE(ListOpen()) << "one channel: no list";
    EXPECT_EQ(ItemText(WID_SENSOR_ALARM_CHANNEL), channel);
    EXPECT_FALSE(ItemShown(WID_SENSOR_ALARM_HOLD_DELAY));
    ASSERT_TRUE(Touch(WID_SENSOR_ALARM_HOLD));
    ASSERT_TRUE(Choose(u"#2"));
    EXPECT_EQ(ItemText(WID_SENSOR_ALARM_HOLD), u"#2");
    ASSERT_TRUE(Touchable(WID_SENSOR_ALARM_HOLD_DELAY));
    ASSERT_TRUE(Touch(WID_SENSOR_ALARM_HOLD_DELAY));
    ASSERT_TRUE(TypeNumber(u"\b\b\b5"));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_SENSOR_ALARM);
    EXPECT_EQ(ItemText(WID_SENSOR_ALARM_HOLD_DELAY), u"5");
    ASSERT_NO_FATAL_FAILURE(Leave(true));
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_HOLD), 2);
    EXPECT_EQ(APP_RELAY_GetConfig(2)->delay_s, 5U);

    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSensorAlarmRow, SCREEN_SENSOR_ALARM));
    EXPECT_EQ(ItemText(WID_SENSOR_ALARM_HOLD), u"#2");
    EXPECT_EQ(ItemText(WID_SENSOR_ALARM_HOLD_DELAY), u"5");
    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_CONFIG_MENU; }, 50));

    // CAL > Maintenance: Manual HOLD of the only channel.
    ASSERT_NO_FATAL_FAILURE(BackHome());
    ASSERT_TRUE(FrontKey(kCalKey));
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CAL_MENU);
    ASSERT_NO_FATAL_FAILURE(TouchCalRow(kMaintenanceRow));
    ASSERT_EQ(Top(), SCREEN_MAINTENANCE);
    ASSERT_TRUE(Touch(ITEM_MAINT_CHANNEL));
    EXPECT_FALSE(ListOpen()) << "one channel: no list";
    EXPECT_EQ(ItemText(ITEM_MAINT_HOLD), u"Start");
    ASSERT_EQ(APP_RELAY_GetWord(2), 0U);
    ASSERT_TRUE(Touch(ITEM_MAINT_HOLD));
    EXPECT_EQ(ItemText(ITEM_MAINT_HOLD), u"Stop");
    RunMs(3500);
    EXPECT_EQ(APP_RELAY_GetWord(2), 0U) << "before the delay";
    EXPECT_TRUE(RunUntil([] { return APP_RELAY_GetWord(2) == 1; }, 400)) << "after the delay";
    ASSERT_TRUE(Touch(ITEM_MAINT_HOLD));
    EXPECT_EQ(ItemText(ITEM_MAINT_HOLD), u"Start");
    EXPECT_TRUE(RunUntil([] { return APP_RELAY_GetWord(2) == 0; }, 200));
}

// "No": the hold relay and the relay's delay stay as stored.
TEST_F(OutputRowsE2e, HoldRelayDelayDiscarded) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const std::uint8_t relay = APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_HOLD);
    const std::uint32_t delay = APP_RELAY_GetConfig(2)->delay_s;
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSensorAlarmRow, SCREEN_SENSOR_ALARM));
    ASSERT_TRUE(Touch(WID_SENSOR_ALARM_HOLD));
    ASSERT_TRUE(Choose(u"#2"));
    ASSERT_TRUE(Touch(WID_SENSOR_ALARM_HOLD_DELAY));
    ASSERT_TRUE(TypeNumber(u"\b\b\b7"));
    RunMs(200);
    ASSERT_NO_FATAL_FAILURE(Leave(false));
    EXPECT_EQ(APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_HOLD), relay);
    EXPECT_EQ(APP_RELAY_GetConfig(2)->delay_s, delay);
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kSensorAlarmRow, SCREEN_SENSOR_ALARM));
    EXPECT_EQ(ItemText(WID_SENSOR_ALARM_HOLD), relay == 0 ? u"None" : u"#2");
    EXPECT_FALSE(relay == 0 && ItemShown(WID_SENSOR_ALARM_HOLD_DELAY));
}

// ---- Service: the relay test
// ----------------------------------------------------------------------

// "Set Relay" from the Service menu: each relay's next key switches it on, the row shows "On" and
// the relay's word (the front end's indicator) is 1; the back key restores every relay.
TEST_F(OutputRowsE2e, RelayTestSwitchesEachRelay) {
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    ASSERT_NO_FATAL_FAILURE(OpenConfigRow(kServiceRow, SCREEN_SERVICE));
    ASSERT_TRUE(Touch(WID_SERVICE_TEST));
    ASSERT_TRUE(Choose(u"Set Relay"));
    ASSERT_TRUE(Touch(WID_SERVICE_RUN_TEST));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_RELAY_TEST; }, 50));
    // Relay 1 carries the general alarm, inverted: on while there is no alarm.
    std::uint32_t before[APP_RELAY_COUNT] = {};
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        before[relay - 1] = APP_RELAY_GetWord(relay);
    }
    ASSERT_EQ(before[0], 1U);
    for (std::uint8_t row = 0; row < UI_RELAY_TEST_PAGE; ++row) {
        SCOPED_TRACE(row + 1);
        const std::uint8_t relay = row + 1;
        const bool on = before[row] != 0;
        EXPECT_EQ(ElementText(WID_OUTPUT_TEST_VALUE + row), on ? u"On" : u"Off");
        ASSERT_TRUE(TouchKey(WID_RELAY_TEST_NEXT + 2U * row));
        EXPECT_EQ(ElementText(WID_OUTPUT_TEST_VALUE + row), on ? u"Off" : u"On");
        EXPECT_EQ(APP_RELAY_GetWord(relay), on ? 0U : 1U);
        RunMs(1000);
        EXPECT_EQ(APP_RELAY_GetWord(relay), on ? 0U : 1U) << "the relay driver took it back";
    }
    ASSERT_TRUE(TouchKey(kPopupBackKey));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_SERVICE; }, 50));
    RunMs(500);
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        EXPECT_EQ(APP_RELAY_GetWord(relay), before[relay - 1]) << "relay " << +relay;
    }
}

// ---- Login: Cancel ------------------------------------------------------------------------------

// With the login protection the menu key opens the login; Cancel closes it: nobody is logged in,
// the measurement screen is on top and answers its menu key with the login again.
TEST_F(OutputRowsE2e, LoginCancelLeavesTheMeasurementScreenAnswering) {
    UiLogin = {0, UI_USER_ANONYMOUS};
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    UserTable& live = *APP_SETTINGS_GetUserTable();
    live.header = 2;
    ASSERT_EQ(APP_SETTINGS_SaveUsers(&live), 1);
    ASSERT_EQ(MenuKey(), SCREEN_LOGIN);
    ASSERT_TRUE(Touch(WID_LOGIN_CANCEL));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 50));
    EXPECT_EQ(UiLogin.logged_in, 0);
    EXPECT_EQ(UiLogin.user, UI_USER_ANONYMOUS);
    RunMs(500);
    EXPECT_EQ(Top(), SCREEN_HOME);
    EXPECT_EQ(MenuKey(), SCREEN_LOGIN) << "the measurement screen does not answer";
    ASSERT_TRUE(Touch(WID_LOGIN_CANCEL));
    EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 50));
}

}  // namespace
}  // namespace output_rows_e2e
