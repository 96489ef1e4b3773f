// The application's start inside the library task "VANTOR" and its main loop. APP_MAIN_Initialize
// (declared in vt_application.h) creates the cooperative task "T_ApplMain", its queue
// "Q_App_Main", the kernel tasks "GUI_Task", "ConfData_Task" and "ApplMain_USBFS_Task", and runs
// APP_MAIN_InitApplication, which brings the parameter store up from "MAIN.bin", fixes the board
// type and variant, sets up every module's data and soft timers and finally publishes the start
// state that the front end polls (APP_CONFDATA_GetStartState). "T_ApplMain" then runs one pass of
// the main loop, APP_MAIN_Cycle, every time it is scheduled.
//
// Threads: everything here runs on "VANTOR" (inside the global critical section during
// APP_MAIN_Initialize, under the library lock afterwards), except where a function says otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "app_main_services.h"

// The page the start-up loads when the parameter store fails (identity check, commit or bank
// verification): "Main Board Memory Check Failed!". Start-up goes on with the RAM image.
inline constexpr std::int32_t APP_MAIN_MEMORY_ERROR_PAGE = 2226;

// What the start-up found wrong with the parameter store: set by the start-up where it loads the
// memory error page (the first failure stays), printed on the console after the start state and
// read by the front end. kNone after a start without a memory error.
enum class AppMemoryError : std::uint8_t {
    kNone = 0,
    kImageUnusable = 1,    // the image could not be opened: settings are neither loaded nor kept
    kIdentity = 2,         // no identity page could be read and stored (start-up step 6)
    kCommit = 3,           // a start-up commit failed (steps 13, 14 and 19)
    kBanks = 4,            // neither bank verifies and the banks could not be repaired (step 19)
    kIdentityDamaged = 5,  // page 0 fails its check in both banks (step 6); nothing is written
};
// The memory error of the last start-up (release store before the start state; the front end
// reads it once the start state is non-zero). Any thread.
AppMemoryError APP_MAIN_GetMemoryError();
// The pages the last start-up rebuilt from their twins when neither bank verified (0: none).
// Any thread, once the start state is non-zero.
std::uint32_t APP_MAIN_GetRepairedPages();
// What the console shows after the start state: the memory error with the image's path, what
// failed and what it means for the settings ("Memory error: neither bank of parameter image
// /x/MAIN.bin verifies; settings may be damaged"), and "Parameter image /x/MAIN.bin: repaired n
// pages from the other bank" after a repair; empty after a start without either. Same thread
// rules as APP_MAIN_GetMemoryError.
std::string APP_MAIN_GetMemoryErrorText();

// Clears the application running flag, which ends "GUI_Task" at its next wake-up.
void APP_MAIN_Shutdown();
// The application running flag: set by APP_MAIN_Initialize, cleared by APP_MAIN_Shutdown. Any
// thread.
bool APP_MAIN_IsRunning();
// Test back door: sets the running flag without the start-up.
void APP_MAIN_SetRunning_i(bool running);

// The application data start-up, in the order of its numbered steps: the parameter image and
// store (instance n of the program opens its own image, app_eeprom.h; an image that another
// program holds ends this process with a message and VT_WIN32_EXIT_ERROR_PROCESS, before anything
// is read or written), the clock check, soft timers, default I/O values, factory identity, board
// type and topology, UI start-up, calibration and configuration defaults, rings, bank verification,
// settings load, link master and module start values; last the start state (1 store loaded,
// 2 store newly initialised). The image is "MAIN.bin" in the parameter folder
// (APP_EEPROM_SetFolder) or, when none was set, in the program's folder. Never stops on a memory
// error: the memory error state is set, the memory error page is loaded and the start-up goes on.
// When neither bank verifies, banks that APP_CONFDATA_RepairBanks can mend are repaired and
// loaded instead. Called by APP_MAIN_Initialize;
// tests call it alone.
void APP_MAIN_InitApplication();

// Body of "T_ApplMain": discards a message of "Q_App_Main" (nothing posts there), runs one pass,
// drives the heartbeat (port 4 pin 7: 0 on passes 0-49, 1 on passes 50-99 of every hundred) and
// delays the task by 10 ticks.
void APP_MAIN_TaskFunction(std::uint32_t argument);
// One pass of the main loop, its steps in their fixed order: board identity acceptance and
// identification retry, one board-link step, channel dispatch, main-loop soft timers, one
// calibration command, the measurement controller, the UI step, the commit request, the process
// modules (digital inputs, backlight, clean cycle, set points, holds and hold relays, channel
// checks, the periodic control step, analog outputs, relays), daylight saving, the clock alarm,
// inactivity and logging. Only the commit request may wait: while the mailbox of
// "ConfData_Task" is full.
void APP_MAIN_Cycle();

// Passes of "T_ApplMain" since the start (wraps). Any thread.
std::uint32_t APP_MAIN_GetPassCount_i();
