// The page parts the sensor calibration procedure and the TDL calibration build their pages from
// (both draw on the procedure's page layouts and widget ids, WID_CAL_PROC_*): items and elements
// by id, the start of a page, the capture page of a background calibration, events straight to a
// widget's handler, the posts that name the running calibration's channel and the board error.
//
// Threads: application task, inside the UI step.
#pragma once

#include <cstdint>

#include "app_queue.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"

namespace cal_proc_page {

// The screen an item belongs to; null for a null item.
ScreenWidget* ScreenOf(MenuItemWidget* item);
// A general item of the screen (value, activate and handler as given).
MenuItemWidget* AddItem(ScreenWidget* screen, std::uint32_t id, ItemFn activate,
                        std::uintptr_t value = 0, WidgetHandlerFn handler = nullptr);
ElementWidget* AddElement(ScreenWidget* screen, std::uint32_t id, ElementFn on_enable = nullptr);
// The general items and elements are shared page variables: every page starts from all hidden
// (and the capture key's state 0), with the screen's layout and value.
void BeginPage(ScreenWidget* screen, std::uint32_t layout, std::uint32_t value);
// Title (text builder fill_title) and message-box icon: the first children of every page.
ElementWidget* AddTitleAndIcon(ScreenWidget* screen, ElementFn fill_title);
// The children of the capture page of a background calibration after BeginPage: title and icon,
// Cancel and Done keys, the message pressed, the extra element in extra_state, the measured value
// with its prefix and unit. The caller refreshes and fills it.
void AddCaptureChildren(ScreenWidget* screen, ElementFn fill_title, ItemFn on_cancel,
                        ItemFn on_capture, std::uint8_t extra_state);
// code (EVT_ENABLE, EVT_DISABLE) straight to the handler of the screen's widget id.
void Send(ScreenWidget* screen, std::uint32_t id, std::uint32_t code);

// A command for the running calibration's channel (CalChannel) into CalCommandQueue.
std::uint32_t PostCommand(std::uint32_t command);
// A UI event into GuiEventQueue, dropped when it is full. Result of the put.
std::uint32_t PutEvent(const AppEvent& event);

// EVT_BOARD_COMM_ERROR for the running calibration: when it concerns CalChannel the answer wait
// ends, the busy flag clears and the step becomes the failure step. True when the error page is
// to be shown: the first such error of this calibration (CalCommErrorShown then set).
bool TakeBoardError(const AppEvent& event);

}  // namespace cal_proc_page
