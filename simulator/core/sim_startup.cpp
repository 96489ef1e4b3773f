/*
 * Runs the firmware on a detached thread and watches its start-up without any toolkit. The thread
 * calls VT_WIN32_Main with the program path and runtime options, records the exit code under a
 * mutex and wakes waiters through a condition variable; SimFirmwareHasReturned and
 * SimFirmwareExitCode read that record. SimStartupPoll reads start state, stored version and board
 * type through a replaceable table of firmware accessors. It keeps its outcome in atomics, so
 * later calls answer without reading the firmware. SimRunHeadless chains the steps in order:
 * register services, prepare the library, start the firmware, poll until started, then wait for
 * the firmware's return and end the process with its code.
 */
#include "sim_startup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "app_topology.h"
#include "mea_controller.h"
#include "plat_process.h"
#include "plat_thread.h"
#include "sensor_link.h"
#include "sim_connect.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sim_link.h"
#include "sim_resources.h"
#include "ui_screens_calibration.h"
#include "ui_screens_home.h"
#include "ui_screens_service.h"
#include "ui_services.h"
#include "vt_win32_main.h"

namespace {

// Parameter id read by the version check; 255 as element asks for the whole parameter.
constexpr std::uint32_t kParamStoreVersion = 17;
constexpr std::uint32_t kWholeParam = 255;
constexpr std::uint8_t kBoardTypeSensorBoard = 1;

// Null means the firmware's own accessors are used.
std::atomic<const SimFirmwareTable*> g_firmware_table{nullptr};
std::atomic<SimMessageSink> g_message_sink{nullptr};

enum class PollState : std::uint8_t { kWaiting, kRunning, kExit };
// Leaves kWaiting once the start state is 1 or 2, for kRunning or kExit; neither is ever left
// again.
std::atomic<PollState> g_poll_state{PollState::kWaiting};
std::atomic<int> g_poll_exit_code{0};

// returned and exit_code are guarded by mutex; returned_changed is notified once, when the entry
// returns.
struct FirmwareThread {
    std::mutex mutex;
    std::condition_variable returned_changed;
    bool returned = false;
    int exit_code = 0;
    plat::Thread thread;
};

FirmwareThread& Firmware() {
    // Never destroyed: the thread runs until the process ends.
    static FirmwareThread* firmware = new FirmwareThread;
    return *firmware;
}

SimFirmwareTable FirmwareTable() {
    const SimFirmwareTable* table = g_firmware_table.load(std::memory_order_acquire);
    // A copy, so one poll uses one table throughout.
    return table != nullptr ? *table : SimDefaultFirmwareTable();
}

void PrintToStderr(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

}  // namespace

SimFirmwareTable SimDefaultFirmwareTable() {
    return SimFirmwareTable{APP_CONFDATA_GetStartState, APP_CHANNEL_GetBoardType,
                            APP_CONFDATA_GetParam};
}

void SimSetFirmwareTable(const SimFirmwareTable* table) {
    // The copy lives in static storage, so the caller's table need not outlive the call; each
    // later set overwrites it.
    static SimFirmwareTable kept{};
    if (table != nullptr) {
        kept = *table;
        g_firmware_table.store(&kept, std::memory_order_release);
    } else {
        g_firmware_table.store(nullptr, std::memory_order_release);
    }
}

void SimSetMessageSink(SimMessageSink sink) {
    g_message_sink.store(sink, std::memory_order_release);
}

void SimShowMessage(const char* caption, const char* text) {
    SimMessageSink sink = g_message_sink.load(std::memory_order_acquire);
    (sink != nullptr ? sink : PrintToStderr)(caption, text);
}

void SimRegisterFirmwareServices() {
    UI_RegisterServices();
    SENSOR_LINK_RegisterServices();
    MEA_RegisterServices();
    UI_ScreensCalibration_Register();
    UI_ScreensHome_Register();
    UI_ScreensService_Register();
    SIMLINK_RegisterTransmit();
    SimRegisterImageSlots();
    SimRegisterSensorConnection();
}

int SimPrepareLibrary(const SimStartOptions& options, std::span<const std::uint8_t> image) {
    // A failed load does not stop the start-up; only a missing place or missing copy does.
    switch (SIM_LIBRARY_Lookup(options.program_folder, image, options.library_places)) {
        case SimLibraryLookup::kNoPlace:
            SimShowMessage(SIM_CAPTION_ERROR, SIM_TEXT_NO_WORKING_FOLDER);
            return SIM_EXIT_STARTUP_FAILED;
        case SimLibraryLookup::kNoCopy:
            SimShowMessage(SIM_CAPTION_ERROR, SIM_TEXT_NO_LIBRARY);
            return SIM_EXIT_STARTUP_FAILED;
        case SimLibraryLookup::kBeside:
        case SimLibraryLookup::kEmbedded:
        case SimLibraryLookup::kLoadFailed:
            break;
    }
    return 0;
}

void SimulationThreadProc(void* argument) {
    const auto& options = *static_cast<const SimStartOptions*>(argument);
    // The parameter image lives beside the program, wherever the program was started from.
    APP_EEPROM_SetFolder((options.program_folder + "/").c_str());
    // argv[0] is the program path, then the runtime options. The char pointers point into
    // arguments, which lives until VT_WIN32_Main returns, and the list ends with a null entry as a
    // C argv does.
    std::vector<std::string> arguments{options.program_path};
    arguments.insert(arguments.end(), options.runtime_options.begin(),
                     options.runtime_options.end());
    std::vector<char*> argv;
    for (std::string& argument_text : arguments) {
        argv.push_back(argument_text.data());
    }
    argv.push_back(nullptr);
    const int code = VT_WIN32_Main(static_cast<int>(arguments.size()), argv.data());
    FirmwareThread& firmware = Firmware();
    {
        // The flag is set under the mutex before the notify, so a waiter that wakes or checks
        // afterwards always sees it.
        const std::lock_guard lock(firmware.mutex);
        firmware.returned = true;
        firmware.exit_code = code;
    }
    firmware.returned_changed.notify_all();
}

bool SimStartFirmware(const SimStartOptions& options) {
    FirmwareThread& firmware = Firmware();
    // The thread API takes a void pointer; SimulationThreadProc only reads the options as const.
    if (!firmware.thread.Start("Simulation", 0, SimulationThreadProc,
                               const_cast<SimStartOptions*>(&options))) {
        return false;
    }
    // Never joined: its end is told through the returned flag, and the process ends after it.
    firmware.thread.Detach();
    return true;
}

bool SimFirmwareHasReturned() {
    FirmwareThread& firmware = Firmware();
    const std::lock_guard lock(firmware.mutex);
    return firmware.returned;
}

int SimFirmwareExitCode() {
    FirmwareThread& firmware = Firmware();
    const std::lock_guard lock(firmware.mutex);
    return firmware.exit_code;
}

SimPollResult SimStartupPoll() {
    switch (g_poll_state.load(std::memory_order_acquire)) {
        case PollState::kRunning:
            return SimPollResult::kRunning;
        case PollState::kExit:
            return SimPollResult::kExit;
        case PollState::kWaiting:
            break;
    }
    const SimFirmwareTable table = FirmwareTable();
    // A missing accessor counts as state 0, so the poll keeps waiting.
    const std::uint8_t state = table.get_start_state != nullptr ? table.get_start_state() : 0;
    if (state != APP_START_STATE_LOADED && state != APP_START_STATE_INITIALISED) {
        return SimPollResult::kWaiting;
    }
    // Only state 1 (store loaded) checks the version; state 2 goes straight on.
    if (state == APP_START_STATE_LOADED) {
        char version[4] = {};
        if (table.get_param != nullptr) {
            table.get_param(kParamStoreVersion, kWholeParam, version, sizeof version);
        }
        // Compares the four characters of "V003" without a terminator; with no get_param the
        // zeroed bytes fail and the start-up ends.
        if (std::memcmp(version, SIM_STORE_VERSION, sizeof version) != 0) {
            SimShowMessage(SIM_CAPTION_ERROR, SIM_TEXT_BAD_STORE);
            g_poll_exit_code.store(SIM_EXIT_STARTUP_FAILED, std::memory_order_relaxed);
            g_poll_state.store(PollState::kExit, std::memory_order_release);
            return SimPollResult::kExit;
        }
    }
    const std::uint8_t board_type = table.get_board_type != nullptr ? table.get_board_type() : 0;
    if (board_type == kBoardTypeSensorBoard) {
        SIM_LIBRARY_Bind();
    }
    // kStarted is returned only this once; every later call gets kRunning.
    g_poll_state.store(PollState::kRunning, std::memory_order_release);
    return SimPollResult::kStarted;
}

int SimPollExitCode() {
    return g_poll_exit_code.load(std::memory_order_relaxed);
}

void SimRunHeadless(const SimStartOptions& options) {
    // Kept for the firmware thread, which outlives this call's caller in principle.
    static const SimStartOptions kept = options;
    SimRegisterFirmwareServices();
    const int prepared = SimPrepareLibrary(kept, SimEmbeddedLibrary());
    // A non-zero result is already SIM_EXIT_STARTUP_FAILED with its message shown.
    if (prepared != 0) {
        plat::ExitProcess(prepared);
    }
    if (!SimStartFirmware(kept)) {
        SimShowMessage(SIM_CAPTION_ERROR, "The firmware thread could not be started.");
        plat::ExitProcess(SIM_EXIT_STARTUP_FAILED);
    }
    FirmwareThread& firmware = Firmware();
    bool started = false;
    // Taking the lock before testing returned keeps a notify from slipping in between the test and
    // the wait.
    std::unique_lock lock(firmware.mutex);
    while (!firmware.returned) {
        if (!started) {
            // The poll runs unlocked; the timed wait then paces it at 500 ms but also ends early
            // when the firmware returns.
            lock.unlock();
            const SimPollResult result = SimStartupPoll();
            if (result == SimPollResult::kExit) {
                plat::ExitProcess(SimPollExitCode());
            }
            started = result == SimPollResult::kStarted;
            lock.lock();
            // After the start-up there is nothing left to poll: wait for the firmware's end.
            firmware.returned_changed.wait_for(lock,
                                               std::chrono::milliseconds(SIM_STARTUP_POLL_MS));
        } else {
            // A spurious wake only re-tests returned in the loop.
            firmware.returned_changed.wait(lock);
        }
    }
    const int code = firmware.exit_code;
    lock.unlock();
    plat::ExitProcess(code);
}
