// Serial devices of the desktop port: one interface over the two byte streams that stand in for a
// serial line of the instrument, a COM port of the PC (kind 1) or an auto socket (any other kind,
// vt_win32_socket.h). Create, send, look for and read received bytes, connection state, and one
// event callback with a common set of events.
//
// Devices live in a table of 1024 slots addressed by handles 1..1024 (0 is never a handle). The
// back end is chosen at creation from a const table of operations per kind; an operation that a
// back end lacks gives the "not supported" result given with each function below, never a call
// through nothing.
//
// Threads: any thread may call (see vt_win32_socket.h and vt_win32_uart.h for what waits and for
// kernel tasks); one reader at a time per device. Callbacks run on the back end's thread (the
// socket state thread, the port's receive thread; "send finished" of a socket on the sender's)
// with no lock of this module held.
//
// Misuse of the table (an empty slot behind a handle, a full table) ends the process through
// VT_WIN32_Exit with VT_WIN32_EXIT_ERROR_RUNTIME (-4).
#pragma once

#include <cstdint>

#include "vt_win32_socket.h"
#include "vt_win32_uart.h"

inline constexpr std::uint32_t VT_WIN32_SERDEV_SLOTS = 1024;
inline constexpr std::uint32_t VT_WIN32_SERDEV_RECEIVE_BUFFER_SIZE = 8192;  // bytes

// Kinds: 1 is a COM port; every other value is an auto socket (0 by convention).
inline constexpr std::uint32_t VT_WIN32_SERDEV_KIND_SOCKET = 0;
inline constexpr std::uint32_t VT_WIN32_SERDEV_KIND_COM = 1;

// Events passed to a serial device's callback. COM-port events 0-3 (opened, closed, send
// finished, data received) become 1-4; its ring and carrier events are not passed on. Auto-socket
// events 1-4 pass through as they are.
inline constexpr std::uint32_t VT_WIN32_SERDEV_EVENT_CONNECTED = 1;
inline constexpr std::uint32_t VT_WIN32_SERDEV_EVENT_DISCONNECTED = 2;
inline constexpr std::uint32_t VT_WIN32_SERDEV_EVENT_SEND_FINISHED = 3;
inline constexpr std::uint32_t VT_WIN32_SERDEV_EVENT_DATA_RECEIVED = 4;

// Results of VT_WIN32_SERDEV_GetState.
inline constexpr std::uint32_t VT_WIN32_SERDEV_NOT_CONNECTED = 1;
inline constexpr std::uint32_t VT_WIN32_SERDEV_CONNECTED = 3;  // COM: the port is open

// A serial device's event callback: the device's handle and one of VT_WIN32_SERDEV_EVENT_*.
using VtSerialDeviceEventCallback = void (*)(std::uint32_t handle, std::uint32_t event);

// ---- Module (environment start and stop) --------------------------------------------------------

// Empties the table. Returns 0. Start-up thread.
std::uint32_t VT_WIN32_SERDEV_InitializeModule();
// Disposes every serial device. Any thread but the interrupt thread.
void VT_WIN32_SERDEV_FinalizeModule();

// ---- Serial devices (any thread) ----------------------------------------------------------------

// VT_WIN32_SERDEV_CreateOrRecreate with existing 0.
bool VT_WIN32_SERDEV_Create(std::uint32_t* handle, std::uint32_t kind, const char* name,
                            const VtAutoSocketSettings* socket_settings,
                            const VtComSettings* com_settings);
// Creates a serial device in the first empty slot (existing 0), or sets up the one behind existing
// again (its callback stays), with the back end of kind: a COM port named name with com_settings,
// created or recreated and opened; or an auto socket named name for socket_settings, created or
// recreated (see VT_WIN32_SOCKET_AUTO_CreateOrRecreate, which ends the process for a name of 16
// characters or more). Changing the kind on a recreate disposes the old back end first. True with
// the handle in *handle. False when the back end could not be set up (a COM port that does not
// open, no settings for the kind, or a kind without back end); a device being created then leaves
// its slot empty, one being recreated stays without back end. No handle pointer, an empty slot
// behind existing, or a full table end the process (-4).
bool VT_WIN32_SERDEV_CreateOrRecreate(std::uint32_t* handle, std::uint32_t kind, const char* name,
                                      const VtAutoSocketSettings* socket_settings,
                                      const VtComSettings* com_settings, std::uint32_t existing);
// Closes the back end (the COM port is closed, the auto socket disposed) and empties the slot.
void VT_WIN32_SERDEV_Dispose(std::uint32_t handle);

// Sets the callback (none: no events), replacing any other. Returns true.
bool VT_WIN32_SERDEV_InstallEventCallback(std::uint32_t handle,
                                          VtSerialDeviceEventCallback callback);
// Clears the callback, whichever is installed (callback is not compared). Returns true.
bool VT_WIN32_SERDEV_UninstallEventCallback(std::uint32_t handle,
                                            VtSerialDeviceEventCallback callback);

// Hands count bytes (the caller's) to the back end. COM: true when the port took them for
// sending; socket: true when all went out (VT_WIN32_SOCKET_RESULT_DONE). Not supported: false.
bool VT_WIN32_SERDEV_SendBuffer(std::uint32_t handle, const void* bytes, std::uint32_t count);
// The back end's transmitting flag. Not supported: false.
bool VT_WIN32_SERDEV_TxIsOngoing(std::uint32_t handle);
// The back end's wait for the end of a transmission: true once it has ended, false when the back
// end is no longer connected. Not supported: false.
bool VT_WIN32_SERDEV_WaitWhileTxIsOngoing(std::uint32_t handle);
// True when received bytes wait. Not supported: false.
bool VT_WIN32_SERDEV_RxDataIsAvailable(std::uint32_t handle);
// Received bytes, read until VT_WIN32_SERDEV_EndRxDataRead. Socket: receives at most
// min(maximum, 8192) bytes into the device's receive buffer, which stays the device's and is
// valid until the next BeginRxDataRead or the dispose; none when the receive did not give
// VT_WIN32_SOCKET_RESULT_DONE. COM: the port's received bytes (maximum is not used). *count (may
// be none) gets the number (0 with none). Not supported: none.
const std::uint8_t* VT_WIN32_SERDEV_BeginRxDataRead(std::uint32_t handle, std::uint32_t maximum,
                                                    std::uint32_t* count);
// Ends a read: COM releases the port's buffer for the next byte; socket: true. Not supported:
// false.
bool VT_WIN32_SERDEV_EndRxDataRead(std::uint32_t handle);
// VT_WIN32_SERDEV_CONNECTED while connected (COM: the port is open), else
// VT_WIN32_SERDEV_NOT_CONNECTED (also not supported).
std::uint32_t VT_WIN32_SERDEV_GetState(std::uint32_t handle);
