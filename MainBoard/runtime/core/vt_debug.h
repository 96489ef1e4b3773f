// The runtime library's own debug output. The desktop port prints its diagnostics itself
// (vt_win32_debug.h), so these keep nothing and print nothing here.
#pragma once

#include <cstdint>

// Receives a finished debug text.
using VtDebugOutputFunction = void (*)(const char* text);
// Takes (true) or releases (false) the lock around an output.
using VtDebugOutputMutexCallback = void (*)(bool take);

// No effect in this port (the shared empty body).
void VT_DEBUG_Initialize();
void VT_DEBUG_Message(const char* module_name, std::int32_t sequence_number, const char* text,
                      std::int32_t level);
void VT_DEBUG_SetOutputFunction(VtDebugOutputFunction function);
void VT_DEBUG_SetOutputMutexCallback(VtDebugOutputMutexCallback callback);
void VT_DEBUG_Shutdown();
// Levels are not kept in this port. Returns 1.
std::int32_t VT_DEBUG_SetLevel(std::int32_t level);
