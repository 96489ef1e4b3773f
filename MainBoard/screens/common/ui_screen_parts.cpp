/*
 * Sets a screen's table of page byte variables in table order, and posts UI events into
 * GuiEventQueue.
 */
#include "ui_screen_parts.h"

#include "gui_softkey.h"

namespace screen_parts {

void SetByteVariables(std::span<const ByteVar> variables) {
    for (const ByteVar& v : variables) {
        GUI_SetByteVariable(v.index, v.value);
    }
}

void Post(const AppEvent& event) {
    APP_QUEUE_TryPut(&GuiEventQueue, event);
}

}  // namespace screen_parts
