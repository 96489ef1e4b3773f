// Small parts the screens of every group write the same way: tables of page byte variables set in
// one go, a UI event posted for the UI step, and a widget's state byte and text.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstdint>
#include <span>

#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_menu_item.h"
#include "gui_toolkit.h"
#include "ui_main.h"

namespace screen_parts {

// One page byte variable (GUI_SetByteVariable index) and the value a screen gives it.
struct ByteVar {
    std::uint16_t index;
    std::uint8_t value;
};
// Every variable of the table set, in table order.
void SetByteVariables(std::span<const ByteVar> variables);

// A UI event into GuiEventQueue for the UI step; dropped when the ring is full.
void Post(const AppEvent& event);

// The widget's state byte (when it has one), with a redraw request. Null: nothing.
template <typename W>
void SetState(W* widget, std::uint8_t state) {
    if (widget != nullptr && widget->state != nullptr) {
        *widget->state = state;
        UiRedrawRequest = 1;
    }
}
// text_id into the widget's text id (when bound) and its text (when it has one), with a redraw
// request. Null: nothing.
template <typename W>
void SetText(W* widget, std::uint16_t text_id) {
    if (widget == nullptr) {
        return;
    }
    if (widget->text_id != nullptr) {
        *widget->text_id = text_id;
    }
    if (widget->text != nullptr) {
        GUI_SetText(widget->text, ITEM_TEXT_UNITS, text_id);
    }
    UiRedrawRequest = 1;
}

}  // namespace screen_parts
