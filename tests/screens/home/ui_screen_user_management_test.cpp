// User management and the password change page on the real UI step: the ID rules, the password
// checks in their order, leaving with and without saving, the access-rights list and the save
// question's bounded wait.
#include "ui_screen_user_management.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_confdata.h"
#include "app_settings_users.h"
#include "app_topology.h"
#include "gui_element.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_screen_login.h"
#include "ui_setup_test_support.h"

namespace {

// Runs the user-management screen and its password-change page through the fixture's event
// helpers, over a user table whose records 1 and 2 are named BOB and ANN. Each test edits the edit
// copy through ID and password keyboards, drop-downs or the rights check list. It then compares
// the edit copy with the live table and the parameter store to see what stayed unsaved. Leaving
// with changes raises a save question: Yes stores the copy, and No takes the live table back.
constexpr std::uint32_t kRightsOldBit = 0x400000;

// The fixture starts on the default user table with two named records saved, and the edit copy
// equal to the live table.
class UserManagement : public setup_test::SetupScreenFixture {
  protected:
    void SetUp() override {
        SetupScreenFixture::SetUp();
        ASSERT_EQ(APP_SETTINGS_SetDefaultUsers(), 1);
        UserTable& live = *APP_SETTINGS_GetUserTable();
        Name(live.users[1], "BOB");
        // Record 1's rights hold 0x4 and kRightsOldBit, which the rights test needs to see kept or
        // cleared.
        live.users[1].rights = 0x4 | kRightsOldBit;
        Name(live.users[2], "ANN");
        // The table is saved so that a reload after No returns these names, not the defaults.
        ASSERT_EQ(APP_SETTINGS_SaveUsers(&live), 1);
        UiEditCopies.users = live;
        // Record 0's password right after the defaults are set, kept to compare against an emptied
        // record.
        std::memcpy(default_password_, live.users[0].password, sizeof default_password_);
    }
    void TearDown() override {
        APP_CONFDATA_SetCommitState_i(0, 1);
        SetupScreenFixture::TearDown();
    }
    // Zeroes the whole name field before copying, so a shorter name leaves no tail of an older
    // one.
    static void Name(UserRecord& record, const char* name) {
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, name, std::strlen(name));
    }
    // Name and password fields need not end in a null, so both readers stop at the field size.
    static std::string NameOf(const UserRecord& record) {
        return std::string(record.name, strnlen(record.name, sizeof record.name));
    }
    static std::string PasswordOf(const UserRecord& record) {
        return std::string(record.password, strnlen(record.password, sizeof record.password));
    }
    // Record 0 is where the screen opens; any other record is picked through the record drop-down,
    // whose text id is 1259 plus the record number.
    static void OpenUsers(std::uint8_t record = 0) {
        Open(SCREEN_USER_MANAGEMENT);
        ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
        if (record != 0) {
            Tap(WID_USERS_RECORD);
            Choose(WID_USERS_RECORD, static_cast<std::uint16_t>(1259 + record), record);
            ASSERT_EQ(UiUserManagement.chosen, record);
        }
    }
    // The keyboard of row answered with text.
    static void Enter(std::uint32_t row, const KeyboardRequest& request, const char* text) {
        // The text is written straight into the request's value buffer (max_length plus the
        // terminator), then the keyboard's return result is posted for the row, as if the user
        // typed and confirmed.
        Tap(row);
        ASSERT_EQ(Top(), SCREEN_KEYBOARD);
        GUI_WidenText(request.value, request.max_length + 1U, text);
        Post({EVT_RETURN_RESULT, row, 0, 0});
    }
    static std::string MessageText() { return Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text); }
    // An absent or disabled note popup reads "<closed>".
    static std::string NoteLine(WidgetHeader* screen, int line) {
        auto* note =
            reinterpret_cast<NotePopupWidget*>(GUI_FindWidget(screen, WID_NOTE_POPUP, GUI_MatchId));
        if (note == nullptr || note->header.enabled == 0) {
            return "<closed>";
        }
        return Narrow(line == 1 ? note->line1 : note->line2);
    }
    static void Ticks(int count) {
        for (int k = 0; k < count; ++k) {
            Post({EVT_TICK, 0, 0, 0});
        }
    }
    char default_password_[APP_SETTINGS_USER_TEXT] = {};
};

// The ID rules: another record's name is refused naming that record, the record's own name is
// accepted, the service account's stamp name is refused, "---" is refused for ADMIN only.
TEST_F(UserManagement, IdRulesRefuseTakenNamesAndKeepTheOldOne) {
    // message is the expected message box text, used only when refused is true.
    struct Case {
        std::uint8_t record;
        const char* id;
        bool refused;
        const char* message;
    };
    const Case cases[] = {
        {2, "BOB", true, "User1 UserID already in use \"BOB\". Please re-enter!"},
        {1, "BOB", false, ""},
        {3, "Tech Srv", true, "Tech Srv UserID already in use \"Tech Srv\". Please re-enter!"},
        {0, "---", true, "Administrator's userID can't use \"---\". Please re-enter!"},
        {3, "CARL", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "record " << int{c.record} << " id " << c.id);
        // Each case starts from the live table, so a name accepted in an earlier case does not
        // count as taken.
        UiEditCopies.users = *APP_SETTINGS_GetUserTable();
        OpenUsers(c.record);
        // The name before the entry; a refusal must leave it in the edit copy and on the key.
        const std::string old_name = NameOf(UiEditCopies.users.users[c.record]);
        Enter(WID_USERS_ID, UiUserManagement.id_request, c.id);
        // The ID keyboard opens with title 3591 and at most 8 characters.
        EXPECT_EQ(UiUserManagement.id_request.title, 3591);
        EXPECT_EQ(UiUserManagement.id_request.max_length, 8);
        if (c.refused) {
            ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
            EXPECT_EQ(MessageText(), c.message);
            EXPECT_EQ(NameOf(UiEditCopies.users.users[c.record]), old_name);
            // Closing the message box returns to the screen, with the key still showing the old
            // name.
            Tap(ITEM_POPUP_BACK);
            ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
            EXPECT_EQ(Text(WID_USERS_ID), old_name);
        } else {
            ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
            EXPECT_EQ(NameOf(UiEditCopies.users.users[c.record]), c.id);
            EXPECT_EQ(Text(WID_USERS_ID), c.id);
        }
        // Only a changed edit copy raises a question on leaving, and No keeps the stored table
        // unchanged for the next case.
        Back();
        if (Top() == SCREEN_QUESTION) {
            Tap(ITEM_NO);
        }
    }
}

// "---" empties a record: the default password, no rights, no password or rights key.
TEST_F(UserManagement, DashesEmptyTheRecordAndHideItsKeys) {
    // Record 3 gets a name, a password and rights in both tables, so emptying it shows in every
    // field.
    UserTable& live = *APP_SETTINGS_GetUserTable();
    Name(live.users[3], "DAN");
    std::memcpy(live.users[3].password, "4321", 5);
    live.users[3].rights = 0x2C;
    UiEditCopies.users = live;
    OpenUsers(3);
    EXPECT_EQ(State(WID_USERS_PASSWORD), ITEM_STATE_SHOWN);
    EXPECT_EQ(State(WID_USERS_RIGHTS), ITEM_STATE_SHOWN);
    // The empty name resets password and rights in the edit copy, and the screen hides both keys
    // and their labels at once.
    Enter(WID_USERS_ID, UiUserManagement.id_request, "---");
    ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
    const UserRecord& record = UiEditCopies.users.users[3];
    EXPECT_EQ(NameOf(record), "---");
    EXPECT_EQ(std::memcmp(record.password, default_password_, sizeof default_password_), 0);
    EXPECT_EQ(record.rights, 0U);
    EXPECT_EQ(State(WID_USERS_PASSWORD), ITEM_STATE_HIDDEN);
    EXPECT_EQ(State(WID_USERS_RIGHTS), ITEM_STATE_HIDDEN);
    EXPECT_EQ(*UI_Element_FindTemplate(WID_USERS_PASSWORD_LABEL)->state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(*UI_Element_FindTemplate(WID_USERS_RIGHTS_LABEL)->state, ITEM_STATE_HIDDEN);
}

// The administrator's rights are fixed: no rights key for record 0.
TEST_F(UserManagement, AdministratorHasNoRightsKey) {
    OpenUsers(0);
    EXPECT_EQ(State(WID_USERS_RIGHTS), ITEM_STATE_HIDDEN);
    EXPECT_EQ(State(WID_USERS_PASSWORD), ITEM_STATE_SHOWN);
}

// The Ok key's checks in their order; only a full success changes the edit copy, and the saved
// password then logs in.
TEST_F(UserManagement, PasswordChangeChecksInOrderAndSavesThroughTheQuestion) {
    // Record 1's stored password, read before any change; every refused case must leave it in the
    // edit copy.
    const std::string current = PasswordOf(APP_SETTINGS_GetUserTable()->users[1]);
    struct Case {
        const char* old_text;
        const char* new_text;
        const char* confirm;
        const char* note;  // "" for success
    };
    // A wrong old password is refused before the new fields are checked, even when they are blank;
    // with the right old password, the blank check comes before the match check.
    const Case cases[] = {
        {"0000", "1111", "1111", "Wrong password. Please re-enter old password."},
        {"0000", "", "", "Wrong password. Please re-enter old password."},
        {current.c_str(), "", "", "Password cannot be left blank.  Re-enter password."},
        {current.c_str(), "1111", "2222", "Passwords do not match.  Please re-enter passwords."},
        {current.c_str(), "5678", "5678", ""},
    };
    // All cases run on one opening of record 1, so only the final successful case leaves a change
    // to save.
    OpenUsers(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.old_text << "/" << c.new_text << "/" << c.confirm);
        Tap(WID_USERS_PASSWORD);
        ASSERT_EQ(Top(), SCREEN_PASSWORD_CHANGE);
        const auto& requests = UiUserManagement.password_requests;
        Enter(WID_PASSWORD_OLD, requests[0], c.old_text);
        ASSERT_EQ(Top(), SCREEN_PASSWORD_CHANGE);
        // The old-password key shows one star per typed character.
        EXPECT_EQ(Text(WID_PASSWORD_OLD), std::string(std::strlen(c.old_text), '*'));
        Enter(WID_PASSWORD_NEW, requests[1], c.new_text);
        Enter(WID_PASSWORD_CONFIRM, requests[2], c.confirm);
        EXPECT_EQ(requests[0].title, 911);
        EXPECT_EQ(requests[1].title, 912);
        EXPECT_EQ(requests[2].title, 913);
        // Ok runs the checks; a refusal keeps the page open with a note whose first line is
        // "Error".
        Tap(WID_PASSWORD_OK);
        if (*c.note != '\0') {
            ASSERT_EQ(Top(), SCREEN_PASSWORD_CHANGE);
            EXPECT_EQ(NoteLine(&UiTopScreen->header, 1), "Error");
            EXPECT_EQ(NoteLine(&UiTopScreen->header, 2), c.note);
            EXPECT_EQ(PasswordOf(UiEditCopies.users.users[1]), current);
            // Cancel closes the page without touching the edit copy.
            Tap(WID_PASSWORD_CANCEL);
        } else {
            // Success closes the page and changes only the edit copy; the live table keeps the old
            // password until the save.
            EXPECT_EQ(PasswordOf(UiEditCopies.users.users[1]), "5678");
            EXPECT_EQ(PasswordOf(APP_SETTINGS_GetUserTable()->users[1]), current);
        }
        ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
        // The page's buffers are zeroed whichever way it closed.
        for (const auto& text : UiUserManagement.passwords) {
            EXPECT_EQ(text[0], '\0');
        }
    }
    // The changed edit copy makes Back ask the question; Yes stores the new password, which is
    // read back from the parameter store and then accepted by the login check.
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    Tap(ITEM_YES);
    char stored[APP_SETTINGS_USER_TEXT] = {};
    APP_CONFDATA_GetParam(375, 1, stored, sizeof stored);
    EXPECT_EQ(std::string(stored), "5678");
    EXPECT_EQ(UI_ScreenLogin_Check(1, "5678"), LoginCheck::kAccepted);
}

// Leaving: untouched closes at once; No leaves 336 and 374-376 and takes the live table back.
TEST_F(UserManagement, LeavingWithoutSavingChangesNothingStored) {
    // An untouched screen closes on Back with no question.
    OpenUsers(0);
    Back();
    EXPECT_NE(Top(), SCREEN_QUESTION);
    EXPECT_NE(Top(), SCREEN_USER_MANAGEMENT);

    OpenUsers(2);
    Tap(WID_USERS_PROTECTION);
    // Protection index 2 is stored in the edit copy's header field, as checked below.
    Choose(WID_USERS_PROTECTION, 1105, 2);
    Enter(WID_USERS_ID, UiUserManagement.id_request, "ZED");
    EXPECT_EQ(UiEditCopies.users.header, 2);
    Back();
    ASSERT_EQ(Top(), SCREEN_QUESTION);
    // No leaves the parameters as they were, and the edit copy again equals the live table byte
    // for byte.
    Tap(ITEM_NO);
    EXPECT_EQ(Param<std::uint8_t>(336), 0);
    char name[APP_SETTINGS_USER_TEXT] = {};
    APP_CONFDATA_GetParam(374, 2, name, sizeof name);
    EXPECT_EQ(std::string(name), "ANN");
    EXPECT_EQ(std::memcmp(&UiEditCopies.users, APP_SETTINGS_GetUserTable(), sizeof(UserTable)), 0);
}

// On board variant 3 the list of record 1 has no "Calibrate Meter"; the apply changes only the
// listed bits.
TEST_F(UserManagement, RightsListFollowsTheInstrumentAndKeepsUnlistedBits) {
    // Topology row 1 on board variant 3; the rights list is built from this board when it opens.
    ASSERT_EQ(APP_CHANNEL_SetupTopology(&BoardTopologyTable[1], 3), 1);
    ASSERT_EQ(APP_CHANNEL_SetBoardType(1, 3), 1);
    OpenUsers(1);
    Tap(WID_USERS_RIGHTS);
    ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
    const CheckListRequest& request = UiUserManagement.rights_request;
    bool has_meter = false;
    // Scans the listed rows' bits for 0x20; none is expected on this board.
    for (std::uint8_t k = 0; k < request.count; ++k) {
        has_meter = has_meter || UiUserManagement.rights_row_bits[k] == 0x20;
    }
    EXPECT_FALSE(has_meter);
    // The rows name the menus, not the events that share selectors 91-95 as codes.
    EXPECT_EQ(std::u16string(UiVar_checklist_text_0), u"QDX") << "a digital channel";
    EXPECT_EQ(std::u16string(UiVar_checklist_text_1), u"FAVORITE");
    EXPECT_EQ(std::u16string(UiVar_checklist_text_2), u"CONFIG");
    // Rows start marked from the record's rights, so CONFIG (bit 0x4) starts marked.
    EXPECT_EQ(request.rows[2].mark, 1) << "CONFIG (0x4) is set";
    // The marks are changed directly in the request, as taps would change them, and the popup's
    // back key then applies them.
    request.rows[0].mark = 1;  // INFO
    request.rows[2].mark = 0;  // CONFIG
    Tap(ITEM_POPUP_BACK);
    ASSERT_EQ(Top(), SCREEN_USER_MANAGEMENT);
    // The unlisted kRightsOldBit stays, 0x4 is cleared and 0x1 is set, so 0x4 | kRightsOldBit
    // becomes 0x1 | kRightsOldBit.
    EXPECT_EQ(UiEditCopies.users.users[1].rights, 0x1U | kRightsOldBit);
}

}  // namespace
