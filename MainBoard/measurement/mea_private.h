// Layouts and helpers shared by the measurement engine's modules and their tests: data items named
// once as constant ids checked against the room of their dictionary area, typed reads into an
// initialised local, the ring feeds, and the creators of the classes built so far.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "app_data.h"
#include "app_filter.h"
#include "mea_controller.h"

namespace mea {

// Room of the dictionary areas the engine uses (items per channel; as the data dictionary holds
// them). An id outside its room does not compile.
inline constexpr std::uint16_t kSensorFloats = 71;
inline constexpr std::uint16_t kSensorBytes = 78;
inline constexpr std::uint16_t kSensorU16s = 23;
inline constexpr std::uint16_t kSensorU32s = 6;
inline constexpr std::uint16_t kConfigFloats = 60;
inline constexpr std::uint16_t kConfigU16s = 28;
inline constexpr std::uint16_t kConfigBytes = 40;
inline constexpr std::uint16_t kInfoFloats = 161;
inline constexpr std::uint16_t kMeaValues = 10;
inline constexpr std::uint16_t kMeaStatuses = 10;

consteval DataItemId Checked(std::uint8_t block, std::uint8_t type, std::uint16_t index,
                             std::uint16_t room) {
    if (index >= room) {
        throw std::out_of_range("data item outside its area");
    }
    return APP_DATA_ItemId(block, type, index);
}
consteval DataItemId SensorF(std::uint16_t n) {
    return Checked(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, n, kSensorFloats);
}
consteval DataItemId SensorB(std::uint16_t n) {
    return Checked(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n, kSensorBytes);
}
consteval DataItemId SensorW(std::uint16_t n) {
    return Checked(DD_BLOCK_SENSOR, DD_TYPE_U16, n, kSensorU16s);
}
consteval DataItemId SensorD(std::uint16_t n) {
    return Checked(DD_BLOCK_SENSOR, DD_TYPE_U32, n, kSensorU32s);
}
consteval DataItemId ConfigF(std::uint16_t n) {
    return Checked(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, n, kConfigFloats);
}
consteval DataItemId ConfigB(std::uint16_t n) {
    return Checked(DD_BLOCK_CONFIG, DD_TYPE_BYTE, n, kConfigBytes);
}
consteval DataItemId ConfigW(std::uint16_t n) {
    return Checked(DD_BLOCK_CONFIG, DD_TYPE_U16, n, kConfigU16s);
}
consteval DataItemId InfoF(std::uint16_t n) {
    return Checked(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n, kInfoFloats);
}
// Measurement-block items of slot s (0-3) and diagnostic value i (4-9).
constexpr DataItemId MeaValueId(std::uint8_t s) {
    return MEA_ITEM_VALUE | s;
}
constexpr DataItemId MeaStatusId(std::uint8_t s) {
    return MEA_ITEM_STATUS | s;
}
static_assert(MEA_DIAG_VALUE_FIRST + 5 < kMeaValues && MEA_SLOTS <= kMeaStatuses);

// Typed access by item id through the dictionary's typed accessors: a read gives the zero of its
// type when the item cannot be read.
template <typename T>
T Get(DataItemId id, std::uint8_t channel) {
    return APP_DATA_GetItem<T>(static_cast<std::uint8_t>(id >> 24),
                               static_cast<std::uint8_t>(id >> 16), static_cast<std::uint16_t>(id),
                               channel);
}
inline float GetF(DataItemId id, std::uint8_t channel) {
    return Get<float>(id, channel);
}
inline std::uint8_t GetB(DataItemId id, std::uint8_t channel) {
    return Get<std::uint8_t>(id, channel);
}
inline std::uint16_t GetW(DataItemId id, std::uint8_t channel) {
    return Get<std::uint16_t>(id, channel);
}
inline std::uint32_t GetD(DataItemId id, std::uint8_t channel) {
    return Get<std::uint32_t>(id, channel);
}
template <typename T>
void Set(DataItemId id, std::uint8_t channel, T value) {
    APP_DATA_SetItem<T>(static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                        static_cast<std::uint16_t>(id), channel, value);
}
inline void SetF(DataItemId id, std::uint8_t channel, float value) {
    Set<float>(id, channel, value);
}
inline void SetB(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    Set<std::uint8_t>(id, channel, value);
}
// A slot's value and status.
inline void WriteSlot(std::uint8_t channel, std::uint8_t slot, float value, std::uint8_t status) {
    SetF(MeaValueId(slot), channel, value);
    SetB(MeaStatusId(slot), channel, status);
}

// Finite: FMT_FloatClass 1 (normal or denormal) or 2 (zero).
bool IsFinite(float value);
// Status of a value against its range: 3 not finite, 2 below low, 1 above high, else 0.
std::uint8_t RangeStatus(float value, float low, float high);

// One ring feed: sensor float raw -> averaged, byte status raw -> averaged.
struct FeedRow {
    std::uint8_t ring;
    std::uint8_t raw_value;
    std::uint8_t raw_status;
    std::uint8_t average_value;
    std::uint8_t average_status;
    float noise_floor;
};
// Feeds each row into the channel's measurement and calibration rings, in row order.
template <std::size_t N>
void FeedRings(std::uint8_t channel, const FeedRow (&rows)[N]);
void FeedRing(std::uint8_t channel, const FeedRow& row);
template <std::size_t N>
void FeedRings(std::uint8_t channel, const FeedRow (&rows)[N]) {
    for (const FeedRow& row : rows) {
        FeedRing(channel, row);
    }
}

// The channel's sensor interface is not the digital one.
bool IsAnalog(std::uint8_t channel);

// Digital pH sensors by the kind bytes of the channel's SensorRecord installation block: class 1
// (2, 1, 1 or 4; with redox when its feature byte has kRedoxFeature), class 2 (1, 1, 4, reported
// type 0 and kind word 1).
enum class DigitalPh : std::uint8_t { None, Class1, Class1Redox, Class2 };
inline constexpr std::uint8_t kKindWordByte = 4;
inline constexpr std::uint8_t kFeatureByte = 8;
inline constexpr std::uint8_t kRedoxFeature = 0x04;
DigitalPh DigitalPhKind(std::uint8_t channel);
constexpr bool IsDigitalPhClass1(DigitalPh kind) {
    return kind == DigitalPh::Class1 || kind == DigitalPh::Class1Redox;
}

// Membrane of an ozone sensor: the permeability polynomial c0 + c1 x + ... + c5 x^5 (the sensor's
// coefficients, sensor floats 30-35, on a digital channel; fixed ones on an analog channel), and
// whether the sensor is the digital type-13 sub-kind-2 sensor, whose current is referred to 25 degC
// by P(25) / P(T) instead of divided by P(T - 25).
struct OzoneMembrane {
    float c[6];
    bool referenced_to_25;
    float Permeability(float x) const;
};
OzoneMembrane OzoneMembraneOf(std::uint8_t channel, bool analog);
// Solubility factor of ozone at T degC (the numerator of the mg/L conversion).
float OzoneFactor(float temperature);
// Dissolved ozone (mg/L) of an ozone sensor's current at T with the channel's calibration; false
// (nothing written) for T outside 5..50 degC or not finite.
bool OzoneConcentration(std::uint8_t channel, bool analog, float current, float temperature,
                        float* concentration);

// Creators of the classes built so far (mea_preprocessing.cpp, mea_health.cpp, mea_units_*.cpp).
void CreatePreprocessingPh();
void CreatePreprocessingO2();
void CreatePreprocessingO3();
void CreatePreprocessingCond();
void CreatePreprocessingO2Opt();
void CreatePreprocessingCo2Hi();
void CreatePreprocessingTdl();
void CreateDli(std::uint32_t slot);
void CreateTtm(std::uint32_t slot);
void CreateAct(std::uint32_t slot);
void CreateDliDays(std::uint32_t slot);
void CreateDliPercent(std::uint32_t slot);
void CreateTtmDays(std::uint32_t slot);
void CreateTtmPercent(std::uint32_t slot);
void CreateActDays(std::uint32_t slot);
void CreateActPercent(std::uint32_t slot);
void CreateAPlusB(std::uint32_t slot);
void CreateAMinusB(std::uint32_t slot);
void CreateADivideB(std::uint32_t slot);
void CreateCelsius(std::uint32_t slot);
void CreateFahrenheit(std::uint32_t slot);
void CreatePh(std::uint32_t slot);
void CreateOrp(std::uint32_t slot);
void CreateVolts(std::uint32_t slot);
void CreateGlassResistance(std::uint32_t slot);
void CreateReferenceResistance(std::uint32_t slot);
void CreatePhReferenceResistance(std::uint32_t slot);
void CreateResistivity(std::uint32_t slot);
void CreateConductivity(std::uint32_t slot);
void CreateConductivityPerMetre(std::uint32_t slot);
void CreateResistivityUncompensated(std::uint32_t slot);
void CreateConductivityUncompensated(std::uint32_t slot);
void CreateConductivityPerMetreUncompensated(std::uint32_t slot);
void CreateTdsCaCO3(std::uint32_t slot);
void CreateTdsNaCl(std::uint32_t slot);
void CreateH2SO4(std::uint32_t slot);
void CreateHCl(std::uint32_t slot);
void CreateNaOH(std::uint32_t slot);
void CreateNaCl(std::uint32_t slot);
void CreateHNO3(std::uint32_t slot);
void CreateH3PO4(std::uint32_t slot);
void CreateConcCurve(std::uint32_t slot);
void CreateDissolvedO2(std::uint32_t slot);
void CreateO2GasPpm(std::uint32_t slot);
void CreateO2VolumePercent(std::uint32_t slot);
void CreateO2Current(std::uint32_t slot);
void CreateO2Saturation(std::uint32_t slot);
void CreatePercentO2(std::uint32_t slot);
void CreateO2Hpa(std::uint32_t slot);
void CreateO2MmHg(std::uint32_t slot);
void CreatePercentO2Gas(std::uint32_t slot);
void CreateDissolvedO3(std::uint32_t slot);
void CreateO3Current(std::uint32_t slot);
void CreateCo2Hpa(std::uint32_t slot);
void CreateCo2MmHg(std::uint32_t slot);
void CreateCo2Saturation(std::uint32_t slot);
void CreateCo2MgPerL(std::uint32_t slot);
void CreateCo2GramsPerLitre(std::uint32_t slot);
void CreateCo2GramsPer100Ml(std::uint32_t slot);
void CreateCo2VolumesPerVolume(std::uint32_t slot);
void CreateGas1Ppm(std::uint32_t slot);
void CreateGas2Ppm(std::uint32_t slot);
void CreateGas1Percent(std::uint32_t slot);
void CreateGas2Percent(std::uint32_t slot);
void CreateTransmission(std::uint32_t slot);
void CreateNsl(std::uint32_t slot);
void CreateAnalyserKpa(std::uint32_t slot);
void CreateAnalyserPsi(std::uint32_t slot);
void CreatePressureMbar(std::uint32_t slot);
void CreatePressureMmHg(std::uint32_t slot);
void CreateProcessPressure(std::uint32_t slot);
void CreateCapLife(std::uint32_t slot);
void CreateRejection(std::uint32_t slot);
void CreateCalculatedPh(std::uint32_t slot);
void CreateCalculatedCo2(std::uint32_t slot);

// CO2 (ppm) by the conductivity it adds to pure water (uS/cm), linear between the rows of the
// CO2 table: 0 below its first row, 20 from its last.
float MEA_Co2FromConductivity(float conductivity);

}  // namespace mea
