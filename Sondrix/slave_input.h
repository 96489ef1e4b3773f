// Connecting the host's simulated sensors to the board's device classes and passing the host's
// values to them: class 1 the analog input, class 2 the one-wire sensor, class 3 the RS485
// sensor, class 0 the board itself.
//
// Threads: host threads call both; the connected flags and page numbers are atomics, the sensors
// guard themselves (slave_ow.h, slave_analog.h). The edit-control callback is called with no lock
// held, on the caller's thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

struct SlaveData;

inline constexpr std::uint8_t SLAVE_INPUT_CLASSES = 4;
inline constexpr int SLAVE_INPUT_TYPE_ANALOG = 253;

// Shows value in editor `editor` of the host's sensor page `page` (kind 0: a float).
using SlaveEditCtrl = std::uint8_t (*)(std::uint32_t page, std::uint32_t editor, std::uint32_t kind,
                                       float value, std::uint32_t extra);

// Connected flag and page number of each device class.
struct SlaveSensorPorts {
    std::array<std::atomic<std::uint32_t>, SLAVE_INPUT_CLASSES> connected{};
    std::array<std::atomic<std::uint8_t>, SLAVE_INPUT_CLASSES> page{};
};

// Slave_ConnectSensor. Disconnect (connect 0): the class's flag cleared; class 2 drops the
// one-wire sensor and class 3 the RS485 table (their result), class 1 gives 1, class 0 gives 3.
// Connect: flag set and page kept; class 2 connects the one-wire sensor and class 3 the RS485
// sensor from image_name (from_host: the host's texts), giving its result; class 1 sets the six
// analog defaults and reports them through edit_ctrl (page, editor 1-6, kind 0, value, 0), giving
// the last report's answer (1 without a callback); class 0 gives 3. A class above 3 gives 0 and
// changes nothing.
std::uint8_t SLAVE_INPUT_Connect(SlaveData& data, std::uint8_t device_class, std::uint8_t connect,
                                 const char* image_name, std::uint8_t page, bool from_host,
                                 SlaveEditCtrl edit_ctrl);

// Slave_SetInputSrcData: nothing unless device_class is connected; then SLAVE_INPUT_Set.
void SLAVE_INPUT_Push(SlaveData& data, std::uint8_t device_class, int input_type,
                      const void* values, const std::uint8_t* image, int image_selector);

// SLAVE_INPUT_Set, by input type. One-wire types (0-3, 7, 8, 13-16): image (64 bytes at 2048
// when image_selector is 1, else 32 at 512) written into the one-wire image and saved; for type 0
// with responses loaded, bytes 64-85 of values go over bytes 0-21 of the "C220" response (values
// at least 86 bytes). RS485 types (5, 6, 12, 17, 21): SLAVE_INPUT_UpdatePages. Type 253: values is
// the analog block (slave_analog.h). Others: nothing. A null values or image skips the part that
// reads it.
void SLAVE_INPUT_Set(SlaveData& data, int input_type, const void* values, const std::uint8_t* image,
                     int image_selector);
