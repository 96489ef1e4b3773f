// The information and preparation strategies.
#include <algorithm>

#include "app_format.h"
#include "cal_items.h"
#include "cal_strategy.h"

namespace {

using cal::CalF;
using cal::InfoB;
using mea::ConfigF;
using mea::GetF;
using mea::SensorF;
using mea::SetF;

// Same nominal slope as the pH calculation, so stored percentages agree with it.
constexpr float kNominalSlope = -59.16f;
// Method byte value that selects the three-point recomputation.
constexpr std::uint8_t kMethodThreePoint = 2;

// Where one stored calibration of a channel lies in its sensor information: presence byte (none
// for the last calibration), isothermal pH, first float of each point (pH, mV, temperature),
// method byte, results (slope, slope %, offset, zero point).
struct PhEntry {
    DataItemId present;
    std::uint16_t iso_ph;
    // Each value is the first of three consecutive floats (pH, mV, temperature), read at +0, +1
    // and +2 by CAL_PhLoadRecord.
    std::uint16_t point[3];
    std::uint16_t method;
    std::uint16_t result[4];
};
constexpr DataItemId kAlwaysPresent = 0xFFFFFFFFu;
// The first four rows lie 21 floats apart; the last row has no presence byte.
constexpr PhEntry kPhEntries[CAL_PH_ENTRIES] = {
    {InfoB(0), 77, {63, 66, 74}, 14, {70, 71, 72, 73}},
    {InfoB(1), 98, {84, 87, 95}, 17, {91, 92, 93, 94}},
    {InfoB(2), 119, {105, 108, 116}, 20, {112, 113, 114, 115}},
    {InfoB(3), 140, {126, 129, 137}, 23, {133, 134, 135, 136}},
    {kAlwaysPresent, 56, {42, 45, 53}, 11, {49, 50, 51, 52}},
};
static_assert(140 < mea::kInfoFloats && 23 < cal::kInfoBytes);
// The last calibration's results also go to these sensor values.
constexpr DataItemId kLastResultMirror[4] = {SensorF(57), SensorF(58), SensorF(55), SensorF(56)};

float Info(std::uint16_t index, std::uint8_t channel) {
    return mea::GetF(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, index), channel);
}
void SetInfo(std::uint16_t index, std::uint8_t channel, float value) {
    mea::SetF(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, index), channel, value);
}

// An entry whose presence byte is not 1 is skipped but still counts as refreshed. For the last
// entry its isothermal pH is first copied into the configuration.
bool Refresh(std::uint8_t channel, std::uint8_t entry) {
    const PhEntry& e = kPhEntries[entry];
    if (e.present != kAlwaysPresent) {
        std::uint8_t present = 1;  // an unreadable presence byte counts as present
        APP_DATA_Get(e.present, channel, &present, sizeof present);
        if (present != 1) {
            return true;
        }
    }
    PhCalRecord record{};
    CAL_PhLoadRecord(channel, entry, &record);
    if (entry == CAL_PH_ENTRY_LAST) {
        SetF(ConfigF(0), channel, Info(e.iso_ph, channel));
    }
    CAL_PhRecompute(channel, &record, entry);
    const float slope = record.slope;
    // The clamp limits the isothermal pH to -2..20 for the zero point only; the record itself
    // keeps its value.
    const float iso_ph = std::clamp(record.iso_ph, -2.0f, 20.0f);
    const bool zero_slope = FMT_FloatClass(slope) == FMT_FLOAT_ZERO;
    const float results[4] = {slope, slope / kNominalSlope * 100.0f, record.offset,
                              zero_slope ? 0.0f : iso_ph - record.offset / slope};
    for (std::size_t i = 0; i < 4; ++i) {
        SetInfo(e.result[i], channel, results[i]);
        if (entry == CAL_PH_ENTRY_LAST) {
            SetF(kLastResultMirror[i], channel, results[i]);
        }
    }
    return true;
}

}  // namespace

// Out-of-range entry or null record returns false with nothing read.
bool CAL_PhLoadRecord(std::uint8_t channel, std::uint8_t entry, PhCalRecord* record) {
    if (entry >= CAL_PH_ENTRIES || record == nullptr) {
        return false;
    }
    const PhEntry& e = kPhEntries[entry];
    record->config_a = GetF(ConfigF(1), channel);
    record->config_b = GetF(ConfigF(2), channel);
    record->iso_ph = Info(e.iso_ph, channel);
    record->ph1 = Info(e.point[0], channel);
    record->mv1 = Info(e.point[0] + 1, channel);
    record->temp1 = Info(e.point[0] + 2, channel);
    record->ph2 = Info(e.point[1], channel);
    record->mv2 = Info(e.point[1] + 1, channel);
    record->temp2 = Info(e.point[1] + 2, channel);
    record->ph3 = Info(e.point[2], channel);
    record->mv3 = Info(e.point[2] + 1, channel);
    record->temp3 = Info(e.point[2] + 2, channel);
    return true;
}

bool CAL_PhRecompute(std::uint8_t channel, PhCalRecord* record, std::uint8_t entry) {
    if (entry >= CAL_PH_ENTRIES || record == nullptr) {
        return false;
    }
    // The entry's stored method byte decides between the three-point fit and the two-point then
    // one-point pair.
    const std::uint8_t method = mea::GetB(
        APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, kPhEntries[entry].method), channel);
    if (method == kMethodThreePoint) {
        CHEM_PHCal3Point(record);
        record->offset =
            record->slope == 0.0f ? 0.0f : (record->sum_mv - record->slope * record->sum_x) / 3.0f;
    } else {
        CHEM_PHCal2Point(record);
        CHEM_PHCal1Point(record);
    }
    return true;
}

// Derives percent, offset and isothermal pH from the current slope and zero point: slope -59.16,
// zero 7.17 and iso pH 7 give an offset of about 10.06 mV, the inverse of the zero-point formula.
bool GetCalInfo_Sensor_PH::RefreshCurrent(std::uint8_t channel) {
    const float slope = Info(38, channel);
    const float zero = Info(37, channel);
    const float iso_ph = std::clamp(Info(56, channel), -2.0f, 20.0f);
    SetInfo(36, channel, slope / kNominalSlope * 100.0f);
    SetInfo(39, channel, (iso_ph - zero) * slope);
    SetInfo(40, channel, iso_ph);
    return true;
}
bool GetCalInfo_Sensor_PH::RefreshHistory1(std::uint8_t channel) {
    return Refresh(channel, 0);
}
bool GetCalInfo_Sensor_PH::RefreshHistory2(std::uint8_t channel) {
    return Refresh(channel, 1);
}
bool GetCalInfo_Sensor_PH::RefreshHistory3(std::uint8_t channel) {
    return Refresh(channel, 2);
}
bool GetCalInfo_Sensor_PH::RefreshHistory4(std::uint8_t channel) {
    return Refresh(channel, 3);
}
bool GetCalInfo_Sensor_PH::RefreshLast(std::uint8_t channel) {
    return Refresh(channel, CAL_PH_ENTRY_LAST);
}

bool PrepareCal_Sensor_PH::Prepare(std::uint8_t channel) {
    // Floats 42 and 45 are the last calibration's point-1 and point-2 pH; CalF(10) and CalF(11)
    // are the items the pH calculation reads as its first two buffers.
    SetF(CalF(10), 0, Info(42, channel));
    SetF(CalF(11), 0, Info(45, channel));
    return true;
}
