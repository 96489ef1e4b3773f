/*
 * Helpers that the procedure pages build on. They add items and elements to a screen by widget id,
 * reset the shared page templates when a page starts, assemble the capture page of a background
 * calibration, hand an event directly to a widget's handler, and post commands and events through
 * the wizard's queues. TakeBoardError updates the shared calibration state (CalStepIndex,
 * UiBusyFlag, CalCommErrorShown) so that only the first communication error of a calibration leads
 * to an error page.
 */
#include "cal_proc_page.h"

#include "cal_answer_wait.h"
#include "cal_proc_sequence.h"
#include "cal_state.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "wizard_pattern.h"

namespace cal_proc_page {

ScreenWidget* ScreenOf(MenuItemWidget* item) {
    return item != nullptr ? UI_Widget_ScreenOf(&item->header) : nullptr;
}

MenuItemWidget* AddItem(ScreenWidget* screen, std::uint32_t id, ItemFn activate,
                        std::uintptr_t value, WidgetHandlerFn handler) {
    return GUI_CreateItem(&screen->header, value, UI_Item_FindDescriptor(id), activate, handler,
                          nullptr);
}

ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id, ElementFn on_enable) {
    return UI_Widget_AddElement(&screen->header, 0, id, nullptr, on_enable);
}

void BeginPage(ScreenWidget* screen, std::uint32_t layout, std::uint32_t value) {
    // Templates are reset before layout and value are set, so a new page never inherits visibility
    // from the previous one. The capture key state also goes back to 0, and only
    // AddCaptureChildren sets it to 1.
    UI_Widget_ResetTemplates();
    UiVar_cal_proc_capture_key = 0;
    screen->layout = layout;
    screen->value = value;
}

ElementWidget* AddTitleAndIcon(ScreenWidget* screen, ElementFn fill_title) {
    ElementWidget* title = AddElement(screen, WID_CAL_PROC_TITLE, fill_title);
    AddElement(screen, WID_CAL_PROC_ICON);
    return title;
}

void AddCaptureChildren(ScreenWidget* screen, ElementFn fill_title, ItemFn on_cancel,
                        ItemFn on_capture, std::uint8_t extra_state) {
    UiVar_cal_proc_capture_key = 1;  // the Done key has no state byte of its own
    AddTitleAndIcon(screen, fill_title);
    AddItem(screen, WID_CAL_PROC_CANCEL, on_cancel);
    AddItem(screen, WID_CAL_PROC_CAPTURE, on_capture);
    wizard::SetState(AddElement(screen, WID_CAL_PROC_MESSAGE), ITEM_STATE_PRESSED);
    wizard::SetState(AddElement(screen, WID_CAL_PROC_EXTRA), extra_state);
    AddElement(screen, WID_CAL_PROC_MEASURED);
    AddElement(screen, WID_CAL_PROC_MEASURED_PREFIX);
    AddElement(screen, WID_CAL_PROC_MEASURED_UNIT);
}

void Send(ScreenWidget* screen, std::uint32_t id, std::uint32_t code) {
    WidgetHeader* widget = UI_Widget_FindById(&screen->header, id);
    // A missing widget, or one without a handler, is skipped silently. The event's last two fields
    // are always 0.
    if (widget != nullptr && widget->handler != nullptr) {
        const AppEvent event{code, id, 0, 0};
        widget->handler(widget, &event);
    }
}

std::uint32_t PostCommand(std::uint32_t command) {
    return wizard::PostCommand(command, CalChannel, 0);
}

std::uint32_t PutEvent(const AppEvent& event) {
    return wizard::PutEvent(event);
}

bool TakeBoardError(const AppEvent& event) {
    if (event.argument1 != CalChannel) {
        return false;
    }
    // This cleanup runs on every error for this channel, repeated ones included. Only the error
    // page is limited to the first error.
    CAL_AnswerWait_Stop();
    UiBusyFlag = 0;
    CalStepIndex = CAL_PROC_FAILURE_STEP;
    if (CalCommErrorShown != 0) {
        return false;
    }
    CalCommErrorShown = 1;
    return true;
}

}  // namespace cal_proc_page
