/*
 * Picks a fixed list of unit codes by sensor type and drops the codes the instrument must not
 * offer. Each public entry point selects a list (by type, or the longer per-channel list), builds
 * exclusion flags from the settings and channel topology, and passes both through
 * `MEA_FilterUnitCodes`. That filter either returns the input list itself or copies the kept codes
 * into the one shared buffer `g_filtered`. Each filtering call overwrites that buffer, so a caller
 * must use the result before the next call.
 */
#include "mea_unit_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "app_channel.h"
#include "app_settings.h"
#include "app_settings_channel.h"
#include "app_topology.h"
#include "mea_private.h"
#include "sensor_type.h"

namespace {

// A borrowed pointer to a constant code array plus its length; the length is a byte, so a list
// holds at most 255 codes.
struct UnitList {
    const UnitCode* codes;
    std::uint8_t count;
};
// Takes the length from the array type, so the count always matches the array, e.g. `kTypePh`
// gives count 7.
template <std::size_t N>
constexpr UnitList List(const UnitCode (&codes)[N]) {
    return {codes, static_cast<std::uint8_t>(N)};
}

// ---- Lists by sensor type ----------------------------------------------------------------------

constexpr UnitCode kTypePh[] = {0, 21, 22, 7, 8, 24, 25};
constexpr UnitCode kTypeO2[] = {0, 20, 29, 39, 30, 31, 32, 33, 56, 7, 8, 121, 120, 122};
constexpr UnitCode kTypeO2Other[] = {0, 20, 29, 30, 31, 32, 33, 56, 7, 8, 121, 120, 122};
constexpr UnitCode kTypeCond[] = {0, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 57};
constexpr UnitCode kTypeO2Optical[] = {0, 20, 29, 39, 51, 33, 30, 52, 64, 56, 7, 8};
constexpr UnitCode kTypeO3[] = {0, 53, 54, 55, 7, 8};
constexpr UnitCode kTypeCo2[] = {0, 73, 74, 75, 76, 77, 22, 24, 7, 8};

// A type without a case gives a null list, which `Filtered` turns into "outputs untouched".
UnitList ListByType(std::uint8_t type) {
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
            return List(kTypePh);
        case SENSOR_TYPE_O2_HI:
            return List(kTypeO2);
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
            return List(kTypeO2Other);
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            return List(kTypeCond);
        case SENSOR_TYPE_O2_OPT:
            return List(kTypeO2Optical);
        case SENSOR_TYPE_O3:
            return List(kTypeO3);
        case SENSOR_TYPE_CO2:
            return List(kTypeCo2);
        default:
            return {nullptr, 0};
    }
}

// ---- Lists by channel (with the sensor-health units) -------------------------------------------

constexpr UnitCode kChannelPh[] = {0, 21, 22, 23, 7, 8, 24, 25, 26, 28};
constexpr UnitCode kChannelO2[] = {0, 20, 29, 39, 30, 31,  32,  33, 56,
                                   7, 8,  26, 27, 28, 121, 120, 122};
constexpr UnitCode kChannelO2Other[] = {0, 20, 29, 30, 31, 32,  33,  56,
                                        7, 8,  26, 27, 28, 121, 120, 122};
constexpr UnitCode kChannelFlow[] = {0, 41, 42, 43, 44, 45, 46, 47, 48, 50, 49, 80, 81, 82};
constexpr UnitCode kChannelO2Optical[] = {0,  20,  29, 39, 51, 33, 30, 52,
                                          64, 119, 56, 7,  8,  26, 28, 123};
constexpr UnitCode kChannelO3[] = {0, 53, 54, 55, 7, 8, 26, 27, 28};
constexpr UnitCode kChannelPhHigh[] = {0, 21, 22, 23, 7, 8, 71, 72, 26, 27, 28};
constexpr UnitCode kChannelCo2[] = {0, 73, 74, 75, 76, 77, 22, 7, 8, 26, 27, 28};
constexpr UnitCode kChannelCo2Hi[] = {0, 64, 52, 119, 78, 110, 79, 7, 8, 26, 28};
constexpr UnitCode kChannelAnalyser[] = {0,   111, 112, 113, 114, 7,   8,
                                         115, 52,  116, 26,  27,  117, 118};

// Several sensor types share one list; `SENSOR_TYPE_O2_GAS_PPM`, the flow types, `PH_PNA`,
// `CO2_HI` and `TDL` have a list only here, not in `ListByType`.
UnitList ListByChannel(std::uint8_t type) {
    switch (type) {
        case SENSOR_TYPE_PH_ORP:
            return List(kChannelPh);
        case SENSOR_TYPE_O2_HI:
            return List(kChannelO2);
        case SENSOR_TYPE_O2_LO:
        case SENSOR_TYPE_O2_TRACE:
        case SENSOR_TYPE_O2_GAS_PPM:
            return List(kChannelO2Other);
        case SENSOR_TYPE_COND_DIG_2E:
        case SENSOR_TYPE_COND_DIG_4E:
        case SENSOR_TYPE_COND_2E:
        case SENSOR_TYPE_COND_4E:
            return List(kTypeCond);
        case SENSOR_TYPE_FLOW_A:
        case SENSOR_TYPE_FLOW_B:
        case SENSOR_TYPE_FLOW_C:
            return List(kChannelFlow);
        case SENSOR_TYPE_O2_OPT:
            return List(kChannelO2Optical);
        case SENSOR_TYPE_O3:
            return List(kChannelO3);
        case SENSOR_TYPE_PH_PNA:
            return List(kChannelPhHigh);
        case SENSOR_TYPE_CO2:
            return List(kChannelCo2);
        case SENSOR_TYPE_CO2_HI:
            return List(kChannelCo2Hi);
        case SENSOR_TYPE_TDL:
            return List(kChannelAnalyser);
        default:
            return {nullptr, 0};
    }
}

// ---- Exclusion sets ----------------------------------------------------------------------------

constexpr UnitCode kUnitSet[] = {8, 41, 42, 48, 52, 74, 75, 80, 81, 109, 116, 119, 121, 122};
// Unlike the other sets, this one applies when the flag is false, i.e. off board variant 2.
constexpr UnitCode kBoardVariant[] = {30, 31, 51};
constexpr UnitCode kOneChannel[] = {9, 10, 19, 49};
constexpr UnitCode kNoRedox[] = {23};
constexpr UnitCode kOneGas[] = {112, 114};

// Units HART cannot carry, as inclusive ranges.
struct CodeRange {
    UnitCode first;
    UnitCode last;
};
// Inclusive ranges, so {40, 50} excludes 11 codes and {4, 4} excludes one.
constexpr CodeRange kHart[] = {{4, 4},   {6, 6},   {9, 10},  {19, 19}, {37, 38},
                               {40, 50}, {65, 65}, {70, 70}, {80, 90}, {99, 109}};
// Sums the range widths: 1+1+2+1+2+11+1+1+11+11 = 42, which the `static_assert` below pins; any
// change to `kHart` must update that total.
constexpr std::size_t HartCodes() {
    std::size_t count = 0;
    for (const CodeRange& range : kHart) {
        count += range.last - range.first + 1;
    }
    return count;
}
static_assert(HartCodes() == 42);

template <std::size_t N>
bool Contains(const UnitCode (&set)[N], UnitCode code) {
    return std::find(std::begin(set), std::end(set), code) != std::end(set);
}
// True when code lies inside any range, checked by a linear scan.
bool InHart(UnitCode code) {
    return std::any_of(std::begin(kHart), std::end(kHart), [code](const CodeRange& range) {
        return code >= range.first && code <= range.last;
    });
}

// Room for any input: counts are bytes.
std::array<UnitCode, 255> g_filtered{};

// `no_redox` and `one_gas` start false here; only `MEA_UnitCodesByChannel` sets them.
UnitFilterFlags InstrumentFlags() {
    UnitFilterFlags flags{};
    // Only the low byte of the unit-variant parameter counts; e.g. 0x0100 leaves the unit set off.
    flags.unit_set = (APP_SETTINGS_GetUnitVariant() & 0xFFu) != 0;
    flags.variant_is_2 = APP_CHANNEL_GetBoardVariant() == 2;
    flags.one_channel = APP_CHANNEL_GetCounts().ChannelCount == 1;
    flags.hart = APP_SETTINGS_GetHartMode() != 0;
    return flags;
}

// A null list returns before the filter, so `*out` and `*count` keep whatever the caller stored.
void Filtered(UnitList list, const UnitFilterFlags& flags, const UnitCode** out,
              std::uint8_t* count) {
    if (list.codes == nullptr) {
        return;
    }
    MEA_FilterUnitCodes(out, count, list.codes, list.count, flags);
}

// A running digital pH sensor that does not measure redox.
bool WithoutRedox(std::uint8_t channel) {
    // A channel that is not ready counts as having redox, so code 23 stays offered.
    if (APP_CHANNEL_IsReady(channel) != 1) {
        return false;
    }
    const mea::DigitalPh kind = mea::DigitalPhKind(channel);
    // `Class1Redox` and `None` both return false, keeping the redox unit.
    return kind == mea::DigitalPh::Class1 || kind == mea::DigitalPh::Class2;
}

}  // namespace

void MEA_FilterUnitCodes(const UnitCode** out, std::uint8_t* count, const UnitCode* input,
                         std::uint8_t input_count, const UnitFilterFlags& flags) {
    // Without both outputs there is nothing to write, so the call does nothing.
    if (out == nullptr || count == nullptr) {
        return;
    }
    // No set applies only when every flag is in its neutral state; note `variant_is_2` must be
    // true, since false excludes the `kBoardVariant` codes. Then the input pointer itself is
    // returned, not a copy.
    if (!flags.unit_set && !flags.hart && flags.variant_is_2 && !flags.one_channel &&
        !flags.no_redox && !flags.one_gas) {
        *out = input;
        *count = input_count;
        return;
    }
    std::uint8_t kept = 0;
    // A null input skips the loop, giving `*out` the buffer and `*count` 0.
    for (std::uint8_t i = 0; input != nullptr && i < input_count; ++i) {
        const UnitCode code = input[i];
        // A code is dropped if any applying set contains it; e.g. code 9 with HART on and one
        // channel is dropped by both rules.
        const bool excluded = (flags.unit_set && Contains(kUnitSet, code)) ||
                              (flags.hart && InHart(code)) ||
                              (!flags.variant_is_2 && Contains(kBoardVariant, code)) ||
                              (flags.one_channel && Contains(kOneChannel, code)) ||
                              (flags.no_redox && Contains(kNoRedox, code)) ||
                              (flags.one_gas && Contains(kOneGas, code));
        if (!excluded) {
            // `kept` never exceeds `input_count` (at most 255), so it stays inside the 255-entry
            // buffer.
            g_filtered[kept++] = code;
        }
    }
    *out = g_filtered.data();
    *count = kept;
}

void MEA_UnitCodesBySensorType(std::uint8_t sensor_type, const UnitCode** out,
                               std::uint8_t* count) {
    Filtered(ListByType(sensor_type), InstrumentFlags(), out, count);
}

void MEA_UnitCodesByChannel(std::uint8_t channel, std::uint8_t sensor_type, const UnitCode** out,
                            std::uint8_t* count) {
    UnitFilterFlags flags = InstrumentFlags();
    // `no_redox` is decided only for pH/ORP and `one_gas` only for the analyser type; for other
    // types both stay false.
    if (sensor_type == SENSOR_TYPE_PH_ORP) {
        flags.no_redox = WithoutRedox(channel);
    } else if (sensor_type == SENSOR_TYPE_TDL) {
        const TdlGasRecord* gases = APP_SETTINGS_GetTdlGas(channel);
        // A missing gas record leaves `one_gas` false, so the second-gas codes 112 and 114 stay
        // offered.
        flags.one_gas = gases != nullptr && gases->second_gas != 1;
    }
    Filtered(ListByChannel(sensor_type), flags, out, count);
}
