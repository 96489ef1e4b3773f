// Display lines and value fields: the refresh's status rules, the formatting of normal, lifetime
// and pH lines, the PID output's line and the held PID keys.
#include "ui_value_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_hold.h"
#include "app_pid.h"
#include "app_screen.h"
#include "app_startup_state.h"
#include "fmt_number.h"
#include "gui_display.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "screen_test.h"
#include "settings_test_support.h"
#include "ui_db_page_ids.h"
#include "ui_main.h"

namespace {

std::u16string Shown(const char16_t* text) {
    return text;
}

class ValueFieldTest : public settings_test::SettingsFixture {
  protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        GUI_Initialize();
        GUI_InitializePools();
        UI_DisplayLine_Initialize();
        UiHomeLines = HomeLineSelection{};
        UiPageReloadRequest = 0;
        APP_HOLD_Initialize(2);
        APP_PID_Initialize();
        *APP_PID_GetSettings() = PidSettings{};
        APP_PID_GetSettings()->source = 0xFF;
        screen_ = GUI_CreateScreen(SCREEN_HOME, 2520, nullptr, nullptr, 0, nullptr, nullptr);
    }
    void TearDown() override {
        for (SoftKeyCell& cell : SoftKeyCells) {
            cell.item = 255;  // the home screen's labels set the shared cells
        }
        *APP_CHANNEL_GetSensorState(0) = ChannelSensorState{};
        GUI_InitializePools();
        SettingsFixture::TearDown();
    }
    static void SetStatus(std::uint8_t channel, std::uint8_t slot, std::uint8_t status) {
        APP_DATA_Set(0x4040000u | slot, channel, &status, sizeof status);
    }
    static void SetValue(std::uint8_t channel, std::uint8_t slot, float value) {
        APP_DATA_Set(0x4000000u | slot, channel, &value, sizeof value);
    }
    static void SetType(std::uint8_t channel, std::uint8_t type) {
        ChannelConfig config{};
        APP_CHANNEL_GetConfig(channel, &config);
        config.sensor_mode = 0;
        config.sensor_type_analog = type;
        ASSERT_EQ(APP_CHANNEL_SetConfig(channel, config), 1);
    }
    // Line n shows entry; a field of slot 0 bound to it.
    ValueFieldWidget* FieldOn(std::uint8_t n, const MeasurementEntry* entry) {
        DisplayLineTable[n].entry = entry;
        UiHomeLines.first_line = n;
        return GUI_CreateValueField(&screen_->header, WID_VALUE_FIELD_1, 0);
    }
    std::lock_guard<GuiDisplayMutex> lock_{GUI_DisplayLock()};
    ScreenWidget* screen_ = nullptr;
};

const ValueFieldTemplate& Vars() {
    return ValueFieldTemplateTable[0];
}

// A status above 3 reads as 3; NaN makes status 3 and shows "----" with the unit's default
// prefix; plus infinity status 1 and "****".
TEST_F(ValueFieldTest, RefreshStatusRulesAndPlaceholders) {
    const std::uint8_t skip = 255;
    SetStatus(0, 1, 4);
    UI_DisplayLine_Refresh(&skip, 1);
    EXPECT_EQ(DisplayLineTable[1].status, 3);

    static const MeasurementEntry kPpm{.unit_code = 1, .second_code = 0, .display = 2};
    ValueFieldWidget* field = FieldOn(0, &kPpm);
    SetStatus(0, 0, 0);
    SetValue(0, 0, std::numeric_limits<float>::quiet_NaN());
    UI_DisplayLine_Refresh(&skip, 0);
    EXPECT_EQ(DisplayLineTable[0].status, FMT_STATUS_INVALID);
    GUI_FormatValueField(&DisplayLineTable[0], field);
    EXPECT_EQ(Shown(Vars().value_text), u"----");
    EXPECT_EQ(*Vars().prefix, UNIT_PREFIX_PPM) << "the default prefix of unit 1";

    SetValue(0, 0, std::numeric_limits<float>::infinity());
    UI_DisplayLine_Refresh(&skip, 0);
    EXPECT_EQ(DisplayLineTable[0].status, FMT_STATUS_OVER);
    GUI_FormatValueField(&DisplayLineTable[0], field);
    EXPECT_EQ(Shown(Vars().value_text), u"****");

    // The line showing the PID output is left alone.
    const std::uint8_t pid_line = 0;
    SetValue(0, 0, 5.0f);
    UI_DisplayLine_Refresh(&pid_line, 0);
    EXPECT_EQ(DisplayLineTable[0].status, FMT_STATUS_OVER);
    UI_DisplayLine_Refresh(&skip, 0);
    EXPECT_EQ(DisplayLineTable[0].status, FMT_STATUS_VALID);
    EXPECT_EQ(Shown(Vars().value_text), u"****") << "formatting is the field's tick";
}

// An uncompensated conductivity line (sensor type 5, configuration byte 8 + slot = 0) shows
// unit 6, "S/cmU"; compensated it shows its own unit 3.
TEST_F(ValueFieldTest, UncompensatedConductivityShowsTheSubstituteUnit) {
    SetType(1, 5);
    static const MeasurementEntry kConductivity{.unit_code = 3, .second_code = 0, .display = 2};
    const std::uint8_t off = 0;
    const std::uint8_t on = 1;
    APP_DATA_Set(0x0010008u + 2, 1, &off, 1);
    SetStatus(1, 2, 0);
    SetValue(1, 2, 0.0012f);
    const std::uint8_t skip = 255;
    UI_DisplayLine_Refresh(&skip, 6);
    DisplayLineTable[6].entry = &kConductivity;
    UiHomeLines.first_line = 4;
    ValueFieldWidget* field = GUI_CreateValueField(&screen_->header, WID_VALUE_FIELD_1, 2);
    EXPECT_EQ(field->kind, VALUE_KIND_UNCOMPENSATED);
    EXPECT_EQ(*Vars().unit, UNIT_CODE_S_PER_CM_UNCOMPENSATED);
    EXPECT_EQ(Shown(Vars().unit_text), u"S/cmU");

    APP_DATA_Set(0x0010008u + 2, 1, &on, 1);
    UI_ValueField_OnTick(field, DisplayLineTable);
    EXPECT_EQ(field->kind, VALUE_KIND_NORMAL);
    EXPECT_EQ(field->change, 1);
    EXPECT_EQ(*Vars().unit, UNIT_CODE_S_PER_CM);
    EXPECT_EQ(Shown(Vars().unit_text), u"S/cm");
}

// Days with the entry's decimals (at most 1): the unit word follows with a space, "day" for
// exactly 1, and without the space once the number takes six characters. The level follows
// the percentage (80 and 90 are the steps) and the bar is 100 minus it.
TEST_F(ValueFieldTest, LifetimeTextLevelAndBar) {
    static const MeasurementEntry kDli{.unit_code = 26, .second_code = 0, .display = 3};
    ValueFieldWidget* field = FieldOn(0, &kDli);
    DisplayLineTable[0].status = 0;
    struct Case {
        float days;
        const char16_t* text;
    };
    for (const Case& c : {Case{45.3f, u"45.3 days"}, Case{1.0f, u"1.0 day"},
                          Case{1000.0f, u"1000.0days"}, Case{12000.0f, u"9999.0days"}}) {
        DisplayLineTable[0].value = c.days;
        GUI_FormatValueField(&DisplayLineTable[0], field);
        EXPECT_EQ(Shown(Vars().value_text), c.text);
        EXPECT_EQ(*Vars().look, 1);
    }
    struct Level {
        float percent;
        std::uint8_t level;
    };
    for (const Level& c : {Level{79, 0}, Level{85, 1}, Level{95, 2}, Level{140, 2}}) {
        DisplayLineTable[0].diagnostic_value = c.percent;
        GUI_FormatValueField(&DisplayLineTable[0], field);
        EXPECT_EQ(*Vars().level, c.level) << c.percent;
        EXPECT_EQ(*Vars().bar, 100 - std::min(c.percent, 100.0f)) << c.percent;
    }
}

// A pH line's note: "@" + configuration value 2 with one decimal below 100, none from 100 on,
// + "C"; empty while configuration value 1 is 0.
TEST_F(ValueFieldTest, PhNoteFollowsTheConfigurationValues) {
    static const MeasurementEntry kPh{.unit_code = 21, .second_code = 0, .display = 2};
    struct Case {
        float value1;
        float value2;
        const char16_t* note;
    };
    for (const Case& c :
         {Case{1.0f, 25.0f, u"@25.0C"}, Case{1.0f, 150.0f, u"@150C"}, Case{0.0f, 25.0f, u""}}) {
        APP_DATA_Set(0x0000001, 0, &c.value1, sizeof c.value1);
        APP_DATA_Set(0x0000002, 0, &c.value2, sizeof c.value2);
        GUI_InitializePools();
        screen_ = GUI_CreateScreen(SCREEN_HOME, 2520, nullptr, nullptr, 0, nullptr, nullptr);
        FieldOn(0, &kPh);
        EXPECT_EQ(Shown(Vars().note), c.note);
    }
}

// A field past the last line is hidden with the hidden mark; unit 0 likewise.
TEST_F(ValueFieldTest, AbsentLineIsHidden) {
    UiHomeLines.first_line = 6;
    GUI_CreateValueField(&screen_->header, WID_VALUE_FIELD_1, 3);
    EXPECT_EQ(*Vars().look, VALUE_FIELD_HIDDEN);
    EXPECT_EQ(*Vars().unit, VALUE_FIELD_HIDDEN);
    EXPECT_EQ(Vars().value_text[0], VALUE_FIELD_HIDDEN_MARK);
}

class PidLineTest : public ValueFieldTest {
  protected:
    void SetUp() override {
        ValueFieldTest::SetUp();
        PidSettings& s = *APP_PID_GetSettings();
        s.source = 4;
        s.display_line = 2;
        s.relay[0] = 0;
        s.relay[1] = 2;
        s.output_type = 0;
        s.mode = 1;
        APP_PID_SetManualValue(0.25f);
    }
};

// Measurement 4 (channel 1), display slot 2, second relay only, manual 0.25: line 5 shows the
// PID entry with -25.0; a new binding first gives the line its own entry back.
TEST_F(PidLineTest, BindPidPointsTheLineAtTheOutputEntry) {
    std::uint8_t skip = 255;
    UI_DisplayLine_BindPid(&skip);
    EXPECT_EQ(skip, 5);
    const DisplayLine& line = DisplayLineTable[5];
    ASSERT_EQ(line.entry, &PidOutputEntry);
    EXPECT_EQ(line.entry->unit_code, UNIT_CODE_PID_OUTPUT_1);
    EXPECT_EQ(line.entry->second_code, 3u);
    EXPECT_EQ(line.entry->display, 1);
    EXPECT_EQ(line.status, 0);
    EXPECT_FLOAT_EQ(line.value, -25.0f);

    APP_PID_GetSettings()->display_line = 3;
    UI_DisplayLine_BindPid(&skip);
    EXPECT_EQ(skip, 6);
    EXPECT_EQ(DisplayLineTable[5].entry, APP_SETTINGS_GetActiveMeasurement(1, 1));
    EXPECT_EQ(DisplayLineTable[6].entry, &PidOutputEntry);

    // No output assigned: nothing is bound and *skip stays.
    APP_PID_GetSettings()->relay[1] = 0;
    skip = 255;
    UI_DisplayLine_BindPid(&skip);
    EXPECT_EQ(skip, 255);
    EXPECT_EQ(DisplayLineTable[6].entry, APP_SETTINGS_GetActiveMeasurement(1, 2));
}

// A held key: press, then repeats. The output moves on the press, the first repeat and every
// fifth repeat after it; 0.2 % steps, 2 % from the 47th event, 10 % from the 72nd; it stops at
// 100 and after 200 events nothing changes.
TEST_F(PidLineTest, HeldKeyStepsAndSpeeds) {
    APP_PID_GetSettings()->relay[0] = 1;
    APP_PID_GetSettings()->relay[1] = 0;
    APP_PID_SetManualValue(0.0f);
    float before = 0.0f;
    for (int event = 1; event <= 230; ++event) {
        UI_Pid_ManualAdjust(0, event == 1 ? UI_PHASE_PRESS : UI_PHASE_REPEAT, nullptr);
        const float now = APP_PID_GetManualValue() * 100.0f;
        const float moved = now - before;
        before = now;
        const bool moves = event == 1 || (event >= 2 && (event - 2) % 5 == 0);
        const float step = event >= 72 ? 10.0f : event >= 47 ? 2.0f : 0.2f;
        SCOPED_TRACE(event);
        if (now >= 100.0f && moved < step - 1e-3f) {
            EXPECT_FLOAT_EQ(now, 100.0f);
            continue;
        }
        EXPECT_NEAR(moved, moves ? step : 0.0f, 1e-3f);
    }
    EXPECT_EQ(UI_Pid_GetAdjustCounters().count, 200);
    UI_Pid_ManualAdjust(0, UI_PHASE_SHORT_RELEASE, nullptr);
    EXPECT_EQ(UI_Pid_GetAdjustCounters().count, 0);

    // The down key moves the first output back.
    UI_Pid_ManualAdjust(1, UI_PHASE_PRESS, nullptr);
    EXPECT_NEAR(APP_PID_GetManualValue(), 0.998f, 1e-5f);
    UI_Pid_ManualAdjust(1, UI_PHASE_SHORT_RELEASE, nullptr);
}

// While any hold category holds the controller's channel the keys change nothing.
TEST_F(PidLineTest, HoldOfTheControllersChannelBlocksTheKeys) {
    APP_PID_SetManualValue(0.5f);
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x02), 0);
    UI_Pid_ManualAdjust(0, UI_PHASE_PRESS, nullptr);
    EXPECT_FLOAT_EQ(APP_PID_GetManualValue(), 0.5f);
    EXPECT_EQ(UI_Pid_GetAdjustCounters().count, 0);

    APP_HOLD_Initialize(2);
    ASSERT_EQ(APP_HOLD_Set(HOLD_MANUAL, 0x01), 0) << "the other channel";
    UI_Pid_ManualAdjust(1, UI_PHASE_PRESS, nullptr);
    EXPECT_NEAR(APP_PID_GetManualValue(), 0.502f, 1e-5f) << "second output: down moves it out";
    UI_Pid_ManualAdjust(1, UI_PHASE_SHORT_RELEASE, nullptr);
}

// Both outputs: crossing zero switches the side and the sign of the shown value.
TEST(PidManualStep, BothOutputsCrossZero) {
    APP_PID_Initialize();
    struct Case {
        float value;
        std::uint8_t side;
        std::uint8_t direction;
        float step;
        float shown;
        std::uint8_t new_side;
    };
    const Case cases[] = {
        {0.1f, 1, 1, 0.2f, -0.1f, 2},  // side 1, down through zero
        {0.2f, 1, 1, 0.2f, 0.0f, 0},   // exactly zero
        {5.0f, 1, 0, 2.0f, 7.0f, 1},   // up
        {-0.1f, 2, 0, 0.2f, 0.1f, 1},  // side 2, its down (direction 0) through zero
        {-99.0f, 2, 1, 10.0f, -100.0f, 2},
    };
    for (const Case& c : cases) {
        float value = c.value;
        std::uint8_t side = c.side;
        UI_Pid_ApplyManualStep(0, 2, &side, c.direction, c.step, &value);
        EXPECT_NEAR(value, c.shown, 1e-5f) << c.value;
        EXPECT_EQ(side, c.new_side) << c.value;
        EXPECT_EQ(APP_PID_GetRecord()->output_side, c.new_side);
    }
}

// The four looks on one page: a normal line (kind 0), an uncompensated conductivity line (kind
// 2), a polarisation countdown (kind 6) and a lifetime line; then a placeholder.
TEST_F(ValueFieldTest, LooksOnThePage) {
    static const MeasurementEntry kPpm{.unit_code = 1, .second_code = 0, .display = 2};
    static const MeasurementEntry kConductivity{.unit_code = 3, .second_code = 0, .display = 2};
    static const MeasurementEntry kDli{.unit_code = 26, .second_code = 0, .display = 1};
    SetType(0, 0);
    SetType(1, 5);
    const std::uint8_t off = 0;
    APP_DATA_Set(0x0010008u + 1, 1, &off, 1);
    DisplayLineTable[0].entry = &kPpm;
    DisplayLineTable[0].status = 0;
    DisplayLineTable[0].value = 4.25f;
    DisplayLineTable[5].entry = &kConductivity;
    DisplayLineTable[5].status = 0;
    DisplayLineTable[5].value = 0.0012f;
    DisplayLineTable[2].entry = &kPpm;
    DisplayLineTable[3].entry = &kDli;
    DisplayLineTable[3].status = 0;
    DisplayLineTable[3].value = 45.3f;
    DisplayLineTable[3].diagnostic_value = 85.0f;
    DisplayLine* order[4] = {&DisplayLineTable[0], &DisplayLineTable[5], &DisplayLineTable[2],
                             &DisplayLineTable[3]};
    DisplayLine* const* limit = &order[3];
    std::uint16_t minutes = 12;
    for (std::uint8_t k = 0; k < 4; ++k) {
        auto* field = GUI_CreateValueField(&screen_->header, WID_VALUE_FIELD_1 + k, k);
        if (k == 2) {
            APP_CHANNEL_GetSensorState(0)->startup_flag = CHANNEL_STARTUP_POLARISING_1;
            APP_DATA_Set(0x102000A, 0, &minutes, sizeof minutes);
        }
        UI_ValueField_Bind(field, order, limit, 1);
        if (k == 2) {
            EXPECT_EQ(field->kind, VALUE_KIND_POLARISING);
            APP_CHANNEL_GetSensorState(0)->startup_flag = 0;
        }
    }
    EXPECT_EQ(Shown(ValueFieldTemplateTable[2].value_text), u"12");
    GUI_LoadPage(PAGE_ID_VALUE_FIELDS, GUI_FOCUS_NONE);
    test_support::ExpectFrame("value_fields_kinds");

    DisplayLineTable[0].status = 3;
    GUI_FormatValueField(&DisplayLineTable[0], reinterpret_cast<ValueFieldWidget*>(
                                                   UI_Widget_FindById(&screen_->header, 4121)));
    GUI_LoadPage(PAGE_ID_VALUE_FIELDS, GUI_FOCUS_NONE);
    test_support::ExpectFrame("value_fields_placeholder");
}

// The start-up state the value field shows is the one the channel's start-up keeps (the ozone
// sensor's polarisation and initialisation with its 300 s countdown).
TEST_F(ValueFieldTest, StartUpStateComesFromTheChannelStartUp) {
    static const MeasurementEntry kPpm{.unit_code = 1, .second_code = 0, .display = 2};
    SetType(0, 0);
    DisplayLineTable[0].entry = &kPpm;
    DisplayLineTable[0].status = 0;
    DisplayLineTable[0].value = 4.25f;
    DisplayLine* order[1] = {&DisplayLineTable[0]};
    const std::uint16_t minutes = 12;
    APP_DATA_Set(0x102000A, 0, &minutes, sizeof minutes);
    struct Case {
        const char* name;
        std::uint8_t flag;
        std::uint32_t countdown;
        std::uint8_t kind;
        const char16_t* text;  // null: not checked
    };
    const Case cases[] = {
        {"polarising", 3, 0, VALUE_KIND_POLARISING, u"12"},
        {"polarising, second state", 4, 0, VALUE_KIND_POLARISING, u"12"},
        {"initialising", 5, 120, VALUE_KIND_INITIALISING, u"120"},
        {"initialising, full countdown", 5, 300, VALUE_KIND_INITIALISING, u"300"},
        {"idle", 0, 0, VALUE_KIND_NORMAL, nullptr},
    };
    ChannelSensorState& startup = *APP_CHANNEL_GetSensorState(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startup.startup_flag = c.flag;
        startup.ozone_countdown = c.countdown;
        GUI_InitializePools();
        screen_ = GUI_CreateScreen(SCREEN_HOME, 2520, nullptr, nullptr, 0, nullptr, nullptr);
        auto* field = GUI_CreateValueField(&screen_->header, WID_VALUE_FIELD_1, 0);
        UI_ValueField_Bind(field, order, &order[0], 1);
        EXPECT_EQ(field->kind, c.kind);
        if (c.text != nullptr) {
            EXPECT_EQ(Shown(ValueFieldTemplateTable[0].value_text), c.text);
        }
    }
    startup = ChannelSensorState{};
}

TEST(OpticalO2Mode, LowBitsOfTheVariant) {
    // Without a connected sensor the channel's record is the empty one: bits 0 give 2.
    EXPECT_EQ(UI_Channel_OpticalO2Mode(0), 2);
}

}  // namespace
