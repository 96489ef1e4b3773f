// A channel's measurement entry and the active record of a measurement slot, for the modules that
// follow a measurement (set points, outputs, screens). The entries are loaded, saved and applied
// by the channel and measurement settings (app_settings_channel.h, which includes this header).
//
// Threads: application task and start-up; no lock.
#pragma once

#include <cstdint>

// One measurement entry (16 bytes in RAM; parameters 70-76 and 83-85). Fields without a meaning
// here belong to the screens.
struct MeasurementEntry {
    std::uint32_t unit_code;      // 70: UnitCode of the slot (stored as a byte, 0-123)
    std::uint32_t second_code;    // 71: 0-24, read by the screens
    std::uint8_t display;         // 72: 0-3
    std::uint8_t avg_mode;        // 73: averaging mode 0-5 (MEA_ITEM_AVG_MODE)
    std::uint8_t p83;             // 83: 0-9
    std::uint8_t source_channel;  // 75: second channel of the two-channel units, 0-1
    std::uint8_t operand_a;       // 74: measurement code 0-15 (a slot in the active records)
    std::uint8_t operand_b;       // 76: likewise
    std::uint8_t avg_depth;       // 84: averaging depth 0-180 (MEA_ITEM_AVG_DEPTH)
    std::uint8_t p85;             // 85: 1-24; a stored 0 or value above 24 loads as 1
};

// The channel's active measurement record of slot 0-3 (the active mode's entry, operands resolved
// to measurement slots, APP_SETTINGS_SLOT_NONE when a code names no slot); none otherwise.
const MeasurementEntry* APP_SETTINGS_GetActiveMeasurement(std::uint8_t channel, std::uint8_t slot);
