/*
 * Drives the relay choice of a relay user on the configuration screens. Open fills the shared
 * choice list and opens the drop-down. OnChoice turns the chosen text id back into a relay and
 * either opens the conflict popup or moves the user between relay lists. Show writes the current
 * relay into the item. A separate pair of functions shares one three-character buffer: the
 * keyboard edits it, and StoreRelayDelay later parses whatever the last keyboard session left
 * there into the relay's record.
 */
#include "ui_relay_field.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_option_list.h"
#include "ui_relay_conflict_request.h"
#include "ui_relay_users.h"
#include "ui_setup_rows.h"

namespace screens {

namespace {

// The table is indexed by relay number, so entry 0 is None and entry n is relay n.
constexpr std::uint16_t kChoiceTexts[RELAY_CHOICES] = {RELAY_TEXT_NONE, RELAY_TEXT_FIRST,
                                                       RELAY_TEXT_FIRST + 1, RELAY_TEXT_FIRST + 2,
                                                       RELAY_TEXT_FIRST + 3};

void SetItemText(MenuItemWidget* item, std::uint16_t text_id) {
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    if (item->text != nullptr) {
        GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    }
    // A redraw is flagged on every call, even when the item has neither a text slot nor a text.
    UiRedrawRequest = 1;
}

std::uint16_t ShownText(const MenuItemWidget* item) {
    // With no slot, the unset id never equals a choice, so OnChoice treats any pick as a change.
    return item->text_id != nullptr ? *item->text_id : ITEM_TEXT_ID_UNSET;
}

void Redraw(MenuItemWidget* item) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(&item->header)) {
        GUI_DrawScreen(&screen->header);
    }
}

}  // namespace

std::uint16_t RelayField::TextOf(std::uint8_t relay) {
    return relay < RELAY_CHOICES ? kChoiceTexts[relay] : RELAY_TEXT_NONE;
}

std::uint8_t RelayField::RelayOf(std::uint16_t text_id) {
    for (std::uint8_t relay = 0; relay < RELAY_CHOICES; ++relay) {
        if (kChoiceTexts[relay] == text_id) {
            return relay;
        }
    }
    return 0xFF;
}

void RelayField::Show(MenuItemWidget* item) const {
    if (item != nullptr && user != nullptr) {
        SetItemText(item, TextOf(RelaySourceRelay(*user)));
    }
}

std::uint32_t RelayField::Open(MenuItemWidget* item) {
    ChoiceList = {0, RELAY_CHOICES, 0, kChoiceTexts};
    return UI_OptionList_OpenAtValue(item);
}

RelayFieldAnswer RelayField::OnChoice(MenuItemWidget* item, const AppEvent* event) const {
    if (item == nullptr || user == nullptr || event->code != EVT_SET_VALUE) {
        return RelayFieldAnswer::kIgnored;
    }
    const auto text_id = static_cast<std::uint16_t>(event->argument2);
    const std::uint8_t relay = RelayOf(text_id);
    if (relay == 0xFF) {
        return RelayFieldAnswer::kIgnored;
    }
    // Choosing the relay already shown changes nothing and skips the conflict check.
    if (text_id == ShownText(item)) {
        Redraw(item);
        return RelayFieldAnswer::kUnchanged;
    }
    if (UI_ScreenRelayConflict_FindConflicts(relay, RelaySourceCode(*user)) != 0) {
        UI_ScreenRelayConflict_Open(item->header.id, relay);
        return RelayFieldAnswer::kAsked;
    }
    // The user leaves the old relay's list before its relay changes and joins the new relay's list
    // afterwards.
    const std::uint8_t old_relay = RelaySourceRelay(*user);
    UI_ScreenRelayConflict_RemoveUser(user);
    RelaySourceSetRelay(user, relay);
    UI_ScreenRelayConflict_AddUser(user);
    if (general_alarm_mark) {
        if (old_relay >= 1 && old_relay <= APP_RELAY_COUNT) {
            UiRelayRecords[old_relay - 1].general_alarm = 0;
        }
        if (relay != 0) {
            UiRelayRecords[relay - 1].general_alarm = 1;
            UiRelayRecords[relay - 1].settings.inverted = 1;
        }
    }
    SetItemText(item, text_id);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&item->header, &refresh);
    Redraw(item);
    return RelayFieldAnswer::kTaken;
}

namespace {

constexpr std::uint8_t kDelayChars = 3;
char16_t g_delay_text[kDelayChars + 1];

}  // namespace

std::uint32_t OpenRelayDelayKeyboard(MenuItemWidget* item, KeyboardRequest* request,
                                     std::uint32_t* handle) {
    // Seeds the shared buffer, which holds three characters plus NUL, with the item's current
    // text.
    GUI_CopyText16(g_delay_text, std::size(g_delay_text), item->text);
    KeyboardRequest& r = *request;
    r = KeyboardRequest{};
    r.item = item->header.id;
    r.kind = UI_KEYBOARD_NUMBER;
    r.title = TEXT_ID_RELAY_DELAY;
    r.max_length = kDelayChars;
    r.value = g_delay_text;
    r.unit = UNIT_CODE_SECONDS;
    r.prefix = UI_KEYBOARD_NO_PREFIX;
    r.selector = UI_KEYBOARD_NO_PREFIX_LAYOUT;
    r.minimum = 0.0;
    r.maximum = RELAY_DELAY_MAX_S;
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, setup_rows::RequestHandle(&r, handle)});
    return 1;
}

void StoreRelayDelay(std::uint8_t relay) {
    float value = 0.0F;
    // Relay 0, a relay above APP_RELAY_COUNT, unparsable text, infinity and NaN all leave the
    // record untouched.
    if (relay != 0 && relay <= APP_RELAY_COUNT && setup_rows::ParseNumber(g_delay_text, &value) &&
        std::isfinite(value)) {
        // The value is truncated and then clamped: 12.7 stores 12 and -3 stores 0.
        const double whole =
            std::clamp(std::trunc(static_cast<double>(value)), 0.0, RELAY_DELAY_MAX_S);
        UiRelayRecords[relay - 1].settings.delay_s = static_cast<std::uint32_t>(whole);
    }
}

}  // namespace screens
