/*
 * Keeps a fixed table of serial port records, each with one receive thread that does all device
 * input, output and modem-line sampling while the port is open. A caller creates a closed record
 * in a slot, opens it, then hands bytes over through the transmit buffer or takes them from the
 * one-byte receive buffer; flags plus a wake-up tell the thread what is wanted. Records are shared
 * pointers, so a slot and a running thread can each keep one alive. The thread moves the state to
 * open on start and to closed on exit, and every event reaches the port's callback from that
 * thread with no lock held.
 */
#include "vt_win32_uart.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat_serial.h"
#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_win32_exit.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"
#include "vt_win32_uart_private.h"

namespace {

constexpr std::uint32_t kRecreatePauseMs = 2000;  // lets the host release the device
constexpr std::uint32_t kTxPollMs = 1;
// Linux has no wait on modem-line changes that a stop request can interrupt, so an open port that
// watches them samples them at this period instead.
constexpr int kModemSampleMs = 10;
// The device name is appended, so COM3's thread is named "VT_Win32_UART::COM3".
constexpr const char* kThreadPrefix = "VT_Win32_UART::";

// One port, shared between its table slot and its receive thread; either reference keeps it alive.
struct ComPort {
    std::uint32_t handle = 0;
    std::string display_name;
    std::string trace_prefix;  // "%s ", "%s >> ", "%s << " of the display name, for traces
    std::string send_prefix;
    std::string receive_prefix;
    std::string device_name;  // "COM<n>"
    VtComSettings settings = VT_WIN32_UART_DEFAULT_SETTINGS;

    // Open writes OPENING and OPEN_FAILED; the receive thread writes OPEN on start and CLOSED on
    // exit.
    std::atomic<std::uint32_t> state{VT_WIN32_UART_STATE_CLOSED};
    plat::Thread thread;
    plat::SerialPort device;  // Open's until the thread starts, then the thread's
    plat::Wakeup wakeup;      // stop and requests for the receive thread
    std::atomic<bool> stop_requested{false};
    // Set by EndRxDataRead and once at loop start, consumed by TakeRequests to arm the next
    // one-byte read.
    std::atomic<bool> read_requested{false};
    // Set by SendTx after the buffer is filled; TakeRequests turns it into a pending write
    // starting at byte 0.
    std::atomic<bool> write_requested{false};
    plat::Event running{plat::Event::Mode::kAutoReset};  // the receive thread has set state 3

    plat::CriticalSection transmit_lock;  // transmitting, transmit_buffer, transmit_length
    // True from an accepted SendTx until WriteSome has handed over every byte or the ending thread
    // drops the write.
    std::atomic<bool> transmitting{false};
    std::array<std::uint8_t, VT_WIN32_UART_BUFFER_SIZE> transmit_buffer{};
    std::uint32_t transmit_length = 0;

    plat::CriticalSection receive_lock;  // receive_buffer, receive_count
    std::array<std::uint8_t, VT_WIN32_UART_BUFFER_SIZE> receive_buffer{};
    // Only ever 0 or 1, since each read takes one byte.
    std::uint32_t receive_count = 0;

    plat::CriticalSection callback_lock;
    VtWin32UartEventCallback callback = nullptr;
};

using PortRef = std::shared_ptr<ComPort>;

struct Module {
    std::mutex mutex;  // guards slots and port_list
    std::array<PortRef, VT_WIN32_UART_SLOTS> slots;
    // Set by the test hook; while true, ListPorts returns port_list instead of scanning the host.
    bool use_port_list = false;
    std::vector<std::string> port_list;
};

Module g_module;

[[noreturn]] void Fatal(const char* what);
PortRef Lookup(std::uint32_t handle);
PortRef FreshPort(std::uint32_t handle, const char* name, const VtComSettings& settings);
void StopReceiveThread(const PortRef& port);
void EmptySlotIfHolding(std::uint32_t handle, const PortRef& port);
bool ListPorts(std::vector<std::string>* nodes);
std::uint32_t OpenFailure(ComPort& port, std::uint32_t code);
void ReceiveThreadEntry(void* argument);
void Report(ComPort& port, std::uint32_t event);
void CopyText(char* destination, std::size_t size, const std::string& text);

}  // namespace

std::uint32_t VT_WIN32_UART_InitializeModule() {
    VT_WIN32_UART_FinalizeModule();
    return VT_WIN32_UART_OK;
}

void VT_WIN32_UART_FinalizeModule() {
    // Slot numbers equal handles, so they run 1..VT_WIN32_UART_SLOTS.
    for (std::uint32_t slot = 1; slot <= VT_WIN32_UART_SLOTS; ++slot) {
        VT_WIN32_UART_CloseSlot(slot);
    }
}

// Unlike Close, an empty slot or out-of-range number is not fatal here.
std::uint32_t VT_WIN32_UART_CloseSlot(std::uint32_t slot) {
    if (slot < 1 || slot > VT_WIN32_UART_SLOTS) {
        return VT_WIN32_UART_OK;
    }
    PortRef port;
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        // The reference is copied under the lock and the lock dropped before stopping, since the
        // stop waits and a callback may need the table.
        port = g_module.slots[slot - 1];
    }
    if (port != nullptr) {
        StopReceiveThread(port);
        EmptySlotIfHolding(slot, port);
    }
    return VT_WIN32_UART_OK;
}

std::uint32_t VT_WIN32_UART_Create(std::uint32_t* handle, const char* name,
                                   const VtComSettings* settings) {
    return VT_WIN32_UART_CreateOrRecreate(handle, name, settings, 0);
}

std::uint32_t VT_WIN32_UART_CreateOrRecreate(std::uint32_t* handle, const char* name,
                                             const VtComSettings* settings,
                                             std::uint32_t existing) {
    if (handle == nullptr || settings == nullptr) {
        Fatal("create without a handle or settings");
    }
    if (name != nullptr && std::strlen(name) > VT_WIN32_UART_NAME_LENGTH) {
        Fatal("port name longer than 15 characters");
    }
    // Recreate path: the old record must exist, since Lookup ends the process on an empty slot.
    if (existing != 0) {
        PortRef old = Lookup(existing);
        VtWin32UartEventCallback callback = nullptr;
        {
            plat::CriticalSectionGuard guard(old->callback_lock);
            // Saved before the stop so the fresh record inherits the callback.
            callback = old->callback;
        }
        StopReceiveThread(old);
        RTOS_OSAL_WIN32_BlockingSleep(kRecreatePauseMs);
        PortRef fresh = FreshPort(existing, name, *settings);
        // No lock is needed yet, as the fresh record is not in the table.
        fresh->callback = callback;
        std::lock_guard<std::mutex> lock(g_module.mutex);
        // The slot is overwritten directly; the old record lives on only while its thread still
        // holds a reference.
        g_module.slots[existing - 1] = std::move(fresh);
        *handle = existing;
        return VT_WIN32_UART_OK;
    }
    std::lock_guard<std::mutex> lock(g_module.mutex);
    // The first empty slot wins: with slots 1 and 2 taken, index 2 is found and the handle is 3.
    auto free_slot = std::find(g_module.slots.begin(), g_module.slots.end(), nullptr);
    if (free_slot == g_module.slots.end()) {
        Fatal("the table of serial port slots is full");
    }
    const auto slot = static_cast<std::uint32_t>(free_slot - g_module.slots.begin()) + 1;
    *free_slot = FreshPort(slot, name, *settings);
    *handle = slot;
    return VT_WIN32_UART_OK;
}

std::uint32_t VT_WIN32_UART_Close(std::uint32_t handle) {
    PortRef port = Lookup(handle);
    StopReceiveThread(port);
    // Empties the slot only if it still holds this record, leaving a concurrently recreated one in
    // place.
    EmptySlotIfHolding(handle, port);
    return VT_WIN32_UART_OK;
}

std::uint32_t VT_WIN32_UART_Dispose(std::uint32_t handle) {
    return VT_WIN32_UART_Close(handle);
}

std::uint32_t VT_WIN32_UART_InstallEventCallback(std::uint32_t handle,
                                                 VtWin32UartEventCallback callback) {
    PortRef port = Lookup(handle);
    plat::CriticalSectionGuard guard(port->callback_lock);
    port->callback = callback;
    return VT_WIN32_UART_OK;
}

// The passed callback is ignored; whatever is installed is cleared.
std::uint32_t VT_WIN32_UART_UninstallEventCallback(std::uint32_t handle, VtWin32UartEventCallback) {
    return VT_WIN32_UART_InstallEventCallback(handle, nullptr);
}

std::uint32_t VT_WIN32_UART_Open(std::uint32_t handle) {
    PortRef port = Lookup(handle);
    std::uint32_t state = port->state.load();
    // The compare-exchange reloads state on failure, so only one caller moves CLOSED or
    // OPEN_FAILED to OPENING; an open or opening port is left untouched.
    do {
        if (state == VT_WIN32_UART_STATE_OPEN || state == VT_WIN32_UART_STATE_OPENING) {
            return VT_WIN32_UART_OPEN_ERROR_DEVICE;  // already open: leave it running
        }
    } while (!port->state.compare_exchange_weak(state, VT_WIN32_UART_STATE_OPENING));
    // A thread still marked started here is one whose loop ended on its own; it is joined before a
    // new one starts.
    if (port->thread.IsStarted()) {
        // The thread of an earlier opening has ended (its device failed): collect it.
        VT_WIN32_SYSTEM_WaitForThreadShutdown(port->thread, nullptr, nullptr,
                                              port->trace_prefix.c_str());
    }
    std::vector<std::string> nodes;
    // COM 3 gives index 2, so nodes[2]; COM 0 would wrap, but the next check rejects it before the
    // index is used.
    const std::size_t index = std::size_t{port->settings.com_number} - 1;
    if (port->settings.com_number == 0 || !ListPorts(&nodes) || index >= nodes.size()) {
        return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_DEVICE);
    }
    // Opening the device may block, so it runs as a blocking call.
    const plat::SerialOpenResult opened = RTOS_OSAL_WIN32_BlockingCall([&port, &nodes, index] {
        return port->device.Open(nodes[index], vantor::ComLineSettingsOf(port->settings),
                                 port->settings.watch_modem_lines != 0);
    });
    switch (opened) {
        case plat::SerialOpenResult::kOk:
            break;
        case plat::SerialOpenResult::kOpenFailed:
            return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_DEVICE);
        case plat::SerialOpenResult::kModemLinesUnavailable:
            return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_EVENTS);
        case plat::SerialOpenResult::kNonBlockingFailed:
            return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_TIMEOUTS);
        case plat::SerialOpenResult::kSettingsRejected:
            return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_SETTINGS);
    }
    if (!port->wakeup.IsValid()) {
        return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_EVENTS);
    }
    // Clears a stop left by an earlier close and resets running so the wait below waits for this
    // thread.
    port->stop_requested.store(false);
    port->running.Reset();
    // The thread gets its own heap-held reference and frees the holder; if the start fails, it is
    // freed here instead.
    auto* thread_ref = new PortRef(port);
    if (!port->thread.Start(kThreadPrefix + port->device_name, 0, ReceiveThreadEntry, thread_ref)) {
        delete thread_ref;
        return OpenFailure(*port, VT_WIN32_UART_OPEN_ERROR_THREAD);
    }
    // Once Open has succeeded the port reads as open, for whoever looks next.
    RTOS_OSAL_WIN32_BlockingCall([&port] { port->running.Wait(plat::kWaitForever); });
    return VT_WIN32_UART_OK;
}

std::uint32_t VT_WIN32_UART_SendTx(std::uint32_t handle, const std::uint8_t* bytes,
                                   std::uint32_t count) {
    PortRef port = Lookup(handle);
    // Accepts 0..8192 bytes; only a null pointer or a larger count is refused.
    if (bytes == nullptr || count > VT_WIN32_UART_BUFFER_SIZE) {
        return VT_WIN32_UART_SEND_ERROR_BUFFER;
    }
    {
        plat::CriticalSectionGuard guard(port->transmit_lock);
        // The busy test and the fill share the lock, so two senders cannot both fill the buffer.
        if (port->transmitting.load()) {
            return VT_WIN32_UART_SEND_BUSY;
        }
        std::memcpy(port->transmit_buffer.data(), bytes, count);
        port->transmit_length = count;
        port->transmitting.store(true);
    }
    // Raised after the lock is released; the receive thread picks it up at its next TakeRequests.
    port->write_requested.store(true);
    port->wakeup.Signal();
    return VT_WIN32_UART_OK;
}

bool VT_WIN32_UART_TxIsOngoing(std::uint32_t handle) {
    return Lookup(handle)->transmitting.load();
}

// Returns false as soon as the port leaves the open state, for example when it closes mid-send.
bool VT_WIN32_UART_WaitWhileTxIsOngoing(std::uint32_t handle) {
    PortRef port = Lookup(handle);
    while (port->transmitting.load()) {
        if (port->state.load() != VT_WIN32_UART_STATE_OPEN) {
            return false;
        }
        RTOS_OSAL_WIN32_BlockingSleep(kTxPollMs);
    }
    return true;
}

bool VT_WIN32_UART_HasDataAvailable(std::uint32_t handle) {
    PortRef port = Lookup(handle);
    plat::CriticalSectionGuard guard(port->receive_lock);
    return port->receive_count > 0;
}

// The count read under the lock is 0 or 1; the buffer itself is read later without the lock.
const std::uint8_t* VT_WIN32_UART_BeginRxDataRead(std::uint32_t handle, std::uint32_t* count) {
    PortRef port = Lookup(handle);
    plat::CriticalSectionGuard guard(port->receive_lock);
    if (count != nullptr) {
        *count = port->receive_count;
    }
    // The record outlives this call as long as the slot holds it, which the reader relies on until
    // EndRxDataRead, as it did with the firmware's ports.
    return port->receive_buffer.data();
}

bool VT_WIN32_UART_EndRxDataRead(std::uint32_t handle) {
    PortRef port = Lookup(handle);
    {
        plat::CriticalSectionGuard guard(port->receive_lock);
        // The count is cleared before the next read is armed, so the byte that read brings is not
        // wiped out.
        port->receive_count = 0;
    }
    port->read_requested.store(true);
    port->wakeup.Signal();
    return true;
}

std::uint32_t VT_WIN32_UART_GetState(std::uint32_t handle) {
    return Lookup(handle)->state.load();
}

std::uint32_t VT_WIN32_UART_GetCount(std::uint32_t* count) {
    if (count == nullptr) {
        return VT_WIN32_UART_LIST_ERROR_ARGUMENT;
    }
    std::vector<std::string> nodes;
    if (!ListPorts(&nodes)) {
        return VT_WIN32_UART_LIST_ERROR_UNREADABLE;
    }
    *count = static_cast<std::uint32_t>(nodes.size());
    return VT_WIN32_UART_OK;
}

std::uint32_t VT_WIN32_UART_GetName(std::uint32_t index, char* buffer, std::size_t buffer_size) {
    if (buffer == nullptr || buffer_size == 0) {
        return VT_WIN32_UART_LIST_ERROR_ARGUMENT;
    }
    std::vector<std::string> nodes;
    if (!ListPorts(&nodes)) {
        return VT_WIN32_UART_LIST_ERROR_UNREADABLE;
    }
    if (index >= nodes.size()) {
        return VT_WIN32_UART_LIST_ERROR_INDEX;
    }
    // The name follows the index, not the node: index 0 gives "COM1"; the widening keeps index + 1
    // from wrapping.
    const std::string name = "COM" + std::to_string(std::uint64_t{index} + 1);
    // The terminator needs room too: "COM1" needs a buffer of at least 5.
    if (name.size() >= buffer_size) {
        return VT_WIN32_UART_LIST_ERROR_ARGUMENT;
    }
    CopyText(buffer, buffer_size, name);
    return VT_WIN32_UART_OK;
}

void VT_WIN32_UART_SetPortList_i(const char* const* nodes, std::size_t count) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    // A non-null list with count 0 selects an empty list, so GetCount reports 0 and every Open
    // fails with the device error.
    g_module.use_port_list = nodes != nullptr;
    g_module.port_list.clear();
    for (std::size_t i = 0; nodes != nullptr && i < count; ++i) {
        // A null entry is stored as an empty string.
        g_module.port_list.emplace_back(nodes[i] != nullptr ? nodes[i] : "");
    }
}

VtComPortInfo VT_WIN32_UART_GetPortInfo_i(std::uint32_t handle) {
    PortRef port = Lookup(handle);
    VtComPortInfo info{};
    CopyText(info.display_name, sizeof info.display_name, port->display_name);
    CopyText(info.device_name, sizeof info.device_name, port->device_name);
    info.settings = port->settings;
    plat::CriticalSectionGuard guard(port->callback_lock);
    info.has_callback = port->callback != nullptr;
    return info;
}

namespace vantor {

// Maps the numeric settings to the platform's line settings, with out-of-range values falling back
// as below.
plat::SerialLineSettings ComLineSettingsOf(const VtComSettings& settings) {
    constexpr plat::SerialParity kParities[] = {
        plat::SerialParity::kNone, plat::SerialParity::kEven, plat::SerialParity::kOdd,
        plat::SerialParity::kMark, plat::SerialParity::kSpace};
    plat::SerialLineSettings line;
    line.baud = settings.baud;
    line.data_bits = settings.data_bits;
    // Parity 2 gives kOdd; 7, beyond the table, gives kNone.
    line.parity = settings.parity < std::size(kParities) ? kParities[settings.parity]
                                                         : plat::SerialParity::kNone;
    // 0 gives one and a half, 2 gives two, any other value one.
    line.stop_bits = settings.stop_bits == 0   ? plat::SerialStopBits::kOneAndHalf
                     : settings.stop_bits == 2 ? plat::SerialStopBits::kTwo
                                               : plat::SerialStopBits::kOne;
    // Only 2 and 3 select flow control; 0, 1 and any other value give none.
    line.flow = settings.flow_control == 2   ? plat::SerialFlow::kRtsCts
                : settings.flow_control == 3 ? plat::SerialFlow::kDsrDtr
                                             : plat::SerialFlow::kNone;
    return line;
}

// Yields at most two events, ring first: ring off to on with carrier on to off gives RING then
// CARRIER_OFF, a count of 2; ring going off gives nothing.
std::size_t ComModemEvents(const plat::ModemLines& before, const plat::ModemLines& now,
                           std::uint32_t (&events)[2]) {
    std::size_t count = 0;
    if (now.ring && !before.ring) {
        events[count++] = VT_WIN32_UART_EVENT_RING;
    }
    if (now.carrier != before.carrier) {
        events[count++] =
            now.carrier ? VT_WIN32_UART_EVENT_CARRIER_ON : VT_WIN32_UART_EVENT_CARRIER_OFF;
    }
    return count;
}

}  // namespace vantor

namespace {

// Declared noreturn; the message goes to the console before the exit.
void Fatal(const char* what) {
    const std::string line = std::string("\r\nVT_WIN32_UART: ") + what + "\r\n";
    VT_WIN32_STDOUT_PutString(line.c_str());
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
}

// The port behind a handle; an empty slot ends the process. The table lock is released before
// that, so the exit path can close the other ports.
PortRef Lookup(std::uint32_t handle) {
    PortRef port;
    // Handle 0 or above the slot count skips the table and goes straight to Fatal.
    if (handle >= 1 && handle <= VT_WIN32_UART_SLOTS) {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        port = g_module.slots[handle - 1];
    }
    if (port == nullptr) {
        Fatal("no serial port behind the handle");
    }
    return port;
}

// Builds a closed record that the caller places in the table.
PortRef FreshPort(std::uint32_t handle, const char* name, const VtComSettings& settings) {
    auto port = std::make_shared<ComPort>();
    port->handle = handle;
    port->settings = settings;
    char text[32];
    if (name == nullptr || name[0] == '\0') {
        // The padded form is for display only: 7 gives "COM 7", 12 gives "COM12".
        std::snprintf(text, sizeof text, "COM%*u", 2, unsigned{settings.com_number});
        port->display_name = text;
    } else {
        port->display_name = name;
    }
    // The device name has no padding: "COM7".
    std::snprintf(text, sizeof text, "COM%u", unsigned{settings.com_number});
    port->device_name = text;
    port->trace_prefix = port->display_name + " ";
    port->send_prefix = port->display_name + " >> ";
    port->receive_prefix = port->display_name + " << ";
    return port;
}

// The argument is a raw pointer, kept alive by the PortRef StopReceiveThread holds while it waits.
bool StillOpen(void* argument) {
    return static_cast<ComPort*>(argument)->state.load() == VT_WIN32_UART_STATE_OPEN;
}

// Tells the receive thread to stop and, unless this is that thread, waits until it has ended (it
// closes the device as it ends). The receive thread itself only lets go of the thread: the
// thread's own reference keeps the record until its loop has ended.
void StopReceiveThread(const PortRef& port) {
    // A port never opened has nothing to stop.
    if (!port->thread.IsStarted()) {
        return;
    }
    port->stop_requested.store(true);
    port->wakeup.Signal();
    // A callback closing its own port runs on this thread; waiting on itself would never end, so
    // the thread is detached and its loop returns at the next stop check.
    if (port->thread.IsCurrent()) {
        port->thread.Detach();
        return;
    }
    VT_WIN32_SYSTEM_WaitForThreadShutdown(port->thread, StillOpen, port.get(),
                                          port->trace_prefix.c_str());
}

// A recreate may have put a fresh record into the slot meanwhile; that one stays.
void EmptySlotIfHolding(std::uint32_t handle, const PortRef& port) {
    std::lock_guard<std::mutex> lock(g_module.mutex);
    if (g_module.slots[handle - 1] == port) {
        g_module.slots[handle - 1] = nullptr;
    }
}

// The test list is copied under the lock; the host scan runs outside it as a blocking call.
bool ListPorts(std::vector<std::string>* nodes) {
    {
        std::lock_guard<std::mutex> lock(g_module.mutex);
        if (g_module.use_port_list) {
            *nodes = g_module.port_list;
            return true;
        }
    }
    return RTOS_OSAL_WIN32_BlockingCall([nodes] { return plat::ListSerialPorts(nodes); });
}

// Closing the device lets a later Open reopen it, and state 0 lets that Open's compare-exchange go
// through.
std::uint32_t OpenFailure(ComPort& port, std::uint32_t code) {
    port.device.Close();
    port.state.store(VT_WIN32_UART_STATE_OPEN_FAILED);
    return code;
}

// The callback is copied under the lock and called without it, so it may replace itself or close
// the port.
void Report(ComPort& port, std::uint32_t event) {
    VtWin32UartEventCallback callback = nullptr;
    {
        plat::CriticalSectionGuard guard(port.callback_lock);
        callback = port.callback;
    }
    if (callback != nullptr) {
        callback(port.handle, event);
    }
}

// Truncates to size - 1 characters plus a terminator, so size must be at least 1: with size 9,
// "COM123456789" keeps "COM12345".
void CopyText(char* destination, std::size_t size, const std::string& text) {
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

// What the receive thread is doing between two waits.
struct ReceiveLoop {
    bool read_armed = false;     // a one-byte read is wanted
    bool write_pending = false;  // the transmit buffer is being written
    std::uint32_t written = 0;   // bytes of it already handed to the device
    bool watching = false;
    // The last sampled lines, the baseline ComModemEvents compares against for changes.
    plat::ModemLines lines;
};

// Takes the requests that arrived since the last wait. Clearing the wake-up before looking at the
// flags keeps a request that arrives meanwhile from being lost: it signals again.
void TakeRequests(ComPort& port, ReceiveLoop& loop) {
    port.wakeup.Clear();
    if (port.read_requested.exchange(false)) {
        loop.read_armed = true;
    }
    if (port.write_requested.exchange(false)) {
        loop.write_pending = true;
        // A new send always starts from the first byte of the buffer.
        loop.written = 0;
    }
}

// False when the device failed.
bool ReadOneByte(ComPort& port, ReceiveLoop& loop) {
    // Reading under receive_lock keeps a reader from seeing the byte without its count or the
    // reverse.
    long got = 0;
    {
        plat::CriticalSectionGuard guard(port.receive_lock);
        got = port.device.Read(port.receive_buffer.data(), 1);
        // 0 means no byte yet; the read stays armed for the next wait.
        if (got > 0) {
            port.receive_count = static_cast<std::uint32_t>(got);
        }
    }
    if (got < 0) {
        return false;
    }
    if (got > 0) {
        // Disarmed until EndRxDataRead asks for the next byte.
        loop.read_armed = false;
        Report(port, VT_WIN32_UART_EVENT_DATA_RECEIVED);
    }
    return true;
}

// False when the device failed.
bool WriteSome(ComPort& port, ReceiveLoop& loop) {
    bool finished = false;
    {
        plat::CriticalSectionGuard guard(port.transmit_lock);
        // Writes may be partial: for 100 bytes the device may take 60 now and 40 on a later round,
        // finishing then.
        const long put = port.device.Write(port.transmit_buffer.data() + loop.written,
                                           port.transmit_length - loop.written);
        if (put < 0) {
            return false;
        }
        loop.written += static_cast<std::uint32_t>(put);
        finished = loop.written >= port.transmit_length;
        if (finished) {
            port.transmitting.store(false);
        }
    }
    // The event is reported after the lock is released, so the callback may send again at once.
    if (finished) {
        loop.write_pending = false;
        Report(port, VT_WIN32_UART_EVENT_SEND_FINISHED);
    }
    return true;
}

// False when the device can no longer report its lines.
bool SampleModemLines(ComPort& port, ReceiveLoop& loop) {
    plat::ModemLines now;
    if (!port.device.GetModemLines(&now)) {
        return false;
    }
    std::uint32_t events[2];
    const std::size_t count = vantor::ComModemEvents(loop.lines, now, events);
    loop.lines = now;
    for (std::size_t i = 0; i < count; ++i) {
        Report(port, events[i]);
    }
    return true;
}

void RunReceiveLoop(ComPort& port) {
    ReceiveLoop loop;
    // Watching adds a 10 ms sample period to each wait.
    loop.watching = port.settings.watch_modem_lines != 0;
    // The state and the running event are set before any event, so Open returns once the port
    // reads as open.
    port.state.store(VT_WIN32_UART_STATE_OPEN);
    port.running.Set();
    Report(port, VT_WIN32_UART_EVENT_OPENED);
    // Arms the first one-byte read without waiting for a reader.
    port.read_requested.store(true);
    // Takes the first lines as the baseline; a failure ends the thread at once.
    if (loop.watching && !port.device.GetModemLines(&loop.lines)) {
        return;
    }
    for (;;) {
        TakeRequests(port, loop);
        // The stop check follows TakeRequests, so a stop signalled while the thread was busy is
        // seen before the next wait.
        if (port.stop_requested.load()) {
            return;
        }
        // Wakes for a read only if armed, for a write only if pending, on the wake-up, or after
        // the sample period; -1 waits without a time limit.
        const plat::SerialWaitResult ready = port.device.Wait(
            port.wakeup, loop.read_armed, loop.write_pending, loop.watching ? kModemSampleMs : -1);
        // Any failure ends the loop; the steps run in order read, write, sample, and short-circuit
        // at the first failure.
        if (ready.failed || (ready.readable && !ReadOneByte(port, loop)) ||
            (ready.writable && !WriteSome(port, loop)) ||
            (loop.watching && !SampleModemLines(port, loop))) {
            return;
        }
    }
}

void ReceiveThreadEntry(void* argument) {
    // Takes over the reference Open allocated and frees the heap holder.
    PortRef port = std::move(*static_cast<PortRef*>(argument));
    delete static_cast<PortRef*>(argument);
    RunReceiveLoop(*port);
    {
        // A write that the closing cuts off is lost; the port is no longer busy with it.
        plat::CriticalSectionGuard guard(port->transmit_lock);
        // A send still requested but not yet taken stays queued for the next opening; only a write
        // the loop had taken is dropped.
        if (port->transmitting.load() && !port->write_requested.load()) {
            port->transmitting.store(false);
        }
    }
    // CLOSED is reported while the device is still open and the state still reads open.
    Report(*port, VT_WIN32_UART_EVENT_CLOSED);
    port->device.Close();
    // The closed state comes last; the wait in StopReceiveThread watches the state leave open via
    // StillOpen.
    port->state.store(VT_WIN32_UART_STATE_CLOSED);
}

}  // namespace
