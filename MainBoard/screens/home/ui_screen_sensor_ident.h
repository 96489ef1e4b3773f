// SCREEN_SENSOR_IDENT (0xA07E): the popup through which the channels' sensor start-up asks and
// tells the user (22 prompt kinds). The UI step opens it with the handle of UiPromptRecord
// {channel, kind} and rewrites it in place (EVT_PROMPT_UPDATE) for each later prompt; the answers
// go into the channel's ChannelEventRing (APP_QUEUE_TryPut: a full ring drops the answer, the
// popup stays and the callback answers 0).
//
// A prompt with a time-out runs soft-timer slot 6 (one-shot, 10 ms steps, run from the UI step);
// its expiry posts EVT_PROMPT_TIMEOUT, which the popup turns into the kind's time-out answer.
//
// Threads: application task, inside the UI step (display lock held).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_main.h"

struct SensorPromptDescriptor {
    std::uint8_t kind;  // 0-21: the prompt CHANNEL_PROMPT_FIRST + kind
    std::uint8_t has_yes;
    std::uint8_t has_no;
    std::uint8_t has_back;
    std::uint32_t timeout_ms;  // 0: none
};
inline constexpr std::size_t UI_SENSOR_PROMPT_KINDS = 22;
extern const SensorPromptDescriptor SensorPromptTable[UI_SENSOR_PROMPT_KINDS];

inline constexpr std::uint16_t PAGE_SENSOR_IDENT = 3380;
inline constexpr std::uint32_t WID_PROMPT_BOX = 12427;  // look: 0 one text, 1 two, 2 note
inline constexpr std::uint32_t WID_PROMPT_SECOND_LINE = 12503;
inline constexpr std::uint32_t ITEM_PROMPT_NO = 12469;
inline constexpr std::uint32_t ITEM_PROMPT_YES = 12472;

// The screen table's builder: argument is the UI handle of a PromptRecord (a released handle or
// a kind above 21 builds nothing). Popup window (47,27)-(268,212), value = the handle.
ScreenWidget* UI_ScreenSensorIdent_Build(ScreenWidget* opener, std::uint32_t argument);
// Releases the popup's children but its soft-key bar, adds title, message box, message, second
// line, icon and the keys of the record's kind, stores the handle as the screen's value, fills
// the content and refreshes.
void UI_ScreenSensorIdent_Rebuild(ScreenWidget* screen, std::uint32_t record_handle);
// The content of the screen's record: prompt timer (stopped, then armed for a kind with a
// time-out), the channel's prompt-posted flag cleared, title, key texts, icon and the composed
// message. Nothing for a screen without a live record.
void UI_ScreenSensorIdent_Fill(ScreenWidget* screen);
// EVT_PROMPT_UPDATE {c handle}: rebuilt and drawn, 1. EVT_PROMPT_TIMEOUT: the time-out answer
// (1 posted, 0 ring full). Others: GUI_ScreenHandler.
std::uint32_t UI_ScreenSensorIdent_HandleEvent(WidgetHeader* screen, const AppEvent* event);
// The keys. Result 1 when the answer was posted, 0 for a missing item or record, or a full ring.
std::uint32_t UI_ScreenSensorIdent_OnYes(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorIdent_OnNo(MenuItemWidget* item);
std::uint32_t UI_ScreenSensorIdent_OnBack(MenuItemWidget* item);
// Slot 6's callback: {EVT_PROMPT_TIMEOUT, 0, 0, 0} into GuiEventQueue (dropped when full).
void UI_ScreenSensorIdent_OnTimeout();

// The message of kind for channel, composed as the popup shows it (message, second line).
struct SensorPromptTexts {
    char16_t message[ITEM_TEXT_UNITS];
    char16_t second_line[ITEM_TEXT_UNITS];
    std::uint8_t box_look;  // WID_PROMPT_BOX state
    bool title;
};
void UI_ScreenSensorIdent_Compose(std::uint8_t kind, std::uint8_t channel, SensorPromptTexts* out);
