// The unit a keyboard shows beside its boxes, by touch: each set-up row that opens a number
// keyboard shows its own unit ("sec" for the relay delays and times, the measurement's unit for
// the limits and spans), with no prefix where its value has none; the relay delay takes no
// number longer than its three digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include "e2e_system.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_param_ph.h"
#include "ui_screen_aout_setup.h"
#include "ui_screen_clean_setup.h"
#include "ui_screen_general_alarm.h"
#include "ui_screen_param_setting.h"
#include "ui_screen_pid_setup.h"
#include "ui_screen_set_points.h"

namespace keyboard_unit_e2e {
namespace {

constexpr int kConfigKey = 4;  // front key of SCREEN_HOME_MENU
// Rows of ConfigMenuItems.
constexpr std::size_t kAnalogOutputsRow = 1;
constexpr std::size_t kSetPointsRow = 2;
constexpr std::size_t kGeneralAlarmRow = 4;
constexpr std::size_t kCleanRow = 6;
constexpr std::size_t kPidRow = 10;

// One touch on the way to the row: an item, and the entry chosen on the list it opens (none: the
// touch alone).
struct Step {
    std::uint32_t item;
    const char16_t* choice;
};

// The screen of a case: a row of the CONFIG menu, then (kNoMenuRow: none) a row of the menu it
// opens, touched at the row's touch area.
constexpr int kNoMenuRow = -1;
using e2e::kFirstMenuRowArea;
constexpr std::size_t kMeasurementRow = 0;  // in ConfigMenuItems: opens the measurement menu
constexpr int kParameterSettingRow = 1;     // in MeasureMenuItems

struct UnitCase {
    const char* what;
    friend void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.what; }
    std::size_t config_row;
    int menu_row;
    std::uint32_t screen;
    Step steps[3];  // up to the first {0, nullptr}
    std::uint32_t field;
    const char16_t* unit;  // empty: a value without a unit
};

// The path to a set point's relay rows: type High, page 2, relay #2.
#define TO_RELAY_ROWS                                    \
    {ITEM_SP_TYPE, u"High"}, {WID_PAGE_DOWN, nullptr}, { \
        ITEM_SP_RELAY, u"#2"                             \
    }

const UnitCase kCases[] = {
    // Set points of the pH measurement: the limits and the hysteresis in pH, the relay's delay
    // in seconds.
    {"SetPointHighLimit",
     kSetPointsRow,
     kNoMenuRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"High"}},
     ITEM_SP_ROW4,
     u"pH"},
    {"SetPointLowLimit",
     kSetPointsRow,
     kNoMenuRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"Low"}},
     ITEM_SP_ROW4,
     u"pH"},
    {"SetPointBetweenUpper",
     kSetPointsRow,
     kNoMenuRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"Between"}},
     ITEM_SP_ROW4,
     u"pH"},
    {"SetPointBetweenLower",
     kSetPointsRow,
     kNoMenuRow,
     SCREEN_SET_POINTS,
     {{ITEM_SP_TYPE, u"Between"}},
     ITEM_SP_ROW5,
     u"pH"},
    {"SetPointRelayDelay",
     kSetPointsRow,
     kNoMenuRow,
     SCREEN_SET_POINTS,
     {TO_RELAY_ROWS},
     ITEM_SP_DELAY,
     u"sec"},
    {"SetPointHysteresis",
     kSetPointsRow,
     kNoMenuRow,
     SCREEN_SET_POINTS,
     {TO_RELAY_ROWS},
     ITEM_SP_HYSTERESIS,
     u"pH"},
    {"GeneralAlarmRelayDelay",
     kGeneralAlarmRow,
     kNoMenuRow,
     SCREEN_GENERAL_ALARM,
     {{WID_GENERAL_ALARM_RELAY, u"#2"}},
     WID_GENERAL_ALARM_DELAY,
     u"sec"},
    {"CleanTime", kCleanRow, kNoMenuRow, SCREEN_CLEAN_SETUP, {}, WID_CLEAN_TIME, u"sec"},
    {"CleanHoldTime",
     kCleanRow,
     kNoMenuRow,
     SCREEN_CLEAN_SETUP,
     {{WID_CLEAN_RELAY, u"#2"}},
     WID_CLEAN_HOLD_TIME,
     u"sec"},
    // Analog outputs: the span in the measurement's unit, the fixed hold value in mA.
    {"AnalogOutputMinValue",
     kAnalogOutputsRow,
     kNoMenuRow,
     SCREEN_AOUT_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_AOUT_ROW2,
     u"pH"},
    {"AnalogOutputMaxValue",
     kAnalogOutputsRow,
     kNoMenuRow,
     SCREEN_AOUT_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_AOUT_ROW3,
     u"pH"},
    {"AnalogOutputFixedValue",
     kAnalogOutputsRow,
     kNoMenuRow,
     SCREEN_AOUT_SETUP,
     {{ITEM_AOUT_HOLD_MODE, u"Fixed Value"}},
     ITEM_AOUT_FIXED,
     u"mA"},
    // The PID controller's relay page: pulse length in seconds, pulse frequency in pulses a
    // minute, gain and the two times without a unit.
    {"PidPulseLength",
     kPidRow,
     kNoMenuRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_PID_ROW_4,
     u"sec"},
    {"PidPulseFrequency",
     kPidRow,
     kNoMenuRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}, {ITEM_PID_ROW_1, u"Relay PF"}},
     ITEM_PID_ROW_4,
     u"p/m"},
    {"PidGain",
     kPidRow,
     kNoMenuRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_PID_ROW_5,
     u""},
    {"PidResetTime",
     kPidRow,
     kNoMenuRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_PID_ROW_6,
     u""},
    {"PidRateTime",
     kPidRow,
     kNoMenuRow,
     SCREEN_PID_SETUP,
     {{WID_PAGE_DOWN, nullptr}},
     ITEM_PID_TD,
     u""},
    // The pH parameter page: the solution temperature coefficient.
    {"PhStc",
     kMeasurementRow,
     kParameterSettingRow,
     SCREEN_PARAM_SETTING,
     {},
     WID_PH_STC,
     u"pH/\u00B0C"},
};

#undef TO_RELAY_ROWS

class KeyboardUnitE2e : public e2e::PhTwoPointE2e,
                        public ::testing::WithParamInterface<UnitCase> {};

TEST_P(KeyboardUnitE2e, KeyboardShowsTheUnitOfItsRow) {
    const UnitCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    RunMs(2000);
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunMs(100);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(c.config_row));
    if (c.menu_row != kNoMenuRow) {
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + c.menu_row)));
        RunMs(100);
    }
    ASSERT_EQ(Top(), c.screen);
    for (const Step& step : c.steps) {
        if (step.item == 0) {
            break;
        }
        ASSERT_TRUE(Touch(step.item));
        if (step.choice != nullptr) {
            ASSERT_TRUE(Choose(step.choice));
        }
        ASSERT_EQ(Top(), c.screen);
    }
    ASSERT_TRUE(Touch(c.field));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(std::u16string(UiVar_keyboard_unit_text), c.unit);
    ASSERT_TRUE(TouchKey(UI_KEYBOARD_BACK_KEY));
    RunMs(200);
    EXPECT_EQ(Top(), c.screen);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyboardUnitE2e, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

// The general alarm's relay delay takes at most three digits (0-999 s): the cursor stops on the
// third box and each further digit replaces the one there, so no number above 999 can be typed
// and what stands in the boxes is stored without a note ("1234" gives 124).
class GeneralAlarmDelayE2e : public e2e::PhTwoPointE2e {
  protected:
    static constexpr int kNoteExitKey = 4;  // front key of the keyboard's note
    static bool NoteShown() {
        std::lock_guard lock(GUI_DisplayLock());
        WidgetHeader* note = UiTopScreen != nullptr
                                 ? UI_Widget_FindById(&UiTopScreen->header, WID_NOTE_POPUP)
                                 : nullptr;
        return note != nullptr && note->enabled != 0;
    }
};

TEST_F(GeneralAlarmDelayE2e, NoNumberAboveThreeDigitsCanBeTyped) {
    struct Typed {
        const char16_t* keys;
        const char16_t* shown;
    };
    const Typed kTyped[] = {{u"99999999", u"999"}, {u"1234", u"124"}, {u"45", u"45"}};
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    RunMs(2000);
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunMs(100);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kGeneralAlarmRow));
    ASSERT_EQ(Top(), SCREEN_GENERAL_ALARM);
    ASSERT_TRUE(Touch(WID_GENERAL_ALARM_RELAY));
    ASSERT_TRUE(Choose(u"#2"));
    for (const Typed& typed : kTyped) {
        SCOPED_TRACE(
            std::string(typed.keys, typed.keys + std::char_traits<char16_t>::length(typed.keys)));
        ASSERT_TRUE(Touch(WID_GENERAL_ALARM_DELAY));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        // The shown delay is deleted first, then the number typed.
        ASSERT_TRUE(TypeOnKeyboard(std::u16string(u"\b\b\b\b") + typed.keys));
        ASSERT_TRUE(KeyboardEnter(200));
        EXPECT_EQ(Top(), SCREEN_GENERAL_ALARM) << "a note or the keyboard is still open";
        EXPECT_EQ(ItemText(WID_GENERAL_ALARM_DELAY), typed.shown);
    }
}

// A sign or a point without a digit is no blank entry and reads as 0: the keyboard takes it where
// 0 lies in the range and the delay becomes 0; with a digit after them the number is checked
// against the range ("-.5": too low, the keyboard stays with its note).
TEST_F(GeneralAlarmDelayE2e, SignOrPointAloneGivesZero) {
    struct Typed {
        const char16_t* keys;
        const char16_t* shown;  // nothing: the note of a value too low, the keyboard stays
    };
    const Typed kTyped[] = {{u"-", u"0"}, {u".", u"0"}, {u"-.", u"0"}, {u"-.5", nullptr}};
    ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
    RunMs(2000);
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    RunMs(100);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kGeneralAlarmRow));
    ASSERT_EQ(Top(), SCREEN_GENERAL_ALARM);
    ASSERT_TRUE(Touch(WID_GENERAL_ALARM_RELAY));
    ASSERT_TRUE(Choose(u"#2"));
    for (const Typed& typed : kTyped) {
        SCOPED_TRACE(
            std::string(typed.keys, typed.keys + std::char_traits<char16_t>::length(typed.keys)));
        // A delay of 45 s first, so that a value not taken shows.
        ASSERT_TRUE(Touch(WID_GENERAL_ALARM_DELAY));
        ASSERT_TRUE(TypeOnKeyboard(u"\b\b\b45"));
        ASSERT_TRUE(KeyboardEnter(200));
        ASSERT_EQ(ItemText(WID_GENERAL_ALARM_DELAY), u"45");
        ASSERT_TRUE(Touch(WID_GENERAL_ALARM_DELAY));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        ASSERT_TRUE(TypeOnKeyboard(typed.keys));
        ASSERT_TRUE(KeyboardEnter(200));
        if (typed.shown == nullptr) {
            EXPECT_EQ(Top(), SCREEN_KEYBOARD);
            EXPECT_TRUE(NoteShown());
            ASSERT_TRUE(FrontKey(kNoteExitKey));
            RunMs(100);
            ASSERT_TRUE(TouchKey(UI_KEYBOARD_BACK_KEY));
            RunMs(200);
            ASSERT_EQ(Top(), SCREEN_GENERAL_ALARM);
            EXPECT_EQ(ItemText(WID_GENERAL_ALARM_DELAY), u"45");
        } else {
            EXPECT_EQ(Top(), SCREEN_GENERAL_ALARM) << "a note or the keyboard is still open";
            EXPECT_EQ(ItemText(WID_GENERAL_ALARM_DELAY), typed.shown);
        }
    }
}

}  // namespace
}  // namespace keyboard_unit_e2e
