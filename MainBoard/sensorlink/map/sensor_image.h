// Sensor-image builder: writes values into an 8192-byte memory image of a memory-page sensor
// (page p at byte 32 p, pages 0-255) through the rows of sensor_map.h and the common value codec,
// keeping the check byte of every checked page right. Tests and the image generator build
// consistent sensor memories with it; a zero image is a valid empty sensor. Pure; the caller
// owns the image; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sensor_value.h"

inline constexpr std::size_t SENSOR_IMAGE_BYTES = 8192;

// Encodes value (value_size bytes, the field's program type) into row's field of image
// (image_size bytes) and rewrites the page's check byte when the page has one. Result 1; 0 with
// nothing written when the page lies past the image, fails its check, or the codec refuses the
// field or value.
std::uint8_t SENSOR_IMAGE_Put(std::uint8_t* image, std::size_t image_size,
                              const SensorFieldDescriptor& row, const void* value,
                              std::size_t value_size);
// Typed forms: a float for kinds 1, 4, 5 and 6; an integer for kinds 2, 3, 8 and 9 (narrowed to
// the field's program width; kind 8 takes the bit pattern); a text for kind 7.
std::uint8_t SENSOR_IMAGE_PutFloat(std::uint8_t* image, std::size_t image_size,
                                   const SensorFieldDescriptor& row, float value);
std::uint8_t SENSOR_IMAGE_PutInteger(std::uint8_t* image, std::size_t image_size,
                                     const SensorFieldDescriptor& row, std::uint64_t value);
std::uint8_t SENSOR_IMAGE_PutText(std::uint8_t* image, std::size_t image_size,
                                  const SensorFieldDescriptor& row, const char* text);

// Decodes row's field from image as the firmware would from its cache (checked pages must sum
// to 0). Results as SENSOR_VALUE_DecodePage; 0 also for a page past the image.
std::uint8_t SENSOR_IMAGE_Get(const std::uint8_t* image, std::size_t image_size,
                              const SensorFieldDescriptor& row, void* value, std::size_t value_size,
                              std::uint32_t* valid);

// Rewrites the check byte of every checked page of image (after bytes were set by hand). Result
// the number of pages sealed.
std::size_t SENSOR_IMAGE_Seal(std::uint8_t* image, std::size_t image_size);
