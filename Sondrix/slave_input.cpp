/*
 * Routes the host's simulated sensors to the board's device classes. SLAVE_INPUT_Connect sets or
 * clears a class's atomic connected flag, then connects or drops the one-wire or RS485 sensor, or
 * loads the analog defaults. SLAVE_INPUT_Push forwards values only while the pushed class's flag
 * is set. SLAVE_INPUT_Set then picks the target by input type alone, not by class.
 */
#include "slave_input.h"

#include <span>

#include "sensor_type.h"
#include "slave_analog.h"
#include "slave_main.h"
#include "slave_ow.h"
#include "slave_rs.h"

namespace {

constexpr std::uint8_t kClassAnalog = 1;
constexpr std::uint8_t kClassOneWire = 2;
constexpr std::uint8_t kClassRs485 = 3;
// Class 0 has nothing to connect or drop, so both directions give this fixed result.
constexpr std::uint8_t kBoardResult = 3;

constexpr std::size_t kPageImageAt = 512;
constexpr std::size_t kPageImageSize = 32;
// Selector 1 places 64 bytes at 2048; any other selector places 32 bytes at 512.
constexpr std::size_t kWideImageAt = 2048;
constexpr std::size_t kWideImageSize = 64;
constexpr int kWideSelector = 1;
// Type 0's live values in the host block, copied over the start of the "C220" response.
constexpr std::size_t kC220From = 64;
// The response copy reads values bytes 64 to 85, so values must hold at least 86 bytes.
constexpr std::size_t kC220Size = 22;
constexpr const char* kC220Tag = "C220";

bool IsSensorType(int type) {
    // The range test comes before the casts to uint8_t, so an out-of-range type cannot wrap into a
    // valid one; 256 would otherwise become type 0.
    return type >= 0 && type < static_cast<int>(SENSOR_TYPE_COUNT);
}

// The memory-page sensors: pH electrodes, amperometric O2, conductivity cells and ozone.
bool IsOneWireType(int type) {
    if (!IsSensorType(type)) {
        return false;
    }
    const auto t = static_cast<std::uint8_t>(type);
    return IsPhClass(t) || IsAmperometricO2(t) || IsCellConductivity(t) || t == SENSOR_TYPE_O3;
}

bool IsRs485Type(int type) {
    return IsSensorType(type) && IsCommandSensor(static_cast<std::uint8_t>(type));
}

// The defaults are set before any report. Result is overwritten on each pass, so only the last
// editor's answer (editor 6) is returned.
std::uint8_t ConnectAnalog(SlaveData& data, std::uint8_t page, SlaveEditCtrl edit_ctrl) {
    SLAVE_ANALOG_SetValues(data.analog, SLAVE_ANALOG_DEFAULTS);
    std::uint8_t result = 1;
    if (edit_ctrl != nullptr) {
        for (std::uint32_t k = 0; k < SLAVE_ANALOG_DEFAULTS.size(); ++k) {
            result = edit_ctrl(page, k + 1, 0, SLAVE_ANALOG_DEFAULTS[k], 0);
        }
    }
    return result;
}

}  // namespace

std::uint8_t SLAVE_INPUT_Connect(SlaveData& data, std::uint8_t device_class, std::uint8_t connect,
                                 const char* image_name, std::uint8_t page, bool from_host,
                                 SlaveEditCtrl edit_ctrl) {
    // Checked before either array is indexed: a class of 4 or more gives 0 and touches no flag.
    if (device_class >= SLAVE_INPUT_CLASSES) {
        return 0;
    }
    SlaveSensorPorts& ports = data.ports;
    if (connect == 0) {
        // The flag is cleared before the sensor is dropped, so a Push that loads it afterwards
        // forwards nothing.
        ports.connected[device_class].store(0, std::memory_order_release);
        switch (device_class) {
            case kClassOneWire:
                return SLAVE_OW_Connect(data.onewire, false, nullptr, from_host);
            case kClassRs485:
                return SLAVE_RS_Connect(data.rs485, false, nullptr, from_host);
            case kClassAnalog:
                return 1;
            default:
                return kBoardResult;
        }
    }
    // The page is stored relaxed; only the connected flag orders against Push.
    ports.connected[device_class].store(1, std::memory_order_release);
    ports.page[device_class].store(page, std::memory_order_relaxed);
    switch (device_class) {
        case kClassOneWire:
            return SLAVE_OW_Connect(data.onewire, true, image_name, from_host);
        case kClassRs485:
            return SLAVE_RS_Connect(data.rs485, true, image_name, from_host);
        case kClassAnalog:
            return ConnectAnalog(data, page, edit_ctrl);
        default:  // kClassBoard
            return kBoardResult;
    }
}

void SLAVE_INPUT_Push(SlaveData& data, std::uint8_t device_class, int input_type,
                      const void* values, const std::uint8_t* image, int image_selector) {
    // An out-of-range class returns before indexing; a disconnected one drops the values.
    if (device_class >= SLAVE_INPUT_CLASSES ||
        data.ports.connected[device_class].load(std::memory_order_acquire) == 0) {
        return;
    }
    SLAVE_INPUT_Set(data, input_type, values, image, image_selector);
}

void SLAVE_INPUT_Set(SlaveData& data, int input_type, const void* values, const std::uint8_t* image,
                     int image_selector) {
    if (IsOneWireType(input_type)) {
        if (image != nullptr) {
            const bool wide = image_selector == kWideSelector;
            SLAVE_OW_WriteMemory(data.onewire, wide ? kWideImageAt : kPageImageAt,
                                 std::span(image, wide ? kWideImageSize : kPageImageSize));
        }
        // Only type 0 patches the "C220" response, and only with values given and responses
        // already loaded.
        if (input_type == SENSOR_TYPE_PH_ORP && values != nullptr &&
            SLAVE_OW_HasResponses(data.onewire)) {
            SLAVE_OW_WriteResponse(
                data.onewire, kC220Tag,
                std::span(static_cast<const std::uint8_t*>(values) + kC220From, kC220Size));
        }
        return;
    }
    if (IsRs485Type(input_type)) {
        SLAVE_INPUT_UpdatePages(data.rs485, input_type, values);
        return;
    }
    // The analog block is reached through type 253 alone, whatever class was pushed.
    if (input_type == SLAVE_INPUT_TYPE_ANALOG && values != nullptr) {
        SLAVE_ANALOG_SetValues(data.analog, SLAVE_ANALOG_FromHostBlock(values));
    }
}
