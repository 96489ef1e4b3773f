// Field codec with the data dictionary: the command parsers and builders read a field from a
// command's data straight into a dictionary item, or write an item's value into a request. Also
// the method code of a pH calibration. Application task (the dictionary has no lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app_data.h"
#include "sensor_field.h"

// Decodes a field like SENSOR_ReadField, stores it into item of channel (APP_DATA_Set; a byte
// field with APP_DATA_SetString from the zeroed 40-byte staging buffer, so the string item gets
// the bytes followed by zeros), copies it into value (value_size bytes) and advances *offset.
// An item that the dictionary refuses is not stored; value still receives the field. Result 1,
// or 0 with nothing stored or written and the offset unchanged for the refusals of
// SENSOR_ReadField.
std::uint8_t SENSOR_ReadFieldToParam(std::uint8_t channel, DataItemId item, std::uint8_t type,
                                     void* value, std::size_t value_size, const std::uint8_t* data,
                                     std::size_t data_size, std::uint16_t* offset,
                                     std::uint8_t length);

// Fetches item of channel (APP_DATA_Get; a byte field with APP_DATA_GetString, length bytes into
// the zeroed staging buffer), encodes it at buffer[*offset] (buffer_size bytes), copies it into
// value (value_size bytes) and advances *offset. An item that the dictionary refuses encodes as
// zeros. Result 1, or 0 with nothing written and the offset unchanged for the refusals of
// SENSOR_WriteField or a byte field longer than 40.
std::uint8_t SENSOR_WriteFieldFromParam(std::uint8_t channel, DataItemId item, std::uint8_t type,
                                        void* value, std::size_t value_size, std::uint8_t* buffer,
                                        std::size_t buffer_size, std::uint16_t* offset,
                                        std::uint8_t length);

// Method code of a pH calibration from its method (0 automatic, 1 manual, 2 pH data input,
// 3 process pH, 4 ORP, 5 temperature, 6 process ORP, 7 ORP data input) and point mode (0 one
// point, 1 two, 2 three linear, 3 three segmented): 0-13, or 16 (no method). Pure.
inline constexpr std::uint8_t SENSOR_PH_CAL_NO_METHOD = 16;
std::uint8_t SENSOR_PhCalMethodCode(std::uint8_t method, std::uint8_t point_mode);
// Text id of method code 0-13 ("1-pt automatic pH cal" ... "3-pt seg manual pH cal"); 0 for
// codes without a text. Pure.
std::uint16_t SENSOR_PhCalMethodTextId(std::uint8_t code);
