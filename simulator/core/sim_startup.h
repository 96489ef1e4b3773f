// The simulator's spine without a window: finds the sensor-board library, starts the firmware on
// a thread of its own, polls its start-up, checks the stored parameter image, binds the library
// and ends the process when the firmware returns. The window (or the headless program) calls
// these; nothing here needs a toolkit.
//
// The program's main() must call plat::BlockConsoleSignals() before any thread exists. The
// process never returns from main() while the firmware or the library's worker run, and the
// library is never unloaded: the end is plat::ExitProcess with the firmware's exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plat_dynlib.h"

// Exit status of a start-up that cannot go on (-3).
inline constexpr int SIM_EXIT_STARTUP_FAILED = 253;
inline constexpr std::uint32_t SIM_STARTUP_POLL_MS = 500;

inline constexpr const char* SIM_STORE_VERSION = "V003";
inline constexpr const char* SIM_TEXT_BAD_STORE =
    "Eeprom content is not acceptable, \r\n Please delete all *.Bin files and try again.";
inline constexpr const char* SIM_CAPTION_ERROR = "ERROR";

struct SimStartOptions {
    std::string program_path;    // full path of the program file
    std::string program_folder;  // its folder, without trailing '/'
    // The firmware's command line after the program path (none: one instance, start-up reason 2,
    // restart on).
    std::vector<std::string> runtime_options;
    // Where the built-in library copy may go (tests refuse places through this).
    plat::LibraryImagePlaces library_places;
};

// The firmware values the start-up poll reads (the front end reads them directly, without locks).
struct SimFirmwareTable {
    std::uint8_t (*get_start_state)();  // 0 not ready, 1 store loaded, 2 store initialised
    std::uint8_t (*get_board_type)();   // 1: a sensor board
    // (ParamId, element or 255, out, out's size) -> 1 valid, 0 invalid.
    std::uint8_t (*get_param)(std::uint32_t id, std::uint32_t element, void* out, std::size_t size);
};
// The firmware's own accessors.
SimFirmwareTable SimDefaultFirmwareTable();
// Tests: replaces the table (null: the firmware's own). Before polling.
void SimSetFirmwareTable(const SimFirmwareTable* table);

// Where fatal start-up messages go: a message box of the window, or stderr (the default).
using SimMessageSink = void (*)(const char* caption, const char* text);
void SimSetMessageSink(SimMessageSink sink);
void SimShowMessage(const char* caption, const char* text);

// Registers the firmware layers' hook entries, the screen groups' screen-table rows, the byte
// carrier's transmit seam and the sensor image slots. Before the firmware starts.
void SimRegisterFirmwareServices();

// Lookup of the library (sim_library.h). 0, or SIM_EXIT_STARTUP_FAILED after the message when
// neither a place for the built-in copy nor the copy itself exists. Start-up thread.
int SimPrepareLibrary(const SimStartOptions& options, std::span<const std::uint8_t> image);

// Starts SimulationThreadProc with the options: the parameter folder set to the program folder,
// then the firmware's process entry on this thread. False when the thread cannot be started.
bool SimStartFirmware(const SimStartOptions& options);
// The firmware thread's entry (argument: the SimStartOptions, which must outlive the thread).
void SimulationThreadProc(void* options);
// True once the firmware's entry has returned; its exit code then. Any thread.
bool SimFirmwareHasReturned();
int SimFirmwareExitCode();

enum class SimPollResult {
    kWaiting,  // start state 0: poll again in 500 ms
    kStarted,  // reported once: create the pages, start the display and sensor timers
    kRunning,  // start-up was reported before
    kExit,     // the stored image is not acceptable: end with SimPollExitCode()
};
// One start-up poll (every 500 ms until it reports kStarted): once the start state is 1 or 2,
// checks the stored version (state 1 only), binds the library when the board type is 1, and
// reports start-up. Window thread or headless loop.
SimPollResult SimStartupPoll();
int SimPollExitCode();

// The headless program: prepares the library, starts the firmware, polls its start-up and ends
// the process with the firmware's exit code (or 253 when the start-up cannot go on).
[[noreturn]] void SimRunHeadless(const SimStartOptions& options);
