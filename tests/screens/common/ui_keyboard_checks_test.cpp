// The clean set-up's time validator: the stored-rounding test first, then the row's range.
#include "ui_keyboard_checks.h"

#include <gtest/gtest.h>

namespace {

TEST(UiKeyboardChecks, CleanTimeRefusesWhatWouldRoundOutOfRange) {
    struct Case {
        std::uint32_t item;
        double value;
        double minimum;
        double maximum;
        std::uint16_t verdict;
    };
    constexpr std::uint32_t kInterval = UI_CHECK_CLEAN_INTERVAL_ITEM;
    constexpr std::uint32_t kTime = UI_CHECK_CLEAN_TIME_ITEM;
    // A value that rounds past the stored bound gets TOO_LOW or TOO_HIGH. One that survives the
    // rounding is then held unrounded against the row's own range: 999.94 passes the first test
    // but exceeds a maximum of 999.9, and -0.04 falls below 0.0, so both get OUT_OF_RANGE. The
    // interval is judged to tenths and the time to whole units.
    const Case cases[] = {
        {kInterval, -0.05, 0.0, 999.9, KEYBOARD_NOTE_TOO_LOW},
        {kInterval, 999.95, 0.0, 999.9, KEYBOARD_NOTE_TOO_HIGH},
        // Past the first test, then held against the row's range.
        {kInterval, 999.94, 0.0, 999.9, KEYBOARD_NOTE_OUT_OF_RANGE},
        {kInterval, 999.94, 0.0, 999.94, UI_KEYBOARD_ACCEPT},
        {kInterval, 0.0, 0.0, 999.9, UI_KEYBOARD_ACCEPT},
        {kInterval, 0.0, 0.1, 999.9, KEYBOARD_NOTE_OUT_OF_RANGE},
        {kInterval, -0.04, 0.0, 999.9, KEYBOARD_NOTE_OUT_OF_RANGE},
        {kTime, 9999.5, 0.0, 9999.0, KEYBOARD_NOTE_TOO_HIGH},
        {kTime, -0.6, 0.0, 9999.0, KEYBOARD_NOTE_TOO_LOW},
        {kTime, -0.5, 0.0, 9999.0, KEYBOARD_NOTE_OUT_OF_RANGE},
        {kTime, 120.0, 0.0, 9999.0, UI_KEYBOARD_ACCEPT},
        {kTime, 9999.4, 0.0, 9999.0, KEYBOARD_NOTE_OUT_OF_RANGE},
        // Another target: the range only.
        {12329, 5000.0, 0.0, 9999.0, UI_KEYBOARD_ACCEPT},
        {12329, 10000.0, 0.0, 9999.0, KEYBOARD_NOTE_OUT_OF_RANGE},
    };
    // An item that is neither clean item gets only the range test, so 10000 is OUT_OF_RANGE, never
    // TOO_HIGH.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.value);
        EXPECT_EQ(UI_Keyboard_CleanTimeVerdict(c.item, c.value, c.minimum, c.maximum), c.verdict);
    }
}

}  // namespace
