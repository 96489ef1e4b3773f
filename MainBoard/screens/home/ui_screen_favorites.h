// Favourites: the FAVORITE page (SCREEN_FAVORITES 0xA018, layout 2828) that lists the current
// user's favourite menu rows and "Set Favorite", the set-up menu (0xA019, layout 2830) with the
// INFO ("QDX"), CAL and CONFIG groups, the candidate lists of those menus (0xA01C, 0xA01A,
// 0xA01D, layout 2831) and the Measurement rows of the CONFIG list (0xA01E, layout 2829).
//
// Each user 0-5 has four favourite ids in parameter 377 (elements user x 4 + 0..3, 0 empty); an
// id names a row of FavoritesCatalog. While the favourites screens run, byte 3 of a menu record's
// entry code marks it as a favourite of the current user; the FAVORITE page rebuilds the marks
// from parameter 377 whenever it fills. A stored id without a catalogue row is passed over and
// dropped at the next save. A candidate list's ticks reach the menu records and parameter 377
// only through Yes of "Save Changes ?" (or when a stored favourite became invisible).
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "gui_toolkit.h"
#include "ui_menus.h"
#include "ui_screen_helpers.h"

inline constexpr std::uint16_t PAGE_FAVORITES = 2828;
inline constexpr std::uint16_t PAGE_FAVORITES_SETUP = 2830;
inline constexpr std::uint16_t PAGE_FAVORITES_CANDIDATES = 2831;
inline constexpr std::uint16_t PAGE_FAVORITES_MEASURE = 2829;
inline constexpr std::uint32_t WID_FAVORITES_MEASURE_KEY = 12375;

inline constexpr std::size_t UI_FAVORITES_CATALOG_ROWS = 38;
inline constexpr std::uint8_t UI_FAVORITES_MAX = 4;
inline constexpr std::uint8_t UI_FAVORITES_USERS = 6;
inline constexpr std::uint8_t UI_FAVORITE_LOOK_TICKED = 34;
inline constexpr std::uint8_t UI_FAVORITE_LOOK_UNTICKED = 33;

struct FavoriteCatalogRow {
    std::uint8_t id;
    MenuItemRecord* row;
};
extern const FavoriteCatalogRow FavoritesCatalog[UI_FAVORITES_CATALOG_ROWS];

// Which candidate list a screen shows.
enum class FavoriteGroup : std::uint8_t { kInfo, kCal, kConfig };

struct FavoritesState {
    std::uint8_t count;        // marked rows + 1
    std::uint8_t saved_count;  // count restored when changes are discarded
    std::uint8_t changed;      // set by a save, consumed by the FAVORITE page
    FavoriteGroup group;       // the candidate list opened last
    std::uint8_t list_count;   // rows of the FAVORITE list, "Set Favorite" included
    MenuRowRecord list_rows[UI_FAVORITES_CATALOG_ROWS + 1];
    std::uint8_t candidate_count;
    MenuRowRecord candidate_rows[UI_CONFIG_MENU_ROWS];
    MenuItemRecord* candidate_sources[UI_CONFIG_MENU_ROWS];
    std::uint8_t measure_count;
    MenuRowRecord measure_rows[UI_MEASURE_MENU_ROWS];
    MenuItemRecord* measure_sources[UI_MEASURE_MENU_ROWS];
    MenuRowRecord group_rows[3];
};
extern FavoritesState UiFavorites;

// The favourite mark of a menu record (byte 3 of its entry code).
bool UI_Favorites_IsMarked(const MenuItemRecord& row);
void UI_Favorites_SetMark(MenuItemRecord& row, bool marked);
// The catalogue row of id; none for 0 or an id without a row.
const FavoriteCatalogRow* UI_Favorites_Find(std::uint8_t id);

// ---- FAVORITE page ------------------------------------------------------------------------------

ScreenWidget* UI_ScreenFavorites_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenFavorites_Init(ScreenWidget* screen);
// The list's fill: row kinds updated, marks rebuilt from parameter 377 for the current user,
// invisible favourites dropped (and the list stored again), the marked rows in catalogue order
// and "Set Favorite". Result of the fill.
std::uint32_t UI_ScreenFavorites_Rebuild(PagedListWidget* list);
// EVT_BACK: the list filled again (focus cleared after a save); then GUI_ScreenHandler.
std::uint32_t UI_ScreenFavorites_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// "Set Favorite": path variable 23 := 1, SCREEN_FAVORITES_SETUP opened. Result 1.
std::uint32_t UI_ScreenFavorites_OpenSetup(PagedListWidget* list);
// Writes the marked catalogue rows (at most four, catalogue order) to parameter 377 for the
// current user, 0 for the rest; SettingsDirty. Result of the last parameter write (0 for a user
// without favourites).
std::uint8_t UI_ScreenFavorites_Save();

// ---- Set Favorite -------------------------------------------------------------------------------

ScreenWidget* UI_ScreenFavoritesSetup_Build(ScreenWidget* opener, std::uint32_t argument);
std::uint32_t UI_ScreenFavoritesSetup_Init(ScreenWidget* screen);
// The group rows: the candidate list when the menu has a visible row, else the no-access box.
std::uint32_t UI_ScreenFavoritesSetup_OpenInfo(PagedListWidget* list);
std::uint32_t UI_ScreenFavoritesSetup_OpenCal(PagedListWidget* list);
std::uint32_t UI_ScreenFavoritesSetup_OpenConfig(PagedListWidget* list);

// ---- Candidate lists ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenFavoritesQdx_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenFavoritesCal_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenFavoritesConfig_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenFavoritesConfirm_Build(ScreenWidget* opener, std::uint32_t argument);
// Full window, the path variables, the candidate rows built from the menu's visible records.
std::uint32_t UI_ScreenFavoritesQdx_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenFavoritesCal_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenFavoritesConfig_Init(ScreenWidget* screen);
std::uint32_t UI_ScreenFavoritesConfirm_Init(ScreenWidget* screen);
// The lists' fills: the rows built at the screen's start with their ticks.
std::uint32_t UI_ScreenFavoritesQdx_FillRows(PagedListWidget* list);
std::uint32_t UI_ScreenFavoritesCal_FillRows(PagedListWidget* list);
std::uint32_t UI_ScreenFavoritesConfig_FillRows(PagedListWidget* list);
std::uint32_t UI_ScreenFavoritesConfirm_FillRows(PagedListWidget* list);
// Runs the selected row's action (UI_ScreenFavorites_ToggleRow) whatever its kind.
std::uint32_t UI_ScreenFavorites_ActivateRow(PagedListWidget* list);
// Ticks an unticked row while fewer than four are ticked (else the note "You can only set a
// maximum of 4 favorites."), unticks a ticked one; redraws. Result 1.
std::uint32_t UI_ScreenFavorites_ToggleRow(PagedListWidget* list);
// CONFIG list's key 12375: SCREEN_FAVORITES_CONFIRM opened. Result 1.
std::uint32_t UI_ScreenFavoritesConfig_OpenMeasure(MenuItemWidget* item);
// Result callback of the candidate lists: "Save Changes ?" when touched (2), else closes (1).
std::uint32_t UI_ScreenFavorites_OnClose(ScreenWidget** top, const AppEvent* event);
// Yes: the ticks into the menu records, UI_ScreenFavorites_Save, the save wait. Result 1.
std::uint32_t UI_ScreenFavorites_ApplyChanges(MenuItemWidget* item);
// No: the saved count back, the pending navigation.
std::uint32_t UI_ScreenFavorites_DiscardChanges(MenuItemWidget* item);
