// The sensor-board library (libSondrix.so) as the simulator finds, loads and binds it.
//
// Lookup, once at start-up: a readable "<program folder>/libSondrix.so" is used as it is (SFXFlag
// 0: the library reads its sensor texts from files). Otherwise the copy built into the program
// is loaded from a memory file, or from a private folder that is removed again at once (SFXFlag
// 1: the library takes its texts from the program, Corvane_FindTextResource). Nothing of it
// stays on disk.
//
// Binding, once the firmware has started (SimStartupPoll): the library's entries are resolved by
// name into SimLibraryEntries; the library gets its EEPROM folder, SFXFlag, its two callbacks,
// then Slave_Start_Handle with board number 1; only then are Slave_SetByte and Slave_TimeOut
// published to the byte carrier. The library is never unloaded (its worker runs until the
// process ends).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "plat_dynlib.h"
#include "sondrix_api.h"

inline constexpr const char* SIM_LIBRARY_FILE_NAME = "libSondrix.so";
inline constexpr const char* SIM_TEXT_NO_WORKING_FOLDER = "No writable working directory.";
inline constexpr const char* SIM_TEXT_NO_LIBRARY = "Failed to load dll libraries.";

// The bound entries of the library; a missing one is null.
struct SimLibraryEntries {
    SondrixStartHandleFn start_handle;
    SondrixSetByteFn set_byte;
    SondrixGetByteFn get_byte;  // looked up, never called
    SondrixTimeOutFn time_out;
    SondrixSetReceiveFn set_receive_callback;
    SondrixSetEditCtrlFn set_edit_ctrl_callback;
    SondrixSetFolderFn set_eeprom_folder;
    SondrixSetSfxFlagFn set_sfx_flag;
    SondrixConnectSensorFn connect_sensor;  // the sensor pages
    SondrixSetInputFn set_input_data;       // the sensor pages
    SondrixTransRs485Fn trans_rs485;        // the simulated RS485 port
};

// The entries of library's exports.
SimLibraryEntries SIM_LIBRARY_Resolve(const plat::DynamicLibrary& library);

// The entries bound now (all null before the binding or when it failed). Any thread.
SimLibraryEntries SimGetLibraryEntries();
// Tests and later fakes: replaces the bound entries (null: none). Not while the carrier runs.
void SimSetLibraryEntries(const SimLibraryEntries* entries);

// Result of the lookup.
enum class SimLibraryLookup {
    kBeside,      // the library file lies beside the program (SFXFlag 0)
    kEmbedded,    // the built-in copy is loaded (SFXFlag 1)
    kLoadFailed,  // the built-in copy could not be loaded; the run goes on without a board
    kNoPlace,     // neither memory file nor private folder: "No writable working directory."
    kNoCopy,      // no built-in copy: "Failed to load dll libraries."
};

// Looks for the library beside the program in program_folder (no trailing '/'); else loads image
// as above (places.last_folder empty: the program folder). The loader's reason for a failure goes
// to stderr. Sets SFXFlag. Start-up thread, before the firmware starts.
SimLibraryLookup SIM_LIBRARY_Lookup(const std::string& program_folder,
                                    std::span<const std::uint8_t> image,
                                    plat::LibraryImagePlaces places = {});
// 0 beside the program, 1 from the built-in copy. Any thread.
std::uint32_t SimGetSfxFlag();

// Loads the library (beside: now; built-in: already loaded), resolves its entries and binds them
// in the order above with the program folder as EEPROM folder. A library that cannot be loaded,
// or lacks one of the five entries called here, is a failed load: nothing of it is called, the
// reason goes to stderr, the run goes on without a board. So is a null result of
// Slave_Start_Handle (its worker did not start): the entries are cleared again and nothing is
// published to the byte carrier. True when bound. Once; start-up poll.
bool SIM_LIBRARY_Bind();
// Binds entries as SIM_LIBRARY_Bind does (folder: the EEPROM folder without trailing '/'). The
// entries become the bound ones. False, with nothing called, when one of the five is missing;
// false, with no entries bound, when start_handle gives null.
bool SIM_LIBRARY_BindEntries(const SimLibraryEntries& entries, const std::string& folder,
                             std::uint32_t sfx_flag);

// The library's edit-control callback; forwards to the handler the sensor pages register, and
// answers 1 without one. Caller's thread (inside Slave_ConnectSensor).
std::uint8_t SimOnLibraryEditCtrl(std::uint32_t page, std::uint32_t editor, std::uint32_t kind,
                                  float value, std::uint32_t extra);
// Registers that handler (null: none). Any thread.
void SimSetEditCtrlHandler(SondrixEditCtrlCallback handler);

// The loaded library, or null. Tests.
const plat::DynamicLibrary* SimGetLibrary();
