// Fuzz entry of the front-end link's receive side: the 10-byte packet header, then the command the
// packet carries applied to the simulation values (the payload text read as scanf reads it).
// Input: the bytes of one packet as they arrive on the link.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vt_main.h"
#include "vt_win32_system.h"
#include "vt_win32_system_private.h"
#include "vt_win32_value.h"
#include "vt_win32_value_private.h"
#include "vt_win32_vt2ui.h"

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kPayloadBuffer = 4096;

// The link runs on a stream that is never connected: nothing is sent, no thread is started.
const vantor::Vt2UiTransport kNoLink{};
const vantor::EnvironmentModule kValuesOnly[] = {
    {.name = "simulation values",
     .initialize = VT_WIN32_InitializeModule,
     .finalize = VT_WIN32_FinalizeModule,
     .decides_result = true},
};

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

bool ValuesUp() {
    VT_WIN32_UseLinkTransport_i(&kNoLink, 1, false);
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kValuesOnly, 1);
    VT_WIN32_SYSTEM_InitializeModule();
    return VT_WIN32_SYSTEM_InitializeEnvironment();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool up = ValuesUp();
    Require(up);
    vantor::Vt2UiPacketHeader header{};
    const std::uint32_t decoded = vantor::DecodeVt2UiHeader(data, size, kPayloadBuffer, &header);
    if (decoded != 0) {
        Require(decoded == 1 || decoded == 2);
        return 0;
    }
    Require(header.length < kPayloadBuffer);
    if (size - kHeaderSize < header.length) {
        return 0;  // the payload did not arrive whole
    }
    // The receive side hands the payload on with its terminating zero.
    auto payload = std::make_unique<std::uint8_t[]>(header.length + 1);
    std::memcpy(payload.get(), data + kHeaderSize, header.length);
    payload[header.length] = 0;
    VT_WIN32_ApplyCommand_i(header.type, payload.get(), header.length);
    VT_MAIN_Restart(0);  // a reset command only asks for the restart
    return 0;
}
