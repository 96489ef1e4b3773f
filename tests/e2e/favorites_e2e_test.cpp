// Favourites through the whole firmware, as a user keeps them: the FAVORITE page opened by the
// custom key of the menu screen (its factory function), "Set Favorite", the CAL candidates; rows
// ticked and "Save Changes ?" answered, by touch and by the front keys. Yes stores the ticks; No
// leaves the stored favourites and the ticks as they were, and the close goes on: the list opens
// again with the saved ticks and takes as many new ones as before.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <mutex>

#include "app_confdata.h"
#include "gui_display.h"
#include "gui_widget.h"
#include "panel_e2e.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_favorites.h"

namespace favorites_e2e {
namespace {

using e2e::kFirstMenuRowArea;

constexpr int kCustomKey = 2;  // front key of SCREEN_HOME_MENU: the custom key
constexpr std::uint16_t kParamFavourites = 377;
constexpr std::size_t kFavouriteElements = 24;                 // four for each of six users
constexpr std::uint16_t kCalGroupRow = kFirstMenuRowArea + 1;  // on Set Favorite
constexpr std::uint16_t kFirstRowHighlight = 100;  // the focus element of a menu page's first row
// Front keys of the candidate lists and of the question (1-4, left to right).
constexpr int kFocusNext = 1;
constexpr int kBackKey = 3;
constexpr int kEnter = 4;
constexpr int kNo = 2;

using Stored = std::array<std::uint8_t, kFavouriteElements>;

class FavoritesE2e : public e2e::PanelE2e {
  protected:
    // Every user's favourite ids as stored.
    static Stored StoredFavourites() {
        Stored ids{};
        for (std::size_t k = 0; k < ids.size(); ++k) {
            APP_CONFDATA_GetParam(kParamFavourites, static_cast<std::uint32_t>(k), &ids[k], 1);
        }
        return ids;
    }
    static std::size_t StoredCount(const Stored& ids) {
        std::size_t n = 0;
        for (const std::uint8_t id : ids) {
            n += id != 0 ? 1 : 0;
        }
        return n;
    }
    // The tick a candidate row of the open list draws (its look).
    static bool Ticked(std::size_t row) {
        std::lock_guard lock(GUI_DisplayLock());
        return UiFavorites.candidate_rows[row].bytes[2] == UI_FAVORITE_LOOK_TICKED;
    }
    // From the measurement screen: the custom key, then "Set Favorite" (the FAVORITE list's last
    // row: the first with no favourites stored), then the CAL row.
    void OpenCalCandidates(std::size_t favourites) {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kCustomKey));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_FAVORITES);
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + favourites)));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_FAVORITES_SETUP);
        ASSERT_NO_FATAL_FAILURE(OpenCalAgain());
    }
    // From Set Favorite.
    void OpenCalAgain() {
        ASSERT_EQ(Top(), SCREEN_FAVORITES_SETUP);
        ASSERT_TRUE(TouchAt(kCalGroupRow));
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_FAVORITES_CAL);
        ASSERT_GE(UiFavorites.candidate_count, 5) << "too few CAL rows for the test";
    }
    // Ticks (or unticks) candidate row (on the first page) by touch.
    void TouchRow(std::size_t row) {
        ASSERT_TRUE(TouchAt(static_cast<std::uint16_t>(kFirstMenuRowArea + row)));
        RunMs(100);
    }
    // The same by the front keys: key 1 walks the focus to the row, key 4 presses it.
    void KeyRow(std::size_t row) {
        const std::uint16_t element = static_cast<std::uint16_t>(kFirstRowHighlight + row);
        for (int k = 0; k < 8 && Focused() != element; ++k) {
            ASSERT_TRUE(FrontKey(kFocusNext));
            RunMs(100);
        }
        ASSERT_EQ(Focused(), element) << "key 1 never reached the row";
        ASSERT_TRUE(FrontKey(kEnter));
        RunMs(100);
    }
    static std::uint16_t Focused() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr ? UiTopScreen->focused_element : 0;
    }
    // Back on the candidate list, "Save Changes ?" answered by touch (ITEM_YES / ITEM_NO) or by
    // its keys (back key 3, then key 1 Yes / key 2 No); Set Favorite again once it let go.
    void Leave(bool save, bool by_keys) {
        if (by_keys) {
            ASSERT_TRUE(FrontKey(kBackKey));
        } else {
            ASSERT_TRUE(Touch(WID_BACK_KEY));
        }
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
        if (by_keys) {
            ASSERT_TRUE(FrontKey(save ? 1 : kNo));
        } else {
            ASSERT_TRUE(Touch(save ? ITEM_YES : ITEM_NO));
        }
        ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 500))
            << "the question stays";
        RunMs(300);
        EXPECT_EQ(Top(), SCREEN_FAVORITES_SETUP) << "the close did not go on";
    }
};

class FavoritesNoE2e : public FavoritesE2e, public ::testing::WithParamInterface<bool> {};

// Three favourites saved by Yes; then a fourth row ticked and "Save Changes ?" answered No: the
// stored favourites stay as they were, the list closes to Set Favorite, opens again with the
// three saved ticks and the fourth row unticked, and the fourth row ticks again (the count went
// back to the saved one: a count left at the discarded tick would refuse it as a fifth favourite).
// The FAVORITE page then lists the three saved rows and "Set Favorite".
TEST_P(FavoritesNoE2e, NoKeepsTheSavedFavouritesAndTheirCount) {
    const bool by_keys = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartMeasuring());
    const Stored factory = StoredFavourites();
    ASSERT_EQ(StoredCount(factory), 0U);

    ASSERT_NO_FATAL_FAILURE(OpenCalCandidates(0));
    for (std::size_t row = 0; row < 3; ++row) {
        ASSERT_NO_FATAL_FAILURE(TouchRow(row));
        ASSERT_TRUE(Ticked(row)) << "row " << row;
    }
    ASSERT_NO_FATAL_FAILURE(Leave(true, false));
    const Stored saved = StoredFavourites();
    ASSERT_EQ(StoredCount(saved), 3U);

    ASSERT_NO_FATAL_FAILURE(OpenCalAgain());
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_TRUE(Ticked(row)) << "saved row " << row;
    }
    if (by_keys) {
        ASSERT_NO_FATAL_FAILURE(KeyRow(3));
    } else {
        ASSERT_NO_FATAL_FAILURE(TouchRow(3));
    }
    ASSERT_TRUE(Ticked(3));
    ASSERT_NO_FATAL_FAILURE(Leave(false, by_keys));
    EXPECT_EQ(StoredFavourites(), saved) << "No stored the tick";

    ASSERT_NO_FATAL_FAILURE(OpenCalAgain());
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_TRUE(Ticked(row)) << "saved row " << row;
    }
    EXPECT_FALSE(Ticked(3)) << "the discarded tick shows";
    ASSERT_NO_FATAL_FAILURE(TouchRow(3));
    EXPECT_FALSE(NoteOpen()) << "a fourth favourite refused";
    EXPECT_TRUE(Ticked(3));
    ASSERT_NO_FATAL_FAILURE(Leave(false, by_keys));
    EXPECT_EQ(StoredFavourites(), saved);

    ASSERT_TRUE(Touch(WID_BACK_KEY));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_FAVORITES; }, 50));
    EXPECT_EQ(UiFavorites.list_count, 4) << "three favourites and Set Favorite";
}

INSTANTIATE_TEST_SUITE_P(Answers, FavoritesNoE2e, ::testing::Values(false, true),
                         [](const auto& param_info) {
                             return std::string(param_info.param ? "ByKeys" : "ByTouch");
                         });

}  // namespace
}  // namespace favorites_e2e
