// The favourites screens on the real UI step: the four-favourite limit, the stored order, the
// rebuild by the current user's rights, the empty page and the save question's bounded wait.
#include "ui_screen_favorites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_settings_users.h"
#include "gui_element.h"
#include "ui_db_variables.h"
#include "ui_menus.h"
#include "ui_screen_login.h"
#include "ui_setup_test_support.h"

namespace {

constexpr std::uint32_t kPageNextKey = 12357;

class Favorites : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        UI_Menus_Reset();
        ASSERT_EQ(APP_SETTINGS_SetDefaultUsers(), 1);
        for (std::uint32_t element = 0; element < 24; ++element) {
            SetParam<std::uint8_t>(377, 0, element);
        }
        Login(UI_USER_ANONYMOUS);
    }
    void TearDown() override {
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiLogin = {0, UI_USER_ANONYMOUS};
        UI_Menus_Reset();
        SetupScreenFixture::TearDown();
    }
    static void Login(std::uint8_t user) {
        UiLogin = {1, user};
        UI_ScreensHome_ApplyRights(user);
    }
    static void Store(std::uint8_t user, std::vector<std::uint8_t> ids) {
        ids.resize(4, 0);
        for (std::uint8_t k = 0; k < 4; ++k) {
            SetParam<std::uint8_t>(377, ids[k], user * 4U + k);
        }
    }
    static std::vector<int> Stored(std::uint8_t user) {
        std::vector<int> ids;
        for (std::uint8_t k = 0; k < 4; ++k) {
            ids.push_back(Param<std::uint8_t>(377, user * 4U + k));
        }
        return ids;
    }
    static PagedListWidget* List() { return Find<PagedListWidget>(WID_PAGED_LIST); }
    // Taps the candidate row that stands for record, paging forward to it.
    static void TapRecord(const MenuItemRecord* record) {
        const FavoritesState& s = UiFavorites;
        std::uint32_t index = 0;
        while (index < s.candidate_count && s.candidate_sources[index] != record) {
            ++index;
        }
        ASSERT_LT(index, s.candidate_count);
        for (int k = 0; k < 8 && !(List()->first <= index && index < List()->first + 5); ++k) {
            Tap(kPageNextKey);
        }
        ActivateRow(index - List()->first);
    }
    // A row of the shown page activated, as the UI step routes a tap on it.
    static void ActivateRow(std::uint32_t row) {
        Post({EVT_LIST_ROW_ACTIVATE, WID_PAGED_LIST, row, 0});
    }
    static std::string NoteLine2() {
        auto* note = Find<NotePopupWidget>(WID_NOTE_POPUP);
        return note != nullptr && note->header.enabled != 0 ? Narrow(note->line2) : "<closed>";
    }
    static void OpenConfigList() {
        Open(SCREEN_FAVORITES);
        ASSERT_EQ(Top(), SCREEN_FAVORITES);
        Open(SCREEN_FAVORITES_CONFIG);
        ASSERT_EQ(Top(), SCREEN_FAVORITES_CONFIG);
    }
};

// Four favourites: a fifth tick shows the note and changes nothing.
TEST_F(Favorites, FifthTickIsRefused) {
    Store(UI_USER_ANONYMOUS, {1, 2, 3, 4});
    OpenConfigList();
    EXPECT_EQ(UiFavorites.count, 5);
    const FavoritesState before = UiFavorites;
    TapRecord(&ConfigMenuItems[5]);
    EXPECT_EQ(NoteLine2(), "You can only set a maximum of 4 favorites.");
    EXPECT_EQ(UiFavorites.count, 5);
    EXPECT_EQ(std::memcmp(before.candidate_rows, UiFavorites.candidate_rows,
                          sizeof before.candidate_rows),
              0);
}

// Ticked in another order, stored in catalogue order: USB (id 35) before "Configuration via
// USB" (id 34), after the stored CAL row (id 19).
TEST_F(Favorites, YesStoresTheTicksInCatalogueOrder) {
    Store(UI_USER_ANONYMOUS, {19});
    OpenConfigList();
    TapRecord(&ConfigMenuItems[19]);
    TapRecord(&ConfigMenuItems[17]);
    EXPECT_EQ(UiFavorites.count, 4);
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    EXPECT_EQ(Stored(UI_USER_ANONYMOUS), (std::vector<int>{19, 35, 34, 0}));
    EXPECT_EQ(APP_SETTINGS_GetFavourites()[17], 35);
}

// A user whose rights lose the INFO rows loses those favourites at the next fill; only that
// user's four elements are written.
TEST_F(Favorites, InvisibleFavouritesAreDroppedForThatUserOnly) {
    UserTable& users = *APP_SETTINGS_GetUserTable();
    users.users[1].rights = 0x4;  // CONFIG, no INFO
    Store(1, {25, 1, 27});
    Store(2, {26, 2});
    Login(1);
    Open(SCREEN_FAVORITES);
    ASSERT_EQ(Top(), SCREEN_FAVORITES);
    EXPECT_EQ(Stored(1), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(Stored(2), (std::vector<int>{26, 2, 0, 0}));
    EXPECT_EQ(List()->total, 2U);
}

// No favourites: the page lists "Set Favorite" only; a stored id without a catalogue row is
// passed over.
TEST_F(Favorites, EmptyListShowsOnlySetFavorite) {
    Store(UI_USER_ANONYMOUS, {0, 45});
    Open(SCREEN_FAVORITES);
    ASSERT_EQ(Top(), SCREEN_FAVORITES);
    EXPECT_EQ(List()->total, 1U);
    EXPECT_EQ(Narrow(UiVar_menu_row_0_text), "Set Favorite");
    EXPECT_EQ(UiVar_menu_row_1_hidden, 1);
    ActivateRow(0);
    EXPECT_EQ(Top(), SCREEN_FAVORITES_SETUP);
}

}  // namespace
