// COM ports of the desktop port: the back end of serial devices of kind 1. A port is opened by its
// COM number with the line settings of the instrument's UART; while it is open one receive thread
// ("VT_Win32_UART::COM<n>") reads, writes and watches the modem lines, and reports events to the
// port's callback. The module also lists the host's serial ports.
//
// COM numbers on this host: COM n is the n-th entry (1-based) of the host's serial ports as
// plat::ListSerialPorts lists them from /sys/class/tty: ports backed by a device, built-in UARTs
// (ttyS) first, then ttyAMA, USB adapters (ttyUSB, ttyACM) and others, each family in the order of
// its device number. On a PC with the UARTs ttyS0 and ttyS1 and one adapter ttyUSB0, COM1 is
// /dev/ttyS0, COM2 /dev/ttyS1 and COM3 /dev/ttyUSB0. The numbering stays the same while the same
// ports are present; plugging an adapter in or out renumbers those after it.
//
// Ports live in a table of 1024 slots addressed by handles 1..1024 (0 is never a handle). An empty
// slot behind a handle, a full table or a name of more than 15 characters ends the process through
// VT_WIN32_Exit with VT_WIN32_EXIT_ERROR_RUNTIME (-4).
//
// Threads: every function may be called by any thread but the interrupt thread (some wait). The
// locks of a port are held only for a few instructions without a switch point, so a kernel task is
// never parked holding one; waits (closing, WaitWhileTxIsOngoing, the pause of a recreate) run as
// blocking calls of a task. Callbacks run on the port's receive thread with no lock of this module
// held; a callback may call any function of this module, also Close or Dispose of its own port.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t VT_WIN32_UART_SLOTS = 1024;
inline constexpr std::size_t VT_WIN32_UART_NAME_LENGTH = 15;      // characters, at most
inline constexpr std::uint32_t VT_WIN32_UART_BUFFER_SIZE = 8192;  // bytes of one send

// Settings of a port, given at creation.
struct VtComSettings {
    std::uint16_t com_number;  // 1.. (see the top of this file)
    std::uint32_t baud;        // bits per second: a standard rate (150, 300, ... 115200, ...)
    std::uint32_t data_bits;   // 5..8
    std::uint32_t parity;      // 0 none, 1 even, 2 odd, 3 mark, 4 space; above 4 counts as none
    std::uint32_t stop_bits;   // 1 one, 2 two, 0 one and a half (sent as two); others count as one
    std::uint32_t flow_control;      // 0 and 1 none, 2 RTS/CTS, 3 DSR/DTR (see plat_serial.h)
    std::uint8_t watch_modem_lines;  // 1: report ring and carrier changes (events 4-6)
};

// Defaults of a new port: COM1, 9600 baud, 8 data bits, no parity, one stop bit, no flow control,
// modem lines not watched.
inline constexpr VtComSettings VT_WIN32_UART_DEFAULT_SETTINGS = {
    .com_number = 1,
    .baud = 9600,
    .data_bits = 8,
    .parity = 0,
    .stop_bits = 1,
    .flow_control = 0,
    .watch_modem_lines = 0,
};

// States of a port (VT_WIN32_UART_GetState).
inline constexpr std::uint32_t VT_WIN32_UART_STATE_OPEN_FAILED = 0;
inline constexpr std::uint32_t VT_WIN32_UART_STATE_CLOSED = 1;
inline constexpr std::uint32_t VT_WIN32_UART_STATE_OPENING = 2;
inline constexpr std::uint32_t VT_WIN32_UART_STATE_OPEN = 3;

// Events passed to a port's callback.
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_OPENED = 0;  // receive thread started
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_CLOSED = 1;  // receive thread ending
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_SEND_FINISHED = 2;
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_DATA_RECEIVED = 3;
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_RING = 4;  // ring indicator came on
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_CARRIER_ON = 5;
inline constexpr std::uint32_t VT_WIN32_UART_EVENT_CARRIER_OFF = 6;

// Results. 0 is success everywhere.
inline constexpr std::uint32_t VT_WIN32_UART_OK = 0;
// VT_WIN32_UART_Open: the failing step.
inline constexpr std::uint32_t VT_WIN32_UART_OPEN_ERROR_DEVICE = 2;    // no such port, in use
inline constexpr std::uint32_t VT_WIN32_UART_OPEN_ERROR_TIMEOUTS = 3;  // non-blocking mode
inline constexpr std::uint32_t VT_WIN32_UART_OPEN_ERROR_EVENTS = 4;    // modem lines, wake-up
inline constexpr std::uint32_t VT_WIN32_UART_OPEN_ERROR_SETTINGS = 5;  // line settings refused
inline constexpr std::uint32_t VT_WIN32_UART_OPEN_ERROR_THREAD = 6;    // receive thread
// VT_WIN32_UART_SendTx.
inline constexpr std::uint32_t VT_WIN32_UART_SEND_ERROR_BUFFER = 1;  // no bytes, or too many
inline constexpr std::uint32_t VT_WIN32_UART_SEND_BUSY = 5;          // a send is in progress
// VT_WIN32_UART_GetCount and VT_WIN32_UART_GetName.
inline constexpr std::uint32_t VT_WIN32_UART_LIST_ERROR_ARGUMENT = 1;    // no out argument, short
inline constexpr std::uint32_t VT_WIN32_UART_LIST_ERROR_INDEX = 2;       // no port has that index
inline constexpr std::uint32_t VT_WIN32_UART_LIST_ERROR_UNREADABLE = 4;  // list not readable

// A port's event callback: the port's handle and one of VT_WIN32_UART_EVENT_*.
using VtWin32UartEventCallback = void (*)(std::uint32_t handle, std::uint32_t event);

// ---- Module (environment start and stop) --------------------------------------------------------

// Closes any port still in use, then empties the table. Returns 0.
std::uint32_t VT_WIN32_UART_InitializeModule();
// Closes every port in use and empties its slot.
void VT_WIN32_UART_FinalizeModule();
// Closes the port in slot (1..1024) as VT_WIN32_UART_Close does, when the slot is in use; an
// empty slot or a number outside 1..1024 is left alone. Returns 0.
std::uint32_t VT_WIN32_UART_CloseSlot(std::uint32_t slot);

// ---- Ports
// ---------------------------------------------------------------------------------------

// VT_WIN32_UART_CreateOrRecreate with existing 0.
std::uint32_t VT_WIN32_UART_Create(std::uint32_t* handle, const char* name,
                                   const VtComSettings* settings);
// Creates a closed port with the settings in the first empty slot (existing 0); or, for an
// existing handle, closes that port (see Close), waits 2000 ms so the host has let go of the
// device, and puts a fresh closed port with the settings and the old callback into the same slot.
// name (none counts as empty; at most 15 characters) becomes the display name; an empty name gives
// "COM" and the number right-aligned in two places ("COM 7", "COM12"). The port is not opened.
// Returns 0 with the handle in *handle. No handle pointer or settings, a name too long, an empty
// slot behind existing or a full table end the process (-4).
std::uint32_t VT_WIN32_UART_CreateOrRecreate(std::uint32_t* handle, const char* name,
                                             const VtComSettings* settings, std::uint32_t existing);
// Close: stops the receive thread when one runs (waiting for it, at most 3 s for it to leave the
// open state and 3 s to end, else the process ends with -4; on the receive thread itself it is
// only told to stop), closes the device and empties the slot. Dispose is the same. Returns 0.
std::uint32_t VT_WIN32_UART_Close(std::uint32_t handle);
std::uint32_t VT_WIN32_UART_Dispose(std::uint32_t handle);

// Sets the callback (none: no events), replacing any other. Returns 0.
std::uint32_t VT_WIN32_UART_InstallEventCallback(std::uint32_t handle,
                                                 VtWin32UartEventCallback callback);
// Clears the callback, whichever is installed (callback is not compared). Returns 0.
std::uint32_t VT_WIN32_UART_UninstallEventCallback(std::uint32_t handle,
                                                   VtWin32UartEventCallback callback);

// Opens the device of the port's COM number with its settings and starts the receive thread,
// which sets the state to open and reports event 0; returns once the state is open. Returns 0, or
// the failing step:
//  2 no port with that COM number, the device cannot be opened or another opener has it, or this
//    port is open (or opening) already - that port is then left as it was;
//  3 the device cannot be made non-blocking;
//  4 modem lines are to be watched but the device has none, or no wake-up object;
//  5 the device refused the line settings (rate, data bits or framing; see plat_serial.h);
//  6 the receive thread could not be started.
// On a failure the device is closed and the state is 0 (except for an open port, above).
std::uint32_t VT_WIN32_UART_Open(std::uint32_t handle);

// Copies count bytes of bytes (the caller's) into the port's transmit buffer and has the receive
// thread write them; event 2 follows once they are all handed to the device. Returns 0; 1 for no
// bytes or count above 8192; 5 while the previous send is in progress (nothing is queued). Bytes
// given to a port that is not open wait in the buffer, keeping the port busy, until it opens;
// bytes whose write the closing of the port cuts off are lost, and the port is no longer busy.
std::uint32_t VT_WIN32_UART_SendTx(std::uint32_t handle, const std::uint8_t* bytes,
                                   std::uint32_t count);
// True while a send is in progress. Never waits.
bool VT_WIN32_UART_TxIsOngoing(std::uint32_t handle);
// Waits in 1 ms steps: true once no send is in progress; false as soon as the port is not open.
bool VT_WIN32_UART_WaitWhileTxIsOngoing(std::uint32_t handle);

// Received bytes arrive one at a time: each read of the receive thread takes one byte, and the
// next read starts only after the reader has called VT_WIN32_UART_EndRxDataRead.
// True when a received byte waits to be taken.
bool VT_WIN32_UART_HasDataAvailable(std::uint32_t handle);
// The port's receive buffer and, in *count (may be none), the number of bytes in it (0 or 1). The
// buffer stays the port's; it is valid until VT_WIN32_UART_EndRxDataRead.
const std::uint8_t* VT_WIN32_UART_BeginRxDataRead(std::uint32_t handle, std::uint32_t* count);
// Marks the received bytes as taken and lets the next read start. Returns true.
bool VT_WIN32_UART_EndRxDataRead(std::uint32_t handle);

// The port's state: VT_WIN32_UART_STATE_*.
std::uint32_t VT_WIN32_UART_GetState(std::uint32_t handle);

// ---- The host's serial ports
// ---------------------------------------------------------------------

// The number of serial ports in *count. Returns 0; 1 for no count; 4 when the list cannot be read.
std::uint32_t VT_WIN32_UART_GetCount(std::uint32_t* count);
// The name of the index-th serial port (0-based): "COM<index + 1>", the name that opens it, into
// buffer (the caller's, buffer_size bytes, zero-terminated). Returns 0; 1 for no buffer or one too
// small for the name; 2 when no port has that index; 4 when the list cannot be read.
std::uint32_t VT_WIN32_UART_GetName(std::uint32_t index, char* buffer, std::size_t buffer_size);

// ---- Test back doors
// ------------------------------------------------------------------------------

// Replaces the host's serial ports by nodes[0..count) (COM1 = nodes[0]; the texts are copied), so
// that tests can stand pseudo-terminals in for ports; null nodes selects the host's list again.
void VT_WIN32_UART_SetPortList_i(const char* const* nodes, std::size_t count);

// What a port was created with, for tests.
struct VtComPortInfo {
    char display_name[VT_WIN32_UART_NAME_LENGTH + 1];
    char device_name[9];  // "COM" and the number
    VtComSettings settings;
    bool has_callback;
};
// The port's names, settings and whether a callback is installed. An empty slot ends the process.
VtComPortInfo VT_WIN32_UART_GetPortInfo_i(std::uint32_t handle);
