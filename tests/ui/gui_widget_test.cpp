// The widget model: pools, the breadth-first walks and their limits, releasing a whole screen,
// the dimming around a popup, and the default screen handler's touched flag.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "gui_screen.h"
#include "gui_softkey.h"
#include "gui_test_support.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_main.h"

namespace {

// Each test starts from empty widget pools, a shade rectangle covering the whole window and an
// empty GUI event queue, so free counts, shading and handler calls are not affected by an earlier
// test.
class GuiWidget : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        // The shading test depends on this outer rectangle and narrows it only in its last case.
        UiShadeRect = {GUI_FULL_WINDOW_TOP_LEFT, GUI_FULL_WINDOW_BOTTOM_RIGHT};
        APP_QUEUE_Reset(&GuiEventQueue);
    }

    // Takes a snapshot of every pool's free count, indexed by pool number. If two snapshots are
    // equal, a release gave each widget back to the pool it was taken from, not just the right
    // total.
    static std::array<std::uint32_t, GUI_POOL_COUNT> FreeCounts() {
        std::array<std::uint32_t, GUI_POOL_COUNT> counts{};
        for (std::uint8_t p = 0; p < GUI_POOL_COUNT; ++p) {
            counts[p] = GUI_PoolFreeCount(static_cast<GuiPool>(p));
        }
        return counts;
    }

    // Takes a widget from the given pool, enables it and appends it as the last child of parent.
    // GUI_ReleasePooled as its release lets tree and unlink releases hand it back to that pool.
    static WidgetHeader* Child(WidgetHeader* parent, GuiPool pool, std::uint32_t id) {
        auto* widget = static_cast<WidgetHeader*>(GUI_PoolTake(pool));
        widget->id = id;
        widget->enabled = 1;
        widget->release = GUI_ReleasePooled;
        GUI_AppendChild(parent, widget);
        return widget;
    }

    // The new screen always comes with its soft-key bar as its first child, which is why walks
    // list WID_SOFTKEY_BAR right after the screen. Chaining screens through opener is what
    // exhausts the screen pool in the death test.
    static ScreenWidget* Screen(std::uint32_t id, ScreenWidget* opener = nullptr) {
        return GUI_CreateScreen(id, 2226, nullptr, opener, 0, nullptr, nullptr);
    }
};

// Visit appends each id in walk order and returns 0, so no widget ever matches. The walk then
// covers the whole tree and GUI_FindWidget returns nullptr.
std::vector<std::uint32_t> g_visited;
std::uint32_t Visit(WidgetHeader* widget, std::uint32_t) {
    g_visited.push_back(widget->id);
    return 0;
}

// A screen, its soft-key bar and 43 further widgets (two levels) are the largest tree a walk
// takes; releasing it gives every widget back to its own pool.
TEST_F(GuiWidget, LargestTreeIsWalkedWholeAndReleasedIntoItsPools) {
    // The snapshot is taken before the screen exists, so the final comparison also covers the
    // screen and its bar.
    const auto before = FreeCounts();
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    WidgetHeader* first = nullptr;
    // 40 items, the screen, its bar and 3 grandchildren make the 45 visits checked below.
    for (std::uint32_t k = 0; k < 40; ++k) {
        WidgetHeader* item = Child(&screen->header, GUI_POOL_MENU_ITEMS, 4200 + k);
        // Only the first item is kept. Two grandchildren go under it and one under its next
        // sibling, so all three come last in breadth-first order.
        first = first == nullptr ? item : first;
    }
    Child(first, GUI_POOL_VALUE_FIELDS, 5000);
    Child(first, GUI_POOL_TAGS, 5001);
    Child(first->next, GUI_POOL_ELEMENTS, 5002);
    EXPECT_EQ(first->child->depth, 2);

    g_visited.clear();
    EXPECT_EQ(GUI_FindWidget(&screen->header, 0, Visit), nullptr);
    ASSERT_EQ(g_visited.size(), 45u);
    // Breadth first: the screen, its children in order (the bar first), then the grandchildren.
    EXPECT_EQ(g_visited[0], SCREEN_CAL_MENU);
    EXPECT_EQ(g_visited[1], WID_SOFTKEY_BAR);
    EXPECT_EQ(g_visited[2], 4200u);
    EXPECT_EQ((std::vector<std::uint32_t>(g_visited.end() - 3, g_visited.end())),
              (std::vector<std::uint32_t>{5000, 5001, 5002}));
    EXPECT_EQ(GUI_FindWidget(&screen->header, 5001, GUI_MatchId)->id, 5001u);
    // GUI_MatchLink with 5001 returns 5000, the earlier sibling whose next link leads to 5001, not
    // 5001 itself.
    EXPECT_EQ(GUI_FindWidget(&screen->header, 5001, GUI_MatchLink), first->child);

    GUI_ReleaseTree(&screen->header);
    EXPECT_EQ(FreeCounts(), before);
}

// The handler is recorded on the root, on a disabled item and on that item's child. Only the
// child's id appears, even though every handler returns 1.
TEST_F(GuiWidget, BroadcastSkipsTheRootAndDisabledWidgetsButVisitsTheirChildren) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    static std::vector<std::uint32_t> got;
    got.clear();
    // A captureless lambda is needed to convert to the function pointer WidgetHandlerFn, which is
    // why the recording vector is static.
    const WidgetHandlerFn record = [](WidgetHeader* w, const AppEvent*) -> std::uint32_t {
        got.push_back(w->id);
        return 1;
    };
    screen->header.handler = record;
    WidgetHeader* off = Child(&screen->header, GUI_POOL_MENU_ITEMS, 4201);
    off->handler = record;
    off->enabled = 0;
    Child(off, GUI_POOL_ELEMENTS, 4300)->handler = record;
    const AppEvent tick{EVT_TICK, 0, 0, 0};
    GUI_Broadcast(&screen->header, &tick);
    EXPECT_EQ(got, (std::vector<std::uint32_t>{4300}));
}

// The nested element 4300 is released along with its parent item. The free counts therefore return
// exactly to those taken just after the screen and bar were created.
TEST_F(GuiWidget, DestroyChildrenKeepsOnlyTheSoftKeyBar) {
    const auto before = FreeCounts();
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    const auto with_screen = FreeCounts();
    Child(Child(&screen->header, GUI_POOL_MENU_ITEMS, 4201), GUI_POOL_ELEMENTS, 4300);
    Child(&screen->header, GUI_POOL_TAGS, 4202);
    GUI_DestroyChildren(&screen->header);
    ASSERT_NE(screen->header.child, nullptr);
    EXPECT_EQ(screen->header.child->id, WID_SOFTKEY_BAR);
    EXPECT_EQ(screen->header.child->next, nullptr);
    EXPECT_EQ(FreeCounts(), with_screen);
    GUI_ReleaseTree(&screen->header);
    EXPECT_EQ(FreeCounts(), before);
}

// The note is unlinked from between two items. Its own child must not reappear in the walk, and
// the walk must still reach 4203 through the repaired sibling link.
TEST_F(GuiWidget, UnlinkedWidgetLeavesItsSiblingsLinked) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    Child(&screen->header, GUI_POOL_MENU_ITEMS, 4201);
    WidgetHeader* middle = Child(&screen->header, GUI_POOL_NOTES, WID_NOTE_POPUP);
    Child(middle, GUI_POOL_ELEMENTS, 4300);
    Child(&screen->header, GUI_POOL_MENU_ITEMS, 4203);
    const std::uint32_t notes = GUI_PoolFreeCount(GUI_POOL_NOTES);
    GUI_UnlinkAndRelease(middle);
    g_visited.clear();
    GUI_FindWidget(&screen->header, 0, Visit);
    EXPECT_EQ(g_visited,
              (std::vector<std::uint32_t>{SCREEN_CAL_MENU, WID_SOFTKEY_BAR, 4201, 4203}));
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_NOTES), notes + 1);
}

// Item 4201 is released. 12332 and the nested 12353 stay, both directly under the screen, in the
// order the walk shows. Only one menu item returns to the pool.
TEST_F(GuiWidget, ClearKeepNavigationKeepsTheNavigationItemsFlat) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    WidgetHeader* item = Child(&screen->header, GUI_POOL_MENU_ITEMS, 4201);
    Child(item, GUI_POOL_MENU_ITEMS, 12353);
    Child(&screen->header, GUI_POOL_MENU_ITEMS, 12332);
    const std::uint32_t items = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    UI_Screen_ClearKeepNavigation(&screen->header);
    g_visited.clear();
    GUI_FindWidget(&screen->header, 0, Visit);
    EXPECT_EQ(g_visited,
              (std::vector<std::uint32_t>{SCREEN_CAL_MENU, WID_SOFTKEY_BAR, 12332, 12353}));
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), items + 1);
}

// A screen nested inside a screen is found by its own id. A widget inside it is not found from the
// outer screen.
TEST_F(GuiWidget, FindByIdDoesNotDescendIntoScreens) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    WidgetHeader* inner = Child(&screen->header, GUI_POOL_SCREENS, SCREEN_MESSAGE_BOX);
    Child(inner, GUI_POOL_MENU_ITEMS, 4500);
    EXPECT_EQ(UI_Widget_FindById(&screen->header, SCREEN_MESSAGE_BOX), inner);
    EXPECT_EQ(UI_Widget_FindById(&screen->header, 4500), nullptr);
}

// The limits the screens keep stop the program, naming what was exceeded.
using GuiWidgetDeathTest = GuiWidget;
// Ten chained screens overrun the screen pool. 44 items plus the screen and its bar make 46
// widgets, one more than the 45 a walk was shown to take. Both cases exit with code 252 and print
// the name of the pool or walk.
TEST_F(GuiWidgetDeathTest, LimitsStopTheProgramNamingThePoolOrWalk) {
    EXPECT_EXIT(
        {
            ScreenWidget* opener = nullptr;
            for (int k = 0; k < 10; ++k) {
                opener = Screen(SCREEN_CAL_MENU, opener);
            }
        },
        testing::ExitedWithCode(252), "widget pool exhausted: screens");
    EXPECT_EXIT(
        {
            ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
            for (std::uint32_t k = 0; k < 44; ++k) {
                Child(&screen->header, GUI_POOL_MENU_ITEMS, 4200 + k);
            }
            GUI_FindWidget(&screen->header, 0, Visit);
        },
        testing::ExitedWithCode(252), "walk queue full: GUI_FindWidget");
}

// The band between the outer rectangle and the popup, by an independent count: 28 full rows
// above (0-27) and below (212-239) make 17,920 pixels, the 184 rows between give 48 + 52 pixels
// each (columns 0-47 and 268-319): 36,320 shaded; 220 x 184 = 40,480 inside stay.
TEST_F(GuiWidget, ShadingDimsTheBandAroundThePopupOnly) {
    // Each byte holds two 4-bit pixels, so 0xFF makes every pixel colour 15. Shaded pixels are
    // then counted as 10 and untouched ones as 15.
    std::memset(GUI_GetFrameBuffer(), 0xFF, GUI_FRAME_BYTES);
    const std::uint32_t dialog[2] = {GUI_DIALOG_TOP_LEFT, GUI_DIALOG_BOTTOM_RIGHT};
    GUI_ShadeAroundRect(dialog);
    int shaded = 0;
    int kept = 0;
    for (int y = 0; y < GUI_HEIGHT; ++y) {
        for (int x = 0; x < GUI_WIDTH; ++x) {
            const int p = gui_test::Pixel(x, y);
            shaded += p == 10 ? 1 : 0;
            kept += p == 15 ? 1 : 0;
        }
    }
    EXPECT_EQ(shaded, 36320);
    EXPECT_EQ(kept, 40480);

    // An even left edge: that column is shaded, the next one not.
    std::memset(GUI_GetFrameBuffer(), 0xFF, GUI_FRAME_BYTES);
    // The outer columns are the dialog's own, but the left edge is placed on an even column to
    // test the edge where two pixels share a byte.
    const std::uint32_t even[2] = {GUI_PackPoint(48, 27), GUI_PackPoint(268, 212)};
    GUI_ShadeAroundRect(even);
    EXPECT_EQ(gui_test::Pixel(48, 100), 10);
    EXPECT_EQ(gui_test::Pixel(49, 100), 15);

    // Other colours through the table: 0 becomes 4, 7 stays 7.
    std::memset(GUI_GetFrameBuffer(), 0x07, GUI_FRAME_BYTES);
    GUI_ShadeAroundRect(dialog);
    EXPECT_EQ(gui_test::Pixel(0, 0), 4);
    EXPECT_EQ(gui_test::Pixel(1, 0), 7);

    // A popup poking out of the outer rectangle changes nothing.
    UiShadeRect = {GUI_DIALOG_TOP_LEFT, GUI_DIALOG_BOTTOM_RIGHT};
    std::memset(GUI_GetFrameBuffer(), 0xFF, GUI_FRAME_BYTES);
    const std::uint32_t wider[2] = {GUI_PackPoint(40, 30), GUI_PackPoint(200, 200)};
    GUI_ShadeAroundRect(wider);
    EXPECT_TRUE(gui_test::Drawn().empty());
}

// Key events for ids 12332, 12353 and 12357 leave touched at 0. A key for 12336 or an ordinary
// item id 4200 sets it to 1.
TEST_F(GuiWidget, KeyEventsSetTheTouchedFlagExceptOnNavigationItems) {
    struct Case {
        std::uint32_t item;
        std::uint8_t touched;
    };
    constexpr Case kCases[] = {{12332, 0}, {12353, 0}, {12357, 0}, {12336, 1}, {4200, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.item);
        // The pools are reset for each case so every key goes to a new screen with touched not yet
        // set.
        GUI_InitializePools();
        ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
        const AppEvent key{EVT_KEY, c.item, 0, 0};
        GUI_ScreenHandler(&screen->header, &key);
        EXPECT_EQ(screen->touched, c.touched);
    }
}

TEST_F(GuiWidget, DirectedEventsReachOnlyTheirEnabledWidget) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    static std::vector<std::uint32_t> got;
    got.clear();
    const WidgetHandlerFn record = [](WidgetHeader* w, const AppEvent*) -> std::uint32_t {
        got.push_back(w->id);
        return 1;
    };
    Child(&screen->header, GUI_POOL_MENU_ITEMS, 4201)->handler = record;
    WidgetHeader* off = Child(&screen->header, GUI_POOL_MENU_ITEMS, 4202);
    off->handler = record;
    off->enabled = 0;
    // Target 4201 is delivered, 4202 is disabled and 4999 does not exist. Target 0 also reaches
    // 4201, which gives the two recorded calls.
    for (const std::uint32_t target : {4201u, 4202u, 4999u, 0u}) {
        const AppEvent set{EVT_SET_VALUE, target, 0, 0};
        GUI_ScreenHandler(&screen->header, &set);
    }
    EXPECT_EQ(got, (std::vector<std::uint32_t>{4201, 4201}));
}

// Every screen code in the name table must own exactly one layout row. The dropdown and note
// popups have layouts of their own. Both table sizes are pinned so that adding or removing a row
// shows up here.
TEST(GuiSoftKeyTables, EveryScreenAndTheTwoPopupsHaveOneRow) {
    for (const UiCodeName& screen : UiScreenNameTable) {
        SCOPED_TRACE(screen.name);
        int rows = 0;
        for (const SoftKeyLayoutRow& row : SoftKeyLayoutTable) {
            rows += row.owner == screen.code ? 1 : 0;
        }
        EXPECT_EQ(rows, 1);
    }
    EXPECT_NE(UI_SoftKey_FindLayout(WID_DROPDOWN), nullptr);
    EXPECT_NE(UI_SoftKey_FindLayout(WID_NOTE_POPUP), nullptr);
    EXPECT_EQ(UI_SoftKey_FindAction(0x0E), nullptr);
    EXPECT_EQ(UI_SoftKey_FindAction(0x2D)->icon, 0x1B);
    EXPECT_EQ(SoftKeyTables.layout_rows, 124);
    EXPECT_EQ(SoftKeyTables.action_rows, 48);
}

// The bar shows the icons of its screen's row and the pressed look of the key being pressed.
TEST_F(GuiWidget, SoftKeyBarShowsIconsAndPressedLook) {
    // The layout row of this screen writes one icon code into each of the four consecutive icon
    // byte variables.
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);  // codes 0x02, 0x0A, 0x05, 0x04
    const std::uint8_t icons[] = {2, 0x0A, 5, 4};
    for (std::uint8_t k = 0; k < 4; ++k) {
        EXPECT_EQ(GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE + k), icons[k]);
    }
    SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
    ASSERT_NE(bar, nullptr);
    // The event's third field is the key number. Pressing key 2 sets its pressed variable and the
    // bar's current key, and releasing it clears only the variable.
    const AppEvent press{EVT_SOFTKEY_PRESS, WID_SOFTKEY_BAR, 2, 0};
    GUI_ScreenHandler(&screen->header, &press);
    EXPECT_EQ(GUI_GetByteVariable(GUI_SOFTKEY_PRESSED_VARIABLE + 2), 1);
    EXPECT_EQ(bar->current_key, 2);
    const AppEvent release{EVT_SOFTKEY_RELEASE, WID_SOFTKEY_BAR, 2, 0};
    GUI_ScreenHandler(&screen->header, &release);
    EXPECT_EQ(GUI_GetByteVariable(GUI_SOFTKEY_PRESSED_VARIABLE + 2), 0);
    // A key number outside 0-3 changes nothing.
    const AppEvent wild{EVT_SOFTKEY_PRESS, WID_SOFTKEY_BAR, 7, 0};
    GUI_ScreenHandler(&screen->header, &wild);
    EXPECT_EQ(bar->current_key, 2);

    // A fresh screen pool lets the start-up screen be created after the earlier one. Its row
    // writes 0xFF into the first icon variable.
    GUI_InitializePools();
    Screen(SCREEN_STARTUP);  // every key hidden
    EXPECT_EQ(GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE), 0xFF);
}

}  // namespace
