// Menu items: the descriptor table and the general touch map built from it, the key look,
// activation and focus, value changes, destruction, the standard callbacks and the default item.
#include "gui_menu_item.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app_main.h"
#include "app_screen.h"
#include "app_touch.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_test_support.h"
#include "ui_codes.h"
#include "ui_main.h"

namespace {

std::vector<AppEvent> Drain() {
    std::vector<AppEvent> events;
    AppEvent event{};
    while (APP_QUEUE_Take(&GuiEventQueue, &event) != 0) {
        events.push_back(event);
    }
    return events;
}

bool Same(const AppEvent& a, const AppEvent& b) {
    return a.code == b.code && a.argument1 == b.argument1 && a.argument2 == b.argument2 &&
           a.argument3 == b.argument3;
}

std::string Text(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

class GuiMenuItem : public gui_test::GuiFixture {
  protected:
    void SetUp() override {
        GuiFixture::SetUp();
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        UiNotifyHold = 0;
        UiTopScreen = nullptr;
        UI_Widget_ResetTemplates();
        g_activations = 0;
    }
    void TearDown() override {
        UiNotifyHold = 0;
        UiTopScreen = nullptr;
    }

    static ScreenWidget* Screen(std::uint32_t id, ScreenWidget* opener = nullptr) {
        return GUI_CreateScreen(id, 2226, nullptr, opener, 0, nullptr, nullptr);
    }
    static MenuItemWidget* Item(ScreenWidget* screen, std::uint32_t id,
                                ItemFn on_activate = nullptr, std::uintptr_t value = 0) {
        return GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id), on_activate,
                              nullptr, nullptr);
    }
    static void Key(ScreenWidget* screen, std::uint32_t item, std::uint32_t phase) {
        const AppEvent key{EVT_KEY, item, phase, UI_Item_ElementForKey(item)};
        screen->header.handler(&screen->header, &key);
    }

    static inline int g_activations = 0;
    static std::uint32_t Count(MenuItemWidget*) {
        ++g_activations;
        return 1;
    }
};

// Every general item has one row; normal elements are unique (they are the touch areas), the
// highlight elements are selection ids 0-127 and only the soft keys have none (99). The general
// key map sends each item's area to the item on a screen without a map of its own.
TEST_F(GuiMenuItem, DescriptorTableAndGeneralTouchMapAgree) {
    std::set<std::uint32_t> ids;
    std::set<std::uint32_t> elements;
    for (const ItemDescriptor& row : ItemDescriptorTable) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(ids.insert(row.id).second);
        EXPECT_TRUE(elements.insert(row.element).second);
        const bool soft_key = row.id >= 12508 && row.id <= 12511;
        EXPECT_EQ(row.highlight == GUI_ELEMENT_NONE, soft_key);
        EXPECT_LE(row.highlight, 127u);
        EXPECT_TRUE(row.kind == ITEM_KIND_BUTTON || row.kind == ITEM_KIND_FIELD);
    }
    // The elements the other screens and the given layouts rely on.
    struct Given {
        std::uint32_t id, element, highlight;
    };
    constexpr Given kGiven[] = {{12353, 0, 0},   {12355, 2, 2},   {12289, 6, 100}, {12293, 10, 104},
                                {12294, 22, 4},  {12299, 27, 9},  {12316, 30, 30}, {12330, 44, 44},
                                {12331, 65, 65}, {12375, 5, 20},  {12504, 79, 79}, {12505, 80, 80},
                                {12506, 81, 81}, {12508, 91, 99}, {12511, 94, 99}};
    for (const Given& g : kGiven) {
        SCOPED_TRACE(g.id);
        const ItemDescriptor* row = UI_Item_FindDescriptor(g.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->element, g.element);
        EXPECT_EQ(row->highlight, g.highlight);
    }
    EXPECT_EQ(UI_Item_FindDescriptor(4097), nullptr);

    static std::atomic<std::int32_t> area{-1};
    AppMainServices services = APP_MAIN_GetServices();
    const AppMainServices saved = services;
    services.gui_touch_find_area = [](std::int32_t, std::int32_t) { return area.load(); };
    APP_MAIN_SetServices(&services);
    APP_SCREEN_SetCurrent(SCREEN_CAL_MENU);
    for (const ItemDescriptor& row : ItemDescriptorTable) {
        SCOPED_TRACE(row.id);
        area = static_cast<std::int32_t>(row.element);
        EXPECT_EQ(APP_TOUCH_PointToKey(100, 100), row.id);
    }
    APP_MAIN_SetServices(&saved);
}

// The screens with items of their own: each table has its rows, unique ids and normal elements
// (touch areas) and highlight elements 0-127 other than 99; the screens' key maps send each area to
// its item, and the key's highlight element comes from the top screen's table, then the general
// one.
TEST_F(GuiMenuItem, ScreenTablesAgreeWithTheirTouchMapsAndKeyElements) {
    struct Table {
        std::uint32_t screen;
        std::span<const ItemDescriptor> rows;
        std::size_t count;
    };
    const Table tables[] = {
        {SCREEN_HOME, HomeItemTable, 46},
        {SCREEN_HOME_MENU, HomeItemTable, 46},
        {SCREEN_TREND, HomeItemTable, 46},
        {SCREEN_TREND_VIEW, HomeItemTable, 46},
        {SCREEN_CONC_CURVE, ConcCurveItemTable, 38},
        {SCREEN_KEYBOARD, KeyboardItemTable, 16},
    };
    static std::atomic<std::int32_t> area{-1};
    AppMainServices services = APP_MAIN_GetServices();
    const AppMainServices saved = services;
    services.gui_touch_find_area = [](std::int32_t, std::int32_t) { return area.load(); };
    APP_MAIN_SetServices(&services);
    for (const Table& table : tables) {
        SCOPED_TRACE(table.screen);
        ASSERT_EQ(UI_Item_ScreenTable(table.screen).data(), table.rows.data());
        EXPECT_EQ(table.rows.size(), table.count);
        APP_SCREEN_SetCurrent(table.screen);
        UiTopScreen = Screen(table.screen);
        std::set<std::uint32_t> ids;
        std::set<std::uint32_t> elements;
        for (const ItemDescriptor& row : table.rows) {
            SCOPED_TRACE(row.id);
            EXPECT_TRUE(ids.insert(row.id).second);
            EXPECT_TRUE(elements.insert(row.element).second);
            EXPECT_LE(row.highlight, 127u);
            EXPECT_NE(row.highlight, GUI_ELEMENT_NONE);
            EXPECT_TRUE(row.kind == ITEM_KIND_BUTTON || row.kind == ITEM_KIND_FIELD);
            area = static_cast<std::int32_t>(row.element);
            EXPECT_EQ(APP_TOUCH_PointToKey(100, 100), row.id);
            EXPECT_EQ(UI_Item_ElementForKey(row.id), row.highlight);
            EXPECT_EQ(UI_Item_FindScreenDescriptor(table.screen, row.id), &row);
        }
        // An item of the general table only: its row there.
        EXPECT_EQ(UI_Item_ElementForKey(12506), 81);
        GUI_ReleaseScreen(&UiTopScreen->header);
    }
    APP_MAIN_SetServices(&saved);

    // The rows and elements the screens and the layouts rely on.
    struct Given {
        std::uint32_t screen, id, element, kind;
    };
    constexpr Given kGiven[] = {
        {SCREEN_HOME, 4097, 10, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4112, 25, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4113, 40, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4116, 32, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4120, 90, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4143, 26, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4145, 7, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4146, 87, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4153, 50, ITEM_KIND_BUTTON},
        {SCREEN_HOME, 4156, 53, ITEM_KIND_BUTTON},
        {SCREEN_CONC_CURVE, 12389, 50, ITEM_KIND_FIELD},
        {SCREEN_CONC_CURVE, 12423, 84, ITEM_KIND_FIELD},
        {SCREEN_CONC_CURVE, 12316, 30, ITEM_KIND_FIELD},
        {SCREEN_CONC_CURVE, 12322, 36, ITEM_KIND_FIELD},
        {SCREEN_KEYBOARD, 12300, 4, ITEM_KIND_BUTTON},
        {SCREEN_KEYBOARD, 12301, 5, ITEM_KIND_FIELD},
        {SCREEN_KEYBOARD, 12315, 19, ITEM_KIND_FIELD},
    };
    for (const Given& g : kGiven) {
        SCOPED_TRACE(g.id);
        const ItemDescriptor* row = UI_Item_FindScreenDescriptor(g.screen, g.id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->element, g.element);
        EXPECT_EQ(row->kind, g.kind);
    }
    // The value fields' keys by position: rows 2k and 2k + 1 the manual keys of field k, rows
    // 42 + k its lifetime information.
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(HomeItemTable[2 * k].id, 4097 + 2 * k);
        EXPECT_EQ(HomeItemTable[2 * k + 1].id, 4098 + 2 * k);
        EXPECT_EQ(HomeItemTable[42 + k].id, 4161 + k);
    }
    // The keys of the keyboard and the cells show their own variables; the curve's fields are the
    // general ones.
    for (std::size_t k = 1; k < GUI_KEYBOARD_ITEMS; ++k) {
        EXPECT_NE(KeyboardItemTable[k].text_id, nullptr);
        EXPECT_NE(KeyboardItemTable[k].state, nullptr);
    }
    EXPECT_EQ(UI_Item_FindScreenDescriptor(SCREEN_CONC_CURVE, 12319)->state,
              UI_Item_FindDescriptor(12319)->state);
    // Another screen sees only the general table.
    UiTopScreen = Screen(SCREEN_CAL_MENU);
    EXPECT_EQ(UI_Item_ElementForKey(4113), 0);
    EXPECT_EQ(UI_Item_ElementForKey(12300), 0);
    EXPECT_EQ(UI_Item_ElementForKey(12316), 30);
    EXPECT_TRUE(UI_Item_ScreenTable(SCREEN_CAL_MENU).empty());
}

// A field: press shows it pressed, the short release shows it normal, activates once and moves
// the focus to it; a long release after a press does not activate.
TEST_F(GuiMenuItem, FieldPressAndReleaseActivateOnceAndTakeFocus) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    MenuItemWidget* field = Item(screen, 12316, Count);
    ASSERT_NE(field->state, nullptr);
    EXPECT_EQ(*field->state, ITEM_STATE_SHOWN);

    Key(screen, 12316, UI_PHASE_PRESS);
    EXPECT_EQ(*field->state, ITEM_STATE_PRESSED);
    EXPECT_EQ(g_activations, 0);
    Key(screen, 12316, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(*field->state, ITEM_STATE_SHOWN);
    EXPECT_EQ(g_activations, 1);
    EXPECT_EQ(screen->focused_item, 12316u);
    EXPECT_EQ(screen->focused_element, 30);
    const std::vector<AppEvent> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(Same(posted[0], {EVT_FOCUS_CHANGED, 0, SCREEN_CAL_MENU, 30}));

    Key(screen, 12316, UI_PHASE_PRESS);
    Key(screen, 12316, UI_PHASE_REPEAT);
    EXPECT_EQ(*field->state, ITEM_STATE_PRESSED);
    Key(screen, 12316, UI_PHASE_LONG_RELEASE);
    EXPECT_EQ(*field->state, ITEM_STATE_SHOWN);
    EXPECT_EQ(g_activations, 1);
    EXPECT_TRUE(Drain().empty());
    // A key of another item leaves it alone.
    Key(screen, 12317, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(g_activations, 1);
}

// An activation that closes the item's screen leaves no focus behind; soft keys never take it.
TEST_F(GuiMenuItem, NoFocusForSoftKeysOrItemsTheActivationReleased) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    Item(screen, 12508, Count);
    Key(screen, 12508, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(g_activations, 1);
    EXPECT_TRUE(Drain().empty());

    Item(screen, 12336, [](MenuItemWidget* item) -> std::uint32_t {
        GUI_UnlinkAndRelease(&item->header);
        return 1;
    });
    Key(screen, 12336, UI_PHASE_SHORT_RELEASE);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(screen->focused_item, 0u);
}

// A choice field made with its list's fill states no count: the count comes from the fill at the
// time it is asked. A list of one entry makes it no focus stop (a touch opens nothing and leaves
// the focus where it was); once the fill offers two, the same touch opens the list with exactly
// the fill's entries and takes the focus. Asking the count leaves the shared list alone.
TEST_F(GuiMenuItem, ChoiceFieldCountsTheEntriesItsListFills) {
    static std::uint8_t offered = 1;
    static const std::uint16_t kTexts[] = {101, 102, 103};
    offered = 1;
    const ChoiceFillFn fill = [](MenuItemWidget*, DropDownRequest* list) {
        *list = {0, offered, 0, kTexts};
    };
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    DropDownWidget* dropdown = UI_Widget_AddDropDown(screen);
    MenuItemWidget* field = Item(screen, 12316);
    UI_Item_MakeChoice(field, fill);
    const std::uint16_t shown[] = {7, 8};
    ChoiceList = {1, 2, 0, shown};

    EXPECT_FALSE(UI_Item_CanFocus(&field->header));
    Key(screen, 12316, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(screen->focused_item, 0u);
    EXPECT_EQ(dropdown->target, 0u);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(UI_Item_ChoiceCount(field), 1);

    offered = 3;
    ChoiceList = {1, 2, 0, shown};
    EXPECT_TRUE(UI_Item_CanFocus(&field->header));
    EXPECT_EQ(UI_Item_ChoiceCount(field), 3);
    EXPECT_EQ(ChoiceList.text_ids, shown);
    EXPECT_EQ(ChoiceList.count, 2);
    Key(screen, 12316, UI_PHASE_SHORT_RELEASE);
    EXPECT_EQ(ChoiceList.count, 3);
    EXPECT_EQ(ChoiceList.text_ids, kTexts);
    EXPECT_EQ(dropdown->target, 12316u);
    EXPECT_EQ(dropdown->count, 3);
    EXPECT_EQ(screen->focused_item, 12316u);
    ChoiceList = {};
}

// EVT_SET_VALUE writes the text id and its text into an item with a text buffer; an item without
// one is unchanged. EVT_DESTROY hides the item and gives its slot back; its variables reset.
TEST_F(GuiMenuItem, SetValueDisableAndDestroy) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    MenuItemWidget* field = Item(screen, 12317);
    MenuItemWidget* button = Item(screen, 12336);
    const AppEvent set{EVT_SET_VALUE, 12317, 674, 0};
    field->header.handler(&field->header, &set);
    EXPECT_EQ(*field->text_id, 674);
    EXPECT_EQ(Text(field->text), "Yes");
    button->header.handler(&button->header, &set);  // no buffer: nothing to write

    const AppEvent disable{EVT_DISABLE, 12317, 0, 0};
    field->header.handler(&field->header, &disable);
    EXPECT_EQ(*field->state, ITEM_STATE_HIDDEN);
    UiRedrawRequest = 0;
    const AppEvent enable{EVT_ENABLE, 12317, 0, 0};
    field->header.handler(&field->header, &enable);
    EXPECT_EQ(*field->state, ITEM_STATE_SHOWN);
    EXPECT_EQ(UiRedrawRequest, 1);

    const std::uint32_t free_before = GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS);
    const AppEvent destroy{EVT_DESTROY, 12317, 0, 0};
    std::uint16_t* text_id = field->text_id;
    std::uint8_t* state = field->state;
    field->header.handler(&field->header, &destroy);
    EXPECT_EQ(*state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(*text_id, ITEM_TEXT_ID_UNSET);
    EXPECT_EQ(GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS), free_before + 1);
    EXPECT_EQ(UI_Widget_FindById(&screen->header, 12317), nullptr);
    EXPECT_NE(UI_Widget_FindById(&screen->header, 12336), nullptr);
}

// Items and display elements answer enable, disable, refresh and destroy alike: enable and
// refresh run the widget's own refresh callback (an item's on_refresh, an element's on_enable),
// disable does not; destroy hides the state byte and releases the widget.
TEST_F(GuiMenuItem, ItemsAndElementsShareEnableRefreshAndDestroy) {
    static int refreshes = 0;
    struct Case {
        const char* what;
        bool element;
        std::uint32_t id;
    };
    const Case cases[] = {{"item", false, 12317}, {"element", true, 12436}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refreshes = 0;
        ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
        WidgetHeader* widget = nullptr;
        std::uint8_t* state = nullptr;
        if (c.element) {
            ElementWidget* element = UI_Widget_AddElement(&screen->header, 0, c.id, nullptr,
                                                          [](ElementWidget*) -> std::uint32_t {
                                                              ++refreshes;
                                                              return 1;
                                                          });
            widget = &element->header;
            state = element->state;
        } else {
            MenuItemWidget* item =
                GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(c.id), nullptr, nullptr,
                               [](MenuItemWidget*) -> std::uint32_t {
                                   ++refreshes;
                                   return 1;
                               });
            widget = &item->header;
            state = item->state;
        }
        ASSERT_NE(state, nullptr);
        const auto send = [widget](std::uint32_t code) {
            const AppEvent event{code, 0, 0, 0};
            return widget->handler(widget, &event);
        };
        EXPECT_EQ(send(EVT_DISABLE), 1u);
        EXPECT_EQ(widget->enabled, 0);
        EXPECT_EQ(*state, ITEM_STATE_HIDDEN);
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(send(EVT_ENABLE), 1u);
        EXPECT_EQ(widget->enabled, 1);
        EXPECT_EQ(*state, ITEM_STATE_SHOWN);
        EXPECT_EQ(refreshes, 1);
        EXPECT_EQ(send(EVT_REFRESH), 1u);
        EXPECT_EQ(refreshes, 2);
        EXPECT_EQ(send(EVT_DESTROY), 1u);
        EXPECT_EQ(*state, ITEM_STATE_HIDDEN);
        EXPECT_EQ(UI_Widget_FindById(&screen->header, c.id), nullptr);
        EXPECT_EQ(refreshes, 2);
    }
}

// Item texts are bounded by their buffers: a dynamic text fills at most 63 units, and a
// database text is cut to the buffer it is written into.
TEST_F(GuiMenuItem, TextCopiesStopAtTheirBuffers) {
    char16_t* dynamic = GUI_GetDynamicText(0xFFE0);
    ASSERT_NE(dynamic, nullptr);
    UI_Text_SetRuntimeText(0xFFE0, std::string(100, 'x').c_str());
    EXPECT_EQ(Text(dynamic).size(), GUI_DYNAMIC_TEXT_UNITS - 1);

    char16_t small[5] = {u'a', u'b', u'c', u'd', u'e'};
    EXPECT_EQ(GUI_SetText(small, 4, 3177), 3u);  // "Sorry, you can't ..." cut to 3 units
    EXPECT_EQ(Text(small), "Sor");
    EXPECT_EQ(small[4], u'e');
    EXPECT_EQ(GUI_SetText(small, 5, 0xFFE0), 4u);
    EXPECT_EQ(Text(small), "xxxx");
    // Neither a database nor a dynamic id: unchanged.
    EXPECT_EQ(GUI_SetText(small, 5, 0x5000), 0u);
    EXPECT_EQ(Text(small), "xxxx");
    // A record without text (record 0 never holds one) gives the empty text.
    EXPECT_EQ(GUI_SetText(small, 5, 0), 0u);
    EXPECT_EQ(Text(small), "");
}

// The standard callbacks post what the back stack and the pages expect.
TEST_F(GuiMenuItem, StandardCallbacksPostTheirEvents) {
    ScreenWidget* below = Screen(SCREEN_CAP_CHANGE_QUESTION);
    ScreenWidget* top = Screen(SCREEN_CAL_MENU, below);
    struct Case {
        const char* name;
        ItemFn callback;
        std::uint8_t hold;
        ScreenWidget* top;
        std::vector<AppEvent> posted;
    };
    const std::vector<Case> cases = {
        {"back", UI_Item_OnBack, 0, top, {{EVT_BACK, 1, 3, 0}}},
        {"back two", UI_Item_OnBackTwo, 0, top, {{EVT_BACK, 2, 3, 0}}},
        {"home menu", UI_Item_OnGoHomeMenu, 0, top, {{EVT_BACK, SCREEN_HOME_MENU, 4, 0}}},
        {"cancel", UI_Item_OnCancel, 0, top, {{EVT_BACK, 1, 3, 0}}},
        {"cancel while saving", UI_Item_OnCancel, 1, top, {}},
        {"post back over the question", GUI_PostBack, 0, top, {{EVT_BACK, 2, 3, 0}}},
        {"post back on the question", GUI_PostBack, 0, below, {{EVT_BACK, 2, 3, 0}}},
        {"post back elsewhere", GUI_PostBack, 0, nullptr, {{EVT_BACK, 1, 3, 0}}},
        {"page up", UI_Event_PostPageUp, 0, top, {{EVT_PAGE_UP, 0, 0, 0}}},
        {"page down", UI_Event_PostPageDown, 0, top, {{EVT_PAGE_DOWN, 0, 0, 0}}},
    };
    MenuItemWidget* item = Item(top, 12336);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiNotifyHold = c.hold;
        UiTopScreen = c.top;
        EXPECT_EQ(c.callback(item), 1u);
        const std::vector<AppEvent> posted = Drain();
        ASSERT_EQ(posted.size(), c.posted.size());
        for (std::size_t k = 0; k < posted.size(); ++k) {
            EXPECT_TRUE(Same(posted[k], c.posted[k]));
        }
    }
}

// The held event goes out one level deeper, and the screen under the popup no longer asks.
TEST_F(GuiMenuItem, PostValueEventRepostsTheHeldEventOneLevelDeeper) {
    ScreenWidget* edited =
        GUI_CreateScreen(SCREEN_CAL_MENU, 2226, nullptr, nullptr, 0, nullptr,
                         [](ScreenWidget**, const AppEvent*) -> std::uint32_t { return 2; });
    ScreenWidget* popup = Screen(SCREEN_QUESTION, edited);
    AppEvent held{EVT_BACK, 1, 3, 0};
    MenuItemWidget* yes = Item(popup, 12463, nullptr, reinterpret_cast<std::uintptr_t>(&held));
    UI_Item_PostValueEvent(yes);
    EXPECT_EQ(edited->result, nullptr);
    const std::vector<AppEvent> posted = Drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(Same(posted[0], {EVT_BACK, 2, 3, 0}));
    // A back to a named screen is posted as it is.
    held = {EVT_BACK, SCREEN_HOME_MENU, 4, 0};
    UI_Item_PostValueEvent(yes);
    EXPECT_TRUE(Same(Drain().at(0), {EVT_BACK, SCREEN_HOME_MENU, 4, 0}));
}

// Resetting the templates hides every general item and element and unsets their text ids.
TEST_F(GuiMenuItem, ResetTemplatesHidesEverything) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    for (const ItemDescriptor& row : ItemDescriptorTable) {
        Item(screen, row.id);
        if (row.text_id != nullptr) {
            *row.text_id = 5;
            row.text[0] = u'x';
        }
        if (GUI_PoolFreeCount(GUI_POOL_MENU_ITEMS) < 2) {
            break;
        }
    }
    UI_Widget_AddElement(&screen->header, 0, 12436, nullptr, nullptr);
    UI_Widget_ResetTemplates();
    for (const ItemDescriptor& row : ItemDescriptorTable) {
        SCOPED_TRACE(row.id);
        if (row.state != nullptr) {
            EXPECT_EQ(*row.state, ITEM_STATE_HIDDEN);
        }
        if (row.text_id != nullptr) {
            EXPECT_EQ(*row.text_id, ITEM_TEXT_ID_UNSET);
            EXPECT_EQ(row.text[0], 0);
        }
    }
    for (const ElementTemplate& row : ElementTemplateTable) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(*row.state, ITEM_STATE_HIDDEN);
    }
}

// The navigation items of the opener are copied into a new screen, the other items are not.
TEST_F(GuiMenuItem, NavigationItemsAreInherited) {
    ScreenWidget* opener = Screen(SCREEN_CAL_MENU);
    for (std::uint32_t id : {12353u, 12316u, 12354u, 12355u, 12356u}) {
        Item(opener, id, UI_Item_OnBack);
    }
    ScreenWidget* screen = Screen(SCREEN_CAL_SENSOR, opener);
    EXPECT_EQ(UI_Item_InheritNavItems(opener, screen), 3u);
    for (std::uint32_t id : {12353u, 12354u, 12355u}) {
        auto* copy = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->header.parent, &screen->header);
        EXPECT_EQ(copy->on_activate, UI_Item_OnBack);
    }
    EXPECT_EQ(UI_Widget_FindById(&screen->header, 12316), nullptr);
}

// Back from the keyboard: the item named in c takes the text id; no such item: nothing.
TEST_F(GuiMenuItem, ReturnToItemHandsTheTextToTheItem) {
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_CAL_MENU, 2226, UI_Screen_ReturnToItemHandler,
                                            nullptr, 0, nullptr, nullptr);
    MenuItemWidget* field = Item(screen, 12318);
    const AppEvent returned{EVT_RETURNED, 0, 677, 12318};
    screen->header.handler(&screen->header, &returned);
    EXPECT_EQ(*field->text_id, 677);
    EXPECT_EQ(Text(field->text), "Cancel");
    const AppEvent other{EVT_RETURNED, 0, 674, 0};
    screen->header.handler(&screen->header, &other);
    EXPECT_EQ(*field->text_id, 677);
}

// The default item: the first shown general item (not navigation), else on a full screen the
// first navigation item; a popup without one keeps its focus.
TEST_F(GuiMenuItem, DefaultItemIsTheFirstShownItem) {
    ScreenWidget* screen = Screen(SCREEN_CAL_MENU);
    Item(screen, 12353);
    MenuItemWidget* hidden = Item(screen, 12463);
    *hidden->state = ITEM_STATE_HIDDEN;
    Item(screen, 12464);
    GUI_SelectDefaultItem(screen);
    EXPECT_EQ(screen->focused_item, 12464u);
    EXPECT_EQ(screen->focused_element, UI_Item_FindDescriptor(12464)->highlight);

    ScreenWidget* empty = Screen(SCREEN_CAL_SENSOR);
    GUI_SelectDefaultItem(empty);
    EXPECT_EQ(empty->focused_item, 12353u);
    EXPECT_EQ(empty->focused_element, 0);

    ScreenWidget* popup = Screen(SCREEN_CAL_SENSOR);
    popup->full_screen = 0;
    popup->focused_element = 7;
    GUI_SelectDefaultItem(popup);
    EXPECT_EQ(popup->focused_element, 7);
}

}  // namespace
