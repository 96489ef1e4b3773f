// Auto-connecting TCP sockets of the desktop port. An auto socket stands in for a serial line: it
// first tries to connect to its address and port as a client; when nobody accepts it listens on
// that same address and port and takes the first peer that connects. Whenever the connection
// goes, it is torn down and the same two steps start again at once. Of two auto sockets for one
// address and port, the first one created listens and the second connects to it.
//
// Sockets live in a table of 1024 slots addressed by handles 1..1024 (0 is never a handle). Each
// slot has a lock that every operation on the socket holds; it is never held across a wait for a
// connect, nor while a callback runs. A state thread ("VT_Win32_Socket::State") passes over every
// socket once the desktop port is ready: it completes connects, takes peers, notices closed
// connections, reconnects, and reports events to the socket's callback. It passes when a socket
// may have moved on (a connect ended, a peer waits, data or a close arrived, a socket was set up,
// disposed or dropped by a send) and otherwise sleeps; while a reconnect is due, received bytes
// wait unread or the port is not ready yet, it passes every 47 ms, so "data waiting" is reported
// at once and then every 47 ms until the bytes are read. Callbacks run on
// that thread (event 3 on the sender's thread) with no lock of this module held.
//
// Calls from kernel tasks: every operation that takes a slot lock runs as a blocking call of the
// task (RTOS_OSAL_WIN32_BlockingCall), so a send that waits for room, or a create that waits for
// its connect, lets the other tasks run; a task never holds a slot lock while it holds the run
// token.
//
// Misuse of the table (an empty slot behind a handle, a full table, a name of 16 characters or
// more, a socket that can neither connect nor listen) ends the process through VT_WIN32_Exit with
// VT_WIN32_EXIT_ERROR_RUNTIME (-4).
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t VT_WIN32_SOCKET_SLOTS = 1024;
inline constexpr std::size_t VT_WIN32_SOCKET_NAME_LENGTH = 15;     // characters, at most
inline constexpr std::size_t VT_WIN32_SOCKET_ADDRESS_LENGTH = 15;  // characters kept, at most
// Largest chunk a send hands to the socket at once.
inline constexpr std::uint32_t VT_WIN32_SOCKET_MESSAGE_SIZE = 1024;

// Events passed to an auto socket's callback.
inline constexpr std::uint32_t VT_WIN32_SOCKET_EVENT_CONNECTED = 1;
inline constexpr std::uint32_t VT_WIN32_SOCKET_EVENT_DISCONNECTED = 2;
inline constexpr std::uint32_t VT_WIN32_SOCKET_EVENT_SEND_FINISHED = 3;
inline constexpr std::uint32_t VT_WIN32_SOCKET_EVENT_DATA_WAITING = 4;

// Results of VT_WIN32_SOCKET_AUTO_SendData and VT_WIN32_SOCKET_AUTO_ReceiveData.
inline constexpr std::uint32_t VT_WIN32_SOCKET_RESULT_SOCKET_ERROR = 0;
inline constexpr std::uint32_t VT_WIN32_SOCKET_RESULT_NOT_CONNECTED = 1;  // or aborted or reset
inline constexpr std::uint32_t VT_WIN32_SOCKET_RESULT_DONE = 3;

// Results of VT_WIN32_SOCKET_AUTO_GetState.
inline constexpr std::uint32_t VT_WIN32_SOCKET_NOT_CONNECTED = 1;
inline constexpr std::uint32_t VT_WIN32_SOCKET_CONNECTED = 3;

// The states an auto socket goes through (VtAutoSocketInfo::state). Being closed (0), connect
// started (2), accepting (7) and disconnecting (9) last only for a transition under the slot lock.
enum class VtAutoSocketState : std::uint32_t {
    kBeingClosed = 0,
    kClosed = 1,
    kConnectStarted = 2,
    kConnectPending = 3,  // a connect goes on; its creator or the state thread completes it
    kConnectedAsClient = 4,
    kClientConnectFailed = 5,
    kListening = 6,
    kAccepting = 7,
    kConnectedAsServer = 8,
    kDisconnecting = 9,
    kDisconnected = 10,  // reconnect due at the state thread's next pass
    kSocketError = 11,
};

// Connection kinds (VtAutoSocketInfo::connection_kind).
inline constexpr std::uint32_t VT_WIN32_SOCKET_KIND_NONE = 0;
inline constexpr std::uint32_t VT_WIN32_SOCKET_KIND_CLIENT = 1;
inline constexpr std::uint32_t VT_WIN32_SOCKET_KIND_SERVER = 2;  // an accepted peer

// Where an auto socket connects or listens. address: dotted IPv4 text (the caller's; the first 15
// characters are kept); port: TCP port.
struct VtAutoSocketSettings {
    const char* address;
    std::uint16_t port;
};

// An auto socket's event callback: the socket's handle and one of VT_WIN32_SOCKET_EVENT_*.
using VtAutoSocketEventCallback = void (*)(std::uint32_t handle, std::uint32_t event);

// ---- Module (environment start and stop) --------------------------------------------------------

// Empties the table, clears the stop request and starts the state thread (once; a thread that
// cannot start ends the process, -4). Start-up thread.
void VT_WIN32_SOCKET_InitializeModule();
// Stops the state thread and waits for it to end (not when called on that thread itself, from a
// callback), then disposes every socket. Any thread but the interrupt thread.
void VT_WIN32_SOCKET_FinalizeModule();

// ---- Auto sockets (any thread; see the top of this file for kernel tasks) -----------------------

// VT_WIN32_SOCKET_AUTO_CreateOrRecreate with existing 0.
bool VT_WIN32_SOCKET_AUTO_Create(std::uint32_t* handle, const char* name,
                                 const VtAutoSocketSettings* settings);
// Creates an auto socket in the first empty slot (existing 0), or sets up the one behind existing
// again (everything of it is closed first; its callback stays), named name (at most 15
// characters), for settings. It connects as a client when a peer accepts (waiting in 50 ms steps
// while the connect goes on, without holding the slot lock), else it listens; when another socket
// has started to listen there meanwhile, it tries both again (three rounds in all). Returns true
// with the handle in *handle; the socket is then connected as a client (state 4) or listening (6).
// No handle pointer, name or settings, a name too long, an empty slot behind existing, a full
// table, or a socket that can neither connect nor listen end the process (-4).
bool VT_WIN32_SOCKET_AUTO_CreateOrRecreate(std::uint32_t* handle, const char* name,
                                           const VtAutoSocketSettings* settings,
                                           std::uint32_t existing);
// Closes everything of the socket and empties its slot; the handle may be given out again.
// Returns true.
bool VT_WIN32_SOCKET_AUTO_Dispose(std::uint32_t handle);

// Sets the callback (none: no events), replacing any other. Returns true.
bool VT_WIN32_SOCKET_AUTO_InstallEventCallback(std::uint32_t handle,
                                               VtAutoSocketEventCallback callback);
// Clears the callback, whichever is installed (callback is not compared). Returns true.
bool VT_WIN32_SOCKET_AUTO_UninstallEventCallback(std::uint32_t handle,
                                                 VtAutoSocketEventCallback callback);

// VT_WIN32_SOCKET_CONNECTED while connected as client or server, else
// VT_WIN32_SOCKET_NOT_CONNECTED. Never waits.
std::uint32_t VT_WIN32_SOCKET_AUTO_GetState(std::uint32_t handle);

// Sends count bytes of bytes (the caller's) in chunks of at most VT_WIN32_SOCKET_MESSAGE_SIZE.
// While the socket has no room it retries every 5 ms; a chunk that finds no room for a second
// ends the send. A peer that has taken no byte for 5 s while sends waited for room (counted
// across sends, from the first wait after the last byte that went out) has stopped reading: its
// connection is ended, event 2 follows event 3, and the state thread connects or listens again as
// after any disconnect. Each connection has a send queue of about 32 KiB, so such a peer is
// noticed once that much waits for it. *sent (may be none) gets the number of bytes that went
// out. Returns
//  - VT_WIN32_SOCKET_RESULT_DONE when all went out,
//  - VT_WIN32_SOCKET_RESULT_NOT_CONNECTED when the socket has no connection (nothing sent, no
//    event), the connection was aborted or reset meanwhile, or its peer was dropped as stalled,
//  - VT_WIN32_SOCKET_RESULT_SOCKET_ERROR in state 11 (nothing sent, no event), for no bytes with
//    a count above 0 (no event), after a second without room, or for any other error.
// Once a connected socket has started to send, event 3 (send finished) is reported on the
// calling thread afterwards, whatever the result. The transmitting flag is set meanwhile.
std::uint32_t VT_WIN32_SOCKET_AUTO_SendData(std::uint32_t handle, const void* bytes,
                                            std::uint32_t count, std::uint32_t* sent);
// True while a send is in progress. Never waits.
bool VT_WIN32_SOCKET_AUTO_TxIsOngoing(std::uint32_t handle);
// Waits in 1 ms steps until no send is in progress: true then; false as soon as the socket is not
// connected.
bool VT_WIN32_SOCKET_AUTO_WaitWhileTxIsOngoing(std::uint32_t handle);

// True when at least one received byte waits (it stays in the stream). False when not connected.
bool VT_WIN32_SOCKET_AUTO_HasDataAvailable(std::uint32_t handle);
// Takes at most size waiting bytes into buffer (the caller's, size bytes) with one receive that
// never waits; *count (may be none) gets the number. Returns VT_WIN32_SOCKET_RESULT_DONE also
// when none waited (count 0) or the peer has closed (count 0; the state thread notices the close
// at its next pass); VT_WIN32_SOCKET_RESULT_NOT_CONNECTED when not connected or the connection
// was aborted or reset; VT_WIN32_SOCKET_RESULT_SOCKET_ERROR in state 11, for no buffer with a
// size above 0, or for any other error.
std::uint32_t VT_WIN32_SOCKET_AUTO_ReceiveData(std::uint32_t handle, void* buffer,
                                               std::uint32_t size, std::uint32_t* count);
// Discards waiting bytes up to, not including, the next zero byte, which stays in the stream (no
// zero byte: every waiting byte goes). Used to find the start of the next packet. Returns true.
bool VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(std::uint32_t handle);

// ---- Test back doors --------------------------------------------------------------------------

// A snapshot of one auto socket.
struct VtAutoSocketInfo {
    VtAutoSocketState state;
    std::uint32_t connection_kind;  // VT_WIN32_SOCKET_KIND_*
    char name[VT_WIN32_SOCKET_NAME_LENGTH + 1];
    char address[VT_WIN32_SOCKET_ADDRESS_LENGTH + 1];
    std::uint16_t port;
};

// Fills *info for the socket behind handle: true; false (nothing written) for a handle outside
// 1..1024 or an empty slot. Takes the slot lock. Any thread.
bool VT_WIN32_SOCKET_AUTO_GetInfo_i(std::uint32_t handle, VtAutoSocketInfo* info);

// Traffic traces: while on, every send prints "<name> >> " with the bytes that went out and every
// receive that took bytes prints "<name> << " with them (printable ones as they are, others as
// "<%02X>"), then "\r\n", through the console's output lock once the slot lock is released. Off
// by default; the switch for the debug options to take over. Any thread.
void VT_WIN32_SOCKET_SetTrafficTrace_i(bool on);

// The time without a byte going out after which a send drops its peer (5000 ms normally); 0 puts
// the normal limit back. Takes effect with the next send. Any thread.
void VT_WIN32_SOCKET_SetSendStallLimit_i(std::uint32_t limit_ms);

// How many passes the state thread has made since the program started. Any thread.
std::uint32_t VT_WIN32_SOCKET_GetStatePasses_i();

// True while the state thread waits without a time-out (every socket quiet: listening or connected
// with nothing to read) and nothing has woken it since it went to wait; false while it passes or
// waits for a period. Lets a test wait for the thread's rest without timing it. Any thread.
bool VT_WIN32_SOCKET_StateThreadRests_i();
