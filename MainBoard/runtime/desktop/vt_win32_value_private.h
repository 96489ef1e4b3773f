// Inside the simulation-value module: the link's passes, command handling and end point, seen by
// the module's files and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vt_win32_vt2ui.h"

namespace vantor {

// Where the link's auto socket connects or listens.
struct Vt2UiEndpoint {
    char address[16];  // dotted IPv4, at most 15 characters (longer texts are cut, as the socket
                       // does)
    std::uint16_t port;
    bool loopback;  // the address lies in 127.0.0.0/8
};

// The end point from the command line: address (none: "127.0.0.1") and port (has_port false:
// 44000 plus the instance number, 16-bit). Pure.
Vt2UiEndpoint ChooseVt2UiEndpoint(const char* address, bool has_port, std::uint16_t port,
                                  std::size_t instance);
// True for a dotted IPv4 address of four decimal numbers 0..255 whose first is 127. Pure.
bool IsLoopbackAddress(const char* address);

}  // namespace vantor

// Test back door: until called again, VT_WIN32_InitializeModule runs the link on transport/handle
// instead of creating the auto socket (none: the auto socket again), and starts the three threads
// only when start_threads is true, so that a test can drive the passes itself. Start-up thread,
// while the module is down.
void VT_WIN32_UseLinkTransport_i(const vantor::Vt2UiTransport* transport, std::uint32_t handle,
                                 bool start_threads);

// One writer pass: sends the changed linked values in table order, clearing changed on every
// record visited. Returns 0, or the result of the first failing send, which ends the pass (the
// value whose send failed and all after it keep their changed flags). Any thread but the reader.
std::uint32_t VT_WIN32_SendChangedValues_i();
// One reader pass: while the port is ready, the link connected and a byte waits, receives packets
// and applies each one received whole. Returns the result of the last receive.
std::uint32_t VT_WIN32_ReceiveCommands_i();
// Applies one front-end command (payload of length bytes; unknown types and payloads that do not
// parse into all fields are ignored). Any thread outside interrupt context.
void VT_WIN32_ApplyCommand_i(std::uint32_t type, const std::uint8_t* payload, std::uint32_t length);
// Marks every record and element changed (the resend-all command).
void VT_WIN32_MarkAllChanged_i();
// How often the link's writer (writer true) or reader thread has woken to look at the link since
// the program started. Any thread.
std::uint32_t VT_WIN32_GetLinkWakeups_i(bool writer);
