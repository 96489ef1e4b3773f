// Adaptive moving-average filter: per channel and measurement rings of recent samples (filter
// sets A and B for the measurements, set C for single slots) from which averages, trends and the
// stability of a reading are taken.
//
// A ring holds up to 181 samples. Its averaging depth is fixed (1, 3, 6 or 10 samples, or one the
// caller gives) or adaptive: after a large relative change of the value the depth drops at once
// to a short window, so that a real step passes quickly, then grows back sample by sample up to
// 10 while the value stays calm. Set A takes only fully valid values (status bits 0-1 clear), set
// B and set C also values with one of those bits set.
//
// Threads: application task and the start-up before it; no lock.
#pragma once

#include <cstdint>

#include "app_data.h"

inline constexpr std::uint16_t FILTER_RING_SAMPLES = 181;
inline constexpr std::uint8_t FILTER_CHANNELS = 2;
inline constexpr std::uint8_t FILTER_SLOTS = 8;    // filter slots of sets A and B
inline constexpr std::uint8_t FILTER_C_SLOTS = 2;  // set C: by filter slot only, shared
inline constexpr std::uint8_t FILTER_MODE_ADAPTIVE = 4;
inline constexpr std::uint8_t FILTER_MODE_DEPTH = 5;  // the depth the caller passes
inline constexpr float FILTER_INFINITE_RESULT = 1e20f;

// FilterRing. A reset clears every field but the samples, which are then ignored.
struct FilterRing {
    float samples[FILTER_RING_SAMPLES];
    float last;                  // the sample added last
    std::uint32_t count;         // samples held, 0..181
    std::uint8_t write_index;    // where the next sample goes, 0..180
    std::uint8_t depth_class;    // 0..3, adaptive mode only
    std::uint8_t class_counter;  // samples since the class was chosen, 0..11
};

// FilterSample: the argument of APP_FILTER_AddSample.
struct FilterSample {
    float noise_floor;  // the smallest denominator of the relative change
    float value;
    std::uint8_t flag;  // 1 in the feeds, not read
    std::uint8_t mode;  // FILTER_MODE_ADAPTIVE adapts the depth, any other value does not
};

// FilterFeed: the argument of the feeds, built by the caller.
struct FilterFeed {
    DataItemId value_item;       // float
    DataItemId status_item;      // byte, MEA_STATUS_*
    DataItemId spare_item;       // not read
    DataItemId out_status_item;  // byte: receives the status
    float noise_floor;
    std::uint8_t slot;     // filter slot, 0..7 (set C: 0..1)
    std::uint8_t channel;  // 0..1
};

// Start values: every ring of the filter sets A, B and C empty. Start-up.
void APP_FILTER_Initialize();

// Empties ring (count, index, class, counter and last value 0). Nothing for none.
void APP_FILTER_ResetRing(FilterRing* ring);
// Adds one sample: the oldest is overwritten once 181 are held. With the adaptive mode the
// relative change against the last value, |value - last| / max(noise floor, mean magnitude),
// chooses a shorter depth class after a step (above 0.5: 1 sample, 0.25: 3, 0.1: 6) and the
// counter lets the depth grow back to 10. Nothing for none.
void APP_FILTER_AddSample(FilterRing* ring, const FilterSample* sample);
// Mean of the newest samples: mode 0 one, 1 three, 2 six, 3 ten, 4 the adaptive depth, 5 depth
// (each at most the count). 0 on an empty ring, for another mode or for none; 1e20 when the
// single-precision sum (oldest first) is infinite.
float APP_FILTER_GetAverage(const FilterRing* ring, std::uint8_t mode, std::uint32_t depth);
// The change between the mean of the min(n, count, 5) newest samples and the mean of as many
// samples before the newest one (one fewer when the ring holds no more). 0 below 2 samples or for
// none; each mean 1e20 when its sum is infinite.
float APP_FILTER_GetTrend(const FilterRing* ring, std::uint32_t n);

// Reads the feed's value and status byte for its channel from the data dictionary; ring A of
// (channel, slot) adds the value when status bits 0-1 are clear and is reset otherwise; ring B is
// reset when both bits are set and adds the value otherwise (adaptive mode, the feed's noise
// floor). Then writes the status byte to the output status item. Nothing for none, a channel
// above 1, a slot above 7 or an item that cannot be read.
void APP_FILTER_FeedMeasurement(const FilterFeed* feed);
// The same for ring C of the feed's slot (0..1): reset when both status bits are set, else the
// value is added; then the status is written.
void APP_FILTER_FeedSlot(const FilterFeed* feed);

// The rings of the sets (none for an index outside them). They live for the program; callers
// reset them directly (the measurement engine the first ring of set C).
FilterRing* APP_FILTER_GetRingA(std::uint8_t channel, std::uint8_t slot);
FilterRing* APP_FILTER_GetRingB(std::uint8_t channel, std::uint8_t slot);
FilterRing* APP_FILTER_GetRingC(std::uint8_t slot);

// StabilityWindow: the argument of APP_FILTER_IsStable, built by the calibration strategies.
struct StabilityWindow {
    std::uint8_t size;         // samples in the ring
    std::uint8_t write_index;  // where the next sample goes; the newest lies just before it
    std::uint8_t divisor;      // size / divisor samples are examined
    const float* samples;      // the ring, the caller's
    std::uint32_t mode;        // 0 fixed limit, 1 relative limit, any other value no tolerance
    float limit;               // the fixed limit of mode 0
};
inline constexpr std::uint32_t FILTER_STABLE_FIXED = 0;
inline constexpr std::uint32_t FILTER_STABLE_RELATIVE = 1;

// 1 when the spread (largest minus smallest) of the first n = size / divisor samples is below the
// limit or within 1e-9 of it, else 0. The limit is the window's (mode 0), the magnitude of the
// newest sample, samples[(write index + n - 1) mod n], over 256 (mode 1), else 0. A window of no
// samples (divisor 0 or n of 0) or without a ring is not stable: 0.
std::uint8_t APP_FILTER_IsStable(const StabilityWindow* window);
