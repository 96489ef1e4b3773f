// Image round trips of the memory-page sensors: an image built through the memory map with a
// distinct value in each field a family stores, its pages delivered as read-page replies (202)
// to the memory-page position, then read-all and the calibration load; every value must come back
// in its item within the field's resolution, and no page may be left dirty. Topology: the sensor
// board (key 1 the memory-page position of channel 0), channel 0 digital and reset by the channel
// machine, so that the channel's SensorRecord is key 1's.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_queue.h"
#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_readall.h"
#include "sensor_msg.h"

namespace {

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kKey = 1;
constexpr std::uint8_t kPort = 2;
// Short aliases for the block and item types, so that each probe in the tables below fits on one
// line.
constexpr std::uint8_t S = DD_BLOCK_SENSOR;
constexpr std::uint8_t I = DD_BLOCK_SENSORINFO;
// Probes whose block is this value still have their field written by Build, but Check skips them,
// because their effect is tested by a separate assertion.
constexpr std::uint8_t kPutOnly = 0xFF;  // a field set up, not checked
constexpr std::uint8_t F = DD_TYPE_FLOAT;
constexpr std::uint8_t B8 = DD_TYPE_BYTE;
constexpr std::uint8_t U16 = DD_TYPE_U16;
constexpr std::uint8_t U32 = DD_TYPE_U32;
constexpr std::uint8_t STR = DD_TYPE_STRING;
// A NaN marker rather than a number, because a probe may give any float as its value; Build tests
// it with std::isnan, since a NaN never compares equal to anything.
const float kAuto = std::nanf("");
// Pages sent after the main pages; Deliver sends them in this order.
constexpr std::uint16_t kPagesHeld[] = {33, 34, 64, 65, 66};

// One stored field: the row whose field is set, the item it must reach (strings: table << 8 |
// string) and the factor the reader applies; value: what goes into the field (kAuto: a distinct
// value of the row).
struct Probe {
    // The image field the probe writes. Build and Check key their maps by this pointer, so two
    // probes on the same row share one value.
    const SensorFieldDescriptor* row;
    std::uint8_t block;
    std::uint8_t type;
    // For STR probes, Check splits this value: the high byte is the string table and the low byte
    // is the string. For example, 0x104 is table 1, string 4.
    std::uint16_t index;
    // Check expects the item to equal value times factor. For example, 1.0f / 24 turns an item-9
    // count of 288 into an item-15 value of 12.0, as the ozone test asserts.
    float factor = 1.0f;
    float value = kAuto;
};

// The rows of a log: field k of entry e.
const SensorFieldDescriptor* PhEntry(int e, int k) {
    // Log entries begin at row 4 and each takes 28 rows, so PhEntry(1, 3) is row 35. The helpers
    // below follow the same pattern: oxygen 4 + 25e, conductivity 3 + 16e, ozone 3 + 14e and
    // layout B 3 + 12e.
    return &SensorMapPhLog[4 + 28 * e + k];
}
const SensorFieldDescriptor* O2Entry(int e, int k) {
    return &SensorMapO2Log[4 + 25 * e + k];
}
const SensorFieldDescriptor* CondEntry(int e, int k) {
    return &SensorMapCondLog[3 + 16 * e + k];
}
const SensorFieldDescriptor* O3Entry(int e, int k) {
    return &SensorMapO3Log[3 + 14 * e + k];
}
const SensorFieldDescriptor* O3BEntry(int e, int k) {
    return &SensorMapO3LogB[3 + 12 * e + k];
}

// Data-page probes shared by the plain, type-16 and extended pH cases.
std::vector<Probe> PhDataProbes() {
    return {
        {&SensorMapPhData[0], S, F, 20},  {&SensorMapPhData[1], S, U16, 6},
        {&SensorMapPhData[2], S, U16, 1}, {&SensorMapPhData[3], S, U16, 0},
        {&SensorMapPhData[4], S, U16, 2},
    };
}
// Calibration data of types 0 and 14 (type 0 also row 14), with the load's row 12.
std::vector<Probe> PhCalDataProbes() {
    // Rows 5 and 8 each appear twice. Build writes each of them once, with the seed of its first
    // probe, and Check expects both target items to carry that one value.
    return {
        {&SensorMapPhCalData[0], S, F, 24},
        {&SensorMapPhCalData[1], S, F, 25},
        {&SensorMapPhCalData[2], S, U32, 0},
        {&SensorMapPhCalData[3], S, F, 26},
        {&SensorMapPhCalData[4], S, F, 27},
        {&SensorMapPhCalData[5], S, F, 28},
        {&SensorMapPhCalData[5], S, F, 13},
        {&SensorMapPhCalData[6], S, F, 29},
        {&SensorMapPhCalData[7], S, F, 30},
        {&SensorMapPhCalData[8], S, U16, 9},
        {&SensorMapPhCalData[8], S, F, 15, 1.0f / 24},
        {&SensorMapPhCalData[14], S, F, 39},
        {&SensorMapPhCalData[12], S, F, 9},
    };
}
// A factor of -1.0f means the reader stores the field negated, so the item must equal minus the
// written value.
std::vector<Probe> PhLogProbes() {
    return {
        {&SensorMapPhLog[0], I, U16, 6}, {&SensorMapPhLog[1], I, F, 38, -1.0f},
        {&SensorMapPhLog[2], I, F, 37},  {PhEntry(0, 0), I, U16, 0},
        {PhEntry(0, 1), I, U16, 1},      {PhEntry(0, 2), I, F, 42},
        {PhEntry(0, 12), I, F, 55},      {PhEntry(0, 17), I, F, 60},
        {PhEntry(0, 19), I, B8, 10},     {PhEntry(0, 21), I, STR, 0x100},
        {PhEntry(0, 22), I, U32, 0},     {PhEntry(1, 3), I, F, 64},
        {PhEntry(1, 5), I, U16, 10},     {PhEntry(1, 14), I, F, 78},
        {PhEntry(1, 20), I, B8, 14},     {PhEntry(1, 23), I, B8, 15},
        {PhEntry(4, 9), I, U16, 26},     {PhEntry(4, 15), I, F, 140},
        {PhEntry(4, 16), I, F, 132},     {PhEntry(4, 21), I, STR, 0x104},
    };
}

// The probes common to every oxygen type come first. The gas flag then adds the class-16 rows
// (read-all type 15) or the range-selected slope rows of class 3.
std::vector<Probe> O2Probes(bool gas) {
    std::vector<Probe> probes = {
        {&SensorMapO2Data[0], S, F, 20},
        {&SensorMapO2Data[1], S, U16, 6},
        {&SensorMapO2Data[2], S, U16, 1},
        {&SensorMapO2Data[3], S, U16, 0},
        {&SensorMapO2Data[4], S, U16, 2},
        {&SensorMapO2Data[5], S, F, 47},
        {&SensorMapO2CalData[0], S, F, 30},
        {&SensorMapO2CalData[1], S, F, 31},
        {&SensorMapO2CalData[2], S, F, 32},
        {&SensorMapO2CalData[4], S, F, 33},
        {&SensorMapO2CalData[5], S, F, 34},
        {&SensorMapO2CalData[6], S, F, 35},
        {&SensorMapO2CalData[6], S, F, 13},
        {&SensorMapO2CalData[7], S, F, 36},
        {&SensorMapO2CalData[8], S, F, 37},
        {&SensorMapO2CalData[9], S, U16, 9},
        {&SensorMapO2CalData[9], S, F, 15, 1.0f / 24},
        {&SensorMapO2CalData[10], S, F, 9},
        {&SensorMapO2Log[0], I, U16, 2},
        {&SensorMapO2Log[2], I, F, 37, 0.001f},
        {O2Entry(0, 0), I, U16, 0},
        {O2Entry(0, 1), I, U16, 1},
        {O2Entry(0, 2), I, F, 38, 0.001f},
        {O2Entry(0, 19), I, STR, 0x401},
        {O2Entry(0, 21), I, U32, 0},
        {O2Entry(3, 4), I, F, 85},
        {O2Entry(3, 15), I, U16, 14},
        {O2Entry(3, 16), I, B8, 9},
        {O2Entry(3, 17), I, F, 95},
        // Calibration record: temperature, 16-bit value x 0.1, flag bit.
        {&SensorMapO2Cal[5], S, F, 10},
        {&SensorMapO2Cal[6], S, F, 49, 0.1f},
        {&SensorMapO2Cal[11], S, U16, 7, 1.0f, 1.0f},
    };
    // The gas variant reads its slope from calibration row 2 as a float and multiplies it by 1e12.
    // The fixed value -2.5e-7 therefore expects item 45 to hold -250000.
    if (gas) {
        const std::vector<Probe> more = {
            {&SensorMapO2Log[3], I, F, 36},
            {O2Entry(0, 22), I, F, 39},
            {O2Entry(0, 23), I, F, 41},
            {O2Entry(3, 24), I, F, 91},
            {&SensorMapO2GasData[0], S, B8, 24, 1.0f, 1.0f},
            {&SensorMapO2GasData[1], S, F, 24},
            {&SensorMapO2GasData[2], S, F, 25},
            {&SensorMapO2GasData[3], S, F, 26, 0.001f},
            {&SensorMapO2GasData[4], S, F, 27, 0.001f},
            {&SensorMapO2GasData[6], S, F, 28},
            {&SensorMapO2GasData[7], S, F, 29},
            // The slope as a float, x 1e12; the second value of its own row.
            {&SensorMapO2Cal[2], S, F, 45, 1e12f, -2.5e-7f},
            {&SensorMapO2Cal[4], S, F, 38},
        };
        // Appending keeps the common probes first, so their seeds, and therefore their auto
        // values, are the same in both variants.
        probes.insert(probes.end(), more.begin(), more.end());
    } else {
        // The non-gas variant moves three log items to other rows, and the slope comes from row 0
        // selected by the range bit.
        const std::vector<Probe> more = {
            {&SensorMapO2Log[1], I, F, 36},
            {O2Entry(0, 3), I, F, 39},
            {O2Entry(0, 5), I, F, 41},
            {O2Entry(3, 11), I, F, 91},
            // Range bit 1: the slope of row 0 (raw 15000: -504000, inside every type's limits).
            {&SensorMapO2Cal[10], kPutOnly, 0, 0, 1.0f, 1.0f},
            {&SensorMapO2Cal[0], S, F, 45, 1.0f, -504000.0f},
        };
        probes.insert(probes.end(), more.begin(), more.end());
    }
    return probes;
}

// Only conductivity entries 0 and 1 are probed. Factors of 1000 mean the item holds the field
// value scaled up a thousandfold.
std::vector<Probe> CondProbes() {
    return {
        {&SensorMapCondData[0], S, F, 20},
        {&SensorMapCondData[1], S, U16, 6},
        {&SensorMapCondData[2], S, U16, 1},
        {&SensorMapCondData[3], S, U16, 0},
        {&SensorMapCondPage13[0], S, F, 9},
        {&SensorMapCondLog[0], I, U16, 2},
        {&SensorMapCondLog[1], I, F, 36},
        {&SensorMapCondLog[2], I, F, 37},
        {CondEntry(0, 0), I, U16, 0},
        {CondEntry(0, 1), I, U16, 1},
        {CondEntry(0, 2), I, F, 38},
        {CondEntry(0, 4), I, F, 40, 1000.0f},
        {CondEntry(0, 6), I, F, 42, 1000.0f},
        {CondEntry(0, 12), I, B8, 6},
        {CondEntry(0, 14), I, STR, 0x300},
        {CondEntry(0, 15), I, U32, 0},
        {CondEntry(1, 3), I, F, 47},
        {CondEntry(1, 8), I, F, 51, 1000.0f},
        {CondEntry(1, 10), I, F, 53, 1000.0f},
        {CondEntry(1, 11), I, U16, 6},
        {CondEntry(1, 13), I, B8, 12},
        {&SensorMapCondCal[0], S, F, 24},
        {&SensorMapCondCal[1], S, F, 10},
        // Flag word bit 11 becomes 0x10 in item 8.
        {&SensorMapCondCal[2], kPutOnly, 0, 0, 1.0f, 2048.0f},
    };
}

// The class flag picks the ozone variant. Both variants share the data, calibration and
// measurement rows, but class 18 uses log layout B and its own calibration row for item 57.
std::vector<Probe> O3Probes(bool class18) {
    std::vector<Probe> probes = {
        {&SensorMapO3Data[0], S, F, 20},    {&SensorMapO3Data[1], S, U16, 6},
        {&SensorMapO3Data[2], S, U16, 12},  {&SensorMapO3Data[3], S, U16, 11},
        {&SensorMapO3Data[4], S, U16, 13},  {&SensorMapO3Data[5], S, U16, 14},
        {&SensorMapO3Data[6], S, U16, 15},  {&SensorMapO3Data[7], S, F, 59},
        {&SensorMapO3CalData[0], S, F, 42}, {&SensorMapO3CalData[1], S, F, 43},
        {&SensorMapO3CalData[2], S, F, 44}, {&SensorMapO3CalData[4], S, F, 45},
        {&SensorMapO3CalData[5], S, F, 46}, {&SensorMapO3CalData[6], S, F, 47},
        {&SensorMapO3CalData[6], S, F, 13}, {&SensorMapO3CalData[7], S, F, 48},
        {&SensorMapO3CalData[8], S, F, 49}, {&SensorMapO3Meas[0], S, F, 29, 0.001f},
        {&SensorMapO3Meas[0], S, F, 39},  // row 17 is row 0's field
        {&SensorMapO3Meas[3], S, F, 23},    {&SensorMapO3Meas[4], S, F, 24},
        {&SensorMapO3Meas[7], S, F, 27},    {&SensorMapO3Meas[8], S, F, 28},
        {&SensorMapO3Meas[9], S, F, 30},    {&SensorMapO3Meas[10], S, F, 31},
        {&SensorMapO3Meas[11], S, F, 32},   {&SensorMapO3Meas[12], S, F, 33},
        {&SensorMapO3Meas[13], S, F, 34},   {&SensorMapO3Meas[14], S, F, 35},
        {&SensorMapO3Meas[15], S, F, 37},   {&SensorMapO3Log[0], I, U16, 2},
        {&SensorMapO3Log[1], I, F, 36},     {&SensorMapO3Log[2], I, F, 37},
        {&SensorMapO3Cal[2], S, F, 50},     {&SensorMapO3Cal[3], S, F, 10},
    };
    // Filled by one of the branches and appended after the common list, so the common probes keep
    // the same seeds in both variants.
    std::vector<Probe> more;
    if (class18) {
        more = {
            {&SensorMapO3Data[8], S, F, 60},
            // 12.5 days: 12 whole days, 288 hours.
            {&SensorMapO3CalData[13], kPutOnly, 0, 0, 1.0f, 12.5f},
            {&SensorMapO3Meas[21], S, F, 21},
            {&SensorMapO3Meas[22], S, F, 22},
            {&SensorMapO3Meas[23], S, F, 25},
            {&SensorMapO3Meas[24], S, F, 26},
            {&SensorMapO3Meas[20], S, F, 38},
            {&SensorMapO3Meas[18], S, F, 40},
            {&SensorMapO3Meas[19], S, F, 41},
            {O3BEntry(0, 0), I, U16, 0},
            {O3BEntry(0, 1), I, U16, 1},
            {O3BEntry(0, 2), I, F, 38},
            {O3BEntry(0, 7), I, B8, 6},
            {O3BEntry(0, 8), I, F, 46},
            {O3BEntry(0, 9), I, STR, 0x500},
            {O3BEntry(0, 10), I, U32, 0},
            {O3BEntry(0, 11), I, F, 83},
            {O3BEntry(6, 0), I, U16, 13},
            {O3BEntry(6, 1), I, U16, 14},
            {O3BEntry(6, 3), I, F, 96},
            {O3BEntry(6, 5), I, F, 98},
            {O3BEntry(6, 7), I, B8, 14},
            {O3BEntry(6, 9), I, STR, 0x506},
            {O3BEntry(6, 11), I, F, 101},
            {&SensorMapO3LogB[SENSOR_MAP_O3B_FIRST_GROUP_ROW + 4 * 2], kPutOnly, 0, 0, 1.0f, 1.0f},
            // Range bit 0, raw 1000 on the class-18 row: 45920, x 0.001.
            {&SensorMapO3CalClass18[1], S, F, 57, 0.001f, 45920.0f},
        };
    } else {
        // The class-14 variant stores the calibration row-9 count both as item 9 and as item 15
        // divided by 24, and uses the first log layout.
        more = {
            {&SensorMapO3CalData[9], S, U16, 9},
            {&SensorMapO3CalData[9], S, F, 15, 1.0f / 24},
            {&SensorMapO3Meas[1], S, F, 21},
            {&SensorMapO3Meas[2], S, F, 22},
            {&SensorMapO3Meas[5], S, F, 25},
            {&SensorMapO3Meas[6], S, F, 26},
            {&SensorMapO3Meas[16], S, F, 38},
            {O3Entry(0, 0), I, U16, 0},
            {O3Entry(0, 1), I, U16, 1},
            {O3Entry(0, 2), I, F, 38},
            {O3Entry(0, 3), I, F, 39},
            {O3Entry(0, 5), I, F, 41},
            {O3Entry(0, 10), I, B8, 6},
            {O3Entry(0, 12), I, STR, 0x500},
            {O3Entry(0, 13), I, U32, 0},
            {O3Entry(1, 4), I, F, 49},
            {O3Entry(1, 7), I, F, 52},
            {O3Entry(1, 9), I, F, 54},
            {O3Entry(1, 11), I, F, 55},
            // Range bit 1, raw 1100 on the class-14 row: 20000, x 0.001.
            {&SensorMapO3Cal[8], kPutOnly, 0, 0, 1.0f, 1.0f},
            {&SensorMapO3Cal[0], S, F, 57, 0.001f, 20000.0f},
        };
    }
    // The variant probes come after the common ones, so Build seeds them after all common probes.
    probes.insert(probes.end(), more.begin(), more.end());
    return probes;
}

// These are the kinds for which AutoValue returns a value that may be fractional. Put writes all
// of them through PutFloat except PATTERN, which it writes as raw bits.
bool IsFloatKind(std::uint8_t kind) {
    return kind == SENSOR_KIND_SCALED || kind == SENSOR_KIND_SIGNED16 ||
           kind == SENSOR_KIND_SWAPPED || kind == SENSOR_KIND_FLOAT || kind == SENSOR_KIND_PATTERN;
}

// A distinct value of row for seed s: a raw value below all ones, scaled.
float AutoValue(const SensorFieldDescriptor& row, std::uint32_t s) {
    // Spreads the seeds so that neighbouring probes get unrelated raw values. For example, s = 1
    // gives 7932.
    const std::uint32_t spread = s * 7919u + 13u;
    switch (row.kind) {
        case SENSOR_KIND_SCALED: {
            // The raw value lies between 1 and the smaller of all-ones minus 1 and 50000, so it is
            // never zero and never all ones. All ones has its own meaning, as the last test shows.
            // For a 16-bit row and s = 1, the raw value is 1 + 7932 % 50000 = 7933.
            const std::uint64_t all_ones = (std::uint64_t{1} << row.bit_length) - 1;
            const std::uint64_t raw = 1 + spread % std::min<std::uint64_t>(all_ones - 1, 50000);
            // The value is scaled in double and then narrowed, so it lies close to the value the
            // reader rebuilds from the raw value.
            return static_cast<float>(static_cast<double>(raw) * row.scale + row.offset);
        }
        case SENSOR_KIND_SIGNED16:
            // The raw value lies in -3000..3000 before scaling. For s = 1, 7932 % 6001 = 1931, and
            // the raw value becomes -1069.
            return static_cast<float>((static_cast<int>(spread % 6001) - 3000) * row.scale +
                                      row.offset);
        case SENSOR_KIND_SWAPPED:
        case SENSOR_KIND_FLOAT:
            // Multiples of 1.25 are exact in binary, so float fields can be compared almost
            // exactly. For example, s = 3 gives 5.0.
            return static_cast<float>(s + 1) * 1.25f;
        case SENSOR_KIND_PATTERN:
            // PATTERN fields are written as float bits, so the value only has to be exact and
            // distinct from the others.
            return static_cast<float>(s + 1) * 0.75f;
        default: {
            // At most 24 low bits are kept, so the value converts to float exactly, and a zero
            // becomes 1. For example, an 8-bit row with s = 1 gives 7932 & 255 = 252.
            const std::uint32_t bits = std::min<std::uint32_t>(row.bit_length, 24);
            const std::uint32_t value = spread & ((1u << bits) - 1);
            return static_cast<float>(value == 0 ? 1 : value);
        }
    }
}

// Each test may call SetUp again to start another case on a freshly set-up board and channel.
class SensorMemRoundTrip : public ::testing::Test {
  protected:
    // Sets up the board, configuration image, data, queues, memory cache and decoders before the
    // channel is configured and reset. The channel's record is looked up last, after those steps
    // have run.
    void SetUp() override {
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        SENSOR_MEM_Initialize();
        SENSOR_MSG_ResetDecoders();
        ChannelConfig config{.label = "CH1", .sensor_mode = 1};
        ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
        APP_CHANNEL_Reset(kChannel);
        // Empties the channel's event ring after the reset, so the case begins with no queued
        // events.
        APP_QUEUE_Reset(&ChannelEventRing[kChannel]);
        std::uint8_t key = 0xFF;
        // The lookup also reports the position key. The assertion ties the channel's record to key
        // 1, the position that Deliver's replies are addressed to.
        record_ = APP_CHANNEL_GetSensorRecord(kChannel, &key);
        ASSERT_EQ(key, kKey) << "the channel's record is the memory-page position's";
        // Clears the image and the recorded values, so a case run after a repeated SetUp does not
        // inherit fields from the one before.
        image_.fill(0);
        values_.clear();
        texts_.clear();
    }

    void Put(const SensorFieldDescriptor& row, float value) {
        // Scaled, signed, swapped and float rows go through PutFloat, which encodes the value into
        // the row's raw form.
        if (IsFloatKind(row.kind) && row.kind != SENSOR_KIND_PATTERN) {
            ASSERT_EQ(SENSOR_IMAGE_PutFloat(image_.data(), image_.size(), row, value), 1)
                << "page " << int{row.page} << " bit " << int{row.bit_position};
        } else if (row.kind == SENSOR_KIND_PATTERN) {
            // Pattern rows store the float's bit pattern as an integer, so the reader must give
            // back the same float.
            ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), row,
                                              std::bit_cast<std::uint32_t>(value)),
                      1);
        } else {
            // Integer and text-like kinds take the value truncated toward zero. For example, 7.0f
            // becomes 7.
            ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), row,
                                              static_cast<std::uint64_t>(value)),
                      1);
        }
    }
    // A readable sensor of class (identity field 3 range) with the probes' fields set.
    void Build(std::uint8_t sensor_class, std::uint8_t range, const std::vector<Probe>& probes) {
        // Class, serial number, identity field 3 and model text make the sensor readable before
        // any probe field is written.
        Put(SensorMapIdentity[0], sensor_class);
        Put(SensorMapIdentity[2], 4242);
        Put(SensorMapIdentity[3], range);
        ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), SensorMapIdentity[1], "RT"),
                  1);
        // The seed advances even for skipped probes, so a probe's auto value depends on its
        // position in the list.
        std::uint32_t seed = 0;
        for (const Probe& p : probes) {
            ++seed;
            // A row that was already written keeps its first value. Check then compares every item
            // fed from that row against this single value.
            if (values_.count(p.row) != 0 || texts_.count(p.row) != 0)
                continue;  // one field, several items
            if (p.row->kind == SENSOR_KIND_TEXT) {
                char text[9];
                // "TX" plus six digits and the terminator fill the 9 bytes. For example, seed 10
                // gives "TX000010".
                std::snprintf(text, sizeof text, "TX%06u", seed);
                ASSERT_EQ(SENSOR_IMAGE_PutText(image_.data(), image_.size(), *p.row, text), 1);
                texts_[p.row] = text;
                continue;
            }
            // A probe's explicit value wins over the auto value; kAuto is the default.
            const float value = std::isnan(p.value) ? AutoValue(*p.row, seed) : p.value;
            Put(*p.row, value);
            values_[p.row] = value;
        }
    }
    // The image's pages as read-page replies of the memory-page position.
    void Deliver() {
        // The reply payload holds the port, then 202 split into a high and a low byte, then three
        // bytes, then the page as one byte, then the page's bytes. All page numbers used here fit
        // in one byte.
        auto deliver = [&](std::uint16_t page) {
            std::vector<std::uint8_t> payload = {
                kPort, 202 >> 8, 202 & 0xFF, 0, 0, 1, static_cast<std::uint8_t>(page)};
            payload.insert(payload.end(), image_.begin() + page * SENSOR_MEM_PAGE_SIZE,
                           image_.begin() + (page + 1) * SENSOR_MEM_PAGE_SIZE);
            ASSERT_EQ(SENSOR_MSG_DecodeMemoryReply(kKey, static_cast<std::uint16_t>(payload.size()),
                                                   payload.data()),
                      LINK_DECODE_ACCEPTED)
                << "page " << page;
        };
        // The main pages go first, then the held pages, as in the other read-all tests.
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page)
            deliver(page);
        for (std::uint16_t page : kPagesHeld)
            deliver(page);
    }
    // Read-all and the calibration load of the type found; no page dirty afterwards.
    void ReadAllAndLoad(std::uint8_t type) {
        // The pages have to reach the cache through the decoder before read-all can find the
        // sensor.
        Deliver();
        ASSERT_EQ(SENSOR_MEM_ReadAll(kChannel, kKey), 1);
        ASSERT_EQ(record_->sensor_type, type);
        ASSERT_EQ(SENSOR_MEM_LoadCalData(kChannel, type), 1);
        // Read-all and the load must only read. Any page listed here was changed in the cache, and
        // its number is printed in the failure message.
        std::uint16_t pages[SENSOR_MEM_DIRTY_FLAGS] = {};
        std::uint8_t count = 0;
        SENSOR_MEM_ListDirtyPages(kChannel, &count, pages, std::size(pages));
        EXPECT_EQ(count, 0) << "first dirty page " << pages[0];
    }
    void Check(const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            // Put-only probes are only written to the image, not checked.
            if (p.block == kPutOnly)
                continue;
            SCOPED_TRACE("page " + std::to_string(p.row->page) + " bit " +
                         std::to_string(p.row->bit_position) + " -> block " +
                         std::to_string(p.block) + " type " + std::to_string(p.type) + " item " +
                         std::to_string(p.index));
            const DataItemId id = APP_DATA_ItemId(p.block, p.type, p.index);
            // A string is compared against the text Build wrote for its row, through the string id
            // taken from the two index bytes.
            if (p.type == STR) {
                char text[16] = {};
                APP_DATA_GetString(
                    APP_DATA_StringId(p.block, static_cast<std::uint8_t>(p.index >> 8),
                                      static_cast<std::uint8_t>(p.index)),
                    kChannel, text, sizeof text);
                EXPECT_EQ(std::string(text), texts_[p.row]);
                continue;
            }
            // Computed in double, so the factor adds no extra rounding before the comparison.
            const double expected = static_cast<double>(values_[p.row]) * p.factor;
            if (p.type == F) {
                float got = 0.0f;
                ASSERT_EQ(APP_DATA_Get(id, kChannel, &got, sizeof got), 1);
                // Scaled and signed rows lose precision in storage, so up to half a step, times
                // the factor, is allowed. With scale 0.01 and factor 1, that is about 0.0051, plus
                // a small relative and absolute margin for float rounding.
                const double resolution =
                    (p.row->kind == SENSOR_KIND_SCALED || p.row->kind == SENSOR_KIND_SIGNED16)
                        ? std::fabs(p.row->scale * p.factor)
                        : 0.0;
                EXPECT_NEAR(got, expected, resolution * 0.51 + std::fabs(expected) * 2e-6 + 1e-6);
                continue;
            }
            std::uint32_t got = 0;
            ASSERT_EQ(APP_DATA_Get(id, kChannel, &got, sizeof got), 1);
            // Only the item's width is compared. For example, a B8 item is checked against the low
            // byte of the expected value.
            const std::uint32_t mask = p.type == B8 ? 0xFF : p.type == U16 ? 0xFFFF : 0xFFFFFFFF;
            EXPECT_EQ(got & mask, static_cast<std::uint32_t>(expected) & mask);
        }
    }
    // A failed read is reported without ending the test. The value-initialized T then comes back
    // and makes the caller's expectation fail as well.
    template <typename T>
    T Item(std::uint8_t block, std::uint8_t type, std::uint16_t index) {
        T value{};
        EXPECT_EQ(APP_DATA_Get(APP_DATA_ItemId(block, type, index), kChannel, &value, sizeof value),
                  1);
        return value;
    }

    std::array<std::uint8_t, SENSOR_IMAGE_BYTES> image_{};
    // Filled by Build and read by Check. Keyed by descriptor pointer, so a row shared by several
    // probes has one entry.
    std::map<const SensorFieldDescriptor*, float> values_;
    std::map<const SensorFieldDescriptor*, std::string> texts_;
    SensorRecord* record_ = nullptr;
};

// A pH sensor without installation data (version 7: item 71 from page 18) and one of type 16.
TEST_F(SensorMemRoundTrip, PhPlainAndType16) {
    // The plain case combines the shared pH probes with layout-A calibration. Writing identity
    // field 5 as 7 sets version 7.
    std::vector<Probe> plain = PhDataProbes();
    for (const auto& more : {PhCalDataProbes(), PhLogProbes()})
        plain.insert(plain.end(), more.begin(), more.end());
    const std::vector<Probe> layout_a = {
        {&SensorMapPhData[5], S, B8, 71}, {PhEntry(0, 27), I, F, 62},
        {&SensorMapPhCalA[4], S, F, 31},  {&SensorMapPhCalA[5], S, F, 10},
        {&SensorMapPhCalA[2], S, F, 33},  {&SensorMapPhCalA[1], S, F, 40},
        {&SensorMapPhCalA[3], S, F, 43},  {&SensorMapPhCalA[0], S, F, 46},
        {PhEntry(0, 18), I, F, 61},       {&SensorMapIdentity[5], kPutOnly, 0, 0, 1.0f, 7.0f},
    };
    plain.insert(plain.end(), layout_a.begin(), layout_a.end());
    // Class 1 with range 0 must come out as type 0.
    Build(1, 0, plain);
    ReadAllAndLoad(0);
    Check(plain);

    // The second case needs a fresh board and image.
    SetUp();
    std::vector<Probe> type16 = PhDataProbes();
    const std::vector<Probe> more = {
        {&SensorMapPhData[6], S, F, 65},
        {&SensorMapPhData[7], S, F, 66},
        {&SensorMapPhCalData[0], S, F, 24},
        {&SensorMapPhCalData[4], S, F, 27},
        {&SensorMapPhCalData[6], S, F, 29},
        {&SensorMapPhCalData[7], S, F, 30},
        {&SensorMapPhCalData[9], S, U32, 0},
        {&SensorMapPhCalData[10], S, F, 28},
        {&SensorMapPhCalData[10], S, F, 13},
        {&SensorMapPhCalData[11], S, U16, 9},
        {&SensorMapPhCalData[11], S, F, 15, 1.0f / 24},
        {&SensorMapPhCalData[13], S, F, 26},
        {&SensorMapPhCalData[12], S, F, 9},
        {&SensorMapPhLog[0], I, U16, 6},
        {&SensorMapPhLog[1], I, F, 38, -1.0f},
        {&SensorMapPhLog[2], I, F, 37},
        {PhEntry(0, 0), I, U16, 0},
        {PhEntry(0, 18), I, F, 61},
        {PhEntry(0, 25), I, F, 59},
        {PhEntry(0, 26), I, F, 58, -1.0f},
        {PhEntry(1, 15), I, F, 77},
        {PhEntry(1, 25), I, F, 80},
        {PhEntry(1, 26), I, F, 79, -1.0f},
        {PhEntry(1, 21), I, STR, 0x101},
        {&SensorMapPhCalA[6], S, F, 33},
        {&SensorMapPhCalA[4], S, F, 31},
        {&SensorMapPhCalA[5], S, F, 10},
        {&SensorMapPhCalA[1], S, F, 40},
    };
    type16.insert(type16.end(), more.begin(), more.end());
    // Class 9 reads as type 16. Its calibration rows 10, 11 and 13 replace rows 5, 8 and 3 of type
    // 0.
    Build(9, 0, type16);
    ReadAllAndLoad(16);
    Check(type16);
    EXPECT_EQ((Item<std::uint8_t>(S, B8, 71)), 4);
    // Field 15 of entry 0 is not written here, so it stays at its image value.
    EXPECT_FLOAT_EQ((Item<float>(I, F, 56)), 7.0f) << "type 16: field 15 of entry 0";
}

// An extended pH sensor (installation block 2/1/1, C = 1, from page 29): page 30, user data,
// the header's row 3 and calibration layout B.
TEST_F(SensorMemRoundTrip, PhExtended) {
    // Same shared probes as the plain case, plus page 30, user data, header row 3 and calibration
    // layout B.
    std::vector<Probe> probes = PhDataProbes();
    for (const auto& more : {PhCalDataProbes(), PhLogProbes()})
        probes.insert(probes.end(), more.begin(), more.end());
    const std::vector<Probe> more = {
        {&SensorMapPhPage30[0], S, F, 67},        {&SensorMapPhPage30[1], S, F, 68},
        {&SensorMapPhPage30[2], S, F, 69},        {&SensorMapPhPage30[3], S, F, 70},
        {&SensorMapPhUserData[0], I, U16, 30},    {&SensorMapPhUserData[1], I, U16, 31},
        {&SensorMapPhUserData[2], I, STR, 0x105}, {&SensorMapPhUserData[3], I, F, 147},
        {&SensorMapPhUserData[4], I, F, 148},     {&SensorMapPhLog[3], I, F, 41},
        {&SensorMapPhCalB[0], S, F, 31},          {&SensorMapPhCalB[1], S, F, 33},
        {&SensorMapPhCalB[2], S, F, 35},          {&SensorMapPhCalB[3], S, F, 10},
        {&SensorMapPhCalB[4], S, F, 40},          {&SensorMapPhCalB[5], S, F, 43},
        {&SensorMapPhCalB[6], S, B8, 39},         {&SensorMapPhCalB[9], S, B8, 42},
    };
    probes.insert(probes.end(), more.begin(), more.end());
    Build(1, 0, probes);
    // Written after Build, so this field has no probe, but the serial checked below is taken from
    // it.
    ASSERT_EQ(SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), SensorMapInstallPage[8],
                                      3000000123ull),
              1);
    // Source 2, B 1, C 1. It is written into the record before read-all, so read-all sees this
    // block.
    const std::uint8_t block[12] = {2, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(record_->installation, block, sizeof block);
    ReadAllAndLoad(0);
    Check(probes);
    EXPECT_STREQ(record_->serial, "D000000123") << "the serial text of page 29";
    EXPECT_EQ((Item<std::uint8_t>(S, B8, 43)), 0) << "calibration byte 5 is not stored";
}

// A 1/1/4, C = 1 block from the board marks a type-0 sensor whose calibration record comes as
// data block 194: the load then leaves the record's items and reads the calibration data only.
TEST_F(SensorMemRoundTrip, PhLoadSkipsTheRecordOfABoardCalibratedSensor) {
    // block holds installation bytes 0..2, and c goes into byte 4.
    struct Case {
        std::uint8_t block[3];
        std::uint16_t c;
        bool skipped;
    };
    // Only 1/1/4 with C 1 must skip the record. C 2 and an all-zero block read it as usual.
    const Case kCases[] = {
        {{1, 1, 4}, 1, true},
        {{1, 1, 4}, 2, false},
        {{0, 0, 0}, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("block " + std::to_string(c.block[0]) + "/" + std::to_string(c.block[1]) +
                     "/" + std::to_string(c.block[2]) + " C " + std::to_string(c.c));
        SetUp();
        const std::vector<Probe> probes = {
            {&SensorMapPhCalA[4], kPutOnly, 0, 0, 1.0f, 1000.0f},
            {&SensorMapPhCalData[12], kPutOnly, 0, 0, 1.0f, 55.0f},
        };
        Build(1, 0, probes);
        record_->installation[0] = c.block[0];
        record_->installation[1] = c.block[1];
        record_->installation[2] = c.block[2];
        record_->installation[4] = static_cast<std::uint8_t>(c.c);
        // The E bit keeps every case read as type 0, so only the load's skip decision differs
        // between the cases.
        record_->installation[8] = 1;  // E bit: a source-1 block is accepted whatever B and C
        Deliver();
        ASSERT_EQ(SENSOR_MEM_ReadAll(kChannel, kKey), 1);
        ASSERT_EQ(record_->sensor_type, 0);
        ASSERT_EQ(SENSOR_MEM_LoadCalData(kChannel, 0), 1);
        // When the record is skipped, item 31 keeps its initial 0. Otherwise it holds the 1000
        // written to layout-A row 4.
        EXPECT_FLOAT_EQ((Item<float>(S, F, 31)), c.skipped ? 0.0f : 1000.0f);
        // Calibration row 12 goes to item 9 in every case.
        EXPECT_FLOAT_EQ((Item<float>(S, F, 9)), 55.0f);
    }
}

TEST_F(SensorMemRoundTrip, Oxygen) {
    // Identity ranges 0 to 2 of class 3 must give types 1 to 3.
    for (std::uint8_t range = 0; range <= 2; ++range) {
        SCOPED_TRACE("type " + std::to_string(range + 1));
        SetUp();
        const std::vector<Probe> probes = O2Probes(false);
        Build(3, range, probes);
        ReadAllAndLoad(static_cast<std::uint8_t>(range + 1));
        Check(probes);
        EXPECT_FLOAT_EQ((Item<float>(S, F, 38)), 0.0f) << "the second value has scale 0";
    }
    // Class 16 must read as type 15, with the gas probes.
    SCOPED_TRACE("type 15");
    SetUp();
    const std::vector<Probe> probes = O2Probes(true);
    Build(16, 0, probes);
    ReadAllAndLoad(15);
    Check(probes);
}

TEST_F(SensorMemRoundTrip, Conductivity) {
    const std::vector<Probe> probes = CondProbes();
    // Class 5 must read as type 8.
    Build(5, 0, probes);
    ReadAllAndLoad(8);
    Check(probes);
    // 2048 is 1 << 11, so only flag bit 11 is set, and item 8 must hold exactly 0x10.
    EXPECT_EQ((Item<std::uint16_t>(S, U16, 8)), 0x10);
}

TEST_F(SensorMemRoundTrip, OzoneBothClasses) {
    // Classes 14 and 18 both read as type 13 and differ only in sub_kind.
    for (const bool class18 : {false, true}) {
        SCOPED_TRACE(class18 ? "class 18" : "class 14");
        SetUp();
        const std::vector<Probe> probes = O3Probes(class18);
        Build(class18 ? 18 : 14, 0, probes);
        ReadAllAndLoad(13);
        Check(probes);
        EXPECT_EQ(record_->sub_kind, class18 ? 2 : 1);
        if (class18) {
            // Calibration row 13 holds 12.5, and the reader keeps 12 whole days, so item 9 must
            // hold 12 * 24 = 288 and item 15 must hold 12.0.
            EXPECT_EQ((Item<std::uint16_t>(S, U16, 9)), 288);
            EXPECT_FLOAT_EQ((Item<float>(S, F, 15)), 12.0f);
            // The probe sets the row eight past the first group row of log layout B, and this item
            // must report 2.
            EXPECT_EQ((Item<std::uint8_t>(I, B8, 15)), 2) << "first active group";
        }
        // The dispatchers read the same again.
        EXPECT_EQ(SENSOR_MEM_ReadDataByType(kChannel, 13, kKey), 1);
        EXPECT_EQ(SENSOR_MEM_ReadLogByType(kChannel, 13), 1);
        Check(probes);
    }
}

// Kind-1 fields with all bits set arrive as 1e20, or as their special values: item 66 of a
// type-16 sensor 0.255, the ozone whole parts 1020, 1020 and 510.
TEST_F(SensorMemRoundTrip, AllOnesFieldsArriveInvalidOrAsTheirSpecialValues) {
    // Data rows 0 and 6 and calibration row 10 must arrive as 1e20. Row 7, written as all ones,
    // shows up only as item 66 = 0.255.
    const std::vector<Probe> ph = {
        {&SensorMapPhData[0], S, F, 20, 1.0f, 1e20f},
        {&SensorMapPhData[6], S, F, 65, 1.0f, 1e20f},
        {&SensorMapPhData[7], kPutOnly, 0, 0, 1.0f, 1e20f},
        {&SensorMapPhCalData[10], S, F, 28, 1.0f, 1e20f},
    };
    // Class 9 gives type 16, the type whose item 66 this case checks.
    Build(9, 0, ph);
    ReadAllAndLoad(16);
    Check(ph);
    EXPECT_FLOAT_EQ((Item<float>(S, F, 66)), 0.255f);

    SetUp();
    const std::vector<Probe> o3 = {
        {&SensorMapO3Data[0], S, F, 20, 1.0f, 1e20f},
        {&SensorMapO3Data[4], kPutOnly, 0, 0, 1.0f, 1e20f},
        {&SensorMapO3Data[5], kPutOnly, 0, 0, 1.0f, 1e20f},
        {&SensorMapO3Data[6], kPutOnly, 0, 0, 1.0f, 1e20f},
        {&SensorMapO3Meas[0], S, F, 29, 1.0f, 1e20f},
        {&SensorMapO3Meas[10], S, F, 31, 1.0f, 1e20f},
    };
    // Class 14 gives type 13. Data rows 4, 5 and 6 written as all ones show up as the whole parts
    // checked below.
    Build(14, 0, o3);
    ReadAllAndLoad(13);
    Check(o3);
    EXPECT_EQ((Item<std::uint16_t>(S, U16, 13)), 1020);
    EXPECT_EQ((Item<std::uint16_t>(S, U16, 14)), 1020);
    EXPECT_EQ((Item<std::uint16_t>(S, U16, 15)), 510);

    SetUp();
    const std::vector<Probe> o2 = {
        {&SensorMapO2Data[5], S, F, 47, 1.0f, 1e20f},
        {&SensorMapO2CalData[2], S, F, 32, 1.0f, 1e20f},
    };
    // Class 3 with range 1 gives type 2. Both probed rows must arrive as 1e20.
    Build(3, 1, o2);
    ReadAllAndLoad(2);
    Check(o2);
}

}  // namespace
