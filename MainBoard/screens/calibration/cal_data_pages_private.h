// The calibration data fills and their shared rules, for cal_data_pages*.cpp and the tests.
// Threads: application task, inside the UI step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "cal_data_pages.h"

namespace cal_data {

inline constexpr DataItemId kNo = CAL_DATA_NO_ITEM;
// Sensor texts (user texts, gas names) are read up to 8 bytes.
inline constexpr std::size_t kSensorTextBytes = 8;
// The digital conductivity pages show six characters of the user text.
inline constexpr std::size_t kCondUserTextChars = 6;
inline constexpr char kNoDate[] = "---";
inline constexpr std::uint8_t kDateFormat = 5;      // 05/Jan/2024
inline constexpr std::uint8_t kDateTimeFormat = 7;  // 05/Jan/2024 07:45
// The popup's generic text elements that every full fill hides and empties first.
inline constexpr std::uint32_t kGenericFirst = 12476;
inline constexpr std::uint32_t kGenericLast = 12500;

// Items of the sensor information block (3) by type, and of the sensor block (1).
constexpr DataItemId Info(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, n);
}
constexpr DataItemId InfoB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, n);
}
constexpr DataItemId InfoW(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_U16, n);
}
constexpr DataItemId InfoS(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_STRING, n);
}
constexpr DataItemId SensorW(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_U16, n);
}

// Readers: kNo reads as NaN (floats) or 0; a refused read as 0.
float Float(DataItemId id, std::uint8_t channel);
std::uint8_t Byte(DataItemId id, std::uint8_t channel);
std::uint16_t Word(DataItemId id, std::uint8_t channel);

// Writers of page variables (string variables; others are skipped).
void SetPlain(std::uint16_t var, const char* text, std::size_t limit);
void SetSensorText(std::uint16_t var, DataItemId id, std::uint8_t channel, std::size_t limit);
void SetTextId(std::uint16_t var, std::uint16_t text_id);
void SetValue(std::uint16_t var, float value, std::uint8_t decimals, float max);
void SetDate(std::uint16_t var, std::uint16_t day, std::uint16_t minutes, std::uint8_t format);
void SetDateItems(std::uint16_t var, DataItemId date, DataItemId time, std::uint8_t channel,
                  std::uint8_t format);

// Common rules: reset of the generic elements, the user row, the date row.
void ResetGeneric();
void UserRow(const CalDataTarget& t, DataItemId user);
void DateRow(const CalDataTarget& t, DataItemId date, DataItemId time);
// -0.00001 < v < 0 shown as 0.
float NearZeroAsZero(float value);
// 10^digits - 0.51 x 10^-decimals.
float RangeMax(std::uint8_t digits, std::uint8_t decimals);

// The fills.
void FillPhMain(const CalDataTarget& t);
void FillPhHistory(const CalDataTarget& t, std::uint8_t page);
void FillPhHistoryFactory(const CalDataTarget& t);
void FillPhTempCal(const CalDataTarget& t);
void FillTemperature(const CalDataTarget& t);
void FillOxygen(const CalDataTarget& t);
void FillOzone(const CalDataTarget& t);
void FillOptical(const CalDataTarget& t);
void FillTdl(const CalDataTarget& t);
void FillConductivity(const CalDataTarget& t);
void FillConductivityDigital(const CalDataTarget& t, std::uint8_t page);
void FillConductivityFactory(const CalDataTarget& t, std::uint8_t page);

}  // namespace cal_data
