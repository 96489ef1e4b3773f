/*
 * Builds the calibration data screen and its detail popup and keeps their shared choice state. The
 * screen offers a channel field with the data-set field and open key as its children. Building it
 * queues job 49 for connected optical-oxygen channels in sensor mode 1 and waits until their
 * refresh marks clear or a timer ends the wait. The open key posts the popup with the first layout
 * of the chosen channel and data set. The popup titles itself, fills page 1, and on page up or
 * down rebuilds the target from the opener's fields, picks the next layout and fills it.
 * CalDataChannel, CalDataPhSet and ChoiceList are shared by the handlers below.
 */
#include "cal_data_screens.h"

#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_link.h"
#include "app_timer.h"
#include "app_topology.h"
#include "cal_answer_wait.h"
#include "cal_data_pages.h"
#include "cal_setup.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_job.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

// The channel chosen on SCREEN_CAL_DATA, set by the channel refresh and handler. The detail build
// and fill read it, and so does a page change when the popup has no opener field.
std::uint8_t CalDataChannel = 0;
// Index g of the chosen pH history data set within base 20. It is reset to 0 when the channel or
// data-set field refreshes on a pH history channel.
std::uint32_t CalDataPhSet = 0;
// The note FillNoData copies into the message box layout.
const char16_t CalDataNoDataText[] = u"No calibration data.";

namespace {

// The option list that maps a configured sensor type to its name, used by the type label and the
// popup title.
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint16_t kJobCalData = 49;
// The protocol kind sent when the sensor index is 6 or more or the channel has no sensor record.
constexpr std::uint8_t kKindNoPosition = 4;
constexpr std::uint8_t kKeyStateEnabled = 0;
constexpr std::uint8_t kKeyStateDisabled = 1;

using screen_parts::ByteVar;
// Byte page variables and the values UI_ScreenCalData_Init writes on each init.
constexpr ByteVar kInitVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 14}};

// The channel names offered by the channel field and the data sets by the data-set field.
std::uint16_t g_channel_texts[UI_CHANNEL_CHOICES] = {};
// Entries of g_channel_texts from the last channel refresh; opening the channel list reuses them.
std::uint8_t g_channel_count = 0;
// Eight slots, the most CAL_DATA_OfferedSets writes.
std::uint16_t g_set_texts[8] = {};

// The refresh wait: 1 while it runs; the channels this wait marked.
std::uint8_t g_waiting = 0;
// True only where StartRefresh itself set SensorRefreshPending, so EndWait clears no mark set by
// other code.
bool g_marked[APP_CHANNEL_CHANNEL_MAX] = {};

MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                        WidgetHandlerFn handler, ItemFn refresh) {
    return GUI_CreateItem(parent, 0, UI_Item_FindDescriptor(id), activate, handler, refresh);
}

// Clamped so channel indices stay below APP_CHANNEL_CHANNEL_MAX, the size of g_marked.
std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < APP_CHANNEL_CHANNEL_MAX ? count : APP_CHANNEL_CHANNEL_MAX;
}

// Hides the type label when the option list has no name (0) or only the empty text for the
// channel's configured type.
void ShowTypeName(WidgetHeader* from, std::uint8_t channel) {
    ElementWidget* label = setup_rows::Label(from, WID_CAL_DATA_TYPE_NAME);
    const std::uint16_t name =
        UI_OptionList_TextOf(kOptionListSensorTypes, APP_CHANNEL_GetConfiguredType(channel));
    if (name == 0 || name == TEXT_ID_EMPTY) {
        setup_rows::HideLabel(label);
    } else {
        setup_rows::ShowLabel(label, name);
    }
}

// The channel whose option-list-13 name is text_id; 0 when none.
std::uint8_t ChannelOfName(std::uint16_t text_id) {
    // A name not in the list, or one whose value is not a counted channel, falls back to channel
    // 0.
    const std::uint16_t value = UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text_id);
    return value < ChannelCount() ? static_cast<std::uint8_t>(value) : 0;
}

// Only a pH history channel resets the history set; other channels leave CalDataPhSet as it was.
void ResetPhSet(std::uint8_t channel) {
    if (CAL_DATA_SetBase(channel) == CAL_DATA_BASE_PH_HISTORY) {
        CalDataPhSet = 0;
    }
}

// ---- The refresh wait -------------------------------------------------------------------------

bool AnyPending() {
    // Scans every slot, not only counted channels, so a mark from any channel keeps the wait
    // running.
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        if (SensorRefreshPending[channel] != 0) {
            return true;
        }
    }
    return false;
}

// Clears this wait's marks, stops both wait timers and drops the busy flag; after it, ticks no
// longer reach the wait checks.
void EndWait() {
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        if (g_marked[channel]) {
            SensorRefreshPending[channel] = 0;
            g_marked[channel] = false;
        }
    }
    APP_TIMER_Stop(CAL_WAIT_BOX_SLOT);
    APP_TIMER_Stop(CAL_WAIT_LIMIT_SLOT);
    g_waiting = 0;
    UiBusyFlag = 0;
}

// Job 49 for every connected optical-oxygen channel; a ready one is marked as well.
void StartRefresh() {
    // Any matching channel starts the wait, even one that was queued but not marked.
    bool found = false;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (APP_CHANNEL_GetSensorMode(channel) != 1 ||
            APP_CHANNEL_IsSensorConnected(channel) == 0 ||
            APP_CHANNEL_GetConfiguredType(channel) != SENSOR_TYPE_O2_OPT) {
            continue;
        }
        found = true;
        // Sensor index and record decide the protocol kind sent with the job.
        const std::uint8_t key = APP_CHANNEL_GetSensorIndex(channel);
        const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
        const std::uint8_t kind =
            key >= 6 || sensor == nullptr ? kKindNoPosition : sensor->protocol_kind;
        // Queued for every matching channel, ready or not; only marking depends on readiness.
        APP_LINK_QueueRequest(APP_LINK_MakeRequest(kJobCalData, kind, key));
        // A channel that is not ready gets no mark; one already pending keeps its mark unowned, so
        // EndWait leaves it.
        if (APP_CHANNEL_IsReady(channel) == 0 || SensorRefreshPending[channel] != 0) {
            continue;
        }
        // Set before the request: the marker job may clear it no earlier than it runs. A refused
        // request leaves no mark, so the wait does not hang on a job that never comes.
        SensorRefreshPending[channel] = 1;
        if (APP_CHANNEL_RequestMarkerJob(channel) == 0) {
            SensorRefreshPending[channel] = 0;
        } else {
            g_marked[channel] = true;
        }
    }
    // With no matching channel the timers stay off and g_waiting stays 0, so events go straight to
    // the screen handler.
    if (found) {
        g_waiting = 1;
        UiBusyFlag = 1;
        APP_TIMER_Start(CAL_WAIT_BOX_SLOT, CAL_WAIT_BOX_PERIOD, 0, nullptr, 0);
        APP_TIMER_Start(CAL_WAIT_LIMIT_SLOT, CAL_WAIT_LIMIT_SECONDS, 0, nullptr, 0);
    }
}

// ---- The popup ----------------------------------------------------------------------------------

// The field of SCREEN_CAL_DATA below the popup; none when the opener is another screen.
MenuItemWidget* OpenerField(ScreenWidget* popup, std::uint32_t id) {
    // The popup's parent is the screen that opened it.
    ScreenWidget* opener = GUI_AsScreen(popup->header.parent);
    if (opener == nullptr || opener->header.id != SCREEN_CAL_DATA) {
        return nullptr;
    }
    return reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&opener->header, id));
}

// The data set shown in the opener's data-set field; the actual data set when the popup was opened
// from another screen.
std::uint16_t SetText(ScreenWidget* popup) {
    MenuItemWidget* field = OpenerField(popup, WID_CAL_DATA_SET_FIELD);
    return field != nullptr ? setup_rows::ShownText(field) : TEXT_ID_CAL_DATA_ACTUAL;
}

// Writes the state only when the item exists and has a state slot.
void SetItemState(WidgetHeader* root, std::uint32_t id, std::uint8_t state) {
    auto* item = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(root, id));
    if (item != nullptr && item->state != nullptr) {
        *item->state = state;
    }
}

void SetElementState(WidgetHeader* root, std::uint32_t id, std::uint8_t state) {
    auto* element = reinterpret_cast<ElementWidget*>(UI_Widget_FindById(root, id));
    if (element != nullptr && element->state != nullptr) {
        *element->state = state;
    }
}

// Fills the message box layout for sensor types without a calibration data page: hidden icon, the
// note text and a Back key.
void FillNoData(ScreenWidget* popup) {
    WidgetHeader* root = &popup->header;
    ElementWidget* icon = UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr);
    if (icon->state != nullptr) {
        *icon->state = ITEM_STATE_HIDDEN;
    }
    ElementWidget* note = UI_Widget_AddElement(root, 0, WID_CAL_DATA_NOTE, nullptr, nullptr);
    if (note->text_id != nullptr) {
        *note->text_id = ITEM_TEXT_ID_UNSET;
    }
    GUI_CopyText16(note->text, ITEM_TEXT_UNITS, CalDataNoDataText);
    MenuItemWidget* back = AddItem(root, WID_CAL_DATA_NOTE_BACK, UI_Item_OnBack, nullptr, nullptr);
    setup_rows::ShowText(back, TEXT_ID_BACK);
    // The message box layout's other keys and marker belong to no widget here.
    UiVar_popup_button_8_state = ITEM_STATE_HIDDEN;
    UiVar_popup_button_9_state = ITEM_STATE_HIDDEN;
    // No page mark element exists on this layout, so the template's state is hidden directly.
    if (const ElementTemplate* mark = UI_Element_FindTemplate(WID_CAL_DATA_PAGE_MARK)) {
        *mark->state = ITEM_STATE_HIDDEN;
    }
}

}  // namespace

// ---- SCREEN_CAL_DATA ------------------------------------------------------------------------

ScreenWidget* UI_ScreenCalData_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CAL_DATA, PAGE_CAL_DATA, UI_ScreenCalData_HandleEvent,
                                       opener, 0, UI_ScreenCalData_Init, nullptr);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    AddItem(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    setup_rows::ShowLabel(
        UI_Widget_AddElement(screen, 0, WID_CAL_DATA_LABEL_CHAN, nullptr, nullptr),
        TEXT_ID_CAL_LABEL_CHAN);
    MenuItemWidget* channel =
        AddItem(screen, WID_CAL_DATA_CHANNEL_FIELD, UI_ScreenCalData_OpenChannels,
                UI_ScreenCalData_ChannelHandler, UI_ScreenCalData_RefreshChannel);
    // The type label, data-set field and open key are children of the channel field, which is how
    // the handlers find them with setup_rows::Row.
    UI_Widget_AddElement(&channel->header, 0, WID_CAL_DATA_TYPE_NAME, nullptr, nullptr);
    AddItem(&channel->header, WID_CAL_DATA_SET_FIELD, UI_ScreenCalData_OpenDataSets,
            UI_ScreenCalData_DataSetHandler, UI_ScreenCalData_RefreshDataSet);
    AddItem(&channel->header, WID_CAL_DATA_OPEN_KEY, UI_ScreenCalData_OpenDetail, nullptr, nullptr);
    AddItem(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    // Cleared first so the wait flag is 1 only when this StartRefresh found a channel.
    g_waiting = 0;
    StartRefresh();
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenCalData_Init(ScreenWidget* screen) {
    // The calibration data screen takes the full window; the popup sets a dialog window in its
    // fill.
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    return 1;
}

std::uint32_t UI_ScreenCalData_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    // While the refresh wait runs, the wait timeout shows an empty message box and keeps the UI
    // busy. The second timer or a tick with nothing pending ends the wait and redraws with what
    // the dictionary now holds.
    if (g_waiting != 0) {
        switch (event->code) {
            case EVT_WAIT_TIMEOUT:
                UI_MessageBox_Show(TEXT_ID_EMPTY);
                UiBusyFlag = 1;
                return 1;
            case EVT_TIMER2_TIMEOUT:
                // A sensor that never answers: show what the dictionary holds.
                EndWait();
                GUI_DrawScreen(screen);
                return 1;
            case EVT_TICK:
                // Ends the wait only while the busy flag is still 1 and no channel has a refresh
                // pending.
                if (UiBusyFlag == 1 && !AnyPending()) {
                    EndWait();
                    GUI_DrawScreen(screen);
                    return 1;
                }
                break;
            // Ends the wait on destroy, then lets the screen handler finish the destroy.
            case EVT_DESTROY:
                EndWait();
                break;
            default:
                break;
        }
    }
    return GUI_ScreenHandler(screen, event);
}

std::uint32_t UI_ScreenCalData_RefreshChannel(MenuItemWidget* field) {
    // Rebuilds the channel choices and selects the first one, so CalDataChannel follows the field;
    // with no choices it is channel 0 and the field text is left alone.
    g_channel_count = UI_Channel_CollectChoices(0);
    for (std::uint8_t i = 0; i < g_channel_count; ++i) {
        g_channel_texts[i] = UiChannelChoices[i].text_id;
    }
    ChoiceList = {0, g_channel_count, 0, g_channel_texts};
    CalDataChannel = g_channel_count > 0 ? UiChannelChoices[0].channel : 0;
    UI_Item_SetChoices(field, g_channel_count);
    if (g_channel_count > 0) {
        setup_rows::ShowText(field, g_channel_texts[0], 1);
    }
    if (MenuItemWidget* key = setup_rows::Row(&field->header, WID_CAL_DATA_OPEN_KEY)) {
        setup_rows::ShowText(key, TEXT_ID_CAL_DATA_KEY);
    }
    ShowTypeName(&field->header, CalDataChannel);
    return 1;
}

std::uint32_t UI_ScreenCalData_OpenChannels(MenuItemWidget* field) {
    // The drop-down's request is shared with the data-set field: set it again every time.
    ChoiceList = {0, g_channel_count, 0, g_channel_texts};
    return UI_OptionList_OpenAtValue(field);
}

std::uint32_t UI_ScreenCalData_ChannelHandler(WidgetHeader* widget, const AppEvent* event) {
    auto* field = reinterpret_cast<MenuItemWidget*>(widget);
    if (event->code == EVT_SET_VALUE) {
        // argument2 carries the text id of the chosen name.
        const auto text = static_cast<std::uint16_t>(event->argument2);
        // Only a different channel resets the data-set field to the actual set, since the offered
        // sets depend on the channel.
        if (text != setup_rows::ShownText(field)) {
            CalDataChannel = ChannelOfName(text);
            ShowTypeName(widget, CalDataChannel);
            if (MenuItemWidget* set = setup_rows::Row(widget, WID_CAL_DATA_SET_FIELD)) {
                setup_rows::ShowText(set, TEXT_ID_CAL_DATA_ACTUAL, 1);
            }
            ResetPhSet(CalDataChannel);
        }
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenCalData_OpenDataSets(MenuItemWidget* field) {
    // The offered sets are collected again on every opening, from the channel chosen now.
    const std::uint8_t count = CAL_DATA_OfferedSets(CalDataChannel, g_set_texts);
    ChoiceList = {0, count, 0, g_set_texts};
    return UI_OptionList_OpenAtValue(field);
}

std::uint32_t UI_ScreenCalData_RefreshDataSet(MenuItemWidget* field) {
    const std::uint8_t channel = CalDataChannel;
    // A TDL channel that measures a second gas starts on Factory 1; every other channel starts on
    // the actual data set.
    const bool two_gas = CAL_DATA_SetBase(channel) == CAL_DATA_BASE_TWO_GAS;
    setup_rows::ShowText(field, two_gas ? TEXT_ID_CAL_DATA_FACTORY_1 : TEXT_ID_CAL_DATA_ACTUAL, 1);
    ResetPhSet(channel);
    return 1;
}

std::uint32_t UI_ScreenCalData_DataSetHandler(WidgetHeader* widget, const AppEvent* event) {
    // On a pH history channel the chosen text is looked up among the seven history entries (bases
    // 20-26); the last match wins and no match leaves CalDataPhSet unchanged.
    if (event->code == EVT_SET_VALUE &&
        CAL_DATA_SetBase(CalDataChannel) == CAL_DATA_BASE_PH_HISTORY) {
        const auto text = static_cast<std::uint16_t>(event->argument2);
        for (std::uint8_t g = 0; g < 7; ++g) {
            if (CalDataSetNames[CAL_DATA_BASE_PH_HISTORY + g] == text) {
                CalDataPhSet = g;
            }
        }
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenCalData_OpenDetail(MenuItemWidget* key) {
    MenuItemWidget* set = setup_rows::Row(&key->header, WID_CAL_DATA_SET_FIELD);
    const CalDataTarget target = CAL_DATA_Target(
        CalDataChannel, set != nullptr ? setup_rows::ShownText(set) : TEXT_ID_CAL_DATA_ACTUAL);
    const std::uint16_t layout = CAL_DATA_FirstLayout(target);
    // A channel without a page is posted as layout 0, which the popup build turns back into
    // PAGE_CAL_DATA_NONE.
    setup_rows::Post(
        {EVT_OPEN_SCREEN, SCREEN_CAL_DATA_DETAIL, 0, layout == PAGE_CAL_DATA_NONE ? 0u : layout});
    return 1;
}

// ---- SCREEN_CAL_DATA_DETAIL -----------------------------------------------------------------

ScreenWidget* UI_ScreenCalDataDetail_Build(ScreenWidget* opener, std::uint32_t argument) {
    const std::uint16_t layout =
        argument == 0 ? PAGE_CAL_DATA_NONE : static_cast<std::uint16_t>(argument);
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_CAL_DATA_DETAIL, layout, UI_ScreenCalDataDetail_HandleEvent, opener,
                         0, nullptr, nullptr);
    // Opened as a popup over the opener, not as a full screen.
    s->full_screen = 0;
    WidgetHeader* root = &s->header;
    UI_Widget_AddElement(root, 0, WID_CAL_DATA_TITLE, nullptr, nullptr);
    if (layout == PAGE_CAL_DATA_NONE) {
        FillNoData(s);
    } else {
        UI_Widget_AddElement(root, 0, WID_CAL_DATA_PAGE_MARK, nullptr, nullptr);
        const std::uint8_t channel = CalDataChannel;
        // Page keys are built for these layouts, any channel that is not digital, and flow type C.
        // Up starts disabled and down enabled to match page 1.
        if (layout == PAGE_CAL_DATA_COND_FACTORY || layout == PAGE_CAL_DATA_COND_DIGITAL ||
            layout == PAGE_CAL_DATA_PH_HISTORY || !CAL_IsDigitalChannel(channel) ||
            APP_CHANNEL_GetConfiguredType(channel) == SENSOR_TYPE_FLOW_C) {
            MenuItemWidget* up =
                AddItem(root, WID_CAL_DATA_PAGE_UP, UI_Event_PostPageUp, nullptr, nullptr);
            MenuItemWidget* down =
                AddItem(root, WID_CAL_DATA_PAGE_DOWN, UI_Event_PostPageDown, nullptr, nullptr);
            *up->state = kKeyStateDisabled;
            *down->state = kKeyStateEnabled;
        } else {
            // A single page: the layout draws no page keys.
            UiVar_msg_page_up_state = ITEM_STATE_HIDDEN;
            UiVar_msg_page_down_state = ITEM_STATE_HIDDEN;
        }
        AddItem(root, WID_CAL_DATA_DETAIL_BACK, UI_Item_OnBack, nullptr, nullptr);
    }
    // Filled before the refresh broadcast, so the widgets are refreshed after the page variables
    // are set.
    UI_ScreenCalDataDetail_Fill(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return s;
}

std::uint32_t UI_ScreenCalDataDetail_Fill(ScreenWidget* popup) {
    popup->window[0] = GUI_DIALOG_TOP_LEFT;
    popup->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    const std::uint8_t channel = CalDataChannel;
    const std::uint16_t set_text = SetText(popup);
    const CalDataTarget target = CAL_DATA_Target(channel, set_text);
    auto* title =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&popup->header, WID_CAL_DATA_TITLE));
    if (title != nullptr) {
        // Title is channel name, type name and data-set name joined by separators; the text id is
        // set to unset so the built text is used.
        GUI_BuildTextPath(
            title->text, ITEM_TEXT_UNITS,
            {UI_OptionList_TextOf(UI_OPTION_LIST_CHANNELS, channel), TEXT_ID_SEPARATOR,
             UI_OptionList_TextOf(kOptionListSensorTypes, target.type), TEXT_ID_SEPARATOR,
             set_text});
        if (title->text_id != nullptr) {
            *title->text_id = ITEM_TEXT_ID_UNSET;
        }
    }
    // The no-data popup gets only its title; it has no pages or page variables.
    if (popup->layout == PAGE_CAL_DATA_NONE) {
        return 1;
    }
    const std::uint8_t count = CAL_DATA_PageCount(target);
    // Each full fill restarts at page 1 and stores the target's page count for the page keys.
    GUI_SetByteVariable(CAL_DATA_VAR_PAGE_NUMBER, 1);
    GUI_SetByteVariable(CAL_DATA_VAR_PAGE_COUNT, count);
    // The page mark is shown only when there is more than one page.
    if (count > 1) {
        GUI_SetByteVariable(CAL_DATA_VAR_PAGE_MARK, 1);
        SetElementState(&popup->header, WID_CAL_DATA_PAGE_MARK, ITEM_STATE_SHOWN);
    } else {
        SetElementState(&popup->header, WID_CAL_DATA_PAGE_MARK, ITEM_STATE_HIDDEN);
    }
    CAL_DATA_FillPage(target, static_cast<std::uint16_t>(popup->layout));
    return 1;
}

std::uint32_t UI_ScreenCalDataDetail_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(widget, event);
    }
    ScreenWidget* popup = GUI_AsScreen(widget);
    if (popup->layout == PAGE_CAL_DATA_NONE) {
        return 1;
    }
    // The same channel and data-set group as the first fill: a page change never reads another
    // group's data set.
    MenuItemWidget* channel_field = OpenerField(popup, WID_CAL_DATA_CHANNEL_FIELD);
    const std::uint8_t channel = channel_field != nullptr
                                     ? ChannelOfName(setup_rows::ShownText(channel_field))
                                     : CalDataChannel;
    const CalDataTarget target = CAL_DATA_Target(channel, SetText(popup));
    const std::uint8_t count = CAL_DATA_PageCount(target);
    // The current page is the one last written by the fill or by this handler.
    std::uint8_t page = GUI_GetByteVariable(CAL_DATA_VAR_PAGE_NUMBER);
    if (event->code == EVT_PAGE_UP) {
        // Up at page 1 and down at the last page do nothing. Example: with 2 pages, down from page
        // 1 gives page 2, which disables down and enables up.
        if (page <= 1) {
            return 1;
        }
        SetItemState(widget, WID_CAL_DATA_PAGE_DOWN, kKeyStateEnabled);
        --page;
        if (page == 1) {
            SetItemState(widget, WID_CAL_DATA_PAGE_UP, kKeyStateDisabled);
        }
    } else {
        if (page >= count) {
            return 1;
        }
        ++page;
        if (page == count) {
            SetItemState(widget, WID_CAL_DATA_PAGE_DOWN, kKeyStateDisabled);
        }
        SetItemState(widget, WID_CAL_DATA_PAGE_UP, kKeyStateEnabled);
    }
    GUI_SetByteVariable(CAL_DATA_VAR_PAGE_NUMBER, page);
    // The layout comes from the new page and the present layout. It is stored in the popup so the
    // next page change and the fill start from it.
    const std::uint16_t layout =
        CAL_DATA_PageLayout(target, page, static_cast<std::uint16_t>(popup->layout));
    popup->layout = layout;
    // Both pH history layouts (2250 and 2251) show the page mark.
    if (layout == PAGE_CAL_DATA_PH_HISTORY || layout == PAGE_CAL_DATA_PH_HISTORY + 1) {
        SetElementState(widget, WID_CAL_DATA_PAGE_MARK, ITEM_STATE_SHOWN);
    }
    CAL_DATA_FillPage(target, layout);
    // The layout changed, so no element keeps the focus before the redraw.
    popup->focused_element = GUI_ELEMENT_NONE;
    GUI_DrawScreen(widget);
    return 1;
}

// Clears this screen's marks and wait flag without touching SensorRefreshPending or the timers.
void UI_ScreenCalData_Reset_i() {
    for (bool& marked : g_marked) {
        marked = false;
    }
    g_waiting = 0;
}

// 1 while the refresh wait runs, else 0.
std::uint8_t UI_ScreenCalData_Waiting_i() {
    return g_waiting;
}
