/*
 * Builds the Maintenance screen: a channel choice, a manual-hold key for the chosen channel and a
 * manual-clean key, plus the warning box that the clean key opens when it cannot start.
 * UiMaintenanceChannel is the shared state. Each build resets it to 0, the channel handler sets
 * it, and the hold key and both refresh callbacks read it. A key press flips ManualHoldFlags or
 * the clean module's manual flag and command, relabels the key Start or Stop, and redraws the
 * screen. The warning box is opened by posting EVT_OPEN_SCREEN with the reason as the argument,
 * and its builder picks its text from that argument.
 */
#include "ui_screen_maintenance.h"

#include <algorithm>

#include "app_clean.h"
#include "app_hold.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_relay_users.h"
#include "ui_screen_parts.h"

namespace {

constexpr std::uint8_t kIconBackOnly = 0;

using screen_parts::ByteVar;
// Title in path form with the "Maintenance" word, the field box size.
constexpr ByteVar kInitVariables[] = {{23, 1}, {808, 32}, {459, 80}, {460, 17}};
constexpr std::uint16_t kVarFieldBoxWidth = 169;
constexpr std::uint16_t kVarFieldBoxHeight = 170;

// Text ids handed to the drop-down by FillChannels; they are kept at file scope so the list still
// points at them after the call returns.
std::uint16_t g_channel_texts[UI_MANUAL_HOLD_CHANNELS];

std::uint8_t ChannelCount() {
    // Capped at the array size, so the fill and the channel handler never index past
    // g_channel_texts or ManualHoldFlags.
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, UI_MANUAL_HOLD_CHANNELS);
}
std::uint16_t ChannelText(std::uint8_t channel) {
    return UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
}
using screen_parts::SetText;
void Redraw(WidgetHeader* widget) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
}
void Focus(MenuItemWidget* item) {
    if (ScreenWidget* screen = UI_Widget_ScreenOf(&item->header)) {
        screen->focused_item = item->header.id;
        // Keeps the pressed key focused after the redraw; an item without a descriptor focuses no
        // element.
        screen->focused_element = item->descriptor != nullptr
                                      ? static_cast<std::uint16_t>(item->descriptor->element)
                                      : GUI_ELEMENT_NONE;
    }
}
MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                        WidgetHandlerFn handler, ItemFn refresh) {
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
}

void OnHoldKey(MenuItemWidget* item) {
    const std::uint8_t channel = UiMaintenanceChannel;
    // One bit per channel for the hold module: channel 2 gives mask 0x04.
    const auto mask = static_cast<std::uint8_t>(1u << channel);
    // Only the value 1 counts as held; any other value starts a hold.
    if (ManualHoldFlags[channel] == 1) {
        ManualHoldFlags[channel] = 0;
        SetText(item, TEXT_ID_KEY_START);
        APP_HOLD_Clear(HOLD_MANUAL, mask);
    } else {
        ManualHoldFlags[channel] = 1;
        SetText(item, TEXT_ID_KEY_STOP);
        APP_HOLD_Set(HOLD_MANUAL, mask);
    }
    // Refreshes the other items so their labels follow the new hold state.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&item->header, &refresh);
    Focus(item);
}

void Warn(std::uint8_t kind) {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_MANUAL_CLEAN, 0, kind});
}

void OnCleanKey(MenuItemWidget* item) {
    Focus(item);
    // A start is refused, in this order, when no relay is assigned to the clean slot, when a cycle
    // is past idle or waiting, or when the clean module has no relay yet. The first refusal opens
    // the warning box with its reason.
    if (APP_CLEAN_GetManualFlag() == 0) {
        const std::uint8_t phase = APP_CLEAN_GetPhase();
        if (APP_RELAY_GetAssignment(RELAY_SLOT_CLEAN) == 0) {
            Warn(MANUAL_CLEAN_NO_RELAY);
            return;
        }
        if (phase != CLEAN_IDLE && phase != CLEAN_WAITING) {
            Warn(MANUAL_CLEAN_IN_HOLD);
            return;
        }
        // The cycle has not taken the stored relay over yet: a start now would be dropped.
        if (APP_CLEAN_GetRelay() == 0) {
            Warn(MANUAL_CLEAN_NO_RELAY);
            return;
        }
        APP_CLEAN_SetManualCommand(CLEAN_MANUAL_START);
        APP_CLEAN_SetManualFlag(1);
        SetText(item, TEXT_ID_KEY_STOP);
    } else {
        // A stop command is sent only while a manual phase runs on a relay; otherwise the pending
        // request is withdrawn with CLEAN_MANUAL_NONE. The flag and the label are cleared in both
        // cases.
        const bool running =
            APP_CLEAN_GetPreviousRelay() != 0 && APP_CLEAN_GetPhase() == CLEAN_MANUAL;
        APP_CLEAN_SetManualCommand(running ? CLEAN_MANUAL_STOP : CLEAN_MANUAL_NONE);
        APP_CLEAN_SetManualFlag(0);
        SetText(item, TEXT_ID_KEY_START);
    }
}

}  // namespace

std::uint8_t UiMaintenanceChannel = 0;

ScreenWidget* UI_ScreenMaintenance_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_MAINTENANCE, PAGE_MAINTENANCE, nullptr, opener,
                                            0, UI_ScreenMaintenance_Init, nullptr);
    UI_Widget_ResetTemplates();
    // Every opening starts on channel 0, whatever was chosen before.
    UiMaintenanceChannel = 0;
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    AddItem(&screen->header, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    MenuItemWidget* channel =
        AddItem(&screen->header, ITEM_MAINT_CHANNEL, nullptr, UI_ScreenMaintenance_ChannelHandler,
                UI_ScreenMaintenance_RefreshChannel);
    UI_Item_MakeChoice(channel, UI_ScreenMaintenance_FillChannels);
    MenuItemWidget* hold = AddItem(&channel->header, ITEM_MAINT_HOLD, UI_ScreenMaintenance_OnKey,
                                   nullptr, UI_ScreenMaintenance_RefreshKey);
    AddItem(&hold->header, ITEM_MAINT_CLEAN, UI_ScreenMaintenance_OnKey, nullptr,
            UI_ScreenMaintenance_RefreshKey);
    AddItem(&screen->header, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    // The first refresh sets the channel label and the Start or Stop texts from the current state.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenMaintenance_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    return 1;
}

void UI_ScreenMaintenance_FillChannels(MenuItemWidget* /*item*/, DropDownRequest* list) {
    const std::uint8_t count = ChannelCount();
    for (std::uint8_t c = 0; c < count; ++c) {
        g_channel_texts[c] = ChannelText(c);
    }
    *list = {0, count, 0, g_channel_texts};
}

std::uint32_t UI_ScreenMaintenance_ChannelHandler(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // Choosing the text that is already shown does nothing.
    if (item->text_id != nullptr && *item->text_id == text) {
        return 1;
    }
    // Maps the chosen text back to its channel index.
    const std::uint16_t channel = UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text);
    if (channel >= ChannelCount()) {
        return 1;  // not one of the offered channels
    }
    // The broadcast below lets the hold key's refresh relabel itself for the newly chosen channel.
    UiMaintenanceChannel = static_cast<std::uint8_t>(channel);
    SetText(item, text);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(widget, &refresh);
    GUI_SetByteVariable(kVarFieldBoxWidth, 80);
    GUI_SetByteVariable(kVarFieldBoxHeight, 15);
    Redraw(widget);
    return 1;
}

std::uint32_t UI_ScreenMaintenance_RefreshChannel(MenuItemWidget* item) {
    SetText(item, ChannelText(UiMaintenanceChannel));
    return 1;
}

std::uint32_t UI_ScreenMaintenance_OnKey(MenuItemWidget* item) {
    if (item->header.id == ITEM_MAINT_HOLD) {
        OnHoldKey(item);
    } else {
        OnCleanKey(item);
    }
    Redraw(&item->header);
    return 1;
}

std::uint32_t UI_ScreenMaintenance_RefreshKey(MenuItemWidget* item) {
    // The label always follows the stored state, not the last press. The hold key reads the
    // selected channel's flag, the clean key reads the clean module's manual flag.
    const bool active = item->header.id == ITEM_MAINT_HOLD
                            ? ManualHoldFlags[UiMaintenanceChannel] == 1
                            : APP_CLEAN_GetManualFlag() == 1;
    SetText(item, active ? TEXT_ID_KEY_STOP : TEXT_ID_KEY_START);
    return 1;
}

ScreenWidget* UI_ScreenManualClean_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_MANUAL_CLEAN, PAGE_MANUAL_CLEAN, nullptr, opener,
                                            argument, UI_ScreenManualClean_Init, nullptr);
    screen->full_screen = 0;
    UI_MessageBox_SetIcon(kIconBackOnly);
    SetText(UI_Widget_AddElement(&screen->header, 0, WID_MSG_TITLE, nullptr, nullptr),
            TEXT_ID_WARNING);
    SetText(UI_Widget_AddElement(&screen->header, 0, WID_MSG_TEXT, nullptr, nullptr),
            argument == MANUAL_CLEAN_NO_RELAY ? TEXT_ID_MANUAL_CLEAN_NO_RELAY
                                              : TEXT_ID_MANUAL_CLEAN_IN_HOLD);
    AddItem(&screen->header, ITEM_MANUAL_CLEAN_BACK, UI_Item_OnBack, nullptr, nullptr);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenManualClean_Init(ScreenWidget* screen) {
    // Places the box in the dialog window instead of the full window used by the maintenance
    // screen.
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    return 1;
}
