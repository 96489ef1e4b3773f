#include "vt_win32_vt2ui.h"

#include "vt_win32_exit.h"

namespace {

constexpr vantor::Vt2UiTransport kAutoSocket{
    .is_connected = nullptr,
    .has_data = nullptr,
    .send = nullptr,
    .receive = nullptr,
    .synchronize = nullptr,
};

}  // namespace

namespace vantor {

const Vt2UiTransport& AutoSocketTransport() {
    return kAutoSocket;
}

std::uint32_t CreateVt2UiSocket(const char*, std::uint16_t) {
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

void DisposeVt2UiSocket(std::uint32_t) {}

}  // namespace vantor

bool VT_WIN32_VT2UI_IsConnected(std::uint32_t) {
    return false;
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
