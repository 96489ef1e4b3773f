/*
 * Asks whether a two-point calibration follows a cap change and, on Yes, holds back the Calibrate
 * Sensor screen's start until the sensor has taken its new cap items. Build composes the question
 * and gives the Cal key handle to the screen and to both answer keys. No runs the start at once.
 * Yes writes the cap items, requests the parameter write, marks channels and starts two timers.
 * The event handler then polls on each EVT_TICK until no channel is pending, or fails on the timer
 * event. g_waiting and g_marked are file-level state shared by OnYes, the handler, EndWait and
 * Fail.
 */
#include "ui_screen_cap_change.h"

#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_timer.h"
#include "cal_answer_wait.h"
#include "cal_setup.h"
#include "cal_state.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "sensor_job.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_save_wait.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_helpers.h"
#include "ui_screen_parts.h"
#include "ui_text_helpers.h"

// Copied into the error box as a literal, not looked up through a text id.
const char16_t CapChangeNotUpdatedText[] = u"Sensor not updated. Calibration not started.";

namespace {

constexpr std::uint8_t kOptionListChannelNames = 6;
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kIconQuestion = 5;
constexpr std::uint8_t kIconWarning = 0;
// The cap items of the sensor block: 58 announces a new cap, the others are reset with it.
constexpr std::uint16_t kCapItemNewCap = 58;
constexpr std::uint16_t kCapItemsCleared[] = {57, 59, 60, 61, 62};

// 1 while Yes waits for the marked channels; the channels this wait marked.
std::uint8_t g_waiting = 0;
bool g_marked[APP_CHANNEL_CHANNEL_MAX] = {};

using screen_parts::Post;

// Every cap item is written on CalChannel, the channel being calibrated, whichever channel the
// question was opened over.
void SetSensorByte(std::uint16_t n, std::uint8_t value) {
    APP_DATA_Set(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n), CalChannel, &value,
                 sizeof value);
}

void StopTimers() {
    APP_TIMER_Stop(CAL_WAIT_BOX_SLOT);
    APP_TIMER_Stop(CAL_WAIT_LIMIT_SLOT);
}

// The text id goes into the element's id slot only when the element has one; the text itself is
// filled from the same id either way.
void AddText(WidgetHeader* parent, std::uint32_t id, std::uint16_t text_id) {
    ElementWidget* element = UI_Widget_AddElement(parent, 0, id, nullptr, nullptr);
    if (element->text_id != nullptr) {
        *element->text_id = text_id;
    }
    GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
}

MenuItemWidget* AddAnswer(WidgetHeader* parent, std::uint32_t id, std::uint32_t value,
                          ItemFn activate, std::uint16_t text_id) {
    MenuItemWidget* item =
        GUI_CreateItem(parent, value, UI_Item_FindDescriptor(id), activate, nullptr, nullptr);
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    return item;
}

// The Cal key behind a handle; none for a stale handle.
MenuItemWidget* CalKey(std::uint32_t handle) {
    return reinterpret_cast<MenuItemWidget*>(UI_Handle_Resolve(handle));
}

// The message box layout shows its own back key again.
void ReleaseLayout() {
    UiVar_message_box_answers = 0;
}

void RunStart(WidgetHeader* screen, std::uint32_t handle) {
    // Both answers end here: the question's children are destroyed and the layout released before
    // the start runs.
    GUI_DestroyChildren(screen);
    ReleaseLayout();
    // A handle that no longer resolves gives null, and then no start runs.
    if (MenuItemWidget* key = CalKey(handle)) {
        UI_ScreenCalSensor_Start(key);
    }
}

std::uint32_t FillNotUpdated(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    UI_MessageBox_SetIcon(kIconWarning);
    const ElementTemplate* title = UI_Element_FindTemplate(WID_MSG_TITLE);
    *title->text_id = TEXT_ID_ERROR;
    GUI_SetText(title->text, ITEM_TEXT_UNITS, TEXT_ID_ERROR);
    *title->state = ITEM_STATE_SHOWN;
    const ElementTemplate* message = UI_Element_FindTemplate(WID_MSG_TEXT);
    *message->text_id = ITEM_TEXT_ID_UNSET;
    GUI_CopyText16(message->text, ITEM_TEXT_UNITS, CapChangeNotUpdatedText);
    *message->state = ITEM_STATE_SHOWN;
    return 1;
}

// The wait's state back to idle: this wait's marks, both timers, UiBusyFlag.
void EndWait() {
    // Only the flags this wait set are cleared, so a pending flag set by another save wait stays.
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        if (g_marked[channel]) {
            SensorRefreshPending[channel] = 0;
            g_marked[channel] = false;
        }
    }
    StopTimers();
    g_waiting = 0;
    UiBusyFlag = 0;
}

// The wait ends without a start: nothing calibrates on a sensor that may not know its new cap.
void Fail() {
    EndWait();
    // Order: the back event closes the question, then the error box opens with a handle to
    // FillNotUpdated. When no handle can be made (0), the back still happens but no box opens.
    CalSetupRecord.capChangeAsked = 0;
    ReleaseLayout();
    Post({EVT_BACK, 1, 3, 0});
    const std::uint32_t fill = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(FillNotUpdated));
    if (fill != 0) {
        Post({EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, fill});
    }
}

// Any channel counts, not only the marked ones, so a flag already pending before Yes also holds
// the start back.
bool AnyPending() {
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        if (SensorRefreshPending[channel] != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

ScreenWidget* UI_ScreenCapChangeQuestion_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_CAP_CHANGE_QUESTION, PAGE_CAP_CHANGE_QUESTION,
                                       UI_ScreenCapChangeQuestion_HandleEvent, opener, argument,
                                       UI_ScreenDialog_Init, nullptr);
    // Only Fail and the destroy path reset capChangeAsked; a start after Yes or No leaves it at 1.
    CalSetupRecord.capChangeAsked = 1;
    s->full_screen = 0;
    UiVar_message_box_answers = 1;  // Yes and No in place of the back key
    // g_waiting is file-level, so each new question starts with no wait running.
    g_waiting = 0;
    WidgetHeader* screen = &s->header;
    ElementWidget* icon = UI_Widget_AddElement(screen, 0, WID_MSG_ICON, nullptr, nullptr);
    if (icon->state != nullptr) {
        *icon->state = kIconQuestion;
    }
    ElementWidget* title = UI_Widget_AddElement(screen, 0, WID_MSG_TITLE, nullptr, nullptr);
    GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                      {UI_OptionList_TextOf(kOptionListChannelNames, CalChannel), TEXT_ID_SEPARATOR,
                       UI_OptionList_TextOf(kOptionListSensorTypes, CalSetupRecord.sensorType),
                       TEXT_ID_SEPARATOR, CAL_TEXT_TWO_POINT});
    if (title->text_id != nullptr) {
        *title->text_id = ITEM_TEXT_ID_UNSET;
    }
    // The composed title is copied into the dynamic text that the wait box shows on
    // EVT_WAIT_TIMEOUT.
    GUI_CopyText16(GUI_GetDynamicText(CAPQ_TITLE_TEXT), GUI_DYNAMIC_TEXT_UNITS, title->text);
    AddText(screen, WID_MSG_TEXT, TEXT_ID_CAL_CAP_CHANGE_QUESTION);
    // Both answers carry the Cal key handle: No reads it from its item, and the tick reads it from
    // the screen's value.
    AddAnswer(screen, WID_CAPQ_YES, argument, UI_ScreenCapChangeQuestion_OnYes, TEXT_ID_WIZARD_YES);
    AddAnswer(screen, WID_CAPQ_NO, argument, UI_ScreenCapChangeQuestion_OnNo, TEXT_ID_WIZARD_NO);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

std::uint32_t UI_ScreenCapChangeQuestion_OnYes(MenuItemWidget* /*item*/) {
    // All cap items are written before the write request. A refused request (0) fails at once,
    // before any channel is marked or any timer started.
    for (std::uint16_t n : kCapItemsCleared) {
        SetSensorByte(n, 0);
    }
    SetSensorByte(kCapItemNewCap, 1);
    if (APP_CHANNEL_RequestParamsWrite(CalChannel) == 0) {
        Fail();
        return 1;
    }
    // Snapshot of the flags before marking: with channel 0 pending before and channels 0 and 2
    // pending after, only channel 2 becomes this wait's mark.
    bool before[APP_CHANNEL_CHANNEL_MAX];
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        before[channel] = SensorRefreshPending[channel] != 0;
    }
    UI_SaveWait_MarkReadyChannels();
    for (std::uint8_t channel = 0; channel < APP_CHANNEL_CHANNEL_MAX; ++channel) {
        g_marked[channel] = !before[channel] && SensorRefreshPending[channel] != 0;
    }
    g_waiting = 1;
    UiBusyFlag = 1;
    APP_TIMER_Start(CAL_WAIT_BOX_SLOT, CAL_WAIT_BOX_PERIOD, 0, nullptr, 0);
    APP_TIMER_Start(CAL_WAIT_LIMIT_SLOT, CAL_WAIT_LIMIT_SECONDS, 0, nullptr, 0);
    return 1;
}

std::uint32_t UI_ScreenCapChangeQuestion_OnNo(MenuItemWidget* item) {
    const auto handle = static_cast<std::uint32_t>(item->value);
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    if (screen != nullptr) {
        RunStart(&screen->header, handle);
    }
    return 1;
}

std::uint32_t UI_ScreenCapChangeQuestion_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code == EVT_WAIT_TIMEOUT) {
        UI_MessageBox_Show(CAPQ_TITLE_TEXT);
        return 1;
    }
    // The timer event fails only a running wait; without one it goes to GUI_ScreenHandler.
    if (g_waiting != 0 && event->code == EVT_TIMER2_TIMEOUT) {
        Fail();
        return 1;
    }
    if (event->code == EVT_DESTROY) {
        // Closed from outside (a sensor change): no wait and no question layout outlive it.
        if (g_waiting != 0) {
            EndWait();
            CalSetupRecord.capChangeAsked = 0;
        }
        ReleaseLayout();
        return GUI_ScreenHandler(screen, event);
    }
    // Each tick of a wait polls. The first tick with no channel pending ends the wait and runs the
    // start with the screen's handle.
    if (g_waiting != 0 && event->code == EVT_TICK) {
        if (AnyPending()) {
            return 1;
        }
        EndWait();
        RunStart(screen,
                 static_cast<std::uint32_t>(reinterpret_cast<ScreenWidget*>(screen)->value));
        return 1;
    }
    return GUI_ScreenHandler(screen, event);
}
