// The serial devices' back-end interface, seen by the serial-device module, the back ends and the
// tests.
#pragma once

#include <cstdint>

#include "vt_win32_serdev.h"

namespace vantor {

// The operations of one back end, chosen by kind when a device is created; every handle argument
// is the back end's own handle (a COM-port or auto-socket handle, never 0). The device module runs
// the set-up steps in this order: create_or_recreate, store the handle, install_event_callback
// with event_adapter, open; when open fails: uninstall_event_callback, dispose. An operation left
// empty gives the device's "not supported" result (vt_win32_serdev.h); an empty open means there
// is nothing to open, an empty create_or_recreate that the kind cannot be set up.
struct SerialBackEnd {
    const char* name;
    // The device module's adapter for this kind's events (see below).
    void (*event_adapter)(std::uint32_t backend, std::uint32_t event);
    // Creates the back end (existing 0) or sets up the one behind existing again, for serial
    // device name with the settings of its kind. True with the back end's handle in *backend;
    // false when it could not be set up (nothing of it is left then).
    bool (*create_or_recreate)(std::uint32_t* backend, const char* name,
                               const VtAutoSocketSettings* socket_settings,
                               const VtComSettings* com_settings, std::uint32_t existing);
    void (*install_event_callback)(std::uint32_t backend,
                                   void (*callback)(std::uint32_t backend, std::uint32_t event));
    void (*uninstall_event_callback)(std::uint32_t backend);
    bool (*open)(std::uint32_t backend);
    void (*dispose)(std::uint32_t backend);
    bool (*send)(std::uint32_t backend, const void* bytes, std::uint32_t count);
    bool (*tx_is_ongoing)(std::uint32_t backend);
    bool (*wait_while_tx_is_ongoing)(std::uint32_t backend);
    bool (*rx_data_is_available)(std::uint32_t backend);
    // Received bytes: a COM port gives its own buffer; a socket receives at most size bytes into
    // buffer (the device's) and gives it. *count gets the number. None when nothing could be
    // read.
    const std::uint8_t* (*begin_rx_data_read)(std::uint32_t backend, std::uint8_t* buffer,
                                              std::uint32_t size, std::uint32_t* count);
    bool (*end_rx_data_read)(std::uint32_t backend);
    // VT_WIN32_SERDEV_CONNECTED or VT_WIN32_SERDEV_NOT_CONNECTED.
    std::uint32_t (*get_state)(std::uint32_t backend);
};

// Event adapters: find the serial device whose back end of that kind has the reporting handle,
// map the event (COM-port events 0-3 to 1-4; socket events 1-4 as they are) and call the device's
// callback, read under its record lock, with the device's handle and no lock held. Events without
// a mapping, and handles that no device uses, are dropped. Any thread (the back end's).
void SerdevComEventAdapter(std::uint32_t com_handle, std::uint32_t com_event);
void SerdevSocketEventAdapter(std::uint32_t socket_handle, std::uint32_t socket_event);

// The serial-device event for a COM-port event, or 0 for one that is not passed on. Pure.
std::uint32_t SerdevEventOfComEvent(std::uint32_t com_event);

}  // namespace vantor

// Test back door: devices of kind 1 created from now on use back_end (none: the built-in COM-port
// back end). back_end must outlive its use. Start-up thread, while no COM device exists.
void VT_WIN32_SERDEV_SetComBackEnd_i(const vantor::SerialBackEnd* back_end);
