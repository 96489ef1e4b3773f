// The clean set-up's interval and clean time keyboards by touch: they bound each other, and an
// entry inside the row's own range (0-999.9 h, 0-9999 s) but beyond the bound the other row sets
// is refused as out of range; an entry beyond the row's own range stays too high.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"

namespace {

constexpr int kConfigKey = 4;         // front key of SCREEN_HOME_MENU
constexpr std::size_t kCleanRow = 6;  // in ConfigMenuItems
constexpr std::uint32_t kIntervalRow = 12317;
constexpr std::uint32_t kCleanTimeRow = 12320;
constexpr std::uint32_t kNoteExitKey = 12352;  // the note popup's drawn Exit key
constexpr char16_t kTooHigh[] = u"Invalid Entry.  Value is too high.";
constexpr char16_t kOutOfRange[] = u"Invalid Entry.  Value is out of range.";

struct RefusedEntry {
    const char* what;
    const char16_t* interval;    // typed first (accepted)
    const char16_t* clean_time;  // then (accepted)
    std::uint32_t row;           // the row whose keyboard refuses...
    const char16_t* typed;       // ...this entry
    const char16_t* note;        // with this note
};
void PrintTo(const RefusedEntry& entry, std::ostream* out) {
    *out << entry.what;
}

class CleanSetupE2e : public e2e::PhTwoPointE2e,
                      public ::testing::WithParamInterface<RefusedEntry> {
  protected:
    void OpenCleanSetup() {
        ASSERT_NO_FATAL_FAILURE(StartDigitalPh(e2e::PlainPhImage(250.0F, 10.0F)));
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kCleanRow));
        ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    }
    // The row's keyboard by touch, number typed and entered: back on the set-up screen.
    void Enter(std::uint32_t row, const std::u16string& number) {
        ASSERT_TRUE(Touch(row));
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        ASSERT_TRUE(TypeNumber(number));
        RunMs(200);
        ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP) << "the keyboard refused the entry";
    }
};

// Each entry is refused with the note the row's check gives, the keyboard stays open, and the
// edit copy keeps the value entered before.
TEST_P(CleanSetupE2e, RowCheckGivesTheNote) {
    const RefusedEntry& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenCleanSetup());
    ASSERT_NO_FATAL_FAILURE(Enter(kIntervalRow, c.interval));
    ASSERT_NO_FATAL_FAILURE(Enter(kCleanTimeRow, c.clean_time));
    const std::u16string interval_shown = ItemText(kIntervalRow);
    const std::u16string clean_time_shown = ItemText(kCleanTimeRow);

    ASSERT_TRUE(Touch(c.row));
    ASSERT_EQ(Top(), SCREEN_KEYBOARD);
    ASSERT_TRUE(TypeNumber(c.typed));
    EXPECT_EQ(Top(), SCREEN_KEYBOARD);
    EXPECT_EQ(std::u16string(UiVar_note_line_2), c.note);
    ASSERT_TRUE(TouchKey(kNoteExitKey));
    EXPECT_EQ(Top(), SCREEN_KEYBOARD);

    ASSERT_TRUE(TouchKey(UI_KEYBOARD_BACK_KEY));
    RunMs(200);
    ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    EXPECT_EQ(ItemText(kIntervalRow), interval_shown);
    EXPECT_EQ(ItemText(kCleanTimeRow), clean_time_shown);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CleanSetupE2e,
    ::testing::Values(
        // 3600 s needs at least 1.1 h between cleans.
        RefusedEntry{"IntervalBelowTheCleanTime", u"10", u"3600", kIntervalRow, u"0.5",
                     kOutOfRange},
        // 1.1 h leaves at most 3959 s.
        RefusedEntry{"CleanTimeAboveTheInterval", u"1.1", u"60", kCleanTimeRow, u"5000",
                     kOutOfRange},
        RefusedEntry{"IntervalAboveItsOwnRange", u"10", u"60", kIntervalRow, u"1000", kTooHigh}),
    [](const ::testing::TestParamInfo<RefusedEntry>& entry) { return entry.param.what; });

}  // namespace
