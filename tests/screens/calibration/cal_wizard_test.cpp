// The sensor calibration wizard on the real data dictionary, channel records, rings, holds, soft
// timers and UI toolkit. The test acts as the measurement and calibration engine: it takes the
// commands from CalCommandQueue and hands the answers (and the UI events the wizard posts) to the
// screen's handler, as the UI step would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app_channel_machine.h"
#include "app_diag.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_screen_test_support.h"
#include "cal_wizard.h"
#include "cal_wizard_sequence.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "sensor_job_mem.h"
#include "vt_timer.h"

namespace {

using cal_screen_test::DrivenScreenFixture;

// Method values that OpenWizard writes to context item kMethod; the wizard picks its variant from
// them on open.
constexpr std::uint8_t kOnePoint = 0;
constexpr std::uint8_t kTwoPoint = 1;
constexpr std::uint8_t kProcess = 2;
constexpr std::uint8_t kThreePoint = 4;
// Quantity values written to kQuantity; in VariantChoice both 3 and kDegF lead to variant 10 and a
// title containing "Temperature".
constexpr std::uint8_t kPh = 1;
constexpr std::uint8_t kOrp = 2;
constexpr std::uint8_t kDegF = 4;
constexpr std::uint8_t kMillivolt = 29;

// Context items by index.
constexpr std::uint16_t kStabilityMode = 0x0;
// Byte items of the calibration context block, written with SetContext and read back with ContextB
// in the save and ReCal tests.
constexpr std::uint16_t kMethod = 0x3;
constexpr std::uint16_t kQuantity = 0x6;
constexpr std::uint16_t kSaveKind = 0xB;
constexpr std::uint16_t kStable = 0xF;
constexpr std::uint16_t kBufferSet = 0x14;
constexpr std::uint16_t kBufferResult = 0x15;

// Fixture whose tests run the wizard screen through the driven-screen harness; each test starts
// with a reset wizard, a layout-B pH sensor history and fixed calibration limits.
class CalWizardTest : public DrivenScreenFixture {
  protected:
    // The base SetUp runs first so the data dictionary exists before the wizard reset and the Put
    // calls below write into it.
    void SetUp() override {
        DrivenScreenFixture::SetUp();
        // The wizard's step, variant and save state are globals that survive between tests, so
        // they are cleared before each one.
        UI_ScreenCalWizard_Reset_i();
        // Zeroing the save progress keeps a percent left by an earlier test out of the Percent
        // checks.
        CalSaveProgress = {};
        HistoryPh();  // layout B unless a test says otherwise
        // Offset within -60..60 mV, slope within 80..110; LimitDecision relies on these, e.g.
        // slope 120 fails while slope 110 with offset 60 passes.
        SetLimits(-60.0f, 60.0f, 80.0f, 110.0f);
    }
    // The wizard reset runs before the base TearDown, the reverse of the order in SetUp.
    void TearDown() override {
        UI_ScreenCalWizard_Reset_i();
        DrivenScreenFixture::TearDown();
    }

    // Moves the sensor off the layout-B history set in SetUp; the arguments go to Kind as they
    // stand.
    void NotLayoutB() { Kind(1, 1, 4, 1); }
    // Writes four consecutive float sensor items starting at 67, in the order offset min, offset
    // max, slope min, slope max. SetLimits(-60, 60, 80, 110) puts -60 in item 67 and 110 in item
    // 70.
    static void SetLimits(float offset_min, float offset_max, float slope_min, float slope_max) {
        const float values[] = {offset_min, offset_max, slope_min, slope_max};
        for (std::uint16_t k = 0; k < 4; ++k) {
            Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 67 + k), 0, values[k]);
        }
    }
    // Context writes always go to element 0 of the item.
    static void SetContext(std::uint16_t index, std::uint8_t value) {
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_BYTE, index), 0, value);
    }
    // Float context items; LimitDecision shows which index feeds which check: 0x0 slope, 0x10 pH
    // offset in mV, 0x9 ORP offset, 0x2 temperature offset.
    static void SetContextF(std::uint16_t index, float value) {
        Put(APP_DATA_ItemId(DD_BLOCK_CALCONTEXT, DD_TYPE_FLOAT, index), 0, value);
    }
    static void SetSensorByte(std::uint16_t index, std::uint8_t value) {
        Put(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, index), 0, value);
    }

    // The wizard opened by id for method and quantity, as the Calibrate Sensor screen does.
    ScreenWidget* OpenWizard(std::uint8_t method, std::uint8_t quantity) {
        // Method and quantity must be in the context before the screen opens, because the variant
        // is chosen when it opens.
        SetContext(kMethod, method);
        SetContext(kQuantity, quantity);
        return Reopen(SCREEN_CAL_WIZARD);
    }

    // One UI tick; on a measuring page it makes the wizard post CAL_CMD_CALMEA, and during a save
    // it advances the progress and the confirmation.
    void Tick() { Send(EVT_TICK); }
    // Virtual time; the answer limit's expiry reaches the screen as the UI step turns it in.
    void RunMs(std::uint32_t ms) {
        // Advances the soft timers one tick at a time; ms / APP_TIMER_TICK_MS truncates, so any
        // remainder shorter than a tick is dropped.
        for (std::uint32_t i = 0; i < ms / APP_TIMER_TICK_MS; ++i) {
            APP_TIMER_Tick();
            if (APP_TIMER_IsExpired(CAL_WAIT_LIMIT_SLOT) != 0) {
                // The slot is stopped before the timeout is sent so the same expiry is not
                // reported again on later ticks; RunMs(20000) is how the tests reach the 20 s
                // answer limit.
                APP_TIMER_Stop(CAL_WAIT_LIMIT_SLOT);
                Send(EVT_TIMER2_TIMEOUT);
            }
        }
    }
    // The wait-box slot is in use once a command that waits for an answer (DOCAL, or a save) has
    // armed it; START does not arm it.
    static bool BoxArmed() { return APP_TIMER_IsUsed(CAL_WAIT_BOX_SLOT) != 0; }
    // The save percent as text. In SaveProgress 3 of 6 pages reads u"50%", all 6 pages reads
    // u"90%", and u"100%" appears only after the sensor confirms.
    std::u16string Percent() const {
        const ElementTemplate* text = UI_Element_FindTemplate(WID_CAL_WIZARD_PROGRESS);
        return std::u16string(text->text);
    }
    std::u16string Reference() const { return LabelText(WID_CAL_WIZARD_REFERENCE); }

    // Variant 1 (two-point pH, layout B) walked to its result page with a slope within limits.
    void TwoPointToResult() {
        OpenWizard(kTwoPoint, kPh);
        // A failed ASSERT here returns only from this helper; the calling test still continues.
        ASSERT_EQ(CalWizardVariant, 1);
        Press(WID_CAL_WIZARD_NEXT);  // START
        Send(EVT_CAL_STARTED);
        Press(WID_CAL_WIZARD_NEXT);  // RECORD
        Send(EVT_CAL_POINT_RECORDED);
        Press(WID_CAL_WIZARD_NEXT);  // START+1
        Send(EVT_CAL_STARTED);
        Press(WID_CAL_WIZARD_NEXT);  // DOCAL
        SetContextF(0x0, 100.0f);
        SetContextF(0x10, 0.0f);
        Send(EVT_CAL_COMPUTED);
        ASSERT_EQ(CalStepIndex, 5);
        // Drains the commands posted on the way, so the calling test sees only the ones its own
        // presses produce.
        Commands();
    }
};

// ---- Data ---------------------------------------------------------------------------------------

TEST(CalWizardSequence, StepLookupIsBoundedAndSkipsEmptySteps) {
    // Variant indexes outside the table, step indexes outside 0..11, and the no-variant value all
    // give an empty lookup.
    EXPECT_FALSE(CAL_Wizard_Step(0, -1));
    EXPECT_FALSE(CAL_Wizard_Step(0, 12));
    EXPECT_FALSE(CAL_Wizard_Step(12, 0));
    EXPECT_FALSE(CAL_Wizard_Step(CAL_WIZARD_NO_VARIANT, 0));
    EXPECT_FALSE(CAL_Wizard_Step(0, 6));  // no page
    // Variant 5 step 4 carries a Back pair but no page; the lookup still treats it as absent, so
    // pressing Back there posts nothing.
    EXPECT_FALSE(CAL_Wizard_Step(5, 4));  // a Back pair but no page: nothing posted
    EXPECT_FALSE(CAL_Wizard_Step(0, 11));
    for (std::uint8_t v = 0; v < CAL_WIZARD_VARIANTS; ++v) {
        SCOPED_TRACE(int{v});
        // Every variant, including the ones with fewer steps, puts its end page at the same step
        // index.
        const auto end = CAL_Wizard_Step(v, CAL_WIZARD_END_STEP);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->page, CAL_WIZARD_PAGE_END);
        EXPECT_EQ(CAL_Wizard_PageRow(end->page)->page_key, CAL_PAGE_END);
    }
    // Page indexes outside the rows of the page table give a null row.
    EXPECT_EQ(CAL_Wizard_PageRow(CAL_WIZARD_PAGE_NONE), nullptr);
    EXPECT_EQ(CAL_Wizard_PageRow(CAL_WIZARD_PAGE_COUNT), nullptr);
    // Page keys of the table rows in row order.
    const std::uint32_t keys[] = {0x8002, 0x8003, 0x8005, 0x8007, 0x8009, 0x800B, 0x800C};
    for (std::size_t k = 0; k < CAL_WIZARD_PAGE_ROWS; ++k) {
        EXPECT_EQ(CalWizardPageTable[k].page_key, keys[k]);
    }
}

// The sequences written as text ("P0>S" = prompt 0, Next posts START), checked against the
// table of the wizard's variants transcribed by hand.
std::string Describe(std::uint8_t variant) {
    // Encodes one key action as the letter of its UI event (N or B, or nothing) followed by the
    // letter of its command (S, S1, S2, R, D, or nothing). An action with neither gives an empty
    // string, and the caller then leaves out its arrow.
    auto pair = [](const CalKeyAction& a) {
        std::string s;
        if (a.ui_event == EVT_WIZARD_NEXT) {
            s += "N";
        } else if (a.ui_event == EVT_WIZARD_BACK) {
            s += "B";
        }
        switch (a.command) {
            case CAL_CMD_START:
                s += "S";
                break;
            case CAL_CMD_START + 1:
                s += "S1";
                break;
            case CAL_CMD_START + 2:
                s += "S2";
                break;
            case CAL_CMD_RECORDPOINT:
                s += "R";
                break;
            case CAL_CMD_DOCAL:
                s += "D";
                break;
            default:
                break;
        }
        return s;
    };
    // Page values print by position in this string: none '-', then P prompt, M measure, R result,
    // S save, W, L limits, E end.
    const char* kPages = "-PMRSWLE";
    std::string out;
    // Each variant holds 12 step slots.
    for (std::int32_t s = 0; s < 12; ++s) {
        const CalWizardStep& step = CalWizardStepSequences[variant].steps[s];
        // Slots with no page and no Back command are skipped. A slot with a Back pair but no page
        // still prints, as "4:-0<S1" in variant 5.
        if (step.page == CAL_WIZARD_PAGE_NONE && step.back.command == 0) {
            continue;
        }
        // For example "1:M1>D<B" reads: step 1, measure page with argument 1; Next posts DOCAL,
        // and Back posts the BACK UI event with no command.
        out += std::to_string(s) + ":" + kPages[step.page] + std::to_string(step.argument);
        const std::string f = pair(step.forward);
        const std::string b = pair(step.back);
        if (!f.empty()) {
            out += ">" + f;
        }
        if (!b.empty()) {
            out += "<" + b;
        }
        out += " ";
    }
    return out;
}

// In variant 0, "2:L14>N<BS" reads: limits page at step 2, where Next posts only the NEXT UI event
// and Back posts the BACK event plus START, so the point is measured again.
TEST(CalWizardSequence, TwelveVariants) {
    const char* expected[CAL_WIZARD_VARIANTS] = {
        "0:P0>S 1:M1>D<B 2:L14>N<BS 3:R15<B 4:S4 5:S5 10:E6 ",
        "0:P0>S<B 1:M1>R<B 2:P2>S1<BS 3:M3>D<B 4:L14>N<BS1 5:R15<B 6:S4 7:S5 10:E6 ",
        "0:M1>D 1:L14>N<BS 2:R15<B 3:S7>N 4:S8 10:E9 ",
        "0:P0>S<B 1:M1>D<B 2:R15<BS 3:S4 4:S5 10:E6 ",
        "0:P0>S<B 1:M1>R<B 2:P2>S1<BS 3:M3>D<B 4:R15<BS1 5:S4 6:S5 10:E6 ",
        "0:M1>D<B 1:R15<B 2:S7<S1 3:S8<S1 4:-0<S1 10:E9 ",
        "0:P0>S 1:M1>D<B 2:L14>N<BS 3:R15<B 4:S4 5:S5 10:E6 ",
        "0:M1>D 1:L14>N<BS 2:R15<B 3:S7 4:S8 10:E9 ",
        "0:P0>S 1:M1>D<B 2:L14>D<BS 3:R15>N<B 4:S4 5:S5 10:E6 ",
        "0:M1>D 1:L14>N<BS 2:R15<B 3:S7 4:S8 10:E9 ",
        "0:P10>S<B 1:M11>R<B 2:M1>D<BS 3:L14>N<B 4:R15<B 5:S4 6:S12 10:E13 ",
        "0:P0>S<B 1:M1>R<B 2:P2>S1<BS 3:M3>R<B 4:P17>S2<BS1 5:M18>D<B 6:L14>N<BS2 7:R15<B "
        "8:S4 9:S5 10:E6 ",
    };
    // SCOPED_TRACE tags each failure with its variant number.
    for (std::uint8_t v = 0; v < CAL_WIZARD_VARIANTS; ++v) {
        SCOPED_TRACE(int{v});
        EXPECT_EQ(Describe(v), expected[v]);
    }
}

// ---- Variant choice and first screens ---------------------------------------------------------

TEST_F(CalWizardTest, VariantChoiceByMethodQuantityAndLayout) {
    // first_page is the screen's value after opening, i.e. the argument of step 0's page.
    struct Case {
        std::uint8_t method;
        std::uint8_t quantity;
        bool layout_b;
        std::uint8_t variant;
        std::uint32_t first_page;  // value of the first screen
    };
    // Process methods open straight on a measure page (argument 1). One-point with quantity 3 or
    // degrees F gives variant 10 whatever the layout. Three-point pH gives variant 11 on both
    // layouts.
    const Case cases[] = {
        {kOnePoint, kPh, true, 0, 0},    {kOnePoint, kPh, false, 3, 0},
        {kOnePoint, kOrp, true, 6, 0},   {kOnePoint, kOrp, false, 8, 0},
        {kOnePoint, 3, true, 10, 10},    {kOnePoint, kDegF, false, 10, 10},
        {kTwoPoint, kPh, true, 1, 0},    {kTwoPoint, kPh, false, 4, 0},
        {kThreePoint, kPh, true, 11, 0}, {kThreePoint, kPh, false, 11, 0},
        {kProcess, kPh, true, 2, 1},     {kProcess, kPh, false, 5, 1},
        {kProcess, kOrp, true, 7, 1},    {kProcess, kOrp, false, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.method} << "/" << int{c.quantity} << " B " << c.layout_b);
        if (c.layout_b) {
            HistoryPh();
        } else {
            NotLayoutB();
        }
        // Clears the run state a process case leaves behind (CalRunState 1), which would otherwise
        // change how the next process open behaves.
        CAL_State_Reset_i();
        OpenWizard(c.method, c.quantity);
        ASSERT_NE(screen_, nullptr);
        EXPECT_EQ(CalWizardVariant, c.variant);
        EXPECT_EQ(screen_->value, c.first_page);
        EXPECT_EQ(CalStepIndex, 0);
        EXPECT_EQ(CalActive[0], 1);
        // A process open posts START at once and shows the capture key without a hold; every other
        // open waits for Next, holds, and shows the status icon bound to the indicator variable.
        const bool process = c.method == kProcess;
        EXPECT_EQ(Commands(), process ? std::vector<std::uint32_t>{CAL_CMD_START}
                                      : std::vector<std::uint32_t>{});
        EXPECT_EQ(Held(), !process);
        EXPECT_EQ(Has(WID_CAL_WIZARD_CAPTURE), process);
        if (process) {
            EXPECT_EQ(CalRunState, 1U);
            EXPECT_EQ(GUI_GetByteVariable(UI_VAR_CAL_INDICATOR), 255);
        } else {
            EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
            EXPECT_EQ(StatusIconSlots[0].binding.variable, UI_VAR_CAL_INDICATOR);
        }
        // Dynamic text 0xFFFE carries the wizard's title, the same id the save box later uses as
        // its title.
        const std::u16string title(GUI_GetDynamicText(0xFFFE));
        EXPECT_EQ(title.find(u"Temperature") != std::u16string::npos, c.quantity >= 3);
        // The hold is released and the UI events drained, so the next case starts unheld and with
        // an empty ring.
        APP_HOLD_Clear(HOLD_CALIBRATION, 1);
        Events();
    }
}

TEST_F(CalWizardTest, ProcessSecondVisitOpensTheReferenceEntry) {
    // Run state 2 means a process point has been captured and is waiting; opening now enters the
    // reference entry (state 3) instead of capturing again.
    CalRunState = 2;
    OpenWizard(kProcess, kPh);
    EXPECT_EQ(CalWizardVariant, 2);
    EXPECT_EQ(CalRunState, 3U);
    EXPECT_EQ(CalRunChannel, 0);
    EXPECT_TRUE(Commands().empty());
    EXPECT_FALSE(Held());
    EXPECT_TRUE(Has(WID_CAL_WIZARD_NEXT));
    // Its EVT_CAL_STARTED {0} only redraws the measuring step 0; the tick measures nothing.
    EXPECT_EQ(DeliverAll(), std::vector<std::uint32_t>{EVT_CAL_STARTED});
    EXPECT_EQ(CalStepIndex, 0);
    Tick();
    EXPECT_TRUE(Commands().empty());
    // Next computes; within limits the result page, Back returns to the entry.
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    SetContextF(0x0, 100.0f);
    SetContextF(0x10, 0.0f);
    // Slope 100 and offset 0 pass, so from the measure step 0 the wizard skips the limits page at
    // step 1 and lands on the result at step 2.
    Send(EVT_CAL_COMPUTED);
    EXPECT_EQ(CalStepIndex, 2);
    Press(WID_CAL_WIZARD_BACK);
    DeliverAll();
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CalWizardTest, ProcessCaptureSendsTheUserHome) {
    // First visit of a process ORP calibration: START on open, a CALMEA on each tick, then
    // capture.
    OpenWizard(kProcess, kOrp);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    Tick();  // the capture screen measures
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_CALMEA});
    // The one UI event is the measure request posted alongside the tick's CALMEA.
    EXPECT_EQ(Events().size(), 1U);
    Press(WID_CAL_WIZARD_CAPTURE);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    // After the capture the run state moves to 2 (point pending), and ticks stop measuring.
    EXPECT_EQ(CalRunState, 2U);
    Tick();  // captured: no more measuring
    EXPECT_TRUE(Commands().empty());
    Send(EVT_CAL_POINT_RECORDED);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    // Once the point is recorded the wizard sends the user back to the home menu with argument 4,
    // leaving the point pending for a second visit.
    EXPECT_EQ(events[0].argument1, SCREEN_HOME_MENU);
    EXPECT_EQ(events[0].argument2, 4U);
}

TEST_F(CalWizardTest, APendingProcessPointBelongsToItsChannelAndRun) {
    // Captured on channel 0, left pending.
    CalRunState = 2;
    CalRunChannel = 0;
    // A process calibration of channel 1 captures its own point.
    CalChannel = 1;
    // Channel 1 is put in CHANNEL_STATE_RUNNING before the wizard is opened on it.
    Channel(1, 0, 1, CHANNEL_STATE_RUNNING);
    OpenWizard(kProcess, kPh);
    // A different channel does not take over channel 0's pending point: it starts its own capture
    // and the run state drops back to 1.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    EXPECT_EQ(CalRunState, 1U);
    EXPECT_EQ(CalRunChannel, 1);
    EXPECT_TRUE(Has(WID_CAL_WIZARD_CAPTURE));
    Events();
    // A one-point calibration while a point is pending still measures.
    CalChannel = 0;
    CalRunState = 2;
    CalRunChannel = 0;
    // A non-process calibration ignores the pending point and measures as usual on its measure
    // page.
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    ASSERT_EQ(screen_->value, 1U);
    Commands();
    Tick();
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_CALMEA});
}

TEST_F(CalWizardTest, NoVariantOpensTheEndPageAndPostsNothing) {
    // Process with millivolts and two-point ORP have no variant.
    for (const std::uint8_t method : {kProcess, kTwoPoint}) {
        SCOPED_TRACE(int{method});
        OpenWizard(method, method == kProcess ? kMillivolt : kOrp);
        EXPECT_EQ(CalWizardVariant, CAL_WIZARD_NO_VARIANT);
        EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
        EXPECT_EQ(screen_->value, 9U);  // text 265
        EXPECT_EQ(LabelText(WID_MSG_TEXT), u"Calibration was not performed!");
        ASSERT_NE(Item(WID_CAL_WIZARD_CANCEL), nullptr);
        // The end page's only key is the cancel widget, labelled with text id 12.
        EXPECT_EQ(*Item(WID_CAL_WIZARD_CANCEL)->text_id, 12);  // Exit
        EXPECT_TRUE(Commands().empty());
        EXPECT_TRUE(Events().empty());
        EXPECT_FALSE(Held());
        // The keys act on no sequence; Exit leaves without a command.
        Tick();
        Send(EVT_CAL_COMPUTED);
        Press(WID_CAL_WIZARD_CANCEL);
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(CalActive[0], 0);
        Events();
    }
}

// ---- A run against the test engine -------------------------------------------------------------

TEST_F(CalWizardTest, TwoPointRunOnALayoutBSensor) {
    OpenWizard(kTwoPoint, kPh);
    ASSERT_EQ(CalWizardVariant, 1);
    // The title joins channel, sensor and method text with single blanks.
    EXPECT_EQ(std::u16string(GUI_GetDynamicText(0xFFFE)),
              u"Ch1 pH/ORP 2-Point");  // title, parts joined by a blank
    EXPECT_TRUE(Held());
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    Send(EVT_CAL_STARTED);
    EXPECT_EQ(CalStepIndex, 1);
    EXPECT_EQ(screen_->value, 1U);
    // Each tick on the measuring page posts one CALMEA and one measure-request UI event, and does
    // so again on the next tick.
    for (int k = 0; k < 2; ++k) {
        Tick();
        EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_CALMEA});
        EXPECT_EQ(DeliverAll(), std::vector<std::uint32_t>{EVT_CAL_MEASURE_REQUESTED});
    }
    Send(EVT_CAL_STARTED);  // on a measuring page only a redraw
    EXPECT_EQ(CalStepIndex, 1);
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    Send(EVT_CAL_POINT_RECORDED);
    EXPECT_EQ(CalStepIndex, 2);
    EXPECT_EQ(screen_->value, 2U);
    EXPECT_TRUE(Has(WID_CAL_WIZARD_BACK));
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START + 1});
    Send(EVT_CAL_STARTED);
    EXPECT_EQ(CalStepIndex, 3);
    // START+1 leaves the wait box unarmed; the DOCAL pressed next arms it and becomes the pending
    // answer.
    EXPECT_FALSE(BoxArmed());
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    EXPECT_TRUE(BoxArmed());
    EXPECT_EQ(CAL_AnswerWait_Pending(), CAL_CMD_DOCAL);
    SetContextF(0x0, 100.0f);
    SetContextF(0x10, 0.0f);
    Send(EVT_CAL_COMPUTED);
    EXPECT_EQ(CalStepIndex, 5);
    // The COMPUTED answer clears the pending answer that DOCAL set.
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
    EXPECT_TRUE(Has(WID_CAL_WIZARD_ADJUST));
    EXPECT_TRUE(Has(WID_CAL_WIZARD_CALIBRATE));
}

TEST_F(CalWizardTest, CancelEndsOnTheEndPageWithTheVariantsText) {
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    // Cancel posts EVT_WIZARD_END; the step moves only once that event is delivered back to the
    // screen.
    Press(WID_CAL_WIZARD_CANCEL);
    EXPECT_EQ(DeliverAll(), std::vector<std::uint32_t>{EVT_WIZARD_END});
    EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
    // Variant 0's end page has argument 6, the same end page that a DOCAL answer timeout reaches.
    EXPECT_EQ(screen_->value, 6U);  // text 251
    EXPECT_TRUE(Has(WID_CAL_WIZARD_CANCEL));
}

// The test engine answering every command the way a successful calibration does.
class CalWizardEngineTest : public CalWizardTest {
  protected:
    // Answers the waiting commands and hands the wizard's own UI events back, until both rings
    // stay empty. Returns the commands seen.
    std::vector<std::uint32_t> Run() {
        // Each round first takes the queued commands, then hands the wizard's UI events back, then
        // answers each command with its success event. Commands caused by those answers are picked
        // up in the next round. The limit of 20 rounds stops a wizard that keeps posting from
        // looping forever.
        std::vector<std::uint32_t> seen;
        for (int round = 0; round < 20; ++round) {
            const std::vector<std::uint32_t> commands = Commands();
            const std::vector<std::uint32_t> events = DeliverAll();
            // Both rings empty means the wizard waits for a key press or a tick.
            if (commands.empty() && events.empty()) {
                break;
            }
            for (const std::uint32_t command : commands) {
                seen.push_back(command);
                switch (command) {
                    case CAL_CMD_START:
                    case CAL_CMD_START + 1:
                    case CAL_CMD_START + 2:
                        Send(EVT_CAL_STARTED);
                        break;
                    case CAL_CMD_RECORDPOINT:
                        Send(EVT_CAL_POINT_RECORDED);
                        break;
                    case CAL_CMD_DOCAL:
                        Send(EVT_CAL_COMPUTED);
                        break;
                    case CAL_CMD_SAVECAL:
                        Send(EVT_CAL_SAVED);
                        break;
                    // CALMEA, LEAVE and PREPARECAL get no answer from this engine.
                    default:
                        break;
                }
            }
        }
        return seen;
    }
    CalWizardPage Page() const {
        // The lookup is empty for the no-variant case and for steps without a page, so both report
        // CAL_WIZARD_PAGE_NONE.
        const auto step = CAL_Wizard_Step(CalWizardVariant, CalStepIndex);
        return step ? step->page : CAL_WIZARD_PAGE_NONE;
    }
    // Presses Next until the result page, then saves and ticks until the save page; the
    // commands the engine answered go into seen_.
    void WalkToTheSavePage() {
        // One Next per step at most; any variant reaches its result page within 12 steps. The
        // ASSERT inside names the step at which Next went missing.
        for (int k = 0; k < 12 && Page() != CAL_WIZARD_PAGE_RESULT; ++k) {
            ASSERT_TRUE(Has(WID_CAL_WIZARD_NEXT)) << "step " << CalStepIndex;
            Press(WID_CAL_WIZARD_NEXT);
            Append(Run());
        }
        ASSERT_EQ(Page(), CAL_WIZARD_PAGE_RESULT);
        // ADJUST starts the save; the answers to SAVECAL come back through Run.
        Press(WID_CAL_WIZARD_ADJUST);
        Append(Run());
        // A layout-B save needs a few confirmation ticks after EVT_CAL_SAVED; 6 ticks bound the
        // wait.
        for (int tick = 0; tick < 6 && Page() != CAL_WIZARD_PAGE_SAVE; ++tick) {
            Tick();
            Append(Run());
        }
    }
    void Append(const std::vector<std::uint32_t>& commands) {
        seen_.insert(seen_.end(), commands.begin(), commands.end());
    }
    // Counts how often the engine answered a given command during the walk.
    std::size_t Seen(std::uint32_t command) const {
        return static_cast<std::size_t>(std::count(seen_.begin(), seen_.end(), command));
    }
    std::vector<std::uint32_t> seen_;
};

TEST_F(CalWizardEngineTest, EveryVariantRunsToASuccessfulSave) {
    struct Case {
        std::uint8_t method;
        std::uint8_t quantity;
        bool layout_b;
        std::uint8_t variant;
        // The argument of the success save page: 4 for most variants, 7 for the process variants,
        // whose sequences use S7 and S8.
        std::uint32_t saved_argument;  // 4, or 7 for a process calibration
    };
    const Case cases[] = {
        {kOnePoint, kPh, true, 0, 4},    {kTwoPoint, kPh, true, 1, 4},
        {kProcess, kPh, true, 2, 7},     {kOnePoint, kPh, false, 3, 4},
        {kTwoPoint, kPh, false, 4, 4},   {kProcess, kPh, false, 5, 7},
        {kOnePoint, kOrp, true, 6, 4},   {kProcess, kOrp, true, 7, 7},
        {kOnePoint, kOrp, false, 8, 4},  {kProcess, kOrp, false, 9, 7},
        {kOnePoint, kDegF, true, 10, 4}, {kOnePoint, 3, false, 10, 4},
        {kThreePoint, kPh, true, 11, 4}, {kThreePoint, kPh, false, 11, 4},
    };
    // Sensor byte 41 at 0 lets the save confirmation succeed; at 0x10 it fails after ten ticks, as
    // SensorStillBusy shows.
    SetSensorByte(41, 0);
    // Slope 100, offset 0, ORP offset 10 and temperature offset 1 are written once and kept for
    // every case.
    SetContextF(0x0, 100.0f);  // within every limit
    SetContextF(0x10, 0.0f);
    SetContextF(0x9, 10.0f);
    SetContextF(0x2, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << int{c.variant} << " B " << c.layout_b);
        if (c.layout_b) {
            HistoryPh();
        } else {
            NotLayoutB();
        }
        // Each process case starts as a first visit with no point pending.
        CalRunState = 0;
        OpenWizard(c.method, c.quantity);
        ASSERT_EQ(CalWizardVariant, c.variant);
        if (c.method == kProcess) {
            // First visit: capture, then back to the home menu with the point pending.
            Run();
            Press(WID_CAL_WIZARD_CAPTURE);
            Run();
            ASSERT_EQ(CalRunState, 2U);
            EXPECT_FALSE(Held());
            // The second open finds run state 2, enters the reference entry (state 3) and starts
            // on its measure page.
            OpenWizard(c.method, c.quantity);
            Run();
            ASSERT_EQ(CalRunState, 3U);
            ASSERT_EQ(Page(), CAL_WIZARD_PAGE_MEASURE);
        }
        // Cleared so that the DOCAL and SAVECAL counts cover only the walk from the measurement to
        // the save.
        seen_.clear();
        WalkToTheSavePage();
        EXPECT_EQ(Seen(CAL_CMD_DOCAL), 1U);
        EXPECT_EQ(Seen(CAL_CMD_SAVECAL), 1U);
        EXPECT_EQ(Page(), CAL_WIZARD_PAGE_SAVE);
        EXPECT_EQ(screen_->value, c.saved_argument);
        EXPECT_EQ(UiSaveWaitFlag, 0);
        EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
        // Non-process calibrations keep the hold through the save; process ones never take it.
        EXPECT_EQ(Held(), c.method != kProcess);
        Press(WID_CAL_WIZARD_CANCEL);  // Done
        const std::vector<std::uint32_t> left = Commands();
        // Done posts only LEAVE; the save has already been confirmed, so nothing else is sent.
        EXPECT_EQ(left, std::vector<std::uint32_t>{CAL_CMD_LEAVE});
        EXPECT_EQ(CalActive[0], 0);
        Events();
        // Lets the 20 s hold release that follows leaving run out, and fires the expired timers,
        // so the next case starts unheld.
        RunMs(20000);
        APP_TIMER_RunExpired(27, 28);
        EXPECT_FALSE(Held());
    }
}

// ---- Limit decision
// ------------------------------------------------------------------------------

TEST_F(CalWizardTest, LimitDecision) {
    // A NaN in a checked value always counts as out of limits in the cases below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::uint8_t method;
        std::uint8_t quantity;
        bool layout_b;
        float slope, offset_mv, orp_offset, temp_offset;
        // from is set straight into CalStepIndex before COMPUTED, so the decision reads only the
        // context values written here.
        std::int32_t from;  // the computing step
        std::int32_t to;
        std::uint8_t out_of_limits;
    };
    // pH limits include their bounds (slope 110, offset 60 pass), while the ORP bound is strict
    // (59.9 passes, 60.0 and -60.0 fail). Variant 3 (pH, not layout B) has no limits page, so even
    // slope 200 lands on its result at step 2 with no out-of-limits flag. Variant 8 (ORP, not
    // layout B) still checks the offset.
    const Case cases[] = {
        {"pH within", kOnePoint, kPh, true, 100.0f, 0.0f, 0, 0, 1, 3, 0},
        {"pH slope high", kOnePoint, kPh, true, 120.0f, 0.0f, 0, 0, 1, 2, 1},
        {"pH slope at the limit", kOnePoint, kPh, true, 110.0f, 60.0f, 0, 0, 1, 3, 0},
        {"pH offset low", kOnePoint, kPh, true, 100.0f, -60.5f, 0, 0, 1, 2, 1},
        {"pH NaN slope", kOnePoint, kPh, true, nan, 0.0f, 0, 0, 1, 2, 1},
        {"pH NaN offset", kOnePoint, kPh, true, 100.0f, nan, 0, 0, 1, 2, 1},
        {"ORP 59.9", kOnePoint, kOrp, true, 0, 0, 59.9f, 0, 1, 3, 0},
        {"ORP 60.0", kOnePoint, kOrp, true, 0, 0, 60.0f, 0, 1, 2, 1},
        {"ORP -60.0", kOnePoint, kOrp, true, 0, 0, -60.0f, 0, 1, 2, 1},
        {"ORP NaN", kOnePoint, kOrp, true, 0, 0, nan, 0, 1, 2, 1},
        {"ORP not B checked", kOnePoint, kOrp, false, 0, 0, 70.0f, 0, 1, 2, 1},
        {"temp 36 F", kOnePoint, kDegF, true, 0, 0, 0, 36.0f, 2, 3, 1},
        {"temp 37 F", kOnePoint, kDegF, true, 0, 0, 0, 37.0f, 2, 10, 0},
        {"temp 9 F", kOnePoint, kDegF, true, 0, 0, 0, 9.0f, 2, 4, 0},
        {"temp NaN", kOnePoint, kDegF, true, 0, 0, 0, nan, 2, 10, 0},
        {"temp not B", kOnePoint, kDegF, false, 0, 0, 0, 36.0f, 2, 3, 0},
        {"pH not B", kOnePoint, kPh, false, 200.0f, 0.0f, 0, 0, 1, 2, 0},
        {"three-point not B", kThreePoint, kPh, false, 100.0f, 0.0f, 0, 0, 5, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.layout_b) {
            HistoryPh();
        } else {
            NotLayoutB();
        }
        OpenWizard(c.method, c.quantity);
        SetContextF(0x0, c.slope);
        SetContextF(0x10, c.offset_mv);
        SetContextF(0x9, c.orp_offset);
        SetContextF(0x2, c.temp_offset);
        // Jumps straight to the computing step instead of walking there; no START or DOCAL is
        // needed for the decision.
        CalStepIndex = c.from;
        Send(EVT_CAL_COMPUTED);
        EXPECT_EQ(CalStepIndex, c.to);
        EXPECT_EQ(CalOutOfLimits, c.out_of_limits);
        // Releases the hold and drains both rings before the next case reopens.
        APP_HOLD_Clear(HOLD_CALIBRATION, 1);
        Commands();
        Events();
    }
}

TEST_F(CalWizardTest, BackFromAWithinLimitsResultMeasuresThePointAgain) {
    TwoPointToResult();
    // Back from the result posts START+1 and lands on step 3, skipping the limits page at step 4,
    // so the second point is measured again before a new DOCAL.
    Press(WID_CAL_WIZARD_BACK);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START + 1});
    EXPECT_EQ(DeliverAll(), std::vector<std::uint32_t>{EVT_WIZARD_BACK});
    EXPECT_EQ(CalStepIndex, 3);
    EXPECT_EQ(screen_->value, 3U);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(CalWizardTest, ReCalFromTheOutOfLimitsPageStartsOver) {
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    // Slope 150 is above the slope maximum of 110, so COMPUTED leads to the limits page at step 2.
    SetContextF(0x0, 150.0f);
    Send(EVT_CAL_COMPUTED);
    ASSERT_EQ(CalStepIndex, 2);
    EXPECT_TRUE(Has(WID_CAL_WIZARD_RECAL));
    Press(WID_CAL_WIZARD_RECAL);
    EXPECT_EQ(DeliverAll(), std::vector<std::uint32_t>{EVT_WIZARD_RECAL});
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_EQ(GUI_GetByteVariable(UI_VAR_CAL_PAGE_UP), 255);
    EXPECT_EQ(LabelText(WID_MSG_TEXT), u"Press 'Next' when sensor is in buffer 1.");
    // RECAL itself restarts the first point with START, and the Next pressed afterwards on step 0
    // posts START once more.
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});  // the first point's
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
}

TEST_F(CalWizardTest, ReCalOfAProcessCalibrationCapturesAgain) {
    // Run state 2 makes this a second visit, which starts on the reference-entry measure page.
    CalRunState = 2;
    OpenWizard(kProcess, kOrp);
    ASSERT_EQ(CalWizardVariant, 7);
    DeliverAll();
    Press(WID_CAL_WIZARD_NEXT);
    // ORP offset 70 is outside ±60, so the result is the limits page at step 1.
    SetContextF(0x9, 70.0f);
    Send(EVT_CAL_COMPUTED);
    ASSERT_EQ(CalStepIndex, 1);  // out of limits
    Commands();
    // The stable flag is set so the test can see RECAL clear it to 0.
    SetContext(kStable, 1);
    Press(WID_CAL_WIZARD_RECAL);
    EXPECT_EQ(DeliverAll(), std::vector<std::uint32_t>{EVT_WIZARD_RECAL});
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_START});
    EXPECT_EQ(ContextB(kStable), 0);
    EXPECT_EQ(CalStepIndex, 0);
    EXPECT_EQ(CalRunState, 1U);
    // RECAL on a process calibration goes back to capturing: run state 1, capture key, and screen
    // value 1.
    EXPECT_TRUE(Has(WID_CAL_WIZARD_CAPTURE));
    EXPECT_EQ(screen_->value, 1U);
}

// ---- Automatic advance
// ---------------------------------------------------------------------------

TEST_F(CalWizardTest, AutomaticAdvance) {
    // Stability mode 2 lets the wizard act on a measure request without a key press.
    SetContext(kStabilityMode, 2);
    // Still settling: Next disabled.
    OpenWizard(kTwoPoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Commands();
    SetContext(kStable, 0);
    // While the reading is unstable the measure request only disables Next and posts nothing.
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_FALSE(Enabled(WID_CAL_WIZARD_NEXT));
    EXPECT_TRUE(Commands().empty());
    // Stable on a layout-B pH sensor: the step's pair once (RECORD, no UI event), no wait box.
    SetContext(kStable, 1);
    Send(EVT_CAL_MEASURE_REQUESTED);
    // Two stable requests on the measuring step still give one RECORD: the step's Next pair is
    // posted once, without its UI event, and RECORD arms no wait box.
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_RECORDPOINT});
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(BoxArmed());

    // Another sensor: only the command, with the wait box for DOCAL.
    APP_HOLD_Clear(HOLD_CALIBRATION, 1);
    NotLayoutB();
    OpenWizard(kOnePoint, kPh);
    ASSERT_EQ(CalWizardVariant, 3);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Commands();
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_DOCAL});
    EXPECT_TRUE(BoxArmed());
    EXPECT_EQ(CAL_AnswerWait_Pending(), CAL_CMD_DOCAL);

    // Buffer recognition that failed: "-----" and Next disabled, nothing posted.
    CAL_AnswerWait_Stop();
    APP_HOLD_Clear(HOLD_CALIBRATION, 1);
    // Buffer set 1 with result 2 is the failed recognition: the reference shows "-----" and the
    // automatic advance stops.
    SetContext(kBufferSet, 1);
    SetContext(kBufferResult, 2);
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Commands();
    Send(EVT_CAL_MEASURE_REQUESTED);
    EXPECT_EQ(Reference(), u"-----");
    EXPECT_FALSE(Enabled(WID_CAL_WIZARD_NEXT));
    EXPECT_TRUE(Commands().empty());
}

// ---- Save --------------------------------------------------------------------------------------

TEST_F(CalWizardTest, SaveProgressOfALayoutBSensor) {
    TwoPointToResult();
    Press(WID_CAL_WIZARD_CALIBRATE);
    // CALIBRATE writes save kind 2, while ADJUST writes 1, as SensorStillBusy shows.
    EXPECT_EQ(ContextB(kSaveKind), 2);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_SAVECAL});
    // During the save, Back and Cancel are disabled and the wait flag is raised; a second save key
    // is ignored and the save kind stays 2.
    EXPECT_FALSE(Enabled(WID_CAL_WIZARD_BACK));
    EXPECT_FALSE(Enabled(WID_CAL_WIZARD_CANCEL));
    EXPECT_EQ(UiSaveWaitFlag, 1);
    Press(WID_CAL_WIZARD_ADJUST);  // a second save while one runs
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ContextB(kSaveKind), 2);

    CalSaveProgress = {3, 6};
    Tick();
    // 3 of 6 pages gives 50%, but 6 of 6 shows only 90% until the sensor confirms the save.
    EXPECT_EQ(Percent(), u"50%");
    CalSaveProgress = {6, 6};
    Tick();
    EXPECT_EQ(Percent(), u"90%");
    Send(EVT_CAL_SAVED);
    // EVT_CAL_SAVED moves the save into its confirmation state (2) but leaves the step unchanged.
    EXPECT_EQ(CalSaveState, 2);
    EXPECT_EQ(CalStepIndex, 5);
    Tick();
    Tick();
    // Each tick in that state counts one confirmation, here 2 after two ticks, without advancing.
    EXPECT_EQ(CalSaveConfirmCount, 2);
    EXPECT_EQ(CalStepIndex, 5);
    // Once sensor byte 41 reads 0, the next tick shows 100% and the one after opens the success
    // page (step 6, argument 4) and clears the save state, the wait flag and the pending answer.
    SetSensorByte(41, 0);
    Tick();
    EXPECT_EQ(Percent(), u"100%");
    EXPECT_EQ(CalStepIndex, 5);
    Tick();
    EXPECT_EQ(CalStepIndex, 6);  // success
    EXPECT_EQ(screen_->value, 4U);
    EXPECT_EQ(CalSaveState, 0);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
}

TEST_F(CalWizardTest, SensorStillBusyAfterTenTicksFailsTheSave) {
    TwoPointToResult();
    Press(WID_CAL_WIZARD_ADJUST);
    EXPECT_EQ(ContextB(kSaveKind), 1);
    Send(EVT_CAL_SAVED);
    // 0x10 in sensor byte 41 keeps the save unconfirmed: ten ticks stay on the result step and the
    // eleventh opens the failure page at step 7.
    SetSensorByte(41, 0x10);
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        ASSERT_EQ(CalStepIndex, 5) << tick;
    }
    Tick();
    EXPECT_EQ(CalStepIndex, 7);  // failure
    EXPECT_EQ(UiSaveWaitFlag, 0);
}

TEST_F(CalWizardTest, SensorNotAnsweringKeepsTheSaveWaitingWithinItsBound) {
    TwoPointToResult();
    Press(WID_CAL_WIZARD_CALIBRATE);
    Send(EVT_CAL_SAVED);
    // The sensor restarts after the write: the channel reads no answer from it.
    sensor_->answer_state = 1;
    APP_CHANNEL_UpdatePresence(0);
    ASSERT_EQ(APP_CHANNEL_GetMachineState(0)->presence, 1);
    for (int tick = 0; tick < 15; ++tick) {
        // 15 × 1 s plus the final 5 s make the 20 s limit, measured from the save press; the
        // failure page comes only at its end.
        RunMs(1000);
        Tick();
        ASSERT_EQ(CalStepIndex, 5) << tick;
        EXPECT_EQ(UiSaveWaitFlag, 0);
        EXPECT_EQ(CalSaveConfirmCount, 0);
    }
    RunMs(5000);
    EXPECT_EQ(CalStepIndex, 7);  // failure page
    EXPECT_EQ(CalSaveState, 0);
}

TEST_F(CalWizardTest, WaitBoxAfter200ms) {
    TwoPointToResult();
    Press(WID_CAL_WIZARD_CALIBRATE);
    // Progress is set before the box appears so that the box can be seen to start again from 0%.
    CalSaveProgress = {3, 6};
    Tick();
    ASSERT_EQ(Percent(), u"50%");
    // After 200 ms the box slot expires; the test turns that into EVT_WAIT_TIMEOUT, as the UI step
    // would.
    RunMs(200);
    ASSERT_NE(APP_TIMER_IsExpired(CAL_WAIT_BOX_SLOT), 0);
    Send(EVT_WAIT_TIMEOUT);
    // The save box of a layout-B sensor starts from 0 %, titled with the wizard's title.
    EXPECT_EQ(Percent(), u"0%");
    // The box title uses the wizard's title text 0xFFFE, and the step does not move.
    EXPECT_EQ(*UI_Element_FindTemplate(WID_MSG_TITLE)->text_id, 0xFFFE);
    EXPECT_EQ(CalStepIndex, 5);
}

TEST_F(CalWizardTest, SaveOfAnotherSensorEndsOnTheAnswer) {
    NotLayoutB();
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Press(WID_CAL_WIZARD_NEXT);
    // Variant 3 has no limits page, so COMPUTED lands on the result at step 2 whatever the values.
    Send(EVT_CAL_COMPUTED);
    ASSERT_EQ(CalStepIndex, 2);
    Press(WID_CAL_WIZARD_CALIBRATE);
    // Without a layout-B sensor the SAVED answer ends the save at once on step 3, with no
    // confirmation ticks.
    Send(EVT_CAL_SAVED);
    EXPECT_EQ(CalStepIndex, 3);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(CalSaveState, 0);
}

// ---- Bounds and errors
// ---------------------------------------------------------------------------

TEST_F(CalWizardTest, NoAnswerWithin20sEndsTheWait) {
    // After DOCAL: the end page; a late answer changes nothing.
    OpenWizard(kOnePoint, kPh);
    // Next on the measuring step posts DOCAL, which starts the 20 s answer limit.
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Press(WID_CAL_WIZARD_NEXT);
    EXPECT_EQ(Commands().back(), CAL_CMD_DOCAL);
    RunMs(19000);
    // At 19 s the wizard still waits on step 1; at 20 s the limit opens the end page (argument 6),
    // and a late COMPUTED is ignored.
    EXPECT_EQ(CalStepIndex, 1);
    RunMs(1000);
    EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
    EXPECT_EQ(screen_->value, 6U);
    Send(EVT_CAL_COMPUTED);
    EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
}

TEST_F(CalWizardTest, SaveWaitIsBoundedButPagesKeepItAlive) {
    TwoPointToResult();
    Press(WID_CAL_WIZARD_CALIBRATE);
    // 0 of 10 pages so far; each page that arrives before the limit restarts the 20 s wait.
    CalSaveProgress = {0, 10};
    // A page every 10 s for 60 s: the wait goes on.
    for (std::uint8_t page = 1; page <= 6; ++page) {
        RunMs(10000);
        CalSaveProgress.pages_done = page;
        Tick();
        // Six pages 10 s apart, 60 s in all, never hit the limit.
        ASSERT_EQ(CalStepIndex, 5) << int{page};
    }
    // Then the pages stop: 20 s later the failure page.
    RunMs(19000);
    EXPECT_EQ(CalStepIndex, 5);
    RunMs(1000);
    EXPECT_EQ(CalStepIndex, 7);
    EXPECT_EQ(CalSaveState, 0);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    // After the failure a late SAVED leaves the save state and the step unchanged.
    Send(EVT_CAL_SAVED);  // late
    EXPECT_EQ(CalSaveState, 0);
    EXPECT_EQ(CalStepIndex, 7);
}

TEST_F(CalWizardTest, BoardErrorShownOncePerCalibration) {
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    // An error for channel 1 is ignored while channel 0 is calibrating.
    Send(EVT_BOARD_COMM_ERROR, 1);  // the other channel
    EXPECT_EQ(CalStepIndex, 1);
    EXPECT_EQ(screen_->value, 1U);
    Send(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
    // The first board error of a calibration opens the end page with the board-error argument.
    EXPECT_EQ(screen_->value, CAL_WIZARD_BOARD_ERROR_ARGUMENT);
    // A second calibration shows it again.
    APP_HOLD_Clear(HOLD_CALIBRATION, 1);
    // Opening the wizard again starts a new calibration, so the error page is shown again.
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Send(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(screen_->value, CAL_WIZARD_BOARD_ERROR_ARGUMENT);
    // Within the same calibration only the step moves.
    CalStepIndex = 1;
    Send(EVT_BOARD_COMM_ERROR, 0);
    EXPECT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
}

// ---- Leaving
// -------------------------------------------------------------------------------------

TEST_F(CalWizardTest, LeavingALayoutBSensorReleasesTheHold20sLater) {
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_CANCEL);
    DeliverAll();
    ASSERT_EQ(CalStepIndex, CAL_WIZARD_END_STEP);
    Commands();
    const std::size_t jobs_before = WaitingJobs().size();
    // The delay is set to its full value so the test can see Exit reset it to 0.
    APP_DIAG_SetCalRequestDelay_i(0, APP_DIAG_CAL_REQUEST_EVALUATIONS);
    Press(WID_CAL_WIZARD_CANCEL);  // Exit
    // Exit on a layout-B sensor writes sensor bytes 77 and 75 and adds one waiting sensor job,
    // besides posting LEAVE.
    EXPECT_EQ(SensorB(77), 1);
    EXPECT_EQ(SensorB(75), 15);
    EXPECT_EQ(APP_DIAG_GetCalRequestDelay(0), 0) << "the sensor-status check waits again";
    EXPECT_EQ(WaitingJobs().size(), jobs_before + 1);
    EXPECT_EQ(Commands(), std::vector<std::uint32_t>{CAL_CMD_LEAVE});
    EXPECT_EQ(CalRunState, 0U);
    EXPECT_EQ(CalActive[0], 0);
    EXPECT_NE(StatusIconSlots[0].state, ICON_SHOWN);
    const std::vector<AppEvent> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].code, EVT_BACK);
    // The hold stays on 19 s after Exit and is gone at 20 s; APP_TIMER_RunExpired fires the timers
    // that have expired.
    RunMs(19000);
    APP_TIMER_RunExpired(27, 28);
    EXPECT_TRUE(Held());
    RunMs(1000);
    APP_TIMER_RunExpired(27, 28);
    EXPECT_FALSE(Held());
}

TEST_F(CalWizardTest, LeavingAnotherSensorAfterAnUnrecognisedBuffer) {
    NotLayoutB();
    SetContext(kStabilityMode, 2);
    SetContext(kStable, 1);
    SetContext(kBufferSet, 1);
    // The wizard is opened with automatic advance, a stable reading and a buffer set 1 that gives
    // result 1.
    SetContext(kBufferResult, 1);
    OpenWizard(kOnePoint, kPh);
    Press(WID_CAL_WIZARD_NEXT);
    Send(EVT_CAL_STARTED);
    Send(EVT_CAL_MEASURE_REQUESTED);
    Press(WID_CAL_WIZARD_CANCEL);
    DeliverAll();
    Commands();
    const std::size_t jobs_before = WaitingJobs().size();
    APP_DIAG_SetCalRequestDelay_i(0, APP_DIAG_CAL_REQUEST_EVALUATIONS);
    Press(WID_CAL_WIZARD_CANCEL);  // Exit
    // Exit here posts LEAVE followed by PREPARECAL; it writes nothing to the sensor, leaves the
    // diag delay and the job list unchanged, and clears CalActive.
    EXPECT_EQ(Commands(), (std::vector<std::uint32_t>{CAL_CMD_LEAVE, CAL_CMD_PREPARECAL}));
    EXPECT_EQ(SensorB(77), 0);
    EXPECT_EQ(APP_DIAG_GetCalRequestDelay(0), APP_DIAG_CAL_REQUEST_EVALUATIONS);
    EXPECT_EQ(WaitingJobs().size(), jobs_before);
    EXPECT_EQ(CalActive[0], 0);
}

TEST_F(CalWizardTest, StepsWithoutAPageShowAndPostNothing) {
    OpenWizard(kOnePoint, kPh);
    Commands();
    // Variant 0's step 5 is its last save page; Next moves to step 6, which has no page.
    CalStepIndex = 5;  // the failure save page
    Send(EVT_WIZARD_NEXT);
    EXPECT_EQ(CalStepIndex, 6);
    // A step without a page redraws nothing, so the screen keeps showing the first prompt.
    EXPECT_EQ(screen_->value, 0U);  // still the first prompt
    // Next on that step posts no command and no UI event.
    EXPECT_EQ(Press(WID_CAL_WIZARD_NEXT), 1U);
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Events().empty());
    CalStepIndex = 0;
    // Back from step 0 takes the index to -1; the lookup is empty there, so nothing is shown, and
    // a tick posts no measure.
    Send(EVT_WIZARD_BACK);
    EXPECT_EQ(CalStepIndex, -1);
    EXPECT_EQ(screen_->value, 0U);
    Tick();
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
