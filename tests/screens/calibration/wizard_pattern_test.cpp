// The wizard pattern's dispatch: event rows, a wizard without the board-error row, actions and
// states outside the tables, the keyboard's number text, the reference keyboard's request and the
// end of a wait on a page.
#include <gtest/gtest.h>

#include <array>

#include "app_queue.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "wizard_pattern.h"

namespace {

// The dispatch reads state to choose a column and records the matched event row in eventRow; runs
// counts how many times Count ran.
struct TestContext {
    std::uint8_t state;
    std::uint8_t eventRow;
    int runs;
};
void Count(TestContext& context) {
    ++context.runs;
}
void Nothing(TestContext& /*context*/) {}

// Fourteen event rows, each with one action index per state. Row 0 runs Count in state 0 and
// Nothing in state 1; row 11 runs Count in both. Every index is below 2, so the first
// static_assert holds, while the 1s make the table out of range for a single action.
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

// Each row's event maps back to its own index. With a row count of 14 the board-error event finds
// no row, and EVT_REFRESH finds none even with every row.
TEST(WizardPattern, EventRowsFollowTheTableAndTheWizardsRowCount) {
    for (std::size_t row = 0; row < WIZARD_EVENT_ROWS; ++row) {
        EXPECT_EQ(WIZARD_EventRow(WizardEventRows[row], WIZARD_EVENT_ROWS), row);
    }
    EXPECT_EQ(WIZARD_EventRow(EVT_BOARD_COMM_ERROR, 14), WIZARD_NO_ROW);
    EXPECT_EQ(WIZARD_EventRow(EVT_REFRESH, WIZARD_EVENT_ROWS), WIZARD_NO_ROW);
}

// State 0 with EVT_CAL_STARTED takes row 0, action 1, so runs becomes 1 and the event is reported
// consumed.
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
    // State 2 has no column, yet the dispatch still records row 11 for EVT_TICK and returns 1.
    context.state = 2;  // outside the table: nothing runs, the event is still consumed
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    EXPECT_EQ(WIZARD_Dispatch(tables, context, nullptr, &tick), 1u);
    EXPECT_EQ(context.runs, 1);
    EXPECT_EQ(context.eventRow, 11);
}

// A failed read must leave the caller's value untouched, so every failing case expects the
// starting 7.0.
TEST(WizardPattern, ReadNumberTakesTheKeyboardText) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    // A leading space and a plus sign are accepted, and text after the digits is ignored: "12µ"
    // reads 12. Empty or non-numeric text fails.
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
    // Prefix indexes 7 and 12 both fall back to a factor of 1.0.
    EXPECT_EQ(WIZARD_PrefixFactor(2), 1e3);
    EXPECT_EQ(WIZARD_PrefixFactor(6), 1e-9);
    EXPECT_EQ(WIZARD_PrefixFactor(7), 1.0);
    EXPECT_EQ(WIZARD_PrefixFactor(12), 1.0);
}

// A validator planted in the stale request, so the test can see that opening the keyboard drops
// it.
std::uint16_t AnyCheck(KeyboardEditorWidget* /*editor*/) {
    return 0;
}

// A request another screen left behind (its own check, prefix layout and item) must not reach the
// keyboard a wizard opens.
TEST(WizardPattern, ReferenceKeyboardStartsFromAFreshRequest) {
    // The queue is emptied first, so the single event taken below can only come from the open
    // call.
    APP_QUEUE_Reset(&GuiEventQueue);
    CalPointKeyboardRequest = KeyboardRequest{};
    CalPointKeyboardRequest.item = 1;
    CalPointKeyboardRequest.selector = 0;
    CalPointKeyboardRequest.check = AnyCheck;
    char16_t text[12] = u"4.00";
    MenuItemWidget item{};
    item.text = text;
    EXPECT_EQ(WIZARD_OpenReferenceKeyboard(&item, {.unit = 133,
                                                   .selector = UI_KEYBOARD_NO_PREFIX_LAYOUT,
                                                   .prefix = 3,
                                                   .minimum = 0.0,
                                                   .maximum = 22.0}),
              1u);
    const KeyboardRequest& request = CalPointKeyboardRequest;
    EXPECT_EQ(request.item, WID_WIZ_REFERENCE);
    EXPECT_EQ(request.kind, UI_KEYBOARD_NUMBER);
    EXPECT_EQ(request.title, WIZ_TEXT_CAL_POINT);
    EXPECT_EQ(request.max_length, 8);
    EXPECT_EQ(request.value, text);
    EXPECT_EQ(request.unit, UNIT_CODE_MILLIAMPERE);
    EXPECT_EQ(request.selector, UI_KEYBOARD_NO_PREFIX_LAYOUT);
    EXPECT_EQ(request.prefix, 3);
    EXPECT_EQ(request.minimum, 0.0);
    EXPECT_EQ(request.maximum, 22.0);
    // The stale AnyCheck must be gone, because the fresh request carries no check.
    EXPECT_EQ(request.check, nullptr);
    AppEvent event{};
    ASSERT_EQ(APP_QUEUE_Take(&GuiEventQueue, &event), 1);
    EXPECT_EQ(event.code, EVT_OPEN_SCREEN);
    EXPECT_EQ(event.argument1, SCREEN_KEYBOARD);
    // argument3 is a handle, not a pointer; resolved, it must give the shared request's address.
    EXPECT_EQ(UI_Handle_Resolve(event.argument3),
              reinterpret_cast<std::uintptr_t>(&CalPointKeyboardRequest));
    EXPECT_EQ(WIZARD_ShownReferencePrefix(nullptr), 0) << "no screen: no prefix";
}

// Starts at 0xFF, a page no call here passes, so after each call it holds the last page shown.
std::uint8_t g_shown = 0xFF;
int g_stops = 0;
void StopCounted() {
    ++g_stops;
}
void ShowRecorded(std::uint8_t page) {
    g_shown = page;
}

// EndOnPage stops once, clears UiSaveWaitFlag, shows the page and moves the state. Without a fifth
// argument it goes to state 0; with one, as in 3, 2, it goes to that state. g_stops is never
// reset, so these counts hold only for the first run in a process.
TEST(WizardPattern, EndOnPageStopsReleasesShowsAndMoves) {
    TestContext context{1, 0, 0};
    UiSaveWaitFlag = 1;
    WIZARD_EndOnPage(context, StopCounted, ShowRecorded, 6);
    EXPECT_EQ(g_stops, 1);
    EXPECT_EQ(UiSaveWaitFlag, 0);
    EXPECT_EQ(g_shown, 6);
    EXPECT_EQ(context.state, 0);
    WIZARD_EndOnPage(context, StopCounted, ShowRecorded, 3, 2);
    EXPECT_EQ(context.state, 2);
    EXPECT_EQ(g_shown, 3);
}

}  // namespace
