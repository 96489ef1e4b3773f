/*
 * Runs two screens that edit the user table's edit copy (UiEditCopies.users): the user management
 * page, where a user slot is picked and its ID, password and rights are changed, and the password
 * change dialog opened from it. Each builder creates rows with click, event and refresh callbacks,
 * and one EVT_REFRESH broadcast fills them from the slot in UiUserManagement.chosen. Text is typed
 * on the keyboard screen, posted with a request handle; EVT_SET_VALUE then returns the typed text
 * to the row's handler. Closing the management page asks whether to save, copying the edit copy
 * into the stored table or back. Password text is wiped on init, after each entry, on OK, on
 * Cancel and on release.
 */
#include "ui_screen_user_management.h"

#include <cstring>
#include <iterator>

#include "app_channel.h"
#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_login.h"
#include "ui_screen_login.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

using namespace setup_rows;

namespace {

// The four user labels are consecutive text ids from this one; kUserTexts below depends on that
// order.
constexpr std::uint16_t kTextFirstUserLabel =
    TEXT_ID_USER_LABEL_ADMIN;  // "ADMIN", "User1", "User2", "User3"
// Indexed by the field number k = widget id - WID_PASSWORD_OLD: 0 old, 1 new, 2 confirm.
constexpr std::uint16_t kPasswordTitles[3] = {
    TEXT_ID_TITLE_OLD_PASSWORD, TEXT_ID_TITLE_NEW_PASSWORD, TEXT_ID_TITLE_CONFIRM_PASSWORD};
// Dynamic text slot that PrepareRightsList writes the check list's title into.
constexpr std::uint16_t kDynamicTitle = 0xFFFE;
// Icon numbers for UI_MessageBox_SetIcon: the ID error box uses the warning icon, the password
// dialog the password icon.
constexpr std::uint8_t kIconWarning = 0;
constexpr std::uint8_t kIconPassword = 5;
// Composed into the ID error message; the message box shows them as they stand.
constexpr char16_t kIdInUse[] = u"UserID already in use";
constexpr char16_t kReenter[] = u"Please re-enter!";
// Name of an empty slot: CheckId accepts it for every slot but 0, IdHandler then clears the
// record, and the password and rights keys hide for it.
constexpr char kNoUser[] = "---";
// The name the calibration records stamp for the service account: no record may carry it.
constexpr char kServiceStampName[] = "Tech Srv";

// The position in this list is the value kept in the table's header field: 0, 1 or 2.
constexpr std::uint16_t kProtectionTexts[] = {TEXT_ID_HOLD_MODE_OFF, TEXT_ID_PROTECTION_ACTIVE,
                                              TEXT_ID_SVC_PASSWORD};
// Indexed by user slot; slot 0 is the one that never gets a rights key.
constexpr std::uint16_t kUserTexts[APP_SETTINGS_USERS] = {
    kTextFirstUserLabel, kTextFirstUserLabel + 1, kTextFirstUserLabel + 2, kTextFirstUserLabel + 3};

using screen_parts::ByteVar;
// Full window, two path elements ending in "User Management".
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 34}};
// Levels climbed by the EVT_BACK posted after a new password is accepted.
constexpr std::uint8_t kBackLevels = 3;

// UTF-16 buffer the keyboard edits for the ID row, one unit longer than the longest ID for the
// terminator.
char16_t g_id_text[UI_USER_ID_CHARS + 1] = {};
// One entry buffer per password field; FieldHandler narrows and wipes it as soon as the keyboard
// returns.
char16_t g_password_entries[3][UI_PASSWORD_CHARS + 1] = {};
// Each handle below caches the handle of an address passed in a posted event; Handle reuses it
// while it still resolves to that address.
std::uint32_t g_id_handle = 0;
std::uint32_t g_password_handles[3] = {};
std::uint32_t g_rights_handle = 0;
std::uint32_t g_error_fill_handle = 0;
std::uint32_t g_note_handle = 0;
// Title and message pair the note popup reads through g_note_handle; it is static so it outlives
// the event that names it.
std::uint16_t g_note_texts[2] = {};

// All edits land in this copy until ApplyChanges copies it into the stored table.
UserTable& Edit() {
    return UiEditCopies.users;
}

// An out-of-range chosen falls back to slot 0 instead of indexing past the table.
UserRecord& Chosen() {
    return Edit().users[UiUserManagement.chosen < APP_SETTINGS_USERS ? UiUserManagement.chosen : 0];
}

// A stored 9-byte text, terminated.
void Terminated(const char (&stored)[APP_SETTINGS_USER_TEXT],
                char (&out)[APP_SETTINGS_USER_TEXT + 1]) {
    // A stored text of full length has no terminator of its own, so the copy gets one at index
    // APP_SETTINGS_USER_TEXT.
    std::memcpy(out, stored, APP_SETTINGS_USER_TEXT);
    out[APP_SETTINGS_USER_TEXT] = '\0';
}

// Comparing the terminated copy makes the zero padding after a shorter name irrelevant.
bool NameIs(const UserRecord& record, const char* name) {
    char text[APP_SETTINGS_USER_TEXT + 1];
    Terminated(record.name, text);
    return std::strcmp(text, name) == 0;
}

bool IsEmptyRecord(const UserRecord& record) {
    return NameIs(record, kNoUser);
}

// A UTF-16 entry narrowed to at most max characters of 8 bits (as the keyboard's texts are).
std::size_t Narrow(const char16_t* entry, char* out, std::size_t max) {
    std::size_t length = 0;
    for (; length < max && entry[length] != u'\0'; ++length) {
        out[length] = static_cast<char>(entry[length] & 0xFF);
    }
    out[length] = '\0';
    return length;
}

void SetVariables() {
    screen_parts::SetByteVariables(kVariables);
}

// Draws the whole screen holding the widget; nothing happens when the widget is on no screen.
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// Posting the same buffer again keeps one handle slot; a new handle is made only when the cached
// one resolves elsewhere or was released.
std::uint32_t Handle(const void* address, std::uint32_t* handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(address);
    if (UI_Handle_Resolve(*handle) != value) {
        *handle = UI_Handle_Make(value);
    }
    return *handle;
}

// Rows with kUnlessVariant3Or4 hide on board variants 3 and 4, rows with kWithAnalogInput need at
// least one current input; a rule not listed hides the row.
bool RowShown(const RightsCheckRow& row) {
    switch (row.shown) {
        case RightsRowRule::kAlways:
            return true;
        case RightsRowRule::kUnlessVariant3Or4: {
            const std::uint8_t variant = APP_CHANNEL_GetBoardVariant();
            return variant != 3 && variant != 4;
        }
        case RightsRowRule::kWithAnalogInput:
            return APP_CHANNEL_GetCounts().CurrentInputCount != 0;
    }
    return false;
}

// True when any channel's sensor mode is 1; this picks row 0's label.
bool AnyDigitalChannel() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        if (APP_CHANNEL_GetSensorMode(channel) == 1) {
            return true;
        }
    }
    return false;
}

// Builds a compacted list of the shown rows, each marked from its bit in the chosen record, with
// rights_row_bits kept parallel so ApplyRights can map marks back. Example: on variant 3 without
// analog input, rows 5 and 7 are skipped, leaving 10 rows, and bit 0x40 lands at index 5.
void PrepareRightsList() {
    UserManagementState& s = UiUserManagement;
    const std::uint32_t rights = Chosen().rights;
    const std::uint8_t first_label =
        AnyDigitalChannel() ? UI_RIGHTS_LABEL_QDX : UI_RIGHTS_LABEL_INFO;
    std::uint8_t count = 0;
    for (std::size_t k = 0; k < UI_RIGHTS_CHECK_ROWS; ++k) {
        const RightsCheckRow& row = RightsCheckRows[k];
        if (!RowShown(row)) {
            continue;
        }
        s.rights_rows[count] = {k == 0 ? first_label : row.label,
                                static_cast<std::uint8_t>((rights & row.bit) != 0 ? 1 : 0)};
        s.rights_row_bits[count] = row.bit;
        ++count;
    }
    GUI_BuildTextPath(GUI_GetDynamicText(kDynamicTitle), GUI_DYNAMIC_TEXT_UNITS,
                      {TEXT_ID_TITLE_ACCESS_CONFIGURE, TEXT_ID_SEPARATOR, TEXT_ID_TITLE_DASHES,
                       TEXT_ID_SEPARATOR, kUserTexts[s.chosen]});
    // The count is the number of shown rows, not UI_RIGHTS_CHECK_ROWS; the check list calls
    // ApplyRights with its marks.
    s.rights_request = {kDynamicTitle, count, s.rights_rows, UI_ScreenUserManagement_ApplyRights,
                        UI_ScreenUserManagement_RightsLabelText};
}

// Sends EVT_ENABLE with the title/message pair to the note popup on the screen of from; with no
// popup on that screen nothing is shown. The password dialog adds one in its builder.
void ShowNote(WidgetHeader* from, std::uint16_t message) {
    g_note_texts[0] = TEXT_ID_ERROR;
    g_note_texts[1] = message;
    ScreenWidget* screen = UI_Widget_ScreenOf(from);
    WidgetHeader* note =
        screen != nullptr ? GUI_FindWidget(&screen->header, WID_NOTE_POPUP, GUI_MatchId) : nullptr;
    if (note != nullptr && note->handler != nullptr) {
        const AppEvent enable{EVT_ENABLE, WID_NOTE_POPUP, 0, Handle(g_note_texts, &g_note_handle)};
        note->handler(note, &enable);
    }
}

// Zeroing means the next Handle call makes a fresh handle.
void ReleaseHandle(std::uint32_t* handle) {
    UI_Handle_Release(*handle);
    *handle = 0;
}

// The handles live as long as the screen that made them, so closed screens hold no slots.
std::uint32_t ReleasePasswordPage(WidgetHeader* screen) {
    UI_ScreenPasswordChange_Wipe();
    for (std::uint32_t& handle : g_password_handles) {
        ReleaseHandle(&handle);
    }
    ReleaseHandle(&g_note_handle);
    return GUI_ReleaseScreen(screen);
}

// Frees the ID, rights and error box handles the management page posted.
std::uint32_t ReleaseUserManagement(WidgetHeader* screen) {
    ReleaseHandle(&g_id_handle);
    ReleaseHandle(&g_rights_handle);
    ReleaseHandle(&g_error_fill_handle);
    return GUI_ReleaseScreen(screen);
}

// Resets the request to a plain text entry with no unit or prefix layout; value is edited in
// place, so the buffer and r must outlive the keyboard screen.
void OpenKeyboard(KeyboardRequest& r, std::uint32_t item, std::uint16_t title, char16_t* value,
                  std::uint8_t max_length, std::uint32_t* handle) {
    r = KeyboardRequest{};
    r.item = item;
    r.kind = UI_KEYBOARD_TEXT;
    r.title = title;
    r.max_length = max_length;
    r.value = value;
    r.unit = UI_KEYBOARD_NO_UNIT;
    r.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, RequestHandle(&r, handle)});
}

}  // namespace

// Shared by both screens: chosen slot, keyboard and rights requests, rights list, narrowed
// passwords and the last ID error.
UserManagementState UiUserManagement{};

// Row 0's label follows the channels (QDX or INFO); the other selectors name the menu of each
// right (RightsLabelTexts).
const RightsCheckRow RightsCheckRows[UI_RIGHTS_CHECK_ROWS] = {
    {RightsRowRule::kAlways, UI_RIGHTS_LABEL_INFO, 0x1},
    {RightsRowRule::kAlways, 91, 0x2},
    {RightsRowRule::kAlways, 92, 0x4},
    {RightsRowRule::kAlways, 93, 0x8},
    {RightsRowRule::kAlways, 94, 0x10},
    {RightsRowRule::kUnlessVariant3Or4, 95, 0x20},
    {RightsRowRule::kAlways, 96, 0x40},
    {RightsRowRule::kWithAnalogInput, 97, 0x80},
    {RightsRowRule::kAlways, 98, 0x200},
    {RightsRowRule::kAlways, 99, 0x200000},
    {RightsRowRule::kAlways, 100, 0x400},
    {RightsRowRule::kAlways, 101, 0x2000},
};

// The label selectors' texts: the menu each right opens.
struct RightsLabelText {
    std::uint8_t selector;
    std::uint16_t text;
};
// Covers both possible row 0 labels and every selector used in RightsCheckRows.
constexpr RightsLabelText RightsLabelTexts[] = {
    {UI_RIGHTS_LABEL_QDX, TEXT_ID_PATH_LABEL_QDX},
    {UI_RIGHTS_LABEL_INFO, TEXT_ID_PATH_LABEL_INFO},
    {91, TEXT_ID_PATH_FAVORITE},
    {92, TEXT_ID_PATH_LABEL_CONFIG},
    {93, TEXT_ID_PATH_CALIBRATE_SENSOR},
    {94, TEXT_ID_MENU_CALIBRATE_ELECTRONICS},
    {95, TEXT_ID_MENU_CALIBRATE_METER},
    {96, TEXT_ID_MENU_CALIBRATE_ANALOG_OUTPUTS},
    {97, TEXT_ID_MENU_CALIBRATE_ANALOG_INPUTS},
    {98, TEXT_ID_MENU_MAINTENANCE},
    {99, TEXT_ID_MENU_PHARMA_VERIFY},
    {100, TEXT_ID_MENU_SERVICE},
    {101, TEXT_ID_MENU_RESET},
};

// Linear lookup; a selector not in the table gives TEXT_ID_EMPTY.
std::uint16_t UI_ScreenUserManagement_RightsLabelText(std::uint8_t selector) {
    for (const RightsLabelText& row : RightsLabelTexts) {
        if (row.selector == selector) {
            return row.text;
        }
    }
    return TEXT_ID_EMPTY;
}

// ---- User management ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenUserManagement_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    UI_Widget_ResetTemplates();
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_USER_MANAGEMENT, PAGE_USER_MANAGEMENT, nullptr, opener, 0,
                         UI_ScreenUserManagement_Init, UI_ScreenUserManagement_OnClose);
    // The release hook frees this page's handles when the screen closes.
    s->header.release = ReleaseUserManagement;
    if (opener != nullptr) {
        // Without an opener no navigation items are inherited.
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* root = &s->header;
    AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddElement(root, 0, WID_USERS_PASSWORD_LABEL, nullptr,
                         UI_ScreenUserManagement_RefreshPasswordLabel);
    UI_Widget_AddElement(root, 0, WID_USERS_RIGHTS_LABEL, nullptr,
                         UI_ScreenUserManagement_HideAccessLabel);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    AddRow(root, WID_USERS_PROTECTION, UI_ScreenUserManagement_OnProtection,
           UI_ScreenUserManagement_ProtectionHandler, UI_ScreenUserManagement_RefreshProtection);
    // The ID row sits under the user row, and the password and rights keys under the ID row.
    MenuItemWidget* user =
        AddRow(root, WID_USERS_RECORD, UI_ScreenUserManagement_OnUser,
               UI_ScreenUserManagement_UserHandler, UI_ScreenUserManagement_RefreshUser);
    MenuItemWidget* id =
        AddRow(&user->header, WID_USERS_ID, UI_ScreenUserManagement_OnId,
               UI_ScreenUserManagement_IdHandler, UI_ScreenUserManagement_RefreshId);
    AddRow(&id->header, WID_USERS_PASSWORD, UI_ScreenUserManagement_OnPassword, nullptr,
           UI_ScreenUserManagement_RefreshPasswordKey);
    AddRow(&id->header, WID_USERS_RIGHTS, UI_ScreenUserManagement_OnRights, nullptr,
           UI_ScreenUserManagement_RefreshRightsKey);
    UI_Widget_AddDropDown(s);
    // One refresh fills every row from the chosen record.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenUserManagement_Init(ScreenWidget* screen) {
    // Every opening starts at slot 0.
    UiUserManagement.chosen = 0;
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    SetVariables();
    return 1;
}

// Yes applies the edit copy and No discards it, through AskSave.
std::uint32_t UI_ScreenUserManagement_OnClose(ScreenWidget** top, const AppEvent* event) {
    return AskSave(top, event, UI_ScreenUserManagement_ApplyChanges,
                   UI_ScreenUserManagement_DiscardChanges);
}

// Copies the whole edit table into the stored one, saves it, queues an empty event on
// HoldUpdateQueue and starts the save wait.
std::uint32_t UI_ScreenUserManagement_ApplyChanges(MenuItemWidget* /*item*/) {
    UserTable* live = APP_SETTINGS_GetUserTable();
    *live = Edit();
    // The store's result is not checked here: the commit that follows the dirty flag reports.
    APP_SETTINGS_SaveUsers(live);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    StartSaveWait();
    return 1;
}

std::uint32_t UI_ScreenUserManagement_DiscardChanges(MenuItemWidget* item) {
    // Undoes every edit on this page, then continues the pending navigation.
    Edit() = *APP_SETTINGS_GetUserTable();
    return UI_Item_PostValueEvent(item);
}

std::uint32_t UI_ScreenUserManagement_OnProtection(MenuItemWidget* item) {
    return OpenChoices(item, kProtectionTexts,
                       static_cast<std::uint8_t>(std::size(kProtectionTexts)));
}

std::uint32_t UI_ScreenUserManagement_ProtectionHandler(WidgetHeader* widget,
                                                        const AppEvent* event) {
    if (event->code == EVT_SET_VALUE && event->argument1 == widget->id) {
        // The chosen text is mapped back to its index; a text not in the list leaves the header
        // unchanged.
        for (std::uint8_t mode = 0; mode < std::size(kProtectionTexts); ++mode) {
            if (kProtectionTexts[mode] == event->argument2) {
                Edit().header = mode;
            }
        }
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenUserManagement_RefreshProtection(MenuItemWidget* item) {
    // An out-of-range stored header shows as the first choice without being written back.
    const std::uint8_t mode = Edit().header < std::size(kProtectionTexts) ? Edit().header : 0;
    ShowText(item, kProtectionTexts[mode], 1);
    return 1;
}

std::uint32_t UI_ScreenUserManagement_OnUser(MenuItemWidget* item) {
    return OpenChoices(item, kUserTexts, APP_SETTINGS_USERS);
}

std::uint32_t UI_ScreenUserManagement_UserHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    // The slot whose label matches becomes chosen; the whole screen refreshes because every row
    // depends on the slot.
    for (std::uint8_t user = 0; user < APP_SETTINGS_USERS; ++user) {
        if (kUserTexts[user] == event->argument2) {
            UiUserManagement.chosen = user;
        }
    }
    RefreshScreen(widget);
    return 1;
}

std::uint32_t UI_ScreenUserManagement_RefreshUser(MenuItemWidget* item) {
    // The modulo keeps the label index inside kUserTexts.
    ShowText(item, kUserTexts[UiUserManagement.chosen % APP_SETTINGS_USERS], 1);
    return 1;
}

std::uint32_t UI_ScreenUserManagement_OnId(MenuItemWidget* item) {
    char name[APP_SETTINGS_USER_TEXT + 1];
    Terminated(Chosen().name, name);
    // The name is cut to UI_USER_ID_CHARS so the keyboard never starts with more text than it
    // accepts.
    name[UI_USER_ID_CHARS] = '\0';
    GUI_WidenText(g_id_text, std::size(g_id_text), name);
    OpenKeyboard(UiUserManagement.id_request, item->header.id, TEXT_ID_TITLE_USER_ID, g_id_text,
                 UI_USER_ID_CHARS, &g_id_handle);
    return 1;
}

// "---" is refused only for slot 0 (kAdminDashes); a name held by another slot gives kInUse with
// that slot as holder; the service stamp name gives kInUse with holder UI_USER_SERVICE; the slot's
// own current name passes. Example: chosen 2 and the name of slot 1 give kInUse, holder 1.
UserIdError UI_ScreenUserManagement_CheckId(const UserTable& table, std::uint8_t chosen,
                                            const char* id, std::uint8_t* holder) {
    if (std::strcmp(id, kNoUser) == 0) {
        return chosen == 0 ? UserIdError::kAdminDashes : UserIdError::kNone;
    }
    for (std::uint8_t user = 0; user < APP_SETTINGS_USERS; ++user) {
        if (user != chosen && NameIs(table.users[user], id)) {
            if (holder != nullptr) {
                *holder = user;
            }
            return UserIdError::kInUse;
        }
    }
    if (std::strcmp(id, kServiceStampName) == 0) {
        if (holder != nullptr) {
            *holder = UI_USER_SERVICE;
        }
        return UserIdError::kInUse;
    }
    return UserIdError::kNone;
}

std::uint32_t UI_ScreenUserManagement_IdHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    UserManagementState& s = UiUserManagement;
    char id[UI_USER_ID_CHARS + 1];
    Narrow(g_id_text, id, UI_USER_ID_CHARS);
    std::uint8_t holder = 0;
    s.error = UI_ScreenUserManagement_CheckId(Edit(), s.chosen, id, &holder);
    // On an error the record is untouched: the details are kept for ShowIdError, the row shows the
    // stored name again and a message box opens with ShowIdError as its fill callback.
    if (s.error != UserIdError::kNone) {
        s.error_record = holder;
        std::memcpy(s.error_id, id, sizeof s.error_id);
        UI_ScreenUserManagement_RefreshId(reinterpret_cast<MenuItemWidget*>(widget));
        const auto fill = reinterpret_cast<const void*>(UI_ScreenUserManagement_ShowIdError);
        Post({EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, Handle(fill, &g_error_fill_handle)});
        Redraw(widget);
        return 1;
    }
    UserRecord& record = Chosen();
    // "---" clears the whole record; any other ID is zero-padded into the name field.
    if (std::strcmp(id, kNoUser) == 0) {
        APP_SETTINGS_ClearUserRecord(&record);
    } else {
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, id, std::strlen(id));
    }
    // The full refresh matters because emptiness decides which keys show.
    RefreshScreen(widget);
    return 1;
}

std::uint32_t UI_ScreenUserManagement_RefreshId(MenuItemWidget* item) {
    char name[APP_SETTINGS_USER_TEXT + 1];
    Terminated(Chosen().name, name);
    ShowPlain(item, name);
    return 1;
}

std::uint32_t UI_ScreenUserManagement_OnPassword(MenuItemWidget* /*item*/) {
    // Result 0 for an empty slot, so no dialog opens.
    if (IsEmptyRecord(Chosen())) {
        return 0;
    }
    Post({EVT_OPEN_SCREEN, SCREEN_PASSWORD_CHANGE, 0, 0});
    return 1;
}

std::uint32_t UI_ScreenUserManagement_RefreshPasswordKey(MenuItemWidget* item) {
    // Empty slots get an empty, hidden key.
    if (IsEmptyRecord(Chosen())) {
        ShowText(item, TEXT_ID_EMPTY);
        Hide(item);
    } else {
        ShowText(item, TEXT_ID_CHANGE_PASSWORD);
    }
    return 1;
}

std::uint32_t UI_ScreenUserManagement_RefreshPasswordLabel(ElementWidget* label) {
    if (IsEmptyRecord(Chosen())) {
        ShowLabel(label, TEXT_ID_EMPTY);
        HideLabel(label);
    } else {
        ShowLabel(label, TEXT_ID_SVC_PASSWORD);
    }
    return 1;
}

std::uint32_t UI_ScreenUserManagement_OnRights(MenuItemWidget* /*item*/) {
    // Neither slot 0 nor an empty slot gets a rights list; it is rebuilt before each opening.
    if (UiUserManagement.chosen == 0 || IsEmptyRecord(Chosen())) {
        return 0;
    }
    PrepareRightsList();
    Post({EVT_OPEN_SCREEN, SCREEN_CHECK_LIST, 0,
          Handle(&UiUserManagement.rights_request, &g_rights_handle)});
    return 1;
}

std::uint32_t UI_ScreenUserManagement_RefreshRightsKey(MenuItemWidget* item) {
    if (UiUserManagement.chosen == 0 || IsEmptyRecord(Chosen())) {
        ShowText(item, TEXT_ID_EMPTY);
        Hide(item);
        return 1;
    }
    ShowText(item, TEXT_ID_ACCESS_CONFIGURE);
    // Preparing here keeps the request in step with the slot just shown.
    PrepareRightsList();
    return 1;
}

std::uint32_t UI_ScreenUserManagement_HideAccessLabel(ElementWidget* label) {
    if (UiUserManagement.chosen == 0 || IsEmptyRecord(Chosen())) {
        ShowLabel(label, TEXT_ID_EMPTY);
        HideLabel(label);
    } else {
        ShowLabel(label, TEXT_ID_LABEL_ACCESS);
    }
    return 1;
}

// Starts from the current rights so bits of hidden rows stay as they are; mark 1 sets a bit, 0
// clears it, any other mark leaves it. Example: rights 0x3, bit 0x2 marked 0 and bit 0x4 marked 1
// give 0x5.
std::uint32_t UI_ScreenUserManagement_ApplyRights(ScreenWidget** /*top*/,
                                                  const AppEvent* /*event*/) {
    const UserManagementState& s = UiUserManagement;
    std::uint32_t rights = Chosen().rights;
    for (std::uint8_t k = 0; k < s.rights_request.count; ++k) {
        if (s.rights_rows[k].mark == 1) {
            rights |= s.rights_row_bits[k];
        } else if (s.rights_rows[k].mark == 0) {
            rights &= ~s.rights_row_bits[k];
        }
    }
    Chosen().rights = rights;
    return 1;
}

// Fill callback for the message box: dialog window, warning icon and title, and a message built in
// UiMessageBuffer. Example: holder 1 and ID "ABC" give slot 1's label, then UserID already in use
// "ABC". Please re-enter!
std::uint32_t UI_ScreenUserManagement_ShowIdError(ScreenWidget* screen) {
    const UserManagementState& s = UiUserManagement;
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    UI_MessageBox_SetIcon(kIconWarning);
    const ElementTemplate* title = UI_Element_FindTemplate(WID_MSG_TITLE);
    *title->text_id = TEXT_ID_WARNING;
    GUI_SetText(title->text, ITEM_TEXT_UNITS, TEXT_ID_WARNING);
    *title->state = ITEM_STATE_SHOWN;

    char16_t* message = UiMessageBuffer;
    message[0] = u'\0';
    // Each part is written after the current end, with only the units left in the buffer passed
    // on.
    auto append = [message](const char16_t* text) {
        std::size_t used = 0;
        while (message[used] != u'\0') {
            ++used;
        }
        GUI_CopyText16(message + used, GUI_MESSAGE_BUFFER_UNITS - used, text);
    };
    if (s.error == UserIdError::kAdminDashes) {
        append(GUI_LookupText(TEXT_ID_ADMIN_ID_DASHES));
    } else {
        // A holder past the table is the service account, named by its stamp name.
        if (s.error_record < APP_SETTINGS_USERS) {
            append(GUI_LookupText(kUserTexts[s.error_record]));
        } else {
            char16_t service[sizeof kServiceStampName];
            GUI_WidenText(service, std::size(service), kServiceStampName);
            append(service);
        }
        append(u" ");
        append(kIdInUse);
        append(u" \"");
        char16_t id[UI_USER_ID_CHARS + 1];
        GUI_WidenText(id, std::size(id), s.error_id);
        append(id);
        append(u"\".");
    }
    append(u" ");
    append(kReenter);
    const ElementTemplate* text = UI_Element_FindTemplate(WID_MSG_TEXT);
    *text->text_id = 0;
    GUI_CopyText16(text->text, ITEM_TEXT_UNITS, message);
    *text->state = ITEM_STATE_SHOWN;
    return 1;
}

// ---- Password change ----------------------------------------------------------------------------

ScreenWidget* UI_ScreenPasswordChange_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The password dialog: three masked fields, Cancel, OK and a note popup for refused entries.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_PASSWORD_CHANGE, PAGE_PASSWORD_CHANGE,
                                       UI_Screen_ReturnToItemHandler, opener, 0,
                                       UI_ScreenPasswordChange_Init, nullptr);
    s->header.release = ReleasePasswordPage;
    WidgetHeader* root = &s->header;
    UI_MessageBox_SetIcon(kIconPassword);
    ElementWidget* title = UI_Widget_AddElement(root, 0, WID_MSG_TITLE, nullptr, nullptr);
    // The title names the chosen slot's label.
    if (title->text != nullptr) {
        GUI_BuildTextPath(
            title->text, ITEM_TEXT_UNITS,
            {TEXT_ID_SVC_PASSWORD, TEXT_ID_SEPARATOR, TEXT_ID_TITLE_DASHES, TEXT_ID_SEPARATOR,
             kUserTexts[UiUserManagement.chosen % APP_SETTINGS_USERS]});
    }
    // The three fields share callbacks and are told apart by their offset from WID_PASSWORD_OLD,
    // so the ids must stay consecutive.
    for (const std::uint32_t id : {WID_PASSWORD_OLD, WID_PASSWORD_NEW, WID_PASSWORD_CONFIRM}) {
        AddRow(root, id, UI_ScreenPasswordChange_OnField, UI_ScreenPasswordChange_FieldHandler,
               UI_ScreenPasswordChange_RefreshField);
    }
    ShowText(AddRow(root, WID_PASSWORD_CANCEL, UI_ScreenPasswordChange_OnCancel, nullptr, nullptr),
             TEXT_ID_CANCEL);
    ShowText(AddRow(root, WID_PASSWORD_OK, UI_ScreenPasswordChange_OnOk, nullptr, nullptr),
             TEXT_ID_OK);
    // Two further rows of the page are added hidden.
    Hide(AddRow(root, 12470, nullptr, nullptr, nullptr));
    Hide(AddRow(root, 12471, nullptr, nullptr, nullptr));
    UI_Widget_AddNotePopup(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenPasswordChange_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    // The opener is not redrawn, and entries from an earlier opening are wiped.
    screen->redraw_opener = 0;
    UI_ScreenPasswordChange_Wipe();
    return 1;
}

std::uint32_t UI_ScreenPasswordChange_OnField(MenuItemWidget* item) {
    // An id outside the three fields gets result 0.
    const std::uint32_t k = item->header.id - WID_PASSWORD_OLD;
    if (k >= 3) {
        return 0;
    }
    // Cleared so the keyboard opens empty instead of showing a previous entry.
    g_password_entries[k][0] = u'\0';
    OpenKeyboard(UiUserManagement.password_requests[k], item->header.id, kPasswordTitles[k],
                 g_password_entries[k], UI_PASSWORD_CHARS, &g_password_handles[k]);
    return 1;
}

std::uint32_t UI_ScreenPasswordChange_FieldHandler(WidgetHeader* widget, const AppEvent* event) {
    const std::uint32_t k = widget->id - WID_PASSWORD_OLD;
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id || k >= 3) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    char* text = UiUserManagement.passwords[k];
    // The typed text goes to passwords[k]; the bytes after it and the UTF-16 entry are wiped, so a
    // shorter re-entry keeps no old characters.
    const std::size_t length = Narrow(g_password_entries[k], text, UI_PASSWORD_CHARS);
    UI_Login_Wipe(text + length, UI_PASSWORD_CHARS + 1 - length);
    UI_Login_Wipe(g_password_entries[k], sizeof g_password_entries[k]);
    // The row shows one star per character: "abc" shows "***".
    char stars[UI_PASSWORD_CHARS + 1];
    std::memset(stars, '*', length);
    stars[length] = '\0';
    ShowPlain(item, stars);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenPasswordChange_RefreshField(MenuItemWidget* item) {
    // After a refresh the fields show blank, whatever was typed.
    ShowText(item, TEXT_ID_EMPTY);
    return 1;
}

// Checks in order: old password equals the stored one, new one is not blank, new equals confirm;
// each failure shows a note and keeps the dialog open.
std::uint32_t UI_ScreenPasswordChange_OnOk(MenuItemWidget* item) {
    UserManagementState& s = UiUserManagement;
    UserRecord& record = Chosen();
    char stored[APP_SETTINGS_USER_TEXT + 1];
    Terminated(record.password, stored);
    const bool old_right = std::strcmp(s.passwords[0], stored) == 0;
    // The stored copy is wiped right after the comparison.
    UI_Login_Wipe(stored, sizeof stored);
    if (!old_right) {
        ShowNote(&item->header, TEXT_ID_WRONG_OLD_PASSWORD);
        return 1;
    }
    if (s.passwords[1][0] == '\0') {
        ShowNote(&item->header, TEXT_ID_PASSWORD_BLANK);
        return 1;
    }
    if (std::strcmp(s.passwords[1], s.passwords[2]) != 0) {
        ShowNote(&item->header, TEXT_ID_PASSWORDS_MISMATCH);
        return 1;
    }
    // The new password goes into the edit copy only; it reaches the stored table when the
    // management page's save question is answered Yes.
    std::memset(record.password, 0, sizeof record.password);
    std::memcpy(record.password, s.passwords[1], std::strlen(s.passwords[1]));
    UI_ScreenPasswordChange_Wipe();
    Post({EVT_BACK, 1, kBackLevels, 0});
    return 1;
}

std::uint32_t UI_ScreenPasswordChange_OnCancel(MenuItemWidget* item) {
    // Typed text is wiped before going back.
    UI_ScreenPasswordChange_Wipe();
    return UI_Item_OnBack(item);
}

// Wipes the narrowed passwords, the UTF-16 entries and the first two units of each keyboard box.
void UI_ScreenPasswordChange_Wipe() {
    UI_Login_Wipe(UiUserManagement.passwords, sizeof UiUserManagement.passwords);
    UI_Login_Wipe(g_password_entries, sizeof g_password_entries);
    for (char16_t* box : KeyboardVariables.boxes) {
        if (box != nullptr) {
            UI_Login_Wipe(box, 2 * sizeof(char16_t));
        }
    }
}
