/*
 * Maps each line index through the constant kGpioTable to a port and pin of the simulated port
 * layer, and sets or reads that pin. Initialisation gives each row its initial level before its
 * direction, then creates the subscription control block. Subscribe, Unsubscribe and the
 * lost-message count all act on that one static block with two queue slots. RowOf guards the line
 * range and the port range for the setters and the getter. VT_GPIO_Driver offers a fixed driver
 * view whose callbacks return constants, except read_line, which reads the pin.
 */
#include "vt_gpio.h"

#include "vt_subscription.h"
#include "vt_win32_value.h"

namespace {

// Rows whose port is above this are skipped by both initialisation and RowOf.
constexpr std::uint8_t kLastPort = 16;
constexpr std::uint16_t kSubscriberSlots = 2;
constexpr std::uint32_t kDriverKind = 9;
constexpr std::uint32_t kDriverVersion = 1;
constexpr std::uint32_t kDriverChannels = 4;

// Port, pin, kind, initial level of each line.
constexpr VtGpioTableRow kGpioTable[VT_GPIO_LINES] = {
    {3, 31, 1, 0}, {2, 15, 1, 1}, {3, 13, 0, 0}, {3, 14, 1, 1}, {1, 0, 1, 0},  {2, 6, 1, 0},
    {2, 9, 0, 0},  {2, 12, 0, 0}, {2, 5, 1, 0},  {3, 15, 1, 0}, {3, 11, 1, 0}, {0, 1, 1, 0},
    {4, 8, 1, 1},  {4, 7, 1, 1},  {2, 7, 1, 1},  {3, 16, 1, 1}, {3, 19, 1, 1}, {2, 11, 1, 1},
    {4, 10, 1, 1}, {4, 9, 1, 1},  {0, 0, 1, 1},  {0, 13, 1, 1}, {0, 14, 1, 1}, {0, 16, 1, 1},
    {0, 17, 1, 1}, {0, 22, 1, 1}, {0, 31, 1, 1}, {1, 1, 1, 1},  {1, 3, 1, 1},  {1, 12, 1, 1},
    {1, 15, 1, 1}, {2, 4, 1, 1},  {2, 8, 1, 1},  {2, 18, 1, 1}, {2, 26, 1, 1}, {2, 27, 1, 1},
    {3, 2, 1, 1},  {3, 3, 1, 1},  {3, 23, 1, 1}, {3, 26, 1, 1}, {3, 28, 1, 1}, {3, 30, 1, 1},
    {4, 3, 1, 1},  {4, 4, 1, 1},  {4, 5, 1, 1},  {4, 6, 1, 1},  {4, 11, 1, 1}, {4, 12, 1, 1},
    {4, 13, 1, 1}, {4, 14, 1, 1},
};

// Static storage the control block points at: the two queue slots and the statistics kept by the
// VT_SUBSCRIPTION_* calls.
VtQueue* g_subscribers[kSubscriberSlots];
VtSubscriptionStatistics g_statistics;
const VtSubscriptionControlBlock g_control_block{
    .subscribers = g_subscribers,
    .slot_count = kSubscriberSlots,
    .message_id = VT_GPIO_MESSAGE_ID,
    .statistics = &g_statistics,
    .name = "VT_GPIO",
    .callbacks = nullptr,
};

const VtGpioTableRow* RowOf(std::uint32_t line);
bool DriverInfo(VtGpioDriverInfo* info);
bool DriverTrue();
std::uint32_t DriverChannelCount();
void DriverNothing();
bool DriverChannelInfo(VtGpioChannelInfo* info);
bool DriverReadLine(std::uint32_t line);

}  // namespace

const VtGpioDriver VT_GPIO_Driver{
    .get_info = DriverInfo,
    .open = DriverTrue,
    .get_channel_count = DriverChannelCount,
    .close = DriverNothing,
    .get_channel_info = DriverChannelInfo,
    .start = DriverTrue,
    .read_line = DriverReadLine,
};

void VT_GPIO_Initialize() {
    for (const VtGpioTableRow& row : kGpioTable) {
        if (row.port > kLastPort) {
            continue;
        }
        // The level is set before the direction, so a line made an output drives its initial level
        // from the moment it becomes one.
        VT_WIN32_PORT_SetPinValue(row.port, row.pin, row.initial != 0);
        VT_WIN32_PORT_SetPinDirection(
            row.port, row.pin,
            row.kind == VT_GPIO_KIND_OUTPUT || row.kind == VT_GPIO_KIND_OUTPUT_ALT);
    }
    // Created only after every pin is set up; the subscription calls below all use this same
    // block.
    VT_SUBSCRIPTION_Create(&g_control_block);
}

void VT_GPIO_SetPinDirection(std::uint32_t line, std::uint32_t output) {
    if (const VtGpioTableRow* row = RowOf(line)) {
        VT_WIN32_PORT_SetPinDirection(row->port, row->pin, output != 0);
    }
}

void VT_GPIO_SetPin(std::uint32_t line, std::uint32_t level) {
    if (const VtGpioTableRow* row = RowOf(line)) {
        VT_WIN32_PORT_SetPinValue(row->port, row->pin, level != 0);
    }
}

std::uint32_t VT_GPIO_GetPin(std::uint32_t line) {
    const VtGpioTableRow* row = RowOf(line);
    // A null row gives 0 without touching the port layer, thanks to the short-circuit.
    return row != nullptr && VT_WIN32_PORT_GetPinValue(row->port, row->pin) ? 1 : 0;
}

const VtGpioTableRow* VT_GPIO_GetTablePtr() {
    return kGpioTable;
}

std::uint32_t VT_GPIO_GetTableSize() {
    return VT_GPIO_LINES;
}

bool VT_GPIO_Subscribe(VtQueue* queue) {
    return VT_SUBSCRIPTION_Attach(&g_control_block, queue);
}

bool VT_GPIO_Unsubscribe(VtQueue* queue) {
    return VT_SUBSCRIPTION_Detach(&g_control_block, queue);
}

std::uint16_t VT_GPIO_GetMsgLostCount() {
    return VT_SUBSCRIPTION_GetMsgLostCount(&g_control_block);
}

namespace {

// The row of a line whose port exists; none otherwise.
const VtGpioTableRow* RowOf(std::uint32_t line) {
    // The line bound is checked first, so kGpioTable is never indexed past its 50 rows.
    if (line >= VT_GPIO_LINES || kGpioTable[line].port > kLastPort) {
        return nullptr;
    }
    return &kGpioTable[line];
}

bool DriverInfo(VtGpioDriverInfo* info) {
    // A null info is tolerated, and the call still reports true.
    if (info != nullptr) {
        *info = VtGpioDriverInfo{.name = "GPIO", .kind = kDriverKind, .version = kDriverVersion};
    }
    return true;
}

bool DriverTrue() {
    return true;
}

std::uint32_t DriverChannelCount() {
    return kDriverChannels;
}

void DriverNothing() {}

bool DriverChannelInfo(VtGpioChannelInfo* info) {
    if (info != nullptr) {
        *info = VtGpioChannelInfo{
            .name = "GPIO", .first = 0, .count = 1, .scale = 1.0f, .flags = 0, .unit = ""};
    }
    return true;
}

// Lines outside the table, or on a skipped port, read as false through VT_GPIO_GetPin returning 0.
bool DriverReadLine(std::uint32_t line) {
    return VT_GPIO_GetPin(line) != 0;
}

}  // namespace
