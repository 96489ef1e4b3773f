// The calibration data edit popup opened by its id: page kinds and rows, the load of the stored
// constants, the values typed through the keyboard's request rows, the save chain into the
// calibration context and its results (including the bounded wait), and the keyboard validators
// run by a real keyboard on the typed text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "cal_answer_wait.h"
#include "cal_screen_test_support.h"
#include "gui_element.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_keyboard.h"
#include "ui_keyboard_requests.h"
#include "ui_screen_cal_data_edit.h"

namespace {

using cal_screen_test::CalScreenFixture;

// Quiet NaN used as a stored value that must be clamped, and as the "not checked" marker in the
// save cases, where std::isnan tests it because NaN never compares equal to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each test starts from cleared keyboard requests, edit-screen state, answer wait and command
// queue, so a popup or pending save from an earlier test cannot leak into the next one.
class CalDataEditScreen : public CalScreenFixture {
  protected:
    void SetUp() override {
        CalScreenFixture::SetUp();
        UI_KeyboardRequests_Reset();
        UI_ScreenCalDataEdit_Reset_i();
        CAL_AnswerWait_Reset_i();
        APP_QUEUE_Reset(&CalCommandQueue);
        // A busy flag left set would make the popup's keys wait (see KeysWaitWhileASaveRuns), so
        // every test starts idle.
        UiBusyFlag = 0;
    }
    void TearDown() override {
        // Stops any answer wait a test left running, for example an unanswered save, before the
        // base fixture tears down, and clears the busy flag again.
        CAL_AnswerWait_Stop();
        UiBusyFlag = 0;
        CalScreenFixture::TearDown();
    }

    // Analog and Digital differ only in Channel's third argument (0 or 1); both put the channel in
    // the running state.
    static void Analog(std::uint8_t type, std::uint8_t channel = 0) {
        Channel(channel, type, 0, CHANNEL_STATE_RUNNING);
    }
    static void Digital(std::uint8_t type, std::uint8_t channel = 0) {
        Channel(channel, type, 1, CHANNEL_STATE_RUNNING);
    }
    // Writes a u16 sensor-info item of the channel. The tests use items 6 and 7 for the stored
    // unit choices on load, and 8 and 9 for the validators.
    static void SetUnit(std::uint16_t n, std::uint16_t unit, std::uint8_t channel = 0) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n), channel, unit);
    }
    ScreenWidget* OpenEdit(std::uint8_t channel = 0) {
        // The calibration screens must be registered before the table can return the builder for
        // SCREEN_CAL_DATA_EDIT.
        UI_ScreensCalibration_Register();
        CalChannel = channel;
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_DATA_EDIT);
        EXPECT_NE(build, nullptr);
        // Built with no parent. The result goes to screen_ so that Send, Item and Text act on it.
        // A nullptr means the builder refused the channel's kind.
        screen_ = build != nullptr ? build(nullptr, channel) : nullptr;
        return screen_;
    }
    void Send(std::uint32_t code, std::uint32_t a = 0) {
        // Calls the screen's handler directly, without passing through a queue. Argument a lands
        // in argument1, which the board-error test uses as the channel.
        const AppEvent event{code, a, 0, 0};
        screen_->header.handler(&screen_->header, &event);
    }
    // Opens the row's keyboard and returns its request (the event taken from the queue).
    KeyboardRequest* EditRow(std::uint32_t item_id) {
        MenuItemWidget* item = Item(item_id);
        EXPECT_NE(item, nullptr);
        if (item == nullptr) {
            return nullptr;
        }
        // Clears GuiEventQueue so the scan sees only the events this activation posted.
        APP_QUEUE_Reset(&GuiEventQueue);
        item->on_activate(item);
        for (const AppEvent& event : Events()) {
            if (event.code == EVT_OPEN_SCREEN && event.argument1 == SCREEN_KEYBOARD) {
                // The handle is kept so that Verdict can build a real keyboard on the same
                // request.
                handle_ = event.argument3;
                return reinterpret_cast<KeyboardRequest*>(UI_Handle_Resolve(event.argument3));
            }
        }
        ADD_FAILURE() << "no keyboard opened";
        return nullptr;
    }
    // Types text with the unit choice prefix and hands it back as the keyboard does.
    void Type(std::uint32_t item_id, const char16_t* text, std::uint8_t prefix = 3) {
        KeyboardRequest* request = EditRow(item_id);
        ASSERT_NE(request, nullptr);
        // The buffer size is max_length + 1 so the copy has room for the terminator. The
        // EVT_SET_VALUE below then makes the row read the text back, as an accepting keyboard
        // would.
        GUI_CopyText16(request->value, request->max_length + 1U, text);
        UiVar_keyboard_prefix = prefix;
        MenuItemWidget* item = Item(item_id);
        const AppEvent accepted{EVT_SET_VALUE, item_id, 0, 0};
        item->header.handler(&item->header, &accepted);
    }
    // The request's own check on text typed into a real keyboard with the chosen prefix.
    std::uint16_t Verdict(std::uint32_t item_id, const char16_t* text, std::uint8_t prefix) {
        KeyboardRequest* request = EditRow(item_id);
        if (request == nullptr || request->check == nullptr) {
            ADD_FAILURE() << "no validator";
            return 0;
        }
        GUI_CopyText16(request->value, request->max_length + 1U, text);
        // A real keyboard is built over the popup from the request's handle, and its editor widget
        // is what the check receives.
        ScreenWidget* keyboard = UI_ScreenKeyboard_Build(screen_, handle_);
        EXPECT_NE(keyboard, nullptr);
        auto* editor = reinterpret_cast<KeyboardEditorWidget*>(
            UI_Widget_FindById(&keyboard->header, WID_KEYBOARD_EDITOR));
        UiVar_keyboard_prefix = prefix;
        const std::uint16_t verdict = request->check(editor);
        // Children and screen are released so each case returns its widgets to the pools before
        // the next one builds.
        GUI_DestroyChildren(&keyboard->header);
        GUI_ReleaseScreen(&keyboard->header);
        return verdict;
    }
    // Reads a field of the channel's edit copy through a pointer to member. Used for the
    // temperature slope and offset, which have no row on the page.
    static float Extra(float CalDataEditValues::*field, std::uint8_t channel = 0) {
        return UiEditCopies.sensor[channel].cal_edit.*field;
    }
    static std::uint8_t Param(std::uint32_t id, std::uint8_t channel = 0) {
        // Starts at 0, so a failed read yields 0.
        std::uint8_t value = 0;
        APP_CONFDATA_GetParam(id, channel, &value, sizeof value);
        return value;
    }

    std::uint32_t handle_ = 0;
};

// ---- Kinds and rows -------------------------------------------------------------------------

TEST(CalDataEditRules, PageKindsByTypeAndInterface) {
    // Same type, other interface, other kind. For example, type 16 is kind 22 with 4 rows when
    // analog, but kind 0 with no rows when digital. Kinds 23, 24, 2 and 6 have no rows either.
    struct Case {
        std::uint8_t type;
        bool digital;
        std::uint8_t kind;
        std::uint8_t rows;
    };
    const Case cases[] = {
        {0, false, 1, 4},
        {14, false, 1, 4},
        {0, true, 0, 0},
        {16, false, 22, 4},
        {16, true, 0, 0},
        {1, false, 4, 4},
        {15, true, 2, 0},
        {4, true, 23, 0},
        {18, true, 23, 0},
        {17, true, 24, 0},
        {21, false, 24, 0},
        {5, true, 7, 4},
        {7, false, 8, 4},
        {10, true, 9, 2},
        {12, false, 6, 0},
        {13, true, 3, 2},
        {13, false, 5, 4},
        {19, false, CAL_EDIT_KIND_NO_ROWS, 0},
        {22, true, CAL_EDIT_KIND_NO_ROWS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " digital " << c.digital);
        const std::uint8_t kind = CAL_EDIT_PageKind(c.type, c.digital);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(CAL_EDIT_RowCount(kind), c.rows);
    }
    // CAL_EDIT_Row(kind, index) gives the item id of a row. The page-1 and page-2 kinds of analog
    // pH (1 and 21) have different first rows.
    EXPECT_EQ(CAL_EDIT_Row(1, 0), 156);
    EXPECT_EQ(CAL_EDIT_Row(21, 0), 158);
    EXPECT_EQ(CAL_EDIT_Row(4, 1), 162);
    EXPECT_EQ(CAL_EDIT_Row(3, 1), 99);
}

// Known answers worked by hand in single precision.
TEST(CalDataEditRules, UnitConversionsRoundTrip) {
    // -59.16 mV/pH is the 100 % slope both ways. With that slope, an offset of 0 mV reads as the
    // 7.0 reference pH.
    EXPECT_FLOAT_EQ(CAL_EDIT_SlopeToPercent(-59.16F), 100.0F);
    EXPECT_FLOAT_EQ(CAL_EDIT_PercentToSlope(100.0F), -59.16F);
    EXPECT_FLOAT_EQ(CAL_EDIT_OffsetToPh(0.0F, -59.16F, 7.0F), 7.0F);
    EXPECT_FLOAT_EQ(CAL_EDIT_PhToOffset(7.5F, -59.16F, 7.0F), 29.58F);
    // A zero or NaN slope gives -9999.0 instead of a computed pH.
    EXPECT_EQ(CAL_EDIT_OffsetToPh(10.0F, 0.0F, 7.0F), -9999.0F);
    EXPECT_EQ(CAL_EDIT_OffsetToPh(10.0F, kNaN, 7.0F), -9999.0F);
    // PhToOffset followed by OffsetToPh at another slope (-57.3) must give back the pH within 1e-5
    // over acid, neutral and alkaline values.
    for (float ph : {2.0F, 6.5F, 7.0F, 11.25F}) {
        const float mv = CAL_EDIT_PhToOffset(ph, -57.3F, 7.0F);
        EXPECT_NEAR(CAL_EDIT_OffsetToPh(mv, -57.3F, 7.0F), ph, 1e-5F);
    }
    // Clamp takes double limits and returns a float. NaN becomes the lower limit, 9.0 above the
    // upper limit becomes 8.19, and -1.5 inside the range is kept.
    EXPECT_EQ(CAL_EDIT_Clamp(kNaN, -10000.0, 16214.2), -10000.0F);
    EXPECT_EQ(CAL_EDIT_Clamp(9.0F, -8.19, 8.19), 8.19F);
    EXPECT_EQ(CAL_EDIT_Clamp(-1.5F, -8.19, 8.19), -1.5F);
}

TEST_F(CalDataEditScreen, OpensThePageOfTheChannelKind) {
    struct Case {
        const char* name;
        std::function<void()> set_up;
        std::uint8_t kind;
        std::u16string first_label;
        std::u16string first_unit;
        bool pages;
        std::uint8_t rows;
    };
    const Case cases[] = {
        {"analog pH", [] { Analog(0); }, 1, u"Slope", u"", true, 4},
        {"digital pH", [] { Digital(0); }, 0, u"", u"", false, 0},
        {"digital ozone", [] { Digital(13); }, 3, u"O3 Slope", u"nA/ppb", false, 2},
        {"analog O2", [] { Analog(1); }, 4, u"O2 Slope", u"nA", false, 4},
        {"conductivity", [] { Analog(7); }, 8, u"Cond Slope", u"", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pools are reset for each case so the previous popup's widgets are gone before the next
        // build.
        GUI_InitializePools();
        c.set_up();
        ASSERT_NE(OpenEdit(), nullptr);
        EXPECT_EQ(CalDataEdit.kind, c.kind);
        EXPECT_EQ(screen_->layout, PAGE_CAL_DATA_EDIT);
        EXPECT_TRUE(Shown(WID_CAL_EDIT_CANCEL));
        EXPECT_TRUE(Shown(WID_CAL_EDIT_SAVE));
        EXPECT_EQ(Text(WID_CAL_EDIT_SAVE), u"Save");
        std::uint8_t rows = 0;
        // Counts which of the four row slots got an item. Pages with fewer rows leave the
        // remaining slots empty.
        for (std::uint32_t k = 0; k < 4; ++k) {
            rows += Item(WID_CAL_EDIT_ITEM0 + k) != nullptr ? 1 : 0;
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(LabelShown(WID_CAL_EDIT_LABEL0) ? LabelText(WID_CAL_EDIT_LABEL0) : u"",
                  c.first_label);
        // An empty first_unit means the unit label is hidden, except on kind 1, whose first unit
        // label shows mV/pH or a stored choice (see the paging test).
        if (!c.first_unit.empty()) {
            EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0), c.first_unit);
        } else if (c.kind != 1) {
            EXPECT_FALSE(LabelShown(WID_CAL_EDIT_UNIT0));
        }
        EXPECT_EQ(Shown(WID_CAL_EDIT_PAGE_DOWN), c.pages);
        // Opening leaves the popup's accept state hidden.
        EXPECT_EQ(UiVar_cal_popup_accept_state, ITEM_STATE_HIDDEN);
    }
}

TEST_F(CalDataEditScreen, DetectedTypeWithoutConstantsOpensNothing) {
    // Analog type 4 is kind 23 with no rows in the table above, so nothing opens.
    Analog(4);
    EXPECT_EQ(OpenEdit(), nullptr);
    Analog(0);
    // The detected type decides over the configured one. Detected type 12 on an analog channel is
    // kind 6 with no rows, so the pH channel opens nothing.
    APP_CHANNEL_GetRuntime(0)->detected_type = 12;
    EXPECT_EQ(OpenEdit(), nullptr);
}

TEST_F(CalDataEditScreen, AnalogPhPagesBetweenItsTwoPages) {
    Analog(0);
    ASSERT_NE(OpenEdit(), nullptr);
    // Only analog pH pages: it starts on page 1 of 2.
    EXPECT_EQ(UiVar_page_number, 1);
    EXPECT_EQ(UiVar_page_count, 2);
    const struct {
        std::uint32_t event;
        std::uint8_t kind;
        std::uint8_t page;
        std::u16string label;
    } steps[] = {
        {EVT_PAGE_DOWN, 21, 2, u"mV Offset"},
        {EVT_PAGE_DOWN, 1, 1, u"Slope"},
        {EVT_PAGE_UP, 21, 2, u"mV Offset"},
        {EVT_PAGE_UP, 1, 1, u"Slope"},
    };
    for (const auto& step : steps) {
        Send(step.event);
        EXPECT_EQ(CalDataEdit.kind, step.kind);
        EXPECT_EQ(UiVar_page_number, step.page);
        EXPECT_EQ(LabelText(WID_CAL_EDIT_LABEL0), step.label);
        EXPECT_TRUE(Shown(WID_CAL_EDIT_SAVE));
    }
    // With no stored unit choice, the slope row shows mV/pH and the offset row mV.
    EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0), u"mV/pH");
    Send(EVT_PAGE_DOWN);
    EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0), u"mV");
}

// ---- Load -----------------------------------------------------------------------------------

TEST_F(CalDataEditScreen, LoadShowsStoredPhConstantsInTheirUnits) {
    Analog(0);
    // Worked load: slope -59.16 mV/pH with the percent unit shows 100.00. Offset 0 mV with the pH
    // unit shows 7.0000, as OffsetToPh(0, -59.16, 7.0) = 7.0.
    SetConfig(0, 7.0F);
    SetInfo(49, -59.16F);
    SetInfo(51, 0.0F);
    SetUnit(6, CAL_EDIT_UNIT_PERCENT);
    SetUnit(7, CAL_EDIT_UNIT_PH);
    SetInfo(5, 1.01F);
    SetInfo(6, -0.25F);
    // Item 1 is given a value here, but the default sensor reads items 5 and 6, so 9.0 only
    // appears once the temperature source changes below.
    SetInfo(1, 9.0F);
    ASSERT_NE(OpenEdit(), nullptr);
    EXPECT_FLOAT_EQ(CalDataEdit.slope, 100.0F);
    EXPECT_FLOAT_EQ(CalDataEdit.offset, 7.0F);
    EXPECT_EQ(Text(WID_CAL_EDIT_ITEM0), u"100.00");
    EXPECT_EQ(Text(WID_CAL_EDIT_ITEM0 + 1), u"7.0000");
    EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0), u"%");
    EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0 + 1), u"pH");
    // Pt1000 (the sensor reports no element): items 5 and 6.
    EXPECT_FLOAT_EQ(Extra(&CalDataEditValues::temp_slope), 1.01F);
    EXPECT_FLOAT_EQ(Extra(&CalDataEditValues::temp_offset), -0.25F);

    // A stored slope of 0 makes the shown offset the -9999.0 that OffsetToPh returns.
    SetInfo(49, 0.0F);
    GUI_InitializePools();
    ASSERT_NE(OpenEdit(), nullptr);
    EXPECT_EQ(CalDataEdit.offset, -9999.0F);

    APP_SETTINGS_GetTempSources()->source[0] = 3;  // NTC22K: items 1 and 2
    SetInfo(2, 0.5F);
    GUI_InitializePools();
    ASSERT_NE(OpenEdit(), nullptr);
    EXPECT_FLOAT_EQ(Extra(&CalDataEditValues::temp_slope), 9.0F);
    EXPECT_FLOAT_EQ(Extra(&CalDataEditValues::temp_offset), 0.5F);
}

TEST_F(CalDataEditScreen, StoredValuesOutsideTheRowRangeBecomeTheLimit) {
    // Analog O2: offset 9.0 is above its row's upper limit and becomes 8.19. A NaN slope becomes
    // the lower limit -10000, as CAL_EDIT_Clamp does.
    Analog(1);
    SetInfo(38, 9.0F);
    SetInfo(39, kNaN);
    ASSERT_NE(OpenEdit(), nullptr);
    EXPECT_EQ(CalDataEdit.offset, 8.19F);
    EXPECT_EQ(Text(WID_CAL_EDIT_ITEM0 + 1), u"8.1900");
    EXPECT_EQ(CalDataEdit.slope, -10000.0F);
    EXPECT_EQ(Text(WID_CAL_EDIT_ITEM0), u"-10000");
}

// ---- Save -----------------------------------------------------------------------------------

TEST_F(CalDataEditScreen, AnalogPhSaveRunsThreeCommandsInTurn) {
    Analog(0);
    SetConfig(0, 7.0F);
    SetInfo(49, -59.16F);
    // Info items 7 and 8 are temperature constants, copied into the context only on the third
    // step.
    SetInfo(7, 0.125F);
    SetInfo(8, -0.5F);
    ASSERT_NE(OpenEdit(), nullptr);
    // Rows are typed in the percent and pH units; the unit labels must keep the typed units.
    Type(WID_CAL_EDIT_ITEM0, u"100", CAL_EDIT_UNIT_PERCENT);
    Type(WID_CAL_EDIT_ITEM0 + 1, u"7.5", CAL_EDIT_UNIT_PH);
    EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0), u"%");
    EXPECT_EQ(LabelText(WID_CAL_EDIT_UNIT0 + 1), u"pH");
    // Save converts back to mV/pH and mV for the context and stores the unit choices as parameters
    // 201 and 202. Only the first SAVECAL is queued; busy and the pending answer are set until the
    // chain ends.
    Item(WID_CAL_EDIT_SAVE)->on_activate(Item(WID_CAL_EDIT_SAVE));

    // -59.16 and 29.58 = (7 - 7.5) x -59.16, by script in single precision.
    EXPECT_EQ(ContextF(17), -59.16F);
    EXPECT_EQ(ContextF(16), 29.58F);
    EXPECT_EQ(ContextB(11), 1);
    EXPECT_EQ(ContextB(6), 1);
    EXPECT_EQ(Param(201), CAL_EDIT_UNIT_PERCENT);
    EXPECT_EQ(Param(202), CAL_EDIT_UNIT_PH);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    EXPECT_EQ(UiBusyFlag, 1);
    EXPECT_EQ(CAL_AnswerWait_Pending(), CAL_CMD_SAVECAL);

    // Each EVT_CAL_SAVED sets up the next step in the context and queues exactly one more SAVECAL.
    // Context byte 6 goes 1, 29, 3 over the three steps.
    Send(EVT_CAL_SAVED, 0);
    EXPECT_EQ(ContextB(6), 29);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    Send(EVT_CAL_SAVED, 0);
    EXPECT_EQ(ContextB(6), 3);
    EXPECT_EQ(ContextB(23), 2);
    EXPECT_EQ(ContextF(7), 0.125F);
    EXPECT_EQ(ContextF(8), -0.5F);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    EXPECT_EQ(screen_->layout, PAGE_CAL_DATA_EDIT);

    // The third answer ends the chain: nothing is queued, the inline message box shows Done with
    // value 254, and busy and the wait are cleared.
    Send(EVT_CAL_SAVED, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(screen_->value, 254U);
    EXPECT_EQ(screen_->layout, PAGE_MESSAGE_BOX_INLINE);
    EXPECT_EQ(Text(ITEM_MSG_BUTTON), u"Done");
    EXPECT_EQ(LabelText(WID_MSG_TITLE), u"Save Changes");
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
}

TEST_F(CalDataEditScreen, OtherTypesSaveTheirOwnChains) {
    struct Case {
        const char* name;
        std::function<void()> set_up;
        std::uint8_t commands;
        std::uint8_t first_code;
        // Worked second case: sensor floats 59 and 60 (100 + 25.5) give the reference 125.5,
        // instead of the 350.0 of the plain ozone case.
        float reference;  // context float 12, NaN: not checked
    };
    const Case cases[] = {
        {"analog O2", [] { Analog(1); }, 2, 21, kNaN},
        {"analog conductivity", [] { Analog(8); }, 2, 32, kNaN},
        {"digital ozone", [] { Digital(13); }, 1, 0, 350.0F},
        {"digital ozone of the second kind",
         [this] {
             Digital(13);
             sensor_->sensor_type = 13;
             sensor_->sub_kind = 2;
             Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 59), 0, 100.0F);
             Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 60), 0, 25.5F);
         },
         1, 0, 125.5F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        // The context is cleared so that a value left by the previous case cannot satisfy this
        // case's checks.
        APP_DATA_ClearCalContext();
        c.set_up();
        ASSERT_NE(OpenEdit(), nullptr);
        Item(WID_CAL_EDIT_SAVE)->on_activate(Item(WID_CAL_EDIT_SAVE));
        if (c.first_code != 0) {
            EXPECT_EQ(ContextB(6), c.first_code);
        }
        if (!std::isnan(c.reference)) {
            EXPECT_EQ(ContextF(12), c.reference);
            EXPECT_EQ(ContextB(20), 4);
            EXPECT_EQ(ContextB(19), 7);
            EXPECT_EQ(ContextF(11), 1.0e20F);
        }
        std::uint8_t sent = 0;
        // Sums the commands queued before each answer until the page leaves the edit layout. At
        // most 4 answers, so a chain that does not end fails the count instead of looping.
        for (int answer = 0; answer < 4 && screen_->layout == PAGE_CAL_DATA_EDIT; ++answer) {
            sent = static_cast<std::uint8_t>(sent + Commands().size());
            Send(EVT_CAL_SAVED, 0);
        }
        EXPECT_EQ(sent, c.commands);
        EXPECT_EQ(screen_->value, 254U);
    }
}

// ---- Failures -------------------------------------------------------------------------------

TEST_F(CalDataEditScreen, FailedStepEndsTheChain) {
    Analog(0);
    ASSERT_NE(OpenEdit(), nullptr);
    Item(WID_CAL_EDIT_SAVE)->on_activate(Item(WID_CAL_EDIT_SAVE));
    // After one answer, the second command is taken off the queue so the failure's effect on the
    // queue can be seen alone.
    Send(EVT_CAL_SAVED, 0);
    Commands();
    // A failed step queues nothing more, shows value 255 with Exit and clears busy.
    Send(EVT_CAL_SAVE_FAILED, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(screen_->value, 255U);
    EXPECT_EQ(Text(ITEM_MSG_BUTTON), u"Exit");
    EXPECT_EQ(UiBusyFlag, 0);
}

TEST_F(CalDataEditScreen, BoardErrorOfThisChannelOnlyEndsTheWait) {
    Analog(0);
    ASSERT_NE(OpenEdit(), nullptr);
    Item(WID_CAL_EDIT_SAVE)->on_activate(Item(WID_CAL_EDIT_SAVE));
    // The popup edits channel 0, so an error on channel 1 leaves the page and busy as they were.
    // An error on channel 0 ends the wait with value 270.
    Send(EVT_BOARD_COMM_ERROR, 1);
    EXPECT_EQ(screen_->layout, PAGE_CAL_DATA_EDIT);
    EXPECT_EQ(UiBusyFlag, 1);
    Send(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(screen_->value, 270U);
    EXPECT_EQ(UiBusyFlag, 0);
}

// A lost command or answer: the 20 s limit ends the wait as failed, and a late answer is ignored.
TEST_F(CalDataEditScreen, NoAnswerEndsTheSaveAsFailed) {
    Analog(0);
    ASSERT_NE(OpenEdit(), nullptr);
    Item(WID_CAL_EDIT_SAVE)->on_activate(Item(WID_CAL_EDIT_SAVE));
    Commands();
    // EVT_WAIT_TIMEOUT alone keeps the save running; only EVT_TIMER2_TIMEOUT ends it.
    Send(EVT_WAIT_TIMEOUT);
    EXPECT_EQ(UiBusyFlag, 1);
    Send(EVT_TIMER2_TIMEOUT);
    EXPECT_EQ(screen_->value, 255U);
    EXPECT_EQ(Text(ITEM_MSG_BUTTON), u"Exit");
    EXPECT_EQ(UiBusyFlag, 0);
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
    // After the limit, a late EVT_CAL_SAVED queues nothing and leaves the failure box.
    Send(EVT_CAL_SAVED, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(screen_->value, 255U);
    EXPECT_EQ(UiBusyFlag, 0);
}

// One save at a time, and no leaving while it runs (UiBusyFlag would stay set).
TEST_F(CalDataEditScreen, KeysWaitWhileASaveRuns) {
    Analog(1);
    ASSERT_NE(OpenEdit(), nullptr);
    MenuItemWidget* save = Item(WID_CAL_EDIT_SAVE);
    save->on_activate(save);
    // A second Save while busy queues no second command.
    save->on_activate(save);
    EXPECT_EQ(Commands().size(), 1U);
    APP_QUEUE_Reset(&GuiEventQueue);
    // Cancel posts nothing while the save runs. The failure answer then frees the keys again.
    Item(WID_CAL_EDIT_CANCEL)->on_activate(Item(WID_CAL_EDIT_CANCEL));
    EXPECT_TRUE(Events().empty());
    Send(EVT_CAL_SAVE_FAILED, 0);
    EXPECT_EQ(UiBusyFlag, 0);
}

TEST_F(CalDataEditScreen, CancelGoesBackOneLevel) {
    Analog(1);
    ASSERT_NE(OpenEdit(), nullptr);
    APP_QUEUE_Reset(&GuiEventQueue);
    // Cancel posts exactly one EVT_BACK and sends no command to the calibration side.
    Item(WID_CAL_EDIT_CANCEL)->on_activate(Item(WID_CAL_EDIT_CANCEL));
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    EXPECT_TRUE(Commands().empty());
}

// ---- Validators -----------------------------------------------------------------------------

TEST_F(CalDataEditScreen, ValidatorsRefuseWithTheirCodes) {
    struct Case {
        const char* name;
        std::uint8_t type;
        float stored_slope;  // mV/pH
        std::uint32_t item;
        const char16_t* text;
        std::uint8_t prefix;
        std::uint16_t verdict;
    };
    constexpr std::uint16_t kOk = UI_KEYBOARD_ACCEPT;
    const Case cases[] = {
        {"CO2 slope 110 %", 16, -59.16F, 12463, u"110", 20, 1},
        {"CO2 slope 37.0 %", 16, -59.16F, 12463, u"37.0", 20, 2},
        {"CO2 slope 100 %", 16, -59.16F, 12463, u"100", 20, kOk},
        {"CO2 slope -20 mV/pH", 16, -59.16F, 12463, u"-20", 19, 1},
        {"CO2 slope -70 mV/pH", 16, -59.16F, 12463, u"-70", 19, 2},
        // Limits 7 + 125 / -59.16 = 4.887086 and 7 - 131 / -59.16 = 9.214334.
        {"pH offset 4.8", 16, -59.16F, 12464, u"4.8", 22, 2},
        {"pH offset 9.3", 16, -59.16F, 12464, u"9.3", 22, 1},
        {"pH offset 7.0", 16, -59.16F, 12464, u"7.0", 22, kOk},
        {"mV offset 140", 16, -59.16F, 12464, u"140", 21, 1},
        {"mV offset -126", 16, -59.16F, 12464, u"-126", 21, 2},
        {"pH offset on a zero slope", 16, 0.0F, 12464, u"7.0", 22, 8},
        {"analog pH slope in its wide range", 0, -59.16F, 12463, u"-150", 19, kOk},
        {"O2 slope near zero", 1, 5.0F, 12463, u"0.00003", 3, 10},
        {"O2 slope above the row", 1, 5.0F, 12463, u"20000", 3, 1},
        {"O2 slope", 1, 5.0F, 12463, u"12.5", 3, kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUI_InitializePools();
        Analog(c.type);
        // The stored slope goes to item 39 for analog O2 (type 1), otherwise to item 49.
        SetInfo(c.type == 1 ? 39 : 49, c.stored_slope);
        // Stored units mV/pH and mV; each case's prefix still chooses the unit the typed text is
        // read in.
        SetUnit(8, CAL_EDIT_UNIT_MV_PER_PH);
        SetUnit(9, CAL_EDIT_UNIT_MV);
        ASSERT_NE(OpenEdit(), nullptr);
        EXPECT_EQ(Verdict(c.item, c.text, c.prefix), c.verdict);
    }
}

// ---- Reference images -----------------------------------------------------------------------

// The popup over the Calibrate Sensor screen: analog pH page 1 and 2, analog O2, and the result
// box after a save.
TEST_F(CalDataEditScreen, PopupMatchesItsReferences) {
    struct Case {
        const char* reference;
        std::uint8_t type;
        std::function<void()> after_open;
    };
    const Case cases[] = {
        {"cal_data_edit_ph", 0, [] {}},
        {"cal_data_edit_ph_mv", 0, [this] { Send(EVT_PAGE_DOWN); }},
        {"cal_data_edit_o2", 1, [] {}},
        {"cal_data_edit_saved", 1,
         [this] {
             MenuItemWidget* save = Item(WID_CAL_EDIT_SAVE);
             save->on_activate(save);
             Send(EVT_CAL_SAVED, 0);
             Send(EVT_CAL_SAVED, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        GUI_InitializePools();
        // The second channel is put in the starting state before the Calibrate Sensor screen is
        // opened.
        CHANNEL_STATE[1] = CHANNEL_STATE_STARTING;
        Analog(c.type);
        SetConfig(0, 7.0F);
        SetInfo(49, -58.1F);
        SetInfo(51, 3.5F);
        SetInfo(48, 1.25F);
        SetInfo(39, 42.5F);
        SetInfo(38, -0.75F);
        SetInfo(5, 1.0F);
        SetInfo(6, 0.2F);
        // The Calibrate Sensor screen is opened and drawn first, then the popup is built with it
        // as parent, so each frame holds both.
        ScreenWidget* base = Open();
        ASSERT_NE(base, nullptr);
        GUI_DrawScreen(&base->header);
        ScreenBuilderFn build = UI_ScreenTable_Builder(SCREEN_CAL_DATA_EDIT);
        ASSERT_NE(build, nullptr);
        CalChannel = 0;
        screen_ = build(base, 0);
        ASSERT_NE(screen_, nullptr);
        // For the saved image, analog O2's two-command chain needs two answers to reach the result
        // box.
        c.after_open();
        GUI_DrawScreen(&screen_->header);
        test_support::ExpectFrame(c.reference);
    }
}

}  // namespace
