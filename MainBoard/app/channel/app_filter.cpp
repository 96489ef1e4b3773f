/*
 * Keeps three sets of fixed-size sample rings (A and B per channel and slot, C per slot only) and
 * derives means, trends and stability from them. The two feed functions read a value and a status
 * byte from the data dictionary. Depending on the status bits, they add the value to their rings
 * or reset them, and then write the status back. APP_FILTER_AddSample stores each sample and, in
 * adaptive mode, adjusts the ring's depth class and counter. APP_FILTER_GetAverage turns that
 * class and counter into a window length through kDepthTable. All rings are globals without a
 * lock.
 */
#include "app_filter.h"

#include <algorithm>
#include <cmath>

#include "app_format.h"

namespace {

constexpr std::uint8_t kClassCount = 4;
// Largest class counter; kDepthTable has kCounterMax + 1 columns, so index 11 is valid.
constexpr std::uint8_t kCounterMax = 11;
constexpr std::uint32_t kTrendMaxSamples = 5;
// Status bits 0 and 1 of the feed's status byte decide which rings take a sample.
constexpr std::uint8_t kStatusBits = 0x3;

// DepthTable: depth in samples by depth class and class counter.
constexpr std::uint8_t kDepthTable[kClassCount][kCounterMax + 1] = {
    {1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10},
    {3, 3, 3, 4, 4, 5, 5, 6, 7, 8, 9, 10},
    {6, 6, 6, 6, 6, 6, 7, 7, 8, 8, 9, 10},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
};

// The class a relative change proposes and the largest depth it allows, from the largest change
// down; a change that passes no threshold (NaN included) proposes the calm class.
struct ChangeClassRow {
    // A relative change strictly above this threshold selects the row.
    float threshold;
    std::uint8_t depth_class;
    // The row replaces the ring's class only when the ring's current adaptive depth exceeds this
    // limit.
    std::uint8_t limit;
};
// Ordered from the largest threshold down, and the first threshold passed wins. Example: a
// relative change of 0.3 skips 0.5 and takes class 1 with limit 3.
constexpr ChangeClassRow kChangeClasses[] = {
    {.threshold = 0.5f, .depth_class = 0, .limit = 1},
    {.threshold = 0.25f, .depth_class = 1, .limit = 3},
    {.threshold = 0.1f, .depth_class = 2, .limit = 6},
};
// Its limit of 10 equals the largest depth in kDepthTable, so proposing the calm class never
// replaces the ring's current class.
constexpr ChangeClassRow kCalmClass = {.threshold = 0.0f, .depth_class = 3, .limit = 10};

// Averaging depth by mode 0-3 (4 adaptive and 5 caller's depth are handled apart).
constexpr std::uint32_t kModeDepths[] = {1, 3, 6, 10};

// Indexed [channel][slot]; being global, each ring keeps its history between feeds.
FilterRing g_set_a[FILTER_CHANNELS][FILTER_SLOTS];
FilterRing g_set_b[FILTER_CHANNELS][FILTER_SLOTS];
FilterRing g_set_c[FILTER_C_SLOTS];

// The DepthTable entry of the ring's class and counter.
std::uint32_t AdaptiveDepth(const FilterRing& ring) {
    // The modulo keeps a class above 3 inside the table, and std::min caps the counter at 11.
    // Example: class 1 with counter 5 gives a depth of 5 samples.
    return kDepthTable[ring.depth_class % kClassCount][std::min(ring.class_counter, kCounterMax)];
}

float MeanOf(const FilterRing& ring, std::uint32_t first_back, std::uint32_t n);
bool ReadFeed(const FilterFeed& feed, FilterSample* sample, std::uint8_t* status);

}  // namespace

void APP_FILTER_Initialize() {
    for (auto& channel : g_set_a) {
        for (FilterRing& ring : channel) {
            APP_FILTER_ResetRing(&ring);
        }
    }
    for (auto& channel : g_set_b) {
        for (FilterRing& ring : channel) {
            APP_FILTER_ResetRing(&ring);
        }
    }
    for (FilterRing& ring : g_set_c) {
        APP_FILTER_ResetRing(&ring);
    }
}

void APP_FILTER_ResetRing(FilterRing* ring) {
    if (ring == nullptr) {
        return;
    }
    ring->last = 0.0f;
    ring->count = 0;
    ring->write_index = 0;
    // Class 0 with counter 0 means a depth of 1, so a fresh adaptive ring first averages a single
    // sample.
    ring->depth_class = 0;
    ring->class_counter = 0;
}

void APP_FILTER_AddSample(FilterRing* ring, const FilterSample* sample) {
    if (ring == nullptr || sample == nullptr) {
        return;
    }
    const float value = sample->value;
    // The sample is written before the index advances, so once the ring is full write_index points
    // at the oldest sample.
    ring->samples[ring->write_index] = value;
    ring->write_index = static_cast<std::uint8_t>((ring->write_index + 1) % FILTER_RING_SAMPLES);
    if (ring->count < FILTER_RING_SAMPLES) {
        ++ring->count;
    }
    if (sample->mode == FILTER_MODE_ADAPTIVE) {
        // The counter grows on every adaptive sample up to 11, which moves the depth along the
        // class's row of kDepthTable.
        if (ring->class_counter < kCounterMax) {
            ++ring->class_counter;
        }
        // The first sample after a reset has no predecessor and only sets last. With count > 1,
        // last is the value that was added before this one.
        if (ring->count > 1) {
            // Magnitudes in double; the mean and the quotient rounded to float before they are
            // compared, as the stored classes were tuned with.
            const double change = std::fabs(static_cast<double>(value) - ring->last);
            const auto mean = static_cast<float>((std::fabs(static_cast<double>(ring->last)) +
                                                  std::fabs(static_cast<double>(value))) *
                                                 0.5);
            // The noise floor stops values near zero from giving huge ratios. If both are 0, 0/0
            // makes relative NaN, and the calm class is proposed.
            const float denominator = std::max(sample->noise_floor, mean);
            const auto relative = static_cast<float>(change / denominator);
            ChangeClassRow proposed = kCalmClass;
            for (const ChangeClassRow& row : kChangeClasses) {
                if (relative > row.threshold) {
                    proposed = row;
                    break;
                }
            }
            // Example: class 3 with counter 11 gives a depth of 10. A change of 0.3 proposes class
            // 1 (limit 3), and since 10 > 3 the ring drops to class 1 with counter 0, a depth of
            // 3. A class whose depth is already within the limit is kept, and its counter goes on
            // growing.
            if (AdaptiveDepth(*ring) > proposed.limit) {
                ring->depth_class = proposed.depth_class;
                ring->class_counter = 0;
            }
        }
    }
    // last is updated in every mode, so a ring later fed adaptively compares with its real
    // previous value.
    ring->last = value;
}

float APP_FILTER_GetAverage(const FilterRing* ring, std::uint8_t mode, std::uint32_t depth) {
    if (ring == nullptr) {
        return 0.0f;
    }
    std::uint32_t n = 0;
    // Mode 4 and mode 5 are handled below. Any other mode leaves n at 0, and the result is 0.
    if (mode < std::size(kModeDepths)) {
        n = kModeDepths[mode];
    } else if (mode == FILTER_MODE_ADAPTIVE) {
        n = AdaptiveDepth(*ring);
    } else if (mode == FILTER_MODE_DEPTH) {
        n = depth;
    }
    // n is capped at count, so an underfilled ring averages only what it holds, and a depth above
    // 181 is capped too.
    return MeanOf(*ring, 0, std::min(n, ring->count));
}

float APP_FILTER_GetTrend(const FilterRing* ring, std::uint32_t n) {
    if (ring == nullptr || ring->count < 2) {
        return 0.0f;
    }
    const std::uint32_t a = std::min({n, ring->count, kTrendMaxSamples});
    const float newest = MeanOf(*ring, 0, a);
    // The older mean starts one sample before the newest and covers a samples, or a - 1 when the
    // ring holds only a samples. Example: count 3 and n 5 give a = 3 and e = 2, so the result is
    // the mean of three samples minus the mean of the two before the newest.
    const std::uint32_t e = a < ring->count ? a : a - 1;
    // Since count is at least 2, e is 0 only when n is 0; then newest is also 0.
    if (e == 0) {
        return newest;
    }
    return newest - MeanOf(*ring, 1, e);
}

void APP_FILTER_FeedMeasurement(const FilterFeed* feed) {
    if (feed == nullptr || feed->channel >= FILTER_CHANNELS || feed->slot >= FILTER_SLOTS) {
        return;
    }
    FilterSample sample{};
    std::uint8_t status = 0;
    if (!ReadFeed(*feed, &sample, &status)) {
        return;
    }
    FilterRing& ring_a = g_set_a[feed->channel][feed->slot];
    FilterRing& ring_b = g_set_b[feed->channel][feed->slot];
    // Ring A takes the sample only with both bits clear, and ring B is reset only with both bits
    // set. So statuses 1 and 2 reset A but still feed B.
    if ((status & kStatusBits) == 0) {
        APP_FILTER_AddSample(&ring_a, &sample);
    } else {
        APP_FILTER_ResetRing(&ring_a);
    }
    if ((status & kStatusBits) == kStatusBits) {
        APP_FILTER_ResetRing(&ring_b);
    } else {
        APP_FILTER_AddSample(&ring_b, &sample);
    }
    // The status is written back whether the rings were fed or reset; a failed read has already
    // returned without writing.
    APP_DATA_Set(feed->out_status_item, feed->channel, &status, sizeof status);
}

void APP_FILTER_FeedSlot(const FilterFeed* feed) {
    if (feed == nullptr || feed->channel >= FILTER_CHANNELS || feed->slot >= FILTER_C_SLOTS) {
        return;
    }
    FilterSample sample{};
    std::uint8_t status = 0;
    if (!ReadFeed(*feed, &sample, &status)) {
        return;
    }
    // Set C is indexed by slot alone, so both channels feed the same ring for a slot; the channel
    // only selects the items read and written.
    FilterRing& ring = g_set_c[feed->slot];
    if ((status & kStatusBits) == kStatusBits) {
        APP_FILTER_ResetRing(&ring);
    } else {
        APP_FILTER_AddSample(&ring, &sample);
    }
    APP_DATA_Set(feed->out_status_item, feed->channel, &status, sizeof status);
}

// Pointers into the static sets, valid for the whole program.
FilterRing* APP_FILTER_GetRingA(std::uint8_t channel, std::uint8_t slot) {
    return channel < FILTER_CHANNELS && slot < FILTER_SLOTS ? &g_set_a[channel][slot] : nullptr;
}

FilterRing* APP_FILTER_GetRingB(std::uint8_t channel, std::uint8_t slot) {
    return channel < FILTER_CHANNELS && slot < FILTER_SLOTS ? &g_set_b[channel][slot] : nullptr;
}

FilterRing* APP_FILTER_GetRingC(std::uint8_t slot) {
    return slot < FILTER_C_SLOTS ? &g_set_c[slot] : nullptr;
}

std::uint8_t APP_FILTER_IsStable(const StabilityWindow* window) {
    if (window == nullptr || window->samples == nullptr || window->divisor == 0) {
        return 0;
    }
    // Integer division: size 10 with divisor 3 examines 3 samples.
    const std::uint32_t n = window->size / window->divisor;
    if (n == 0) {
        return 0;
    }
    // The ±1e20 start values are replaced by any ordinary sample. std::max and std::min keep their
    // first argument when a comparison involves NaN, so NaN samples are skipped.
    float max = -1e20f;
    float min = 1e20f;
    for (std::uint32_t i = 0; i < n; ++i) {
        max = std::max(max, window->samples[i]);
        min = std::min(min, window->samples[i]);
    }
    float limit = 0.0f;
    if (window->mode == FILTER_STABLE_FIXED) {
        limit = window->limit;
    } else if (window->mode == FILTER_STABLE_RELATIVE) {
        // Only the first n samples are treated as the ring here, so the newest index is taken
        // modulo n. Example: n 4 with write index 2 reads samples[1].
        limit = std::fabs(window->samples[(window->write_index + n - 1) % n]) / 256.0f;
    }
    const double spread = std::fabs(max - min);
    const double tolerance = limit;
    // Compared in double, with a difference under 1e-9 counting as equal. So equal samples are
    // stable even with a limit of 0.
    return tolerance > spread || std::fabs(spread - tolerance) < 1e-9 ? 1 : 0;
}

namespace {

// Mean of n samples ending first_back samples before the newest, summed oldest first in single
// precision; 0 for none, 1e20 for an infinite sum.
float MeanOf(const FilterRing& ring, std::uint32_t first_back, std::uint32_t n) {
    if (n == 0) {
        return 0.0f;
    }
    // Adding 2 × 181 before subtracting keeps the unsigned index from going below zero, since
    // first_back + n stays within that bound for every caller here. Example: write index 3,
    // first_back 1 and n 2 give (3 + 362 - 3) % 181 = 0, so samples 0 and 1 are read.
    std::uint32_t index =
        (ring.write_index + 2u * FILTER_RING_SAMPLES - first_back - n) % FILTER_RING_SAMPLES;
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < n; ++i) {
        sum += ring.samples[index];
        index = (index + 1) % FILTER_RING_SAMPLES;
    }
    // Tested on the sum before dividing, so an infinite sum gives 1e20 whatever n is.
    if (FMT_FloatClass(sum) == FMT_FLOAT_INFINITE) {
        return FILTER_INFINITE_RESULT;
    }
    return sum / static_cast<float>(n);
}

bool ReadFeed(const FilterFeed& feed, FilterSample* sample, std::uint8_t* status) {
    float value = 0.0f;
    if (APP_DATA_Get(feed.value_item, feed.channel, &value, sizeof value) == 0 ||
        APP_DATA_Get(feed.status_item, feed.channel, status, sizeof *status) == 0) {
        return false;
    }
    *sample = {
        .noise_floor = feed.noise_floor, .value = value, .flag = 1, .mode = FILTER_MODE_ADAPTIVE};
    return true;
}

}  // namespace
