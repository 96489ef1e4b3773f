// The clean set-up's interval and clean time keyboards by touch: they bound each other, and an
// entry inside the row's own range (0-999.9 h, 0-9999 s) but beyond the bound the other row sets
// is refused as out of range; an entry beyond the row's own range stays too high. And the clean
// cycle as the set-up's save and the Maintenance screen's manual hold drive it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app_clean.h"
#include "app_hold.h"
#include "app_relay.h"
#include "app_timer.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_keyboard.h"
#include "ui_main.h"
#include "ui_screen_clean_setup.h"
#include "ui_screen_maintenance.h"

namespace {

constexpr int kConfigKey = 4;         // front key of SCREEN_HOME_MENU
constexpr std::size_t kCleanRow = 6;  // in ConfigMenuItems
constexpr std::uint32_t kIntervalRow = 12317;
constexpr std::uint32_t kCleanTimeRow = 12320;
constexpr std::uint32_t kNoteExitKey = 12352;  // the note popup's drawn Exit key
constexpr std::uint32_t kCheckRow0 = 12382;    // the check list's first row key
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

// What the cycle leaves switched: the phase, relay 2's clean condition, the channel's clean hold
// and whether the cleaning's timers run.
struct CycleSeen {
    std::uint8_t phase;
    bool relay_on;
    bool clean_hold;
    bool timers;
    friend bool operator==(const CycleSeen&, const CycleSeen&) = default;
};
void PrintTo(const CycleSeen& seen, std::ostream* out) {
    *out << "phase " << int{seen.phase} << " relay " << seen.relay_on << " hold " << seen.clean_hold
         << " timers " << seen.timers;
}
CycleSeen Seen() {
    return {APP_CLEAN_GetPhase(), (APP_RELAY_GetRecords()[1].conditions & RELAY_COND_CLEAN) != 0,
            (APP_HOLD_GetCategoryMask(HOLD_CLEAN) & 0x1) != 0,
            APP_TIMER_IsActive(APP_TIMER_SLOT_CLEAN_INTERVAL) != 0 ||
                APP_TIMER_IsActive(APP_TIMER_SLOT_CLEAN_TIME) != 0};
}

class CleanCycleE2e : public CleanSetupE2e {
  protected:
    // The relay row's list, entry chosen.
    void ChooseRelay(const std::u16string& entry) {
        ASSERT_TRUE(Touch(WID_CLEAN_RELAY));
        ASSERT_TRUE(Choose(entry));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    }
    // Back, "Save Changes" Yes: passes until the question has let go.
    void LeaveSaving() {
        ASSERT_TRUE(Touch(WID_BACK_KEY));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        ASSERT_TRUE(Touch(ITEM_YES));
        ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 4000));
        RunMs(300);
    }
    // Maintenance's Hold key of the only channel touched.
    void TouchManualHold() {
        Post({EVT_OPEN_SCREEN, SCREEN_MAINTENANCE, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_MAINTENANCE);
        ASSERT_TRUE(Touch(ITEM_MAINT_HOLD));
        RunMs(300);
    }
};

// A clean set-up saved by touch (1 h, 600 s, channel 1, relay #2) starts a cleaning at once; a
// manual hold of the channel (Maintenance, Hold) keeps it cleaning while held; the set-up saved
// again without a relay stops it there: relay off, the clean hold and its timers gone, the cycle
// waiting for the hold's end, which then finds it no longer configured and leaves it idle.
TEST_F(CleanCycleE2e, SetUpSaveAndManualHoldDriveTheCycle) {
    ASSERT_NO_FATAL_FAILURE(OpenCleanSetup());
    ASSERT_NO_FATAL_FAILURE(Enter(kIntervalRow, u"1"));
    ASSERT_NO_FATAL_FAILURE(Enter(kCleanTimeRow, u"600"));
    ASSERT_TRUE(Touch(WID_CLEAN_CHANNELS));
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    ASSERT_TRUE(TouchKey(kCheckRow0));
    ASSERT_TRUE(Touch(ITEM_POPUP_BACK));
    ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    ASSERT_NO_FATAL_FAILURE(ChooseRelay(u"#2"));
    ASSERT_EQ(Seen(), (CycleSeen{CLEAN_IDLE, false, false, false}));
    ASSERT_NO_FATAL_FAILURE(LeaveSaving());
    EXPECT_EQ(Seen(), (CycleSeen{CLEAN_CLEANING, true, true, true})) << "after the first save";

    ASSERT_NO_FATAL_FAILURE(TouchManualHold());
    EXPECT_EQ(ItemText(ITEM_MAINT_HOLD), u"Stop");
    EXPECT_EQ(Seen(), (CycleSeen{CLEAN_CLEANING_HELD, true, true, true})) << "held";

    Post({EVT_OPEN_SCREEN, SCREEN_CLEAN_SETUP, 0, 0});
    RunMs(100);
    ASSERT_EQ(Top(), SCREEN_CLEAN_SETUP);
    ASSERT_NO_FATAL_FAILURE(ChooseRelay(u"None"));
    ASSERT_NO_FATAL_FAILURE(LeaveSaving());
    EXPECT_EQ(Seen(), (CycleSeen{CLEAN_DUE_HELD, false, false, false})) << "saved without relay";
    EXPECT_NE(APP_HOLD_GetCategoryMask(HOLD_MANUAL) & 0x1, 0) << "the manual hold stays";

    ASSERT_NO_FATAL_FAILURE(TouchManualHold());
    EXPECT_EQ(ItemText(ITEM_MAINT_HOLD), u"Start");
    EXPECT_EQ(Seen(), (CycleSeen{CLEAN_IDLE, false, false, false})) << "the hold ended";
}

}  // namespace
