/*
 * Runs the favourites screens: the FAVORITE page (the current user's favourite menu rows plus "Set
 * Favorite"), the three-row set-up menu, and tick lists built from the INFO, CAL, CONFIG and
 * Measurement menus. Every screen shares UiFavorites. The FAVORITE page's fill rebuilds the marks
 * in the menu records from parameter 377 and sets count to the marked rows plus one. A candidate
 * screen's Init copies a menu's visible records into tick rows, each with a pointer back to its
 * record, and ToggleRow changes only those rows and count. On closing a candidate list, Yes writes
 * the ticks back through those pointers and saves them, and No restores count.
 */
#include "ui_screen_favorites.h"

#include <iterator>

#include "app_channel.h"
#include "app_confdata.h"
#include "app_queue.h"
#include "app_settings_users.h"
#include "app_topology.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_menus.h"
#include "ui_screen_parts.h"
#include "ui_screen_trend.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

namespace {

// Parameter holding four favourite ids per user, at elements user * UI_FAVORITES_MAX + 0..3; an id
// of 0 is an empty slot.
constexpr std::uint32_t kParamFavourites = 377;
// First byte of a menu row record; the selector values below go in its second byte.
constexpr std::uint8_t kRowKindActive = 1;
constexpr std::uint8_t kSelectorSetFavorite = 30;
constexpr std::uint8_t kSelectorQdx = 31;
constexpr std::uint8_t kSelectorConfig = 32;
constexpr std::uint8_t kSelectorCal = 33;
constexpr std::uint8_t kSelectorInfo = 49;
// Written into byte 5 of a candidate row so that row shows no third look.
constexpr std::uint8_t kNoLook = 255;
constexpr std::uint8_t kPathFavorite = 12;
constexpr std::uint8_t kPathSetFavorite = 13;
constexpr std::uint8_t kPathCandidates = 24;
constexpr std::uint8_t kHidden = 255;
constexpr std::uint8_t kMeasureKeyShown = 0;

using screen_parts::ByteVar;
// Page byte variables, each set to its value by UI_ScreenFavorites_Init: the FAVORITE path label
// goes to 807, and 1065 to 1067 are hidden.
constexpr ByteVar kFavoriteVariables[] = {
    {705, 0}, {807, kPathFavorite}, {1065, kHidden}, {1066, kHidden}, {1067, kHidden}};
// Page byte variables for the Measurement list, all hidden by UI_ScreenFavoritesConfirm_Init.
constexpr ByteVar kMeasureVariables[] = {{804, kHidden}, {805, kHidden}, {806, kHidden}};

// The title and message of the "maximum" note. ToggleRow passes the array's address to the popup
// as a handle, so the array must stay in static storage.
std::uint16_t g_note_texts[2] = {TEXT_ID_WARNING, TEXT_ID_FAVORITES_MAXIMUM};
// Handles cached across calls to Handle; each is released and zeroed by the release hook of the
// screen kind that created it.
std::uint32_t g_note_handle = 0;
std::uint32_t g_no_access_handle = 0;

void FullWindow(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
}

// Only the low byte of the visible field counts. A value of 1 means shown, and any other value
// counts as hidden.
bool Visible(const MenuItemRecord& row) {
    return (row.visible & 0xFF) == 1;
}

// Users at or above UI_FAVORITES_USERS share the anonymous user's slots in parameter 377. For
// example, user 7 reads and writes as UI_USER_ANONYMOUS.
std::uint8_t CurrentUser() {
    return UiLogin.user < UI_FAVORITES_USERS ? UiLogin.user : UI_USER_ANONYMOUS;
}

// Copies entry_code into bytes 0-3 and spare into bytes 4-7, low byte first. Entry code 0x01020304
// gives bytes {04, 03, 02, 01}, so byte 3 carries the favourite mark and byte 2 the look.
MenuRowRecord RowOf(const MenuItemRecord& record) {
    MenuRowRecord row{};
    for (std::uint8_t b = 0; b < 4; ++b) {
        row.bytes[b] = static_cast<std::uint8_t>(record.entry_code >> (8 * b));
        row.bytes[4 + b] = static_cast<std::uint8_t>(record.spare >> (8 * b));
    }
    row.function = record.action;
    return row;
}

// A menu row turned into a candidate: its tick as look, the third look selector none, the
// toggle as action.
MenuRowRecord CandidateOf(const MenuItemRecord& record) {
    MenuRowRecord row = RowOf(record);
    row.bytes[2] =
        UI_Favorites_IsMarked(record) ? UI_FAVORITE_LOOK_TICKED : UI_FAVORITE_LOOK_UNTICKED;
    row.bytes[5] = kNoLook;
    row.function = UI_ScreenFavorites_ToggleRow;
    return row;
}

// Reuses *handle while it still resolves to address, and otherwise makes a new handle and stores
// it. Repeated calls for the same pointer therefore use one handle slot instead of taking a new
// one each time.
std::uint32_t Handle(const void* address, std::uint32_t* handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    if (UI_Handle_Resolve(*handle) != value) {
        *handle = UI_Handle_Make(value);
    }
    return *handle;
}

// True as soon as one channel reports sensor mode 1. With no channels the result is false.
bool AnyDigitalChannel() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t c = 0; c < count; ++c) {
        if (APP_CHANNEL_GetSensorMode(c) == 1) {
            return true;
        }
    }
    return false;
}

// The handles live as long as the screen that made them, so closed screens hold no slots.
std::uint32_t ReleaseCandidates(WidgetHeader* screen) {
    // Zeroed after the release so the stored number no longer names the freed slot.
    UI_Handle_Release(g_note_handle);
    g_note_handle = 0;
    return GUI_ReleaseScreen(screen);
}

std::uint32_t ReleaseSetup(WidgetHeader* screen) {
    UI_Handle_Release(g_no_access_handle);
    g_no_access_handle = 0;
    return GUI_ReleaseScreen(screen);
}

// Can return null when the screen has no paged list, so callers must check the result.
PagedListWidget* ListOf(WidgetHeader* screen) {
    return reinterpret_cast<PagedListWidget*>(UI_Widget_FindById(screen, WID_PAGED_LIST));
}

// Shared builder. When inherit is set, the opener's navigation items are copied and a path key
// goes back; otherwise a home key opens the home menu. The widget order (top key, list, back key,
// pager) is the order in which the widgets are created.
ScreenWidget* BuildList(std::uint32_t id, std::uint16_t layout, WidgetHandlerFn handler,
                        ScreenWidget* opener, ScreenInitFn init, ScreenResultFn result,
                        std::uint32_t rows, void* row_data, ListFn activate, ListFn fill,
                        bool inherit) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s = GUI_CreateScreen(id, layout, handler, opener, 0, init, result);
    if (inherit && opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* root = &s->header;
    if (inherit) {
        AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    } else {
        AddRow(root, WID_HOME_KEY, UI_Item_OnGoHomeMenu, nullptr, nullptr);
    }
    PagedListWidget* list =
        UI_Widget_CreatePagedList(root, UI_MENU_ROWS_PER_PAGE, rows, UI_Menus_RowVariables(),
                                  row_data, UI_Menus_SetRowState, activate, fill);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    // Page count rounded up so that a partial last page still gets a page; rows 0 gives 0 pages.
    const std::uint32_t pages = (rows + UI_MENU_ROWS_PER_PAGE - 1) / UI_MENU_ROWS_PER_PAGE;
    UI_Widget_CreatePager(&list->header, &UI_Menus_Pager(), static_cast<std::uint8_t>(pages),
                          UI_Pager_OnRefresh);
    return s;
}

// The builders broadcast this once after building, so the paged list runs its fill and the screen
// shows current rows.
void Refresh(ScreenWidget* s) {
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
}

// The visible records of a menu into the candidate rows (and sources).
std::uint8_t CopyCandidates(MenuItemRecord* table, std::size_t count, MenuRowRecord* rows,
                            MenuItemRecord** sources) {
    std::uint8_t n = 0;
    for (std::size_t r = 0; r < count; ++r) {
        if (!Visible(table[r])) {
            continue;
        }
        rows[n] = CandidateOf(table[r]);
        sources[n] = &table[r];
        ++n;
    }
    return n;
}

void InitCandidates(ScreenWidget* screen, FavoriteGroup group, std::uint8_t path_label) {
    FullWindow(screen);
    // Sets byte variable 63 to 2, 809 to the candidate path and 810 to this menu's label.
    GUI_SetByteVariable(63, 2);
    GUI_SetByteVariable(809, kPathCandidates);
    GUI_SetByteVariable(810, path_label);
    FavoritesState& s = UiFavorites;
    s.group = group;
    switch (group) {
        case FavoriteGroup::kInfo:
            s.candidate_count = CopyCandidates(InfoMenuItems, UI_INFO_MENU_ROWS, s.candidate_rows,
                                               s.candidate_sources);
            break;
        case FavoriteGroup::kCal:
            s.candidate_count = CopyCandidates(CalMenuItems, UI_CAL_MENU_ROWS, s.candidate_rows,
                                               s.candidate_sources);
            break;
        case FavoriteGroup::kConfig:
            s.candidate_count = CopyCandidates(ConfigMenuItems, UI_CONFIG_MENU_ROWS,
                                               s.candidate_rows, s.candidate_sources);
            // The CONFIG list also builds the Measurement rows here. The Measurement list, opened
            // by this list's key, shows these rows and does not build its own.
            s.measure_count = CopyCandidates(MeasureMenuItems, UI_MEASURE_MENU_ROWS, s.measure_rows,
                                             s.measure_sources);
            break;
    }
    // The Measurement key shows only on the CONFIG list.
    UiVar_favorites_measure_key = group == FavoriteGroup::kConfig ? kMeasureKeyShown : kHidden;
}

std::uint32_t FillCandidates(PagedListWidget* list, std::uint8_t count) {
    // total comes from the rows built at Init, not from the rows count given to BuildList. That
    // count only sizes the list and its pager at creation.
    list->total = count;
    return UI_Widget_FillPagedList(list);
}

ScreenWidget* BuildCandidates(std::uint32_t id, ScreenWidget* opener, ScreenInitFn init,
                              std::uint32_t rows, ListFn fill, bool measure_key) {
    ScreenWidget* s =
        BuildList(id, PAGE_FAVORITES_CANDIDATES, nullptr, opener, init, UI_ScreenFavorites_OnClose,
                  rows, UiFavorites.candidate_rows, UI_ScreenFavorites_ActivateRow, fill, true);
    // Frees the note handle when this screen is released.
    s->header.release = ReleaseCandidates;
    if (measure_key) {
        AddRow(&s->header, WID_FAVORITES_MEASURE_KEY, UI_ScreenFavoritesConfig_OpenMeasure, nullptr,
               nullptr);
    }
    // ToggleRow needs this popup (WID_NOTE_POPUP) to show the "maximum" note; without it, a
    // refused tick shows nothing.
    UI_Widget_AddNotePopup(s);
    Refresh(s);
    return s;
}

std::uint32_t OpenGroup(const MenuItemRecord* table, std::size_t rows, std::uint32_t screen) {
    // A menu with no visible row opens the no-access message box instead of an empty list. The
    // box's init function reaches it as a handle.
    if (UI_Menus_VisibleCount(table, rows) == 0) {
        const auto fill = reinterpret_cast<const void*>(UI_MessageBox_InitNoAccess);
        Post({EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, Handle(fill, &g_no_access_handle)});
        return 1;
    }
    Post({EVT_OPEN_SCREEN, screen, 0, 0});
    return 1;
}

}  // namespace

// Shared by every favourites screen.
FavoritesState UiFavorites{};

// Catalogue order: the CONFIG rows 0-14, Measurement 0-2 and 3, CAL 0-5, INFO 0-6, CAL 6, then
// CONFIG rows 19, 17, 18, 16, 15. CONFIG row 20 and Measurement row 4 cannot be favourites.
const FavoriteCatalogRow FavoritesCatalog[UI_FAVORITES_CATALOG_ROWS] = {
    {1, &ConfigMenuItems[0]},   {2, &ConfigMenuItems[1]},   {3, &ConfigMenuItems[2]},
    {4, &ConfigMenuItems[3]},   {5, &ConfigMenuItems[4]},   {6, &ConfigMenuItems[5]},
    {7, &ConfigMenuItems[6]},   {8, &ConfigMenuItems[7]},   {9, &ConfigMenuItems[8]},
    {10, &ConfigMenuItems[9]},  {11, &ConfigMenuItems[10]}, {12, &ConfigMenuItems[11]},
    {13, &ConfigMenuItems[12]}, {14, &ConfigMenuItems[13]}, {15, &ConfigMenuItems[14]},
    {16, &MeasureMenuItems[0]}, {17, &MeasureMenuItems[1]}, {18, &MeasureMenuItems[2]},
    {32, &MeasureMenuItems[3]}, {19, &CalMenuItems[0]},     {20, &CalMenuItems[1]},
    {21, &CalMenuItems[2]},     {22, &CalMenuItems[3]},     {23, &CalMenuItems[4]},
    {24, &CalMenuItems[5]},     {25, &InfoMenuItems[0]},    {26, &InfoMenuItems[1]},
    {27, &InfoMenuItems[2]},    {28, &InfoMenuItems[3]},    {29, &InfoMenuItems[4]},
    {30, &InfoMenuItems[5]},    {31, &InfoMenuItems[6]},    {33, &CalMenuItems[6]},
    {35, &ConfigMenuItems[19]}, {34, &ConfigMenuItems[17]}, {36, &ConfigMenuItems[18]},
    {37, &ConfigMenuItems[16]}, {38, &ConfigMenuItems[15]},
};

// Byte 3 of entry_code, taken as (entry_code >> 24) & 0xFF, must equal 1.
bool UI_Favorites_IsMarked(const MenuItemRecord& row) {
    return (row.entry_code >> 24 & 0xFF) == 1;
}

void UI_Favorites_SetMark(MenuItemRecord& row, bool marked) {
    // Keeps the low three bytes and writes 1 or 0 to the top byte. For example, 0x02001234 marked
    // becomes 0x01001234 and unmarked becomes 0x00001234.
    row.entry_code = (row.entry_code & 0x00FFFFFFU) | (marked ? 1U << 24 : 0U);
}

const FavoriteCatalogRow* UI_Favorites_Find(std::uint8_t id) {
    // Id 0 stands for an empty slot and never matches a catalogue row.
    if (id == 0) {
        return nullptr;
    }
    for (const FavoriteCatalogRow& row : FavoritesCatalog) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// ---- FAVORITE page ------------------------------------------------------------------------------

ScreenWidget* UI_ScreenFavorites_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Not inherited: this page gets the home key. The initial row count is the count left by the
    // last rebuild, and the fill (Rebuild) sets the real total.
    ScreenWidget* s =
        BuildList(SCREEN_FAVORITES, PAGE_FAVORITES, UI_ScreenFavorites_HandleEvent, opener,
                  UI_ScreenFavorites_Init, nullptr, UiFavorites.count, UiFavorites.list_rows,
                  UI_List_ActivateRow, UI_ScreenFavorites_Rebuild, false);
    Refresh(s);
    return s;
}

std::uint32_t UI_ScreenFavorites_Init(ScreenWidget* screen) {
    FullWindow(screen);
    screen_parts::SetByteVariables(kFavoriteVariables);
    return 1;
}

// Row kinds are updated first, because the visibility checks below depend on them.
std::uint32_t UI_ScreenFavorites_Rebuild(PagedListWidget* list) {
    UI_ScreenInfoMenu_UpdateRowKinds();
    UI_ScreenConfigMenu_UpdateRowKinds();
    UI_ScreenCalMenu_UpdateRowKinds();
    UI_ScreenMeasureMenu_UpdateRowKinds();
    // Clears every catalogue mark first, so ticks left in the menu records by candidate lists do
    // not carry over. Only the ids stored for the current user count.
    for (const FavoriteCatalogRow& row : FavoritesCatalog) {
        UI_Favorites_SetMark(*row.row, false);
    }
    const std::uint8_t user = CurrentUser();
    for (std::uint8_t k = 0; k < UI_FAVORITES_MAX; ++k) {
        std::uint8_t id = 0;
        APP_CONFDATA_GetParam(kParamFavourites, user * UI_FAVORITES_MAX + k, &id, sizeof id);
        // An id without a catalogue row is passed over; the next save drops it.
        if (const FavoriteCatalogRow* row = UI_Favorites_Find(id)) {
            UI_Favorites_SetMark(*row->row, true);
        }
    }
    bool dropped = false;
    for (const FavoriteCatalogRow& row : FavoritesCatalog) {
        // A favourite whose row is now hidden is unmarked, and the shortened set is stored again
        // at once.
        if (UI_Favorites_IsMarked(*row.row) && !Visible(*row.row)) {
            UI_Favorites_SetMark(*row.row, false);
            dropped = true;
        }
    }
    if (dropped) {
        UI_ScreenFavorites_Save();
    }
    FavoritesState& s = UiFavorites;
    std::uint8_t n = 0;
    for (const FavoriteCatalogRow& row : FavoritesCatalog) {
        if (UI_Favorites_IsMarked(*row.row)) {
            s.list_rows[n++] = RowOf(*row.row);
        }
    }
    // "Set Favorite" always comes last. list_rows has one more slot than the catalogue, so even a
    // fully marked catalogue leaves room for it.
    s.list_rows[n] =
        MenuRowRecord{{kRowKindActive, kSelectorSetFavorite, UI_MENU_ROW_LOOK, 0, 0, 0, 0, 0},
                      UI_ScreenFavorites_OpenSetup};
    s.list_count = static_cast<std::uint8_t>(n + 1);
    // count includes the "Set Favorite" row. ToggleRow relies on this when it compares count
    // against UI_FAVORITES_MAX.
    s.count = s.list_count;
    s.saved_count = s.list_count;
    // With no list, only the state is rebuilt.
    if (list == nullptr) {
        return 1;
    }
    list->total = s.list_count;
    return UI_Widget_FillPagedList(list);
}

std::uint32_t UI_ScreenFavorites_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    // On EVT_BACK the list is refilled before the handler runs, so changes saved by a candidate
    // list appear on return.
    if (event->code == EVT_BACK) {
        if (PagedListWidget* list = ListOf(screen)) {
            UI_ScreenFavorites_Rebuild(list);
        }
        // changed is consumed once: after a save, focus is cleared once and then left to the user.
        if (UiFavorites.changed != 0) {
            UiFavorites.changed = 0;
            GUI_AsScreen(screen)->focused_element = GUI_ELEMENT_NONE;
        }
    }
    return GUI_ScreenHandler(screen, event);
}

std::uint32_t UI_ScreenFavorites_OpenSetup(PagedListWidget* /*list*/) {
    GUI_SetByteVariable(23, 1);
    Post({EVT_OPEN_SCREEN, SCREEN_FAVORITES_SETUP, 0, 0});
    return 1;
}

std::uint8_t UI_ScreenFavorites_Save() {
    std::uint8_t ids[UI_FAVORITES_MAX] = {};
    std::uint8_t n = 0;
    for (const FavoriteCatalogRow& row : FavoritesCatalog) {
        // Only the first four marked rows in catalogue order are kept, and the remaining slots
        // stay 0.
        if (n < UI_FAVORITES_MAX && UI_Favorites_IsMarked(*row.row)) {
            ids[n++] = row.id;
        }
    }
    const std::uint8_t user = CurrentUser();
    std::uint8_t* stored = APP_SETTINGS_GetFavourites();
    std::uint8_t result = 0;
    for (std::uint8_t k = 0; k < UI_FAVORITES_MAX; ++k) {
        // All four elements are written, so an emptied slot overwrites an old id.
        const std::uint32_t element = user * UI_FAVORITES_MAX + k;
        // result keeps only the last write's outcome; earlier results are overwritten.
        result = APP_CONFDATA_SetParam(kParamFavourites, element, &ids[k], sizeof ids[k]);
        // The settings copy is updated only when it exists and this element lies inside it.
        if (stored != nullptr && element < APP_SETTINGS_FAVOURITES) {
            stored[element] = ids[k];
        }
    }
    APP_CONFDATA_SetSettingsDirty(1);
    return result;
}

// ---- Set Favorite -------------------------------------------------------------------------------

ScreenWidget* UI_ScreenFavoritesSetup_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = BuildList(
        SCREEN_FAVORITES_SETUP, PAGE_FAVORITES_SETUP, nullptr, opener, UI_ScreenFavoritesSetup_Init,
        nullptr, 3, UiFavorites.group_rows, UI_List_ActivateRow,
        [](PagedListWidget* list) -> std::uint32_t {
            // total is always 3 (group_rows has three entries), whatever the row count given to
            // the builder.
            list->total = std::size(UiFavorites.group_rows);
            return UI_Widget_FillPagedList(list);
        },
        true);
    // Frees the no-access handle that OpenGroup may have made while this menu was shown.
    s->header.release = ReleaseSetup;
    Refresh(s);
    return s;
}

std::uint32_t UI_ScreenFavoritesSetup_Init(ScreenWidget* screen) {
    FullWindow(screen);
    GUI_SetByteVariable(808, kPathSetFavorite);
    MenuRowRecord* rows = UiFavorites.group_rows;
    // The first row's label depends on whether any channel has sensor mode 1. Both labels open the
    // INFO candidates.
    const std::uint8_t first = AnyDigitalChannel() ? kSelectorQdx : kSelectorInfo;
    rows[0] = {{kRowKindActive, first, UI_MENU_ROW_LOOK, 0, 0, 0, 0, 0},
               UI_ScreenFavoritesSetup_OpenInfo};
    rows[1] = {{kRowKindActive, kSelectorCal, UI_MENU_ROW_LOOK, 0, 0, 0, 0, 0},
               UI_ScreenFavoritesSetup_OpenCal};
    rows[2] = {{kRowKindActive, kSelectorConfig, UI_MENU_ROW_LOOK, 0, 0, 0, 0, 0},
               UI_ScreenFavoritesSetup_OpenConfig};
    return 1;
}

std::uint32_t UI_ScreenFavoritesSetup_OpenInfo(PagedListWidget* /*list*/) {
    return OpenGroup(InfoMenuItems, UI_INFO_MENU_ROWS, SCREEN_FAVORITES_QDX);
}

std::uint32_t UI_ScreenFavoritesSetup_OpenCal(PagedListWidget* /*list*/) {
    return OpenGroup(CalMenuItems, UI_CAL_MENU_ROWS, SCREEN_FAVORITES_CAL);
}

std::uint32_t UI_ScreenFavoritesSetup_OpenConfig(PagedListWidget* /*list*/) {
    return OpenGroup(ConfigMenuItems, UI_CONFIG_MENU_ROWS, SCREEN_FAVORITES_CONFIG);
}

// ---- Candidate lists ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenFavoritesQdx_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // Row count 0 only sizes the new list; the fill sets the real total from candidate_count.
    return BuildCandidates(SCREEN_FAVORITES_QDX, opener, UI_ScreenFavoritesQdx_Init, 0,
                           UI_ScreenFavoritesQdx_FillRows, false);
}

ScreenWidget* UI_ScreenFavoritesCal_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildCandidates(SCREEN_FAVORITES_CAL, opener, UI_ScreenFavoritesCal_Init,
                           UI_CAL_MENU_ROWS, UI_ScreenFavoritesCal_FillRows, false);
}

ScreenWidget* UI_ScreenFavoritesConfig_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    return BuildCandidates(SCREEN_FAVORITES_CONFIG, opener, UI_ScreenFavoritesConfig_Init,
                           UI_CONFIG_MENU_ROWS, UI_ScreenFavoritesConfig_FillRows, true);
}

ScreenWidget* UI_ScreenFavoritesConfirm_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // No result callback: leaving this list asks nothing. Its ticks are applied by the CONFIG
    // list's Yes, because ApplyChanges copies the Measurement rows for the CONFIG group.
    ScreenWidget* s = BuildList(SCREEN_FAVORITES_CONFIRM, PAGE_FAVORITES_MEASURE, nullptr, opener,
                                UI_ScreenFavoritesConfirm_Init, nullptr, UI_MEASURE_MENU_ROWS,
                                UiFavorites.measure_rows, UI_ScreenFavorites_ActivateRow,
                                UI_ScreenFavoritesConfirm_FillRows, true);
    // Shares the note handle's release with the candidate lists.
    s->header.release = ReleaseCandidates;
    UI_Widget_AddNotePopup(s);
    Refresh(s);
    return s;
}

std::uint32_t UI_ScreenFavoritesQdx_Init(ScreenWidget* screen) {
    InitCandidates(screen, FavoriteGroup::kInfo,
                   AnyDigitalChannel() ? UI_MENU_PATH_QDX : UI_MENU_PATH_INFO);
    return 1;
}

std::uint32_t UI_ScreenFavoritesCal_Init(ScreenWidget* screen) {
    InitCandidates(screen, FavoriteGroup::kCal, UI_MENU_PATH_CAL);
    return 1;
}

std::uint32_t UI_ScreenFavoritesConfig_Init(ScreenWidget* screen) {
    InitCandidates(screen, FavoriteGroup::kConfig, UI_MENU_PATH_CONFIG);
    return 1;
}

std::uint32_t UI_ScreenFavoritesConfirm_Init(ScreenWidget* screen) {
    FullWindow(screen);
    // Does not build rows; it relies on the rows built when the CONFIG list opened.
    screen_parts::SetByteVariables(kMeasureVariables);
    return 1;
}

std::uint32_t UI_ScreenFavoritesQdx_FillRows(PagedListWidget* list) {
    return FillCandidates(list, UiFavorites.candidate_count);
}

std::uint32_t UI_ScreenFavoritesCal_FillRows(PagedListWidget* list) {
    return FillCandidates(list, UiFavorites.candidate_count);
}

std::uint32_t UI_ScreenFavoritesConfig_FillRows(PagedListWidget* list) {
    return FillCandidates(list, UiFavorites.candidate_count);
}

std::uint32_t UI_ScreenFavoritesConfirm_FillRows(PagedListWidget* list) {
    return FillCandidates(list, UiFavorites.measure_count);
}

std::uint32_t UI_ScreenFavorites_ActivateRow(PagedListWidget* list) {
    // The index is first + selected. An index at or past total (for example, selecting beyond the
    // last row on a partly filled page) does nothing.
    if (list == nullptr || list->row_data == nullptr ||
        list->first + list->selected >= list->total) {
        return 1;
    }
    const MenuRowRecord& row =
        static_cast<const MenuRowRecord*>(list->row_data)[list->first + list->selected];
    // Runs the row's own function whatever its kind byte holds; a row with no function does
    // nothing.
    return row.function != nullptr ? row.function(list) : 1;
}

std::uint32_t UI_ScreenFavorites_ToggleRow(PagedListWidget* list) {
    if (list == nullptr || list->row_data == nullptr ||
        list->first + list->selected >= list->total) {
        return 1;
    }
    MenuRowRecord& row = static_cast<MenuRowRecord*>(list->row_data)[list->first + list->selected];
    FavoritesState& s = UiFavorites;
    ScreenWidget* screen = UI_Widget_ScreenOf(&list->header);
    // Byte 2 is the look and byte 3 is the tick that ApplyChanges reads. The two are kept in step.
    if (row.bytes[2] == UI_FAVORITE_LOOK_TICKED) {
        --s.count;
        row.bytes[2] = UI_FAVORITE_LOOK_UNTICKED;
        row.bytes[3] = 0;
    } else if (s.count <= UI_FAVORITES_MAX) {
        ++s.count;
        row.bytes[2] = UI_FAVORITE_LOOK_TICKED;
        row.bytes[3] = 1;
    } else if (screen != nullptr) {
        WidgetHeader* note = GUI_FindWidget(&screen->header, WID_NOTE_POPUP, GUI_MatchId);
        if (note != nullptr && note->handler != nullptr) {
            const AppEvent enable{EVT_ENABLE, WID_NOTE_POPUP, 0,
                                  Handle(g_note_texts, &g_note_handle)};
            note->handler(note, &enable);
        }
        return 1;
    }
    // Refills the list and redraws the whole screen so the changed look shows at once.
    UI_Widget_FillPagedList(list);
    if (screen != nullptr) {
        screen->header.draw(&screen->header);
    }
    return 1;
}

std::uint32_t UI_ScreenFavoritesConfig_OpenMeasure(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_FAVORITES_CONFIRM, 0, 0});
    return 1;
}

// AskSave decides from the screen state whether to ask; Yes and No go to the two callbacks below.
std::uint32_t UI_ScreenFavorites_OnClose(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenFavorites_ApplyChanges, UI_ScreenFavorites_DiscardChanges);
}

std::uint32_t UI_ScreenFavorites_ApplyChanges(MenuItemWidget* /*item*/) {
    FavoritesState& s = UiFavorites;
    // Tells the FAVORITE page, on its next EVT_BACK, to clear its focus.
    s.changed = 1;
    for (std::uint8_t k = 0; k < s.candidate_count; ++k) {
        // Each tick goes back through the pointer paired with it at Init, so unticking clears the
        // record's mark too.
        UI_Favorites_SetMark(*s.candidate_sources[k], s.candidate_rows[k].bytes[3] == 1);
    }
    // The Measurement rows count only for the CONFIG group, because only that group built them for
    // this visit.
    if (s.group == FavoriteGroup::kConfig) {
        for (std::uint8_t k = 0; k < s.measure_count; ++k) {
            UI_Favorites_SetMark(*s.measure_sources[k], s.measure_rows[k].bytes[3] == 1);
        }
    }
    // Makes the current count the one that a later No restores.
    s.saved_count = s.count;
    UI_ScreenFavorites_Save();
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenFavorites_DiscardChanges(MenuItemWidget* item) {
    // Only count needs restoring: the ticks lived in the candidate rows, and those are built again
    // at the next Init.
    UiFavorites.count = UiFavorites.saved_count;
    return UI_Item_PostValueEvent(item);
}
