// The wizard pattern's dispatch: event rows, a wizard without the board-error row, actions and
// states outside the tables, and the keyboard's number text.
#include <gtest/gtest.h>

#include <array>

#include "wizard_pattern.h"

namespace {

struct TestContext {
    std::uint8_t state;
    std::uint8_t eventRow;
    int runs;
};
void Count(TestContext& context) {
    ++context.runs;
}
void Nothing(TestContext& /*context*/) {}

constexpr std::array<std::array<std::uint8_t, 2>, 14> kTransitions{{
    {1, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {0, 0},
    {1, 1},
    {0, 0},
    {0, 0},
}};
constexpr std::array<void (*)(TestContext&), 2> kActions{Nothing, Count};
static_assert(WIZARD_TransitionsInRange(kTransitions, kActions.size()));
static_assert(!WIZARD_TransitionsInRange(kTransitions, 1));

TEST(WizardPattern, EventRowsFollowTheTableAndTheWizardsRowCount) {
    for (std::size_t row = 0; row < WIZARD_EVENT_ROWS; ++row) {
        EXPECT_EQ(WIZARD_EventRow(WizardEventRows[row], WIZARD_EVENT_ROWS), row);
    }
    EXPECT_EQ(WIZARD_EventRow(EVT_BOARD_COMM_ERROR, 14), WIZARD_NO_ROW);
    EXPECT_EQ(WIZARD_EventRow(EVT_REFRESH, WIZARD_EVENT_ROWS), WIZARD_NO_ROW);
}

TEST(WizardPattern, DispatchRunsTheActionOfRowAndState) {
    const WizardTables<TestContext, 14, 2, 2> tables{kTransitions, kActions};
    TestContext context{0, 0, 0};
    const AppEvent started{EVT_CAL_STARTED, 0, 0, 0};
    EXPECT_EQ(WIZARD_Dispatch(tables, context, nullptr, &started), 1u);
    EXPECT_EQ(context.runs, 1);
    EXPECT_EQ(context.eventRow, 0);
    context.state = 1;
    WIZARD_Dispatch(tables, context, nullptr, &started);
    EXPECT_EQ(context.runs, 1) << "action 0 of state 1";
    context.state = 2;  // outside the table: nothing runs, the event is still consumed
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    EXPECT_EQ(WIZARD_Dispatch(tables, context, nullptr, &tick), 1u);
    EXPECT_EQ(context.runs, 1);
    EXPECT_EQ(context.eventRow, 11);
}

TEST(WizardPattern, ReadNumberTakesTheKeyboardText) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    constexpr Case kCases[] = {
        {u"1.5", true, 1.5}, {u" +20", true, 20.0}, {u"-0.25", true, -0.25},
        {u"", false, 7.0},   {u"abc", false, 7.0},  {u"12\u00B5", true, 12.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
        double value = 7.0;
        EXPECT_EQ(WIZARD_ReadNumber(c.text, &value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_FALSE(WIZARD_ReadNumber(nullptr, nullptr));
    EXPECT_EQ(WIZARD_PrefixFactor(2), 1e3);
    EXPECT_EQ(WIZARD_PrefixFactor(6), 1e-9);
    EXPECT_EQ(WIZARD_PrefixFactor(7), 1.0);
    EXPECT_EQ(WIZARD_PrefixFactor(12), 1.0);
}

}  // namespace
