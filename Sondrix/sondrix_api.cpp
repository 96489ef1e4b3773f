/*
 * Exposes the exported C interface over a single board, its data and a worker thread, all kept as
 * file-scope globals. Host bytes and timer ticks go to the board, and the worker is woken when a
 * call makes a frame complete. Answers leave through SLAVE_LINK_Transmit, which hands each byte to
 * the host's receive callback. Sensor and RS485 calls pass the shared data to the sensor layer,
 * then wake the worker. Settings are stored under a mutex or in atomics, and are read at start or
 * at each connection.
 */
#include "sondrix_api.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "slave_main.h"

namespace {

// Settings the host hands in on its threads.
struct HostSettings {
    // Guards both strings: the setters write them from any host thread and Slave_Start_Handle
    // reads the folder.
    std::mutex mutex;
    std::string folder;
    std::string library_path;
};

// Atomic because the setters run on host threads while the worker reads this pointer; each release
// store pairs with an acquire load.
std::atomic<SondrixReceiveCallback> g_receive{nullptr};
std::atomic<SondrixEditCtrlCallback> g_edit_ctrl{nullptr};
// Compared with 1 at each connection, so any other value selects files.
std::atomic<std::uint32_t> g_sfx_flag{0};

// One callback call per byte, on the worker; without a callback the frame is dropped.
void SLAVE_LINK_Transmit(void*, std::span<const std::uint8_t> frame) {
    const SondrixReceiveCallback receive = g_receive.load(std::memory_order_acquire);
    if (receive == nullptr) {
        return;
    }
    for (const std::uint8_t byte : frame) {
        receive(byte);
    }
}

// The library's one board. Destroyed in reverse order at unload: the worker is joined before the
// board and its data go.
HostSettings g_settings;
SlaveData g_data;
SlaveBoard g_board{SLAVE_CMD_BoardCommands(), &g_data, SlaveTransmit{.send = SLAVE_LINK_Transmit}};
SlaveWorker g_worker{g_board, g_data};
std::mutex g_start_mutex;

}  // namespace

extern "C" {

void* Slave_Start_Handle(std::uint8_t* board_number) {
    if (board_number == nullptr) {
        return nullptr;
    }
    // Serialises concurrent starts so only one caller reaches Start; later callers see the running
    // worker and get the same handle.
    const std::lock_guard start_lock(g_start_mutex);
    if (g_worker.IsRunning()) {
        return g_worker.Handle();
    }
    std::string folder;
    {
        const std::lock_guard lock(g_settings.mutex);
        // Copied under the lock so a concurrent SetEEPROMBinFilePath cannot change the string
        // while the worker starts.
        folder = g_settings.folder;
    }
    // Before the worker exists, so that bytes the host sends right after the start are kept.
    g_board.ClearReceive();
    g_data.jobs.Clear();
    return g_worker.Start(*board_number, std::move(folder)) ? g_worker.Handle() : nullptr;
}

void Slave_SetByte(int value) {
    // The before/after check wakes the worker only on the byte that completes a frame, such as the
    // 312th; bytes dropped while it stays complete wake nothing.
    const bool was_complete = g_board.FrameComplete();
    g_board.OnByte(value);
    if (!was_complete && g_board.FrameComplete()) {
        g_worker.Wake();
    }
}

std::uint8_t Slave_GetByte(void) {
    return g_board.LastByte();
}

std::uint8_t Slave_TimeOut(void) {
    const bool was_complete = g_board.FrameComplete();
    // A tick can complete a frame after three idle ticks, so it uses the same edge check as
    // Slave_SetByte.
    const std::uint8_t timer = g_board.Tick();
    if (!was_complete && g_board.FrameComplete()) {
        g_worker.Wake();
    }
    return timer;
}

SondrixReceiveCallback Slave_SetCallBack_MainBoard_RevData_QDXBoard(SondrixReceiveCallback cb) {
    g_receive.store(cb, std::memory_order_release);
    return cb;
}

SondrixEditCtrlCallback Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard(
    SondrixEditCtrlCallback cb) {
    g_edit_ctrl.store(cb, std::memory_order_release);
    return cb;
}

void Slave_SetCallBack_ComSendDataSensor(void) {}

void SetEEPROMBinFilePath(const char* folder) {
    if (folder == nullptr) {
        return;
    }
    const std::lock_guard lock(g_settings.mutex);
    g_settings.folder = folder;
}

void SetDLLFilePath(const char* path) {
    if (path == nullptr) {
        return;
    }
    const std::lock_guard lock(g_settings.mutex);
    g_settings.library_path = path;
}

std::uint32_t SetSFXFlag(std::uint32_t flag) {
    g_sfx_flag.store(flag, std::memory_order_relaxed);
    return flag;
}

std::uint8_t Slave_ConnectSensor(std::uint8_t device_class, std::uint8_t connect,
                                 const char* image_file, std::uint8_t page) {
    // The flag is read at each connection.
    const bool from_host = g_sfx_flag.load(std::memory_order_relaxed) == 1;
    const std::uint8_t result =
        SLAVE_INPUT_Connect(g_data, device_class, connect, image_file, page, from_host,
                            g_edit_ctrl.load(std::memory_order_acquire));
    g_worker.Wake();
    return result;
}

void Slave_SetInputSrcData(std::uint8_t device_class, int input_type, const void* values,
                           const std::uint8_t* image, int image_selector) {
    SLAVE_INPUT_Push(g_data, device_class, input_type, values, image, image_selector);
    g_worker.Wake();
}

int Slave_TransRS485(std::uint8_t channel, std::uint16_t* length, std::uint8_t* buffer) {
    const int result = SLAVE_RS_Trans(g_data.rs485, channel, length, buffer);
    g_worker.Wake();
    return result;
}

}  // extern "C"
