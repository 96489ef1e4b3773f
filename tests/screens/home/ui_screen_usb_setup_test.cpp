// The USB output set-up and its configuration popup opened by id on the real UI step: the output
// time check and store, the rows by mode, the popup's pages and choices, a hostile stored line
// count, and the save question's wait.
#include "ui_screen_usb_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "app_log.h"
#include "app_settings_output.h"
#include "gui_widget.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_setup_test_support.h"

namespace {

// Drives the USB output set-up screen and its output-configuration popup through the fixture's
// event helpers. Each test checks what a tap, a drop-down choice or a keyboard entry leaves in the
// logger edit copy, the live logger settings and the widgets. Every test starts from a record
// written by Store, which saves it and mirrors it into the edit copy, so edits and stored values
// can be told apart. Screens open by id and are left with Back, and a changed edit copy makes Back
// raise a save question. The last test stubs the commit state to follow Yes through the
// tick-driven wait.
constexpr std::uint16_t kOff = 1487;
constexpr std::uint16_t kDataLog = 1759;
// The state byte a hidden widget reports; the row tests compare State and the note variable
// against it.
constexpr std::uint8_t kHidden = 255;

// Builds a logger record with the given mode and line count, 60-unit intervals in unit 0, and each
// code equal to its own index, so selection i starts as code i in every test.
LoggerSettings Settings(std::uint8_t mode, std::uint8_t count) {
    LoggerSettings s{};
    s.mode = mode;
    s.count = count;
    s.print_interval_min = 60;
    s.csv_interval = 60;
    s.csv_interval_unit = 0;
    for (std::uint8_t i = 0; i < APP_LOG_CODES; ++i) {
        s.codes[i] = i;
    }
    return s;
}

// Before each test the logger is reset to mode 2 with eight lines, and the logger state's request
// result and busy flag are cleared, because the save test drives both.
class UsbSetup : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        Store(Settings(2, 8));
        APP_LOG_GetState()->request_result = 0;
        APP_LOG_GetState()->busy = 0;
    }
    // Writes s to the live settings, saves it through the settings store (asserting success), then
    // copies the live record into the edit copy, so the screen opens with no pending change.
    static void Store(const LoggerSettings& s) {
        *APP_LOG_GetSettings() = s;
        ASSERT_EQ(APP_SETTINGS_SavePrintOutput(APP_LOG_GetSettings()), 1);
        UiEditCopies.logger = *APP_LOG_GetSettings();
    }
    static void OpenSetup() {
        Open(SCREEN_USB_SETUP);
        ASSERT_EQ(Top(), SCREEN_USB_SETUP);
    }
    // The popup is reached only through the Configure key of the set-up screen, so the set-up
    // screen is opened first.
    static void OpenPopup() {
        OpenSetup();
        Tap(WID_USB_CONFIGURE);
        ASSERT_EQ(Top(), SCREEN_USB_OUTPUT_CONFIG);
    }
    // One timer tick through the event queue; the save wait advances only on ticks.
    static void Tick() { Post({EVT_TICK, 0, 0, 0}); }
    // A missing label or one whose state is not 0 reads "<hidden>", so one comparison checks both
    // visibility and text.
    static std::string LabelText(std::uint32_t id) {
        auto* label =
            reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&UiTopScreen->header, id));
        return label != nullptr && *label->state == 0 ? Narrow(label->text) : "<hidden>";
    }
    // Puts one typed character in each keyboard box and ends it at the box's second slot; boxes
    // past the typed text get a null, and characters past UI_KEYBOARD_BOXES are dropped.
    static void Type(const std::u16string& typed) {
        for (std::size_t k = 0; k < UI_KEYBOARD_BOXES; ++k) {
            KeyboardVariables.boxes[k][0] = k < typed.size() ? typed[k] : u'\0';
            KeyboardVariables.boxes[k][1] = 0;
        }
    }
    // Calls the editor's handler directly with a keyboard-enter event, then runs the queue so
    // whatever the handler posted is processed.
    static void Enter() {
        auto* editor = Find<KeyboardEditorWidget>(WID_KEYBOARD_EDITOR);
        ASSERT_NE(editor, nullptr);
        const AppEvent enter{EVT_KEYBOARD_ENTER, WID_KEYBOARD_EDITOR, 14, 0};
        {
            // The handler runs outside UI_Main_Process, so it takes the display lock itself.
            std::lock_guard lock(GUI_DisplayLock());
            editor->header.handler(&editor->header, &enter);
        }
        Run();
    }
};

// One table through the validator and the store: the "Data Log" time is typed in "min" or
// "hour" (prefixes 24, 25) and kept in the logger's units; at most 3600 minutes in mode 2 and
// 1440 in mode 1; below 0.51 as typed is refused.
TEST_F(UsbSetup, OutputTimeIsCheckedInMinutesAndStoredAsTyped) {
    // stored and unit are the values expected in the edit copy and on the key (unit 1 for hours);
    // both are ignored when note refuses the entry.
    struct Case {
        std::uint8_t mode;
        std::uint8_t prefix;
        const char16_t* typed;
        std::uint16_t note;
        unsigned stored;
        std::uint8_t unit;
    };
    constexpr std::uint16_t kOk = UI_KEYBOARD_ACCEPT;
    const Case cases[] = {
        {2, UI_USB_PREFIX_HOUR, u"61", KEYBOARD_NOTE_TOO_HIGH, 0, 0},  // 3660 minutes
        {2, UI_USB_PREFIX_HOUR, u"60", kOk, 60, 1},
        {1, 3, u"0.6", KEYBOARD_NOTE_TOO_LOW, 0, 0},
        {2, UI_USB_PREFIX_MIN, u"0.6", KEYBOARD_NOTE_TOO_LOW, 0, 0},
        {2, UI_USB_PREFIX_HOUR, u"0.6", kOk, 1, 1},  // 36 minutes, kept as 1 hour
        {2, UI_USB_PREFIX_MIN, u"1.4", kOk, 1, 0},
        {2, UI_USB_PREFIX_MIN, u"3600", kOk, 3600, 0},
        {1, 3, u"1441", KEYBOARD_NOTE_TOO_HIGH, 0, 0},
        {1, 3, u"1440", kOk, 1440, 0},
        {1, 3, u"0.4", KEYBOARD_NOTE_TOO_LOW, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " prefix " << int{c.prefix}
                                        << " " << Narrow(c.typed));
        // The mode is set on the edit copy only, so each case opens the screen in that mode while
        // the store keeps mode 2.
        UiEditCopies.logger.mode = c.mode;
        OpenSetup();
        Tap(WID_USB_OUTPUT_TIME);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        // The set-up screen fills this request before the keyboard opens: its check, its maximum
        // in minutes, its prefix selector and its starting prefix all depend on the mode.
        const KeyboardRequest& r = UiUsbSetup.time_request;
        EXPECT_EQ(r.check, UI_ScreenUsbSetup_CheckOutputTime);
        EXPECT_EQ(r.maximum, c.mode == 1 ? 1440.0 : 3600.0);
        EXPECT_EQ(r.selector, c.mode == 1 ? UI_KEYBOARD_NO_PREFIX_LAYOUT : UI_USB_PREFIX_CLASS);
        EXPECT_EQ(r.prefix, c.mode == 1 ? 3 : UI_USB_PREFIX_MIN);  // 24 + stored unit 0
        Type(c.typed);
        // The prefix is set after typing, as if the user switched between min and hour on the
        // keyboard before the check runs.
        UiVar_keyboard_prefix = c.prefix;
        auto* editor = Find<KeyboardEditorWidget>(WID_KEYBOARD_EDITOR);
        ASSERT_NE(editor, nullptr);
        // The check is called directly to read its note, and only accepted cases go on to Enter;
        // for example, 61 with the hour prefix is 61 × 60 = 3660 minutes, above 3600, so it is
        // refused.
        EXPECT_EQ(UI_ScreenUsbSetup_CheckOutputTime(editor), c.note);
        if (c.note == kOk) {
            Enter();
            ASSERT_EQ(Top(), SCREEN_USB_SETUP);
            const LoggerSettings& edit = UiEditCopies.logger;
            // Mode 1 keeps the printer interval in minutes; mode 2 keeps the number with its unit,
            // and the unit label follows that unit.
            if (c.mode == 1) {
                EXPECT_EQ(edit.print_interval_min, c.stored);
            } else {
                EXPECT_EQ(edit.csv_interval, c.stored);
                EXPECT_EQ(edit.csv_interval_unit, c.unit);
                EXPECT_EQ(LabelText(WID_USB_UNIT_LABEL), c.unit == 1 ? "hours" : "minutes");
            }
            // The key shows the stored whole number, not the typed text: 1.4 minutes shows 1, and
            // 0.6 hours shows 1.
            EXPECT_EQ(Text(WID_USB_OUTPUT_TIME), std::to_string(c.stored));
        } else {
            Back();  // the keyboard closes with the entry untouched
            ASSERT_EQ(Top(), SCREEN_USB_SETUP);
        }
        // Every case ends at the save question, and No must bring the edit copy's csv interval
        // back to the stored 60 before the next case.
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(ITEM_NO);
        EXPECT_EQ(UiEditCopies.logger.csv_interval, 60);
    }
}

// "Off", and a stored mode 3, show only the mode row; "Data Log" shows the drive note.
TEST_F(UsbSetup, RowsFollowTheMode) {
    // count_label is the expected count label text, or "<hidden>" when the rows are hidden.
    struct Case {
        std::uint8_t mode;
        std::uint16_t shown;
        bool rows;
        std::uint8_t note;
        const char* count_label;
    };
    const Case cases[] = {
        {0, kOff, false, kHidden, "<hidden>"},
        {3, kOff, false, kHidden, "<hidden>"},
        {1, 1758, true, kHidden, "Lines to Print"},
        {2, kDataLog, true, 0, "Measures to Send"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Store(Settings(c.mode, 8));
        OpenSetup();
        // The mode key holds the text id of the mode shown; a stored 3 shows the Off text.
        EXPECT_EQ(*Find(WID_USB_MODE)->text_id, c.shown);
        const std::uint8_t state = c.rows ? 0 : kHidden;
        EXPECT_EQ(State(WID_USB_LINE_COUNT), state);
        EXPECT_EQ(State(WID_USB_OUTPUT_TIME), state);
        EXPECT_EQ(State(WID_USB_CONFIGURE), state);
        // The note variable is 0 only in mode 2; every other mode leaves it at kHidden.
        EXPECT_EQ(UiVar_usb_note_shown, c.note);
        EXPECT_EQ(LabelText(WID_USB_COUNT_LABEL), c.count_label);
        // Nothing was pressed, so Back closes the screen without a question.
        Back();
        EXPECT_NE(Top(), SCREEN_QUESTION) << "no key pressed, nothing asked";
        EXPECT_NE(Top(), SCREEN_USB_SETUP);
    }
    // Choosing "Data Log" on an "Off" screen shows the rows; a stored 3 is kept until then.
    Store(Settings(3, 8));
    OpenSetup();
    // The tap opens the mode drop-down, and Choose answers it with the Data Log text and index 2.
    Tap(WID_USB_MODE);
    Choose(WID_USB_MODE, kDataLog, 2);
    // The edit copy takes mode 2, and the rows and note show at once, before any save.
    EXPECT_EQ(UiEditCopies.logger.mode, 2);
    EXPECT_EQ(State(WID_USB_LINE_COUNT), 0);
    EXPECT_EQ(UiVar_usb_note_shown, 0);
}

TEST_F(UsbSetup, FiveLinesMakeTwoPagesWithAPagerAndFourNone) {
    Store(Settings(2, 4));
    OpenPopup();
    EXPECT_EQ(Find(WID_PAGER), nullptr);
    EXPECT_EQ(State(WID_USB_CHANNEL_ROW + 3), 0);
    EXPECT_EQ(Narrow(UiVar_page_text_131), "4");
    Back();

    Store(Settings(2, 5));
    OpenPopup();
    EXPECT_NE(Find(WID_PAGER), nullptr);
    EXPECT_EQ(UiVar_page_count, 2);
    EXPECT_EQ(State(WID_USB_MEASUREMENT_ROW + 3), 0);
    // Page down moves to page 2 and refills the row state starting from selection index 4.
    Tap(ITEM_PAGE_DOWN);
    ASSERT_EQ(Top(), SCREEN_USB_OUTPUT_CONFIG);
    EXPECT_EQ(UiUsbSetup.page, 2);
    EXPECT_EQ(State(WID_USB_CHANNEL_ROW), 0);
    EXPECT_EQ(Find(WID_USB_CHANNEL_ROW + 1), nullptr) << "line 5 only";
    EXPECT_EQ(Narrow(UiVar_page_text_128), "5");
    // In these tests, code = channel × 4 + line, so the default code 4 gives channel index 1 and
    // line index 0.
    EXPECT_EQ(UiUsbSetup.channel[0], 1);  // selection 4: channel 2, line 1
    EXPECT_EQ(UiUsbSetup.line[0], 0);
    // Page up returns to page 1, where row 4 shows again.
    Tap(ITEM_PAGE_UP);
    EXPECT_EQ(UiUsbSetup.page, 1);
    EXPECT_EQ(State(WID_USB_CHANNEL_ROW + 3), 0);
}

// Choosing a channel resets that selection to the channel's first line and writes the combined
// code into the edit copy only.
TEST_F(UsbSetup, ChoosingAChannelTakesItsFirstMeasurementLine) {
    OpenPopup();
    EXPECT_EQ(UiUsbSetup.channel[1], 0);
    EXPECT_EQ(UiUsbSetup.line[1], 1);
    Tap(WID_USB_CHANNEL_ROW + 1);
    // Index 1 picks the second channel, so the code becomes 1 × 4 + 0 = 4.
    Choose(WID_USB_CHANNEL_ROW + 1, 0xFFFC, 1);
    EXPECT_EQ(UiEditCopies.logger.codes[1], 4);
    EXPECT_EQ(UiUsbSetup.channel[1], 1);
    EXPECT_EQ(UiUsbSetup.line[1], 0);
    // Measurement index 2 on channel 1 gives 1 × 4 + 2 = 6.
    Choose(WID_USB_MEASUREMENT_ROW + 1, 0, 2);
    EXPECT_EQ(UiEditCopies.logger.codes[1], 6);
    Choose(WID_USB_MEASUREMENT_ROW + 1, 0, 2);  // the same value again
    EXPECT_EQ(UiEditCopies.logger.codes[1], 6);
    EXPECT_EQ(APP_LOG_GetSettings()->codes[1], 1) << "only the edit copy changes";
}

// A store that says 36 lines (and a selection of an absent channel) on a one-channel board: the
// popup shows four lines, reads no selection beyond the eight, and writes nothing back.
TEST_F(UsbSetup, HostileStoredCountIsBoundedByTheChannels) {
    // Built once from the two-channel topology and cut to one channel with four measurements.
    static const BoardTopology kOneChannel = [] {
        BoardTopology t = mea_test::TwoChannels();
        t.counts.SensorChannelCount = 1;
        t.counts.ChannelCount = 1;
        t.counts.MeasurementCount = 4;
        return t;
    }();
    // The topology is set before the store and the opening, so the set-up screen reads the
    // one-channel counts.
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&kOneChannel, 0), 1);
    LoggerSettings s = Settings(2, 36);
    s.codes[2] = 7;  // channel 2, line 4: absent
    Store(s);
    OpenSetup();
    // The line key shows 4, the one channel's measurement count, not the stored 36.
    EXPECT_EQ(Text(WID_USB_LINE_COUNT), "4");
    Tap(WID_USB_CONFIGURE);
    ASSERT_EQ(Top(), SCREEN_USB_OUTPUT_CONFIG);
    EXPECT_EQ(Find(WID_PAGER), nullptr);
    EXPECT_EQ(State(WID_USB_CHANNEL_ROW + 3), 0);
    EXPECT_EQ(UiUsbSetup.channel[2], 0);
    EXPECT_EQ(UiUsbSetup.line[2], 0);
    // The bounding applies only to what is shown: the edit copy keeps 36 and code 7.
    EXPECT_EQ(UiEditCopies.logger.count, 36);
    EXPECT_EQ(UiEditCopies.logger.codes[2], 7);
}

// A finished commit with result 1 returns to the start screen. A failed commit, or one that never
// reports within the tick budget, ends in a message box, and every case clears both busy flags.
TEST_F(UsbSetup, YesSavesAndWaitsBoundedForTheCommit) {
    struct Case {
        const char* name;
        std::uint8_t status;
        std::uint8_t result;
        int ticks;
        std::uint32_t top;
    };
    const Case cases[] = {
        {"saved", APP_CONFDATA_STATUS_FINISHED, 1, 1, SCREEN_STARTUP},
        {"commit failed", APP_CONFDATA_STATUS_FINISHED, 0, 1, SCREEN_MESSAGE_BOX},
        {"commit never reports", 0, 0, 30, SCREEN_MESSAGE_BOX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first returns to the start screen, so the cases do not stack screens on one
        // another.
        Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        // The commit state is cleared to not-finished before the save starts.
        APP_CONFDATA_SetCommitState_i(0, 0);
        OpenSetup();
        Tap(WID_USB_MODE);
        // Switching to mode 1 changes the edit copy, so Back asks the question.
        Choose(WID_USB_MODE, 1758, 1);
        Back();
        ASSERT_EQ(Top(), SCREEN_QUESTION);
        Tap(ITEM_YES);
        // Yes writes the edit copy into the live settings and the parameter store at once, and
        // raises the UI busy flag for the wait.
        EXPECT_EQ(APP_LOG_GetSettings()->mode, 1);
        EXPECT_EQ(Param<std::uint8_t>(325), 1);
        EXPECT_EQ(UiBusyFlag, 1);
        // While the USB task works on a hand-over, the logger stays busy.
        APP_LOG_GetState()->request_result = 255;
        Tick();
        EXPECT_EQ(APP_LOG_GetState()->busy, 1);
        // The request result is cleared before the commit state is set, so only the commit decides
        // how the wait ends.
        APP_LOG_GetState()->request_result = 0;
        APP_CONFDATA_SetCommitState_i(c.status, c.result);
        // At most c.ticks ticks, stopping once the question closes; for the never-reporting case,
        // 30 ticks must be enough for the wait to give up.
        for (int k = 0; k < c.ticks && Top() == SCREEN_QUESTION; ++k) {
            Tick();
        }
        EXPECT_NE(Top(), SCREEN_QUESTION);
        // Only the kind of top screen is compared: a message box for the failures, anything else
        // for success.
        EXPECT_EQ(Top() == SCREEN_MESSAGE_BOX, c.top == SCREEN_MESSAGE_BOX);
        EXPECT_EQ(UiBusyFlag, 0);
        EXPECT_EQ(APP_LOG_GetState()->busy, 0);
        // The stored record goes back to mode 2 with eight lines for the next case.
        Store(Settings(2, 8));
    }
}

}  // namespace
