// The board's analog sensor input (class 1): the six simulated input values the host sets, and
// commands 100-107 that report them with range status, read the electrical calibration and store
// calibration set 0 as set 1 through the EEPROM write-back.
//
// Threads: the values are written by host threads (connecting, pushes) and read by the worker
// under the values' mutex; the command state belongs to the worker alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

inline constexpr std::size_t SLAVE_ANALOG_VALUES = 6;

using SlaveAnalogValues = std::array<float, SLAVE_ANALOG_VALUES>;

// Analog command state; worker only.
struct SlaveAnalogCommandState {
    std::uint8_t mode = 0;              // layout of 101's answer: 0, 1, 2 (3 as 2); others none
    std::uint8_t sensor_type = 0;       // 104
    std::uint8_t selector = 0;          // 105
    std::uint8_t set_index = 0;         // 106: calibration set 0 or 1
    float main_value = 0.0f;            // 101: negated and clamped, not used further
    std::uint32_t store_requested = 0;  // 107 until a status read sees the write-back done
};

struct SlaveAnalog {
    // The host's values A0-A5.
    std::mutex mutex;
    SlaveAnalogValues values{};

    SlaveAnalogCommandState commands;
};

// The values a connection of the analog input sets: 200, 1098, 1, 1, -100, 100.
inline constexpr SlaveAnalogValues SLAVE_ANALOG_DEFAULTS = {200.0f, 1098.0f, 1.0f,
                                                            1.0f,   -100.0f, 100.0f};

// Sets or reads A0-A5 (any thread).
void SLAVE_ANALOG_SetValues(SlaveAnalog& analog, const SlaveAnalogValues& values);
SlaveAnalogValues SLAVE_ANALOG_Values(SlaveAnalog& analog);

// The values of a type-253 host block: Hk is the float at byte 8k (read with memcpy, block holds
// at least 44 bytes); A2 = H2 x 1000000 and A3 = H3 x 1000 (products in double, kept as float).
SlaveAnalogValues SLAVE_ANALOG_FromHostBlock(const void* block);

// Status of a resistance value: 3 when above 350000, negative or nearly zero (|R| < 1e-9), else 0.
std::uint8_t SLAVE_ANALOG_ResistanceStatus(float resistance);

// Commands 100-107, context SlaveData (slave_main.h).
namespace slave_analog {
std::uint16_t WriteMode(void* context, std::uint8_t device_class,
                        std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t WriteValue(void* context, std::uint8_t device_class,
                         std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadValues(void* context, std::uint8_t device_class, std::uint32_t packed,
                         std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t ReadSaveStatus(void* context, std::uint8_t device_class, std::uint32_t packed,
                             std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t WriteCalibrate(void* context, std::uint8_t device_class,
                             std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadCalibrate(void* context, std::uint8_t device_class, std::uint32_t packed,
                            std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t WriteSensorType(void* context, std::uint8_t device_class,
                              std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t WriteSelector(void* context, std::uint8_t device_class,
                            std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadSelector(void* context, std::uint8_t device_class, std::uint32_t packed,
                           std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t WriteSetIndex(void* context, std::uint8_t device_class,
                            std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadCalibration(void* context, std::uint8_t device_class, std::uint32_t packed,
                              std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t WriteStore(void* context, std::uint8_t device_class,
                         std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadStore(void* context, std::uint8_t device_class, std::uint32_t packed,
                        std::span<std::uint8_t> out, std::uint8_t* done);
}  // namespace slave_analog
