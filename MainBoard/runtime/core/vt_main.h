// The library main loop: "VANTOR" initialises the application, then alternates one cooperative
// step with the task-level timer service, and every second pass waits up to 10 ticks on its stop
// event so that the less urgent kernel tasks run. A restart request (simulated reset, watchdog,
// console close, or VT_MAIN_Restart) ends the loop and shuts the system down with that reason.
#pragma once

#include <cstdint>

// The library's start-up, run by the first supervisor task before the system tasks exist.
void VT_MAIN_Initialize();
// True once VT_MAIN_Initialize has set up the library's modules (before its settle sleep), so
// that an exit may finalise them; false before. Any thread (an atomic flag).
bool VT_MAIN_ModulesReady();
// Body of "VANTOR". Returns the restart request code that ended the loop (0 when the stop event
// ended it).
std::int32_t VT_MAIN_Run();
// Requests a restart with a system code (0 withdraws the request). Once VT_SYSTEM_EXIT has been
// requested no other code replaces it; only 0 withdraws it. Any context.
void VT_MAIN_Restart(std::int32_t code);
// The pending restart request code, 0 when none.
std::int32_t VT_MAIN_GetRestartRequest_i();
// The shut-down function run by the supervisor after the system tasks stopped.
void VT_MAIN_Shutdown();
void VT_FileSystem_Shutdown();
// Nothing to do on the desktop; one shared empty body.
void VT_MAIN_DoNothingFunction();
void VT_OS_Initialize();
void VT_PORT_Initialize();
