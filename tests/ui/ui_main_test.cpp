// The UI step with plain test screens: opening and closing screens, back in its modes, result
// callbacks, overlays, channel prompts and sensor changes, keys from word to event, icon blinking,
// the keyboard's snapshot over a popup and released record handles.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "app_timer.h"
#include "app_touch.h"
#include "gui_display.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "gui_test_support.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_key_links.h"
#include "ui_main.h"

namespace {

// One event as a screen's handler received it, paired with the id of the screen that got it, so
// tests can check both where an event went and what it carried.
struct Delivered {
    std::uint32_t screen;
    AppEvent event;
};
// Filled by Record in delivery order. Tests clear it right before the step they check, so only
// that step's events are counted.
std::vector<Delivered> g_delivered;
// The argument each counting builder received. BuildAsking does not add to it. An empty list
// proves that no builder ran, as when a released handle stops an opening.
std::vector<std::uint32_t> g_arguments;
// What AskResult returns. Cases set it to 2 to keep SCREEN_MEASURE_MENU open and to 0 to let it
// close. SetUp resets it to 0.
std::uint32_t g_result_answer = 0;
// Popups of these tests draw no page of their own, so what lies around them stays visible.
constexpr std::uint32_t kNoPage = 60000;

// The handler of every screen these tests build. It logs the screen id and a copy of the event,
// then passes the event on to GUI_ScreenHandler, so the toolkit's default handling still runs. The
// start screen is not built here, so events it handles leave no entry.
std::uint32_t Record(WidgetHeader* screen, const AppEvent* event) {
    g_delivered.push_back({screen->id, *event});
    return GUI_ScreenHandler(screen, event);
}

// Window callback that gives the whole display to the screen; returning 1 reports success.
std::uint32_t FullWindow(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    return 1;
}
// Window callback that sets the dialog rectangle and clears full_screen. Because of this, the
// screens below still count as visible, which is how the keyboard test ends up with two screens in
// its snapshot.
std::uint32_t PopupWindow(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    return 1;
}
// Result callback of SCREEN_MEASURE_MENU only. The tests treat an answer of 2 as "stay open" and 0
// as "close".
std::uint32_t AskResult(ScreenWidget**, const AppEvent*) {
    return g_result_answer;
}

// One builder per screen id, made by the template argument. It records the argument and builds a
// full-window screen with page 2226 and no result callback.
template <std::uint32_t kId>
ScreenWidget* BuildFull(ScreenWidget* opener, std::uint32_t argument) {
    g_arguments.push_back(argument);
    return GUI_CreateScreen(kId, 2226, Record, opener, argument, FullWindow, nullptr);
}
// Like BuildFull, but uses kNoPage and PopupWindow, so the screen draws nothing of its own and
// leaves the screens under it visible.
template <std::uint32_t kId>
ScreenWidget* BuildPopup(ScreenWidget* opener, std::uint32_t argument) {
    g_arguments.push_back(argument);
    return GUI_CreateScreen(kId, kNoPage, Record, opener, argument, PopupWindow, nullptr);
}
// The only builder that installs a result callback (AskResult). It does not record its argument.
ScreenWidget* BuildAsking(ScreenWidget* opener, std::uint32_t argument) {
    return GUI_CreateScreen(SCREEN_MEASURE_MENU, 2226, Record, opener, argument, FullWindow,
                            AskResult);
}

// A builder that builds no screen (its record does not fit, say).
ScreenWidget* BuildNothing(ScreenWidget*, std::uint32_t argument) {
    // It records the argument first, so a test can tell that the builder did run even though no
    // screen appears. The handle tests expect any handle passed here to be given back anyway.
    g_arguments.push_back(argument);
    return nullptr;
}

// The table SetUp registers in builder slot 0, pairing screen ids with builders.
// SCREEN_CLEAR_MESSAGE maps to the builder that returns nothing.
constexpr ScreenBuilderRow kBuilders[] = {
    {SCREEN_CLEAR_MESSAGE, BuildNothing},
    {SCREEN_HOME, BuildFull<SCREEN_HOME>},
    {SCREEN_CAL_MENU, BuildFull<SCREEN_CAL_MENU>},
    {SCREEN_CONFIG_MENU, BuildFull<SCREEN_CONFIG_MENU>},
    {SCREEN_MEASURE_MENU, BuildAsking},
    {SCREEN_TREND_VIEW, BuildFull<SCREEN_TREND_VIEW>},
    {SCREEN_SENSOR_IDENT, BuildPopup<SCREEN_SENSOR_IDENT>},
    {SCREEN_MESSAGE_BOX, BuildPopup<SCREEN_MESSAGE_BOX>},
    {SCREEN_KEYBOARD, BuildPopup<SCREEN_KEYBOARD>},
    {SCREEN_LOGIN, BuildPopup<SCREEN_LOGIN>},
    {SCREEN_QUESTION, BuildPopup<SCREEN_QUESTION>},  // no row: never built
};

// Fixture in which each test, and each case that calls SetUp again, starts from a freshly
// initialised UI step with only the start screen open.
class UiMain : public testing::Test {
  protected:
    // Order matters here. The logs are cleared, the builders are registered, the display is
    // initialised under its lock, the overlay is cleared, and only then does UI_Main_Initialize
    // open the start screen and start the UI timers. BackInItsModes calls this again per case to
    // start over.
    void SetUp() override {
        g_delivered.clear();
        g_arguments.clear();
        g_result_answer = 0;
        UiScreenRegistration screens{};
        screens.builders[0] = kBuilders;
        screens.builder_counts[0] = std::size(kBuilders);
        UI_Main_RegisterScreens(&screens);
        {
            // The same lock the front end's thread takes to copy the frame, so initialising the
            // display cannot overlap a copy.
            std::lock_guard lock(GUI_DisplayLock());
            GUI_Initialize();
        }
        // Cleared before initialising so an overlay builder set by an earlier test cannot cover
        // screens in this one.
        UiHomeMenuOverlay = nullptr;
        UI_Main_Initialize();
    }
    // Unregistering stops later tests from reaching this file's builders and globals.
    void TearDown() override { UI_Main_RegisterScreens(nullptr); }

    // Each call runs one UI step. Several passes are needed where a step leaves follow-up work
    // queued for the next one.
    static void Pass(int count = 1) {
        for (int k = 0; k < count; ++k) {
            UI_Main_Process();
        }
    }
    // The opening event carries the screen id in argument1 and the builder's argument in
    // argument3, for example {EVT_OPEN_SCREEN, SCREEN_HOME, 0, 7}.
    static void Open(std::uint32_t id, std::uint32_t argument = 0) {
        APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, id, 0, argument});
        Pass();
    }
    // Queues any event for the UI step and runs exactly one pass.
    static void Post(const AppEvent& event) {
        APP_QUEUE_TryPut(&GuiEventQueue, event);
        Pass();
    }
    // Passes until the ring is empty: a closing posts follow-ups (EVT_RETURNED, EVT_SET_VALUE).
    static void Drain() {
        // Capped at 20 passes, so a queue that keeps refilling fails the test's checks instead of
        // hanging the test.
        for (int k = 0; k < 20 && APP_QUEUE_IsEmpty(&GuiEventQueue) == 0; ++k) {
            Pass();
        }
    }
    // Walks parent links from the top screen down, top first. After opening SCREEN_HOME this gives
    // {SCREEN_HOME, SCREEN_STARTUP}.
    static std::vector<std::uint32_t> Chain() {
        std::vector<std::uint32_t> ids;
        for (WidgetHeader* s = &UiTopScreen->header; s != nullptr; s = s->parent) {
            ids.push_back(s->id);
        }
        return ids;
    }
};

// With only the start screen open, 9 screen records are free. BackInItsModes checks 10 minus the
// open count, which gives a pool of ten. Initialising also starts both the UI tick and icon blink
// timers.
TEST_F(UiMain, StartsOnTheStartScreen) {
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
    EXPECT_EQ(UiCurrentScreenId.load(), SCREEN_STARTUP);
    EXPECT_EQ(UiTopScreen->layout, 3326u);
    EXPECT_EQ(UiTopScreen->window[1], GUI_FULL_WINDOW_BOTTOM_RIGHT);
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_SCREENS), 9u);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_UI_TICK), 1);
    EXPECT_EQ(APP_TIMER_IsActive(APP_TIMER_SLOT_ICON_BLINK), 1);
}

TEST_F(UiMain, OpenBuildsOverTheTopAndHandsTheEventToTheNewScreen) {
    Open(SCREEN_HOME, 7);
    EXPECT_EQ(Chain(), (std::vector<std::uint32_t>{SCREEN_HOME, SCREEN_STARTUP}));
    EXPECT_EQ(UiCurrentScreenId.load(), SCREEN_HOME);
    EXPECT_EQ(g_arguments, (std::vector<std::uint32_t>{7}));
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].screen, SCREEN_HOME);
    EXPECT_EQ(g_delivered[0].event.code, EVT_OPEN_SCREEN);

    // Ids without a row or without a builder change nothing and reach no handler.
    g_delivered.clear();
    // Each of these ids must leave the chain as it was and reach no handler.
    for (const std::uint32_t id : {SCREEN_QUESTION, 0xA003u, 0xA051u, 0xA06Cu, SCREEN_RESET}) {
        Open(id);
    }
    EXPECT_EQ(Chain(), (std::vector<std::uint32_t>{SCREEN_HOME, SCREEN_STARTUP}));
    EXPECT_TRUE(g_delivered.empty());
}

// argument2 of EVT_BACK selects the mode: 3 closes argument1 levels, 4 closes down to the screen
// in argument1, 5 does the same while discarding edits and skipping result callbacks, and 6
// discards, then opens argument3 on the next pass.
TEST_F(UiMain, BackInItsModes) {
    struct Case {
        const char* name;
        std::uint32_t open[3];
        AppEvent back;
        // 2 keeps the screen open, so the back stops at it.
        std::uint32_t answer;  // of SCREEN_MEASURE_MENU's result callback
        std::vector<std::uint32_t> chain;
        // SCREEN_STARTUP and 0 both expect an empty log, but for different reasons, handled below.
        std::uint32_t handled_by;  // 0: no handler
    };
    const Case kCases[] = {
        {"levels on home do nothing",
         {SCREEN_HOME, 0, 0},
         {EVT_BACK, 1, 3, 0},
         0,
         {SCREEN_HOME, SCREEN_STARTUP},
         SCREEN_HOME},
        {"two levels above home",
         {SCREEN_HOME, SCREEN_CAL_MENU, SCREEN_MEASURE_MENU},
         {EVT_BACK, 2, 3, 0},
         0,
         {SCREEN_HOME, SCREEN_STARTUP},
         SCREEN_HOME},
        {"a result of 2 stops the closing",
         {SCREEN_HOME, SCREEN_CAL_MENU, SCREEN_MEASURE_MENU},
         {EVT_BACK, 2, 3, 0},
         2,
         {SCREEN_MEASURE_MENU, SCREEN_CAL_MENU, SCREEN_HOME, SCREEN_STARTUP},
         SCREEN_MEASURE_MENU},
        {"to a screen",
         {SCREEN_HOME, SCREEN_CAL_MENU, SCREEN_MEASURE_MENU},
         {EVT_BACK, SCREEN_HOME, 4, 0},
         0,
         {SCREEN_HOME, SCREEN_STARTUP},
         SCREEN_HOME},
        {"to a screen that is not open stops at the start screen",
         {SCREEN_HOME, SCREEN_CAL_MENU, 0},
         {EVT_BACK, SCREEN_CONFIG_MENU, 4, 0},
         0,
         {SCREEN_STARTUP},
         SCREEN_STARTUP},
        {"discarding passes over result callbacks",
         {SCREEN_HOME, SCREEN_MEASURE_MENU, 0},
         {EVT_BACK, SCREEN_HOME, 5, 0},
         2,
         {SCREEN_HOME, SCREEN_STARTUP},
         SCREEN_HOME},
        {"discard and open",
         {SCREEN_HOME, SCREEN_CAL_MENU, 0},
         {EVT_BACK, SCREEN_HOME, 6, SCREEN_CONFIG_MENU},
         0,
         {SCREEN_HOME, SCREEN_STARTUP},
         0},
    };
    // Each case calls SetUp again so it starts from the start screen alone, whatever the previous
    // case left behind.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const std::uint32_t id : c.open) {
            if (id != 0) {
                Open(id);
            }
        }
        g_delivered.clear();
        g_result_answer = c.answer;
        // Every mode is expected to clear the hold, so the notify queue is served again after any
        // back.
        UiNotifyHold = 1;
        UiEditCopies.aout_conflict[0] = 9;  // an edit that only a reload of the copies clears
        Post(c.back);
        EXPECT_EQ(UiNotifyHold, 0);
        // Only modes 5 and 6 reload the edit copies. Other modes must leave the marked value at 9.
        const bool discards = c.back.argument2 == 5 || c.back.argument2 == 6;
        EXPECT_EQ(UiEditCopies.aout_conflict[0], discards ? 0 : 9) << "edits thrown away";
        EXPECT_EQ(Chain(), c.chain);
        EXPECT_EQ(UiCurrentScreenId.load(), c.chain.front());
        // For example, a chain of two screens leaves 10 - 2 = 8 records free.
        EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_SCREENS), 10 - c.chain.size());
        // The start screen's handler is not Record, so a back it handles leaves no entry.
        if (c.handled_by == SCREEN_STARTUP) {
            EXPECT_TRUE(g_delivered.empty());  // the start screen's default handler
        } else if (c.handled_by == 0) {
            EXPECT_TRUE(g_delivered.empty());
            Pass();  // mode 6 posted the opening
            // The screen named in argument3 (here SCREEN_CONFIG_MENU) is built on the pass after
            // the back.
            EXPECT_EQ(UiTopScreen->header.id, c.back.argument3);
        } else {
            ASSERT_EQ(g_delivered.size(), 1u);
            EXPECT_EQ(g_delivered[0].screen, c.handled_by);
            EXPECT_EQ(g_delivered[0].event.code, EVT_BACK);
        }
    }
}

// With UiHomeMenuOverlay set, opening SCREEN_HOME_MENU builds the menu and then the overlay over
// it. The overlay sits on top and links to the menu through next. Closing the overlay leaves the
// menu as the current screen.
TEST_F(UiMain, OverlayShowsOverTheBuiltScreenUntilClosed) {
    UiHomeMenuOverlay = BuildPopup<SCREEN_LOGIN>;
    Open(SCREEN_HOME);
    // A registered builder of SCREEN_HOME_MENU comes before the toolkit's own.
    UiScreenRegistration screens{};
    constexpr ScreenBuilderRow kMenu[] = {{SCREEN_HOME_MENU, BuildFull<SCREEN_HOME_MENU>}};
    // Registering replaces the whole registration, so the base table is put back into slot 0
    // alongside the new slot 1.
    screens.builders[0] = kBuilders;
    screens.builder_counts[0] = std::size(kBuilders);
    screens.builders[1] = kMenu;
    screens.builder_counts[1] = 1;
    UI_Main_RegisterScreens(&screens);
    Open(SCREEN_HOME_MENU);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_LOGIN);
    ASSERT_NE(UiTopScreen->header.next, nullptr);
    EXPECT_EQ(UiTopScreen->header.next->id, SCREEN_HOME_MENU);

    Post({EVT_CLOSE_OVERLAY, 0, 0, 0});
    EXPECT_EQ(Chain(), (std::vector<std::uint32_t>{SCREEN_HOME_MENU, SCREEN_HOME, SCREEN_STARTUP}));
    EXPECT_EQ(UiCurrentScreenId.load(), SCREEN_HOME_MENU);
}

TEST_F(UiMain, PromptsOpenTheIdentificationOnceAndWaitWhileHeld) {
    Open(SCREEN_HOME);
    g_delivered.clear();
    // A notify event's code minus CHANNEL_PROMPT_FIRST gives the prompt, and argument2 gives the
    // channel. Here that is prompt 3 on channel 1.
    APP_QUEUE_TryPut(&GuiNotifyQueue, {CHANNEL_PROMPT_FIRST + 3, 0, 1, 0});
    Pass();
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_SENSOR_IDENT);
    ASSERT_EQ(g_delivered.size(), 1u);
    const AppEvent& open = g_delivered[0].event;
    EXPECT_EQ(open.argument1, SCREEN_SENSOR_IDENT);
    // The opening carries the prompt handle in argument3, and the handle resolves to the shared
    // UiPromptRecord.
    EXPECT_EQ(open.argument3, UI_Main_PromptHandle());
    const auto* record = reinterpret_cast<const PromptRecord*>(UI_Handle_Resolve(open.argument3));
    ASSERT_EQ(record, &UiPromptRecord);
    EXPECT_EQ(record->channel, 1u);
    EXPECT_EQ(record->prompt, 3u);
    EXPECT_TRUE(ui_keys::PromptShown(1));

    g_delivered.clear();
    // A prompt that arrives while the identification is open does not open it again. The open
    // screen receives EVT_PROMPT_QUEUED instead, the count rises to 2 and the record now holds the
    // newest prompt, 5.
    APP_QUEUE_TryPut(&GuiNotifyQueue, {CHANNEL_PROMPT_FIRST + 5, 0, 0, 0});
    Pass();
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].event.code, EVT_PROMPT_QUEUED);
    EXPECT_EQ(UiPromptCount, 2);
    EXPECT_EQ(UiPromptRecord.prompt, 5u);

    // While held, the notify queue is not served: after three passes the prompt is still queued
    // and the count is unchanged.
    UiNotifyHold = 1;
    APP_QUEUE_TryPut(&GuiNotifyQueue, {CHANNEL_PROMPT_FIRST + 6, 0, 0, 0});
    Pass(3);
    EXPECT_EQ(APP_QUEUE_Count(&GuiNotifyQueue), 1);
    EXPECT_EQ(UiPromptCount, 2);
}

// A sensor change with the identification open over the trend view becomes a discarding back (mode
// 5) to SCREEN_HOME, with the identification's id in argument3. The event reaches the home screen,
// and the prompt count returns to 0.
TEST_F(UiMain, SensorChangeOverTheTrendViewGoesBackToHome) {
    Open(SCREEN_HOME);
    Open(SCREEN_TREND_VIEW);
    APP_QUEUE_TryPut(&GuiNotifyQueue, {CHANNEL_PROMPT_FIRST, 0, 0, 0});
    Pass();
    ASSERT_EQ(UiTopScreen->header.id, SCREEN_SENSOR_IDENT);
    g_delivered.clear();
    APP_QUEUE_TryPut(&GuiNotifyQueue, {EVT_SENSOR_CHANGED, 0, 0, 0});
    Pass();
    ASSERT_EQ(g_delivered.size(), 1u);
    const AppEvent expected{EVT_BACK, SCREEN_HOME, 5, SCREEN_SENSOR_IDENT};
    // Compares the whole event byte for byte, so every argument must match, not just the code.
    EXPECT_EQ(std::memcmp(&g_delivered[0].event, &expected, sizeof expected), 0);
    EXPECT_EQ(g_delivered[0].screen, SCREEN_HOME);
    EXPECT_EQ(UiPromptCount, 0);
}

// Key words through the FIFO to the event the top screen gets, by an independent table.
TEST_F(UiMain, KeyWordsBecomeEvents) {
    Open(SCREEN_HOME);
    struct Case {
        std::uint32_t word;
        AppEvent event;
    };
    // Expected mapping per the table: a plain key word gives phase 1, the top bit gives phase 2,
    // bit 30 gives phase 3 and bit 28 gives phase 0. Small words 90, 92, 94 and 95 become the tick
    // and timeout events. Words from 12300 and 12500 on become widget events.
    constexpr Case kCases[] = {
        {4200, {EVT_KEY, 4200, 1, 0}},
        {4200 | 0x80000000, {EVT_KEY, 4200, 2, 0}},
        {4200 | 0x40000000, {EVT_KEY, 4200, 3, 0}},
        {4200 | 0x10000000, {EVT_KEY, 4200, 0, 0}},
        {90, {EVT_TICK, 0, 0, 0}},
        {92, {EVT_KEYBOARD_TIMEOUT, WID_KEYBOARD_EDITOR, 0, 0}},
        {94, {EVT_TIMER3_TIMEOUT, 0, 0, 0}},
        {95, {EVT_TIMER2_TIMEOUT, 0, 0, 0}},
        {12300, {EVT_KEYBOARD_PRESS, WID_KEYBOARD_EDITOR, 100, 0}},
        {12310 | 0x40000000, {EVT_KEYBOARD_DELETE, WID_KEYBOARD_EDITOR, 3, 0}},
        {12510 | 0x80000000, {EVT_SOFTKEY_REPEAT, WID_SOFTKEY_BAR, 2, 99}},
        // A general item carries its highlight element.
        {12316 | 0x10000000, {EVT_KEY, 12316, 0, 30}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        g_delivered.clear();
        // Returns 1 when the word is accepted; the FIFO test shows 0 once the FIFO is full.
        ASSERT_EQ(UI_KeyFifo_Put(c.word), 1);
        Pass();
        ASSERT_EQ(g_delivered.size(), 1u);
        EXPECT_EQ(std::memcmp(&g_delivered[0].event, &c.event, sizeof c.event), 0)
            << std::hex << g_delivered[0].event.code << " " << g_delivered[0].event.argument1 << " "
            << g_delivered[0].event.argument2;
    }
}

// The front end's press through the key scanner (run by the UI step every 20 ms of virtual
// 10 ms ticks) to the phases the top screen gets: a tap activates, a long hold repeats and ends
// without activation.
TEST_F(UiMain, TouchesThroughTheKeyScannerGivePhases) {
    Open(SCREEN_HOME);
    struct Case {
        const char* name;
        int release_tick;
        std::vector<std::uint32_t> phases;
    };
    const Case kCases[] = {
        {"tap", 30, {1, 0}},
        {"hold for 1.1 s", 110, {1, 2, 2, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        g_delivered.clear();
        TouchKeyState& keys = *APP_TOUCH_GetKeyState();
        // Simulates the front end holding key 4200 with a hold counter already at 30 when the
        // ticks begin.
        keys.key_code.store(4200);
        keys.key_state.store(KEY_STATE_HELD);
        keys.hold_counter.store(30);
        // Each virtual tick advances the timers and then runs one UI step, so the scanner sees the
        // key at the rate the UI step runs it.
        for (int tick = 1; tick <= 140; ++tick) {
            if (tick == c.release_tick) {
                // Clearing the key code is how the release shows up to the scanner.
                keys.key_code.store(APP_KEY_NONE);
            }
            APP_TIMER_Tick();
            Pass();
        }
        std::vector<std::uint32_t> phases;
        for (const Delivered& d : g_delivered) {
            // Tick events are delivered too, so only EVT_KEY events are collected as phases.
            if (d.event.code == EVT_KEY) {
                EXPECT_EQ(d.event.argument1, 4200u);
                phases.push_back(d.event.argument2);
            }
        }
        EXPECT_EQ(phases, c.phases);
    }
}

// UI_Event_RouteWidgetKey rewrites an EVT_KEY according to its item (argument1) and phase
// (argument2). Pairs without a route, such as 12291 in phase 2 or the general item 12316, stay
// unchanged, and non-key events pass untouched. Routed events keep argument3, as with 12291 in
// phase 0, which keeps 5.
TEST(UiMainRoute, WidgetKeysByItemAndPhase) {
    struct Case {
        AppEvent in;
        AppEvent out;
    };
    constexpr Case kCases[] = {
        {{EVT_KEY, 12291, 0, 5}, {EVT_LIST_ROW_ACTIVATE, WID_PAGED_LIST, 2, 5}},
        {{EVT_KEY, 12291, 2, 5}, {EVT_KEY, 12291, 2, 5}},
        {{EVT_KEY, 12294, 2, 0}, {EVT_KEY, WID_DROPDOWN, 2, 0}},
        {{EVT_KEY, 12297, 1, 0}, {EVT_DROPDOWN_ROW_PRESS, 0, 2, 0}},
        {{EVT_KEY, 12297, 3, 0}, {EVT_KEY, 12297, 3, 0}},
        {{EVT_KEY, 12299, 0, 0}, {EVT_DROPDOWN_PAGE_DOWN, WID_DROPDOWN, 0, 0}},
        {{EVT_KEY, 12304, 0, 0}, {EVT_KEYBOARD_CHAR, WID_KEYBOARD_EDITOR, 3, 0}},
        {{EVT_KEY, 12305, 3, 0}, {EVT_KEYBOARD_LONG_RELEASE, WID_KEYBOARD_EDITOR, 4, 0}},
        {{EVT_KEY, 12310, 1, 0}, {EVT_KEYBOARD_PRESS, WID_KEYBOARD_EDITOR, 9, 0}},
        {{EVT_KEY, 12310, 0, 0}, {EVT_KEYBOARD_DELETE, WID_KEYBOARD_EDITOR, 0, 0}},
        {{EVT_KEY, 12315, 2, 0}, {EVT_KEY, WID_KEYBOARD_EDITOR, 14, 0}},
        {{EVT_KEY, 12352, 0, 9}, {EVT_NOTE_CLOSE, WID_NOTE_POPUP, 0, 9}},
        {{EVT_KEY, 12508, 0, 0}, {EVT_SOFTKEY_RELEASE, WID_SOFTKEY_BAR, 0, 0}},
        {{EVT_KEY, 12511, 3, 0}, {EVT_SOFTKEY_LONG_RELEASE, WID_SOFTKEY_BAR, 3, 0}},
        {{EVT_KEY, 12316, 0, 0}, {EVT_KEY, 12316, 0, 0}},
        {{EVT_TICK, 12300, 0, 0}, {EVT_TICK, 12300, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.in.argument1);
        AppEvent event = c.in;
        UI_Event_RouteWidgetKey(&event);
        EXPECT_EQ(std::memcmp(&event, &c.out, sizeof event), 0)
            << std::hex << event.code << " " << event.argument1 << " " << event.argument2;
    }
}

TEST_F(UiMain, ShortReleaseIsDroppedWhileOneWaitsAndTheFifoKeepsSix) {
    Open(SCREEN_HOME);
    g_delivered.clear();
    // A key event already waits in the event queue when a short-release word (bit 28) enters the
    // FIFO. One pass delivers only the waiting key and drops the release, leaving the queue empty.
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_KEY, 4200, 0, 0});
    UI_KeyFifo_Put(4201 | 0x10000000);
    Pass();
    EXPECT_EQ(g_delivered.size(), 1u);
    EXPECT_TRUE(APP_QUEUE_IsEmpty(&GuiEventQueue));

    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(UI_KeyFifo_Put(4300 + k), 1);
    }
    // The seventh word is refused with 0 while six are pending.
    EXPECT_EQ(UI_KeyFifo_Put(4399), 0);
    EXPECT_EQ(KeyInputFifo.pending, 6);
    // When the ring is full, the write index has come round to the read index, so pending is what
    // tells full from empty.
    EXPECT_EQ(KeyInputFifo.write, KeyInputFifo.read);
    g_delivered.clear();
    Pass(6);
    ASSERT_EQ(g_delivered.size(), 6u);
    // One word is delivered per pass, in first-in-first-out order, so the sixth is 4305.
    EXPECT_EQ(g_delivered[5].event.argument1, 4305u);
}

TEST_F(UiMain, ExpiredUiTimersBecomeEvents) {
    Open(SCREEN_HOME);
    struct Case {
        std::uint8_t slot;
        std::uint32_t code;
    };
    constexpr Case kCases[] = {{UI_WaitTimer, EVT_WAIT_TIMEOUT},
                               {APP_TIMER_SLOT_CAL_WIZARD, EVT_TIMER2_TIMEOUT},
                               {APP_TIMER_SLOT_SERVICE, EVT_TIMER3_TIMEOUT}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.slot);
        g_delivered.clear();
        // Starting a slot with a count of 1 and ticking only that slot makes it expire. The next
        // pass must turn the expiry into that slot's event and free the slot.
        APP_TIMER_Start(c.slot, 1, 0, nullptr, 0);
        APP_TIMER_TickRange(c.slot, c.slot);
        Pass();
        ASSERT_EQ(g_delivered.size(), 1u);
        EXPECT_EQ(g_delivered[0].event.code, c.code);
        EXPECT_EQ(APP_TIMER_IsUsed(c.slot), 0);
    }
}

TEST_F(UiMain, IconBlinksWhileShownAndHiddenSlotsGoQuiet) {
    // Slot 4 blinks byte variable 998 between 0x21 and 0x22. Slot 5 starts hidden with variable
    // 999.
    StatusIconSlots[4] = {ICON_NONE, ICON_DRAW_OBJECTS, 0, 1, {998, ICON_BLINK_B, 0x21, 0x22, 0}};
    StatusIconSlots[5] = {ICON_HIDDEN, ICON_DRAW_OBJECTS, 0, 1, {999, ICON_STEADY, 1, 1, 0}};
    {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_ShowIcon(4);
    }
    // Showing the icon writes the second value, 0x22, at once.
    EXPECT_EQ(GUI_GetByteVariable(998), 0x22);
    std::vector<std::uint8_t> seen;
    for (int k = 0; k < 4; ++k) {
        // Each blink tick is followed by a pass, which flips the phase and writes the matching
        // value.
        GUI_IconBlinkTick();
        Pass();
        seen.push_back(GUI_GetByteVariable(998));
    }
    // Phases 1, 0, 1, 0: b, a, b, a.
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x22, 0x21, 0x22, 0x21}));
    // The hidden slot is moved to ICON_NONE, and the blink flag set by the ticks is cleared by the
    // pass that serves it.
    EXPECT_EQ(StatusIconSlots[5].state, ICON_NONE);
    EXPECT_EQ(IconBlinkFlag.load(), 0);
}

// The keyboard over a popup over a full screen: two screens recorded, and on closing the
// full screen is not drawn again (a mark outside the popup survives) while the popup restores
// the frame around itself.
TEST_F(UiMain, KeyboardOverAPopupRestoresTheFrameWithoutRedrawingTheFullScreen) {
    Open(SCREEN_HOME);
    Open(SCREEN_MESSAGE_BOX);
    {
        std::lock_guard lock(GUI_DisplayLock());
        // Written after the popup opened, so only the frame holds it: a redraw of the full screen
        // would erase it.
        GUI_GetFrameBuffer()[5] = 0x12;  // a mark outside the popup
    }
    Open(SCREEN_KEYBOARD);
    // Opening the keyboard records the screens under it, top first: the popup, then the full
    // screen.
    EXPECT_EQ(UiSnapshot.count, 2u);
    EXPECT_EQ(UiSnapshot.ids[0], SCREEN_MESSAGE_BOX);
    EXPECT_EQ(UiSnapshot.ids[1], SCREEN_HOME);
    // Copy taken before closing, since closing empties the snapshot.
    std::vector<std::uint8_t> snapshot(UiSnapshot.frame, UiSnapshot.frame + GUI_FRAME_BYTES);

    // One level closes the keyboard. The snapshot count drops to 0 on that pass.
    Post({EVT_BACK, 1, 3, 0});
    Pass();  // the popup draws on EVT_RETURNED
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_MESSAGE_BOX);
    EXPECT_EQ(UiSnapshot.count, 0u);
    std::lock_guard lock(GUI_DisplayLock());
    const std::uint8_t* frame = GUI_GetFrameBuffer();
    EXPECT_EQ(frame[5], 0x12);
    int differing = 0;
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        for (int x = 0; x < GUI_WIDTH; ++x) {
            // The rectangle the test treats as the popup's area, which the popup redraws, so it is
            // left out of the comparison.
            const bool inside = x >= 47 && x <= 268 && y >= 28 && y <= 211;
            // Two pixels share a byte, so each byte outside the rectangle is checked once per
            // pixel.
            const int offset = y * GUI_STRIDE + x / 2;
            if (!inside && frame[offset] != snapshot[static_cast<std::size_t>(offset)]) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(UiMain, OpeningWithAReleasedRecordHandleOpensNothing) {
    int record = 5;
    // A fresh handle is nonzero, and releasing it makes Resolve return 0.
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&record));
    ASSERT_NE(handle, 0u);
    UI_Handle_Release(handle);
    EXPECT_EQ(UI_Handle_Resolve(handle), 0u);
    g_delivered.clear();
    // An opening whose argument is a released handle calls no builder and delivers nothing, so the
    // start screen stays on top.
    Open(SCREEN_HOME, handle);
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
    EXPECT_TRUE(g_arguments.empty());
    EXPECT_TRUE(g_delivered.empty());
    // A new handle in the same slot does not revive the old one.
    const std::uint32_t again = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&record));
    EXPECT_NE(again, handle);
    EXPECT_EQ(UI_Handle_Resolve(handle), 0u);
    UI_Handle_Release(again);
}

// A handle an opening event carries belongs to the screen built with it: closing the screen gives
// it back however it closes, and so does an opening that builds nothing. Each case runs three
// times as often as there are slots, so a handle kept by any path would run the table out.
TEST_F(UiMain, AScreenGivesBackTheHandleItWasOpenedWith) {
    int record = 5;
    const auto value = reinterpret_cast<std::uintptr_t>(&record);
    // The count every round must return to, so a single kept handle shows up at once.
    const std::uint8_t before = UI_Handle_InUse();
    struct Case {
        const char* name;
        void (*open_and_close)(std::uint32_t handle);
    };
    const Case cases[] = {
        {"closed by back",
         [](std::uint32_t handle) {
             Open(SCREEN_KEYBOARD, handle);
             ASSERT_EQ(UiTopScreen->header.id, SCREEN_KEYBOARD);
             ASSERT_NE(UI_Handle_Resolve(handle), 0u);  // alive while the screen is open
             Post({EVT_BACK, 1, 3, 0});
         }},
        {"closed by its result",
         [](std::uint32_t handle) {
             Open(SCREEN_KEYBOARD, handle);
             ASSERT_EQ(UiTopScreen->header.id, SCREEN_KEYBOARD);
             Post({EVT_RETURN_RESULT, 12345, 0, 0});
         }},
        {"closed by its result after asking its result callback",
         [](std::uint32_t handle) {
             Open(SCREEN_MEASURE_MENU, handle);
             ASSERT_EQ(UiTopScreen->header.id, SCREEN_MEASURE_MENU);
             g_result_answer = 2;  // stays open first
             Post({EVT_RETURN_RESULT, 12345, 0, 0});
             Drain();
             ASSERT_EQ(UiTopScreen->header.id, SCREEN_MEASURE_MENU);
             ASSERT_NE(UI_Handle_Resolve(handle), 0u);
             g_result_answer = 0;
             Post({EVT_RETURN_RESULT, 12345, 0, 0});
         }},
        {"closed by a discarding back",
         [](std::uint32_t handle) {
             Open(SCREEN_HOME);
             Open(SCREEN_KEYBOARD, handle);
             // Closing down to the start screen with discarding closes both the home screen and
             // the keyboard.
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
         }},
        {"a builder that builds nothing",
         [](std::uint32_t handle) { Open(SCREEN_CLEAR_MESSAGE, handle); }},
        {"a screen id without a builder",
         [](std::uint32_t handle) { Open(SCREEN_TEMP_SOURCE, handle); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Running three times the slot count means any path that keeps a handle exhausts the
        // slots, and UI_Handle_Make then returns 0.
        for (int round = 0; round < 3 * UI_HANDLE_SLOTS; ++round) {
            const std::uint32_t handle = UI_Handle_Make(value);
            ASSERT_NE(handle, 0u) << "the slots ran out in round " << round;
            c.open_and_close(handle);
            Drain();
            ASSERT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
            // After the screen has closed, the handle no longer resolves.
            EXPECT_EQ(UI_Handle_Resolve(handle), 0u);
            EXPECT_EQ(UI_Handle_InUse(), before);
        }
    }
}

// An opener that hands its own handle on (its record is the keyboard's request, or an overlay
// built with the same argument) keeps it: the handle lives until the last screen built with it
// closes, however the one above closes.
TEST_F(UiMain, AHandleSharedByTwoScreensLivesUntilBothClosed) {
    int record = 5;
    const auto value = reinterpret_cast<std::uintptr_t>(&record);
    const std::uint8_t before = UI_Handle_InUse();
    struct Case {
        const char* name;
        void (*close_upper)();
    };
    const Case cases[] = {
        {"keyboard closed by its result",
         [] {
             Post({EVT_RETURN_RESULT, 12345, 0, 0});
         }},
        {"keyboard closed by back",
         [] {
             Post({EVT_BACK, 1, 3, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 3 * UI_HANDLE_SLOTS; ++round) {
            const std::uint32_t handle = UI_Handle_Make(value);
            ASSERT_NE(handle, 0u) << "the slots ran out in round " << round;
            // Both screens are opened with the same handle, so closing the keyboard must leave it
            // to the home screen below.
            Open(SCREEN_HOME, handle);
            Open(SCREEN_KEYBOARD, handle);
            ASSERT_EQ(Chain(),
                      (std::vector<std::uint32_t>{SCREEN_KEYBOARD, SCREEN_HOME, SCREEN_STARTUP}));
            c.close_upper();
            Drain();
            ASSERT_EQ(UiTopScreen->header.id, SCREEN_HOME);
            // The upper screen has closed, but the home screen still owns the handle, so it
            // resolves to the record.
            ASSERT_EQ(UI_Handle_Resolve(handle), value) << "the opener's record is gone";
            // An opening over it that builds nothing takes nothing from the opener either.
            Open(SCREEN_CLEAR_MESSAGE, handle);
            ASSERT_EQ(UI_Handle_Resolve(handle), value);
            Post({EVT_BACK, SCREEN_STARTUP, 4, 0});  // levels do nothing on the home screen
            Drain();
            ASSERT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
            // The last screen built with the handle has closed, so the handle is gone.
            EXPECT_EQ(UI_Handle_Resolve(handle), 0u);
            ASSERT_EQ(UI_Handle_InUse(), before);
        }
    }

    // An overlay built with the screen's argument: closing the overlay leaves the handle to the
    // screen it covered.
    UiHomeMenuOverlay = BuildPopup<SCREEN_LOGIN>;
    // Starts from the current registration so slot 0 keeps the base table.
    UiScreenRegistration screens = UI_Main_GetScreenRegistration();
    constexpr ScreenBuilderRow kMenu[] = {{SCREEN_HOME_MENU, BuildFull<SCREEN_HOME_MENU>}};
    screens.builders[1] = kMenu;
    screens.builder_counts[1] = 1;
    UI_Main_RegisterScreens(&screens);
    for (const bool close_overlay_first : {true, false}) {
        SCOPED_TRACE(close_overlay_first ? "overlay closed first" : "both closed by back");
        const std::uint32_t handle = UI_Handle_Make(value);
        // The overlay is built with the same argument as the menu, so the two share the handle.
        Open(SCREEN_HOME_MENU, handle);
        ASSERT_EQ(UiTopScreen->header.id, SCREEN_LOGIN);
        if (close_overlay_first) {
            Post({EVT_CLOSE_OVERLAY, 0, 0, 0});
            Drain();
            ASSERT_EQ(UiTopScreen->header.id, SCREEN_HOME_MENU);
            EXPECT_EQ(UI_Handle_Resolve(handle), value);
        }
        // Closing down to the start screen closes whichever of the menu and overlay is still open,
        // and with the last of them the handle goes.
        Post({EVT_BACK, SCREEN_STARTUP, 4, 0});
        Drain();
        ASSERT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
        EXPECT_EQ(UI_Handle_Resolve(handle), 0u);
        EXPECT_EQ(UI_Handle_InUse(), before);
    }
    // Reset so the overlay does not outlive this test.
    UiHomeMenuOverlay = nullptr;
}

// A kept handle (a record that queued events carry) and other handles outlive a screen; a plain
// value as a screen's argument frees no handle that happens to live.
TEST_F(UiMain, KeptHandlesAndPlainValuesStayWhenTheScreenCloses) {
    int record = 5;
    const auto value = reinterpret_cast<std::uintptr_t>(&record);
    // A kept handle must survive its screen closing, because queued events may still carry it.
    const std::uint32_t kept = UI_Handle_MakeKept(value);
    const std::uint32_t other = UI_Handle_Make(value);
    ASSERT_NE(kept, 0u);
    ASSERT_NE(other, 0u);
    Open(SCREEN_SENSOR_IDENT, kept);
    Post({EVT_BACK, 1, 3, 0});
    ASSERT_EQ(UiTopScreen->header.id, SCREEN_STARTUP);
    EXPECT_EQ(UI_Handle_Resolve(kept), value);
    // Reopening with the same kept handle must work, as the next prompt would.
    Open(SCREEN_SENSOR_IDENT, kept);  // the next prompt opens with the same handle
    EXPECT_EQ(UiTopScreen->header.id, SCREEN_SENSOR_IDENT);
    Post({EVT_BACK, 1, 3, 0});
    // None of these values may free a live handle, including other's value with its top bit
    // cleared.
    for (const std::uint32_t plain : {0u, 7u, other & 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Open(SCREEN_HOME, plain);
        Post({EVT_BACK, 1, 3, 0});
    }
    EXPECT_EQ(UI_Handle_Resolve(other), value);
    // Kept handles go only when released explicitly, as the final check shows.
    UI_Handle_Release(kept);
    UI_Handle_Release(other);
    EXPECT_EQ(UI_Handle_Resolve(kept), 0u);
}

}  // namespace
