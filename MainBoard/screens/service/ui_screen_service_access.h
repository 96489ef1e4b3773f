// Service access after a failed board check: the changed-board list 0xA07B, the service code
// entry 0xA07C ("Tech Srv") and the serial number confirmation 0xA07D. Message-box popups in the
// dialog rectangle over the start screen.
//
// Only a changed serial number (check level 1 on every changed board) can be accepted, and only
// with the service code (UI_Login_ServiceCode, a build setting). Wrong codes count in the login
// throttle shared with the "Tech Srv" login: after five, no code is compared for 30 s and the
// entry shows the throttle's wait text. The typed code is wiped when the entry closes and never
// reaches a page variable (the field shows one '*' per character), a log or the console.
//
// Threads: application task (inside the UI step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_board.h"
#include "gui_menu_item.h"
#include "gui_screen.h"
#include "ui_db_text_ids.h"

inline constexpr std::uint8_t SERVICE_BOARD_ROWS = APP_BOARD_COUNT;

// Board check level -> its text (level 6 stays unused by the landed check).
inline constexpr std::uint16_t ServiceLevelTexts[7] = {TEXT_ID_EMPTY,
                                                       TEXT_ID_SVC_LEVEL_SERIAL,
                                                       TEXT_ID_SVC_LEVEL_PROTOCOL,
                                                       TEXT_ID_SVC_LEVEL_MEMORY,
                                                       TEXT_ID_SVC_LEVEL_PART,
                                                       TEXT_ID_SVC_LEVEL_BOOT,
                                                       TEXT_ID_SVC_LEVEL_COMM};
// Board record -> its name: "D-Board1", "D-Board2", "D-Board3".
inline constexpr std::uint16_t ServiceBoardNames[SERVICE_BOARD_ROWS] = {3132, 3133, 3134};

// The changed-board list: one row {board name, level text} per board whose level is not 0.
struct ServiceBoardList {
    std::uint8_t count;
    std::uint16_t names[SERVICE_BOARD_ROWS];
    std::uint16_t levels[SERVICE_BOARD_ROWS];
    std::uint8_t highest;  // the highest level listed
};
extern ServiceBoardList ServiceChangedBoards;
// Fills ServiceChangedBoards from the board records; returns the count.
std::uint8_t UI_ServiceInfo_CollectBoards();

// Builders of the screen table.
ScreenWidget* UI_ScreenServiceInfo_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenServiceLogin_Build(ScreenWidget* opener, std::uint32_t argument);
ScreenWidget* UI_ScreenSerialChange_Build(ScreenWidget* opener, std::uint32_t value);

// "Ok" of the code entry: the service code opens SCREEN_SERIAL_CHANGE; a wrong code shows
// "Invalid Password!", a locked throttle its wait text (no comparison). Result 1.
std::uint32_t UI_ScreenServiceLogin_Check(MenuItemWidget* item);
// "Yes" of the confirmation: BOARD_ACCEPT_IDENTITY into BoardIdentityQueue and EVT_BACK
// {SCREEN_STARTUP, 4, SCREEN_SERVICE_INFO} (down to the start screen). Result 1.
std::uint32_t UI_ScreenSerialChange_Confirm(MenuItemWidget* item);
// Empties the typed code (also when the entry closes).
void UI_ScreenServiceLogin_Wipe();
// Characters typed so far (tests; never the code itself).
std::size_t UI_ScreenServiceLogin_TypedLength();
