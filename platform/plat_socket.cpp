/*
 * Implements the non-blocking IPv4 TCP calls on POSIX sockets and maps errno to SocketStatus. A
 * connect is split in two: TcpConnect starts it, and TcpConnectOutcome polls for writability, then
 * reads SO_ERROR; both refuse a connection of the socket to itself. Send, receive and peek retry
 * on EINTR and sort the remaining errno through TransferStatus. WaitForSockets puts the watched
 * sockets and the Wakeup's descriptor into one poll.
 */
#include "plat_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "plat_serial.h"

namespace plat {

namespace {

bool MakeAddress(const char* address, std::uint16_t port, sockaddr_in* out);
bool IsConnectedToItself(Socket socket);
SocketStatus TransferStatus(int error);

}  // namespace

Socket TcpOpen() {
    // Both flags are set by the socket call itself, so no separate fcntl step is needed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd < 0 ? kNoSocket : fd;
}

SocketStatus TcpConnect(Socket socket, const char* address, std::uint16_t port) {
    sockaddr_in peer{};
    if (!MakeAddress(address, port, &peer)) {
        // Sets errno so that the caller's error lookup sees EINVAL rather than whatever errno held
        // before.
        errno = EINVAL;
        return SocketStatus::kError;
    }
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        // An immediate success, as on loopback, can also be a self-connection, so it gets the same
        // check as TcpConnectOutcome.
        if (IsConnectedToItself(socket)) {
            errno = ECONNREFUSED;
            return SocketStatus::kError;
        }
        return SocketStatus::kDone;
    }
    // An interrupted non-blocking connect goes on in the background like one in progress.
    if (errno == EINPROGRESS || errno == EINTR) {
        return SocketStatus::kInProgress;
    }
    return SocketStatus::kError;
}

SocketStatus TcpConnectOutcome(Socket socket, int timeout_ms) {
    pollfd entry{.fd = socket, .events = POLLOUT, .revents = 0};
    const int ready = ::poll(&entry, 1, timeout_ms);
    // A time-out and a signal that interrupts the poll both mean "not finished yet", so the caller
    // simply asks again.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return SocketStatus::kWouldBlock;
    }
    if (ready < 0) {
        return SocketStatus::kError;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Writability alone does not mean success: SO_ERROR holds the connect's own error, and reading
    // it clears it.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return SocketStatus::kError;
    }
    if (error != 0) {
        // Copied into errno so that the caller sees the real reason, such as ECONNREFUSED.
        errno = error;
        return SocketStatus::kError;
    }
    if (IsConnectedToItself(socket)) {
        errno = ECONNREFUSED;
        return SocketStatus::kError;
    }
    return SocketStatus::kDone;
}

SocketStatus TcpListen(Socket socket, const char* address, std::uint16_t port, int backlog) {
    sockaddr_in local{};
    if (!MakeAddress(address, port, &local)) {
        errno = EINVAL;
        return SocketStatus::kError;
    }
    const int reuse = 1;
    // SO_REUSEADDR must be set before bind to take effect. The chain stops at the first call that
    // fails, leaving its errno, and only EADDRINUSE is told apart.
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(socket, backlog == kLargestBacklog ? SOMAXCONN : backlog) != 0) {
        return errno == EADDRINUSE ? SocketStatus::kAddressInUse : SocketStatus::kError;
    }
    return SocketStatus::kDone;
}

SocketStatus TcpAccept(Socket listener, Socket* accepted) {
    *accepted = kNoSocket;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
        *accepted = fd;
        return SocketStatus::kDone;
    }
    switch (errno) {
        // accept(2): errors of the pending connection itself arrive here and mean "try again".
        case EAGAIN:
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
        case ENETDOWN:
        case ENOPROTOOPT:
        case EHOSTDOWN:
        case ENONET:
        case EHOSTUNREACH:
        case EOPNOTSUPP:
        case ENETUNREACH:
            return SocketStatus::kWouldBlock;
        default:
            return SocketStatus::kError;
    }
}

SocketStatus TcpSend(Socket socket, const void* data, std::size_t count, std::size_t* sent) {
    *sent = 0;
    // Only EINTR retries; any other failure leaves *sent at 0.
    for (;;) {
        const ssize_t written = ::send(socket, data, count, MSG_NOSIGNAL);
        if (written >= 0) {
            *sent = static_cast<std::size_t>(written);
            return SocketStatus::kDone;
        }
        if (errno != EINTR) {
            return TransferStatus(errno);
        }
    }
}

SocketStatus TcpReceive(Socket socket, void* buffer, std::size_t size, std::size_t* received) {
    *received = 0;
    for (;;) {
        const ssize_t read = ::recv(socket, buffer, size, 0);
        if (read >= 0) {
            *received = static_cast<std::size_t>(read);
            return SocketStatus::kDone;
        }
        if (errno != EINTR) {
            return TransferStatus(errno);
        }
    }
}

SocketStatus TcpPeek(Socket socket, void* buffer, std::size_t size, std::size_t* received) {
    *received = 0;
    for (;;) {
        // MSG_PEEK leaves the bytes queued, so a following TcpReceive returns the same bytes.
        const ssize_t read = ::recv(socket, buffer, size, MSG_PEEK);
        if (read >= 0) {
            *received = static_cast<std::size_t>(read);
            return SocketStatus::kDone;
        }
        if (errno != EINTR) {
            return TransferStatus(errno);
        }
    }
}

SocketStatus TcpShutdown(Socket socket) {
    if (::shutdown(socket, SHUT_RDWR) == 0) {
        return SocketStatus::kDone;
    }
    switch (errno) {
        case ENOTCONN:
            return SocketStatus::kNotConnected;
        case ECONNRESET:
            return SocketStatus::kReset;
        default:
            return SocketStatus::kError;
    }
}

bool TcpSetSendBuffer(Socket socket, std::size_t bytes) {
    // Clamped because setsockopt takes an int: a request of 3 GiB becomes 2147483647 instead of
    // wrapping negative.
    const int size = static_cast<int>(std::min<std::size_t>(bytes, INT_MAX));
    return ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0;
}

bool TcpSetReceiveBuffer(Socket socket, std::size_t bytes) {
    const int size = static_cast<int>(std::min<std::size_t>(bytes, INT_MAX));
    return ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0;
}

bool TcpClose(Socket socket) {
    if (socket == kNoSocket) {
        return true;
    }
    // Linux releases the descriptor even when close is interrupted; closing again could hit a
    // descriptor that another thread has opened meanwhile.
    return ::close(socket) == 0 || errno == EINTR;
}

std::size_t RaiseDescriptorLimit(std::size_t wanted) {
    rlimit limit{};
    // 0 tells the caller that the limit could not even be read.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    // Only raises: a soft limit already at or above wanted is returned unchanged.
    if (limit.rlim_cur < wanted) {
        rlimit raised = limit;
        // Example: with a soft limit of 1024 and a hard limit of 4096, wanted 10000 gives 4096 and
        // wanted 2000 gives 2000. If setrlimit fails, the old soft limit is returned.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted
                              ? static_cast<rlim_t>(wanted)
                              : limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

namespace {

bool MakeAddress(const char* address, std::uint16_t port, sockaddr_in* out) {
    if (address == nullptr) {
        return false;
    }
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    // inet_pton returns 1 only for valid dotted IPv4 text, so host names and malformed text are
    // rejected.
    return ::inet_pton(AF_INET, address, &out->sin_addr) == 1;
}

bool IsConnectedToItself(Socket socket) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_length = sizeof local;
    socklen_t peer_length = sizeof peer;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
        // When either address cannot be read, the socket is treated as not self-connected and the
        // connect stands.
        return false;
    }
    // Both sides are compared as stored, in network byte order, so no conversion is needed.
    return local.sin_port == peer.sin_port && local.sin_addr.s_addr == peer.sin_addr.s_addr;
}

SocketStatus TransferStatus(int error) {
    switch (error) {
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // The guard avoids a duplicate case label on systems where the two constants are equal.
        case EWOULDBLOCK:
#endif
            return SocketStatus::kWouldBlock;
        case ECONNRESET:
        case ECONNABORTED:
        // With MSG_NOSIGNAL, a broken pipe arrives as EPIPE and is treated as a reset.
        case EPIPE:
            return SocketStatus::kReset;
        case ENOTCONN:
            return SocketStatus::kNotConnected;
        default:
            return SocketStatus::kError;
    }
}

}  // namespace

bool WaitForSockets(SocketWatch* watches, std::size_t count, Wakeup& wakeup, int timeout_ms) {
    // One extra slot at index count holds the wakeup. With count 0, the call is a plain wait on
    // the wakeup.
    std::vector<pollfd> fds(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = watches[i].socket;
        fds[i].events = watches[i].for_write ? POLLOUT : POLLIN;
        // Cleared up front, so a time-out or a failed poll leaves every watch not ready.
        watches[i].ready = false;
    }
    fds[count].fd = wakeup.fd_;
    fds[count].events = POLLIN;
    int ready = 0;
    do {
        // A negative timeout_ms becomes -1 (no limit), and an interrupted poll is started again.
        ready = poll(fds.data(), fds.size(), timeout_ms < 0 ? -1 : timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Any revents counts, including POLLERR and POLLHUP, so a failed or closed socket is also
        // reported as ready.
        watches[i].ready = fds[i].revents != 0;
    }
    if ((fds[count].revents & POLLIN) != 0) {
        // Cleared only when the wakeup itself fired, so a signal that comes after this poll is
        // kept for the next wait.
        wakeup.Clear();
    }
    return true;
}

}  // namespace plat
