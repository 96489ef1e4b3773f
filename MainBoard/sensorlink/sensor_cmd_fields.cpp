/*
 * Gives the sensor parsers and builders cursor-style access to one command's data, typed
 * dictionary reads and writes, and the date and percentage helpers. SensorFieldReader and
 * SensorFieldWriter each keep their own offset and hand it to the field codec, which moves it
 * forward by every field it handles. Calls made on one object therefore follow the wire order of
 * the fields. The item-based calls go through the codec's parameter variants, which tie the field
 * to a dictionary item of the object's channel. The value-only calls use the plain codec.
 */
#include "sensor_cmd_fields.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr float kRatioFloor = 1e-9f;

// Passes the value's own bytes and size to the dictionary, so the width stored is always the width
// of T.
template <typename T>
void SetTyped(DataItemId item, std::uint8_t channel, T value) {
    APP_DATA_Set(item, channel, &value, sizeof value);
}

template <typename T>
T GetTyped(DataItemId item, std::uint8_t channel) {
    // Starts at zero, so a get the dictionary refuses returns 0.
    T value{};
    APP_DATA_Get(item, channel, &value, sizeof value);
    return value;
}

}  // namespace

float SensorFieldReader::F32(DataItemId item) {
    float value = 0.0f;
    SENSOR_ReadFieldToParam(channel_, item, SENSOR_FIELD_F32, &value, sizeof value, data_, size_,
                            &offset_, 0);
    return value;
}

std::uint8_t SensorFieldReader::U8(DataItemId item) {
    std::uint8_t value = 0;
    SENSOR_ReadFieldToParam(channel_, item, SENSOR_FIELD_U8, &value, sizeof value, data_, size_,
                            &offset_, 0);
    return value;
}

std::uint16_t SensorFieldReader::U16(DataItemId item) {
    std::uint16_t value = 0;
    SENSOR_ReadFieldToParam(channel_, item, SENSOR_FIELD_U16, &value, sizeof value, data_, size_,
                            &offset_, 0);
    return value;
}

std::uint32_t SensorFieldReader::U32(DataItemId item) {
    std::uint32_t value = 0;
    SENSOR_ReadFieldToParam(channel_, item, SENSOR_FIELD_U32, &value, sizeof value, data_, size_,
                            &offset_, 0);
    return value;
}

void SensorFieldReader::Text(DataItemId item, std::uint8_t length, char* text) {
    // The staging buffer has one byte more than the codec is given, and it is zeroed, so the text
    // stays terminated even when the codec fills all of it.
    char bytes[SENSOR_FIELD_STAGING_SIZE + 1] = {};
    SENSOR_ReadFieldToParam(channel_, item, SENSOR_FIELD_BYTES, bytes, SENSOR_FIELD_STAGING_SIZE,
                            data_, size_, &offset_, length);
    if (text != nullptr) {
        // The copy is capped at the staging size, while the terminator goes at length. The
        // caller's buffer must therefore hold length + 1 bytes.
        std::memcpy(text, bytes, std::min<std::size_t>(length, SENSOR_FIELD_STAGING_SIZE));
        text[length] = '\0';
    }
}

float SensorFieldReader::F32() {
    float value = 0.0f;
    // A trailing argument of 0 means a scalar field, whose width comes from the field kind. Only
    // SENSOR_FIELD_BYTES calls pass a length.
    SENSOR_ReadField(SENSOR_FIELD_F32, &value, sizeof value, data_, size_, &offset_, 0);
    return value;
}

std::uint8_t SensorFieldReader::U8() {
    std::uint8_t value = 0;
    SENSOR_ReadField(SENSOR_FIELD_U8, &value, sizeof value, data_, size_, &offset_, 0);
    return value;
}

std::uint16_t SensorFieldReader::U16() {
    std::uint16_t value = 0;
    SENSOR_ReadField(SENSOR_FIELD_U16, &value, sizeof value, data_, size_, &offset_, 0);
    return value;
}

std::uint32_t SensorFieldReader::U32() {
    std::uint32_t value = 0;
    SENSOR_ReadField(SENSOR_FIELD_U32, &value, sizeof value, data_, size_, &offset_, 0);
    return value;
}

// Copied straight, not through the codec's 40-byte staging buffer: file blocks are longer.
void SensorFieldReader::Bytes(void* out, std::uint8_t length) {
    // Testing offset_ > size_ first keeps size_ - offset_ from wrapping. When the data would
    // overrun, out is left untouched and the offset does not move.
    if (out == nullptr || data_ == nullptr || offset_ > size_ || size_ - offset_ < length) {
        return;
    }
    std::memcpy(out, data_ + offset_, length);
    Skip(length);
}

void SensorFieldWriter::F32(DataItemId item) {
    // The value is only a scratch buffer for the codec, which encodes the item's value from the
    // dictionary.
    float value = 0.0f;
    SENSOR_WriteFieldFromParam(channel_, item, SENSOR_FIELD_F32, &value, sizeof value, data_, size_,
                               &offset_, 0);
}

void SensorFieldWriter::U8(DataItemId item) {
    std::uint8_t value = 0;
    SENSOR_WriteFieldFromParam(channel_, item, SENSOR_FIELD_U8, &value, sizeof value, data_, size_,
                               &offset_, 0);
}

void SensorFieldWriter::U16(DataItemId item) {
    std::uint16_t value = 0;
    SENSOR_WriteFieldFromParam(channel_, item, SENSOR_FIELD_U16, &value, sizeof value, data_, size_,
                               &offset_, 0);
}

void SensorFieldWriter::U32(DataItemId item) {
    std::uint32_t value = 0;
    SENSOR_WriteFieldFromParam(channel_, item, SENSOR_FIELD_U32, &value, sizeof value, data_, size_,
                               &offset_, 0);
}

void SensorFieldWriter::Text(DataItemId item, std::uint8_t length) {
    // The zeroed staging buffer gives the zero padding after a text that is shorter than length.
    char bytes[SENSOR_FIELD_STAGING_SIZE] = {};
    SENSOR_WriteFieldFromParam(channel_, item, SENSOR_FIELD_BYTES, bytes, sizeof bytes, data_,
                               size_, &offset_, length);
}

void SensorFieldWriter::F32Value(float value) {
    SENSOR_WriteField(SENSOR_FIELD_F32, &value, sizeof value, data_, size_, &offset_, 0);
}

void SensorFieldWriter::U8Value(std::uint8_t value) {
    SENSOR_WriteField(SENSOR_FIELD_U8, &value, sizeof value, data_, size_, &offset_, 0);
}

void SensorFieldWriter::U16Value(std::uint16_t value) {
    SENSOR_WriteField(SENSOR_FIELD_U16, &value, sizeof value, data_, size_, &offset_, 0);
}

void SensorFieldWriter::U32Value(std::uint32_t value) {
    SENSOR_WriteField(SENSOR_FIELD_U32, &value, sizeof value, data_, size_, &offset_, 0);
}

void SensorFieldWriter::Bytes(const void* bytes, std::uint8_t length) {
    SENSOR_WriteField(SENSOR_FIELD_BYTES, bytes, length, data_, size_, &offset_, length);
}

void SENSOR_SetF32(DataItemId item, std::uint8_t channel, float value) {
    SetTyped(item, channel, value);
}

void SENSOR_SetU8(DataItemId item, std::uint8_t channel, std::uint8_t value) {
    SetTyped(item, channel, value);
}

void SENSOR_SetU16(DataItemId item, std::uint8_t channel, std::uint16_t value) {
    SetTyped(item, channel, value);
}

float SENSOR_GetF32(DataItemId item, std::uint8_t channel) {
    return GetTyped<float>(item, channel);
}

std::uint8_t SENSOR_GetU8(DataItemId item, std::uint8_t channel) {
    return GetTyped<std::uint8_t>(item, channel);
}

std::uint16_t SENSOR_GetU16(DataItemId item, std::uint8_t channel) {
    return GetTyped<std::uint16_t>(item, channel);
}

std::uint16_t SENSOR_DayNumberOfText(const char* text) {
    DateTime date{};
    // The parse result is not checked: the day number is taken from whatever the parse left in the
    // zero-initialised date.
    APP_CLOCK_ParseDateTime(APP_CLOCK_FORMAT_YY_MM_DD, text, &date);
    return APP_CLOCK_DateToDayNumber(&date);
}

std::uint8_t SENSOR_IsValidDay(std::uint16_t day_number) {
    // Both bounds are inclusive: 3651 gives 0, 3652 and 37254 give 1, 37255 gives 0.
    return day_number >= SENSOR_DAY_FIRST_VALID && day_number <= SENSOR_DAY_LAST_VALID ? 1 : 0;
}

std::uint16_t SENSOR_ReadDateRecord(SensorFieldReader& reader, const SensorDateItems& items) {
    char text[SENSOR_DATE_TEXT_LENGTH + 1] = {};
    reader.Text(items.text, SENSOR_DATE_TEXT_LENGTH, text);
    const std::uint16_t day = SENSOR_DayNumberOfText(text);
    SENSOR_SetU16(items.day, reader.Channel(), day);
    // An item id of 0 marks a record that has no validity item.
    if (items.valid != 0) {
        SENSOR_SetU8(items.valid, reader.Channel(), SENSOR_IsValidDay(day));
    }
    return day;
}

std::uint8_t SENSOR_ReadDatedPairs(SensorFieldReader& reader,
                                   std::span<const SensorDatedPair> records) {
    for (const SensorDatedPair& record : records) {
        // Each record is read as its date text, then two floats, in that order. The day number of
        // the date is not checked here, and the result is always 1.
        SENSOR_ReadDateRecord(reader, record.date);
        reader.F32(record.first);
        reader.F32(record.second);
    }
    return 1;
}

DateTime SENSOR_ClockNow() {
    DateTime now{};
    // Starts zeroed and is then filled by the application clock.
    APP_CLOCK_GetNow(&now);
    return now;
}

float SENSOR_RemainingPercent(std::uint16_t value, std::uint16_t limit) {
    // A zero limit would divide by zero, so it gives 0 directly.
    if (limit == 0) {
        return 0.0f;
    }
    const float limit_f = static_cast<float>(limit);
    // Capped at 1, so value 0 gives 100. Example: value 300 and limit 1200 give (1200 - 300) /
    // 1200 = 0.75, which returns 75.0.
    const float ratio = std::min((limit_f - static_cast<float>(value)) / limit_f, 1.0f);
    // When value exceeds limit the ratio is negative and falls under the floor, so the result is 0
    // and never negative.
    return ratio < kRatioFloor ? 0.0f : 100.0f * ratio;
}
