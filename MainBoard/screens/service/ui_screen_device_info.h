// The device information screen 0xA00C ("HW / SW Version"): serial number, part number, software
// and hardware version of the transmitter, its main board or one of its digital boards, chosen in
// a drop-down at the top.
//
// The transmitter's serial number shows "B000000001" when it is longer than 10 characters, its
// part number "00000001" when longer than 8. The board lines come from the identities the boards
// reported (BoardReportedIdentity); a text without a terminator ends at its field's end.
//
// Threads: application task (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_screen.h"

inline constexpr std::uint8_t DEVICE_INFO_CHOICES = 5;
inline constexpr std::uint8_t DEVICE_INFO_TRANSMITTER = 7;
inline constexpr std::uint8_t DEVICE_INFO_MAIN_BOARD = 8;

// The choice list: values 7, 8, then the board numbers 1-3 present in the topology, with their
// option list 25 texts.
struct DeviceInfoChoices {
    std::uint8_t count;
    std::uint8_t values[DEVICE_INFO_CHOICES];
    std::uint16_t text_ids[DEVICE_INFO_CHOICES];
};
extern DeviceInfoChoices DeviceInfoChoiceList;
// Fills DeviceInfoChoiceList; returns its count.
std::uint8_t UI_ScreenDeviceInfo_CollectChoices();

// Builder of the screen table.
ScreenWidget* UI_ScreenDeviceInfo_Build(ScreenWidget* opener, std::uint32_t argument);
// Writes the four lines (elements 12441-12444) for choice value (7, 8 or a board number).
void UI_ScreenDeviceInfo_Fill(ScreenWidget* screen, std::uint8_t value);
