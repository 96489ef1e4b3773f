// The generic device-driver interface: a table of eleven operations through which the device
// channels (vt_device.h) drive any port of any driver, and the queue-based implementations of those
// operations for drivers built on a send queue and a receive queue of bytes (VT_IDEVDRV_).
//
// The queue operations run in the global critical section inside the queue module, so producers
// and consumers may be tasks, interrupt handlers and other threads. The operations that wait (for
// room, for the send queue to empty) sleep in 1 ms steps as blocking calls: task code and other
// threads only, never interrupt context.
#pragma once

#include <cstdint>

#include "vt_queue.h"

// What a driver tells about itself. The meaning of the two values is the driver's own.
struct VtDeviceInfo {
    std::uint32_t value1;
    std::uint32_t value2;
    const char* name;  // the driver's text, valid for the life of the process
};

// Driver states (get_state): 3 connected; any other value is not connected.
inline constexpr std::uint32_t VT_IDEVDRV_STATE_CONNECTED = 3;

// Commands (command).
inline constexpr std::uint32_t VT_IDEVDRV_COMMAND_BIND = 0;    // may the caller bind the port?
inline constexpr std::uint32_t VT_IDEVDRV_COMMAND_UNBIND = 1;  // the caller lets go of it
inline constexpr std::uint32_t VT_IDEVDRV_COMMAND_CLEAR = 2;   // empty both queues
inline constexpr std::uint32_t VT_IDEVDRV_COMMAND_FLUSH = 3;   // empty receive, wait for send
// Result of a command that was carried out or granted.
inline constexpr std::uint32_t VT_IDEVDRV_COMMAND_DONE = 2;

// The operations of a driver, each taking the driver's port number first, in this order.
struct VtDeviceDriver {
    std::uint32_t (*get_free_send_buffer_size)(std::uint8_t port);
    std::uint32_t (*get_used_send_buffer_size)(std::uint8_t port);
    void (*send_char)(std::uint8_t port, std::uint8_t character);
    void (*send_string)(std::uint8_t port, const char* text);
    void (*send_buffer)(std::uint8_t port, const std::uint8_t* bytes, std::uint32_t count);
    std::uint32_t (*get_rx_data_available)(std::uint8_t port);
    std::uint8_t (*receive_char)(std::uint8_t port);
    std::uint32_t (*receive_buffer)(std::uint8_t port, std::uint8_t* buffer, std::uint32_t count);
    std::uint32_t (*get_state)(std::uint8_t port);
    std::uint32_t (*command)(std::uint8_t port, std::uint32_t command);
    void (*get_info)(std::uint8_t port, VtDeviceInfo* info);
};

// Capacity minus count of the queue.
std::uint32_t VT_IDEVDRV_GetFreeSendBufferSize(const VtQueue* queue);
// Count of the queue; one body serves the send and the receive side.
std::uint32_t VT_IDEVDRV_GetUsedSendBufferSize(const VtQueue* queue);
std::uint32_t VT_IDEVDRV_GetRxDataAvailable(const VtQueue* queue);

// Puts the byte, waiting in 1 ms steps while the queue is full.
void VT_IDEVDRV_SendChar(VtQueue* queue, std::uint8_t character);
// The same for each character of text up to its terminating zero (none: nothing).
void VT_IDEVDRV_SendString(VtQueue* queue, const char* text);
// The same for each of count bytes of bytes (the caller's; none: nothing).
void VT_IDEVDRV_SendBuffer(VtQueue* queue, const std::uint8_t* bytes, std::uint32_t count);

// One byte of the queue; 0 when it is empty.
std::uint8_t VT_IDEVDRV_ReceiveChar(VtQueue* queue);
// Takes up to count bytes into buffer (the caller's, count bytes) while any wait; returns the
// number taken (0 for count 0 or no buffer).
std::uint32_t VT_IDEVDRV_ReceiveBuffer(VtQueue* queue, std::uint8_t* buffer, std::uint32_t count);

// A command on a port's queues, with the port's state:
//  bind and unbind (0, 1): 2 when state is not 0, else 0;
//  clear (2): empties the receive queue, then the send queue, and gives 2;
//  flush (3): empties the receive queue, waits in 1 ms steps until the send queue is empty, and
//    gives 2 (only something else can empty it: a driver whose own work drains the queue, such as
//    the UART, has a command of its own);
//  any other command: 0.
std::uint32_t VT_IDEVDRV_Command(VtQueue* send_queue, VtQueue* receive_queue, std::uint32_t state,
                                 std::uint32_t command);

// {0, 0, "unknown"} into info (none: nothing).
void VT_IDEVDRV_GetInfo(VtDeviceInfo* info);
