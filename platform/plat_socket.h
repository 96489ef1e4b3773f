// TCP over IPv4 for the desktop port. Every socket is non-blocking from its creation: a connect
// goes on in the background and is looked at with a bounded poll, and no receive or accept ever
// waits. Every send passes MSG_NOSIGNAL, so a peer that has gone shows up as a reset, never as
// SIGPIPE (which would end the process).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// A socket descriptor; kNoSocket for none.
using Socket = int;
inline constexpr Socket kNoSocket = -1;

enum class SocketStatus {
    kDone,          // the call did what was asked
    kWouldBlock,    // not now: no data, no room, no peer waiting, or a connect not finished yet
    kInProgress,    // the connect goes on in the background (TcpConnectOutcome tells the end)
    kReset,         // connection aborted or reset by the peer, or the pipe is broken
    kNotConnected,  // the socket has no connection (any more)
    kAddressInUse,  // another socket holds the address and port (listens there)
    kError,         // any other failure; LastErrorCode() right after the call tells which
};

// A new stream socket, non-blocking and closed on exec; kNoSocket on failure. Any thread.
Socket TcpOpen();

// Starts a connect to address (dotted IPv4 text) and port. kDone when connected at once,
// kInProgress when it goes on, kError when it failed (refused, or the address is not a dotted
// IPv4 address). Never waits.
SocketStatus TcpConnect(Socket socket, const char* address, std::uint16_t port);

// The end of a connect that was in progress, waiting at most timeout_ms (0: just look).
// kWouldBlock while it goes on; kDone when connected; kError when it failed. A connection of the
// socket to itself (Linux makes one when the port lies in the ephemeral range, nothing listens
// there and the socket happens to be given that very port) counts as refused.
SocketStatus TcpConnectOutcome(Socket socket, int timeout_ms);

// Allows the address to be reused (a port whose last connection is still in TIME_WAIT), binds
// to address and port and listens. backlog: connected peers the system keeps waiting for accept
// (kLargestBacklog: as many as it allows; Linux drops the connect attempts of further peers,
// which then stay in progress and try again). kDone, kAddressInUse or kError.
inline constexpr int kLargestBacklog = -1;
SocketStatus TcpListen(Socket socket, const char* address, std::uint16_t port,
                       int backlog = kLargestBacklog);

// Takes the first waiting peer of a listening socket into *accepted (non-blocking, closed on
// exec). kDone; kWouldBlock when none waits (also for a peer that went before it was taken, as
// Linux reports such network errors on accept); kError otherwise, with *accepted kNoSocket.
SocketStatus TcpAccept(Socket listener, Socket* accepted);

// Sends at most count bytes once; *sent gets the number that went out (0 unless kDone).
// kDone, kWouldBlock (no room), kReset, kNotConnected or kError.
SocketStatus TcpSend(Socket socket, const void* data, std::size_t count, std::size_t* sent);

// Takes at most size waiting bytes once; *received gets the number (0 unless kDone). kDone with
// 0 bytes means the peer has closed (for size > 0). kWouldBlock, kReset, kNotConnected or kError
// otherwise.
SocketStatus TcpReceive(Socket socket, void* buffer, std::size_t size, std::size_t* received);

// As TcpReceive, but the bytes stay in the stream.
SocketStatus TcpPeek(Socket socket, void* buffer, std::size_t size, std::size_t* received);

// Shuts the connection down both ways. kDone, kNotConnected (no connection, or it was reset:
// Linux tells a reset socket as not connected), kReset or kError.
SocketStatus TcpShutdown(Socket socket);

// Fixes the socket's send or receive buffer at about bytes (Linux keeps twice the number asked for
// its bookkeeping and no longer resizes the buffer by itself). A receive buffer set before the
// connect also sets the window offered to the peer. True on success.
bool TcpSetSendBuffer(Socket socket, std::size_t bytes);
bool TcpSetReceiveBuffer(Socket socket, std::size_t bytes);

// Closes the socket. True on success; kNoSocket is accepted and gives true.
bool TcpClose(Socket socket);

class Wakeup;  // plat_serial.h

// One socket to wait for.
struct SocketWatch {
    Socket socket;
    bool for_write;  // a connect in progress has ended; else readable: data, a close, a peer
    bool ready;      // set by WaitForSockets: ready, failed or closed
};

// Waits without a busy loop until one of count watched sockets is ready, wakeup was signalled or
// timeout_ms has passed (negative: no limit). True when a socket or the wakeup ended the wait
// (the wakeup's signals are then taken back); false on the time-out or a failure of the wait.
// Any thread.
bool WaitForSockets(SocketWatch* watches, std::size_t count, Wakeup& wakeup, int timeout_ms);

// Raises the process's limit of open descriptors towards wanted (as far as the hard limit
// allows) and returns the limit now in force. Any thread.
std::size_t RaiseDescriptorLimit(std::size_t wanted);

}  // namespace plat
