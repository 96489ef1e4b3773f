/*
 * Builds the CONFIG, CAL and INFO menus through one shared builder that adds a pager, and builds
 * the Measurement menu separately without a pager. All four lists share one set of five row
 * variables and row text buffers. Each menu's init callback runs inside GUI_CreateScreen before
 * any item exists. The closing EVT_REFRESH broadcast then fills the rows, and UI_Menus_SetRowState
 * writes each row's entry text and, on row 0, the soft-key page figures.
 */
#include "ui_screen_menus.h"

#include <iterator>

#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_menus.h"
#include "ui_screen_helpers.h"

namespace {

constexpr std::uint8_t kPagerLook = 3;
// Written to the "more" key state when the list fits on one page; 0 shows the key.
constexpr std::uint8_t kMoreKeyHidden = 0xFF;

// UI_Menus_SetRowState compares a list's row variables with this table's address to decide whether
// it also writes row texts and page figures; a list with any other table gets only the generic row
// state.
const MenuRowVariables kRowVariables[UI_MENU_ROWS_PER_PAGE] = {
    {{&UiVar_menu_row_0_entry, &UiVar_menu_row_0_look, &UiVar_menu_row_0_mark},
     &UiVar_menu_row_0_hidden},
    {{&UiVar_menu_row_1_entry, &UiVar_menu_row_1_look, &UiVar_menu_row_1_mark},
     &UiVar_menu_row_1_hidden},
    {{&UiVar_menu_row_2_entry, &UiVar_menu_row_2_look, &UiVar_menu_row_2_mark},
     &UiVar_menu_row_2_hidden},
    {{&UiVar_menu_row_3_entry, &UiVar_menu_row_3_look, &UiVar_menu_row_3_mark},
     &UiVar_menu_row_3_hidden},
    {{&UiVar_menu_row_4_entry, &UiVar_menu_row_4_look, &UiVar_menu_row_4_mark},
     &UiVar_menu_row_4_hidden},
};
// Indexed by on-page row, in the same order as kRowVariables.
char16_t* const kRowTexts[UI_MENU_ROWS_PER_PAGE] = {
    UiVar_menu_row_0_text, UiVar_menu_row_1_text, UiVar_menu_row_2_text,
    UiVar_menu_row_3_text, UiVar_menu_row_4_text,
};
// Row 0's buffer size is used as the write bound for every row's text.
constexpr std::size_t kRowTextUnits = std::size(UiVar_menu_row_0_text);

// The pager of the three paged menus; its keys wrap around as the list does.
const PagerLayout& MenuPager() {
    // Function-local static, so the key descriptors are looked up once, on the first call, and
    // every paged menu shares this one layout.
    static const PagerLayout layout{WID_PAGER,
                                    UI_Item_FindDescriptor(WID_PAGE_DOWN),
                                    UI_Item_FindDescriptor(WID_PAGE_UP),
                                    &UiVar_nav_page_down_state,
                                    &UiVar_nav_page_up_state,
                                    &UiVar_pager_look,
                                    &UiVar_page_number,
                                    &UiVar_page_count,
                                    kPagerLook,
                                    0};
    return layout;
}

// What differs between CONFIG, CAL and INFO; everything else in BuildPagedMenu is common.
struct PagedMenu {
    std::uint32_t id;
    ScreenInitFn init;
    std::uint32_t initial_rows;
    MenuRowRecord* rows;
    ListFn fill;
};

ScreenWidget* BuildPagedMenu(const PagedMenu& menu, ScreenWidget* opener);
MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate);
void InitMenu(ScreenWidget* screen, std::uint8_t path_label);
bool AnyDigitalChannel();

}  // namespace

ScreenWidget* UI_ScreenConfigMenu_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildPagedMenu({SCREEN_CONFIG_MENU, UI_ScreenConfigMenu_Init, UI_CONFIG_MENU_ROWS,
                           ConfigMenuRows, UI_ScreenConfigMenu_FillRows},
                          opener);
}

ScreenWidget* UI_ScreenCalMenu_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildPagedMenu({SCREEN_CAL_MENU, UI_ScreenCalMenu_Init, UI_CAL_MENU_ROWS - 2,
                           CalMenuRows, UI_ScreenCalMenu_FillRows},
                          opener);
}

ScreenWidget* UI_ScreenInfoMenu_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildPagedMenu(
        {SCREEN_INFO_MENU, UI_ScreenInfoMenu_Init, 0, InfoMenuRows, UI_ScreenInfoMenu_FillRows},
        opener);
}

ScreenWidget* UI_ScreenMeasureMenu_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Runs before the screen and list exist, so the list's first refresh already sees current row
    // kinds.
    UI_ScreenMeasureMenu_UpdateRowKinds();
    ScreenWidget* s = GUI_CreateScreen(SCREEN_MEASURE_MENU, PAGE_ID_MEASURE_MENU_LIST, nullptr,
                                       opener, 0, nullptr, nullptr);
    s->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    s->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // A null opener leaves the screen with no inherited navigation items.
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    AddItem(&s->header, WID_PATH_KEY, UI_Item_OnBack);
    UI_Widget_CreatePagedList(&s->header, UI_MENU_ROWS_PER_PAGE, UI_MEASURE_MENU_ROWS - 1,
                              kRowVariables, MeasureMenuRows, UI_Menus_SetRowState,
                              UI_ScreenMeasureMenu_ActivateRow, UI_ScreenMeasureMenu_FillRows);
    AddItem(&s->header, WID_BACK_KEY, UI_Item_OnBack);
    // Sent only after every item exists, so the list fills its rows and the keys draw their state
    // in one pass.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

std::uint32_t UI_ScreenConfigMenu_Init(ScreenWidget* screen) {
    InitMenu(screen, UI_MENU_PATH_CONFIG);
    UI_ScreenConfigMenu_UpdateRowKinds();
    UI_EditCopy_LoadAll();
    return 1;
}

std::uint32_t UI_ScreenCalMenu_Init(ScreenWidget* screen) {
    InitMenu(screen, UI_MENU_PATH_CAL);
    UI_ScreenCalMenu_UpdateRowKinds();
    return 1;
}

std::uint32_t UI_ScreenInfoMenu_Init(ScreenWidget* screen) {
    InitMenu(screen, AnyDigitalChannel() ? UI_MENU_PATH_QDX : UI_MENU_PATH_INFO);
    UI_ScreenInfoMenu_UpdateRowKinds();
    return 1;
}

std::uint32_t UI_ScreenMeasureMenu_ActivateRow(PagedListWidget* list) {
    // Kinds are recomputed and visible rows refilled before activation, so the row acted on
    // matches current channel settings.
    UI_ScreenMeasureMenu_UpdateRowKinds();
    UI_ScreenMeasureMenu_FillRows(list);
    return UI_List_ActivateRow(list);
}

const MenuRowVariables* UI_Menus_RowVariables() {
    return kRowVariables;
}

const PagerLayout& UI_Menus_Pager() {
    return MenuPager();
}

void UI_Menus_SetRowState(PagedListWidget* list, std::uint8_t row, std::uint8_t state) {
    UI_List_SetRowState(list, row, state);
    // Rows past the page, or lists using foreign row variables, stop after the generic state.
    if (row >= UI_MENU_ROWS_PER_PAGE || list->row_variables != kRowVariables) {
        return;
    }
    if (row == 0) {
        // What the soft-key bar of the menu layout shows as the page and the page count; its
        // "more" key goes when there is one page only.
        const std::uint32_t rows = list->rows_per_page;
        // Rounds up: total 21 with 5 rows per page gives 5 pages; first 10 gives page 10/5+1 = 3.
        const std::uint32_t pages = (list->total + rows - 1) / rows;
        UiVar_page_number_copy = static_cast<std::uint8_t>(list->first / rows + 1);
        UiVar_menu_page_count = static_cast<std::uint8_t>(pages);
        UiVar_menu_2828_more_state = pages < 2 ? kMoreKeyHidden : 0;
    }
    // Emptied first, so any state other than 1 leaves the row blank.
    kRowTexts[row][0] = u'\0';
    if (state == 1 && list->row_data != nullptr) {
        const MenuRowRecord& record =
            static_cast<const MenuRowRecord*>(list->row_data)[list->first + row];
        GUI_SetText(kRowTexts[row], kRowTextUnits,
                    static_cast<std::uint16_t>(UI_MENU_ENTRY_BASE + record.bytes[1]));
    }
}

namespace {

ScreenWidget* BuildPagedMenu(const PagedMenu& menu, ScreenWidget* opener) {
    ScreenWidget* s =
        GUI_CreateScreen(menu.id, PAGE_ID_MENU_LIST, nullptr, opener, 0, menu.init, nullptr);
    AddItem(&s->header, WID_HOME_KEY, UI_Item_OnGoHomeMenu);
    PagedListWidget* list = UI_Widget_CreatePagedList(
        &s->header, UI_MENU_ROWS_PER_PAGE, menu.initial_rows, kRowVariables, menu.rows,
        UI_Menus_SetRowState, UI_List_ActivateRow, menu.fill);
    AddItem(&s->header, WID_BACK_KEY, UI_Item_OnBack);
    // Pager size comes from the initial row count only: 21 rows give 5 pages, 0 rows give 0.
    const std::uint32_t pages =
        (menu.initial_rows + UI_MENU_ROWS_PER_PAGE - 1) / UI_MENU_ROWS_PER_PAGE;
    UI_Widget_CreatePager(&list->header, &MenuPager(), static_cast<std::uint8_t>(pages),
                          UI_Pager_OnRefresh);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn on_activate) {
    // Parent-relative item with no extra handlers; only the activation callback differs.
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), on_activate, nullptr, nullptr);
}

void InitMenu(ScreenWidget* screen, std::uint8_t path_label) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Resets the title path to its first element before the label is set.
    UiVar_title_path_count = 0;
    UiVar_title_path_key_1 = path_label;
}

bool AnyDigitalChannel() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t c = 0; c < count; ++c) {
        // Stops at the first channel in sensor mode 1; with no channels the result is false.
        if (APP_CHANNEL_GetSensorMode(c) == 1) {
            return true;
        }
    }
    return false;
}

}  // namespace
