// The user, favourites, custom key, trend choice and meter verification screens opened by id on
// their layout pages: every shown item is a touch area of the page under its element and a
// selectable object under its highlight; three of them against reference images.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "app_settings_users.h"
#include "gui_display.h"
#include "gui_page.h"
#include "gui_touch.h"
#include "screen_test.h"
#include "ui_edit_copy.h"
#include "ui_menus.h"
#include "ui_screen_custom_key.h"
#include "ui_screen_favorites.h"
#include "ui_screen_meter_verify.h"
#include "ui_screen_trend.h"
#include "ui_screen_user_management.h"
#include "ui_setup_test_support.h"

namespace {

// Fixture for the screens under test; SetUp gives every test the same user table, the same
// parameter 377 and the same login before any screen opens.
class UserFavoritePages : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        UI_Menus_Reset();
        // The default users must load (result 1) before the table is edited, or the edits below
        // would land on whatever an earlier test left.
        ASSERT_EQ(APP_SETTINGS_SetDefaultUsers(), 1);
        UserTable& users = *APP_SETTINGS_GetUserTable();
        // Four bytes copy the three letters and their terminating zero, so the second user's name
        // ends there.
        std::memcpy(users.users[1].name, "BOB", 4);
        users.users[1].rights = 0x2C;
        // The edit copy gets the edited table too, so the screens read the same second user as the
        // store holds.
        UiEditCopies.users = users;
        for (std::uint32_t element = 0; element < 24; ++element) {
            SetParam<std::uint8_t>(377, 0, element);
        }
        SetParam<std::uint8_t>(377, 19, 16);
        UiLogin = {1, UI_USER_ANONYMOUS};
    }
    void TearDown() override {
        // Commit state goes back to 0 so no later test starts with a finished commit left by the
        // save test.
        APP_CONFDATA_SetCommitState_i(0, 1);
        UiLogin = {0, UI_USER_ANONYMOUS};
        SetupScreenFixture::TearDown();
    }
    // Draws the whole top screen under the display lock, as the UI step does; the item check reads
    // the touch areas and selectables this draw registers.
    static void Draw() {
        std::lock_guard lock(GUI_DisplayLock());
        GUI_DrawScreen(&UiTopScreen->header);
    }
    // Every shown item of the top screen's tree (dropped: the drop-down and the note popup, which
    // draw their own pages).
    static void ExpectShownItemsOnPage() {
        // Breadth-first walk of the widget tree. The queue grows while it is read, so it is
        // indexed rather than iterated, because push_back can invalidate iterators.
        std::vector<WidgetHeader*> queue{&UiTopScreen->header};
        for (std::size_t k = 0; k < queue.size(); ++k) {
            for (WidgetHeader* w = queue[k]->child; w != nullptr; w = w->next) {
                queue.push_back(w);
            }
            const ItemDescriptor* row = UI_Item_FindDescriptor(queue[k]->id);
            // Index 0 is the screen itself, and widgets without an item descriptor are not items,
            // so neither is checked.
            if (k == 0 || row == nullptr || queue[k]->id == WID_DROPDOWN ||
                queue[k]->id == WID_NOTE_POPUP) {
                continue;
            }
            const auto* item = reinterpret_cast<const MenuItemWidget*>(queue[k]);
            // Only items whose state is at most ITEM_STATE_PRESSED count as shown; a missing state
            // also counts as shown.
            if (item->state != nullptr && *item->state > ITEM_STATE_PRESSED) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "item " << row->id);
            bool touch = false;
            for (std::uint32_t t = 0; t < GUI_TouchAreaCount(); ++t) {
                // The item passes if any touch area carries its element.
                touch = touch || GUI_TouchAreas()[t].touch_id == row->element;
            }
            EXPECT_TRUE(touch) << "element " << row->element;
            // Only the low byte of highlight names an element, and GUI_FindSelectable returns 0 or
            // more when that element is selectable.
            if ((row->highlight & 0xFF) != GUI_ELEMENT_NONE) {
                std::lock_guard lock(GUI_DisplayLock());
                EXPECT_GE(GUI_FindSelectable(static_cast<std::uint8_t>(row->highlight), -1), 0);
            }
        }
    }
};

TEST_F(UserFavoritePages, EveryScreenOpensByIdWithItsItemsOnThePage) {
    struct Case {
        const char* name;
        std::function<void()> open;
        std::uint32_t top;
        const char* reference;  // none: no reference image
        // Run after the item check, before the reference (the frame as the UI step leaves it).
        std::function<void()> then = nullptr;
    };
    // The cases run in order, and each one starts from the screen the previous one left. For
    // example, password change taps a button on the user management screen, and the cal candidates
    // case goes Back from the info candidates list before opening its own.
    const Case cases[] = {
        {"user management",
         [] {
             Open(SCREEN_USER_MANAGEMENT);
             // Picks index 1 on the record drop-down, the same user index SetUp renamed and gave
             // rights.
             Choose(WID_USERS_RECORD, 1260, 1);
         },
         SCREEN_USER_MANAGEMENT, "users_management_record_1"},
        {"password change", [] { Tap(WID_USERS_PASSWORD); }, SCREEN_PASSWORD_CHANGE,
         "users_password_wrong_old", [] { Tap(WID_PASSWORD_OK); }},
        {"custom key",
         [] {
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             Open(SCREEN_CUSTOM_KEY);
         },
         SCREEN_CUSTOM_KEY, nullptr},
        {"trend choice",
         [] {
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             Open(SCREEN_TREND_CHOICE, SCREEN_HOME_MENU);
         },
         SCREEN_TREND_CHOICE, nullptr},
        {"meter verification",
         [] {
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             float reading = 1500.0F;
             // The reading and the status are in the data items before the screen opens, and the
             // tick after opening lets the screen show them before it is drawn.
             APP_DATA_Set(0x1000000, 0, &reading, sizeof reading);
             std::uint8_t status = 0;
             APP_DATA_Set(0x1010000, 0, &status, sizeof status);
             Open(SCREEN_METER_VERIFY, 0x01);
             Post({EVT_TICK, 0, 0, 0});
         },
         SCREEN_METER_VERIFY, "meter_verify_voltage"},
        {"favorites",
         [] {
             Tap(ITEM_POPUP_BACK);
             Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
             Open(SCREEN_FAVORITES);
         },
         SCREEN_FAVORITES, nullptr},
        {"set favorite", [] { Open(SCREEN_FAVORITES_SETUP); }, SCREEN_FAVORITES_SETUP, nullptr},
        {"info candidates", [] { Open(SCREEN_FAVORITES_QDX); }, SCREEN_FAVORITES_QDX, nullptr},
        {"cal candidates",
         [] {
             Back();
             Open(SCREEN_FAVORITES_CAL);
         },
         SCREEN_FAVORITES_CAL, nullptr},
        {"config candidates",
         [] {
             Back();
             Open(SCREEN_FAVORITES_CONFIG);
         },
         SCREEN_FAVORITES_CONFIG, nullptr},
        {"measurement candidates", [] { Tap(WID_FAVORITES_MEASURE_KEY); }, SCREEN_FAVORITES_CONFIRM,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        // A wrong top screen stops the whole test, because every later case builds on this screen.
        ASSERT_EQ(Top(), c.top);
        Draw();
        ExpectShownItemsOnPage();
        if (c.then) {
            c.then();
        }
        if (c.reference != nullptr) {
            // The frame is compared only after the optional step, so password change is checked as
            // OK leaves it.
            test_support::ExpectFrame(c.reference);
        }
    }
}

// Every save of these screens ends: with no commit (the store's task stopped) the question shows
// "Please wait..." and after 30 ticks "Settings could not be saved.", the screen closes and the
// busy flag is clear; with a finished commit the screen closes at once.
TEST_F(UserFavoritePages, EverySaveEndsCommittedOrTimedOut) {
    struct Case {
        const char* name;
        std::function<void()> edit;  // opens the screen and changes something
        std::uint32_t screen;
        std::function<bool()> stored;  // the change reached the parameter store
    };
    const Case cases[] = {
        {"user management",
         [] {
             Open(SCREEN_USER_MANAGEMENT);
             Tap(WID_USERS_PROTECTION);
             Choose(WID_USERS_PROTECTION, 1748, 1);
         },
         SCREEN_USER_MANAGEMENT, [] { return Param<std::uint8_t>(336) == 1; }},
        {"favourites",
         [] {
             Open(SCREEN_FAVORITES);
             Open(SCREEN_FAVORITES_CAL);
             Post({EVT_LIST_ROW_ACTIVATE, WID_PAGED_LIST, 1, 0});
         },
         SCREEN_FAVORITES_CAL, [] { return Param<std::uint8_t>(377, 17) != 0; }},
        {"custom key",
         [] {
             Open(SCREEN_CUSTOM_KEY);
             Tap(WID_CUSTOM_KEY_FUNCTION);
             Choose(WID_CUSTOM_KEY_FUNCTION, 1899, 2);
         },
         SCREEN_CUSTOM_KEY, [] { return Param<std::uint8_t>(369) == 2; }},
    };
    for (const Case& c : cases) {
        // Each screen is saved twice: once with the commit never finishing, once with it finished.
        for (const bool committed : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.name << (committed ? ", committed" : ", no commit"));
            // The three store values and the headers are reset on every pass, so stored() only
            // sees this pass's change and the edit is a real change to the screen.
            SetParam<std::uint8_t>(336, 0);
            SetParam<std::uint8_t>(377, 0, 17);
            SetParam<std::uint8_t>(369, 0);
            APP_SETTINGS_GetUserTable()->header = 0;
            UiEditCopies.users.header = 0;
            UiEditCopies.custom_key = 0;
            c.edit();
            ASSERT_EQ(Top(), c.screen);
            // The screen under the edited one is the expected top after the save; it is 0 when the
            // parent is not a screen.
            const ScreenWidget* opener = GUI_AsScreen(UiTopScreen->header.parent);
            const std::uint32_t below = opener != nullptr ? opener->header.id : 0;
            // Going back from a changed screen asks the save question instead of closing.
            Back();
            ASSERT_EQ(Top(), SCREEN_QUESTION);
            // Commit state 0 before Yes makes the save start unfinished.
            APP_CONFDATA_SetCommitState_i(0, 1);
            Tap(ITEM_YES);
            EXPECT_EQ(UiBusyFlag, 1);
            // The value is already in the store right after Yes, before any commit ends.
            EXPECT_TRUE(c.stored());
            if (committed) {
                APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
                Post({EVT_TICK, 0, 0, 0});
            } else {
                // 29 ticks leave the question up, and the 30th replaces it with the message box.
                for (int k = 0; k < 29; ++k) {
                    Post({EVT_TICK, 0, 0, 0});
                }
                EXPECT_EQ(Top(), SCREEN_QUESTION);
                Post({EVT_TICK, 0, 0, 0});
                ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
                EXPECT_EQ(Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text),
                          "Settings could not be saved.");
                Tap(ITEM_POPUP_BACK);
            }
            EXPECT_EQ(Top(), below);
            EXPECT_EQ(UiBusyFlag, 0);
            APP_CONFDATA_SetCommitState_i(0, 1);
            // The next pass starts from the startup screen again, with the commit state cleared.
            Post({EVT_BACK, SCREEN_STARTUP, 5, 0});
        }
    }
}

}  // namespace
