// Soft keys on test screens: the menu row's focus, page, back and enter keys, the "more" key, the
// drop-down driver, and the label functions of the wizard and the measurement screens.
#include <gtest/gtest.h>

#include <vector>

#include "app_pid.h"
#include "app_queue.h"
#include "app_screen.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_test_support.h"
#include "screen_test.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_main.h"

namespace {

// Empties the GUI event queue and returns the events in the order they were taken; a call whose
// result is dropped clears whatever earlier steps posted, so later size checks count only the step
// under test.
std::vector<AppEvent> TakePosted() {
    std::vector<AppEvent> events;
    AppEvent event{};
    while (APP_QUEUE_Take(&GuiEventQueue, &event) != 0) {
        events.push_back(event);
    }
    return events;
}

// Two events match when the code and all three arguments are equal.
bool Same(const AppEvent& a, const AppEvent& b) {
    return a.code == b.code && a.argument1 == b.argument1 && a.argument2 == b.argument2 &&
           a.argument3 == b.argument3;
}

// Each test starts with fresh widget pools, an empty queue, reset templates, no top screen and
// direction 0 for the more key. TearDown zeroes the byte variables the tests set and empties the
// soft-key cells, so no value carries into the next test.
class SoftKeys : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiTopScreen = nullptr;
        UI_Widget_ResetTemplates();
        MorePageDirection = 0;
    }
    void TearDown() override {
        for (std::uint16_t variable : {155, 403, 405, 406, 780}) {
            GUI_SetByteVariable(variable, 0);
        }
        for (SoftKeyCell& cell : SoftKeyCells) {
            // 255 is the item value that HomeLabelsAndKeys expects for a key cell with no item.
            cell.item = 255;  // the cells are shared by every bar
        }
        UiTopScreen = nullptr;
        UiCurrentScreenId = 0;
        APP_QUEUE_Reset(&GuiEventQueue);
        GUI_InitializePools();
    }

    // Creates a screen with no opener and makes it the top screen before returning it.
    ScreenWidget* Screen(std::uint32_t id, std::uint32_t layout) {
        ScreenWidget* screen = GUI_CreateScreen(id, layout, nullptr, nullptr, 0, nullptr, nullptr);
        UI_Main_SetTopScreen(screen);
        return screen;
    }
    // Adds an item built from the descriptor of id as a child of the screen; callers then set its
    // state and text through the returned pointers.
    static MenuItemWidget* Item(ScreenWidget* screen, std::uint32_t id) {
        return GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(id), nullptr, nullptr,
                              nullptr);
    }
    // Hands a release of key (0-3) straight to the bar's handler rather than through the queue, so
    // its effects show at once and the queue holds only what it posted.
    static void Release(ScreenWidget* screen, std::uint8_t key) {
        SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
        const AppEvent event{EVT_SOFTKEY_RELEASE, WID_SOFTKEY_BAR, key, 0};
        bar->header.handler(&bar->header, &event);
    }
    // The icon variables are consecutive from GUI_SOFTKEY_ICON_VARIABLE, so key 3 reads that base
    // plus 3.
    static std::uint8_t Icon(std::uint8_t key) {
        return GUI_GetByteVariable(static_cast<std::uint16_t>(GUI_SOFTKEY_ICON_VARIABLE + key));
    }
};

// The menu row (0x02, 0x0A, 0x05, 0x04): focus walk skipping hidden items, page down with the
// page counter, one level back, and the focused item posted as touched.
TEST_F(SoftKeys, MenuRowKeys) {
    ScreenWidget* screen = Screen(SCREEN_CONFIG_MENU, 2000);
    MenuItemWidget* first = Item(screen, 12316);
    MenuItemWidget* hidden = Item(screen, 12317);
    Item(screen, 12318);
    *hidden->state = ITEM_STATE_HIDDEN;
    *first->state = 0;
    screen->focused_item = 12316;
    // Clears the events posted while the screen and its items were built.
    TakePosted();

    // From 12316 key 0 skips the hidden 12317 and focuses 12318; the focused element follows that
    // item's highlight element.
    Release(screen, 0);
    EXPECT_EQ(screen->focused_item, 12318u);
    EXPECT_EQ(screen->focused_element, UI_Item_FindDescriptor(12318)->highlight);
    Release(screen, 0);
    EXPECT_EQ(screen->focused_item, 12353u) << "nothing after the last item";

    // Page 1 of 2: key 1 posts EVT_PAGE_DOWN first, sets 405 to 2, writes 2 to 403 and puts focus
    // on 12316.
    GUI_SetByteVariable(405, 1);
    GUI_SetByteVariable(406, 2);
    Release(screen, 1);
    auto posted = TakePosted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front().code, EVT_PAGE_DOWN);
    EXPECT_EQ(GUI_GetByteVariable(405), 2);
    EXPECT_EQ(GUI_GetByteVariable(403), 2);
    EXPECT_EQ(screen->focused_item, 12316u) << "the page's first item";
    // A second page down from page 2 of 2 wraps 405 back to 1.
    Release(screen, 1);
    TakePosted();
    EXPECT_EQ(GUI_GetByteVariable(405), 1) << "past the page count back to 1";

    Release(screen, 2);
    posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(Same(posted[0], {EVT_BACK, 1, 3, 0}));

    // Key 3 posts the focused item as an EVT_KEY with phase 0, carrying the focused element 32 as
    // the third argument.
    screen->focused_item = 12318;
    screen->focused_element = 32;
    Release(screen, 3);
    posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(Same(posted[0], {EVT_KEY, 12318, 0, 32}));
}

// "More" pages forward to the last page, then back to the first, then forward again.
TEST_F(SoftKeys, MoreKeyGoesToTheEndAndBack) {
    ScreenWidget* screen = Screen(SCREEN_PARAM_SETTING, 2001);
    GUI_SetByteVariable(406, 3);
    // The direction persists between releases: pages 1 and 2 post 12357, page 3 turns it to 12356,
    // page 2 keeps 12356, page 1 turns it back to 12357 and page 2 keeps it.
    const std::uint8_t pages[] = {1, 2, 3, 2, 1, 2};
    const std::uint32_t expected[] = {12357, 12357, 12356, 12356, 12357, 12357};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        GUI_SetByteVariable(405, pages[i]);
        Release(screen, 1);
        const auto posted = TakePosted();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].argument1, expected[i]) << "page " << int{pages[i]};
        EXPECT_EQ(screen->focused_element, GUI_ELEMENT_NONE);
    }
}

// With the drop-down open the keys take its row: next steps down and pages; closing it brings
// the screen's row back.
TEST_F(SoftKeys, DropDownTakesTheKeys) {
    ScreenWidget* screen = Screen(SCREEN_CONFIG_MENU, 2000);
    DropDownWidget* list = UI_Widget_AddDropDown(screen);
    static const std::uint16_t kTexts[] = {6, 7, 8, 9, 10, 12};
    // Six entries with entry 0 selected: four rows on the first page, entries 4 and 5 on the
    // second.
    ChoiceList = DropDownRequest{0, 6, 0, kTexts};
    const AppEvent open{EVT_ENABLE, WID_DROPDOWN, 12316, 0};
    list->header.handler(&list->header, &open);
    ASSERT_NE(list->header.enabled, 0);
    SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
    // While the list is open the bar's row is owned by the drop-down, and key 0 carries action
    // 0x0C.
    EXPECT_EQ(bar->row->owner, WID_DROPDOWN);
    EXPECT_EQ(bar->cells[0].action, 0x0C);

    // Three presses of key 0 move the highlight from row 0 to row 3; a fourth pages down to top 4
    // with the highlight on row 0, and key 1 pages up to top 0 with the highlight on row 3.
    for (int i = 0; i < 3; ++i) {
        Release(screen, 0);
    }
    EXPECT_EQ(list->highlight, list->rows[3].element);
    Release(screen, 0);
    EXPECT_EQ(list->top, 4) << "paged down";
    EXPECT_EQ(list->highlight, list->rows[0].element);
    Release(screen, 1);
    EXPECT_EQ(list->top, 0) << "paged back up";
    EXPECT_EQ(list->highlight, list->rows[3].element);

    TakePosted();
    // Key 3 turns the highlighted row 3 into one EVT_DROPDOWN_CHOOSE with 3 as argument2.
    Release(screen, 3);
    const auto posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].code, EVT_DROPDOWN_CHOOSE) << "the row item's release, translated";
    EXPECT_EQ(posted[0].argument2, 3u);

    // With the list disabled first, selecting the layout hands the row back to the screen, whose
    // key 1 carries 0x0A.
    list->header.enabled = 0;
    UI_SoftKey_SelectLayoutDropDown(&list->header);
    EXPECT_EQ(bar->row->owner, SCREEN_CONFIG_MENU);
    EXPECT_EQ(bar->cells[1].action, 0x0A);
}

// Wizard buttons become keys with their captions' codes; mode 6 gives the done key.
TEST_F(SoftKeys, WizardLabelsFollowTheButtons) {
    // With byte variable 155 at 6, key 3 becomes the done key: item 12506, action 0x1F, icon 0x13.
    GUI_SetByteVariable(155, 6);
    ScreenWidget* screen = Screen(SCREEN_CAL_WIZARD, 381);
    MenuItemWidget* yes = Item(screen, 12469);
    MenuItemWidget* exit = Item(screen, 12470);
    *yes->state = 0;
    *yes->text_id = 14;  // "Yes"
    *exit->state = 0;
    *exit->text_id = 12;  // "Exit"
    SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
    // Visible buttons fill the keys in order: Yes on key 0 with 0x2A, Exit on key 1 with 0x1C and
    // icon 0x17; key 2 stays empty because there is no third button.
    UI_SoftKeyBar_RunLabels(bar);
    EXPECT_EQ(bar->cells[0].item, 12469u);
    EXPECT_EQ(bar->cells[0].action, 0x2A);
    EXPECT_EQ(bar->cells[1].item, 12470u);
    EXPECT_EQ(bar->cells[1].action, 0x1C);
    EXPECT_EQ(Icon(1), 0x17);
    EXPECT_EQ(bar->cells[2].action, GUI_SOFTKEY_NONE);
    EXPECT_EQ(Icon(2), GUI_SOFTKEY_NONE);
    EXPECT_EQ(bar->cells[3].action, 0x1F);
    EXPECT_EQ(Icon(3), 0x13);
    EXPECT_EQ(bar->cells[3].item, 12506u);

    *exit->state = ITEM_STATE_HIDDEN;
    // Once Exit is hidden, key 1 gets no action.
    UI_SoftKeyBar_RunLabels(bar);
    EXPECT_EQ(bar->cells[1].action, GUI_SOFTKEY_NONE) << "a hidden button hides its key";
}

// The measurement screen with menu keys: invisible keys as menu items, or the PID keys of the
// output's display slot; the two-channel layouts take the one-channel layouts' items.
TEST_F(SoftKeys, HomeLabelsAndKeys) {
    *APP_PID_GetSettings() = PidSettings{};
    APP_PID_GetSettings()->display_line = 2;
    GUI_SetByteVariable(780, 1);
    ScreenWidget* screen = Screen(SCREEN_HOME_MENU, 2521);
    SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
    EXPECT_EQ(bar->cells[0].item, 4099u);
    EXPECT_EQ(bar->cells[0].action, 0x25);
    EXPECT_EQ(bar->cells[1].item, 4100u);
    EXPECT_EQ(bar->cells[1].action, 0x26);
    EXPECT_EQ(bar->cells[2].item, 4117u);
    EXPECT_EQ(bar->cells[2].action, 0x27);
    EXPECT_EQ(bar->cells[3].action, 0x23);
    EXPECT_EQ(Icon(3), 0xFF);

    // Keys 0-1 post their item; a long release counts as a short one.
    TakePosted();
    const AppEvent press{EVT_SOFTKEY_PRESS, WID_SOFTKEY_BAR, 0, 0};
    const AppEvent long_release{EVT_SOFTKEY_LONG_RELEASE, WID_SOFTKEY_BAR, 0, 0};
    // A press then a long release post two events for 4099: the press phase, then the
    // short-release phase.
    bar->header.handler(&bar->header, &press);
    bar->header.handler(&bar->header, &long_release);
    auto posted = TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].argument1, 4099u);
    EXPECT_EQ(posted[0].argument2, UI_PHASE_PRESS);
    EXPECT_EQ(posted[1].argument2, UI_PHASE_SHORT_RELEASE);

    // Layout 2522 with 780 at 0 puts 4118 on key 0 and leaves key 1 empty; a release of key 0
    // posts 4118.
    GUI_SetByteVariable(780, 0);
    GUI_InitializePools();
    screen = Screen(SCREEN_HOME, 2522);
    bar = UI_SoftKeyBar_Of(screen);
    EXPECT_EQ(bar->cells[0].item, 4118u) << "no stale ids on the two-channel layout";
    EXPECT_EQ(bar->cells[1].item, 255u);
    const AppEvent release{EVT_SOFTKEY_RELEASE, WID_SOFTKEY_BAR, 0, 0};
    TakePosted();
    bar->header.handler(&bar->header, &release);
    posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].argument1, 4118u);

    // Layout 2523 puts item 4117 on key 1 with action 0x23.
    GUI_InitializePools();
    screen = Screen(SCREEN_HOME_MENU, 2523);
    bar = UI_SoftKeyBar_Of(screen);
    EXPECT_EQ(bar->cells[1].item, 4117u);
    EXPECT_EQ(bar->cells[1].action, 0x23);
}

// The bar of a menu screen: focus, page down, back and enter faces, the first key pressed; then
// the wizard's captioned keys.
TEST_F(SoftKeys, BarLooks) {
    ScreenWidget* screen = Screen(SCREEN_CONFIG_MENU, PAGE_ID_SOFTKEY_BAR);
    const AppEvent press{EVT_SOFTKEY_PRESS, WID_SOFTKEY_BAR, 0, 0};
    SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(screen);
    // Key 0 is pressed before the bar page is reloaded, so the compared frame shows it pressed.
    bar->header.handler(&bar->header, &press);
    GUI_Initialize();
    GUI_LoadPage(PAGE_ID_SOFTKEY_BAR, GUI_FOCUS_NONE);
    test_support::ExpectFrame("softkey_bar_menu");

    GUI_InitializePools();
    GUI_Initialize();
    // Mode 5 with four captioned buttons 12469-12472; the screen's layout is switched to the bar
    // page before that page is loaded for the wizard frame.
    GUI_SetByteVariable(155, 5);
    screen = Screen(SCREEN_CAL_WIZARD, 366);
    const std::uint16_t captions[] = {20, 19, 6, 12};
    for (std::uint32_t i = 0; i < 4; ++i) {
        MenuItemWidget* button = Item(screen, 12469 + i);
        *button->state = 0;
        *button->text_id = captions[i];
    }
    UI_SoftKeyBar_RunLabels(UI_SoftKeyBar_Of(screen));
    screen->layout = PAGE_ID_SOFTKEY_BAR;
    GUI_LoadPage(PAGE_ID_SOFTKEY_BAR, GUI_FOCUS_NONE);
    test_support::ExpectFrame("softkey_bar_wizard");
}

}  // namespace
