#include "vt_win32_socket.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat_clock.h"
#include "plat_serial.h"
#include "plat_socket.h"
#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_exit.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"

namespace {

constexpr const char* kStateThreadName = "VT_Win32_Socket::State";
constexpr const char* kStateThreadLabel = "STATE";
constexpr std::int64_t kPassPeriodMs = 47;
// Passes woken by sockets come at most this often, so a socket that stays ready without a pass
// changing anything cannot keep the thread busy.
constexpr std::uint64_t kMinPassGapMs = 2;
constexpr int kConnectLookMs = 50;
constexpr std::uint32_t kSendRetryMs = 5;
constexpr std::uint32_t kSendGiveUpMs = 999;  // waits of one chunk beyond this end the send
// A connection whose peer has taken no byte for this long while a send waited for room is dropped,
// so that a peer that stopped reading cannot hold the socket for ever.
constexpr std::uint32_t kSendStallLimitMs = 5000;
// Send queue of a connection. The system's own grows to megabytes, behind which a peer that stops
// reading would go unnoticed for a long time while stale bytes pile up; this is far more than
// the traffic of a serial line or the front-end link between two reads of a live peer.
constexpr std::size_t kSendQueueBytes = 32 * 1024;
constexpr std::uint32_t kTxPollMs = 1;
constexpr std::size_t kTextSize = 16;           // name, prefixes and address, with the zero
constexpr std::size_t kSynchronizeChunk = 256;  // bytes looked at per peek
constexpr std::size_t kMaxEventsPerPass = 3;
constexpr int kSetUpRounds = 3;  // connect-or-listen attempts of a create

using State = VtAutoSocketState;
using plat::SocketStatus;

// VtAutoSocket. The texts, port and descriptors are guarded by the slot lock; the flags are
// written under it and read without it (GetState, TxIsOngoing, and the waits).
struct AutoSocket {
    char name[kTextSize];
    char trace_prefix[kTextSize];
    char send_prefix[kTextSize];
    char receive_prefix[kTextSize];
    char address[kTextSize];
    std::uint16_t port;
    plat::Socket client_socket;
    plat::Socket listen_socket;
    plat::Socket accepted_socket;
    std::atomic<State> state;
    std::atomic<std::uint32_t> connection_kind;
    std::atomic<bool> can_receive;
    std::atomic<bool> can_send;
    std::atomic<bool> transmitting;
    // Since when sends on this connection have found no room and no byte has gone out; none while
    // bytes flow. Guarded by the slot lock.
    std::optional<std::uint64_t> stalled_since_ms;
};

// A slot of the table. Records live in their slots for the life of the process, so a caller that
// races a dispose finds an empty slot, never freed memory.
struct Slot {
    plat::CriticalSection lock;     // the slot lock
    std::atomic<bool> used{false};  // written under the slot lock
    std::uint32_t generation = 0;   // guarded by the slot lock; changes at create and dispose
    std::mutex callback_lock;       // the record lock
    VtAutoSocketEventCallback callback = nullptr;  // guarded by callback_lock
    AutoSocket socket;
};

// Events a pass over one socket reports once its slot lock is released.
struct PassOutcome {
    std::array<std::uint32_t, kMaxEventsPerPass> events{};
    std::size_t event_count = 0;
    const char* fatal = nullptr;  // set: end the process

    void Add(std::uint32_t event) {
        if (event_count < events.size()) {
            events[event_count++] = event;
        }
    }
};

enum class ConnectStart { kConnected, kPending, kFailed, kError };
// What a send did to the connection of a peer that stopped taking bytes.
enum class StallDrop { kNone, kDropped, kCloseFailed };
struct SendEnd {
    std::uint32_t result;
    StallDrop drop;
};
enum class ListenResult { kListening, kAddressTaken, kFailed };

struct Module {
    std::array<Slot, VT_WIN32_SOCKET_SLOTS> slots;
    std::mutex allocation;  // serialises the search for an empty slot
    plat::Event stop{plat::Event::Mode::kManualReset};
    // Wakes the state thread for a socket set up, disposed or dropped elsewhere, and for the stop.
    plat::Wakeup wakeup;
    std::atomic<std::uint32_t> passes{0};  // for the test back door
    // True from the moment the state thread goes to wait without a time-out until its next pass
    // or a wake-up; for the test back door.
    std::atomic<bool> resting{false};
    plat::Thread state_thread;
    bool thread_running = false;  // start-up and shut-down thread only
    std::atomic<bool> trace{false};
    std::atomic<std::uint32_t> send_stall_limit_ms{kSendStallLimitMs};
};

Module g_module;

[[noreturn]] void Fatal(const char* what);
Slot& SlotOf(std::uint32_t handle);
Slot& UsedSlotOf(std::uint32_t handle);
void ResetRecord(AutoSocket& socket);
void SetNames(AutoSocket& socket, const char* name, const VtAutoSocketSettings& settings);
State ConnectForCreate(Slot& slot);
State ConnectOrListen(Slot& slot, bool last_round);
bool CloseAll(AutoSocket& socket);
plat::Socket ActiveSocket(const AutoSocket& socket);
SendEnd SendAll(AutoSocket& socket, const std::uint8_t* bytes, std::uint32_t count,
                std::uint32_t* sent);
bool DataWaiting(const AutoSocket& socket);
void DiscardUpToZeroByte(AutoSocket& socket);
void Report(std::uint32_t handle, std::uint32_t event);
void Trace(const char* prefix, const void* bytes, std::uint32_t count);
void StateThreadMain(void* argument);
void WakeStateThread();

// Defined here, ahead of its users, as its result type is deduced.
// Runs function(slot) under the slot lock of a used slot, as a blocking call for a task, and
// returns its result. An empty slot ends the process, after the lock has been released.
template <typename Function>
auto UnderSlotLock(std::uint32_t handle, Function&& function) {
    Slot& slot = SlotOf(handle);
    using Result = decltype(function(slot));
    bool empty = false;
    Result result = RTOS_OSAL_WIN32_BlockingCall([&]() -> Result {
        plat::CriticalSectionGuard guard(slot.lock);
        if (!slot.used.load()) {
            empty = true;
            return Result{};
        }
        return function(slot);
    });
    if (empty) {
        Fatal("no socket behind the handle");
    }
    return result;
}

}  // namespace

void VT_WIN32_SOCKET_InitializeModule() {
    for (Slot& slot : g_module.slots) {
        plat::CriticalSectionGuard guard(slot.lock);
        if (slot.used.load()) {
            CloseAll(slot.socket);  // left over from a run that was never finalised
        }
        ResetRecord(slot.socket);
        slot.used.store(false);
        ++slot.generation;
        std::lock_guard<std::mutex> callback_guard(slot.callback_lock);
        slot.callback = nullptr;
    }
    g_module.stop.Reset();
    WakeStateThread();
    if (!g_module.thread_running) {
        if (!g_module.state_thread.Start(kStateThreadName, 0, StateThreadMain, nullptr)) {
            Fatal("the state thread could not be started");
        }
        g_module.thread_running = true;
    }
}

void VT_WIN32_SOCKET_FinalizeModule() {
    g_module.stop.Set();
    WakeStateThread();
    if (g_module.thread_running) {
        if (g_module.state_thread.IsCurrent()) {
            g_module.state_thread.Detach();  // it ends when the callback that called us returns
        } else {
            VT_WIN32_SYSTEM_WaitForThreadShutdown(g_module.state_thread, nullptr, nullptr,
                                                  kStateThreadLabel);
        }
        g_module.thread_running = false;
    }
    for (std::uint32_t handle = 1; handle <= VT_WIN32_SOCKET_SLOTS; ++handle) {
        if (SlotOf(handle).used.load()) {
            VT_WIN32_SOCKET_AUTO_Dispose(handle);
        }
    }
}

bool VT_WIN32_SOCKET_AUTO_Create(std::uint32_t* handle, const char* name,
                                 const VtAutoSocketSettings* settings) {
    return VT_WIN32_SOCKET_AUTO_CreateOrRecreate(handle, name, settings, 0);
}

bool VT_WIN32_SOCKET_AUTO_CreateOrRecreate(std::uint32_t* handle, const char* name,
                                           const VtAutoSocketSettings* settings,
                                           std::uint32_t existing) {
    if (handle == nullptr || name == nullptr || settings == nullptr) {
        Fatal("create without handle, name or settings");
    }
    if (std::strlen(name) > VT_WIN32_SOCKET_NAME_LENGTH) {
        Fatal("socket name longer than 15 characters");
    }
    // The whole set-up, connect wait included, is a blocking call for a task.
    const std::uint32_t slot_handle = RTOS_OSAL_WIN32_BlockingCall([&]() -> std::uint32_t {
        std::uint32_t chosen = existing;
        if (existing != 0) {
            Slot& slot = UsedSlotOf(existing);
            plat::CriticalSectionGuard guard(slot.lock);
            if (!CloseAll(slot.socket)) {
                return 0;
            }
        } else {
            std::lock_guard<std::mutex> allocation(g_module.allocation);
            chosen = 0;
            for (std::uint32_t candidate = 1; candidate <= VT_WIN32_SOCKET_SLOTS; ++candidate) {
                Slot& slot = SlotOf(candidate);
                plat::CriticalSectionGuard guard(slot.lock);
                if (!slot.used.load()) {
                    ResetRecord(slot.socket);
                    ++slot.generation;
                    slot.used.store(true);
                    std::lock_guard<std::mutex> callback_guard(slot.callback_lock);
                    slot.callback = nullptr;
                    chosen = candidate;
                    break;
                }
            }
            if (chosen == 0) {
                return 0;
            }
        }
        Slot& slot = SlotOf(chosen);
        {
            plat::CriticalSectionGuard guard(slot.lock);
            SetNames(slot.socket, name, *settings);
        }
        const State reached = ConnectForCreate(slot);
        if (reached != State::kConnectedAsClient && reached != State::kListening) {
            return 0;
        }
        return chosen;
    });
    if (slot_handle == 0) {
        Fatal(existing != 0 ? "socket could not be set up again"
                            : "socket table full, or socket can neither connect nor listen");
    }
    WakeStateThread();  // a new socket to watch
    *handle = slot_handle;
    return true;
}

bool VT_WIN32_SOCKET_AUTO_Dispose(std::uint32_t handle) {
    const bool done = UnderSlotLock(handle, [](Slot& slot) {
        CloseAll(slot.socket);  // a socket that fails to close goes all the same
        ResetRecord(slot.socket);
        ++slot.generation;
        slot.used.store(false);
        std::lock_guard<std::mutex> callback_guard(slot.callback_lock);
        slot.callback = nullptr;
        return true;
    });
    WakeStateThread();  // its descriptors are no longer watched
    return done;
}

bool VT_WIN32_SOCKET_AUTO_InstallEventCallback(std::uint32_t handle,
                                               VtAutoSocketEventCallback callback) {
    Slot& slot = UsedSlotOf(handle);
    std::lock_guard<std::mutex> guard(slot.callback_lock);
    slot.callback = callback;
    return true;
}

bool VT_WIN32_SOCKET_AUTO_UninstallEventCallback(std::uint32_t handle,
                                                 VtAutoSocketEventCallback /*callback*/) {
    Slot& slot = UsedSlotOf(handle);
    std::lock_guard<std::mutex> guard(slot.callback_lock);
    slot.callback = nullptr;
    return true;
}

std::uint32_t VT_WIN32_SOCKET_AUTO_GetState(std::uint32_t handle) {
    const std::uint32_t kind = UsedSlotOf(handle).socket.connection_kind.load();
    return kind == VT_WIN32_SOCKET_KIND_NONE ? VT_WIN32_SOCKET_NOT_CONNECTED
                                             : VT_WIN32_SOCKET_CONNECTED;
}

std::uint32_t VT_WIN32_SOCKET_AUTO_SendData(std::uint32_t handle, const void* bytes,
                                            std::uint32_t count, std::uint32_t* sent) {
    if (sent != nullptr) {
        *sent = 0;
    }
    UsedSlotOf(handle);
    if (bytes == nullptr && count > 0) {
        return VT_WIN32_SOCKET_RESULT_SOCKET_ERROR;
    }
    struct Outcome {
        std::uint32_t result;
        bool started;    // a connected socket began to send: event 3 follows
        StallDrop drop;  // kDropped: the peer stopped taking bytes and is gone, event 2 follows
        std::uint32_t sent;
        char prefix[kTextSize];
    };
    const Outcome outcome = UnderSlotLock(handle, [&](Slot& slot) {
        AutoSocket& socket = slot.socket;
        Outcome result{VT_WIN32_SOCKET_RESULT_SOCKET_ERROR, false, StallDrop::kNone, 0, {}};
        if (socket.state.load() == State::kSocketError) {
            return result;
        }
        if (!socket.can_send.load()) {
            result.result = VT_WIN32_SOCKET_RESULT_NOT_CONNECTED;
            return result;
        }
        std::memcpy(result.prefix, socket.send_prefix, kTextSize);
        socket.transmitting.store(true);
        const SendEnd end =
            SendAll(socket, static_cast<const std::uint8_t*>(bytes), count, &result.sent);
        socket.transmitting.store(false);
        result.result = end.result;
        result.drop = end.drop;
        result.started = true;
        return result;
    });
    if (sent != nullptr) {
        *sent = outcome.sent;
    }
    if (outcome.started) {
        Trace(outcome.prefix, bytes, outcome.sent);
        Report(handle, VT_WIN32_SOCKET_EVENT_SEND_FINISHED);
    }
    if (outcome.drop == StallDrop::kCloseFailed) {
        Fatal("connection could not be closed");
    }
    if (outcome.drop == StallDrop::kDropped) {
        WakeStateThread();  // reconnect due
        Report(handle, VT_WIN32_SOCKET_EVENT_DISCONNECTED);
    }
    return outcome.result;
}

bool VT_WIN32_SOCKET_AUTO_TxIsOngoing(std::uint32_t handle) {
    return UsedSlotOf(handle).socket.transmitting.load();
}

bool VT_WIN32_SOCKET_AUTO_WaitWhileTxIsOngoing(std::uint32_t handle) {
    for (;;) {
        const AutoSocket& socket = UsedSlotOf(handle).socket;
        if (!socket.transmitting.load()) {
            return true;
        }
        if (socket.connection_kind.load() == VT_WIN32_SOCKET_KIND_NONE) {
            return false;
        }
        RTOS_OSAL_WIN32_BlockingSleep(kTxPollMs);
    }
}

bool VT_WIN32_SOCKET_AUTO_HasDataAvailable(std::uint32_t handle) {
    return UnderSlotLock(handle, [](Slot& slot) { return DataWaiting(slot.socket); });
}

std::uint32_t VT_WIN32_SOCKET_AUTO_ReceiveData(std::uint32_t handle, void* buffer,
                                               std::uint32_t size, std::uint32_t* count) {
    if (count != nullptr) {
        *count = 0;
    }
    UsedSlotOf(handle);
    if (buffer == nullptr && size > 0) {
        return VT_WIN32_SOCKET_RESULT_SOCKET_ERROR;
    }
    struct Outcome {
        std::uint32_t result;
        std::uint32_t received;
        char prefix[kTextSize];
    };
    const Outcome outcome = UnderSlotLock(handle, [&](Slot& slot) {
        AutoSocket& socket = slot.socket;
        Outcome result{VT_WIN32_SOCKET_RESULT_SOCKET_ERROR, 0, {}};
        if (socket.state.load() == State::kSocketError) {
            return result;
        }
        if (!socket.can_receive.load()) {
            result.result = VT_WIN32_SOCKET_RESULT_NOT_CONNECTED;
            return result;
        }
        std::memcpy(result.prefix, socket.receive_prefix, kTextSize);
        std::size_t received = 0;
        switch (plat::TcpReceive(ActiveSocket(socket), buffer, size, &received)) {
            case SocketStatus::kDone:
                result.received = static_cast<std::uint32_t>(received);
                result.result = VT_WIN32_SOCKET_RESULT_DONE;
                break;
            case SocketStatus::kWouldBlock:
                result.result = VT_WIN32_SOCKET_RESULT_DONE;
                break;
            case SocketStatus::kReset:
            case SocketStatus::kNotConnected:
                result.result = VT_WIN32_SOCKET_RESULT_NOT_CONNECTED;
                break;
            default:
                break;
        }
        return result;
    });
    if (count != nullptr) {
        *count = outcome.received;
    }
    if (outcome.received > 0) {
        Trace(outcome.prefix, buffer, outcome.received);
    }
    return outcome.result;
}

bool VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(std::uint32_t handle) {
    return UnderSlotLock(handle, [](Slot& slot) {
        DiscardUpToZeroByte(slot.socket);
        return true;
    });
}

bool VT_WIN32_SOCKET_AUTO_GetInfo_i(std::uint32_t handle, VtAutoSocketInfo* info) {
    if (handle == 0 || handle > VT_WIN32_SOCKET_SLOTS || info == nullptr) {
        return false;
    }
    return RTOS_OSAL_WIN32_BlockingCall([&] {
        Slot& slot = SlotOf(handle);
        plat::CriticalSectionGuard guard(slot.lock);
        if (!slot.used.load()) {
            return false;
        }
        const AutoSocket& socket = slot.socket;
        info->state = socket.state.load();
        info->connection_kind = socket.connection_kind.load();
        std::memcpy(info->name, socket.name, kTextSize);
        std::memcpy(info->address, socket.address, kTextSize);
        info->port = socket.port;
        return true;
    });
}

void VT_WIN32_SOCKET_SetTrafficTrace_i(bool on) {
    g_module.trace.store(on);
}

void VT_WIN32_SOCKET_SetSendStallLimit_i(std::uint32_t limit_ms) {
    g_module.send_stall_limit_ms.store(limit_ms != 0 ? limit_ms : kSendStallLimitMs);
}

std::uint32_t VT_WIN32_SOCKET_GetStatePasses_i() {
    return g_module.passes.load();
}

bool VT_WIN32_SOCKET_StateThreadRests_i() {
    return g_module.resting.load();
}

namespace {

void Fatal(const char* what) {
    const std::string line = std::string("\r\nVT_WIN32_SOCKET: ") + what + "\r\n";
    VT_WIN32_STDOUT_PutString(line.c_str());
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

Slot& SlotOf(std::uint32_t handle) {
    if (handle == 0 || handle > VT_WIN32_SOCKET_SLOTS) {
        Fatal("socket handle out of range");
    }
    return g_module.slots[handle - 1];
}

// The slot behind a handle that must be in use; an empty one ends the process.
Slot& UsedSlotOf(std::uint32_t handle) {
    Slot& slot = SlotOf(handle);
    if (!slot.used.load()) {
        Fatal("no socket behind the handle");
    }
    return slot;
}

// A zeroed record: closed, no sockets. Caller holds the slot lock.
void ResetRecord(AutoSocket& socket) {
    std::memset(socket.name, 0, kTextSize);
    std::memset(socket.trace_prefix, 0, kTextSize);
    std::memset(socket.send_prefix, 0, kTextSize);
    std::memset(socket.receive_prefix, 0, kTextSize);
    std::memset(socket.address, 0, kTextSize);
    socket.port = 0;
    socket.client_socket = plat::kNoSocket;
    socket.listen_socket = plat::kNoSocket;
    socket.accepted_socket = plat::kNoSocket;
    socket.state.store(State::kClosed);
    socket.connection_kind.store(VT_WIN32_SOCKET_KIND_NONE);
    socket.can_receive.store(false);
    socket.can_send.store(false);
    socket.transmitting.store(false);
    socket.stalled_since_ms.reset();
}

// Name, trace prefixes (cut to 15 characters), address (first 15 characters) and port. Caller
// holds the slot lock.
void SetNames(AutoSocket& socket, const char* name, const VtAutoSocketSettings& settings) {
    std::snprintf(socket.name, kTextSize, "%s", name);
    std::snprintf(socket.trace_prefix, kTextSize, "%s ", name);
    std::snprintf(socket.send_prefix, kTextSize, "%s >> ", name);
    std::snprintf(socket.receive_prefix, kTextSize, "%s << ", name);
    std::snprintf(socket.address, kTextSize, "%s",
                  settings.address != nullptr ? settings.address : "");
    socket.port = settings.port;
}

// A connection has been made on socket: its send queue is bounded and no stall is counted yet.
// Caller holds the slot lock.
void StartConnection(AutoSocket& socket, plat::Socket connected) {
    plat::TcpSetSendBuffer(connected, kSendQueueBytes);  // the system's size is kept on failure
    socket.stalled_since_ms.reset();
}

void BecomeClient(AutoSocket& socket, plat::Socket client) {
    StartConnection(socket, client);
    socket.client_socket = client;
    socket.connection_kind.store(VT_WIN32_SOCKET_KIND_CLIENT);
    socket.can_receive.store(true);
    socket.can_send.store(true);
    socket.state.store(State::kConnectedAsClient);
}

// Listens on the socket's own address and port: kListening in state 6. kAddressTaken in state 5:
// another socket listens there now (a peer that lost its connection at the same moment may have
// got there first), so a connect is worth another try. kFailed in state 11. Caller holds the slot
// lock.
ListenResult BecomeServer(AutoSocket& socket) {
    const plat::Socket listener = plat::TcpOpen();
    const SocketStatus status = listener == plat::kNoSocket
                                    ? SocketStatus::kError
                                    : plat::TcpListen(listener, socket.address, socket.port);
    if (status != SocketStatus::kDone) {
        plat::TcpClose(listener);
        const bool taken = status == SocketStatus::kAddressInUse;
        socket.state.store(taken ? State::kClientConnectFailed : State::kSocketError);
        return taken ? ListenResult::kAddressTaken : ListenResult::kFailed;
    }
    socket.listen_socket = listener;
    socket.connection_kind.store(VT_WIN32_SOCKET_KIND_NONE);
    socket.state.store(State::kListening);
    return ListenResult::kListening;
}

// Starts a connect as a client; never waits. kConnected: state 4. kPending: state 3, the socket in
// *pending. kFailed: state 5. kError: state 11. Caller holds the slot lock.
ConnectStart StartConnect(AutoSocket& socket, plat::Socket* pending) {
    socket.state.store(State::kConnectStarted);
    const plat::Socket client = plat::TcpOpen();
    if (client == plat::kNoSocket) {
        socket.state.store(State::kSocketError);
        return ConnectStart::kError;
    }
    switch (plat::TcpConnect(client, socket.address, socket.port)) {
        case SocketStatus::kDone:
            BecomeClient(socket, client);
            return ConnectStart::kConnected;
        case SocketStatus::kInProgress:
            socket.state.store(State::kConnectPending);
            *pending = client;
            return ConnectStart::kPending;
        default:
            plat::TcpClose(client);
            socket.state.store(State::kClientConnectFailed);
            return ConnectStart::kFailed;
    }
}

// Connects a socket being created as a client, else makes it listen; when the port is taken by
// another listener meanwhile, the two steps are tried again, kSetUpRounds times in all. Returns
// the state reached.
State ConnectForCreate(Slot& slot) {
    for (int round = 1;; ++round) {
        const State reached = ConnectOrListen(slot, round == kSetUpRounds);
        if (reached != State::kClientConnectFailed) {
            return reached;
        }
    }
}

// One round of ConnectForCreate. A connect in progress is waited for in 50 ms steps without the
// slot lock, so other callers and the state thread go on meanwhile. Returns the state reached; 5
// when the round is to be repeated.
State ConnectOrListen(Slot& slot, bool last_round) {
    plat::Socket pending = plat::kNoSocket;
    ConnectStart start = ConnectStart::kError;
    std::uint32_t generation = 0;
    {
        plat::CriticalSectionGuard guard(slot.lock);
        generation = slot.generation;
        start = StartConnect(slot.socket, &pending);
    }
    SocketStatus outcome = SocketStatus::kError;
    if (start == ConnectStart::kPending) {
        do {
            outcome = plat::TcpConnectOutcome(pending, kConnectLookMs);
        } while (outcome == SocketStatus::kWouldBlock);
    }
    plat::CriticalSectionGuard guard(slot.lock);
    if (!slot.used.load() || slot.generation != generation) {
        plat::TcpClose(pending);  // disposed meanwhile
        return State::kSocketError;
    }
    AutoSocket& socket = slot.socket;
    if (start == ConnectStart::kPending) {
        if (outcome == SocketStatus::kDone) {
            BecomeClient(socket, pending);
            return State::kConnectedAsClient;
        }
        plat::TcpClose(pending);
        socket.state.store(State::kClientConnectFailed);
        start = ConnectStart::kFailed;
    }
    if (start == ConnectStart::kFailed && BecomeServer(socket) == ListenResult::kAddressTaken &&
        last_round) {
        socket.state.store(State::kSocketError);
    }
    return socket.state.load();
}

// Shuts a socket down both ways (no connection, or a reset one, is accepted), closes it and
// forgets it. False when the shutdown or the close failed.
bool ShutAndClose(plat::Socket& socket) {
    if (socket == plat::kNoSocket) {
        return true;
    }
    const SocketStatus shut = plat::TcpShutdown(socket);
    const bool closed = plat::TcpClose(socket);
    socket = plat::kNoSocket;
    return closed && shut != SocketStatus::kError;
}

// Ends the connection: state 10 (also without a connection), false in state 11. Caller holds the
// slot lock.
bool Disconnect(AutoSocket& socket) {
    socket.state.store(State::kDisconnecting);
    socket.can_receive.store(false);
    socket.can_send.store(false);
    const std::uint32_t kind = socket.connection_kind.exchange(VT_WIN32_SOCKET_KIND_NONE);
    bool done = true;
    if (kind == VT_WIN32_SOCKET_KIND_CLIENT) {
        done = ShutAndClose(socket.client_socket);
    } else if (kind == VT_WIN32_SOCKET_KIND_SERVER) {
        done = ShutAndClose(socket.accepted_socket);
    }
    socket.state.store(done ? State::kDisconnected : State::kSocketError);
    return done;
}

// Disconnects and closes every socket of the record, a connect in progress too: state 1, false
// in state 11. Caller holds the slot lock.
bool CloseAll(AutoSocket& socket) {
    bool done = Disconnect(socket);
    socket.state.store(State::kBeingClosed);
    done = ShutAndClose(socket.client_socket) && done;
    done = ShutAndClose(socket.accepted_socket) && done;
    done = ShutAndClose(socket.listen_socket) && done;
    socket.state.store(done ? State::kClosed : State::kSocketError);
    return done;
}

plat::Socket ActiveSocket(const AutoSocket& socket) {
    switch (socket.connection_kind.load()) {
        case VT_WIN32_SOCKET_KIND_CLIENT:
            return socket.client_socket;
        case VT_WIN32_SOCKET_KIND_SERVER:
            return socket.accepted_socket;
        default:
            return plat::kNoSocket;
    }
}

// Sends in chunks of VT_WIN32_SOCKET_MESSAGE_SIZE on the connected socket; a chunk that finds no
// room is retried every 5 ms for up to a second. When no byte has gone out for the stall limit,
// counted across sends, the connection is ended (state 10: the state thread reconnects) and the
// send reports it as gone. Runs outside the run token (a blocking call for a task), so plain
// sleeps. Caller holds the slot lock.
SendEnd SendAll(AutoSocket& socket, const std::uint8_t* bytes, std::uint32_t count,
                std::uint32_t* sent) {
    const plat::Socket active = ActiveSocket(socket);
    const std::uint64_t stall_limit_ms = g_module.send_stall_limit_ms.load();
    std::uint32_t offset = 0;
    // The chunk's first wait for room: the second counts on the clock, not in sleeps, which take
    // far longer than asked on a loaded machine.
    std::optional<std::uint64_t> waiting_since_ms;
    while (offset < count) {
        const std::uint32_t chunk = std::min(count - offset, VT_WIN32_SOCKET_MESSAGE_SIZE);
        std::size_t went = 0;
        switch (plat::TcpSend(active, bytes + offset, chunk, &went)) {
            case SocketStatus::kDone:
                offset += static_cast<std::uint32_t>(went);
                *sent = offset;
                waiting_since_ms.reset();
                socket.stalled_since_ms.reset();
                break;
            case SocketStatus::kWouldBlock: {
                const std::uint64_t now_ms = plat::MonotonicMs();
                if (!socket.stalled_since_ms) {
                    socket.stalled_since_ms = now_ms;
                }
                if (!waiting_since_ms) {
                    waiting_since_ms = now_ms;
                }
                if (now_ms - *socket.stalled_since_ms >= stall_limit_ms) {
                    return Disconnect(socket)
                               ? SendEnd{VT_WIN32_SOCKET_RESULT_NOT_CONNECTED, StallDrop::kDropped}
                               : SendEnd{VT_WIN32_SOCKET_RESULT_SOCKET_ERROR,
                                         StallDrop::kCloseFailed};
                }
                plat::SleepMs(kSendRetryMs);
                if (plat::MonotonicMs() - *waiting_since_ms > kSendGiveUpMs) {
                    return {VT_WIN32_SOCKET_RESULT_SOCKET_ERROR, StallDrop::kNone};
                }
                break;
            }
            case SocketStatus::kReset:
            case SocketStatus::kNotConnected:
                return {VT_WIN32_SOCKET_RESULT_NOT_CONNECTED, StallDrop::kNone};
            default:
                return {VT_WIN32_SOCKET_RESULT_SOCKET_ERROR, StallDrop::kNone};
        }
    }
    return {VT_WIN32_SOCKET_RESULT_DONE, StallDrop::kNone};
}

// True when a received byte waits on the connection. Caller holds the slot lock.
bool DataWaiting(const AutoSocket& socket) {
    if (!socket.can_receive.load()) {
        return false;
    }
    std::uint8_t byte = 0;
    std::size_t received = 0;
    return plat::TcpPeek(ActiveSocket(socket), &byte, 1, &received) == SocketStatus::kDone &&
           received == 1;
}

// True when the peer has closed the connection or it failed; data still waiting keeps it open
// until it has been read. Caller holds the slot lock.
bool ConnectionHasGone(plat::Socket socket) {
    std::uint8_t byte = 0;
    std::size_t received = 0;
    const SocketStatus status = plat::TcpPeek(socket, &byte, 1, &received);
    return status == SocketStatus::kDone ? received == 0 : status != SocketStatus::kWouldBlock;
}

// Removes waiting bytes up to the next zero byte. Caller holds the slot lock.
void DiscardUpToZeroByte(AutoSocket& socket) {
    std::uint8_t chunk[kSynchronizeChunk];
    for (;;) {
        if (!socket.can_receive.load()) {
            return;
        }
        const plat::Socket active = ActiveSocket(socket);
        std::size_t waiting = 0;
        if (plat::TcpPeek(active, chunk, sizeof chunk, &waiting) != SocketStatus::kDone ||
            waiting == 0) {
            return;
        }
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(chunk, 0, waiting));
        const std::size_t discard =
            zero != nullptr ? static_cast<std::size_t>(zero - chunk) : waiting;
        std::size_t removed = 0;
        if (discard > 0) {
            plat::TcpReceive(active, chunk, discard, &removed);
        }
        if (zero != nullptr || removed == 0) {
            return;
        }
    }
}

// After a failed connect of the state thread: listen, or, when another socket listens there now,
// connect again at the next pass. Caller holds the slot lock.
void ListenOrRetry(AutoSocket& socket, PassOutcome& outcome) {
    switch (BecomeServer(socket)) {
        case ListenResult::kListening:
            return;
        case ListenResult::kAddressTaken:
            socket.state.store(State::kDisconnected);
            return;
        case ListenResult::kFailed:
            outcome.fatal = "socket can neither connect nor listen";
            return;
    }
}

// Resolves a connect that the state thread started. Caller holds the slot lock.
void CompletePendingConnect(AutoSocket& socket, PassOutcome& outcome) {
    const SocketStatus status = plat::TcpConnectOutcome(socket.client_socket, 0);
    if (status == SocketStatus::kWouldBlock) {
        return;
    }
    const plat::Socket client = socket.client_socket;
    socket.client_socket = plat::kNoSocket;
    if (status == SocketStatus::kDone) {
        BecomeClient(socket, client);
        outcome.Add(VT_WIN32_SOCKET_EVENT_CONNECTED);
        return;
    }
    if (!plat::TcpClose(client)) {
        socket.state.store(State::kSocketError);
        outcome.fatal = "client socket could not be closed";
        return;
    }
    socket.state.store(State::kClientConnectFailed);
    ListenOrRetry(socket, outcome);
}

// Takes a waiting peer of a listening socket. Caller holds the slot lock.
void TakePeer(AutoSocket& socket, PassOutcome& outcome) {
    plat::Socket accepted = plat::kNoSocket;
    socket.state.store(State::kAccepting);
    switch (plat::TcpAccept(socket.listen_socket, &accepted)) {
        case SocketStatus::kDone:
            StartConnection(socket, accepted);
            socket.accepted_socket = accepted;
            socket.connection_kind.store(VT_WIN32_SOCKET_KIND_SERVER);
            socket.can_receive.store(true);
            socket.can_send.store(true);
            socket.state.store(State::kConnectedAsServer);
            outcome.Add(VT_WIN32_SOCKET_EVENT_CONNECTED);
            return;
        case SocketStatus::kWouldBlock:
            socket.state.store(State::kListening);
            return;
        default:
            socket.state.store(State::kSocketError);
            outcome.fatal = "peer could not be accepted";
            return;
    }
}

void NoticeClose(AutoSocket& socket, PassOutcome& outcome) {
    if (Disconnect(socket)) {
        outcome.Add(VT_WIN32_SOCKET_EVENT_DISCONNECTED);
    } else {
        outcome.fatal = "connection could not be closed";
    }
}

// Closes everything and connects again, without waiting: a connect in progress is completed by a
// later pass. Caller holds the slot lock.
void Reconnect(AutoSocket& socket, PassOutcome& outcome) {
    if (!CloseAll(socket)) {
        outcome.fatal = "socket could not be closed for a reconnect";
        return;
    }
    plat::Socket pending = plat::kNoSocket;
    switch (StartConnect(socket, &pending)) {
        case ConnectStart::kConnected:
            outcome.Add(VT_WIN32_SOCKET_EVENT_CONNECTED);
            return;
        case ConnectStart::kPending:
            socket.client_socket = pending;
            return;
        case ConnectStart::kFailed:
            ListenOrRetry(socket, outcome);
            return;
        case ConnectStart::kError:
            outcome.fatal = "socket could not be opened for a reconnect";
            return;
    }
}

// Steps 1-5 of a pass over one socket. Caller holds the slot lock.
PassOutcome LookAtConnection(AutoSocket& socket) {
    PassOutcome outcome;
    if (socket.client_socket != plat::kNoSocket) {
        if (socket.state.load() == State::kConnectPending) {
            CompletePendingConnect(socket, outcome);
        } else if (socket.connection_kind.load() == VT_WIN32_SOCKET_KIND_CLIENT &&
                   ConnectionHasGone(socket.client_socket)) {
            NoticeClose(socket, outcome);
        }
    }
    if (outcome.fatal == nullptr && socket.listen_socket != plat::kNoSocket &&
        socket.state.load() == State::kListening) {
        TakePeer(socket, outcome);
    }
    if (outcome.fatal == nullptr && socket.accepted_socket != plat::kNoSocket &&
        ConnectionHasGone(socket.accepted_socket)) {
        NoticeClose(socket, outcome);
    }
    if (outcome.fatal == nullptr && socket.state.load() == State::kDisconnected) {
        Reconnect(socket, outcome);
    }
    return outcome;
}

// What the state thread waits for until its next pass: descriptors, and whether the pass is due
// after a period in any case.
struct PassWatch {
    std::vector<plat::SocketWatch> sockets;
    bool timed = false;
};

// Adds what may move the socket on to watch: the end of a connect in progress, a peer at a
// listening socket, data or a close on a connection. A reconnect due, and bytes that wait (reported
// again at every pass until read), make the next pass come after one period. Caller holds the slot
// lock.
void AddWatch(const AutoSocket& socket, bool data_waiting, PassWatch& watch) {
    const State state = socket.state.load();
    if (state == State::kDisconnected || data_waiting) {
        watch.timed = true;
    }
    if (state == State::kConnectPending && socket.client_socket != plat::kNoSocket) {
        watch.sockets.push_back(
            {.socket = socket.client_socket, .for_write = true, .ready = false});
    }
    if (state == State::kListening && socket.listen_socket != plat::kNoSocket) {
        watch.sockets.push_back(
            {.socket = socket.listen_socket, .for_write = false, .ready = false});
    }
    const plat::Socket active = ActiveSocket(socket);
    if (active != plat::kNoSocket && !data_waiting) {
        watch.sockets.push_back({.socket = active, .for_write = false, .ready = false});
    }
}

// One pass over one socket; events are reported with no lock held.
void PassOverSocket(std::uint32_t handle, PassWatch& watch) {
    Slot& slot = g_module.slots[handle - 1];
    if (!slot.used.load()) {
        return;
    }
    PassOutcome outcome;
    std::uint32_t generation = 0;
    {
        plat::CriticalSectionGuard guard(slot.lock);
        if (!slot.used.load()) {
            return;
        }
        generation = slot.generation;
        outcome = LookAtConnection(slot.socket);
    }
    if (outcome.fatal != nullptr) {
        Fatal(outcome.fatal);
    }
    for (std::size_t i = 0; i < outcome.event_count; ++i) {
        Report(handle, outcome.events[i]);
    }
    bool data_waiting = false;
    {
        plat::CriticalSectionGuard guard(slot.lock);
        // A slot set up or disposed meanwhile has woken the thread for another pass.
        if (!slot.used.load() || slot.generation != generation) {
            return;
        }
        data_waiting = DataWaiting(slot.socket);
        AddWatch(slot.socket, data_waiting, watch);
    }
    if (data_waiting) {
        Report(handle, VT_WIN32_SOCKET_EVENT_DATA_WAITING);
    }
}

// Sleeps until a watched descriptor is ready, the thread is woken, or (timed) one period has
// passed. False once the module stops.
bool WaitForNextPass(PassWatch& watch, std::uint64_t last_pass_ms) {
    if (g_module.stop.IsSet()) {
        return false;
    }
    // Without a wake-up object (the system gave none) the thread passes every period as before.
    const bool timed = watch.timed || !g_module.wakeup.IsValid();
    g_module.resting.store(!timed);
    plat::WaitForSockets(watch.sockets.data(), watch.sockets.size(), g_module.wakeup,
                         timed ? static_cast<int>(kPassPeriodMs) : -1);
    const std::uint64_t since_ms = plat::MonotonicMs() - last_pass_ms;
    if (since_ms < kMinPassGapMs) {
        g_module.stop.Wait(static_cast<std::int64_t>(kMinPassGapMs - since_ms));
    }
    return !g_module.stop.IsSet();
}

// Passes over every socket when something may have moved on: a watched descriptor, a socket set
// up, disposed or dropped elsewhere, or a period while a reconnect is due, bytes wait or the port
// is not ready yet. With every socket connected or listening and quiet, it sleeps.
void StateThreadMain(void* /*argument*/) {
    PassWatch watch;
    watch.timed = true;  // the first pass comes one period after the start
    std::uint64_t last_pass_ms = plat::MonotonicMs();
    while (WaitForNextPass(watch, last_pass_ms)) {
        last_pass_ms = plat::MonotonicMs();
        g_module.resting.store(false);
        g_module.passes.fetch_add(1);
        watch.sockets.clear();
        watch.timed = false;
        for (std::uint32_t handle = 1; handle <= VT_WIN32_SOCKET_SLOTS; ++handle) {
            if (!VT_WIN32_SYSTEM_IsReady() || g_module.stop.IsSet()) {
                watch.timed = true;  // the port is not ready: look again after a period
                break;
            }
            PassOverSocket(handle, watch);
        }
    }
}

void WakeStateThread() {
    g_module.resting.store(false);
    g_module.wakeup.Signal();
}

// Calls the socket's callback, read under the record lock, with no lock held.
void Report(std::uint32_t handle, std::uint32_t event) {
    Slot& slot = g_module.slots[handle - 1];
    VtAutoSocketEventCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(slot.callback_lock);
        callback = slot.callback;
    }
    if (callback != nullptr) {
        callback(handle, event);
    }
}

void Trace(const char* prefix, const void* bytes, std::uint32_t count) {
    if (!g_module.trace.load() || count == 0) {
        return;
    }
    std::string line(prefix);
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (data[i] >= 32 && data[i] <= 126) {
            line += static_cast<char>(data[i]);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", data[i]);
            line += hex;
        }
    }
    line += "\r\n";
    vantor::StdoutLock lock;
    VT_WIN32_STDOUT_PutString(line.c_str());
}

}  // namespace
