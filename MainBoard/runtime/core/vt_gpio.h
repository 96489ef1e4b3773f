// General-purpose lines: 50 named lines, each a pin of a simulated port (vt_win32_value.h), with a
// constant table of port, pin, kind and initial level. Changes can be published to up to two
// subscriber queues through the control block "VT_GPIO" (message id 0x1D).
#pragma once

#include <cstdint>

#include "vt_queue.h"

// One line of the GPIO table: 4 bytes.
struct VtGpioTableRow {
    std::uint8_t port;     // 0..16; rows above 16 are skipped by every operation
    std::uint8_t pin;      // 0..31
    std::uint8_t kind;     // VT_GPIO_KIND_*
    std::uint8_t initial;  // level set by VT_GPIO_Initialize
};

inline constexpr std::uint8_t VT_GPIO_KIND_INPUT = 0;
inline constexpr std::uint8_t VT_GPIO_KIND_OUTPUT = 1;
inline constexpr std::uint8_t VT_GPIO_KIND_OUTPUT_ALT = 3;  // made an output by the initialisation
inline constexpr std::uint32_t VT_GPIO_LINES = 50;
inline constexpr std::uint16_t VT_GPIO_MESSAGE_ID = 0x1D;

// The driver view of the lines, as the library exports it; nothing in the system calls it.
struct VtGpioDriverInfo {
    const char* name;
    std::uint32_t kind;
    std::uint32_t version;
};
struct VtGpioChannelInfo {
    const char* name;
    std::uint32_t first;
    std::uint32_t count;
    float scale;
    std::uint32_t flags;
    const char* unit;
};
struct VtGpioDriver {
    bool (*get_info)(VtGpioDriverInfo* info);           // {"GPIO", 9, 1}
    bool (*open)();                                     // true
    std::uint32_t (*get_channel_count)();               // 4
    void (*close)();                                    // nothing
    bool (*get_channel_info)(VtGpioChannelInfo* info);  // {"GPIO", 0, 1, 1.0f, 0, ""}
    bool (*start)();                                    // true
    bool (*read_line)(std::uint32_t line);              // true when the line's pin is 1
};
extern const VtGpioDriver VT_GPIO_Driver;

// For every row: pin value := initial level, then direction := output for kinds 1 and 3, input
// otherwise; then clears the GPIO counters and subscribers and lists the GPIO control block.
// Library start-up (after the simulation values are up).
void VT_GPIO_Initialize();
// Set line 0..49's pin direction (true: output) / level (non-zero: 1). Other lines are ignored.
// Any thread outside interrupt context.
void VT_GPIO_SetPinDirection(std::uint32_t line, std::uint32_t output);
void VT_GPIO_SetPin(std::uint32_t line, std::uint32_t level);
// The line's pin value (0 or 1); 0 for lines above 49. Any thread.
std::uint32_t VT_GPIO_GetPin(std::uint32_t line);
// The constant table and its size (50). Any thread.
const VtGpioTableRow* VT_GPIO_GetTablePtr();
std::uint32_t VT_GPIO_GetTableSize();
// Attach / detach a queue (4-byte elements) on the GPIO control block: false when it has no room /
// does not hold the queue. Task context.
bool VT_GPIO_Subscribe(VtQueue* queue);
bool VT_GPIO_Unsubscribe(VtQueue* queue);
// Messages lost since the last call (then 0). Task context.
std::uint16_t VT_GPIO_GetMsgLostCount();
