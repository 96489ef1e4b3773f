// The sensor calibration procedure's data: the step sequences chosen for sensor type, method,
// unit and interface, the Next and Back key tables with their bounds, the time limits, and the
// one answer wait of the calibration screens on the virtual tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_queue.h"
#include "cal_answer_wait.h"
#include "cal_page.h"
#include "cal_proc_sequence.h"
#include "ui_codes.h"
#include "vt_timer.h"

namespace {

// A sequence written as text: "PR247 ME6 RE SA249" for the filled steps 0.., then "| 6:PR271"
// when step 6 holds the out-of-limit prompt; step 9 is checked apart.
std::string Describe(const CalProcStepSequence& s) {
    auto step = [&](std::size_t i) {
        switch (s.rows[i]) {
            case CAL_PROC_ROW_PROMPT:
                return "PR" + std::to_string(s.arguments[i]);
            case CAL_PROC_ROW_MEASURE:
                return "ME" + std::to_string(s.arguments[i]);
            case CAL_PROC_ROW_RESULT:
                return std::string("RE");
            case CAL_PROC_ROW_SAVE:
                return "SA" + std::to_string(s.arguments[i]);
            default:
                return std::string();
        }
    };
    std::string text;
    for (std::size_t i = 0; i < 6 && s.rows[i] != CAL_PROC_ROW_NONE; ++i) {
        text += (text.empty() ? "" : " ") + step(i);
    }
    if (s.rows[6] != CAL_PROC_ROW_NONE) {
        text += " | 6:" + step(6);
    }
    return text;
}

TEST(CalProcSequence, ChosenByTypeMethodUnitAndInterface) {
    struct Case {
        std::uint8_t type, method, unit;
        bool digital;
        const char* expected;  // nullptr: no sequence
    };
    const Case cases[] = {
        // pH-class types, unit 1 (pH).
        {0, 0, 1, true, "PR247 ME6 RE SA249"},
        {14, 1, 1, true, "PR247 ME6 PR248 ME7 RE SA249"},
        {16, 2, 1, true, "ME6 RE SA254"},
        // Amperometric oxygen.
        {1, 0, 5, true, "PR256 ME6 RE SA249"},
        {15, 1, 5, true, "PR256 ME6 PR257 ME7 RE SA249"},
        {3, 2, 5, true, "ME6 RE SA254"},
        // Optical oxygen and CO2 hi carry the out-of-limit prompt in every method.
        {12, 0, 5, true, "PR256 ME6 RE SA249 | 6:PR271"},
        {12, 1, 5, true, "PR256 ME6 PR257 ME7 RE SA249 | 6:PR271"},
        {12, 2, 5, true, "ME6 RE SA254 | 6:PR271"},
        {17, 0, 40, true, "PR325 ME6 RE SA249 | 6:PR271"},
        {17, 1, 40, true, "PR325 ME6 PR257 ME7 RE SA249 | 6:PR271"},
        {17, 8, 40, true, "ME6 RE SA254 | 6:PR271"},
        // Ozone, In-Situ included.
        {13, 0, 30, true, "PR272 ME6 RE SA249"},
        {13, 1, 30, true, "PR272 ME6 PR257 ME7 RE SA249"},
        {13, 8, 30, true, "ME6 RE SA254"},
        // Conductivity and every other type.
        {5, 0, 10, true, "PR258 ME6 RE SA249"},
        {8, 1, 10, false, "PR258 ME6 PR259 ME7 RE SA249"},
        {7, 2, 10, true, "ME6 RE SA254"},
        // ORP units with method 0 whatever the type; not with method 1.
        {0, 0, 2, true, "ME6 RE SA249"},
        {5, 0, 29, false, "ME6 RE SA249"},
        {0, 1, 2, true, "PR247 ME6 PR248 ME7 RE SA249"},
        // Temperature on a channel that is not digital comes first; on a digital one the type.
        {0, 0, 3, false, "PR258 ME6 RE SA249"},
        {1, 1, 4, false, "PR258 ME6 PR259 ME7 RE SA249"},
        {0, 0, 3, true, "PR247 ME6 RE SA249"},
        // No sequence: Process temperature, methods 3-6, In-Situ of other types.
        {0, 2, 3, false, nullptr},
        {0, 3, 1, true, nullptr},
        {5, 6, 10, true, nullptr},
        {0, 8, 1, true, nullptr},
        {12, 8, 5, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int{c.type} << " method " << int{c.method}
                                        << " unit " << int{c.unit} << " digital " << c.digital);
        const CalProcStepSequence* s = CAL_Proc_Sequence(c.type, c.method, c.unit, c.digital);
        if (c.expected == nullptr) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Describe(*s), c.expected);
        EXPECT_EQ(s->rows[CAL_PROC_FAILURE_STEP], CAL_PROC_ROW_RESULT);
        EXPECT_EQ(s->arguments[CAL_PROC_FAILURE_STEP], 0U);
    }
}

// The pairs as text "event/command" with "-" for none, "x" for a step without a pair.
std::string Pair(const CalKeyAction* a) {
    if (a == nullptr) {
        return "x";
    }
    auto name = [](std::uint32_t code) -> std::string {
        switch (code) {
            case 0:
                return "-";
            case CAL_CMD_START:
                return "START";
            case CAL_CMD_START + 1:
                return "START1";
            case CAL_CMD_DOCAL:
                return "DOCAL";
            case CAL_CMD_RECORDPOINT:
                return "RECORD";
            case EVT_CAL_COMPUTED:
                return "COMPUTED";
            case EVT_WIZARD_BACK:
                return "BACK";
            default:
                return std::to_string(code);
        }
    };
    return name(a->ui_event) + "/" + name(a->command);
}

std::string Column(const CalKeyAction* (*lookup)(std::uint8_t, std::int32_t, bool),
                   std::uint8_t method, bool orp, std::int32_t first, std::int32_t last) {
    std::string text;
    for (std::int32_t step = first; step <= last; ++step) {
        text += (step == first ? "" : " ") + Pair(lookup(method, step, orp));
    }
    return text;
}

TEST(CalProcKeys, NextTableByMethodWithNoPairOutsideIt) {
    // Steps -1..7: the steps outside 0-6 give no pair.
    EXPECT_EQ(Column(CAL_Proc_NextPair, 0, false, -1, 7),
              "x -/START -/DOCAL -/- -/- -/- x COMPUTED/- x");
    EXPECT_EQ(Column(CAL_Proc_NextPair, 1, false, -1, 7),
              "x -/START -/RECORD -/START1 -/DOCAL -/- x COMPUTED/- x");
    EXPECT_EQ(Column(CAL_Proc_NextPair, 2, false, -1, 7),
              "x -/DOCAL -/DOCAL -/- -/- -/- x COMPUTED/- x");
    EXPECT_EQ(Column(CAL_Proc_NextPair, 0, true, -1, 7), "x -/DOCAL -/DOCAL -/- x x x x x");
    // Methods above 2 (In-Situ among them) and ORP with another method: no pair at all.
    for (std::uint8_t method : {3, 8, 255}) {
        EXPECT_EQ(Column(CAL_Proc_NextPair, method, false, 0, 6), "x x x x x x x") << int{method};
    }
    EXPECT_EQ(Column(CAL_Proc_NextPair, 1, true, 0, 6), "x x x x x x x");
}

TEST(CalProcKeys, BackTableByMethodWithNoPairOutsideIt) {
    EXPECT_EQ(Column(CAL_Proc_BackPair, 0, false, -1, 5),
              "x BACK/- BACK/- -/START -/START1 -/START1 x");
    EXPECT_EQ(Column(CAL_Proc_BackPair, 1, false, -1, 5),
              "x BACK/- BACK/- -/START BACK/- -/START1 x");
    EXPECT_EQ(Column(CAL_Proc_BackPair, 2, false, -1, 5),
              "x BACK/- BACK/- -/START1 -/START1 -/START1 x");
    EXPECT_EQ(Column(CAL_Proc_BackPair, 0, true, -1, 5), "x BACK/- -/START -/START1 x x x");
    EXPECT_EQ(Column(CAL_Proc_BackPair, 8, false, 0, 4), "x x x x x");
}

TEST(CalProcKeys, OutOfLimitPromptAcceptsThePointInEveryMethod) {
    // The prompt's pair is the step-6 pair of every column, In-Situ included, where a lookup by
    // method would lie past the table.
    EXPECT_EQ(Pair(CAL_Proc_OutOfLimitPair()), "COMPUTED/-");
    for (std::uint8_t method = 0; method < 3; ++method) {
        EXPECT_EQ(Pair(CAL_Proc_NextPair(method, CAL_PROC_OUT_OF_LIMIT_STEP, false)),
                  Pair(CAL_Proc_OutOfLimitPair()));
    }
}

TEST(CalProcKeys, TimeLimitsOfTheStarts) {
    struct Case {
        std::uint8_t type;
        std::uint32_t command;
        std::uint16_t limit;
    };
    const Case cases[] = {
        {12, CAL_CMD_START, 600},  {12, CAL_CMD_START + 1, 3600}, {12, CAL_CMD_DOCAL, 0},
        {17, CAL_CMD_START, 300},  {17, CAL_CMD_RECORDPOINT, 0},  {13, CAL_CMD_START, 0},
        {0, CAL_CMD_START + 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAL_Proc_TimeLimit(c.type, c.command), c.limit)
            << int{c.type} << " " << c.command;
    }
}

class CalAnswerWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        CAL_AnswerWait_Reset_i();
    }
    void TearDown() override {
        CAL_AnswerWait_Reset_i();
        VT_TIMER_ResetForTest_i();
    }
    // Runs the virtual tick for ms milliseconds (10 ms a tick).
    static void RunMs(std::uint32_t ms) {
        for (std::uint32_t i = 0; i < ms / APP_TIMER_TICK_MS; ++i) {
            APP_TIMER_Tick();
        }
    }
    static bool BoxDue() { return APP_TIMER_IsExpired(CAL_WAIT_BOX_SLOT) != 0; }
    static bool LimitDue() { return APP_TIMER_IsExpired(CAL_WAIT_LIMIT_SLOT) != 0; }
};

TEST_F(CalAnswerWaitTest, BoxAfter200msAndLimitAfter20s) {
    CAL_AnswerWait_Arm(CAL_CMD_DOCAL);
    EXPECT_EQ(CAL_AnswerWait_Pending(), CAL_CMD_DOCAL);
    RunMs(190);
    EXPECT_FALSE(BoxDue());
    RunMs(10);
    EXPECT_TRUE(BoxDue());
    RunMs(19000);
    EXPECT_FALSE(LimitDue());
    RunMs(1000);
    EXPECT_TRUE(LimitDue());
}

TEST_F(CalAnswerWaitTest, AnAnswerStopsBothTimers) {
    CAL_AnswerWait_Arm(CAL_CMD_SAVECAL);
    RunMs(500);
    ASSERT_TRUE(BoxDue());
    CAL_AnswerWait_Stop();
    EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
    RunMs(25000);
    EXPECT_FALSE(BoxDue());
    EXPECT_FALSE(LimitDue());
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_BOX_SLOT), 0);
    EXPECT_EQ(APP_TIMER_IsUsed(CAL_WAIT_LIMIT_SLOT), 0);
}

TEST_F(CalAnswerWaitTest, ExpiryEndsTheWaitWithTheCommandsFailurePage) {
    struct Case {
        std::uint32_t command;
        bool background;
        CalWaitOutcome expected;
    };
    const Case cases[] = {
        {CAL_CMD_DOCAL, false, {1, 0, 251}},
        {CAL_CMD_DOCAL, true, {1, 0, 265}},
        {CAL_CMD_SAVECAL, false, {1, 1, 250}},
        {CAL_CMD_SAVECAL, true, {1, 1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " background " << c.background);
        CAL_AnswerWait_Arm(c.command);
        RunMs(20000);
        ASSERT_TRUE(LimitDue());
        const CalWaitOutcome out = CAL_AnswerWait_Expire(c.background);
        EXPECT_EQ(out.show, c.expected.show);
        EXPECT_EQ(out.is_save, c.expected.is_save);
        EXPECT_EQ(out.text, c.expected.text);
        EXPECT_EQ(CAL_AnswerWait_Pending(), 0U);
        EXPECT_FALSE(LimitDue());
        // A second expiry, or one after the answer came, shows nothing.
        EXPECT_EQ(CAL_AnswerWait_Expire(c.background).show, 0);
    }
}

TEST(CalPage, KeysAndTheSharedEmptyFill) {
    // The board-error mark must differ from every kind of page it could stand in for.
    for (std::uint32_t key : {CAL_PAGE_PROMPT, CAL_PAGE_MEASURE, CAL_PAGE_RESULT, CAL_PAGE_SAVE,
                              CAL_PAGE_NOTICE, CAL_PAGE_CHOICE, CAL_PAGE_END}) {
        EXPECT_NE(key, CAL_PAGE_COMM_ERROR_SHOWN);
    }
    const CalPageRow row{CAL_PAGE_RESULT, nullptr, CAL_Page_FillNothing};
    EXPECT_EQ(row.fill(nullptr), 1U);
}

}  // namespace
