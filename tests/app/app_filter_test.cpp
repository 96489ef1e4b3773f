// The moving-average filter: the adaptive depth after a step, the ring's capacity, the averaging
// modes, the trend, the 1e20 of an infinite sum, and the feeds that route a value by its status.
#include "app_filter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "app_data.h"

namespace {

// Noise floor of every sample built by Sample and of kFeed below; the change cases override it per
// sample.
constexpr float kNoiseFloor = 0.01f;

// Builds a sample with the fixed noise floor and flag 1; the mode defaults to adaptive, so Add
// exercises the depth classes unless a mode is given.
FilterSample Sample(float value, std::uint8_t mode = FILTER_MODE_ADAPTIVE) {
    return {.noise_floor = kNoiseFloor, .value = value, .flag = 1, .mode = mode};
}

// Mean of the n newest values, summed oldest first in single precision, as the filter sums.
float MeanOfNewest(const std::vector<float>& values, std::size_t n) {
    float sum = 0.0f;
    // Starts n values from the end, so n must not exceed values.size(); e.g. values {10, 20,
    // 20.01} with n 2 sum 20 + 20.01 and divide by 2.
    for (std::size_t i = values.size() - n; i < values.size(); ++i) {
        sum += values[i];
    }
    return sum / static_cast<float>(n);
}

// Every test starts from a reset ring_, and values_ records each value in the order fed, so
// expected means can be computed beside the filter.
class AppFilter : public ::testing::Test {
  protected:
    void SetUp() override { APP_FILTER_ResetRing(&ring_); }

    // Feeds the ring and the mirror together; MeanOfNewest over values_ is only meaningful while
    // the two stay in step.
    void Add(float value, std::uint8_t mode = FILTER_MODE_ADAPTIVE) {
        const FilterSample sample = Sample(value, mode);
        APP_FILTER_AddSample(&ring_, &sample);
        values_.push_back(value);
    }

    FilterRing ring_{};
    std::vector<float> values_;
};

TEST_F(AppFilter, AStepDropsTheAdaptiveDepthToOneSampleAndItGrowsBackToTen) {
    for (int i = 0; i < 20; ++i) {
        Add(10.0f);
    }
    // Twenty equal samples leave the mean at exactly 10, so any later difference comes from the
    // new depth.
    ASSERT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_ADAPTIVE, 0), 10.0f);
    // After the step (d = 10 / 15) the value keeps rising by 0.01 per sample (d far below 0.1),
    // so every depth gives another mean and the depth shows in the average.
    constexpr std::uint32_t kDepths[] = {1, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10};
    // kDepths[i] is the depth expected after the (i+1)th sample past the step: the first sample,
    // 20, averages alone, and from the twelfth on the depth stays at 10.
    for (std::size_t i = 0; i < std::size(kDepths); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i + 1) + " after the step");
        // Values 20, 20.01, 20.02, ... all differ, so a mean over the wrong count of newest
        // samples would not match.
        Add(20.0f + 0.01f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_ADAPTIVE, 0),
                        MeanOfNewest(values_, kDepths[i]));
    }
}

// One two-sample run per case: before is fed adaptively, then after in the case's mode;
// depth_class and counter are the expected ring state afterwards.
struct ChangeCase {
    const char* name;
    float before;
    float after;
    float noise_floor;
    std::uint8_t mode;
    std::uint8_t depth_class;  // chosen by the change, after a calm run of class 3 counter 11
    std::uint8_t counter;
};

// Reckoning d as the step test does (10 to 20 is 10 / 15), 10 to 13.5 gives 3.5 / 11.75 ≈ 0.30, 10
// to 11.5 gives 1.5 / 10.75 ≈ 0.14 and 10 to 11 gives 1 / 10.5 ≈ 0.095, just under the 0.1 that
// keeps class 3 and counter 11.
constexpr ChangeCase kChangeCases[] = {
    {"above 0.5: one sample", 10.0f, 20.0f, 0.01f, FILTER_MODE_ADAPTIVE, 0, 0},
    {"above 0.25: three samples", 10.0f, 13.5f, 0.01f, FILTER_MODE_ADAPTIVE, 1, 0},
    {"above 0.1: six samples", 10.0f, 11.5f, 0.01f, FILTER_MODE_ADAPTIVE, 2, 0},
    {"0.1 or less keeps the class", 10.0f, 11.0f, 0.01f, FILTER_MODE_ADAPTIVE, 3, 11},
    {"the noise floor bounds the denominator", 0.0f, 0.5f, 10.0f, FILTER_MODE_ADAPTIVE, 3, 11},
    {"zero over a zero floor is no change", 0.0f, 0.0f, 0.0f, FILTER_MODE_ADAPTIVE, 3, 11},
    // |value - last| and |last| + |value| overflow single precision; in double d = 2.
    {"a change beyond the float range still counts", 3e38f, -3e38f, 0.01f, FILTER_MODE_ADAPTIVE, 0,
     0},
    {"another mode does not adapt", 10.0f, 20.0f, 0.01f, 3, 3, 11},
};

TEST_F(AppFilter, TheRelativeChangeChoosesTheDepthClass) {
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.name);
        // Presetting class 3 and counter 11 on a fresh ring makes a kept class show as an
        // unchanged 3 and 11 rather than as the reset values.
        ring_ = FilterRing{};
        ring_.depth_class = 3;
        ring_.class_counter = 11;
        FilterSample sample = Sample(c.before);
        sample.noise_floor = c.noise_floor;
        APP_FILTER_AddSample(&ring_, &sample);
        sample.value = c.after;
        // Only the second sample takes the case's mode, so mode 3 shows that a non-adaptive sample
        // leaves class and counter alone even across a 10-to-20 step.
        sample.mode = c.mode;
        APP_FILTER_AddSample(&ring_, &sample);
        EXPECT_EQ(ring_.depth_class, c.depth_class);
        EXPECT_EQ(ring_.class_counter, c.counter);
        // last follows the newest value whatever the mode or the class chosen.
        EXPECT_EQ(ring_.last, c.after);
    }
}

TEST_F(AppFilter, TheRingKeepsThe181NewestSamples) {
    for (int i = 1; i <= 182; ++i) {
        Add(static_cast<float>(i), 0);
    }
    // The 182nd sample overwrote the first, so count stops at the ring's 181 slots and the write
    // index wrapped to 182 mod 181 = 1.
    EXPECT_EQ(ring_.count, 181u);
    EXPECT_EQ(ring_.write_index, 1);
    // Mode 5 with a depth of 200 takes all 181: 2..182, mean 92.
    EXPECT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_DEPTH, 200), 92.0f);
    // The newest four are 179..182, whose mean is 180.5.
    EXPECT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_DEPTH, 4), 180.5f);
}

struct ModeCase {
    std::uint8_t mode;
    std::uint32_t depth;
    float average;  // over the samples 1..12 (newest 12)
};

// Over samples 1..12, modes 0 to 3 average the newest 1, 3, 6 and 10 samples (e.g. mode 2 takes
// 7..12, mean 9.5); mode 5 uses the given depth, while mode 5 with depth 0 and mode 6 give 0 even
// on a filled ring.
constexpr ModeCase kModeCases[] = {
    {0, 0, 12.0f}, {1, 0, 11.0f}, {2, 0, 9.5f}, {3, 0, 7.5f},
    {5, 2, 11.5f}, {5, 0, 0.0f},  {6, 5, 0.0f},
};

TEST_F(AppFilter, ModesAverageTheirDepthAndAnEmptyRingGivesZero) {
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Every mode, whatever its depth, returns 0 before any sample.
        EXPECT_EQ(APP_FILTER_GetAverage(&ring_, c.mode, c.depth), 0.0f) << "empty ring";
    }
    for (int i = 1; i <= 12; ++i) {
        Add(static_cast<float>(i), 0);
    }
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(APP_FILTER_GetAverage(&ring_, c.mode, c.depth), c.average);
    }
    // A reset must empty the ring again, so a depth-10 average afterwards reads 0 rather than the
    // twelve samples' mean.
    APP_FILTER_ResetRing(&ring_);
    EXPECT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_DEPTH, 10), 0.0f) << "a reset ring";
}

TEST_F(AppFilter, AnInfiniteSumGives1e20) {
    Add(FLT_MAX, 0);
    Add(FLT_MAX, 0);
    // One FLT_MAX averages to itself; two sum past the float range to infinity, which the filter
    // returns as FILTER_INFINITE_RESULT instead.
    EXPECT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_DEPTH, 1), FLT_MAX);
    EXPECT_EQ(APP_FILTER_GetAverage(&ring_, FILTER_MODE_DEPTH, 2), FILTER_INFINITE_RESULT);
    // The trend over two samples takes both (an infinite sum, hence FILTER_INFINITE_RESULT) minus
    // the older window of the first alone (FLT_MAX).
    EXPECT_EQ(APP_FILTER_GetTrend(&ring_, 2), FILTER_INFINITE_RESULT - FLT_MAX)
        << "the newest window's sum is infinite too";
}

struct TrendCase {
    const char* name;
    std::vector<float> samples;
    std::uint32_t n;
    float trend;
};

// Each trend is the newest window's mean minus the mean of the window one sample earlier,
// shortened as each name states; e.g. {3, 7} with n 5 gives 5 - 3 = 2, and fewer than two samples
// give 0.
const TrendCase kTrendCases[] = {
    {"1..6 with n 7: mean(2..6) - mean(1..5)", {1, 2, 3, 4, 5, 6}, 7, 1.0f},
    {"n 1: the newest against the one before", {1, 2, 3, 4, 5, 6}, 1, 1.0f},
    {"as many samples as n: one fewer before", {1, 2, 4}, 3, 7.0f / 3.0f - 1.5f},
    {"two samples", {3, 7}, 5, 5.0f - 3.0f},
    {"one sample", {3}, 5, 0.0f},
    {"no sample", {}, 5, 0.0f},
};

TEST_F(AppFilter, TheTrendComparesTheNewestWindowWithTheOneBefore) {
    for (const TrendCase& c : kTrendCases) {
        SCOPED_TRACE(c.name);
        // ring_ is shared by all cases, so each case resets it before feeding; values_ keeps
        // growing but is not read here.
        APP_FILTER_ResetRing(&ring_);
        for (float value : c.samples) {
            Add(value, 0);
        }
        // EXPECT_FLOAT_EQ because 7/3 - 1.5 is not exact in single precision.
        EXPECT_FLOAT_EQ(APP_FILTER_GetTrend(&ring_, c.n), c.trend);
    }
}

// ---- Feeds -----------------------------------------------------------------------------------

constexpr DataItemId kValueItem = MEA_ITEM_VALUE | 1;
// The status item shares index 1 with the value; the filter's status output goes to index 2, which
// OutStatus reads back.
constexpr DataItemId kStatusItem = MEA_ITEM_STATUS | 1;
constexpr DataItemId kOutStatusItem = MEA_ITEM_STATUS | 2;

struct FeedCase {
    std::uint8_t status;
    bool a_fed;  // else reset
    bool b_fed;
};

// Over and under range still feed ring B and ring C but reset ring A; an invalid status feeds none
// of them.
constexpr FeedCase kFeedCases[] = {
    {MEA_STATUS_OK, true, true},
    {MEA_STATUS_OVER_RANGE, false, true},
    {MEA_STATUS_UNDER_RANGE, false, true},
    {MEA_STATUS_INVALID, false, false},
    {0x4, true, true},  // only bits 0-1 count
};

class AppFilterFeed : public ::testing::Test {
  protected:
    // Both modules are initialized again for every test, data store first, so each test starts
    // from the initial items and rings.
    void SetUp() override {
        APP_DATA_Initialize();
        APP_FILTER_Initialize();
    }
    static void SetInput(float value, std::uint8_t status) {
        ASSERT_EQ(APP_DATA_Set(kValueItem, 1, &value, sizeof value), 1);
        ASSERT_EQ(APP_DATA_Set(kStatusItem, 1, &status, sizeof status), 1);
    }
    static std::uint8_t OutStatus() {
        // 0xEE is none of the statuses used here, so a read that writes nothing shows up as a
        // mismatch.
        std::uint8_t status = 0xEE;
        APP_DATA_Get(kOutStatusItem, 1, &status, sizeof status);
        return status;
    }
    static constexpr FilterFeed kFeed = {.value_item = kValueItem,
                                         .status_item = kStatusItem,
                                         .spare_item = 0,
                                         .out_status_item = kOutStatusItem,
                                         .noise_floor = kNoiseFloor,
                                         .slot = 1,
                                         .channel = 1};
};

TEST_F(AppFilterFeed, TheStatusDecidesWhichRingsTakeTheValue) {
    for (const FeedCase& c : kFeedCases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // Re-initializing per case clears the rings, so each case starts with the OK sample 5.0
        // and only its own status decides the second sample.
        APP_FILTER_Initialize();
        SetInput(5.0f, MEA_STATUS_OK);
        APP_FILTER_FeedMeasurement(&kFeed);
        APP_FILTER_FeedSlot(&kFeed);
        SetInput(7.0f, c.status);
        APP_FILTER_FeedMeasurement(&kFeed);
        APP_FILTER_FeedSlot(&kFeed);
        // A count of 0 rather than 1 shows that a non-OK status resets ring A instead of merely
        // skipping the value.
        EXPECT_EQ(APP_FILTER_GetRingA(1, 1)->count, c.a_fed ? 2u : 0u);
        EXPECT_EQ(APP_FILTER_GetRingB(1, 1)->count, c.b_fed ? 2u : 0u);
        EXPECT_EQ(APP_FILTER_GetRingC(1)->count, c.b_fed ? 2u : 0u);
        if (c.b_fed) {
            EXPECT_EQ(APP_FILTER_GetRingB(1, 1)->last, 7.0f);
        }
        // The output status copies the input status as read, 0x4 included.
        EXPECT_EQ(OutStatus(), c.status);
        EXPECT_EQ(APP_FILTER_GetRingA(0, 1)->count, 0u) << "the other channel's ring";
    }
}

TEST_F(AppFilterFeed, FeedsOutsideTheSetsAreRefused) {
    SetInput(5.0f, MEA_STATUS_OK);
    FilterFeed feed = kFeed;
    // Slot FILTER_SLOTS for the measurement feed, FILTER_C_SLOTS for the slot feed and channel 2
    // lie outside their sets, so each of these calls is refused.
    feed.slot = FILTER_SLOTS;
    APP_FILTER_FeedMeasurement(&feed);
    feed.slot = FILTER_C_SLOTS;
    APP_FILTER_FeedSlot(&feed);
    feed = kFeed;
    feed.channel = 2;
    APP_FILTER_FeedMeasurement(&feed);
    feed = kFeed;
    feed.value_item = 0x5000000;  // no such item
    APP_FILTER_FeedMeasurement(&feed);
    APP_FILTER_FeedMeasurement(nullptr);
    // Only refused calls ran after initialization, so the output status still holds its start
    // value MEA_STATUS_INVALID.
    EXPECT_EQ(OutStatus(), MEA_STATUS_INVALID) << "untouched since the start";
    // Getters given an index outside their set return nullptr rather than a ring.
    EXPECT_EQ(APP_FILTER_GetRingA(2, 0), nullptr);
    EXPECT_EQ(APP_FILTER_GetRingC(2), nullptr);
}

}  // namespace
