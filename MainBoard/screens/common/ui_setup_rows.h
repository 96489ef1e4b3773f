// Small pieces the set-up screens of every group share: finding a row of the screen, showing a
// text id or a plain text in a row, the drop-down of a row, the "Save Changes ?" question of a
// screen's result callback and the wait for the parameter store after a Yes.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_keyboard.h"
#include "ui_screen_parts.h"

namespace setup_rows {

// The save wait the question watches: 20 ticks of 10 ms.
inline constexpr std::uint32_t kSaveWaitTicks = 20;

// The widget with id in the tree of from's screen (from itself when it has none); none when
// there is no such widget.
MenuItemWidget* Row(WidgetHeader* from, std::uint32_t id);
ElementWidget* Label(WidgetHeader* from, std::uint32_t id);
// A general item of the screen with its three callbacks.
MenuItemWidget* AddRow(WidgetHeader* parent, std::uint32_t id, ItemFn activate,
                       WidgetHandlerFn handler, ItemFn refresh);
// The text id the row shows (0 when it has none).
std::uint16_t ShownText(const MenuItemWidget* item);
// Writes value into the state byte when there is one and asks for a redraw.
void SetState(std::uint8_t* state, std::uint8_t value);
// Shows text_id in the row or label (state 0) and asks for a redraw; the form with flag also sets
// the row's flag byte when it has one (1: the row opens a list).
void ShowText(MenuItemWidget* item, std::uint16_t text_id);
void ShowText(MenuItemWidget* item, std::uint16_t text_id, std::uint8_t flag);
void ShowLabel(ElementWidget* label, std::uint16_t text_id);
// Shows an 8-bit text in the row (each byte one code point; the text-id slot unset).
void ShowPlain(MenuItemWidget* item, const char* text);
// The row's text narrowed to 8 bits (units above 255 become '?'), terminated; capacity bytes.
void ReadPlain(const MenuItemWidget* item, char* out, std::size_t capacity);
void Hide(MenuItemWidget* item);
void HideLabel(ElementWidget* label);
// Opens the screen's drop-down on the row with count texts, the shown one selected. Result as
// UI_OptionList_OpenAtValue (0 and nothing opened below two entries).
std::uint32_t OpenChoices(MenuItemWidget* item, const std::uint16_t* texts, std::uint8_t count);
// EVT_REFRESH to every widget of the screen of from, then the screen drawn.
void RefreshScreen(WidgetHeader* from);
// The UI handle of a keyboard request the screen owns (one per request, made again when it was
// released).
std::uint32_t RequestHandle(KeyboardRequest* request, std::uint32_t* handle);
// Reads a decimal number (optional blanks and sign, digits, a point) from a UTF-16 text, locale
// independent. A sign or a point without a digit reads as 0, as the number keyboard reads it.
// False, with out untouched, when the text holds no number.
bool ParseNumber(const char16_t* text, float* out);
// Posts into GuiEventQueue (dropped when the ring is full).
using screen_parts::Post;
// The result callback's question: "Save Changes ?" over screen when it was touched (the top
// screen becomes the question, result 2: the screen stays until it is answered); an untouched
// screen closes without a question (result 1).
std::uint32_t AskSave(ScreenWidget** top, const AppEvent* event, ItemFn yes, ItemFn no);
// After a Yes that wrote settings: SettingsDirty, the busy flag and the wait timer the question
// watches until the parameter store has committed.
void StartSaveWait();

}  // namespace setup_rows
