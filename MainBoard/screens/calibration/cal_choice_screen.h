// The choice screens of the electronics calibration and the meter calibration share their shape:
// a channel field with the channel's sensor-type name beside it, a second choice field, a
// calibrate and a verify key. These are the parts both build and answer with.
//
// Threads: application task, inside the UI step.
#pragma once

#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

namespace cal_choice {

// A general item under parent with its value, activate, handler and refresh.
MenuItemWidget* AddItem(WidgetHeader* parent, std::uint32_t value, std::uint32_t id,
                        ItemFn activate, WidgetHandlerFn handler, ItemFn refresh);
// The name of channel's configured sensor type in the label label_id below from (a child of the
// channel field); hidden when the type has no name.
void ShowTypeName(WidgetHeader* from, std::uint32_t label_id, std::uint8_t channel);
// Activate of a choice field: list (the field's own) opened at selected. Result of the open.
std::uint32_t OpenChoice(MenuItemWidget* field, ChoiceListRecord& list, std::uint8_t selected);
// The end of every answer of a choice field: the choice page's header variables (169, 170),
// choice_screen drawn (from's screen when it is null) and a redraw requested.
void EndChoice(ScreenWidget* choice_screen, WidgetHeader* from);

}  // namespace cal_choice
