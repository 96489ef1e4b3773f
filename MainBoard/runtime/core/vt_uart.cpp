/*
 * Simulates three serial ports on the desktop: each port keeps its line settings, a send queue and
 * a receive queue of 312 bytes, and a serial device handle set up when settings are applied.
 * Senders fill the send queue and readers empty the receive queue through the device-driver
 * functions, while the pumps move bytes between those queues and the serial device. The simulated
 * interrupt only sets g_pump_due and arms a timer element whose step, PumpStep, runs both pumps of
 * every port; the serial device's event thread also runs the receive pump and clears queues on a
 * disconnect. VT_UART_Initialize must run first: until it sets each row, PortOf refuses every
 * port, and Apply resumes the interrupt slot it starts. Try-locks keep each pump of a port from
 * running twice at once without making any caller wait.
 */
#include "vt_uart.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "plat_sync.h"
#include "rtos_osal_win32.h"
#include "vt_timer.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_main.h"
#include "vt_win32_section.h"
#include "vt_win32_serdev.h"

namespace {

// The sleep between attempts in PutWaiting and in the flush loop of VT_UART_Command, each taken
// after running the transmit pump once.
constexpr std::uint32_t kWaitStepMs = 1;
// Passed as the receive queue's two marks in VT_UART_Initialize; the send queue gets 0 and 0
// instead.
constexpr std::uint16_t kReceiveLowMark = 40;
constexpr std::uint16_t kReceiveHighMark = 70;
constexpr std::uint8_t kXon = 0x11;
// Upper bound of one batch in both pumps: the receive pump asks the device for at most this many
// bytes, and the transmit pump gathers at most this many into chunk.
constexpr std::uint32_t kChunkSize = VT_WIN32_SERDEV_RECEIVE_BUFFER_SIZE;  // 8192 bytes
constexpr std::uint32_t kUartInfoValue = 1;

// Indexed by baud code: code 6 gives 9600 and 115200 is code 10; the table's 11 entries bound
// every baud-code check.
constexpr std::uint32_t kBaudRates[] = {150,  300,   600,   1200,  2400,  4800,
                                        9600, 19200, 38400, 57600, 115200};

// One combined frame-format code with its data-bits, parity and stop-bits codes, in the encoding
// of VtUartLineSettings.
struct FrameFormatRow {
    std::uint32_t code;
    std::uint32_t data_bits_code;
    std::uint32_t parity;
    std::uint32_t stop_bits_code;
};

constexpr FrameFormatRow kFrameFormats[] = {
    {.code = 0, .data_bits_code = 0, .parity = 1, .stop_bits_code = 0},  // 7E1
    {.code = 1, .data_bits_code = 0, .parity = 2, .stop_bits_code = 0},  // 7O1
    {.code = 2, .data_bits_code = 0, .parity = 0, .stop_bits_code = 0},  // 7N1
    {.code = 3, .data_bits_code = 1, .parity = 0, .stop_bits_code = 0},  // 8N1
    {.code = 4, .data_bits_code = 0, .parity = 1, .stop_bits_code = 1},  // 7E2
    {.code = 5, .data_bits_code = 0, .parity = 2, .stop_bits_code = 1},  // 7O2
    {.code = 6, .data_bits_code = 0, .parity = 0, .stop_bits_code = 1},  // 7N2
    {.code = 7, .data_bits_code = 1, .parity = 0, .stop_bits_code = 1},  // 8N2
    {.code = 8, .data_bits_code = 1, .parity = 1, .stop_bits_code = 0},  // 8E1
    {.code = 9, .data_bits_code = 1, .parity = 2, .stop_bits_code = 0},  // 8O1
};

// Checked at compile time: each row's code equals its index, so
// VT_UART_ConvertItemsCombinedToStruct can index kFrameFormats by code and
// VT_UART_ConvertStructToItemsCombined can report row.code.
constexpr bool FrameFormatsAreInOrder() {
    for (std::uint32_t i = 0; i < std::size(kFrameFormats); ++i) {
        if (kFrameFormats[i].code != i) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kFrameFormats) == 10 && FrameFormatsAreInOrder());

// VtUartPort: the mutable state of one port beside its constant row.
struct UartPort {
    // Null until VT_UART_Initialize; PortOf treats a port with a null row as not existing, so
    // every function refuses it.
    const VtUartPortTableRow* row = nullptr;
    // Starts as the row's base COM number; ComSettingsOf adds the instance number, and
    // VT_UART_SetPortId changes it only while the port is closed.
    std::uint16_t com_base = 0;
    // Atomic because the event thread and the pumps read it while Apply sets it; false from the
    // start of Apply until a successful device set-up.
    std::atomic<bool> open{false};
    std::uint32_t node_address = 0;
    VtUartLineSettings settings = VT_UART_DEFAULT_SETTINGS;
    // 0 means no serial device yet; Apply hands the current handle to
    // VT_WIN32_SERDEV_CreateOrRecreate and stores the one it gets back.
    std::atomic<std::uint32_t> serial_device{0};
    VtQueue send_queue{};
    VtQueue receive_queue{};
    std::uint8_t send_storage[VT_UART_QUEUE_SIZE] = {};
    std::uint8_t receive_storage[VT_UART_QUEUE_SIZE] = {};
    // Received bytes the receive queue refused; raised by ReceivePump, read and cleared together
    // by VT_UART_GetErrorCount, and cleared by the clear command.
    std::atomic<std::uint32_t> lost_bytes{0};
    plat::CriticalSection receive_lock;   // serialises the receive pump, taken without waiting
    plat::CriticalSection transmit_lock;  // serialises the transmit pump and guards chunk
    // Batch buffer of TransmitPump, touched only while transmit_lock is held.
    std::uint8_t chunk[kChunkSize] = {};
};

// Each entry is the public VT_UART function of that operation, so callers through the driver table
// get the same port checks.
constexpr VtDeviceDriver kUartDriver = {
    .get_free_send_buffer_size = VT_UART_GetFreeSendBufferSize,
    .get_used_send_buffer_size = VT_UART_GetUsedSendBufferSize,
    .send_char = VT_UART_SendChar,
    .send_string = VT_UART_SendString,
    .send_buffer = VT_UART_SendBuffer,
    .get_rx_data_available = VT_UART_GetRxDataAvailable,
    .receive_char = VT_UART_ReceiveChar,
    .receive_buffer = VT_UART_ReceiveBuffer,
    .get_state = VT_UART_GetState,
    .command = VT_UART_Command,
    .get_info = VT_UART_GetInfo,
};

// Indexed by port number 0 to 2; zero-initialised, so every row is null until VT_UART_Initialize.
UartPort g_ports[VT_UART_PORTS];
std::uint32_t g_any_slot = 0;         // the simulated interrupt, 0 until started
VtTimerElement g_pump_element{};      // the pump step of the library task
std::atomic<bool> g_pump_due{false};  // the element is armed and its step has not begun

UartPort* PortOf(std::uint8_t port);
std::uint32_t Apply(std::uint8_t port);
std::uint32_t CheckSettings(const VtUartLineSettings& settings);
VtComSettings ComSettingsOf(const UartPort& uart);
void PutWaiting(std::uint8_t port, std::uint8_t character);
bool IsConnected(const UartPort& uart);
void ReceivePump(UartPort& uart);
void TransmitPump(UartPort& uart);
void AnyInterrupt(std::uint32_t slot);
void PumpStep();
void SerialEventHandler(std::uint32_t device, std::uint32_t event);

}  // namespace

// Resets every port, an open one too, to closed with no device handle; the handle stored before is
// set to 0 without any call to the serial device.
void VT_UART_Initialize() {
    for (std::uint8_t i = 0; i < VT_UART_PORTS; ++i) {
        UartPort& uart = g_ports[i];
        uart.row = &VT_UART_PORT_TABLE[i];
        uart.com_base = uart.row->base_com_number;
        uart.open.store(false);
        uart.node_address = 0;
        uart.settings = VT_UART_DEFAULT_SETTINGS;
        uart.serial_device.store(0);
        uart.lost_bytes.store(0);
        VT_QUEUE_Initialize(&uart.send_queue, uart.send_storage, VT_UART_QUEUE_SIZE, 1, 0, 0);
        VT_QUEUE_Initialize(&uart.receive_queue, uart.receive_storage, VT_UART_QUEUE_SIZE, 1,
                            kReceiveLowMark, kReceiveHighMark);
    }
    // The interrupt is started once; a second initialisation reuses the slot, and only
    // VT_UART_ResetForTest_i clears it so that it starts again.
    if (g_any_slot == 0) {
        VT_WIN32_INTERRUPT_Start(&g_any_slot, VT_UART_PUMP_PERIOD_MS, AnyInterrupt, true,
                                 "VT_UART_Any");
    }
    // With no port open a pump step has nothing to move: the interrupt rests until one opens.
    VT_WIN32_INTERRUPT_Rest(g_any_slot);
}

std::uint32_t VT_UART_SetParam(std::uint8_t port, const VtUartLineSettings* settings) {
    UartPort* uart = PortOf(port);
    if (uart == nullptr || settings == nullptr) {
        return VT_UART_ERROR_PORT;
    }
    // The settings are stored before Apply checks them, so refused settings stay stored and show
    // in VT_UART_GetParam.
    uart->settings = *settings;
    return Apply(port);
}

std::uint32_t VT_UART_SetTransmission(std::uint8_t port, std::uint32_t baud_code,
                                      std::uint32_t data_bits_code, std::uint32_t parity,
                                      std::uint32_t stop_bits_code, std::uint32_t flow_control) {
    VtUartLineSettings settings{};
    VT_UART_ConvertItemsToStruct(&settings, baud_code, data_bits_code, parity, stop_bits_code,
                                 flow_control);
    return VT_UART_SetParam(port, &settings);
}

std::uint32_t VT_UART_SetTransmissionCombined(std::uint8_t port, std::uint32_t baud_code,
                                              std::uint32_t frame_code,
                                              std::uint32_t flow_control) {
    VtUartLineSettings settings{};
    // A frame code of 10 or more returns before VT_UART_SetParam, leaving the port and its stored
    // settings untouched.
    if (!VT_UART_ConvertItemsCombinedToStruct(&settings, baud_code, frame_code, flow_control)) {
        return VT_UART_ERROR_DEVICE;
    }
    return VT_UART_SetParam(port, &settings);
}

VtUartLineSettings VT_UART_GetParam(std::uint8_t port) {
    const UartPort* uart = PortOf(port);
    return uart != nullptr ? uart->settings : VtUartLineSettings{};
}

std::uint32_t VT_UART_SetPortId(std::uint8_t port, std::uint16_t com_number) {
    UartPort* uart = PortOf(port);
    if (uart == nullptr) {
        return VT_UART_ERROR_PORT;
    }
    // The COM base takes effect only at the next Apply, through ComSettingsOf, so an open port
    // keeps the number it was set up with.
    if (uart->open.load()) {
        return VT_UART_ERROR_OPEN;
    }
    uart->com_base = com_number;
    return VT_UART_OK;
}

std::uint16_t VT_UART_LogicalToPhysicalDevice(std::uint8_t port) {
    const UartPort* uart = PortOf(port);
    return uart != nullptr ? uart->com_base : 0;
}

void VT_UART_SetNodeAddress(std::uint8_t port, std::uint32_t address) {
    if (UartPort* uart = PortOf(port)) {
        uart->node_address = address;
    }
}

std::uint32_t VT_UART_GetNodeAddress(std::uint8_t port) {
    const UartPort* uart = PortOf(port);
    return uart != nullptr ? uart->node_address : 0;
}

bool VT_UART_ConvertItemsToStruct(VtUartLineSettings* settings, std::uint32_t baud_code,
                                  std::uint32_t data_bits_code, std::uint32_t parity,
                                  std::uint32_t stop_bits_code, std::uint32_t flow_control) {
    if (settings == nullptr) {
        return false;
    }
    *settings = VtUartLineSettings{.baud_code = baud_code,
                                   .data_bits_code = data_bits_code,
                                   .parity = parity,
                                   .stop_bits_code = stop_bits_code,
                                   .flow_control = flow_control};
    return true;
}

bool VT_UART_ConvertItemsCombinedToStruct(VtUartLineSettings* settings, std::uint32_t baud_code,
                                          std::uint32_t frame_code, std::uint32_t flow_control) {
    // Example: frame code 8 reads row 8, data-bits code 1, parity 1, stop-bits code 0 (8E1); baud
    // code and flow control pass through unchecked.
    if (settings == nullptr || frame_code >= std::size(kFrameFormats)) {
        return false;
    }
    const FrameFormatRow& row = kFrameFormats[frame_code];
    return VT_UART_ConvertItemsToStruct(settings, baud_code, row.data_bits_code, row.parity,
                                        row.stop_bits_code, flow_control);
}

bool VT_UART_ConvertStructToItemsCombined(std::uint32_t* baud_code, std::uint32_t* frame_code,
                                          std::uint32_t* flow_control,
                                          const VtUartLineSettings* settings) {
    if (baud_code == nullptr || frame_code == nullptr || flow_control == nullptr ||
        settings == nullptr) {
        return false;
    }
    // The first row with the same three codes wins; parity 3 or 4 appears in no row, so mark and
    // space settings give false.
    for (const FrameFormatRow& row : kFrameFormats) {
        if (row.data_bits_code == settings->data_bits_code && row.parity == settings->parity &&
            row.stop_bits_code == settings->stop_bits_code) {
            *baud_code = settings->baud_code;
            *frame_code = row.code;
            *flow_control = settings->flow_control;
            return true;
        }
    }
    return false;
}

bool VT_UART_ConvertBaudrateToEnum(std::uint32_t* baud_code, std::uint32_t bits_per_second) {
    // Example: 115200 is found at index 10, while 14400 is not in the table and gives false.
    const auto* found = std::find(std::begin(kBaudRates), std::end(kBaudRates), bits_per_second);
    if (baud_code == nullptr || found == std::end(kBaudRates)) {
        return false;
    }
    *baud_code = static_cast<std::uint32_t>(found - std::begin(kBaudRates));
    return true;
}

bool VT_UART_ConvertEnumToBaudrate(std::uint32_t* bits_per_second, std::uint32_t baud_code) {
    if (bits_per_second == nullptr || baud_code >= std::size(kBaudRates)) {
        return false;
    }
    *bits_per_second = kBaudRates[baud_code];
    return true;
}

const VtDeviceDriver* VT_UART_GetDeviceDriver() {
    return &kUartDriver;
}

std::uint32_t VT_UART_GetFreeSendBufferSize(std::uint8_t port) {
    UartPort* uart = PortOf(port);
    return uart != nullptr ? VT_IDEVDRV_GetFreeSendBufferSize(&uart->send_queue) : 0;
}

std::uint32_t VT_UART_GetUsedSendBufferSize(std::uint8_t port) {
    UartPort* uart = PortOf(port);
    return uart != nullptr ? VT_IDEVDRV_GetUsedSendBufferSize(&uart->send_queue) : 0;
}

void VT_UART_SendChar(std::uint8_t port, std::uint8_t character) {
    if (PortOf(port) != nullptr) {
        PutWaiting(port, character);
    }
}

void VT_UART_SendString(std::uint8_t port, const char* text) {
    // PortOf is checked on every pass; a null text or an empty string queues nothing.
    for (; PortOf(port) != nullptr && text != nullptr && *text != '\0'; ++text) {
        PutWaiting(port, static_cast<std::uint8_t>(*text));
    }
}

void VT_UART_SendBuffer(std::uint8_t port, const std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; PortOf(port) != nullptr && bytes != nullptr && i < count; ++i) {
        PutWaiting(port, bytes[i]);
    }
}

std::uint32_t VT_UART_GetRxDataAvailable(std::uint8_t port) {
    UartPort* uart = PortOf(port);
    return uart != nullptr ? VT_IDEVDRV_GetRxDataAvailable(&uart->receive_queue) : 0;
}

std::uint8_t VT_UART_ReceiveChar(std::uint8_t port) {
    UartPort* uart = PortOf(port);
    return uart != nullptr ? VT_IDEVDRV_ReceiveChar(&uart->receive_queue) : 0;
}

std::uint32_t VT_UART_ReceiveBuffer(std::uint8_t port, std::uint8_t* buffer, std::uint32_t count) {
    UartPort* uart = PortOf(port);
    return uart != nullptr ? VT_IDEVDRV_ReceiveBuffer(&uart->receive_queue, buffer, count) : 0;
}

std::uint32_t VT_UART_GetState(std::uint8_t port) {
    const UartPort* uart = PortOf(port);
    // A port with no device handle reports not connected without asking the serial device.
    const std::uint32_t device = uart != nullptr ? uart->serial_device.load() : 0;
    return device != 0 ? VT_WIN32_SERDEV_GetState(device) : VT_WIN32_SERDEV_NOT_CONNECTED;
}

std::uint32_t VT_UART_Command(std::uint8_t port, std::uint32_t command) {
    UartPort* uart = PortOf(port);
    if (uart == nullptr) {
        return 0;
    }
    // Flush drops the received bytes, then waits in 1 ms steps, pumping itself, until the send
    // queue is empty or the port stops being open and connected; the generic command is not
    // called.
    if (command == VT_IDEVDRV_COMMAND_FLUSH) {
        VT_QUEUE_Clear(&uart->receive_queue);
        while (VT_IDEVDRV_GetUsedSendBufferSize(&uart->send_queue) != 0 && IsConnected(*uart)) {
            TransmitPump(*uart);
            RTOS_OSAL_WIN32_BlockingSleep(kWaitStepMs);
        }
        return VT_IDEVDRV_COMMAND_DONE;
    }
    // Clear resets lost_bytes here and still goes on to the generic command for the queues.
    if (command == VT_IDEVDRV_COMMAND_CLEAR) {
        uart->lost_bytes.store(0);
    }
    return VT_IDEVDRV_Command(&uart->send_queue, &uart->receive_queue, VT_UART_GetState(port),
                              command);
}

void VT_UART_GetInfo(std::uint8_t port, VtDeviceInfo* info) {
    const UartPort* uart = PortOf(port);
    if (uart != nullptr && info != nullptr) {
        *info = VtDeviceInfo{
            .value1 = kUartInfoValue, .value2 = kUartInfoValue, .name = uart->row->name};
    }
}

bool VT_UART_IsTxDone(std::uint8_t port) {
    UartPort* uart = PortOf(port);
    if (uart == nullptr) {
        return true;
    }
    // A port without a device handle counts as not transmitting, so only its send queue decides.
    const std::uint32_t device = uart->serial_device.load();
    return VT_IDEVDRV_GetUsedSendBufferSize(&uart->send_queue) == 0 &&
           (device == 0 || !VT_WIN32_SERDEV_TxIsOngoing(device));
}

std::array<std::uint32_t, 4> VT_UART_GetErrorCount(std::uint8_t port) {
    UartPort* uart = PortOf(port);
    // exchange reads and clears in one step, so a byte lost by a concurrent ReceivePump is counted
    // in this call or the next.
    return {0, 0, 0, uart != nullptr ? uart->lost_bytes.exchange(0) : 0};
}

bool VT_UART_IsSendingBreak(std::uint8_t) {
    return false;
}

void VT_UART_SendBreak(std::uint8_t) {}

void VT_UART_SetRTS(std::uint8_t, bool) {}

void VT_UART_SubscribeErrors(std::uint8_t, VtUartErrorCallback) {}

void VT_UART_UnsubscribeErrors(std::uint8_t) {}

std::uint32_t VT_UART_GetBreakCount(std::uint8_t) {
    return 0;
}

void VT_UART_RunPump_i() {
    PumpStep();
}

bool VT_UART_PumpStepDue_i() {
    return g_pump_due.load();
}

bool VT_UART_IsOpen_i(std::uint8_t port) {
    const UartPort* uart = PortOf(port);
    return uart != nullptr && uart->open.load();
}

std::uint32_t VT_UART_GetSerialDevice_i(std::uint8_t port) {
    const UartPort* uart = PortOf(port);
    return uart != nullptr ? uart->serial_device.load() : 0;
}

// Clearing g_pump_due after cancelling the element lets the next AnyInterrupt arm it again.
void VT_UART_ResetForTest_i() {
    if (g_any_slot != 0) {
        VT_WIN32_INTERRUPT_Stop(g_any_slot);
        g_any_slot = 0;
    }
    VT_TIMER_CancelTimeout(&g_pump_element);
    g_pump_due.store(false);
}

namespace {

// Example: port 3 is refused, and so is port 1 before VT_UART_Initialize, since its row is still
// null.
UartPort* PortOf(std::uint8_t port) {
    return port < VT_UART_PORTS && g_ports[port].row != nullptr ? &g_ports[port] : nullptr;
}

// Callers pass a port already checked by PortOf. Refused settings return before the port is
// touched, so an open port stays open on its old device set-up.
std::uint32_t Apply(std::uint8_t port) {
    UartPort& uart = g_ports[port];
    if (const std::uint32_t refused = CheckSettings(uart.settings); refused != VT_UART_OK) {
        return refused;
    }
    // Each process instance gets its own socket port: UART1 in instance 2 uses 55700 + 2 = 55702,
    // the sum cut to 16 bits.
    const std::size_t instance = VT_WIN32_MAIN_GetInstanceId();
    const VtAutoSocketSettings socket_settings{
        .address = uart.row->address,
        .port = static_cast<std::uint16_t>(uart.row->base_tcp_port + instance)};
    const VtComSettings com_settings = ComSettingsOf(uart);
    // The port counts as closed during the set-up, so the pumps and the disconnect handling leave
    // it alone while the device changes; it stays closed if the set-up fails.
    uart.open.store(false);
    std::uint32_t device = uart.serial_device.load();
    // Any row kind other than COM is treated as a socket.
    const std::uint32_t kind = uart.row->kind == VT_WIN32_SERDEV_KIND_COM
                                   ? VT_WIN32_SERDEV_KIND_COM
                                   : VT_WIN32_SERDEV_KIND_SOCKET;
    if (!VT_WIN32_SERDEV_CreateOrRecreate(&device, kind, uart.row->name, &socket_settings,
                                          &com_settings, uart.serial_device.load())) {
        return VT_UART_ERROR_DEVICE;
    }
    // The handle is stored before the callback is installed and before open turns true, so
    // SerialEventHandler can match events from the device to this port.
    uart.serial_device.store(device);
    VT_WIN32_SERDEV_InstallEventCallback(device, SerialEventHandler);
    uart.open.store(true);
    VT_WIN32_INTERRUPT_Resume(g_any_slot);  // on its grid, as if it had never rested
    // Queued only after open is true: PutWaiting drives the transmit pump, which sends only on an
    // open, connected port.
    if (uart.settings.flow_control == 1 && kind == VT_WIN32_SERDEV_KIND_COM) {
        PutWaiting(port, kXon);
    }
    return VT_UART_OK;
}

// The first refused setting's code, in the order the firmware checked them; 0 when all are valid.
std::uint32_t CheckSettings(const VtUartLineSettings& settings) {
    // Example: baud code 11 with parity 9 gives 4, the baud error, since baud is checked first.
    if (settings.baud_code >= std::size(kBaudRates)) {
        return VT_UART_ERROR_BAUD;
    }
    if (settings.data_bits_code > 1) {
        return VT_UART_ERROR_DATA_BITS;
    }
    if (settings.parity > 4) {
        return VT_UART_ERROR_PARITY;
    }
    if (settings.stop_bits_code > 1) {
        return VT_UART_ERROR_STOP_BITS;
    }
    if (settings.flow_control > 2) {
        return VT_UART_ERROR_FLOW;
    }
    return VT_UART_OK;
}

// Settings must have passed CheckSettings, since baud_code indexes the table. Example: COM base 2
// in instance 1 with the defaults gives COM number 3, 9600 bits per second, 8 data bits, no
// parity, 1 stop bit.
VtComSettings ComSettingsOf(const UartPort& uart) {
    const std::size_t instance = VT_WIN32_MAIN_GetInstanceId();
    return VtComSettings{
        .com_number = static_cast<std::uint16_t>(uart.com_base + instance),
        .baud = kBaudRates[uart.settings.baud_code],
        .data_bits = uart.settings.data_bits_code == 0 ? 7u : 8u,
        .parity = uart.settings.parity,
        .stop_bits = uart.settings.stop_bits_code == 0 ? 1u : 2u,
        .flow_control = uart.settings.flow_control,  // 0 and 1: none at the port, 2 RTS/CTS
        .watch_modem_lines = 0,
    };
}

// Puts one byte into the send queue; while it is full, drives the transmit pump and waits 1 ms.
void PutWaiting(std::uint8_t port, std::uint8_t character) {
    UartPort& uart = g_ports[port];
    // The wait lasts as long as the queue stays full; on a port that is not open and connected the
    // pump moves nothing, so only a change of that state ends it.
    while (!VT_QUEUE_Put(&uart.send_queue, &character)) {
        TransmitPump(uart);
        RTOS_OSAL_WIN32_BlockingSleep(kWaitStepMs);
    }
}

bool IsConnected(const UartPort& uart) {
    const std::uint32_t device = uart.serial_device.load();
    // Open, a device handle and the connected state are all required; the pumps and the flush loop
    // move bytes only while this holds.
    return uart.open.load() && device != 0 &&
           VT_WIN32_SERDEV_GetState(device) == VT_WIN32_SERDEV_CONNECTED;
}

void ReceivePump(UartPort& uart) {
    // TryEnter lets the event thread and the library task skip this pass, rather than wait, when
    // the other is already pumping this port.
    if (!IsConnected(uart) || !uart.receive_lock.TryEnter()) {
        return;
    }
    const std::uint32_t device = uart.serial_device.load();
    // Free room of the receive queue; with none, the bytes stay in the serial device for a later
    // pass.
    const std::uint32_t free = VT_IDEVDRV_GetFreeSendBufferSize(&uart.receive_queue);
    if (free != 0 && VT_WIN32_SERDEV_RxDataIsAvailable(device)) {
        // Example: 100 bytes free gives room 100, so at most 100 bytes are read from the device in
        // this pass.
        const std::uint32_t room = std::min(free, kChunkSize);
        std::uint32_t count = 0;
        const std::uint8_t* bytes = VT_WIN32_SERDEV_BeginRxDataRead(device, room, &count);
        for (std::uint32_t i = 0; bytes != nullptr && i < count; ++i) {
            // A byte the queue refuses is dropped and counted in lost_bytes.
            if (!VT_QUEUE_Put(&uart.receive_queue, &bytes[i])) {
                uart.lost_bytes.fetch_add(1);
            }
        }
        // EndRxDataRead is paired only with a BeginRxDataRead that returned bytes.
        if (bytes != nullptr) {
            VT_WIN32_SERDEV_EndRxDataRead(device);  // a COM port reads its next byte now
        }
    }
    uart.receive_lock.Leave();
}

// Hands the queued bytes to the serial device in batches of up to 8192 bytes. A transmission still
// in progress is not waited for here: the batch waits for a later pass.
void TransmitPump(UartPort& uart) {
    // A second caller, such as a sender in PutWaiting while the library task pumps, returns at
    // once instead of waiting.
    if (!uart.transmit_lock.TryEnter()) {
        return;
    }
    // Several batches can go in one call; the loop stops when the queue is empty, the port
    // disconnects, the device is still transmitting or a send fails.
    while (VT_IDEVDRV_GetUsedSendBufferSize(&uart.send_queue) != 0 && IsConnected(uart)) {
        const std::uint32_t device = uart.serial_device.load();
        if (VT_WIN32_SERDEV_TxIsOngoing(device)) {
            break;
        }
        std::uint32_t count = 0;
        // Takes bytes in queue order until the queue is empty or the chunk is full.
        while (count < kChunkSize && VT_QUEUE_Get(&uart.send_queue, &uart.chunk[count])) {
            ++count;
        }
        if (!VT_WIN32_SERDEV_SendBuffer(device, uart.chunk, count)) {
            break;
        }
    }
    uart.transmit_lock.Leave();
}

// "VT_UART_Any", interrupt context: hands one pump step to the library task.
void AnyInterrupt(std::uint32_t) {
    // exchange lets only the tick that finds no step pending arm the timer element; later ticks do
    // nothing until PumpStep begins.
    if (!g_pump_due.exchange(true)) {
        VT_TIMER_SetTimeout(&g_pump_element, PumpStep, 1, false, false);
    }
}

// The library task (task-level timer element), or a test.
void PumpStep() {
    // Cleared before the pumps run, so a tick during this step arms the next one instead of being
    // lost.
    g_pump_due.store(false);
    // Receive runs before transmit for each port, in the order 0, 1, 2.
    for (UartPort& uart : g_ports) {
        if (uart.row != nullptr) {
            ReceivePump(uart);
            TransmitPump(uart);
        }
    }
}

// The serial device's event thread.
void SerialEventHandler(std::uint32_t device, std::uint32_t event) {
    for (UartPort& uart : g_ports) {
        // Events are matched to ports by device handle; a handle of 0 matches no port.
        if (uart.row == nullptr || device == 0 || uart.serial_device.load() != device) {
            continue;
        }
        // A disconnect drops both queues only on an open port; while Apply sets up the device the
        // port is closed and its queues stay.
        if (event == VT_WIN32_SERDEV_EVENT_DISCONNECTED && uart.open.load()) {
            VT_QUEUE_Clear(&uart.send_queue);
            VT_QUEUE_Clear(&uart.receive_queue);
        } else if (event == VT_WIN32_SERDEV_EVENT_DATA_RECEIVED) {
            ReceivePump(uart);
        }
    }
}

}  // namespace
