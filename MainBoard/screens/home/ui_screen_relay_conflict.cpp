/*
 * Runs the relay conflict popup and its details list, both driven by the shared RelayConflicts
 * record (count, codes, scroll). The popup's builder resolves the request from its handle argument
 * and adds "Yes", "No" and, with two or more conflicting users, "More". Its Init fills in the
 * relay name and the first user's name. "Yes" clears the relay from every source, empties
 * RelayConflicts and posts the result back to the asking item. "No" restores two field-box
 * variables and backs out. The details screen pages through RelayConflicts, refilling the shared
 * row texts after each page move, and its release hook restores the popup's button icon.
 */
#include "ui_screen_relay_conflict.h"

#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_screen_parts.h"

namespace {

// Option list from which Init takes the first conflicting user's text by code.
constexpr std::uint8_t kOptionListRelayUsers = 28;
// Variables that "No" sets back to kFieldBoxWidth and kFieldBoxHeight.
constexpr std::uint16_t kVarFieldBoxWidth = 169;
constexpr std::uint16_t kVarFieldBoxHeight = 170;
constexpr std::uint8_t kFieldBoxWidth = 80;
constexpr std::uint8_t kFieldBoxHeight = 15;
// Levels closed by the EVT_BACK that "No" posts.
constexpr std::uint32_t kBackLevels = 3;
constexpr std::uint8_t kPageKeyInactive = 1;
constexpr std::uint8_t kShown = 0;
constexpr std::uint8_t kHidden = 255;

using screen_parts::Post;
// Also raises UiRedrawRequest, so the icon change is drawn without a separate redraw call.
void SetIcon(std::uint8_t state) {
    *UI_Element_FindTemplate(WID_MSG_ICON)->state = state;
    UiRedrawRequest = 1;
}
// Sets every list element to hidden with empty text, so no element keeps a state or text left from
// an earlier use of the templates.
void HideListElements() {
    for (std::uint8_t k = 0; k < WID_LIST_ELEMENTS; ++k) {
        const ElementTemplate* element = UI_Element_FindTemplate(WID_LIST_ELEMENT_FIRST + k);
        *element->state = kHidden;
        element->text[0] = 0;
    }
}
void InitPopupWindow(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
}
// The item's value is passed through unchanged; the text id and text are written only where the
// descriptor supplies them.
MenuItemWidget* AddButton(ScreenWidget* screen, std::uintptr_t value, std::uint32_t id,
                          ItemFn activate, std::uint16_t text_id) {
    MenuItemWidget* item = GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id),
                                          activate, nullptr, nullptr);
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    if (item->text != nullptr) {
        GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    }
    return item;
}
MenuItemWidget* FindItem(WidgetHeader* screen, std::uint32_t id) {
    return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(screen, id));
}
// Ceiling division. Example with ten rows a page: 23 users give (23 + 9) / 10 = 3 pages; no users
// give 0.
std::uint8_t PageCount() {
    const std::uint32_t users = RelayConflicts.count;
    return static_cast<std::uint8_t>((users + UI_RELAY_CONFLICT_PAGE_ROWS - 1) /
                                     UI_RELAY_CONFLICT_PAGE_ROWS);
}
// The page keys follow the scroll position: page up only after the first page, page down only
// before the last.
void SetPageKey(MenuItemWidget* key, bool active) {
    if (key == nullptr) {
        return;
    }
    key->header.enabled = active ? 1 : 0;
    if (key->state != nullptr) {
        *key->state = active ? kShown : kPageKeyInactive;
    }
}
// The row texts are always refilled; page number and keys are updated only when the list spans
// more than one page. Example: position 10 of 23 gives page 2 with both keys active; position 20
// gives page 3, and page down turns inactive since 30 is not below 23.
void FillRows(WidgetHeader* screen) {
    UI_Relay_FillSourceTexts(RelayConflictRowTexts, &RelayConflicts);
    if (RelayConflicts.count <= UI_RELAY_CONFLICT_PAGE_ROWS) {
        return;
    }
    const std::uint8_t position = RelayConflicts.scroll.position;
    UiVar_page_number = static_cast<std::uint8_t>(position / UI_RELAY_CONFLICT_PAGE_ROWS + 1);
    UiVar_page_count = PageCount();
    SetPageKey(FindItem(screen, ITEM_PAGE_UP), position > 0);
    SetPageKey(
        FindItem(screen, ITEM_PAGE_DOWN),
        static_cast<std::uint32_t>(position + UI_RELAY_CONFLICT_PAGE_ROWS) < RelayConflicts.count);
}

}  // namespace

// One row text buffer per visible row, in display order, filled by UI_Relay_FillSourceTexts.
char16_t* const RelayConflictRowTexts[UI_RELAY_CONFLICT_PAGE_ROWS] = {
    UiVar_relay_conflict_row_0, UiVar_relay_conflict_row_1, UiVar_relay_conflict_row_2,
    UiVar_relay_conflict_row_3, UiVar_relay_conflict_row_4, UiVar_relay_conflict_row_5,
    UiVar_relay_conflict_row_6, UiVar_relay_conflict_row_7, UiVar_relay_conflict_row_8,
    UiVar_relay_conflict_row_9};

// ---- Conflict popup ---------------------------------------------------------------------------

ScreenWidget* UI_ScreenRelayConflict_Build(ScreenWidget* opener, std::uint32_t argument) {
    // An unresolvable handle creates no screen.
    const auto* request =
        reinterpret_cast<const RelayConflictRequest*>(UI_Handle_Resolve(argument));
    if (request == nullptr) {
        return nullptr;
    }
    // The popup owns the request's handle: it goes back when the popup closes.
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_RELAY_CONFLICT, PAGE_RELAY_CONFLICT, nullptr,
                                            opener, argument, UI_ScreenRelayConflict_Init, nullptr);
    // The request's address becomes the value of both "Yes" and "No".
    const auto value = reinterpret_cast<std::uintptr_t>(request);
    AddButton(screen, value, ITEM_RELAY_CONFLICT_YES, UI_ScreenRelayConflict_OnYes,
              TEXT_ID_WIZARD_YES);
    AddButton(screen, value, ITEM_RELAY_CONFLICT_NO, UI_ScreenRelayConflict_OnNo,
              TEXT_ID_WIZARD_NO);
    // "More" is created only with two or more users. Otherwise its descriptor is hidden and its
    // text emptied, so the template shows nothing.
    if (RelayConflicts.count >= 2) {
        UiVar_relay_conflict_more = kShown;
        AddButton(screen, 0, ITEM_RELAY_CONFLICT_MORE, UI_ScreenRelayConflict_OnMore, TEXT_ID_MORE);
    } else {
        UiVar_relay_conflict_more = kHidden;
        const ItemDescriptor* more = UI_Item_FindDescriptor(ITEM_RELAY_CONFLICT_MORE);
        *more->state = kHidden;
        more->text[0] = 0;
    }
    // The broadcast lets the new buttons draw their texts and states.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenRelayConflict_Init(ScreenWidget* screen) {
    InitPopupWindow(screen);
    HideListElements();
    const auto* request =
        reinterpret_cast<const RelayConflictRequest*>(UI_Handle_Resolve(screen->value));
    // Without a request, the relay text is that of relay 0.
    GUI_SetText(UiVar_relay_conflict_relay, std::size(UiVar_relay_conflict_relay),
                screens::RelayField::TextOf(request != nullptr ? request->relay : 0));
    // An empty conflict list shows TEXT_ID_EMPTY in place of a user name.
    const std::uint16_t user =
        RelayConflicts.count > 0
            ? UI_OptionList_TextOf(kOptionListRelayUsers,
                                   static_cast<std::uint8_t>(RelayConflicts.codes[0]))
            : TEXT_ID_EMPTY;
    GUI_SetText(UiVar_relay_conflict_user, std::size(UiVar_relay_conflict_user), user);
    SetIcon(UI_MSG_ICON_BUTTONS);
    return 1;
}

std::uint32_t UI_ScreenRelayConflict_OnYes(MenuItemWidget* /*item*/) {
    if (APP_QUEUE_IsFull(&GuiEventQueue)) {
        return 1;  // the field would never hear of it: keep every user where it is
    }
    // The request is read from UiRelayConflictRequest, not from the pressed item, and copied
    // before the shared records are cleared.
    const RelayConflictRequest request = UiRelayConflictRequest;
    UI_Relay_ClearSources(request.relay, 0);
    RelayConflicts.count = 0;
    RelayConflicts.scroll.limit = 0;
    // Relays are numbered from 1, so relay n marks record n - 1; numbers outside
    // 1..APP_RELAY_COUNT leave every record untouched.
    if (request.relay >= 1 && request.relay <= APP_RELAY_COUNT) {
        UiRelayRecords[request.relay - 1].general_alarm = 0;
    }
    // Carries the asking item, the relay's text and its number, so the asking field gets the
    // answer again.
    Post({EVT_RETURN_RESULT, request.item, screens::RelayField::TextOf(request.relay),
          request.relay});
    return 1;
}

std::uint32_t UI_ScreenRelayConflict_OnNo(MenuItemWidget* /*item*/) {
    GUI_SetByteVariable(kVarFieldBoxWidth, kFieldBoxWidth);
    GUI_SetByteVariable(kVarFieldBoxHeight, kFieldBoxHeight);
    // Emptying count and scroll limit leaves no conflicts for a later details page to show.
    RelayConflicts.count = 0;
    RelayConflicts.scroll.limit = 0;
    Post({EVT_BACK, 1, kBackLevels, 0});
    return 1;
}

std::uint32_t UI_ScreenRelayConflict_OnMore(MenuItemWidget* /*item*/) {
    Post({EVT_OPEN_SCREEN, SCREEN_RELAY_CONFLICT_DETAILS, 0, 0});
    return 1;
}

// ---- Details ----------------------------------------------------------------------------------

ScreenWidget* UI_ScreenRelayConflictDetails_Build(ScreenWidget* opener,
                                                  std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_RELAY_CONFLICT_DETAILS, PAGE_RELAY_CONFLICT_DETAILS,
                         UI_ScreenRelayConflictDetails_Handler, opener, 0,
                         UI_ScreenRelayConflictDetails_Init, nullptr);
    // Set after creation so closing the details restores the popup's button icon.
    screen->header.release = UI_ScreenRelayConflictDetails_Release;
    GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK), UI_Item_OnBack,
                   nullptr, nullptr);
    // A list that fits on one page gets only the back key and a hidden page indicator. A longer
    // list gets both page keys, with page up inactive because the list starts at position 0.
    if (RelayConflicts.count <= UI_RELAY_CONFLICT_PAGE_ROWS) {
        UiVar_page_indicator_look = kHidden;
        SetIcon(UI_MSG_ICON_BACK_ONLY);
    } else {
        GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_PAGE_DOWN),
                       UI_MessageBox_OnPageDown, nullptr, nullptr);
        MenuItemWidget* up =
            GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(ITEM_PAGE_UP),
                           UI_MessageBox_OnPageUp, nullptr, nullptr);
        SetPageKey(up, false);
        UiVar_page_indicator_look = 1;
        UiVar_page_number = 1;
        UiVar_page_count = PageCount();
        SetIcon(UI_MSG_ICON_PAGED);
    }
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenRelayConflictDetails_Init(ScreenWidget* screen) {
    InitPopupWindow(screen);
    HideListElements();
    // Rows a page, position 0, and the user count as the scroll limit, narrowed to eight bits.
    RelayConflicts.scroll = {UI_RELAY_CONFLICT_PAGE_ROWS, 0,
                             static_cast<std::uint8_t>(RelayConflicts.count)};
    UI_Relay_FillSourceTexts(RelayConflictRowTexts, &RelayConflicts);
    return 1;
}

std::uint32_t UI_ScreenRelayConflictDetails_Handler(WidgetHeader* screen, const AppEvent* event) {
    ListScroll& scroll = RelayConflicts.scroll;
    switch (event->code) {
        case EVT_PAGE_DOWN:
            // Example: at position 10 with limit 23 the position moves to 20; at 20 it stays,
            // since 30 is not below 23. The rows are refilled either way.
            if (scroll.position + UI_RELAY_CONFLICT_PAGE_ROWS < scroll.limit) {
                scroll.position =
                    static_cast<std::uint8_t>(scroll.position + UI_RELAY_CONFLICT_PAGE_ROWS);
            }
            FillRows(screen);
            return 1;
        case EVT_PAGE_UP:
            if (scroll.position > 0) {
                // Steps back one page or clamps to 0, so the position never wraps below zero.
                scroll.position =
                    static_cast<std::uint8_t>(scroll.position > UI_RELAY_CONFLICT_PAGE_ROWS
                                                  ? scroll.position - UI_RELAY_CONFLICT_PAGE_ROWS
                                                  : 0);
            }
            FillRows(screen);
            return 1;
        default:
            return GUI_ScreenHandler(screen, event);
    }
}

std::uint32_t UI_ScreenRelayConflictDetails_Release(WidgetHeader* screen) {
    SetIcon(UI_MSG_ICON_BUTTONS);
    return GUI_ReleaseScreen(screen);
}
