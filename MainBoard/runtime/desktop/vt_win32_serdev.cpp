/*
 * Routes each serial device of a fixed slot table to one of two back ends, a COM port or an auto
 * socket, through a const table of operations per back end. Create and recreate pick the back end
 * by kind, store its handle in the field for that kind, install the module's event adapter, then
 * open it where the back end has an open step. Public calls go through CallBackEnd, which checks
 * the slot and gives a fixed result when the back end or the operation is absent. Back-end events
 * come in through two adapters that map them, find the owning slot by back-end handle and kind,
 * and call the device's callback outside any lock.
 */
#include "vt_win32_serdev.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>

#include "vt_win32_exit.h"
#include "vt_win32_serdev_private.h"
#include "vt_win32_socket.h"
#include "vt_win32_stdio.h"

namespace {

using vantor::SerialBackEnd;

// COM-port events and what the devices make of them (0: not passed on).
struct ComEventRow {
    std::uint32_t com_event;
    std::uint32_t device_event;
};
// Indexed directly by COM event number in SerdevEventOfComEvent, which is why the order is checked
// at compile time below.
constexpr ComEventRow kComEvents[] = {
    {.com_event = 0, .device_event = VT_WIN32_SERDEV_EVENT_CONNECTED},      // opened
    {.com_event = 1, .device_event = VT_WIN32_SERDEV_EVENT_DISCONNECTED},   // closed
    {.com_event = 2, .device_event = VT_WIN32_SERDEV_EVENT_SEND_FINISHED},  // send finished
    {.com_event = 3, .device_event = VT_WIN32_SERDEV_EVENT_DATA_RECEIVED},  // data received
    {.com_event = 4, .device_event = 0},                                    // ring indicator on
    {.com_event = 5, .device_event = 0},                                    // carrier detected
    {.com_event = 6, .device_event = 0},                                    // carrier lost
};
static_assert(std::size(kComEvents) == 7);

// Checks that row i holds COM event i. A reordered or skipped row fails the static_assert instead
// of silently sending events to the wrong device event.
constexpr bool ComEventsAreInOrder() {
    for (std::uint32_t i = 0; i < std::size(kComEvents); ++i) {
        if (kComEvents[i].com_event != i) {
            return false;
        }
    }
    return true;
}
static_assert(ComEventsAreInOrder());

// VtSerialDevice. The device lives in its slot for the life of the process, so a caller that races
// a dispose finds an empty slot, never freed memory.
struct Device {
    // Set by Allocate under g_allocation and cleared last by Forget. Every public call checks it
    // through UsedDeviceOf, and FindDevice skips slots without it.
    std::atomic<bool> used{false};
    // Chooses which of com_handle and socket_handle is live, so it must be stored before
    // SetBackEndHandle or BackEndHandleOf are used for a new back end.
    std::atomic<std::uint32_t> kind{VT_WIN32_SERDEV_KIND_SOCKET};
    // nullptr for an empty slot. Points at one of the const back-end tables, or at the table set
    // through VT_WIN32_SERDEV_SetComBackEnd_i.
    std::atomic<const SerialBackEnd*> back_end{nullptr};
    std::atomic<std::uint32_t> com_handle{0};        // kind 1
    std::atomic<std::uint32_t> socket_handle{0};     // other kinds
    std::mutex callback_lock;                        // the record lock
    VtSerialDeviceEventCallback callback = nullptr;  // guarded by callback_lock
    // Written by BeginRxDataRead; one reader at a time.
    std::array<std::uint8_t, VT_WIN32_SERDEV_RECEIVE_BUFFER_SIZE> receive_buffer{};
};

bool SocketCreateOrRecreate(std::uint32_t* backend, const char* name,
                            const VtAutoSocketSettings* socket_settings,
                            const VtComSettings* com_settings, std::uint32_t existing);
void SocketInstallEventCallback(std::uint32_t backend,
                                void (*callback)(std::uint32_t, std::uint32_t));
void SocketUninstallEventCallback(std::uint32_t backend);
void SocketDispose(std::uint32_t backend);
bool SocketSend(std::uint32_t backend, const void* bytes, std::uint32_t count);
const std::uint8_t* SocketBeginRxDataRead(std::uint32_t backend, std::uint8_t* buffer,
                                          std::uint32_t size, std::uint32_t* count);
bool SocketEndRxDataRead(std::uint32_t backend);
std::uint32_t SocketGetState(std::uint32_t backend);

// Socket back end: no open step, receives into the device's buffer, and ends a read without
// releasing anything.
constexpr SerialBackEnd kSocketBackEnd{
    .name = "auto socket",
    .event_adapter = vantor::SerdevSocketEventAdapter,
    .create_or_recreate = SocketCreateOrRecreate,
    .install_event_callback = SocketInstallEventCallback,
    .uninstall_event_callback = SocketUninstallEventCallback,
    .open = nullptr,  // connected by the create
    .dispose = SocketDispose,
    .send = SocketSend,
    .tx_is_ongoing = VT_WIN32_SOCKET_AUTO_TxIsOngoing,
    .wait_while_tx_is_ongoing = VT_WIN32_SOCKET_AUTO_WaitWhileTxIsOngoing,
    .rx_data_is_available = VT_WIN32_SOCKET_AUTO_HasDataAvailable,
    .begin_rx_data_read = SocketBeginRxDataRead,
    .end_rx_data_read = SocketEndRxDataRead,
    .get_state = SocketGetState,
};

bool ComCreateOrRecreate(std::uint32_t* backend, const char* name,
                         const VtAutoSocketSettings* socket_settings,
                         const VtComSettings* com_settings, std::uint32_t existing);
void ComInstallEventCallback(std::uint32_t backend, void (*callback)(std::uint32_t, std::uint32_t));
void ComUninstallEventCallback(std::uint32_t backend);
bool ComOpen(std::uint32_t backend);
void ComDispose(std::uint32_t backend);
bool ComSend(std::uint32_t backend, const void* bytes, std::uint32_t count);
const std::uint8_t* ComBeginRxDataRead(std::uint32_t backend, std::uint8_t* buffer,
                                       std::uint32_t size, std::uint32_t* count);
std::uint32_t ComGetState(std::uint32_t backend);

// COM back end: opened after creation, and hands out the port's own receive buffer.
constexpr SerialBackEnd kComPortBackEnd{
    .name = "COM port",
    .event_adapter = vantor::SerdevComEventAdapter,
    .create_or_recreate = ComCreateOrRecreate,
    .install_event_callback = ComInstallEventCallback,
    .uninstall_event_callback = ComUninstallEventCallback,
    .open = ComOpen,
    .dispose = ComDispose,
    .send = ComSend,
    .tx_is_ongoing = VT_WIN32_UART_TxIsOngoing,
    .wait_while_tx_is_ongoing = VT_WIN32_UART_WaitWhileTxIsOngoing,
    .rx_data_is_available = VT_WIN32_UART_HasDataAvailable,
    .begin_rx_data_read = ComBeginRxDataRead,
    .end_rx_data_read = VT_WIN32_UART_EndRxDataRead,
    .get_state = ComGetState,
};

std::array<Device, VT_WIN32_SERDEV_SLOTS> g_devices;
std::mutex g_allocation;  // serialises the search for an empty slot
// The back end taken by later COM creates. Devices already created keep the pointer they stored.
std::atomic<const SerialBackEnd*> g_com_back_end{&kComPortBackEnd};

[[noreturn]] void Fatal(const char* what);
Device& UsedDeviceOf(std::uint32_t handle);
std::uint32_t Allocate();
void Forget(Device& device);
void SetBackEndHandle(Device& device, std::uint32_t backend);
std::uint32_t BackEndHandleOf(const Device& device);
void DisposeBackEnd(Device& device);
std::uint32_t FindDevice(std::uint32_t backend, bool com);
void Notify(std::uint32_t handle, std::uint32_t event);

// Calls a back-end operation of the device behind handle, or gives not_supported when the device
// has no back end or the back end lacks the operation. Defined here, ahead of its users, as it is
// a template.
template <typename Result, typename... Args>
Result CallBackEnd(std::uint32_t handle, Result not_supported,
                   Result (*SerialBackEnd::*operation)(std::uint32_t, Args...),
                   std::type_identity_t<Args>... args) {
    // Ends the process for a bad handle before any back end is touched.
    const Device& device = UsedDeviceOf(handle);
    const SerialBackEnd* back_end = device.back_end.load();
    const std::uint32_t backend = BackEndHandleOf(device);
    // A device whose back end failed to recreate keeps its back_end pointer with handle 0, so it
    // lands here and gets not_supported.
    if (back_end == nullptr || backend == 0 || back_end->*operation == nullptr) {
        return not_supported;
    }
    return (back_end->*operation)(backend, args...);
}

}  // namespace

std::uint32_t VT_WIN32_SERDEV_InitializeModule() {
    for (Device& device : g_devices) {
        Forget(device);
    }
    return 0;
}

void VT_WIN32_SERDEV_FinalizeModule() {
    for (std::uint32_t handle = 1; handle <= VT_WIN32_SERDEV_SLOTS; ++handle) {
        if (g_devices[handle - 1].used.load()) {
            VT_WIN32_SERDEV_Dispose(handle);
        }
    }
}

bool VT_WIN32_SERDEV_Create(std::uint32_t* handle, std::uint32_t kind, const char* name,
                            const VtAutoSocketSettings* socket_settings,
                            const VtComSettings* com_settings) {
    return VT_WIN32_SERDEV_CreateOrRecreate(handle, kind, name, socket_settings, com_settings, 0);
}

bool VT_WIN32_SERDEV_CreateOrRecreate(std::uint32_t* handle, std::uint32_t kind, const char* name,
                                      const VtAutoSocketSettings* socket_settings,
                                      const VtComSettings* com_settings, std::uint32_t existing) {
    if (handle == nullptr) {
        Fatal("create without handle");
    }
    // Checked before the settings, so an empty slot behind existing ends the process even when the
    // call would otherwise just return false.
    if (existing != 0) {
        UsedDeviceOf(existing);
    }
    const bool com = kind == VT_WIN32_SERDEV_KIND_COM;
    if ((com && com_settings == nullptr) || (!com && socket_settings == nullptr)) {
        return false;  // nothing touched
    }
    const SerialBackEnd* back_end = com ? g_com_back_end.load() : &kSocketBackEnd;
    // A new device takes its slot here, already marked used. Every failure path below must Forget
    // it again.
    const std::uint32_t slot = existing != 0 ? existing : Allocate();
    Device& device = existing != 0 ? UsedDeviceOf(existing) : g_devices[slot - 1];
    // Runs while kind still holds the old value, so DisposeBackEnd reads the old back end's handle
    // field. Afterwards BackEndHandleOf gives 0 and the back end creates from scratch.
    if (device.back_end.load() != back_end) {
        DisposeBackEnd(device);  // another kind of back end: the old one goes
    }
    // Read before kind is replaced. For a recreate with the same back end this is the existing
    // handle passed as existing to the back end.
    std::uint32_t backend = BackEndHandleOf(device);  // 0 unless recreated
    device.kind.store(kind);
    device.back_end.store(back_end);
    // The back end gets backend both as output and as the handle to recreate; 0 means a fresh
    // create.
    if (back_end->create_or_recreate == nullptr ||
        !back_end->create_or_recreate(&backend, name, socket_settings, com_settings, backend)) {
        SetBackEndHandle(device, 0);  // nothing of the back end is left
        if (existing == 0) {
            Forget(device);
        }
        return false;
    }
    // The handle is stored before the adapter goes in, so that no first event is dropped.
    SetBackEndHandle(device, backend);
    if (back_end->install_event_callback != nullptr) {
        // Events from here on reach SerdevComEventAdapter or SerdevSocketEventAdapter, which find
        // this slot through the handle just stored.
        back_end->install_event_callback(backend, back_end->event_adapter);
    }
    // Only the COM back end has an open step. A failure closes what was created, adapter included,
    // so no later event can find the slot.
    if (back_end->open != nullptr && !back_end->open(backend)) {
        DisposeBackEnd(device);
        if (existing == 0) {
            Forget(device);
        }
        return false;
    }
    *handle = slot;
    return true;
}

void VT_WIN32_SERDEV_Dispose(std::uint32_t handle) {
    Device& device = UsedDeviceOf(handle);
    // Back end first, while the slot is still used, then the slot fields. Events arriving after
    // the uninstall find no slot.
    DisposeBackEnd(device);
    Forget(device);
}

bool VT_WIN32_SERDEV_InstallEventCallback(std::uint32_t handle,
                                          VtSerialDeviceEventCallback callback) {
    Device& device = UsedDeviceOf(handle);
    // Taken so that Notify on a back-end thread never reads a half-replaced callback.
    std::lock_guard<std::mutex> guard(device.callback_lock);
    device.callback = callback;
    return true;
}

bool VT_WIN32_SERDEV_UninstallEventCallback(std::uint32_t handle,
                                            VtSerialDeviceEventCallback /*callback*/) {
    Device& device = UsedDeviceOf(handle);
    std::lock_guard<std::mutex> guard(device.callback_lock);
    // The argument is ignored, so any installed callback is cleared.
    device.callback = nullptr;
    return true;
}

bool VT_WIN32_SERDEV_SendBuffer(std::uint32_t handle, const void* bytes, std::uint32_t count) {
    return CallBackEnd(handle, false, &SerialBackEnd::send, bytes, count);
}

bool VT_WIN32_SERDEV_TxIsOngoing(std::uint32_t handle) {
    return CallBackEnd(handle, false, &SerialBackEnd::tx_is_ongoing);
}

bool VT_WIN32_SERDEV_WaitWhileTxIsOngoing(std::uint32_t handle) {
    return CallBackEnd(handle, false, &SerialBackEnd::wait_while_tx_is_ongoing);
}

bool VT_WIN32_SERDEV_RxDataIsAvailable(std::uint32_t handle) {
    return CallBackEnd(handle, false, &SerialBackEnd::rx_data_is_available);
}

const std::uint8_t* VT_WIN32_SERDEV_BeginRxDataRead(std::uint32_t handle, std::uint32_t maximum,
                                                    std::uint32_t* count) {
    // Stays 0 when the back end lacks the operation, so *count is 0 then too.
    std::uint32_t received = 0;
    Device& device = UsedDeviceOf(handle);
    // Clamps to the device buffer: a maximum of 20000 asks the socket for 8192 bytes, a maximum of
    // 0 asks for 0.
    const std::uint32_t size = std::min(maximum, VT_WIN32_SERDEV_RECEIVE_BUFFER_SIZE);
    const std::uint8_t* bytes = CallBackEnd(handle, static_cast<const std::uint8_t*>(nullptr),
                                            &SerialBackEnd::begin_rx_data_read,
                                            device.receive_buffer.data(), size, &received);
    if (count != nullptr) {
        *count = bytes != nullptr ? received : 0;
    }
    return bytes;
}

bool VT_WIN32_SERDEV_EndRxDataRead(std::uint32_t handle) {
    return CallBackEnd(handle, false, &SerialBackEnd::end_rx_data_read);
}

std::uint32_t VT_WIN32_SERDEV_GetState(std::uint32_t handle) {
    return CallBackEnd(handle, VT_WIN32_SERDEV_NOT_CONNECTED, &SerialBackEnd::get_state);
}

void VT_WIN32_SERDEV_SetComBackEnd_i(const SerialBackEnd* back_end) {
    // nullptr restores the real COM port table.
    g_com_back_end.store(back_end != nullptr ? back_end : &kComPortBackEnd);
}

namespace vantor {

void SerdevComEventAdapter(std::uint32_t com_handle, std::uint32_t com_event) {
    const std::uint32_t event = SerdevEventOfComEvent(com_event);
    const std::uint32_t device = FindDevice(com_handle, true);
    // Ring and carrier events map to 0 and are dropped, as are COM handles that belong to no
    // device.
    if (event != 0 && device != 0) {
        Notify(device, event);
    }
}

void SerdevSocketEventAdapter(std::uint32_t socket_handle, std::uint32_t socket_event) {
    // Events outside the range the devices know are dropped before any slot search.
    if (socket_event < VT_WIN32_SOCKET_EVENT_CONNECTED ||
        socket_event > VT_WIN32_SOCKET_EVENT_DATA_WAITING) {
        return;
    }
    const std::uint32_t device = FindDevice(socket_handle, false);
    if (device != 0) {
        Notify(device, socket_event);  // socket events 1-4 are device events 1-4
    }
}

std::uint32_t SerdevEventOfComEvent(std::uint32_t com_event) {
    // Example: COM event 3 gives DATA_RECEIVED, 5 gives 0 (dropped), and 9 is past the table and
    // also gives 0.
    return com_event < std::size(kComEvents) ? kComEvents[com_event].device_event : 0;
}

}  // namespace vantor

namespace {

void Fatal(const char* what) {
    // The leading and trailing CR LF keep the message on its own line in the console output.
    const std::string line = std::string("\r\nVT_WIN32_SERDEV: ") + what + "\r\n";
    VT_WIN32_STDOUT_PutString(line.c_str());
    // VT_WIN32_Exit ends the process, so the callers carry on past Fatal only in the valid case.
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

Device& UsedDeviceOf(std::uint32_t handle) {
    // Handles are 1-based: handle 1 is g_devices[0], and 0 is never a valid handle.
    if (handle == 0 || handle > VT_WIN32_SERDEV_SLOTS) {
        Fatal("serial device handle out of range");
    }
    Device& device = g_devices[handle - 1];
    if (!device.used.load()) {
        Fatal("no serial device behind the handle");
    }
    return device;
}

// Takes the first empty slot, with an empty record; a full table ends the process.
std::uint32_t Allocate() {
    std::uint32_t slot = 0;
    {
        // Only the search and claim are serialised. Two creates cannot claim the same slot, but
        // other calls do not take this lock.
        std::lock_guard<std::mutex> guard(g_allocation);
        for (std::uint32_t candidate = 1; candidate <= VT_WIN32_SERDEV_SLOTS; ++candidate) {
            Device& device = g_devices[candidate - 1];
            if (!device.used.load()) {
                // Clears anything left in the record before the slot is marked used, so a new
                // device never inherits a callback or back end.
                Forget(device);
                // Set before the lock is released; once the lock is free the slot is no longer
                // empty to the next Allocate.
                device.used.store(true);
                slot = candidate;
                break;
            }
        }
    }
    if (slot == 0) {
        Fatal("serial device table full");
    }
    return slot;
}

// Empties a slot: no back end, no callback.
void Forget(Device& device) {
    // Fields are cleared first and used last, so the slot still reads as used until its fields are
    // empty.
    device.back_end.store(nullptr);
    device.com_handle.store(0);
    device.socket_handle.store(0);
    device.kind.store(VT_WIN32_SERDEV_KIND_SOCKET);
    {
        // Taken so that a Notify running on a back-end thread sees either the old callback or
        // none.
        std::lock_guard<std::mutex> guard(device.callback_lock);
        device.callback = nullptr;
    }
    device.used.store(false);
}

void SetBackEndHandle(Device& device, std::uint32_t backend) {
    // Writes one field and zeroes the other, so FindDevice never matches a stale handle of the
    // other kind.
    if (device.kind.load() == VT_WIN32_SERDEV_KIND_COM) {
        device.com_handle.store(backend);
        device.socket_handle.store(0);
    } else {
        device.socket_handle.store(backend);
        device.com_handle.store(0);
    }
}

std::uint32_t BackEndHandleOf(const Device& device) {
    return device.kind.load() == VT_WIN32_SERDEV_KIND_COM ? device.com_handle.load()
                                                          : device.socket_handle.load();
}

// Closes the device's back end (its adapter first) and forgets its handle.
void DisposeBackEnd(Device& device) {
    const SerialBackEnd* back_end = device.back_end.load();
    // The handle is read and then cleared before the back end is closed. Later calls through
    // CallBackEnd give not_supported instead of reaching a closing back end.
    const std::uint32_t backend = BackEndHandleOf(device);
    SetBackEndHandle(device, 0);
    if (back_end == nullptr || backend == 0) {
        return;
    }
    // The adapter goes before the dispose, so the back end sends no event for a device that is
    // being closed.
    if (back_end->uninstall_event_callback != nullptr) {
        back_end->uninstall_event_callback(backend);
    }
    if (back_end->dispose != nullptr) {
        back_end->dispose(backend);
    }
}

// The device whose back end of that kind has the handle; 0 for none.
std::uint32_t FindDevice(std::uint32_t backend, bool com) {
    // 0 is never a back-end handle here, since empty and failed slots hold 0; matching it would
    // pick such a slot.
    if (backend == 0) {
        return 0;
    }
    for (std::uint32_t handle = 1; handle <= VT_WIN32_SERDEV_SLOTS; ++handle) {
        const Device& device = g_devices[handle - 1];
        // The kind filter keeps a COM handle and a socket handle with the same number from being
        // confused.
        if (!device.used.load() || (device.kind.load() == VT_WIN32_SERDEV_KIND_COM) != com) {
            continue;
        }
        // Linear scan of the whole table: the first used slot of the right kind with that handle
        // wins.
        if ((com ? device.com_handle.load() : device.socket_handle.load()) == backend) {
            return handle;
        }
    }
    return 0;
}

// Calls the device's callback, read under its record lock, with no lock held.
void Notify(std::uint32_t handle, std::uint32_t event) {
    // No UsedDeviceOf here: the handle comes from FindDevice, which saw the slot used.
    Device& device = g_devices[handle - 1];
    VtSerialDeviceEventCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(device.callback_lock);
        // Copied under the lock and called after it is released, so the callback may install or
        // uninstall callbacks on this device without deadlocking.
        callback = device.callback;
    }
    if (callback != nullptr) {
        callback(handle, event);
    }
}

bool SocketCreateOrRecreate(std::uint32_t* backend, const char* name,
                            const VtAutoSocketSettings* socket_settings,
                            const VtComSettings* /*com_settings*/, std::uint32_t existing) {
    // Without settings the socket layer is not called at all.
    return socket_settings != nullptr &&
           VT_WIN32_SOCKET_AUTO_CreateOrRecreate(backend, name, socket_settings, existing);
}

void SocketInstallEventCallback(std::uint32_t backend,
                                void (*callback)(std::uint32_t, std::uint32_t)) {
    VT_WIN32_SOCKET_AUTO_InstallEventCallback(backend, callback);
}

void SocketUninstallEventCallback(std::uint32_t backend) {
    VT_WIN32_SOCKET_AUTO_UninstallEventCallback(backend, nullptr);
}

void SocketDispose(std::uint32_t backend) {
    VT_WIN32_SOCKET_AUTO_Dispose(backend);
}

bool SocketSend(std::uint32_t backend, const void* bytes, std::uint32_t count) {
    return VT_WIN32_SOCKET_AUTO_SendData(backend, bytes, count, nullptr) ==
           VT_WIN32_SOCKET_RESULT_DONE;
}

const std::uint8_t* SocketBeginRxDataRead(std::uint32_t backend, std::uint8_t* buffer,
                                          std::uint32_t size, std::uint32_t* count) {
    // Any result other than done gives no bytes; count is then ignored by
    // VT_WIN32_SERDEV_BeginRxDataRead.
    if (VT_WIN32_SOCKET_AUTO_ReceiveData(backend, buffer, size, count) !=
        VT_WIN32_SOCKET_RESULT_DONE) {
        return nullptr;
    }
    return buffer;
}

// The receive copied the bytes into the device's buffer, so there is nothing to release.
bool SocketEndRxDataRead(std::uint32_t /*backend*/) {
    return true;
}

std::uint32_t SocketGetState(std::uint32_t backend) {
    // Any socket state other than connected is reported as not connected.
    return VT_WIN32_SOCKET_AUTO_GetState(backend) == VT_WIN32_SOCKET_CONNECTED
               ? VT_WIN32_SERDEV_CONNECTED
               : VT_WIN32_SERDEV_NOT_CONNECTED;
}

bool ComCreateOrRecreate(std::uint32_t* backend, const char* name,
                         const VtAutoSocketSettings* /*socket_settings*/,
                         const VtComSettings* com_settings, std::uint32_t existing) {
    // Only the port's OK result counts as success.
    return com_settings != nullptr && VT_WIN32_UART_CreateOrRecreate(backend, name, com_settings,
                                                                     existing) == VT_WIN32_UART_OK;
}

void ComInstallEventCallback(std::uint32_t backend,
                             void (*callback)(std::uint32_t, std::uint32_t)) {
    VT_WIN32_UART_InstallEventCallback(backend, callback);
}

void ComUninstallEventCallback(std::uint32_t backend) {
    VT_WIN32_UART_UninstallEventCallback(backend, nullptr);
}

bool ComOpen(std::uint32_t backend) {
    return VT_WIN32_UART_Open(backend) == VT_WIN32_UART_OK;
}

void ComDispose(std::uint32_t backend) {
    // Disposing a COM device closes its port.
    VT_WIN32_UART_Close(backend);
}

bool ComSend(std::uint32_t backend, const void* bytes, std::uint32_t count) {
    return VT_WIN32_UART_SendTx(backend, static_cast<const std::uint8_t*>(bytes), count) ==
           VT_WIN32_UART_OK;
}

// The port hands out its own buffer; the device's is not used.
const std::uint8_t* ComBeginRxDataRead(std::uint32_t backend, std::uint8_t* /*buffer*/,
                                       std::uint32_t /*size*/, std::uint32_t* count) {
    return VT_WIN32_UART_BeginRxDataRead(backend, count);
}

std::uint32_t ComGetState(std::uint32_t backend) {
    // Every port state other than open is reported as not connected.
    return VT_WIN32_UART_GetState(backend) == VT_WIN32_UART_STATE_OPEN
               ? VT_WIN32_SERDEV_CONNECTED
               : VT_WIN32_SERDEV_NOT_CONNECTED;
}

}  // namespace
