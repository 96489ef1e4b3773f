// Output hold: while a hold category holds a channel, the outputs that follow the channel (relays,
// analog outputs, the controller) keep the state their hold mode asks for. The state is one
// channel mask per category (bit c = channel c) and a summary word with bit n set while category
// n holds any channel.
//
// Threads: application task and the start-up before it; no lock.
#pragma once

#include <cstdint>

enum HoldCategory : std::uint8_t {
    HOLD_CLEAN = 0,           // clean cycle running
    HOLD_DIGITAL_INPUT = 1,   // digital-input action
    HOLD_MANUAL = 2,          // channel stopped from the menu
    HOLD_CALIBRATION = 3,     // calibration in progress
    HOLD_OPTO2_STATUS = 4,    // optical O2 sensor status
    HOLD_SENSOR_CHANGE = 5,   // sensor of the other mode found at the position
    HOLD_CO2_CONDITION = 6,   // CO2 channel condition
    HOLD_SENSOR_STARTUP = 7,  // sensor start-up of a connected channel
    HOLD_FILE_TRANSFER = 8,   // sensor diagnostic file transfer running
    HOLD_CATEGORY_COUNT = 9,
};

// Start values: the all-channels mask of channel_count channels ((1 << count) - 1; at most 8
// channels count), HoldUpdateQueue emptied, no category holding any channel. Start-up.
void APP_HOLD_Initialize(std::uint8_t channel_count);
// The all-channels mask set by the start-up.
std::uint8_t APP_HOLD_GetAllChannelsMask();
// The summary word (bit n: category n holds some channel) and the channel mask of a category
// (0 for a category above 8).
std::uint16_t APP_HOLD_GetSummary();
std::uint8_t APP_HOLD_GetCategoryMask(std::uint8_t category);

// Re-applies every category's holds to the outputs, after an output's configuration changed (the
// main loop calls it on HOLD_UPDATE_REAPPLY_ALL from HoldUpdateQueue).
void APP_HOLD_ReapplyAll();

// Test back door: sets a category's channel mask and its summary bit (clears the bit for mask 0)
// without touching the outputs. Nothing for a category above 8.
void APP_HOLD_SetCategoryMask_i(std::uint8_t category, std::uint8_t mask);
