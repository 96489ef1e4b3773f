// The event lists of the sensor alarm set-up by sensor type, variant and identification bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui_page.h"
#include "qdx_screen_fixture.h"
#include "ui_sensor_alarm_events.h"

namespace {

using qdx_test::QdxScreenFixture;

class SensorAlarmEvents : public QdxScreenFixture {
  protected:
    // Channel 0 in mode with configured type; the sensor record's identification bytes.
    void Prepare(std::uint8_t mode, std::uint8_t type, std::uint8_t detected,
                 std::initializer_list<std::uint8_t> kind, std::uint8_t reported,
                 std::uint8_t sub_kind, std::uint8_t variant, char model12) {
        // Channel takes the configured type before the mode, so the arguments run in a different
        // order from Prepare's own parameters.
        Channel(0, type, mode, CHANNEL_STATE_RUNNING);
        // The detected type is set apart from the configured type, so a case can give the two
        // different values.
        APP_CHANNEL_GetRuntime(0)->detected_type = detected;
        SensorRecord* sensor = Sensor(0);
        ASSERT_NE(sensor, nullptr);
        // The installation bytes are cleared first, so a short kind list leaves the rest zero. For
        // example {1, 1, 4} leaves the kind word zero, while {1, 1, 4, 0, 1} sets it.
        std::memset(sensor->installation, 0, sizeof sensor->installation);
        // The kind list must not be longer than installation, since std::copy writes it without a
        // bound.
        std::copy(kind.begin(), kind.end(), sensor->installation);
        sensor->sensor_type = reported;
        sensor->sub_kind = sub_kind;
        sensor->variant[0] = variant;
        // The model is cleared, then its first 11 characters are set to 'X' and the twelfth to
        // model12. Only that character differs between cases, as with 'g' in "O2 gas model".
        std::memset(sensor->model, 0, sizeof sensor->model);
        std::memset(sensor->model, 'X', 11);
        sensor->model[11] = model12;
    }
    // BitOf searches only the first count entries of the selected list. It returns the bit of the
    // first matching code, or -1 when the code is not offered.
    static int BitOf(std::uint8_t code) {
        for (std::uint8_t k = 0; k < UiSensorAlarmEvents.count; ++k) {
            if (UiSensorAlarmEvents.codes[k] == code) {
                return UiSensorAlarmEvents.bits[k];
            }
        }
        return -1;
    }
};

TEST_F(SensorAlarmEvents, ListByTypeAndIdentification) {
    struct Pair {
        std::uint8_t code;
        int bit;  // -1: not offered
    };
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t type;
        std::uint8_t detected;
        std::initializer_list<std::uint8_t> kind;  // kind bytes 1-3, then the kind word
        std::uint8_t reported;
        std::uint8_t sub_kind;
        std::uint8_t variant;
        char model12;
        // The expected number of events in the selected list. With 0, as for "digital 4", every
        // probe must return -1.
        std::uint8_t count;
        // The two probes check one code each against its expected bit. -1 checks that the code is
        // absent.
        Pair a;
        Pair b;
    };
    // Rows that differ in a single input show which input picks the list. "pH 1/1/4 word 1" and
    // "word 0" differ only in the kind word, and the count changes from 11 to 8.
    const Case cases[] = {
        {"pH 2/1/4", 1, 0, 0, {2, 1, 4}, 0, 0, 0, 'X', 13, {91, 37}, {95, 41}},
        {"pH 2/1/1", 1, 0, 0, {2, 1, 1}, 0, 0, 0, 'X', 13, {93, 39}, {10, 0}},
        {"pH 1/1/4 word 1", 1, 0, 0, {1, 1, 4, 0, 1}, 0, 0, 0, 'X', 11, {94, 40}, {95, -1}},
        {"pH 1/1/4 reported 3", 1, 0, 0, {1, 1, 4, 0, 1}, 3, 0, 0, 'X', 8, {91, -1}, {16, 6}},
        {"pH 1/1/4 word 0", 1, 0, 0, {1, 1, 4}, 0, 0, 0, 'X', 8, {91, -1}, {18, 8}},
        {"O2 detected 15", 1, 1, 15, {}, 15, 0, 0, 'X', 8, {24, 11}, {15, 5}},
        {"O2 gas model", 1, 2, 2, {}, 2, 0, 0, 'g', 8, {24, 11}, {16, 6}},
        {"O2 plain", 1, 1, 1, {}, 1, 0, 0, 'X', 7, {24, -1}, {15, 5}},
        {"cond", 1, 6, 6, {}, 6, 0, 0, 'X', 6, {25, 12}, {20, 10}},
        {"opt O2 autoclave", 1, 12, 12, {}, 12, 0, 4, 'X', 9, {16, 6}, {28, 15}},
        {"opt O2 sub-kind 19", 1, 12, 12, {}, 12, 19, 4, 'X', 6, {11, -1}, {40, 16}},
        {"opt O2 plain", 1, 12, 12, {}, 12, 0, 3, 'X', 8, {16, -1}, {28, 15}},
        {"O3", 1, 13, 13, {}, 13, 0, 0, 'X', 5, {49, 17}, {10, 0}},
        {"pH/pNa", 1, 14, 14, {}, 14, 0, 0, 'X', 8, {17, 7}, {18, -1}},
        {"CO2", 1, 16, 16, {}, 16, 0, 0, 'X', 7, {15, 5}, {65, -1}},
        {"CO2 hi", 1, 17, 17, {}, 17, 0, 0, 'X', 11, {28, 28}, {69, 23}},
        {"TDL", 1, 21, 21, {}, 21, 0, 0, 'X', 3, {15, 5}, {14, -1}},
        {"digital 4", 1, 4, 4, {}, 4, 0, 0, 'X', 0, {10, -1}, {10, -1}},
        {"digital 10", 1, 10, 10, {}, 10, 0, 0, 'X', 0, {10, -1}, {10, -1}},
        {"analog pH", 0, 0, 0, {2, 1, 4}, 0, 0, 0, 'X', 2, {17, 7}, {10, -1}},
        {"analog cond 8", 0, 8, 8, {}, 0, 0, 0, 'X', 2, {20, 10}, {19, 9}},
        {"analog CO2", 0, 16, 16, {}, 0, 0, 0, 'X', 1, {17, 7}, {18, -1}},
        {"analog O2", 0, 1, 1, {}, 0, 0, 0, 'G', 0, {24, -1}, {10, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.mode, c.type, c.detected, c.kind, c.reported, c.sub_kind, c.variant, c.model12);
        // Selection replaces UiSensorAlarmEvents on each pass, so every case reads only its own
        // list.
        UI_ScreenSensorAlarm_SelectEvents(0);
        EXPECT_EQ(UiSensorAlarmEvents.count, c.count);
        EXPECT_EQ(BitOf(c.a.code), c.a.bit);
        EXPECT_EQ(BitOf(c.b.code), c.b.bit);
    }
}

// Every row of SensorAlarmEventLists must have a count within SENSOR_EVENTS_MAX. Each of its
// events must have a bit index below 64 and non-empty text at SENSOR_EVENT_TEXT_BASE plus its
// code.
TEST_F(SensorAlarmEvents, EveryListIsWellFormed) {
    for (const SensorAlarmEventRow& row : SensorAlarmEventLists) {
        ASSERT_LE(row.count, SENSOR_EVENTS_MAX);
        for (std::uint8_t k = 0; k < row.count; ++k) {
            SCOPED_TRACE(row.events[k].code);
            EXPECT_LT(row.events[k].bit, 64);
            EXPECT_NE(std::string(qdx_test::Narrow(
                          GUI_LookupText(SENSOR_EVENT_TEXT_BASE + row.events[k].code))),
                      "");
        }
    }
    // Count is preset to 5, so the test shows that selecting for channel 7 clears the list rather
    // than leaving the old one.
    UiSensorAlarmEvents.count = 5;
    UI_ScreenSensorAlarm_SelectEvents(7);
    EXPECT_EQ(UiSensorAlarmEvents.count, 0);
}

}  // namespace
