/*
 * Keeps the simulated device's value table in fixed pools and links it to a front end over a VT2UI
 * transport. The table holds package texts, supply voltages, group flags, and arrays of {index,
 * value} structures for GPIO lines, ADC channels, PWM channels and ports. Setters take the value
 * lock, store the new bits with a relaxed atomic store, mark element, structure and array changed,
 * and wake the writer thread, while getters read the bits without the lock once the module is
 * ready. The writer thread aligns its passes to a fixed grid and walks the records, sending each
 * changed linked value and clearing its marks; the reader thread receives packets and applies
 * commands. VT_WIN32_InitializeModule must run before setters have any effect, since they return
 * early while not ready, and finalize stops the threads before zeroing the pools.
 */
#include "vt_win32_value.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>

#include "plat_clock.h"
#include "plat_sync.h"
#include "plat_thread.h"
#include "rtos_osal_win32.h"
#include "vt_gpio.h"
#include "vt_main.h"
#include "vt_system.h"
#include "vt_version.h"
#include "vt_win32_arg.h"
#include "vt_win32_exit.h"
#include "vt_win32_main.h"
#include "vt_win32_math.h"
#include "vt_win32_stdio.h"
#include "vt_win32_system.h"
#include "vt_win32_value_private.h"

namespace {

// The link's pass period: a change is sent at the writer's next pass on this grid, and a reader
// on a stream that reports no events looks this often.
constexpr std::uint32_t kLinkPeriodMs = 53;
// Stack size given to each of the three link and update threads.
constexpr std::size_t kThreadStack = 64 * 1024;
constexpr std::size_t kTextCapacity = 32;  // each package text, terminator included
// One buffer in g_texts per TEXT row of kScalars; FillTable hands them out with a running counter,
// so a new text row needs this raised.
constexpr std::uint32_t kPackageTexts = 4;

// The scalar records: the package texts, the supply values and the group markers.
struct ScalarRow {
    // Index into g_records that this row fills.
    std::uint32_t record;
    // Packet id the writer sends the record under.
    std::uint32_t id;
    // Selects how FillTable fills the value: TEXT copies text, DOUBLE stores number's bits,
    // anything else stores 1 for a nonzero number and 0 otherwise.
    std::uint32_t type;
    double number;     // d
    const char* text;  // s
    // Copied to frontEndWritable; in this table the Vcc row alone is writable.
    bool writable;
};

// Each row becomes a linked scalar record that starts marked changed, so the first writer pass
// sends all of them.
constexpr ScalarRow kScalars[] = {
    {VT_WIN32_RECORD_BUILD_TEXT, VT_WIN32_ID_BUILD_TEXT, VT_WIN32_VALUE_TYPE_TEXT, 0.0,
     VT_VERSION_KERNEL_PACKAGE_VERSION, false},
    {VT_WIN32_RECORD_PACKAGE_CODE, VT_WIN32_ID_PACKAGE_CODE, VT_WIN32_VALUE_TYPE_TEXT, 0.0,
     VT_VERSION_PACKAGE_CODE, false},
    {VT_WIN32_RECORD_PACKAGE_NAME, VT_WIN32_ID_PACKAGE_NAME, VT_WIN32_VALUE_TYPE_TEXT, 0.0,
     VT_VERSION_PACKAGE_NAME, false},
    {VT_WIN32_RECORD_VERSION, VT_WIN32_ID_VERSION, VT_WIN32_VALUE_TYPE_TEXT, 0.0,
     VT_VERSION_PACKAGE_VERSION, false},
    {VT_WIN32_RECORD_SUPPLY_1, VT_WIN32_ID_SUPPLY_1, VT_WIN32_VALUE_TYPE_DOUBLE, 3.3, nullptr,
     false},
    {VT_WIN32_RECORD_VCC, VT_WIN32_ID_VCC, VT_WIN32_VALUE_TYPE_DOUBLE, 3.3, nullptr, true},
    {VT_WIN32_RECORD_SUPPLY_3, VT_WIN32_ID_SUPPLY_3, VT_WIN32_VALUE_TYPE_DOUBLE, 2.2, nullptr,
     false},
    {VT_WIN32_RECORD_SUPPLY_4, VT_WIN32_ID_SUPPLY_4, VT_WIN32_VALUE_TYPE_DOUBLE, 3.0, nullptr,
     false},
    {VT_WIN32_RECORD_GPIO_GROUP, VT_WIN32_ID_GPIO_GROUP, VT_WIN32_VALUE_TYPE_FLAG, 1.0, nullptr,
     false},
    {VT_WIN32_RECORD_ADC_GROUP, VT_WIN32_ID_ADC_GROUP, VT_WIN32_VALUE_TYPE_FLAG, 1.0, nullptr,
     false},
    {VT_WIN32_RECORD_PWM_GROUP, VT_WIN32_ID_PWM_GROUP, VT_WIN32_VALUE_TYPE_FLAG, 1.0, nullptr,
     false},
};

// The array records: arrays of structures {k index, value}, each structure sent on its own.
struct ArrayRow {
    // Index into g_records of the array record this row builds.
    std::uint32_t record;
    std::uint32_t id;  // of each structure; 0: never sent
    // Number of {index, value} structures the array gets, each taking one slot of g_structures and
    // one pair of g_elements.
    std::uint32_t count;
    // Type of each structure's value element; the index element is always UINT8.
    std::uint32_t value_type;
    std::uint64_t initial;  // the value element's bits
    // Copied to each structure and its elements; the array record itself is always unlinked, so
    // the writer only walks through it.
    bool linked;
    bool writable;
};

// Lets the constexpr table hold a double's raw IEEE bit pattern in the uint64 initial field;
// Bits(1.0) yields the bits that bit_cast back to 1.0.
constexpr std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Rows take consecutive runs of g_structures in this order, and ValueElement walks the same order
// to find a record's first structure. The unlinked ADC row has id 0, so it is never sent. GPIO
// lines start at 1 and port values at all ones, which matches a pin reading high when read out of
// range.
constexpr ArrayRow kArrays[] = {
    {VT_WIN32_RECORD_GPIO_LINES, VT_WIN32_ID_GPIO_LINE, VT_GPIO_LINES, VT_WIN32_VALUE_TYPE_FLAG, 1,
     true, true},
    {VT_WIN32_RECORD_ADC_MINIMUM, VT_WIN32_ID_ADC_MINIMUM, VT_WIN32_ADC_CHANNELS,
     VT_WIN32_VALUE_TYPE_DOUBLE, Bits(0.0), true, false},
    {VT_WIN32_RECORD_ADC_MAXIMUM, VT_WIN32_ID_ADC_MAXIMUM, VT_WIN32_ADC_CHANNELS,
     VT_WIN32_VALUE_TYPE_DOUBLE, Bits(1.0), true, false},
    {VT_WIN32_RECORD_ADC_VALUE, VT_WIN32_ID_ADC_VALUE, VT_WIN32_ADC_CHANNELS,
     VT_WIN32_VALUE_TYPE_DOUBLE, Bits(0.0), true, true},
    {VT_WIN32_RECORD_ADC_UNLINKED, 0, VT_WIN32_ADC_CHANNELS, VT_WIN32_VALUE_TYPE_DOUBLE, Bits(0.0),
     false, false},
    {VT_WIN32_RECORD_PWM_FREQUENCY, VT_WIN32_ID_PWM_FREQUENCY, VT_WIN32_PWM_CHANNELS,
     VT_WIN32_VALUE_TYPE_DOUBLE, Bits(0.0), true, false},
    {VT_WIN32_RECORD_PWM_RESOLUTION, VT_WIN32_ID_PWM_RESOLUTION, VT_WIN32_PWM_CHANNELS,
     VT_WIN32_VALUE_TYPE_DOUBLE, Bits(0.0), true, false},
    {VT_WIN32_RECORD_PWM_DUTY_CYCLE, VT_WIN32_ID_PWM_DUTY_CYCLE, VT_WIN32_PWM_CHANNELS,
     VT_WIN32_VALUE_TYPE_DOUBLE, Bits(0.0), true, false},
    {VT_WIN32_RECORD_PORT_DIRECTIONS, VT_WIN32_ID_PORT_DIRECTIONS, VT_WIN32_PORTS,
     VT_WIN32_VALUE_TYPE_UINT32, 0, true, false},
    {VT_WIN32_RECORD_PORT_VALUES, VT_WIN32_ID_PORT_VALUES, VT_WIN32_PORTS,
     VT_WIN32_VALUE_TYPE_UINT32, 0xFFFFFFFFu, true, true},
};

// Sum of all row counts, sizing the structure and element pools at compile time.
constexpr std::uint32_t StructureCount() {
    std::uint32_t count = 0;
    for (const ArrayRow& row : kArrays) {
        count += row.count;
    }
    return count;
}
constexpr std::uint32_t kStructures = StructureCount();
// Fails the build when a row count changes without this expected total being updated.
static_assert(kStructures == 50 + 4 * 2 + 3 * 4 + 2 * 17);

// Children live in fixed pools rather than on the heap: the lock-free readers (Vcc, ADC inputs,
// pins) may still look at a child while the module shuts down, and pool memory stays valid.
VtSimValue g_records[VT_WIN32_VALUE_RECORDS];
// One structure per array entry; its children point into the matching row of g_elements.
VtSimValue g_structures[kStructures];
// Per structure: [0] holds the index, [1] holds the value.
VtSimValue g_elements[kStructures][2];
char g_texts[kPackageTexts][kTextCapacity];

// Guards the change marks, the value-word writes and the writer's walk; taken only through
// VT_WIN32_LockValues and VT_WIN32_ReleaseValues.
plat::CriticalSection g_lock;
// Set last in init and cleared first in finalize; getters and setters test it before touching the
// pools.
std::atomic<bool> g_ready{false};
std::atomic<bool> g_reset_flag{false};
// Atomic so that any thread may install the hook while ADC setters read it.
std::atomic<VtWin32AdcChangeHook> g_adc_change_hook{nullptr};
bool g_up = false;  // start-up thread only
// Nesting depth of the value lock on this thread; the scheduler is disabled only at depth 0 to 1.
thread_local int tls_lock_depth = 0;
// Whether the outermost lock on this thread disabled the scheduler, so that the matching release
// re-enables it.
thread_local bool tls_holds_switching = false;

// The link.
const vantor::Vt2UiTransport* g_transport = nullptr;
// Passed to every transport call along with g_transport.
std::uint32_t g_link_handle = 0;
// True only when StartLink created the socket, so finalize disposes only what it made.
bool g_owns_socket = false;
// Set through VT_WIN32_UseLinkTransport_i and taken by StartLink instead of a socket.
const vantor::Vt2UiTransport* g_test_transport = nullptr;
std::uint32_t g_test_handle = 0;
bool g_start_threads = true;
std::atomic<bool> g_events_installed{false};  // the stream calls OnLinkEvent
// Whether the link was connected when last heard of (a connect or disconnect event, or the
// writer's own look). While it is down a change mark does not wake the writer: the connect will.
std::atomic<bool> g_link_connected{true};
// Manual reset, so once set it stays set and every thread sees it; init clears it.
plat::Event g_stop(plat::Event::Mode::kManualReset);
// Work for the link's threads: set for the writer by every change mark and by a connect, for the
// reader by a connect and by data that arrived. With nothing to do both sleep without a time-out.
plat::Event g_writer_work(plat::Event::Mode::kAutoReset);
plat::Event g_reader_work(plat::Event::Mode::kAutoReset);
// Count link-thread wakeups for VT_WIN32_GetLinkWakeups_i.
std::atomic<std::uint32_t> g_writer_wakeups{0};
std::atomic<std::uint32_t> g_reader_wakeups{0};
plat::Thread g_update_thread;
plat::Thread g_reader_thread;
plat::Thread g_writer_thread;
char g_payload[VT_WIN32_VT2UI_BUFFER_SIZE];           // writer, under the value lock
std::uint8_t g_received[VT_WIN32_VT2UI_BUFFER_SIZE];  // reader thread only

// Holds the value lock for one block.
class ValueLock {
  public:
    ValueLock() { VT_WIN32_LockValues(); }
    ~ValueLock() { VT_WIN32_ReleaseValues(); }
    ValueLock(const ValueLock&) = delete;
    ValueLock& operator=(const ValueLock&) = delete;
};

// Declared ahead so the exported functions below can call the helpers defined at the end.
void FillTable();
void FillArray(const ArrayRow& row, std::uint32_t* next_structure);
void StartLink();
void StartThreads();
void StopThreads();
std::uint64_t LoadBits(const VtSimValue& value);
void StoreBits(VtSimValue& value, std::uint64_t bits);
VtSimValue& ValueElement(std::uint32_t record, std::uint32_t index);
void MarkChanged(std::uint32_t record, std::uint32_t index);
// True when the value was stored.
bool SetAdcValue(std::uint32_t record, std::uint32_t channel, double value);
void SetPwmValue(std::uint32_t record, std::uint32_t channel, std::uint32_t value);
void SetPortBits(std::uint32_t record, std::uint32_t port, std::uint32_t mask, std::uint32_t bits);
void UpdateGpioOutputs(std::uint32_t port);
[[noreturn]] void ValueMisuse(const char* what);
void MarkTreeChanged(VtSimValue& value);
std::uint32_t SendChanged(VtSimValue& value);
void ClearTreeChanged(VtSimValue& value);
void ApplyGpioLevel(vantor::Vt2UiScanner& scanner);
void OnLinkEvent(std::uint32_t handle, std::uint32_t event);
void InstallLinkEvents();
void ThreadUpdate(void*);
void ThreadRead(void*);
void ThreadWrite(void*);

}  // namespace

bool VT_WIN32_InitializeModule() {
    // Drops wakes left over from an earlier run, so the threads start with only the set below
    // pending.
    g_writer_work.Reset();
    g_reader_work.Reset();
    StartLink();
    {
        ValueLock lock;
        // Under the lock, because the pools are rewritten and pointers rebuilt while readers may
        // still look.
        FillTable();
    }
    g_writer_work.Set();  // the whole table starts marked changed
    // Cleared before StartThreads; otherwise a stop left set by finalize would end the new threads
    // at once.
    g_stop.Reset();
    if (g_start_threads) {
        StartThreads();
    }
    g_up = true;
    // Published only after the table is filled, so no getter or setter sees a half-built table.
    g_ready.store(true);
    return true;
}

void VT_WIN32_FinalizeModule() {
    // Cleared first so that setters that already passed their readiness test fail the retest they
    // make under the lock.
    g_ready.store(false);
    // Makes a second finalize, or one without init, do nothing.
    if (!g_up) {
        return;
    }
    g_up = false;
    // Threads are joined before the pools are zeroed, so the writer is not mid-walk over them.
    StopThreads();
    {
        ValueLock lock;
        // Zeroing nulls every children pointer, so child lookups after finalize fail through
        // ValueMisuse rather than reaching stale trees.
        std::memset(g_records, 0, sizeof g_records);
        std::memset(g_structures, 0, sizeof g_structures);
        std::memset(g_elements, 0, sizeof g_elements);
    }
    // A test transport's handle belongs to the test and is left alone.
    if (g_owns_socket) {
        vantor::DisposeVt2UiSocket(g_link_handle);
    }
    g_owns_socket = false;
    g_transport = nullptr;
    g_link_handle = 0;
}

bool VT_WIN32_IsReady() {
    return g_ready.load();
}

void VT_WIN32_LockValues() {
    if (tls_lock_depth == 0) {
        // A task holding the lock must not be parked by the scheduler; while it waits for the
        // lock it gives up the run token, so the holder (maybe another task) can go on.
        tls_holds_switching = RTOS_OSAL_WIN32_IsKernelRunning_i() &&
                              RTOS_OSAL_WIN32_PassesCallerCheck_i() &&
                              !RTOS_OSAL_WIN32_IsInInterruptContext_i();
        if (tls_holds_switching) {
            RTOS_OSAL_WIN32_DisableScheduler_i();
        }
    }
    // Fast path when the lock is free; otherwise the wait goes through the kernel's blocking
    // acquire with enter and leave callbacks.
    if (!g_lock.TryEnter()) {
        RTOS_OSAL_WIN32_BlockingAcquire([] { g_lock.Enter(); }, [] { g_lock.Leave(); });
    }
    // Counted only after the lock is held, so ReleaseValues always matches a real entry.
    ++tls_lock_depth;
}

void VT_WIN32_ReleaseValues() {
    // A release with no matching lock on this thread is ignored instead of leaving a lock not
    // held.
    if (tls_lock_depth == 0) {
        return;
    }
    --tls_lock_depth;
    g_lock.Leave();
    // Only the outermost release restores the scheduler, and only if that lock's entry disabled
    // it.
    if (tls_lock_depth == 0 && tls_holds_switching) {
        tls_holds_switching = false;
        RTOS_OSAL_WIN32_EnableScheduler_i();
    }
}

VtSimValue* VT_WIN32_GetValuePtr(std::uint32_t record) {
    // An out-of-range record ends the process instead of returning null.
    if (record >= VT_WIN32_VALUE_RECORDS) {
        ValueMisuse("record number out of range");
    }
    return &g_records[record];
}

VtSimValue* VT_WIN32_GetValueChildElementPtr(VtSimValue* record, std::uint32_t index) {
    if (record == nullptr) {
        ValueMisuse("no record");
    }
    // Only arrays and structs with a live children pointer have children; scalars, and any record
    // after finalize, fail here.
    const bool has_children =
        (record->type == VT_WIN32_VALUE_TYPE_ARRAY || record->type == VT_WIN32_VALUE_TYPE_STRUCT) &&
        record->value.children != nullptr;
    if (!has_children || index >= record->count) {
        ValueMisuse("record without such a child");
    }
    return &record->value.children[index];
}

std::uint64_t VT_WIN32_GetValueBits_i(const VtSimValue* value) {
    // A null value yields zero bits, which VT_WIN32_GetValueNumber_i turns into 0.0.
    return value != nullptr ? LoadBits(*value) : 0;
}

double VT_WIN32_GetValueNumber_i(const VtSimValue* value) {
    return std::bit_cast<double>(VT_WIN32_GetValueBits_i(value));
}

double VT_WIN32_POWER_GetVccValue() {
    if (!g_ready.load()) {
        return 0.0;
    }
    // Read without the lock; the relaxed atomic load still returns a whole 64-bit value, never
    // half of a concurrent store.
    return std::bit_cast<double>(LoadBits(g_records[VT_WIN32_RECORD_VCC]));
}

void VT_WIN32_ADC_SetChannelMinimum(std::uint32_t channel, double value) {
    SetAdcValue(VT_WIN32_RECORD_ADC_MINIMUM, channel, value);
}

void VT_WIN32_ADC_SetChannelMaximum(std::uint32_t channel, double value) {
    SetAdcValue(VT_WIN32_RECORD_ADC_MAXIMUM, channel, value);
}

void VT_WIN32_ADC_SetChannelValue(std::uint32_t channel, double value) {
    // The hook runs only when the value was actually stored, after SetAdcValue has released the
    // lock, so the hook may take the lock itself.
    if (SetAdcValue(VT_WIN32_RECORD_ADC_VALUE, channel, value)) {
        if (VtWin32AdcChangeHook hook = g_adc_change_hook.load(); hook != nullptr) {
            hook(channel);
        }
    }
}

void VT_WIN32_ADC_SetValueChangeHook(VtWin32AdcChangeHook hook) {
    g_adc_change_hook.store(hook);
}

double VT_WIN32_ADC_GetChannelValue(std::uint32_t channel) {
    if (!g_ready.load() || channel >= VT_WIN32_ADC_CHANNELS) {
        return 0.0;
    }
    return std::bit_cast<double>(LoadBits(ValueElement(VT_WIN32_RECORD_ADC_VALUE, channel)));
}

void VT_WIN32_PWM_SetChannelFrequency(std::uint32_t channel, std::uint32_t value) {
    SetPwmValue(VT_WIN32_RECORD_PWM_FREQUENCY, channel, value);
}

void VT_WIN32_PWM_SetChannelResolution(std::uint32_t channel, std::uint32_t value) {
    SetPwmValue(VT_WIN32_RECORD_PWM_RESOLUTION, channel, value);
}

void VT_WIN32_PWM_SetChannelDutycycle(std::uint32_t channel, std::uint32_t value) {
    SetPwmValue(VT_WIN32_RECORD_PWM_DUTY_CYCLE, channel, value);
}

void VT_WIN32_PORT_SetPortPinDirections(std::uint32_t port, std::uint32_t bits) {
    // A full mask replaces the whole port word.
    SetPortBits(VT_WIN32_RECORD_PORT_DIRECTIONS, port, 0xFFFFFFFFu, bits);
}

void VT_WIN32_PORT_SetPortPinValues(std::uint32_t port, std::uint32_t bits) {
    SetPortBits(VT_WIN32_RECORD_PORT_VALUES, port, 0xFFFFFFFFu, bits);
}

std::uint32_t VT_WIN32_PORT_SetPinDirection(std::uint32_t port, std::uint32_t pin, bool output) {
    // Pins past the port width are ignored; the result is always 0. For pin 3 set as output the
    // mask and bits are both 1u << 3.
    if (pin < VT_WIN32_PINS_PER_PORT) {
        SetPortBits(VT_WIN32_RECORD_PORT_DIRECTIONS, port, 1u << pin, output ? 1u << pin : 0u);
    }
    return 0;
}

std::uint32_t VT_WIN32_PORT_SetPinValue(std::uint32_t port, std::uint32_t pin, bool value) {
    if (pin < VT_WIN32_PINS_PER_PORT) {
        SetPortBits(VT_WIN32_RECORD_PORT_VALUES, port, 1u << pin, value ? 1u << pin : 0u);
    }
    return 0;
}

bool VT_WIN32_PORT_GetPinValue(std::uint32_t port, std::uint32_t pin) {
    if (!g_ready.load() || port >= VT_WIN32_PORTS || pin >= VT_WIN32_PINS_PER_PORT) {
        // An unready module or an out-of-range pin reads high, the same as the all-ones start
        // value of the port words.
        return true;
    }
    return ((LoadBits(ValueElement(VT_WIN32_RECORD_PORT_VALUES, port)) >> pin) & 1u) != 0;
}

bool VT_WIN32_PORT_GetPinDirection_i(std::uint32_t port, std::uint32_t pin) {
    if (!g_ready.load() || port >= VT_WIN32_PORTS || pin >= VT_WIN32_PINS_PER_PORT) {
        // Unready or out of range reads as input (false).
        return false;
    }
    return ((LoadBits(ValueElement(VT_WIN32_RECORD_PORT_DIRECTIONS, port)) >> pin) & 1u) != 0;
}

bool VT_WIN32_POWER_IsSupplyGood_i() {
    return g_ready.load() && VT_WIN32_POWER_GetVccValue() >= VT_WIN32_POWER_RESET_THRESHOLD;
}

bool VT_WIN32_POWER_GetResetFlag_i() {
    return g_reset_flag.load();
}

void VT_WIN32_POWER_SetResetFlag_i(bool set) {
    g_reset_flag.store(set);
}

// A good supply clears the reset flag; with a bad supply the flag alone decides whether reset is
// held.
bool VT_WIN32_POWER_IsHeldInReset_i() {
    if (VT_WIN32_POWER_IsSupplyGood_i()) {
        g_reset_flag.store(false);
        return false;
    }
    return g_reset_flag.load();
}

void VT_WIN32_POWER_WaitForSupply_i(std::uint32_t step_ms) {
    // Returns when the system stops being ready, when the supply becomes good (clearing the flag),
    // or when the flag is clear; otherwise it sleeps step_ms and looks again.
    while (VT_WIN32_SYSTEM_IsReady()) {
        if (VT_WIN32_POWER_IsSupplyGood_i()) {
            g_reset_flag.store(false);
            return;
        }
        if (!g_reset_flag.load()) {
            return;
        }
        RTOS_OSAL_WIN32_BlockingSleep(step_ms);
    }
}

// Takes effect at the next VT_WIN32_InitializeModule, since StartLink reads these. A null
// transport restores the socket path and always starts the threads; a test transport with
// start_threads false lets the test drive sending and receiving itself.
void VT_WIN32_UseLinkTransport_i(const vantor::Vt2UiTransport* transport, std::uint32_t handle,
                                 bool start_threads) {
    g_test_transport = transport;
    g_test_handle = handle;
    g_start_threads = transport == nullptr || start_threads;
}

std::uint32_t VT_WIN32_SendChangedValues_i() {
    // Without a transport or before init, nothing is walked and every mark stays set.
    if (!g_ready.load() || g_transport == nullptr) {
        return VT_WIN32_VT2UI_RESULT_NOT_CONNECTED;
    }
    ValueLock lock;
    for (VtSimValue& record : g_records) {
        // Stops at the first failed send; that record and all later ones keep their marks, so the
        // next pass resumes from them.
        const std::uint32_t result = SendChanged(record);
        if (result != VT_WIN32_VT2UI_RESULT_DONE) {
            return result;
        }
    }
    return VT_WIN32_VT2UI_RESULT_DONE;
}

std::uint32_t VT_WIN32_ReceiveCommands_i() {
    // Stays DONE when no packet was waiting; otherwise it holds the result of the last receive.
    std::uint32_t result = VT_WIN32_VT2UI_RESULT_DONE;
    // Each packet rechecks stop, readiness and connection, so shutdown or a disconnect ends the
    // loop between packets.
    while (g_transport != nullptr && VT_WIN32_SYSTEM_IsReady() && !g_stop.IsSet() &&
           g_transport->is_connected != nullptr && g_transport->is_connected(g_link_handle) &&
           g_transport->has_data != nullptr && g_transport->has_data(g_link_handle)) {
        std::uint32_t packet_type = 0;
        std::uint32_t length = 0;
        result = vantor::ReceiveVt2UiPacket(*g_transport, g_link_handle, &packet_type, &length,
                                            g_received, sizeof g_received);
        // Packets of type 0, and failed receives, are not applied.
        if (result == VT_WIN32_VT2UI_RESULT_DONE && packet_type != 0) {
            VT_WIN32_ApplyCommand_i(packet_type, g_received, length);
        }
    }
    return result;
}

void VT_WIN32_ApplyCommand_i(std::uint32_t type, const std::uint8_t* payload,
                             std::uint32_t length) {
    if (!g_ready.load()) {
        return;
    }
    // A null payload becomes an empty text, so every parsing command does nothing and only the
    // resend and reset commands act.
    vantor::Vt2UiScanner scanner(
        std::string_view(payload != nullptr ? reinterpret_cast<const char*>(payload) : "",
                         payload != nullptr ? length : 0));
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    double number = 0.0;
    switch (type) {
        case VT_WIN32_COMMAND_RESEND_ALL:
            VT_WIN32_MarkAllChanged_i();
            break;
        case VT_WIN32_COMMAND_GPIO_LEVEL:
            ApplyGpioLevel(scanner);
            break;
        case VT_WIN32_COMMAND_VCC:
            // Stored without a change mark, so the writer does not send the front end's own value
            // back to it; the lock keeps the store out of a writer walk.
            if (scanner.Double(&number)) {
                ValueLock lock;
                StoreBits(g_records[VT_WIN32_RECORD_VCC], std::bit_cast<std::uint64_t>(number));
            }
            break;
        case VT_WIN32_COMMAND_PORT_VALUES:
            // Fields are read in order, port then word; any parse failure drops the whole command.
            if (scanner.Hex(2, &a) && scanner.Hex(8, &b)) {
                VT_WIN32_PORT_SetPortPinValues(a, b);
            }
            break;
        case VT_WIN32_COMMAND_PIN_VALUE:
            if (scanner.Hex(2, &a) && scanner.Hex(2, &b) && scanner.Hex(1, &c)) {
                VT_WIN32_PORT_SetPinValue(a, b, c != 0);
            }
            break;
        case VT_WIN32_COMMAND_ADC_VALUE:
            if (scanner.Hex(2, &a) && scanner.Double(&number)) {
                VT_WIN32_ADC_SetChannelValue(a, number);
            }
            break;
        case VT_WIN32_COMMAND_RESET:
            // Outside the value lock: the restart request takes the global critical section, in
            // which the application may itself write values.
            VT_MAIN_Restart(VT_SYSTEM_RESET);
            break;
        default:
            break;
    }
}

// Marks every node of every record, then wakes the writer after the lock is released, whatever the
// last known link state.
void VT_WIN32_MarkAllChanged_i() {
    {
        ValueLock lock;
        for (VtSimValue& record : g_records) {
            MarkTreeChanged(record);
        }
    }
    g_writer_work.Set();
}

std::uint32_t VT_WIN32_GetLinkWakeups_i(bool writer) {
    return writer ? g_writer_wakeups.load() : g_reader_wakeups.load();
}

namespace vantor {

Vt2UiEndpoint ChooseVt2UiEndpoint(const char* address, bool has_port, std::uint16_t port,
                                  std::size_t instance) {
    Vt2UiEndpoint endpoint{};
    // A null address falls back to loopback.
    const char* text = address != nullptr ? address : "127.0.0.1";
    // The endpoint is zeroed and at most size-1 characters are copied, so the address always stays
    // terminated.
    std::strncpy(endpoint.address, text, sizeof endpoint.address - 1);
    endpoint.port =
        has_port ? port : static_cast<std::uint16_t>(VT_WIN32_VT2UI_DEFAULT_PORT + instance);
    endpoint.loopback = IsLoopbackAddress(endpoint.address);
    return endpoint;
}

bool IsLoopbackAddress(const char* address) {
    if (address == nullptr) {
        return false;
    }
    std::uint32_t first = 0;
    int parts = 0;
    const char* at = address;
    while (parts < 4) {
        std::uint32_t number = 0;
        int digits = 0;
        // Stops after four digits, so a long digit run cannot overflow number and the fourth digit
        // causes rejection.
        for (; *at >= '0' && *at <= '9' && digits < 4; ++at, ++digits) {
            number = number * 10 + static_cast<std::uint32_t>(*at - '0');
        }
        if (digits == 0 || digits > 3 || number > 255) {
            return false;
        }
        if (parts == 0) {
            first = number;
        }
        ++parts;
        // A dot must follow each of the first three parts; after the fourth, only the terminator
        // is accepted.
        if (parts < 4 && *at++ != '.') {
            return false;
        }
    }
    return *at == '\0' && first == 127;
}

}  // namespace vantor

namespace {

void FillTable() {
    // Any record that no table row names stays all zero and is never sent.
    std::memset(g_records, 0, sizeof g_records);
    std::memset(g_structures, 0, sizeof g_structures);
    std::memset(g_elements, 0, sizeof g_elements);
    std::uint32_t text = 0;
    for (const ScalarRow& row : kScalars) {
        VtSimValue& record = g_records[row.record];
        record = VtSimValue{.id = row.id,
                            .type = row.type,
                            .count = 0,
                            .value = {.bits = 0},
                            .changed = 1,
                            .linked = 1,
                            .frontEndWritable = static_cast<std::uint8_t>(row.writable)};
        if (row.type == VT_WIN32_VALUE_TYPE_TEXT) {
            // Texts longer than the buffer are cut to kTextCapacity-1 characters and terminated.
            std::strncpy(g_texts[text], row.text, kTextCapacity - 1);
            g_texts[text][kTextCapacity - 1] = '\0';
            record.value.text = g_texts[text++];
        } else if (row.type == VT_WIN32_VALUE_TYPE_DOUBLE) {
            StoreBits(record, std::bit_cast<std::uint64_t>(row.number));
        } else {
            StoreBits(record, row.number != 0.0 ? 1 : 0);
        }
    }
    // Shared across rows so that each array's structures start where the previous array's ended,
    // in kArrays order.
    std::uint32_t next_structure = 0;
    for (const ArrayRow& row : kArrays) {
        FillArray(row, &next_structure);
    }
}

// Builds an unlinked array record with id 0, so the writer only walks through it. Each structure
// carries the row's id and sends its index and value elements together as one packet. Element [0]
// holds the structure's position, so the structure for channel 5 sends index 5.
void FillArray(const ArrayRow& row, std::uint32_t* next_structure) {
    const auto writable = static_cast<std::uint8_t>(row.writable);
    const auto linked = static_cast<std::uint8_t>(row.linked);
    VtSimValue& array = g_records[row.record];
    array = VtSimValue{.id = 0,
                       .type = VT_WIN32_VALUE_TYPE_ARRAY,
                       .count = row.count,
                       .value = {.children = &g_structures[*next_structure]},
                       .changed = 1,
                       .linked = 0,
                       .frontEndWritable = writable};
    for (std::uint32_t i = 0; i < row.count; ++i) {
        // Picked with the counter's value before the increment below, so each structure gets its
        // own element pair.
        VtSimValue* elements = g_elements[*next_structure];
        g_structures[(*next_structure)++] = VtSimValue{.id = row.id,
                                                       .type = VT_WIN32_VALUE_TYPE_STRUCT,
                                                       .count = 2,
                                                       .value = {.children = elements},
                                                       .changed = 1,
                                                       .linked = linked,
                                                       .frontEndWritable = writable};
        elements[0] = VtSimValue{.id = 0,
                                 .type = VT_WIN32_VALUE_TYPE_UINT8,
                                 .count = 0,
                                 .value = {.bits = i},
                                 .changed = 1,
                                 .linked = linked,
                                 .frontEndWritable = writable};
        elements[1] = VtSimValue{.id = 0,
                                 .type = row.value_type,
                                 .count = 0,
                                 .value = {.bits = row.initial},
                                 .changed = 1,
                                 .linked = linked,
                                 .frontEndWritable = writable};
    }
}

void StartLink() {
    // Cleared before any new install, so a flag from an earlier run does not survive a transport
    // that has no events.
    g_events_installed = false;
    // A test transport takes precedence over the command-line endpoint.
    if (g_test_transport != nullptr) {
        g_transport = g_test_transport;
        g_link_handle = g_test_handle;
        g_owns_socket = false;
        InstallLinkEvents();
        return;
    }
    const vantor::Vt2UiEndpoint endpoint = vantor::ChooseVt2UiEndpoint(
        VT_WIN32_ARG_HasSocketAddress() ? VT_WIN32_ARG_GetSocketAddress() : nullptr,
        VT_WIN32_ARG_HasSocketPort(), VT_WIN32_ARG_GetSocketPort(), VT_WIN32_MAIN_GetInstanceId());
    // Reported because the reset command arrives over this link.
    if (!endpoint.loopback) {
        VT_WIN32_STDOUT_PutString(
            (std::string("\r\nWarning: the VT2UI link on ") + endpoint.address + ":" +
             std::to_string(endpoint.port) +
             " is reachable from other hosts; its peer can reset the simulated device\r\n")
                .c_str());
    }
    g_link_handle = vantor::CreateVt2UiSocket(endpoint.address, endpoint.port);
    g_transport = &vantor::AutoSocketTransport();
    g_owns_socket = true;
    InstallLinkEvents();
}

// Installing events is optional for a transport; without it, or when installing fails, the reader
// polls every period and every change mark wakes the writer.
void InstallLinkEvents() {
    g_link_connected.store(true);  // until the writer's first look tells
    g_events_installed.store(g_transport->install_events != nullptr &&
                             g_transport->install_events(g_link_handle, OnLinkEvent));
}

// Runs on the stream's own thread (the socket's state thread): only wakes the link's threads.
void OnLinkEvent(std::uint32_t /*handle*/, std::uint32_t event) {
    // Connect wakes both threads: the writer to send what piled up while down, and the reader to
    // pick up waiting data.
    if (event == vantor::kStreamEventConnected) {
        g_link_connected.store(true);
        g_writer_work.Set();
        g_reader_work.Set();
    } else if (event == vantor::kStreamEventDisconnected) {
        // Only recorded; the writer's next look or a later connect acts on it.
        g_link_connected.store(false);
    } else if (event == vantor::kStreamEventDataWaiting) {
        g_reader_work.Set();
    }
}

// Binds each thread object to its name and entry, so that start and stop walk the same list.
struct ThreadRow {
    plat::Thread* thread;
    const char* name;
    plat::Thread::Entry entry;
};

const ThreadRow kThreads[] = {
    {&g_update_thread, "VT_Win32::Value::Update", ThreadUpdate},
    {&g_reader_thread, "VT_Win32::VT2UI::Read", ThreadRead},
    {&g_writer_thread, "VT_Win32::VT2UI::Write", ThreadWrite},
};

void StartThreads() {
    for (const ThreadRow& row : kThreads) {
        // A thread that fails to start ends the process with a runtime error.
        if (!row.thread->Start(row.name, kThreadStack, row.entry, nullptr)) {
            VT_WIN32_STDOUT_PutString(
                (std::string("\r\nThread \"") + row.name + "\" could not be started\r\n").c_str());
            VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_RUNTIME);
        }
    }
}

void StopThreads() {
    // Stop is set before the work events, so threads woken from their endless waits see the stop
    // and return.
    g_stop.Set();
    g_writer_work.Set();
    g_reader_work.Set();
    for (const ThreadRow& row : kThreads) {
        if (row.thread->IsStarted()) {
            // Threads that were never started, as in tests without threads, are skipped.
            VT_WIN32_SYSTEM_WaitForThreadShutdown(*row.thread, nullptr, nullptr, row.name);
        }
    }
}

std::uint64_t LoadBits(const VtSimValue& value) {
    // The record is not const memory; atomic_ref needs a mutable object.
    auto& bits = const_cast<std::uint64_t&>(value.value.bits);
    // Relaxed: only the 64-bit word itself is atomic, with no ordering against the other fields.
    return std::atomic_ref<std::uint64_t>(bits).load(std::memory_order_relaxed);
}

void StoreBits(VtSimValue& value, std::uint64_t bits) {
    std::atomic_ref<std::uint64_t>(value.value.bits).store(bits, std::memory_order_relaxed);
}

// The value element of structure index of an array record (pool memory: always valid).
VtSimValue& ValueElement(std::uint32_t record, std::uint32_t index) {
    std::uint32_t first = 0;
    for (const ArrayRow& row : kArrays) {
        if (row.record == record) {
            return g_elements[first + index][1];
        }
        first += row.count;
    }
    // ValueMisuse does not return, so no value is needed after it.
    ValueMisuse("not an array record");
}

// Marks element, structure and array changed, so that the writer's walk reaches the structure.
// Caller holds the value lock.
void MarkChanged(std::uint32_t record, std::uint32_t index) {
    VtSimValue& array = g_records[record];
    VtSimValue& structure = array.value.children[index];
    structure.value.children[1].changed = 1;
    structure.changed = 1;
    array.changed = 1;
    // In polling mode the writer is always woken; with events, only while the link was last seen
    // up, since a connect wakes it later.
    if (!g_events_installed.load() || g_link_connected.load()) {
        g_writer_work.Set();
    }
}

// Returns true only when the value was stored, which is what the ADC hook depends on.
bool SetAdcValue(std::uint32_t record, std::uint32_t channel, double value) {
    if (!g_ready.load() || channel >= VT_WIN32_ADC_CHANNELS) {
        return false;
    }
    ValueLock lock;
    // Rechecked under the lock because finalize may have started between the first test and the
    // lock.
    if (!g_ready.load()) {
        return false;
    }
    VtSimValue& element = ValueElement(record, channel);
    // Changes within the almost-equal tolerance are dropped, with no store and no mark.
    if (VT_WIN32_MATH_DoublesAlmostEqual(std::bit_cast<double>(LoadBits(element)), value)) {
        return false;
    }
    StoreBits(element, std::bit_cast<std::uint64_t>(value));
    MarkChanged(record, channel);
    return true;
}

void SetPwmValue(std::uint32_t record, std::uint32_t channel, std::uint32_t value) {
    if (!g_ready.load() || channel >= VT_WIN32_PWM_CHANNELS) {
        return;
    }
    ValueLock lock;
    if (!g_ready.load()) {
        return;
    }
    VtSimValue& element = ValueElement(record, channel);
    // Every uint32 fits a double exactly, so the exact comparison below is reliable.
    const auto number = static_cast<double>(value);
    if (std::bit_cast<double>(LoadBits(element)) == number) {
        return;
    }
    StoreBits(element, std::bit_cast<std::uint64_t>(number));
    MarkChanged(record, channel);
}

// Replaces the bits of mask in the port's word by those of bits.
void SetPortBits(std::uint32_t record, std::uint32_t port, std::uint32_t mask, std::uint32_t bits) {
    if (!g_ready.load() || port >= VT_WIN32_PORTS) {
        return;
    }
    ValueLock lock;
    if (!g_ready.load()) {
        return;
    }
    VtSimValue& element = ValueElement(record, port);
    // The port word lives in the low 32 bits. Example: old 0xF0, mask 0x08, bits 0x08 gives 0xF8.
    const auto old_word = static_cast<std::uint32_t>(LoadBits(element));
    const std::uint32_t new_word = (old_word & ~mask) | (bits & mask);
    if (new_word == old_word) {
        return;
    }
    StoreBits(element, new_word);
    MarkChanged(record, port);
    // Runs after any real change of either record; it reads only the values word.
    UpdateGpioOutputs(port);
}

// Output lines follow their pins. Caller holds the value lock.
void UpdateGpioOutputs(std::uint32_t port) {
    const VtGpioTableRow* table = VT_GPIO_GetTablePtr();
    const auto word =
        static_cast<std::uint32_t>(LoadBits(ValueElement(VT_WIN32_RECORD_PORT_VALUES, port)));
    // Every output line on this port takes its pin's bit; lines already equal are neither stored
    // nor marked.
    for (std::uint32_t line = 0; line < VT_GPIO_GetTableSize(); ++line) {
        const VtGpioTableRow& row = table[line];
        if (row.port != port || row.kind != VT_GPIO_KIND_OUTPUT) {
            continue;
        }
        VtSimValue& level = ValueElement(VT_WIN32_RECORD_GPIO_LINES, line);
        const std::uint64_t pin = (word >> row.pin) & 1u;
        if (LoadBits(level) != pin) {
            StoreBits(level, pin);
            MarkChanged(VT_WIN32_RECORD_GPIO_LINES, line);
        }
    }
}

// Reads a line number and a level; only input lines are accepted. The line element is stored
// without a change mark, so it is not sent back, and the pin is then driven, which marks the port
// word and its output lines for sending.
void ApplyGpioLevel(vantor::Vt2UiScanner& scanner) {
    std::uint32_t line = 0;
    std::uint32_t level = 0;
    if (!scanner.Hex(2, &line) || !scanner.Hex(1, &level) || line >= VT_GPIO_GetTableSize()) {
        return;
    }
    const VtGpioTableRow& row = VT_GPIO_GetTablePtr()[line];
    if (row.kind != VT_GPIO_KIND_INPUT) {
        return;
    }
    {
        ValueLock lock;
        // Finalize may have run since the command was taken; the line element is then left alone.
        if (!g_ready.load()) {
            return;
        }
        StoreBits(ValueElement(VT_WIN32_RECORD_GPIO_LINES, line), level != 0 ? 1 : 0);
    }
    // A line whose port is out of range only updates its own element.
    if (row.port < VT_WIN32_PORTS) {
        VT_WIN32_PORT_SetPinValue(row.port, row.pin, level != 0);
    }
}

// Reports the misuse and ends the process, which is why callers can treat it as not returning.
void ValueMisuse(const char* what) {
    VT_WIN32_STDOUT_PutString(
        (std::string("\r\nInvalid operation on simulation value: ") + what + "\r\n").c_str());
    VT_WIN32_Exit(VT_WIN32_EXIT_ERROR_VALUE);
}

// Marks the node and its whole subtree; scalars and childless nodes stop the recursion.
void MarkTreeChanged(VtSimValue& value) {
    value.changed = 1;
    if ((value.type == VT_WIN32_VALUE_TYPE_ARRAY || value.type == VT_WIN32_VALUE_TYPE_STRUCT) &&
        value.value.children != nullptr) {
        for (std::uint32_t i = 0; i < value.count; ++i) {
            MarkTreeChanged(value.value.children[i]);
        }
    }
}

void ClearTreeChanged(VtSimValue& value) {
    value.changed = 0;
    if ((value.type == VT_WIN32_VALUE_TYPE_ARRAY || value.type == VT_WIN32_VALUE_TYPE_STRUCT) &&
        value.value.children != nullptr) {
        for (std::uint32_t i = 0; i < value.count; ++i) {
            ClearTreeChanged(value.value.children[i]);
        }
    }
}

// One record of the writer's walk. Caller holds the value lock.
std::uint32_t SendChanged(VtSimValue& value) {
    if (value.changed == 0) {
        return VT_WIN32_VT2UI_RESULT_DONE;
    }
    const bool has_children =
        (value.type == VT_WIN32_VALUE_TYPE_ARRAY || value.type == VT_WIN32_VALUE_TYPE_STRUCT) &&
        value.value.children != nullptr;
    if (value.linked == 0) {
        for (std::uint32_t i = 0; has_children && i < value.count; ++i) {
            const std::uint32_t result = SendChanged(value.value.children[i]);
            if (result != VT_WIN32_VT2UI_RESULT_DONE) {
                return result;
            }
        }
        value.changed = 0;
        return VT_WIN32_VT2UI_RESULT_DONE;
    }
    if (value.id != 0) {
        std::size_t length = 0;
        if (vantor::AppendVt2UiValueText(value, g_payload, sizeof g_payload, &length)) {
            const std::uint32_t result =
                vantor::SendVt2UiPacket(*g_transport, g_link_handle, value.id,
                                        static_cast<std::uint32_t>(length), g_payload);
            // Marks stay set on failure, so the next pass sends this node again.
            if (result != VT_WIN32_VT2UI_RESULT_DONE) {
                return result;
            }
        }
    }
    ClearTreeChanged(value);
    return VT_WIN32_VT2UI_RESULT_DONE;
}

// Link is usable only while the system is ready and the transport reports a connection.
bool LinkIsUp() {
    return VT_WIN32_SYSTEM_IsReady() && g_transport != nullptr &&
           g_transport->is_connected != nullptr && g_transport->is_connected(g_link_handle);
}

// Does nothing but wait for the stop.
void ThreadUpdate(void*) {
    g_stop.Wait(plat::kWaitForever);
}

// True when the stream tells the reader of connects and arriving data; otherwise the reader looks
// every period as it always did.
bool StreamReportsEvents() {
    return g_events_installed.load();
}

void ThreadRead(void*) {
    // The mode is fixed when the thread starts, so an install made after the thread starts does
    // not switch it to events.
    const bool evented = StreamReportsEvents();
    for (;;) {
        if (evented) {
            g_reader_work.Wait(plat::kWaitForever);
            if (g_stop.IsSet()) {
                return;
            }
        } else if (g_stop.Wait(kLinkPeriodMs)) {
            return;
        }
        g_reader_wakeups.fetch_add(1);
        if (LinkIsUp()) {
            VT_WIN32_ReceiveCommands_i();
        }
    }
}

// Sleeps until the next pass time on the writer's grid (last pass + whole periods). False when
// stopped meanwhile.
bool WaitForPassTime(std::uint64_t* last_pass_ms) {
    const std::uint64_t now = plat::MonotonicMs();
    std::uint64_t next = *last_pass_ms + kLinkPeriodMs;
    if (now > next) {
        next += (now - next + kLinkPeriodMs - 1) / kLinkPeriodMs * kLinkPeriodMs;
    }
    if (g_stop.Wait(next > now ? static_cast<std::int64_t>(next - now) : 0)) {
        return false;
    }
    *last_pass_ms = next;
    return true;
}

// Wakes on a change mark or a connect, then sends at the next pass time, so the changes of one
// period still travel together and a change is sent at most one period after it was made. A pass
// that could not send everything, or that found the port not ready yet, tries again at the next
// pass time; a link that is down waits for its connect.
void ThreadWrite(void*) {
    // Starts the grid at thread start, so the first pass falls at least one period later.
    std::uint64_t last_pass_ms = plat::MonotonicMs();
    for (;;) {
        // Auto-reset: many change marks made before the wait collapse into one pass.
        g_writer_work.Wait(plat::kWaitForever);
        if (g_stop.IsSet() || !WaitForPassTime(&last_pass_ms)) {
            return;
        }
        g_writer_wakeups.fetch_add(1);
        // A connect event that came meanwhile has set the work again, so a stale "down" stored
        // here is put right by the next look.
        g_link_connected.store(LinkIsUp());
        bool again = false;
        if (LinkIsUp()) {
            // Retries only when a send failed and the link is still up; a link that dropped
            // mid-pass waits for its connect.
            again = VT_WIN32_SendChangedValues_i() != VT_WIN32_VT2UI_RESULT_DONE && LinkIsUp();
        } else {
            // With the link down, it retries while the system is not ready yet or when polling,
            // because no connect event would wake it.
            again = !VT_WIN32_SYSTEM_IsReady() || !StreamReportsEvents();
        }
        if (again) {
            g_writer_work.Set();
        }
    }
}

}  // namespace
