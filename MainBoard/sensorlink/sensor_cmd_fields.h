// Helpers of the command tables' parsers and builders (sensor_opto2, sensor_co2hi, sensor_tdl,
// sensor_cond): a reader and a writer that run the field codec at their own offset over one
// command's data, so that a layout reads as its fields in wire order; typed dictionary access;
// the date records the sensors keep. Application task (the dictionary has no lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app_clock.h"
#include "sensor_param.h"

// Reads the fields of a reply's data (size bytes, the caller's) from offset 0 on. Every read
// returns the decoded value (0 or zeros for a field past the end, which the reply pipeline's
// exact-length check rules out).
class SensorFieldReader {
  public:
    SensorFieldReader(std::uint8_t channel, const std::uint8_t* data, std::size_t size)
        : channel_(channel), data_(data), size_(size) {}

    // Decodes a field and stores it into item of the reader's channel.
    float F32(DataItemId item);
    std::uint8_t U8(DataItemId item);
    std::uint16_t U16(DataItemId item);
    std::uint32_t U32(DataItemId item);
    // length bytes into string item (followed by zeros); text (length + 1 bytes, optional)
    // receives them zero-terminated.
    void Text(DataItemId item, std::uint8_t length, char* text = nullptr);
    // Decodes a field without storing it.
    float F32();
    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    // length bytes (up to 255) into out, copied as they are.
    void Bytes(void* out, std::uint8_t length);

    void Skip(std::uint16_t bytes) { offset_ = static_cast<std::uint16_t>(offset_ + bytes); }
    void Seek(std::uint16_t offset) { offset_ = offset; }
    std::uint16_t Offset() const { return offset_; }
    std::uint8_t Channel() const { return channel_; }

  private:
    std::uint8_t channel_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint16_t offset_ = 0;
};

// Writes the fields of a request's data (size bytes, zeroed by the request body) from offset 0.
class SensorFieldWriter {
  public:
    SensorFieldWriter(std::uint8_t channel, std::uint8_t* data, std::size_t size)
        : channel_(channel), data_(data), size_(size) {}

    // Encodes item of the writer's channel (string items: length bytes, zeros after the text).
    void F32(DataItemId item);
    void U8(DataItemId item);
    void U16(DataItemId item);
    void U32(DataItemId item);
    void Text(DataItemId item, std::uint8_t length);
    // Encodes a value.
    void F32Value(float value);
    void U8Value(std::uint8_t value);
    void U16Value(std::uint16_t value);
    void U32Value(std::uint32_t value);
    void Bytes(const void* bytes, std::uint8_t length);

    void Skip(std::uint16_t bytes) { offset_ = static_cast<std::uint16_t>(offset_ + bytes); }
    std::uint16_t Offset() const { return offset_; }
    std::uint8_t Channel() const { return channel_; }

  private:
    std::uint8_t channel_;
    std::uint8_t* data_;
    std::size_t size_;
    std::uint16_t offset_ = 0;
};

// Typed dictionary access: a set that the dictionary refuses stores nothing; a refused get gives 0.
void SENSOR_SetF32(DataItemId item, std::uint8_t channel, float value);
void SENSOR_SetU8(DataItemId item, std::uint8_t channel, std::uint8_t value);
void SENSOR_SetU16(DataItemId item, std::uint8_t channel, std::uint16_t value);
float SENSOR_GetF32(DataItemId item, std::uint8_t channel);
std::uint8_t SENSOR_GetU8(DataItemId item, std::uint8_t channel);
std::uint16_t SENSOR_GetU16(DataItemId item, std::uint8_t channel);

// Length of the date texts the sensors keep: "yy/mm/dd".
inline constexpr std::uint8_t SENSOR_DATE_TEXT_LENGTH = 8;
// Day numbers a kept date may have to count as valid: 2008-01-01 to 2099-12-31.
inline constexpr std::uint16_t SENSOR_DAY_FIRST_VALID = 3652;
inline constexpr std::uint16_t SENSOR_DAY_LAST_VALID = 37254;

// Day number (from 1998-01-01) of a date text "yy/mm/dd" (text: SENSOR_DATE_TEXT_LENGTH + 1
// bytes, zero-terminated; year + 2000); 0 for a text that gives no month 1-12.
std::uint16_t SENSOR_DayNumberOfText(const char* text);
// 1 when day_number lies in SENSOR_DAY_FIRST_VALID..SENSOR_DAY_LAST_VALID, else 0.
std::uint8_t SENSOR_IsValidDay(std::uint16_t day_number);

// A kept date record's items: its date text, day number and validity (none: 0).
struct SensorDateItems {
    DataItemId text;
    DataItemId day;
    DataItemId valid;
};
// Reads a date text at the reader's offset into items.text and stores its day number, and its
// validity when items.valid is not 0. Result: the day number.
std::uint16_t SENSOR_ReadDateRecord(SensorFieldReader& reader, const SensorDateItems& items);

// A calibration-history record of the optical O2 and CO2 sensors: a date record and two floats.
struct SensorDatedPair {
    SensorDateItems date;
    DataItemId first;
    DataItemId second;
};
// Reads the records one after the other, each {date text, float, float}, from the reader's
// offset. Result: 1.
std::uint8_t SENSOR_ReadDatedPairs(SensorFieldReader& reader,
                                   std::span<const SensorDatedPair> records);

// The clock as the sensors are told it: the runtime's clock, or 2009-01-01 00:00 when it reads
// invalid.
DateTime SENSOR_ClockNow();

// 100 x (limit - value) / limit capped at 100; 0 for a limit of 0 or a ratio below 1e-9.
float SENSOR_RemainingPercent(std::uint16_t value, std::uint16_t limit);
