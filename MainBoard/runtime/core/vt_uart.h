// The firmware's three serial ports "UART0", "UART1" and "UART2". Each port buffers outgoing and
// incoming bytes in two byte queues of 312 bytes; a pump moves bytes between those queues and the
// port's serial device (vt_win32_serdev.h): an auto socket to 127.0.0.1 or a COM port. A port is
// opened when line settings are applied to it and is never closed by this module (its serial
// device ends with the environment).
//
// Pumping: the simulated interrupt "VT_UART_Any" (every 43 ms) only hands the pump to the library
// task, through a runtime timer element of the task level; there the receive pump and then the
// transmit pump run for ports 0, 1 and 2. Until the first port opens the interrupt rests, since a
// pump step would find nothing to move; it then goes on on its 43 ms grid. Serial devices wait (a
// socket send retries for up to a second while the peer takes nothing, a COM port transmits at its
// baud rate), and a wait inside the interrupt would hold every task for as long. The serial
// device's event thread also runs the receive pump as soon as bytes arrive. The transmit pump hands
// a batch to the serial device only when its previous transmission has ended; otherwise the batch
// waits for the next pass. A sender that waits for room in a full send queue runs the transmit pump
// itself meanwhile, so that a sender on the library task does not wait for a pump that only that
// task would run.
//
// Threads: the traffic and settings functions may be called by tasks and by threads outside the
// kernel; the waiting ones (sending into a full queue, command 3, applying settings) not from
// interrupt context. A port number above 2 is refused as each function says.
#pragma once

#include <array>
#include <cstdint>

#include "vt_idevdrv.h"

inline constexpr std::uint8_t VT_UART_PORTS = 3;
inline constexpr std::uint16_t VT_UART_QUEUE_SIZE = 312;  // bytes of each queue
inline constexpr std::uint32_t VT_UART_PUMP_PERIOD_MS = 43;

// One row of the port table. The TCP port and the COM number a port uses are the bases plus the
// instance number of the process (VT_WIN32_MAIN_GetInstanceId), in 16 bits.
struct VtUartPortTableRow {
    const char* name;    // also the serial device's name
    std::uint32_t kind;  // 1 COM port; any other value auto socket
    const char* address;
    std::uint16_t base_tcp_port;
    std::uint16_t base_com_number;  // the start value; VT_UART_SetPortId changes a port's
};

inline constexpr VtUartPortTableRow VT_UART_PORT_TABLE[VT_UART_PORTS] = {
    {.name = "UART0",
     .kind = 0,
     .address = "127.0.0.1",
     .base_tcp_port = 55600,
     .base_com_number = 1},
    {.name = "UART1",
     .kind = 0,
     .address = "127.0.0.1",
     .base_tcp_port = 55700,
     .base_com_number = 2},
    {.name = "UART2",
     .kind = 0,
     .address = "127.0.0.1",
     .base_tcp_port = 55800,
     .base_com_number = 3},
};

// Line settings of a port (defaults in brackets).
struct VtUartLineSettings {
    std::uint32_t baud_code;       // [6] 0 150, 1 300, 2 600, 3 1200, 4 2400, 5 4800, 6 9600,
                                   //     7 19200, 8 38400, 9 57600, 10 115200 bits per second
    std::uint32_t data_bits_code;  // [1] 0 seven bits, 1 eight bits
    std::uint32_t parity;          // [0] 0 none, 1 even, 2 odd, 3 mark, 4 space
    std::uint32_t stop_bits_code;  // [0] 0 one, 1 two
    std::uint32_t flow_control;    // [0] 0 none, 1 XON sent at open (COM ports only), 2 RTS/CTS
};

inline constexpr VtUartLineSettings VT_UART_DEFAULT_SETTINGS = {
    .baud_code = 6, .data_bits_code = 1, .parity = 0, .stop_bits_code = 0, .flow_control = 0};

// Results.
inline constexpr std::uint32_t VT_UART_OK = 0;
inline constexpr std::uint32_t VT_UART_ERROR_PORT = 1;       // port above 2
inline constexpr std::uint32_t VT_UART_ERROR_FLOW = 3;       // flow control above 2
inline constexpr std::uint32_t VT_UART_ERROR_BAUD = 4;       // baud code not in the table
inline constexpr std::uint32_t VT_UART_ERROR_DATA_BITS = 5;  // data-bits code not 0 or 1
inline constexpr std::uint32_t VT_UART_ERROR_PARITY = 6;     // parity above 4
inline constexpr std::uint32_t VT_UART_ERROR_STOP_BITS = 7;  // stop-bits code not 0 or 1
// No serial device could be set up; also an unknown frame-format code.
inline constexpr std::uint32_t VT_UART_ERROR_DEVICE = 8;
inline constexpr std::uint32_t VT_UART_ERROR_OPEN = 11;  // the port is open

// ---- Set-up and settings -----------------------------------------------------------------------

// Fills the three ports with their rows, the default settings and empty queues (closed, no serial
// device), and starts the simulated interrupt "VT_UART_Any" every 43 ms unless it runs already.
// Library start-up.
void VT_UART_Initialize();

// Stores the five settings and applies them: checks them (in this order: baud code 4, data-bits
// code 5, parity 6, stop-bits code 7, flow control 3; the stored settings stay changed), then
// creates the port's serial device, or sets up its existing one again, named after the port: a
// socket for the row's address and TCP port, or a COM port with the COM number, the settings and
// modem lines not watched. 8 when that fails (the port is then closed). Otherwise the port is open;
// with flow control 1 on a COM port the character 0x11 (XON) is queued first. Returns 0 or the
// code; 1 for a port above 2 (nothing stored).
std::uint32_t VT_UART_SetParam(std::uint8_t port, const VtUartLineSettings* settings);
// The same from five values.
std::uint32_t VT_UART_SetTransmission(std::uint8_t port, std::uint32_t baud_code,
                                      std::uint32_t data_bits_code, std::uint32_t parity,
                                      std::uint32_t stop_bits_code, std::uint32_t flow_control);
// The same from a baud code, a combined frame-format code (see
// VT_UART_ConvertItemsCombinedToStruct) and flow control: 8 for a frame-format code above 9.
std::uint32_t VT_UART_SetTransmissionCombined(std::uint8_t port, std::uint32_t baud_code,
                                              std::uint32_t frame_code, std::uint32_t flow_control);
// The stored settings; all zero for a port above 2.
VtUartLineSettings VT_UART_GetParam(std::uint8_t port);

// Sets the port's COM number base. 0; 1 for a port above 2; 11 while the port is open (the number
// stays).
std::uint32_t VT_UART_SetPortId(std::uint8_t port, std::uint16_t com_number);
// The port's COM number base; 0 for a port above 2.
std::uint16_t VT_UART_LogicalToPhysicalDevice(std::uint8_t port);
// A value kept for the caller, with no other use (0 for a port above 2).
void VT_UART_SetNodeAddress(std::uint8_t port, std::uint32_t address);
std::uint32_t VT_UART_GetNodeAddress(std::uint8_t port);

// Fills *settings from five values. False only without settings.
bool VT_UART_ConvertItemsToStruct(VtUartLineSettings* settings, std::uint32_t baud_code,
                                  std::uint32_t data_bits_code, std::uint32_t parity,
                                  std::uint32_t stop_bits_code, std::uint32_t flow_control);
// Frame-format codes: 0 7E1, 1 7O1, 2 7N1, 3 8N1, 4 7E2, 5 7O2, 6 7N2, 7 8N2, 8 8E1, 9 8O1 (data
// bits, parity, stop bits). Fills *settings from a baud code, a frame-format code and flow
// control; false (nothing written) for a code above 9 or without settings.
bool VT_UART_ConvertItemsCombinedToStruct(VtUartLineSettings* settings, std::uint32_t baud_code,
                                          std::uint32_t frame_code, std::uint32_t flow_control);
// The inverse: baud code, frame-format code and flow control of settings; false (nothing written)
// for a combination of data bits, parity and stop bits that has no code, or a missing argument.
bool VT_UART_ConvertStructToItemsCombined(std::uint32_t* baud_code, std::uint32_t* frame_code,
                                          std::uint32_t* flow_control,
                                          const VtUartLineSettings* settings);
// Bits per second to baud code and back, by the baud table; false (nothing written) for a value
// not in it or no out value.
bool VT_UART_ConvertBaudrateToEnum(std::uint32_t* baud_code, std::uint32_t bits_per_second);
bool VT_UART_ConvertEnumToBaudrate(std::uint32_t* bits_per_second, std::uint32_t baud_code);

// ---- Traffic: the UART's device-driver operations (a port above 2: nothing done, 0) -------------

// The UART's table of device-driver operations (the functions below, in the table's order).
const VtDeviceDriver* VT_UART_GetDeviceDriver();

std::uint32_t VT_UART_GetFreeSendBufferSize(std::uint8_t port);
std::uint32_t VT_UART_GetUsedSendBufferSize(std::uint8_t port);
// Queue the character, the text (up to its zero) or count bytes, waiting in 1 ms steps while the
// send queue is full (and running the transmit pump meanwhile). The queue drains only while the
// port is open and connected: callers send only on an open port.
void VT_UART_SendChar(std::uint8_t port, std::uint8_t character);
void VT_UART_SendString(std::uint8_t port, const char* text);
void VT_UART_SendBuffer(std::uint8_t port, const std::uint8_t* bytes, std::uint32_t count);
std::uint32_t VT_UART_GetRxDataAvailable(std::uint8_t port);
// One received byte; 0 when none waits.
std::uint8_t VT_UART_ReceiveChar(std::uint8_t port);
// Up to count received bytes into buffer (the caller's, count bytes); returns the number taken.
std::uint32_t VT_UART_ReceiveBuffer(std::uint8_t port, std::uint8_t* buffer, std::uint32_t count);
// 1 while the port has no serial device, else the serial device's state (3 connected, 1 not).
std::uint32_t VT_UART_GetState(std::uint8_t port);
// The generic command (VT_IDEVDRV_Command) on the port's queues with the port's state; command 2
// also clears the count of lost bytes. Command 3 runs the transmit pump while it waits and stops
// waiting (still giving 2) once the port is not open and connected, where nothing would drain the
// queue.
std::uint32_t VT_UART_Command(std::uint8_t port, std::uint32_t command);
// {1, 1, port name} into info (none: nothing).
void VT_UART_GetInfo(std::uint8_t port, VtDeviceInfo* info);

// True when the send queue is empty and the serial device is not transmitting.
bool VT_UART_IsTxDone(std::uint8_t port);
// Four error counts: three always 0, the fourth the received bytes that did not fit into the
// receive queue since the last call (the count is then cleared). All 0 for a port above 2.
std::array<std::uint32_t, 4> VT_UART_GetErrorCount(std::uint8_t port);

// The port has no break, RTS or error lines on the desktop: these do nothing.
using VtUartErrorCallback = void (*)(std::uint8_t port, std::uint32_t errors);
bool VT_UART_IsSendingBreak(std::uint8_t port);  // false
void VT_UART_SendBreak(std::uint8_t port);
void VT_UART_SetRTS(std::uint8_t port, bool on);
void VT_UART_SubscribeErrors(std::uint8_t port, VtUartErrorCallback callback);
void VT_UART_UnsubscribeErrors(std::uint8_t port);
std::uint32_t VT_UART_GetBreakCount(std::uint8_t port);  // 0

// ---- Test back doors ---------------------------------------------------------------------------

// Runs the pump step of the library task once (receive, then transmit pump of ports 0, 1, 2).
void VT_UART_RunPump_i();
// True once "VT_UART_Any" has handed a pump step to the library task (its timer element is
// armed) until the step begins. Any thread.
bool VT_UART_PumpStepDue_i();
// True while the port is open (settings applied successfully).
bool VT_UART_IsOpen_i(std::uint8_t port);
// The port's serial device handle, 0 before the first successful application of settings.
std::uint32_t VT_UART_GetSerialDevice_i(std::uint8_t port);
// Forgets the simulated interrupt and the timer element, so that VT_UART_Initialize starts them
// again in a new environment.
void VT_UART_ResetForTest_i();
