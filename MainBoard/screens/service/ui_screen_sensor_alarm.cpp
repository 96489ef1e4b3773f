/*
 * Builds and runs the sensor alarm set-up screen, where the channel selector decides which channel
 * every other row edits. Each EVT_REFRESH broadcast makes the events, relay, mode and delay rows
 * recompute their visibility and text from that channel. The events row builds check-list rows in
 * UiSensorAlarm from the channel's working mask in UiEditCopies, and ApplyEvents writes the marks
 * back. Relay rows edit the channel's alarm and hold entries of RelaySourceTable, while mode and
 * delay rows edit the UiRelayRecords entry of the relay their parent row shows. Stored settings
 * change only when Leave's prompt runs Save; Discard reloads the edit copies instead.
 */
#include "ui_screen_sensor_alarm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "app_confdata.h"
#include "app_format.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_settings_services.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_relay_field.h"
#include "ui_relay_sources.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

namespace {

// Option list used both to fill the channel drop-down and to turn the shown text back into a
// channel index, so both directions stay consistent.
constexpr std::uint8_t kChannelList = 13;
// Parameter numbers for APP_CONFDATA_SetParam: both relay parameters use the channel as element,
// while the mask parameter uses channel * kMaskBytes + byte.
constexpr std::uint32_t kParamHoldRelay = 368;
constexpr std::uint32_t kParamAlarmRelay = 372;
constexpr std::uint32_t kParamEventMask = 373;
// Bytes per channel event mask; event bit b lives in byte b / 8 at bit position b % 8.
constexpr std::uint8_t kMaskBytes = UI_EDIT_COPY_EVENT_BYTES;

using screen_parts::ByteVar;
// Navigation level, breadcrumb 29 ("QDX / Sensor Alarm"), the general-alarm note hidden.
constexpr ByteVar kVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 29}, {47, 255}};

// Handle for the delay keyboard request, passed by address so OpenRelayDelayKeyboard can keep it
// between openings.
std::uint32_t g_delay_handle = 0;
// Handle that resolves to event_request; OpenEvents makes a new one only when this one no longer
// resolves to the request.
std::uint32_t g_events_handle = 0;

// The relay source entries of the channel; none beyond the channels with slots.
std::uint16_t* AlarmUser(std::uint8_t channel) {
    // Gives nullptr for channel 2 and up, so every caller must check, or, like Save, limit itself
    // to channels below UI_SENSOR_ALARM_RELAY_CHANNELS.
    return channel < UI_SENSOR_ALARM_RELAY_CHANNELS
               ? &RelaySourceTable[RELAY_SLOT_CHANNEL_ALARM + channel]
               : nullptr;
}
// Same rule as AlarmUser, for the channel hold slots.
std::uint16_t* HoldUser(std::uint8_t channel) {
    return channel < UI_SENSOR_ALARM_RELAY_CHANNELS
               ? &RelaySourceTable[RELAY_SLOT_CHANNEL_HOLD + channel]
               : nullptr;
}

// Clamped so loops indexing the per-channel edit copy arrays stay within APP_SETTINGS_CHANNELS
// even if the instrument reports more channels.
std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return std::min<std::uint8_t>(count, APP_SETTINGS_CHANNELS);
}

// Sensor types without events or channel alarm: analog O2 and O3, flow sensors in either mode.
bool HasNoEvents(std::uint8_t channel) {
    // Zero-initialised so a failed read leaves no stale fields behind.
    ChannelConfig config{};
    // A configuration that cannot be read counts as having no events, which hides the events row
    // and the alarm relay row.
    if (APP_CHANNEL_GetConfig(channel, &config) == 0) {
        return true;
    }
    // Only sensor_mode 1 selects the digital type field; any other mode value reads the analog
    // one.
    const bool digital = config.sensor_mode == 1;
    const std::uint8_t type = digital ? config.sensor_type_digital : config.sensor_type_analog;
    if (IsFlow(type)) {
        return true;
    }
    // The O2 dissolved and O3 exclusions apply only in analog mode; a digital sensor of such a
    // type keeps its events.
    return !digital && (IsAmperometricO2Dissolved(type) || type == SENSOR_TYPE_O3);
}

// Handlers receive the row's WidgetHeader; this views it again as the menu item row the handler
// was registered on.
MenuItemWidget* AsItem(WidgetHeader* widget) {
    return reinterpret_cast<MenuItemWidget*>(widget);
}

// A missing item or a missing state pointer reads as hidden, so callers need not check either.
bool IsShown(const MenuItemWidget* item) {
    return item != nullptr && item->state != nullptr && *item->state == ITEM_STATE_SHOWN;
}

// When hiding, the label first gets TEXT_ID_EMPTY so no old text reappears if it is shown again; a
// label that cannot be found is skipped.
void SetLabel(WidgetHeader* from, std::uint32_t id, bool shown, std::uint16_t text_id) {
    ElementWidget* label = Label(from, id);
    if (label == nullptr) {
        return;
    }
    if (shown) {
        ShowLabel(label, text_id);
        return;
    }
    ShowLabel(label, TEXT_ID_EMPTY);
    HideLabel(label);
}

// Redraws the whole screen holding the widget, since refreshes change sibling rows too; a widget
// outside any screen is not drawn.
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        screen->header.draw(&screen->header);
    }
}

// The relay a mode or delay row belongs to: the choice its parent relay row shows.
std::uint8_t ParentRelay(const MenuItemWidget* item) {
    // Mode and delay rows are created as children of their relay row in Build, which is what makes
    // this parent lookup work.
    const auto* parent = reinterpret_cast<const MenuItemWidget*>(item->header.parent);
    if (parent == nullptr) {
        return 0;
    }
    // Both 0xFF and numbers above APP_RELAY_COUNT become 0, so a non-zero result can always be
    // used as relay - 1 into UiRelayRecords.
    const std::uint8_t relay = screens::RelayField::RelayOf(ShownText(parent));
    return relay != 0xFF && relay <= APP_RELAY_COUNT ? relay : 0;
}

// Mode and delay rows are shown while the parent row is shown with a relay.
bool RelayRowShown(const MenuItemWidget* item) {
    const auto* parent = reinterpret_cast<const MenuItemWidget*>(item->header.parent);
    // A relay row that is hidden, or that shows no relay, therefore also hides its mode and delay
    // rows.
    return IsShown(parent) && ParentRelay(item) != 0;
}

// The label follows shown; the row is hidden without a slot or when not shown, and otherwise shows
// the slot's source and is marked shown. Result is always 1.
std::uint32_t RefreshRelay(MenuItemWidget* item, std::uint16_t* user, bool shown,
                           std::uint32_t label, std::uint16_t label_text) {
    SetLabel(&item->header, label, shown, label_text);
    if (!shown || user == nullptr) {
        Hide(item);
        return 1;
    }
    screens::RelayField{user, false}.Show(item);
    SetState(item->state, ITEM_STATE_SHOWN);
    if (item->flag != nullptr) {
        *item->flag = 1;
    }
    return 1;
}

std::uint32_t RefreshMode(MenuItemWidget* item) {
    if (!RelayRowShown(item)) {
        Hide(item);
        return 1;
    }
    // RelayRowShown guarantees a non-zero relay here, so the index is in range.
    const UiRelayRecord& record = UiRelayRecords[ParentRelay(item) - 1];
    ShowText(item, record.settings.inverted != 0 ? TEXT_ID_RELAY_INVERTED : TEXT_ID_RELAY_NORMAL,
             1);
    return 1;
}

std::uint32_t RefreshDelay(MenuItemWidget* item, std::uint32_t label, std::uint32_t unit) {
    const bool shown = RelayRowShown(item);
    // The delay label and its seconds unit follow the row's visibility.
    SetLabel(&item->header, label, shown, TEXT_ID_LABEL_DELAY);
    SetLabel(&item->header, unit, shown, TEXT_ID_LABEL_SEC);
    if (!shown) {
        // Text is emptied before hiding so a row shown again later does not flash an old delay.
        ShowPlain(item, "");
        Hide(item);
        return 1;
    }
    char text[16];
    // Zero decimals, so a delay_s of 15 shows as "15"; a failed format leaves an empty text.
    if (APP_FORMAT_FixedFloat(
            APP_FORMAT_NO_WIDTH, 0,
            static_cast<float>(UiRelayRecords[ParentRelay(item) - 1].settings.delay_s), text,
            sizeof text) == 0) {
        text[0] = '\0';
    }
    ShowPlain(item, text);
    if (item->flag != nullptr) {
        *item->flag = 0;
    }
    return 1;
}

// Only EVT_SET_VALUE with a slot goes to RelayField; when it asks a question (kAsked) the event is
// consumed, in every other case the default item handler gets it.
std::uint32_t OnRelay(WidgetHeader* widget, const AppEvent* event, std::uint16_t* user) {
    if (event->code == EVT_SET_VALUE && user != nullptr) {
        if (screens::RelayField{user, false}.OnChoice(AsItem(widget), event) ==
            screens::RelayFieldAnswer::kAsked) {
            return 1;
        }
    }
    return GUI_ItemHandler(widget, event);
}

// Without a relay no keyboard opens; the delay edited belongs to the relay's own record, so other
// users of that relay see the change.
std::uint32_t EditDelay(MenuItemWidget* item) {
    if (ParentRelay(item) == 0) {
        return 0;
    }
    return screens::OpenRelayDelayKeyboard(item, &UiSensorAlarm.delay_request, &g_delay_handle);
}

}  // namespace

// Static storage so the keyboard request and check-list rows it holds stay valid while those
// screens are open.
SensorAlarmScreenState UiSensorAlarm{};

// Row order and parenting matter: children sit under the channel and relay rows so refresh
// broadcasts and ParentRelay reach them, and the final EVT_REFRESH gives every row its first
// state.
ScreenWidget* UI_ScreenSensorAlarm_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_SENSOR_ALARM, PAGE_SENSOR_ALARM, nullptr, opener, 0,
                         UI_ScreenSensorAlarm_Init, UI_ScreenSensorAlarm_Leave);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    WidgetHeader* root = &screen->header;
    AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    ShowLabel(UI_Widget_AddElement(root, 0, WID_SENSOR_ALARM_OPTIONS, nullptr, nullptr),
              TEXT_ID_CAL_LABEL_OPTIONS);
    MenuItemWidget* channel =
        AddRow(root, WID_SENSOR_ALARM_CHANNEL, nullptr, UI_ScreenSensorAlarm_OnChannel, nullptr);
    UI_Item_MakeChoice(channel, UI_ScreenSensorAlarm_FillChannels);
    ShowText(channel, TEXT_ID_CHANNEL_LABEL, 1);
    // The events, relay and hold rows hang under the channel row, so OnChannel's broadcast from
    // that row reaches all of them.
    WidgetHeader* under = &channel->header;
    AddRow(under, WID_SENSOR_ALARM_EVENTS, UI_ScreenSensorAlarm_OpenEvents, nullptr,
           UI_ScreenSensorAlarm_RefreshEvents);

    MenuItemWidget* relay =
        AddRow(under, WID_SENSOR_ALARM_RELAY, UI_ScreenSensorAlarm_OpenRelayList,
               UI_ScreenSensorAlarm_OnAlarmRelay, UI_ScreenSensorAlarm_RefreshAlarmRelay);
    // Label element looked up later by SetLabel under the relay row; the delay rows get a label
    // and a unit element the same way.
    UI_Widget_AddElement(&relay->header, 0, WID_SENSOR_ALARM_RELAY_LABEL, nullptr, nullptr);
    AddRow(&relay->header, WID_SENSOR_ALARM_RELAY_MODE, UI_ScreenSensorAlarm_OpenModeList,
           UI_ScreenSensorAlarm_OnRelayMode, UI_ScreenSensorAlarm_RefreshAlarmMode);
    MenuItemWidget* delay =
        AddRow(&relay->header, WID_SENSOR_ALARM_RELAY_DELAY, UI_ScreenSensorAlarm_EditAlarmDelay,
               UI_ScreenSensorAlarm_OnDelay, UI_ScreenSensorAlarm_RefreshAlarmDelay);
    UI_Widget_AddElement(&delay->header, 0, WID_SENSOR_ALARM_RELAY_DELAY_LABEL, nullptr, nullptr);
    UI_Widget_AddElement(&delay->header, 0, WID_SENSOR_ALARM_RELAY_SEC, nullptr, nullptr);

    MenuItemWidget* hold =
        AddRow(under, WID_SENSOR_ALARM_HOLD, UI_ScreenSensorAlarm_OpenRelayList,
               UI_ScreenSensorAlarm_OnHoldRelay, UI_ScreenSensorAlarm_RefreshHoldRelay);
    UI_Widget_AddElement(&hold->header, 0, WID_SENSOR_ALARM_HOLD_LABEL, nullptr, nullptr);
    AddRow(&hold->header, WID_SENSOR_ALARM_HOLD_MODE, UI_ScreenSensorAlarm_OpenModeList,
           UI_ScreenSensorAlarm_OnRelayMode, UI_ScreenSensorAlarm_RefreshHoldMode);
    MenuItemWidget* hold_delay =
        AddRow(&hold->header, WID_SENSOR_ALARM_HOLD_DELAY, UI_ScreenSensorAlarm_EditHoldDelay,
               UI_ScreenSensorAlarm_OnDelay, UI_ScreenSensorAlarm_RefreshHoldDelay);
    UI_Widget_AddElement(&hold_delay->header, 0, WID_SENSOR_ALARM_HOLD_DELAY_LABEL, nullptr,
                         nullptr);
    UI_Widget_AddElement(&hold_delay->header, 0, WID_SENSOR_ALARM_HOLD_SEC, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenSensorAlarm_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // Sets the byte variables listed in kVariables.
    screen_parts::SetByteVariables(kVariables);
    return 1;
}

std::uint32_t UI_ScreenSensorAlarm_Leave(ScreenWidget** top, const AppEvent* event) {
    // The save prompt decides between Save and Discard.
    return AskSave(top, event, UI_ScreenSensorAlarm_Save, UI_ScreenSensorAlarm_Discard);
}

std::uint32_t UI_ScreenSensorAlarm_Save(MenuItemWidget* /*item*/) {
    // Limiting to channels with slots means AlarmUser and HoldUser never return nullptr in the
    // loops below.
    const std::uint8_t channels = std::min(ChannelCount(), UI_SENSOR_ALARM_RELAY_CHANNELS);
    // Old assignments of every slot channel are captured before anything changes, for the
    // diagnostics request at the end.
    for (std::uint8_t c = 0; c < UI_SENSOR_ALARM_RELAY_CHANNELS; ++c) {
        UiSensorAlarm.old_relays[c] = APP_RELAY_GetAssignment(RELAY_SLOT_CHANNEL_ALARM + c);
    }
    for (std::uint8_t c = 0; c < channels; ++c) {
        std::uint8_t* stored = APP_RELAY_GetSensorEventMask(c);
        if (stored != nullptr) {
            // The working mask replaces the stored one only when a stored mask exists for the
            // channel.
            std::memcpy(stored, UiEditCopies.sensor_events[c], kMaskBytes);
        }
        std::uint8_t relay = RelaySourceRelay(*AlarmUser(c));
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_ALARM + c, relay);
        APP_CONFDATA_SetParam(kParamAlarmRelay, c, &relay, sizeof relay);
        for (std::uint8_t k = 0; k < kMaskBytes; ++k) {
            std::uint8_t byte = UiEditCopies.sensor_events[c][k];
            // Element index is channel * kMaskBytes + byte, so channel 1 byte 3 goes to element
            // kMaskBytes + 3.
            APP_CONFDATA_SetParam(kParamEventMask, c * kMaskBytes + k, &byte, sizeof byte);
        }
    }
    // An empty event goes into HoldUpdateQueue after the alarm assignments and again after the
    // hold ones; the put result is not checked.
    APP_QUEUE_TryPut(&HoldUpdateQueue, AppEvent{});
    for (std::uint8_t c = 0; c < channels; ++c) {
        std::uint8_t relay = RelaySourceRelay(*HoldUser(c));
        APP_RELAY_SetAssignment(RELAY_SLOT_CHANNEL_HOLD + c, relay);
        APP_CONFDATA_SetParam(kParamHoldRelay, c, &relay, sizeof relay);
    }
    APP_CONFDATA_SetSettingsDirty(1);
    APP_QUEUE_TryPut(&HoldUpdateQueue, AppEvent{});
    // Mode and delay edits in UiRelayRecords take effect only through this apply.
    UI_EditCopy_ApplyRelays(RELAY_APPLY_GROUP_SENSOR_ALARM);
    StartSaveWait();
    // The diagnostics hook is optional; it gets old_relays' address as an integer, which points
    // into UiSensorAlarm and so outlives this call.
    if (const auto request = APP_SETTINGS_GetServices().diag_request; request != nullptr) {
        request(UI_SENSOR_ALARM_DIAG_KIND,
                reinterpret_cast<std::uintptr_t>(UiSensorAlarm.old_relays));
    }
    return 1;
}

std::uint32_t UI_ScreenSensorAlarm_Discard(MenuItemWidget* item) {
    // Masks, hold slots and relay records are all reloaded, undoing every kind of edit this screen
    // makes.
    UI_EditCopy_LoadSensorEvents();
    UI_EditCopy_LoadChannelHoldRelays();
    UI_EditCopy_LoadRelays();
    return UI_Item_PostValueEvent(item);
}

std::uint8_t UI_ScreenSensorAlarm_Channel(WidgetHeader* from) {
    const MenuItemWidget* row = from != nullptr ? Row(from, WID_SENSOR_ALARM_CHANNEL) : nullptr;
    if (row == nullptr) {
        return 0;
    }
    // A text outside list 13 gives 0xFFFF, which, like a missing row, maps to channel 0.
    const std::uint16_t value = UI_OptionList_ValueOf(kChannelList, ShownText(row));
    return value == 0xFFFF ? 0 : static_cast<std::uint8_t>(value);
}

// ---- Channel ------------------------------------------------------------------------------------

void UI_ScreenSensorAlarm_FillChannels(MenuItemWidget* /*item*/, DropDownRequest* list) {
    // Static because the drop-down request keeps pointing at these texts after the call returns.
    static std::uint16_t texts[APP_SETTINGS_CHANNELS];
    const std::uint8_t count = ChannelCount();
    for (std::uint8_t c = 0; c < count; ++c) {
        texts[c] = UI_OptionList_TextOf(kChannelList, c);
    }
    *list = {0, count, 0, texts};
}

// Only a different choice triggers the refresh broadcast; the screen is redrawn in either case.
std::uint32_t UI_ScreenSensorAlarm_OnChannel(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = AsItem(widget);
    const auto text_id = static_cast<std::uint16_t>(event->argument2);
    if (text_id != ShownText(item)) {
        ShowText(item, text_id, 1);
        const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
        GUI_Broadcast(widget, &refresh);
    }
    Redraw(widget);
    return 1;
}

// ---- Events -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenSensorAlarm_RefreshEvents(MenuItemWidget* item) {
    // Rows are rebuilt on every refresh so the check list always matches the current channel and
    // its working mask.
    const std::uint8_t channel = UI_ScreenSensorAlarm_Channel(&item->header);
    if (HasNoEvents(channel)) {
        Hide(item);
        return 1;
    }
    ShowText(item, TEXT_ID_ROW_EVENTS, 1);
    // UiSensorAlarmEvents is read right after this call, so it has to come first.
    UI_ScreenSensorAlarm_SelectEvents(channel);
    SensorAlarmScreenState& s = UiSensorAlarm;
    // Remembers the channel the rows were built for, so ApplyEvents writes that mask even if the
    // selector has moved on.
    s.events_channel = channel;
    const std::uint8_t* mask =
        channel < APP_SETTINGS_CHANNELS ? UiEditCopies.sensor_events[channel] : nullptr;
    for (std::uint8_t k = 0; k < UiSensorAlarmEvents.count; ++k) {
        const std::uint8_t bit = UiSensorAlarmEvents.bits[k];
        // For example bit 10 reads byte 1, shifted by 2; a channel without a mask shows every
        // event unticked.
        const std::uint8_t ticked = mask != nullptr ? (mask[bit / 8] >> (bit % 8)) & 1U : 0;
        s.event_rows[k] = {UiSensorAlarmEvents.codes[k], ticked};
    }
    s.event_request = {TEXT_ID_TITLE_EVENTS_OPTION, UiSensorAlarmEvents.count, s.event_rows,
                       UI_ScreenSensorAlarm_ApplyEvents};
    return 1;
}

std::uint32_t UI_ScreenSensorAlarm_OpenEvents(MenuItemWidget* /*item*/) {
    CheckListRequest& request = UiSensorAlarm.event_request;
    // A new handle is made only when the old one no longer resolves to this request, so repeated
    // openings reuse it.
    if (UI_Handle_Resolve(g_events_handle) != reinterpret_cast<std::uintptr_t>(&request)) {
        g_events_handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&request));
    }
    Post({EVT_OPEN_SCREEN, SCREEN_CHECK_LIST, 0, g_events_handle});
    return 1;
}

// Marks equal to 1 set their bit and any other value clears it; bit 10 uses flag 0x04 in byte 1.
// Events not listed keep their bits.
std::uint32_t UI_ScreenSensorAlarm_ApplyEvents(ScreenWidget** /*top*/, const AppEvent* /*event*/) {
    const std::uint8_t channel = UiSensorAlarm.events_channel;
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 1;
    }
    std::uint8_t* mask = UiEditCopies.sensor_events[channel];
    for (std::uint8_t k = 0; k < UiSensorAlarm.event_request.count; ++k) {
        const std::uint8_t bit = UiSensorAlarmEvents.bits[k];
        const auto flag = static_cast<std::uint8_t>(1U << (bit % 8));
        if (UiSensorAlarm.event_rows[k].mark == 1) {
            mask[bit / 8] |= flag;
        } else {
            mask[bit / 8] &= static_cast<std::uint8_t>(~flag);
        }
    }
    return 1;
}

// ---- Relays -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenSensorAlarm_OpenRelayList(MenuItemWidget* item) {
    return screens::RelayField::Open(item);
}

std::uint32_t UI_ScreenSensorAlarm_OnAlarmRelay(WidgetHeader* widget, const AppEvent* event) {
    // For a channel without slots the slot is nullptr, so OnRelay leaves the event to the default
    // handler.
    return OnRelay(widget, event, AlarmUser(UI_ScreenSensorAlarm_Channel(widget)));
}

std::uint32_t UI_ScreenSensorAlarm_OnHoldRelay(WidgetHeader* widget, const AppEvent* event) {
    return OnRelay(widget, event, HoldUser(UI_ScreenSensorAlarm_Channel(widget)));
}

std::uint32_t UI_ScreenSensorAlarm_RefreshAlarmRelay(MenuItemWidget* item) {
    const std::uint8_t channel = UI_ScreenSensorAlarm_Channel(&item->header);
    // The alarm relay row appears only for channels with events, while the hold relay row is
    // offered for every channel with a slot.
    return RefreshRelay(item, AlarmUser(channel), !HasNoEvents(channel),
                        WID_SENSOR_ALARM_RELAY_LABEL, TEXT_ID_LABEL_ALARM_RELAY);
}

std::uint32_t UI_ScreenSensorAlarm_RefreshHoldRelay(MenuItemWidget* item) {
    const std::uint8_t channel = UI_ScreenSensorAlarm_Channel(&item->header);
    return RefreshRelay(item, HoldUser(channel), true, WID_SENSOR_ALARM_HOLD_LABEL,
                        TEXT_ID_LABEL_HOLD_RELAY);
}

std::uint32_t UI_ScreenSensorAlarm_OpenModeList(MenuItemWidget* item) {
    const std::uint8_t relay = ParentRelay(item);
    // Returns 0 with no list when there is no relay, or when the relay carries the general alarm.
    if (relay == 0 || UiRelayRecords[relay - 1].general_alarm == 1) {
        return 0;
    }
    static constexpr std::uint16_t kModes[] = {TEXT_ID_RELAY_NORMAL, TEXT_ID_RELAY_INVERTED};
    return OpenChoices(item, kModes, 2);
}

std::uint32_t UI_ScreenSensorAlarm_OnRelayMode(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = AsItem(widget);
    const std::uint8_t relay = ParentRelay(item);
    const auto text_id = static_cast<std::uint16_t>(event->argument2);
    if (relay != 0 && (text_id == TEXT_ID_RELAY_NORMAL || text_id == TEXT_ID_RELAY_INVERTED)) {
        // Changes the relay's edit record, shared by all its users, which is stored only through
        // Save's relay apply; other text ids change nothing.
        UiRelayRecords[relay - 1].settings.inverted = text_id == TEXT_ID_RELAY_INVERTED ? 1 : 0;
        ShowText(item, text_id, 1);
    }
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenSensorAlarm_RefreshAlarmMode(MenuItemWidget* item) {
    return RefreshMode(item);
}

std::uint32_t UI_ScreenSensorAlarm_RefreshHoldMode(MenuItemWidget* item) {
    return RefreshMode(item);
}

// ---- Delay --------------------------------------------------------------------------------------

std::uint32_t UI_ScreenSensorAlarm_EditAlarmDelay(MenuItemWidget* item) {
    return EditDelay(item);
}

std::uint32_t UI_ScreenSensorAlarm_EditHoldDelay(MenuItemWidget* item) {
    return EditDelay(item);
}

std::uint32_t UI_ScreenSensorAlarm_OnDelay(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = AsItem(widget);
    screens::StoreRelayDelay(ParentRelay(item));
    // The row id selects which label and unit ids the refresh uses.
    if (item->header.id == WID_SENSOR_ALARM_HOLD_DELAY) {
        UI_ScreenSensorAlarm_RefreshHoldDelay(item);
    } else {
        UI_ScreenSensorAlarm_RefreshAlarmDelay(item);
    }
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenSensorAlarm_RefreshAlarmDelay(MenuItemWidget* item) {
    return RefreshDelay(item, WID_SENSOR_ALARM_RELAY_DELAY_LABEL, WID_SENSOR_ALARM_RELAY_SEC);
}

std::uint32_t UI_ScreenSensorAlarm_RefreshHoldDelay(MenuItemWidget* item) {
    return RefreshDelay(item, WID_SENSOR_ALARM_HOLD_DELAY_LABEL, WID_SENSOR_ALARM_HOLD_SEC);
}
