/*
 * Builds and runs the general alarm set-up screen, which has three rows. An events row opens a
 * check list over bits of UiEditCopies.general_events[0]. A relay row works on relay source slot
 * RELAY_SLOT_GENERAL_ALARM through screens::RelayField. A delay row sits under the relay row and
 * edits the chosen relay's delay. Every row changes only edit copies; leaving goes through
 * AskSave, whose Yes path runs ApplyChanges to write the relay module and parameter store, and
 * whose No path runs DiscardChanges to reload the stored values. The delay row and the "Inverted"
 * label are shown or hidden from AlarmRelay(), so the slot must hold the current choice before
 * either row refreshes.
 */
#include "ui_screen_general_alarm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app_confdata.h"
#include "app_format.h"
#include "app_relay.h"
#include "app_settings_services.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

namespace {

// Source code passed to RelaySourceEntry in DiscardChanges, so the rebuilt slot entry is tagged as
// the general alarm's user.
constexpr std::uint8_t kGeneralAlarmCode = 1;
// Parameter store numbers written by ApplyChanges: 370 takes the relay byte as a single element,
// 371 takes one element per byte of general_events.
constexpr std::uint32_t kParamRelay = 370;
constexpr std::uint32_t kParamEvents = 371;
constexpr std::uint16_t kVarRelayShown = 46;  // 255 while no relay is chosen
// RefreshRelay writes kRelayShown to variable 46 when a relay is chosen and kRelayNone when none
// is.
constexpr std::uint8_t kRelayShown = 0;
constexpr std::uint8_t kRelayNone = 255;

using screen_parts::ByteVar;
// Byte variables set on every Init, each entry being a {variable, value} pair as
// screen_parts::ByteVar takes it.
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 18}, {47, 0}};
// The shared field-box size the relay choice leaves when nothing changed.
constexpr ByteVar kFieldBox[] = {{169, 80}, {170, 15}};

// Both start at zero; g_events_handle is reused while UI_Handle_Resolve still maps it to the check
// list request, and g_delay_handle is passed by address to screens::OpenRelayDelayKeyboard.
std::uint32_t g_delay_handle = 0;
std::uint32_t g_events_handle = 0;

// Reference into the shared RelaySourceTable; writes through it change the edit state that
// RelayField, the refresh handlers and ApplyChanges all read.
std::uint16_t& AlarmUser() {
    return RelaySourceTable[RELAY_SLOT_GENERAL_ALARM];
}

std::uint8_t AlarmRelay() {
    const std::uint8_t relay = RelaySourceRelay(AlarmUser());
    // A decoded relay above APP_RELAY_COUNT counts as no relay, so a non-zero result can be used
    // as relay - 1 into UiRelayRecords; e.g. with APP_RELAY_COUNT 4, an entry decoding to 7 gives
    // 0.
    return relay <= APP_RELAY_COUNT ? relay : 0;
}

// Made fresh on each call, so it keeps no state between the open, store and refresh handlers;
// everything lives in the slot it points at.
screens::RelayField Field() {
    return screens::RelayField{&AlarmUser(), true};
}

// Redraws the whole screen that owns widget, and does nothing when the widget has no screen.
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// A label of the screen shown with text_id, or hidden with its text emptied.
void SetLabel(WidgetHeader* from, std::uint32_t id, bool shown, std::uint16_t text_id) {
    ElementWidget* label = Label(from, id);
    if (label == nullptr) {
        return;
    }
    if (shown) {
        ShowLabel(label, text_id);
        return;
    }
    // The text is emptied as well as hidden, so no stale text is left on the label.
    ShowLabel(label, TEXT_ID_EMPTY);
    HideLabel(label);
}

}  // namespace

GeneralAlarmScreenState UiGeneralAlarm{};

ScreenWidget* UI_ScreenGeneralAlarm_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_GENERAL_ALARM, PAGE_GENERAL_ALARM, nullptr, opener, 0,
                         UI_ScreenGeneralAlarm_Init, UI_ScreenGeneralAlarm_OnLeave);
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_GENERAL_ALARM_OPTIONS, nullptr, nullptr),
              TEXT_ID_CAL_LABEL_OPTIONS);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_GENERAL_ALARM_RELAY_LABEL, nullptr, nullptr),
              TEXT_ID_AOUT_LABEL_RELAY);
    ShowText(
        AddRow(root, WID_GENERAL_ALARM_EVENTS, UI_ScreenGeneralAlarm_OpenEvents, nullptr, nullptr),
        TEXT_ID_ROW_EVENTS, 0);
    // The delay row and the "Inverted" label are children of the relay row, so a refresh of the
    // relay subtree also reaches them.
    MenuItemWidget* relay =
        AddRow(root, WID_GENERAL_ALARM_RELAY, UI_ScreenGeneralAlarm_OpenRelayChoice,
               UI_ScreenGeneralAlarm_StoreRelay, UI_ScreenGeneralAlarm_RefreshRelay);
    UI_Widget_AddElement(&relay->header, 0, WID_GENERAL_ALARM_INVERTED, nullptr, nullptr);
    MenuItemWidget* delay =
        AddRow(&relay->header, WID_GENERAL_ALARM_DELAY, UI_ScreenGeneralAlarm_EditDelay,
               UI_ScreenGeneralAlarm_StoreDelay, UI_ScreenGeneralAlarm_RefreshDelay);
    UI_Widget_AddElement(&delay->header, 0, WID_GENERAL_ALARM_DELAY_LABEL, nullptr, nullptr);
    UI_Widget_AddElement(&delay->header, 0, WID_GENERAL_ALARM_SEC, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    // Broadcast only after the tree is complete, so every refresh handler, the delay row's
    // included, finds its labels already attached.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenGeneralAlarm_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

std::uint32_t UI_ScreenGeneralAlarm_OnLeave(ScreenWidget** top, const AppEvent* event) {
    // AskSave picks ApplyChanges or DiscardChanges; either way the edit copies end up matching
    // what is stored.
    return AskSave(top, event, UI_ScreenGeneralAlarm_ApplyChanges,
                   UI_ScreenGeneralAlarm_DiscardChanges);
}

std::uint32_t UI_ScreenGeneralAlarm_ApplyChanges(MenuItemWidget* /*item*/) {
    AlarmRelaySettings* stored = APP_RELAY_GetAlarmSettings();
    std::memcpy(stored->general_events, UiEditCopies.general_events, sizeof stored->general_events);
    // Read before SetAssignment overwrites it, because the diagnostic request at the end needs the
    // old relay.
    const std::uint8_t previous = APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM);
    std::uint8_t relay = AlarmRelay();
    APP_RELAY_SetAssignment(RELAY_SLOT_GENERAL_ALARM, relay);
    APP_CONFDATA_SetParam(kParamRelay, APP_CONFDATA_ELEMENT_SINGLE, &relay, sizeof relay);
    // Writes every byte of the stored mask, not only byte 0 that the check list edits, so element
    // k of parameter 371 mirrors general_events[k].
    for (std::uint32_t element = 0; element < std::size(stored->general_events); ++element) {
        std::uint8_t mask_byte = stored->general_events[element];
        APP_CONFDATA_SetParam(kParamEvents, element, &mask_byte, sizeof mask_byte);
    }
    // The relay apply posts the all-zero event into HoldUpdateQueue; a second one would only
    // repeat the same re-apply.
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_GENERAL_ALARM);
    StartSaveWait();
    // The diagnostic request is optional; without a diag_request service the save still completes
    // with result 1.
    if (const auto request = APP_SETTINGS_GetServices().diag_request; request != nullptr) {
        request(UI_GENERAL_ALARM_DIAG_KIND, previous);
    }
    return 1;
}

std::uint32_t UI_ScreenGeneralAlarm_DiscardChanges(MenuItemWidget* item) {
    // Throws away the edited slot by rebuilding it from the stored assignment, reloads the mask
    // and relay edit copies, then passes the event on so the pending leave continues.
    AlarmUser() =
        RelaySourceEntry(kGeneralAlarmCode, APP_RELAY_GetAssignment(RELAY_SLOT_GENERAL_ALARM));
    std::memcpy(UiEditCopies.general_events, APP_RELAY_GetAlarmSettings()->general_events,
                sizeof UiEditCopies.general_events);
    UI_EditCopy_LoadRelays();
    return UI_Item_PostValueEvent(item);
}

// ---- Events -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenGeneralAlarm_OpenEvents(MenuItemWidget* /*item*/) {
    GeneralAlarmScreenState& s = UiGeneralAlarm;
    // Only byte 0 of the edited mask is mapped; with two codes, a mask of 0b10 gives rows {0, 0}
    // and {1, 1}.
    const std::uint8_t mask = UiEditCopies.general_events[0];
    for (std::uint8_t code = 0; code < UI_GENERAL_ALARM_EVENT_CODES; ++code) {
        s.event_rows[code] = {code, static_cast<std::uint8_t>((mask >> code) & 1U)};
    }
    s.event_request = {TEXT_ID_TITLE_EVENTS_OPTION, UI_GENERAL_ALARM_EVENT_CODES, s.event_rows,
                       UI_ScreenGeneralAlarm_ApplyEvents};
    if (UI_Handle_Resolve(g_events_handle) != reinterpret_cast<std::uintptr_t>(&s.event_request)) {
        g_events_handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&s.event_request));
    }
    // The check list screen gets the handle, not a pointer; its marks come back through
    // ApplyEvents.
    Post({EVT_OPEN_SCREEN, SCREEN_CHECK_LIST, 0, g_events_handle});
    return 1;
}

std::uint32_t UI_ScreenGeneralAlarm_ApplyEvents(ScreenWidget** /*top*/, const AppEvent* /*event*/) {
    std::uint8_t mask = UiEditCopies.general_events[0];
    for (std::uint8_t code = 0; code < UI_GENERAL_ALARM_EVENT_CODES; ++code) {
        const auto bit = static_cast<std::uint8_t>(1U << code);
        // Only bits 0 to UI_GENERAL_ALARM_EVENT_CODES - 1 are rewritten; e.g. mask 0x0D with marks
        // {0, 1} becomes 0x0E, and bits 2 and 3 are untouched.
        mask = UiGeneralAlarm.event_rows[code].mark == 1 ? (mask | bit) : (mask & ~bit);
    }
    UiEditCopies.general_events[0] = mask;
    return 1;
}

// ---- Relay --------------------------------------------------------------------------------------

std::uint32_t UI_ScreenGeneralAlarm_OpenRelayChoice(MenuItemWidget* item) {
    return screens::RelayField::Open(item);
}

std::uint32_t UI_ScreenGeneralAlarm_StoreRelay(WidgetHeader* widget, const AppEvent* event) {
    // Only value results are handled here; every other event goes to the generic item handler.
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    switch (Field().OnChoice(reinterpret_cast<MenuItemWidget*>(widget), event)) {
        case screens::RelayFieldAnswer::kUnchanged:
            // Nothing changed: the shared field-box variables are restored and the screen redrawn.
            screen_parts::SetByteVariables(kFieldBox);
            Redraw(widget);
            return 1;
        // Returns with neither a refresh nor a redraw.
        case screens::RelayFieldAnswer::kAsked:
            return 1;
        case screens::RelayFieldAnswer::kTaken:
            // The field refreshed the rows below; "Inverted" belongs to this row.
            UI_ScreenGeneralAlarm_RefreshRelay(reinterpret_cast<MenuItemWidget*>(widget));
            Redraw(widget);
            return 1;
        case screens::RelayFieldAnswer::kIgnored:
            break;
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenGeneralAlarm_RefreshRelay(MenuItemWidget* item) {
    Field().Show(item);
    if (item->state != nullptr) {
        *item->state = ITEM_STATE_SHOWN;
    }
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    // Visibility comes from the clamped relay, so an out-of-range slot value hides "Inverted" just
    // as "None" does.
    const bool relay = AlarmRelay() != 0;
    GUI_SetByteVariable(kVarRelayShown, relay ? kRelayShown : kRelayNone);
    SetLabel(&item->header, WID_GENERAL_ALARM_INVERTED, relay, TEXT_ID_RELAY_INVERTED);
    return 1;
}

// ---- Delay --------------------------------------------------------------------------------------

std::uint32_t UI_ScreenGeneralAlarm_EditDelay(MenuItemWidget* item) {
    // Returns 0 without opening a keyboard, because without a relay there is no delay record to
    // edit.
    if (AlarmRelay() == 0) {
        return 0;
    }
    return screens::OpenRelayDelayKeyboard(item, &UiGeneralAlarm.delay_request, &g_delay_handle);
}

std::uint32_t UI_ScreenGeneralAlarm_StoreDelay(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    // screens::StoreRelayDelay gets the current relay number; the row is then refreshed and the
    // screen redrawn so the new formatted value shows.
    screens::StoreRelayDelay(AlarmRelay());
    UI_ScreenGeneralAlarm_RefreshDelay(item);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenGeneralAlarm_RefreshDelay(MenuItemWidget* item) {
    const std::uint8_t relay = AlarmRelay();
    const bool shown = relay != 0;
    SetLabel(&item->header, WID_GENERAL_ALARM_DELAY_LABEL, shown, TEXT_ID_LABEL_DELAY);
    SetLabel(&item->header, WID_GENERAL_ALARM_SEC, shown, TEXT_ID_LABEL_SEC);
    if (shown) {
        char text[16];
        // Formats delay_s with no decimals into 16 characters, and a failed format (result 0)
        // shows an empty string. relay - 1 is in range because a non-zero AlarmRelay() is at most
        // APP_RELAY_COUNT.
        if (APP_FORMAT_FixedDouble(UiRelayRecords[relay - 1].settings.delay_s, 0, text,
                                   sizeof text) == 0) {
            text[0] = '\0';
        }
        ShowPlain(item, text);
    } else {
        // Without a relay the row holds "0" and is hidden.
        ShowPlain(item, "0");
        Hide(item);
    }
    // Cleared here, while RefreshRelay sets its own item's flag to 1.
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
    return 1;
}
