/*
 * Finds, loads and binds the sensor-board library and keeps its entry points for the rest of the
 * simulator. SIM_LIBRARY_Lookup runs first: a library file beside the program sets SFX flag 0 and
 * defers opening; otherwise the flag becomes 1 and the embedded image is opened at once.
 * SIM_LIBRARY_Bind then opens the beside file if needed and resolves the exported names, and
 * SIM_LIBRARY_BindEntries checks the five entries it calls, publishes them, gives the library its
 * folder, flag and two callbacks, and starts its worker before the link gets the send and timeout
 * entries. Lookup result, folder, library and entries share one mutex; the SFX flag and edit
 * handler are atomics outside it.
 */
#include "sim_library.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "sim_link.h"

namespace {

// Every field is read and written only under mutex.
struct LibraryState {
    std::mutex mutex;
    SimLibraryEntries entries{};
    std::string program_folder;
    SimLibraryLookup lookup = SimLibraryLookup::kLoadFailed;
    // Never destroyed: the library stays loaded while its worker and the firmware run.
    plat::DynamicLibrary* library = nullptr;
};

LibraryState& State() {
    // Allocated and never freed, so no exit-time destructor runs on the state or its mutex while
    // the library may still be loaded.
    static LibraryState* state = new LibraryState;
    return *state;
}

// 0 when the lookup finds the library file beside the program, 1 otherwise; the release stores in
// SIM_LIBRARY_Lookup pair with the acquire load in SimGetSfxFlag.
std::atomic<std::uint32_t> g_sfx_flag{0};
// Null until SimSetEditCtrlHandler installs one; SimOnLibraryEditCtrl answers 1 meanwhile.
std::atomic<SondrixEditCtrlCallback> g_edit_ctrl_handler{nullptr};
// The board number the library reads at its start: 1 answers as the board at address 0x11.
std::uint8_t g_board_number = 0;

template <typename Function>
Function SymbolOf(const plat::DynamicLibrary& library, const char* name) {
    // BindEntries treats a null result as a missing entry.
    return reinterpret_cast<Function>(library.Symbol(name));
}

bool IsReadable(const std::string& path) {
    // Only tests that the file opens; a file that exists but cannot be opened for reading counts
    // as absent.
    const std::ifstream file(path, std::ios::binary);
    return file.is_open();
}

}  // namespace

// Resolves eleven names; BindEntries checks only five of them, the others are stored as resolved.
SimLibraryEntries SIM_LIBRARY_Resolve(const plat::DynamicLibrary& library) {
    SimLibraryEntries entries{};
    entries.start_handle = SymbolOf<SondrixStartHandleFn>(library, "Slave_Start_Handle");
    entries.set_byte = SymbolOf<SondrixSetByteFn>(library, "Slave_SetByte");
    entries.get_byte = SymbolOf<SondrixGetByteFn>(library, "Slave_GetByte");
    entries.time_out = SymbolOf<SondrixTimeOutFn>(library, "Slave_TimeOut");
    entries.set_receive_callback =
        SymbolOf<SondrixSetReceiveFn>(library, "Slave_SetCallBack_MainBoard_RevData_QDXBoard");
    entries.set_edit_ctrl_callback =
        SymbolOf<SondrixSetEditCtrlFn>(library, "Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard");
    entries.set_eeprom_folder = SymbolOf<SondrixSetFolderFn>(library, "SetEEPROMBinFilePath");
    entries.set_sfx_flag = SymbolOf<SondrixSetSfxFlagFn>(library, "SetSFXFlag");
    entries.connect_sensor = SymbolOf<SondrixConnectSensorFn>(library, "Slave_ConnectSensor");
    entries.set_input_data = SymbolOf<SondrixSetInputFn>(library, "Slave_SetInputSrcData");
    entries.trans_rs485 = SymbolOf<SondrixTransRs485Fn>(library, "Slave_TransRS485");
    return entries;
}

SimLibraryEntries SimGetLibraryEntries() {
    LibraryState& state = State();
    const std::lock_guard lock(state.mutex);
    return state.entries;
}

void SimSetLibraryEntries(const SimLibraryEntries* entries) {
    LibraryState& state = State();
    const std::lock_guard lock(state.mutex);
    // Null clears every entry back to null.
    state.entries = entries != nullptr ? *entries : SimLibraryEntries{};
}

SimLibraryLookup SIM_LIBRARY_Lookup(const std::string& program_folder,
                                    std::span<const std::uint8_t> image,
                                    plat::LibraryImagePlaces places) {
    LibraryState& state = State();
    const std::lock_guard lock(state.mutex);
    // Kept so SIM_LIBRARY_Bind can open the file later and hand the library its folder.
    state.program_folder = program_folder;
    // A file beside the program wins: nothing is opened here and loading waits for
    // SIM_LIBRARY_Bind.
    if (IsReadable(program_folder + "/" + SIM_LIBRARY_FILE_NAME)) {
        g_sfx_flag.store(0, std::memory_order_release);
        state.lookup = SimLibraryLookup::kBeside;
        return state.lookup;
    }
    // From here the built-in sensor texts are used, even when the embedded image then fails to
    // load.
    g_sfx_flag.store(1, std::memory_order_release);
    if (image.empty()) {
        state.lookup = SimLibraryLookup::kNoCopy;
        return state.lookup;
    }
    // An empty last folder falls back to the program folder.
    if (places.last_folder.empty()) {
        places.last_folder = program_folder;
    }
    // Kept in state only when loaded; both failure results delete it.
    auto* library = new plat::DynamicLibrary;
    switch (library->OpenImage(image, places)) {
        case plat::LibraryImageResult::kLoaded:
            state.library = library;
            state.lookup = SimLibraryLookup::kEmbedded;
            break;
        case plat::LibraryImageResult::kLoadFailed:
            std::fprintf(stderr, "The sensor-board library was not loaded: %s\n",
                         library->Error().c_str());
            delete library;
            state.lookup = SimLibraryLookup::kLoadFailed;
            break;
        case plat::LibraryImageResult::kNoPlace:
            // The platform's message is printed alone for this result.
            std::fprintf(stderr, "%s\n", library->Error().c_str());
            delete library;
            state.lookup = SimLibraryLookup::kNoPlace;
            break;
    }
    return state.lookup;
}

std::uint32_t SimGetSfxFlag() {
    return g_sfx_flag.load(std::memory_order_acquire);
}

bool SIM_LIBRARY_Bind() {
    std::string folder;
    const plat::DynamicLibrary* library = nullptr;
    {
        LibraryState& state = State();
        const std::lock_guard lock(state.mutex);
        folder = state.program_folder;
        // Opens the beside file at most once: a loaded library is reused by a later call, and a
        // failed open leaves library null, so this call returns false and a later call tries
        // again.
        if (state.lookup == SimLibraryLookup::kBeside && state.library == nullptr) {
            auto* opened = new plat::DynamicLibrary;
            const std::string path = folder + "/" + SIM_LIBRARY_FILE_NAME;
            if (opened->Open(path.c_str())) {
                state.library = opened;
            } else {
                std::fprintf(stderr, "The sensor-board library was not loaded: %s\n",
                             opened->Error().c_str());
                delete opened;
            }
        }
        library = state.library;
    }
    if (library == nullptr) {
        return false;
    }
    // Passes the same flag that chose the image sources, so the library and the front end agree on
    // where texts come from.
    return SIM_LIBRARY_BindEntries(SIM_LIBRARY_Resolve(*library), folder, SimGetSfxFlag());
}

bool SIM_LIBRARY_BindEntries(const SimLibraryEntries& entries, const std::string& folder,
                             std::uint32_t sfx_flag) {
    // Exactly the five entries called below are checked; set_byte and time_out reach the link
    // unchecked.
    const struct {
        bool present;
        const char* name;
    } called[] = {
        {entries.set_eeprom_folder != nullptr, "SetEEPROMBinFilePath"},
        {entries.set_sfx_flag != nullptr, "SetSFXFlag"},
        {entries.set_receive_callback != nullptr, "Slave_SetCallBack_MainBoard_RevData_QDXBoard"},
        {entries.set_edit_ctrl_callback != nullptr,
         "Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard"},
        {entries.start_handle != nullptr, "Slave_Start_Handle"},
    };
    for (const auto& entry : called) {
        if (!entry.present) {
            std::fprintf(stderr, "The sensor-board library was not loaded: it lacks %s\n",
                         entry.name);
            return false;
        }
    }
    // Published before the setup calls and withdrawn below if the worker does not start.
    SimSetLibraryEntries(&entries);
    // The folder is passed with a trailing '/': "/opt/sim" becomes "/opt/sim/".
    const std::string eeprom_folder = folder + "/";
    entries.set_eeprom_folder(eeprom_folder.c_str());
    entries.set_sfx_flag(sfx_flag);
    entries.set_receive_callback(SIMLINK_OnReceiveByte);
    entries.set_edit_ctrl_callback(SimOnLibraryEditCtrl);
    // Set just before the start call, which is given its address; a global keeps it alive after
    // this function returns.
    g_board_number = 1;
    if (entries.start_handle(&g_board_number) == nullptr) {
        // No worker runs: bytes handed to it would never be answered, so nothing is published.
        std::fprintf(stderr, "The sensor-board library was not loaded: its worker did not start\n");
        SimSetLibraryEntries(nullptr);
        return false;
    }
    // Only once a worker runs does the link get the send and timeout entries, so bytes are never
    // handed to a library that cannot answer.
    SIMLINK_SetLibrary(entries.set_byte, entries.time_out);
    return true;
}

std::uint8_t SimOnLibraryEditCtrl(std::uint32_t page, std::uint32_t editor, std::uint32_t kind,
                                  float value, std::uint32_t extra) {
    SondrixEditCtrlCallback handler = g_edit_ctrl_handler.load(std::memory_order_acquire);
    // Without a handler the library gets 1.
    return handler != nullptr ? handler(page, editor, kind, value, extra) : 1;
}

void SimSetEditCtrlHandler(SondrixEditCtrlCallback handler) {
    g_edit_ctrl_handler.store(handler, std::memory_order_release);
}

// Null until a library is loaded; once set, state.library is never deleted, so the pointer stays
// valid.
const plat::DynamicLibrary* SimGetLibrary() {
    LibraryState& state = State();
    const std::lock_guard lock(state.mutex);
    return state.library;
}
