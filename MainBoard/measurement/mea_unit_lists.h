// The unit codes the measurement set-up screens offer per sensor type, and the filter that drops
// the codes this instrument must not offer (non-metric units with the unit set on, units HART
// cannot carry, the O2-in-gas units off board variant 2, the two-channel units on a one-channel
// instrument, redox for a digital pH sensor without it, the second gas of a one-gas analyser).
//
// A filtered list lives in one static buffer, valid until the next call of any of the three
// operations. Threads: UI task only.
#pragma once

#include <cstdint>

#include "mea_controller.h"

// Exclusions to apply; all false returns the input itself.
struct UnitFilterFlags {
    bool unit_set;      // non-metric units off (low byte of the unit-variant parameter)
    bool variant_is_2;  // the board variant is 2 (the O2-in-gas units exist)
    bool one_channel;   // the instrument has one channel
    bool hart;          // HART mode on
    bool no_redox;      // a digital pH sensor without redox
    bool one_gas;       // an analyser without a second gas
};

// The input codes that belong to no applying exclusion set, in input order. With no exclusion
// (unit set off, HART off, variant 2, more than one channel, no-redox and one-gas off) *out is
// input and *count input_count; otherwise *out is the static buffer.
void MEA_FilterUnitCodes(const UnitCode** out, std::uint8_t* count, const UnitCode* input,
                         std::uint8_t input_count, const UnitFilterFlags& flags);
// The sensor type's list filtered with the instrument's flags (no-redox and one-gas off); a type
// without a list leaves the outputs untouched.
void MEA_UnitCodesBySensorType(std::uint8_t sensor_type, const UnitCode** out, std::uint8_t* count);
// The list by channel for sensor_type (the caller's, e.g. the type being edited), with the
// sensor-health units, filtered with the instrument's flags; no-redox from the channel's running
// digital pH sensor (type 0), one-gas from the channel's analyser settings (type 21). A type
// without a list leaves the outputs untouched.
void MEA_UnitCodesByChannel(std::uint8_t channel, std::uint8_t sensor_type, const UnitCode** out,
                            std::uint8_t* count);
