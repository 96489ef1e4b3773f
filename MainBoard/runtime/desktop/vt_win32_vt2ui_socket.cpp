/*
 * Adapts the auto socket to the link's stream back end. Each function in the unnamed namespace
 * forwards one Vt2UiTransport operation to the matching auto socket call, and kAutoSocket gathers
 * them into the single table that AutoSocketTransport hands out. The C entry points at the end run
 * the generic packet send and receive over that same table. The socket itself is created and
 * disposed here under the fixed name "VT2UI".
 */
#include "vt_win32_socket.h"
#include "vt_win32_vt2ui.h"

namespace {

constexpr char kSocketName[] = "VT2UI";

bool IsConnected(std::uint32_t handle) {
    return VT_WIN32_SOCKET_AUTO_GetState(handle) == VT_WIN32_SOCKET_CONNECTED;
}

bool HasData(std::uint32_t handle) {
    return VT_WIN32_SOCKET_AUTO_HasDataAvailable(handle);
}

std::uint32_t Send(std::uint32_t handle, const std::uint8_t* bytes, std::uint32_t count,
                   std::uint32_t* sent) {
    return VT_WIN32_SOCKET_AUTO_SendData(handle, bytes, count, sent);
}

std::uint32_t Receive(std::uint32_t handle, std::uint8_t* buffer, std::uint32_t size,
                      std::uint32_t* count) {
    return VT_WIN32_SOCKET_AUTO_ReceiveData(handle, buffer, size, count);
}

void Synchronize(std::uint32_t handle) {
    VT_WIN32_SOCKET_AUTO_SynchronizeReceiver(handle);
}

bool InstallEvents(std::uint32_t handle, void (*callback)(std::uint32_t, std::uint32_t)) {
    return VT_WIN32_SOCKET_AUTO_InstallEventCallback(handle, callback);
}

// The auto socket's results and events are the stream results and events of the link.
static_assert(VT_WIN32_SOCKET_EVENT_CONNECTED == vantor::kStreamEventConnected &&
              VT_WIN32_SOCKET_EVENT_DISCONNECTED == vantor::kStreamEventDisconnected &&
              VT_WIN32_SOCKET_EVENT_DATA_WAITING == vantor::kStreamEventDataWaiting);
// The forwarders pass the auto socket's results and events through unchanged, so their numbers
// must equal the kStream constants; a change on either side stops the build here.
static_assert(VT_WIN32_SOCKET_RESULT_DONE == vantor::kStreamDone &&
              VT_WIN32_SOCKET_RESULT_NOT_CONNECTED == vantor::kStreamNotConnected &&
              VT_WIN32_SOCKET_RESULT_SOCKET_ERROR == vantor::kStreamError);

// Every operation is filled, so none of them falls back to counting as "not connected" on this
// back end.
constexpr vantor::Vt2UiTransport kAutoSocket{
    .is_connected = IsConnected,
    .has_data = HasData,
    .send = Send,
    .receive = Receive,
    .synchronize = Synchronize,
    .install_events = InstallEvents,
};

}  // namespace

namespace vantor {

const Vt2UiTransport& AutoSocketTransport() {
    return kAutoSocket;
}

std::uint32_t CreateVt2UiSocket(const char* address, std::uint16_t port) {
    const VtAutoSocketSettings settings{.address = address, .port = port};
    // Stays 0 unless the create stores a handle; DisposeVt2UiSocket treats 0 as nothing to
    // dispose.
    std::uint32_t handle = 0;
    VT_WIN32_SOCKET_AUTO_Create(&handle, kSocketName, &settings);  // failures end the process
    return handle;
}

void DisposeVt2UiSocket(std::uint32_t handle) {
    // A handle of 0, as CreateVt2UiSocket starts with, disposes nothing.
    if (handle != 0) {
        VT_WIN32_SOCKET_AUTO_Dispose(handle);
    }
}

}  // namespace vantor

// Reads only the socket state; the packet codec is not involved.
bool VT_WIN32_VT2UI_IsConnected(std::uint32_t socket) {
    return IsConnected(socket);
}

std::uint32_t VT_WIN32_VT2UI_SendPacket(std::uint32_t socket, std::uint32_t type,
                                        std::uint32_t length, const void* payload) {
    return vantor::SendVt2UiPacket(kAutoSocket, socket, type, length, payload);
}

std::uint32_t VT_WIN32_VT2UI_ReceivePacket(std::uint32_t socket, std::uint32_t* type,
                                           std::uint32_t* length, std::uint8_t* buffer,
                                           std::size_t size) {
    return vantor::ReceiveVt2UiPacket(kAutoSocket, socket, type, length, buffer, size);
}
