// Output hold: while a hold category holds a channel, the outputs that follow the channel (relays,
// analog outputs, the controller) keep the state their hold mode asks for. The state is one
// channel mask per category (bit c = channel c) and a summary word with bit n set while category
// n holds any channel.
//
// Each output has an entry that records, per category, the channels holding it. An output enters
// its hold when the first category takes it and leaves it when the last lets go: a relay through
// the relay driver's hold enter / leave (phase 1), an analog output or the controller through its
// hold flag. The relays of an output are: the set points' relays (relay slot 16 + set point), the
// analog outputs' alarm relays (slot 7 + output) and the clean relay (slot 15) for the channels the
// clean cycle cleans. A clean hold (category 0) never holds the clean relay, nor does any other
// category while the clean cycle runs (phases 1, 2, 4, 5, 8, 9).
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
// channels count), HoldUpdateQueue emptied, no category holding any channel, every output entry
// free and every hold flag 0. Start-up.
void APP_HOLD_Initialize(std::uint8_t channel_count);
// The all-channels mask set by the start-up.
std::uint8_t APP_HOLD_GetAllChannelsMask();
// The summary word (bit n: category n holds some channel) and the channel mask of a category
// (0 for a category above 8).
std::uint16_t APP_HOLD_GetSummary();
std::uint8_t APP_HOLD_GetCategoryMask(std::uint8_t category);

// Holds the outputs of channel mask by category (0-8). Returns 0 done; 1 when any of the channels
// is already held by that category; 2 for a mask beyond the all-channels mask or a category above
// 8. Only 0 changes anything: outputs not yet held enter their hold, the category's mask takes the
// channels and its summary bit is set (for a non-empty mask).
std::uint8_t APP_HOLD_Set(std::uint8_t category, std::uint8_t mask);
// Releases channel mask from category. Returns 0 done; 2 for a mask beyond the all-channels mask or
// a category above 8; 3 when not all of the channels are held by that category. Only 0 changes
// anything: outputs no category holds any more leave their hold; an empty mask clears the summary
// bit.
std::uint8_t APP_HOLD_Clear(std::uint8_t category, std::uint8_t mask);
// 1 when a category 1-8 holds any channel of mask (the clean hold does not count), else 0.
std::uint8_t APP_HOLD_IsHeld(std::uint8_t mask);
// Hold flags read by the outputs' owners: analog output 0-3 and the controller, 1 while held (0
// for another output).
std::uint8_t APP_HOLD_GetAoutFlag(std::uint8_t output);
std::uint8_t APP_HOLD_GetPidFlag();

// Re-applies every category's holds to the outputs, after an output's configuration changed (the
// main loop calls it on HOLD_UPDATE_REAPPLY_ALL from HoldUpdateQueue): outputs that now follow a
// held channel enter their hold, outputs that no longer do leave it.
void APP_HOLD_ReapplyAll();

// Test back door: sets a category's channel mask and its summary bit (clears the bit for mask 0)
// without touching the outputs. Nothing for a category above 8.
void APP_HOLD_SetCategoryMask_i(std::uint8_t category, std::uint8_t mask);
