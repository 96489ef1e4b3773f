/*
 * Provides empty debug entry points: each body only calls VT_MAIN_DoNothingFunction, and the level
 * setter ignores its argument and returns 1.
 */
#include "vt_debug.h"

#include "vt_main.h"

void VT_DEBUG_Initialize() {
    VT_MAIN_DoNothingFunction();
}

void VT_DEBUG_Message(const char*, std::int32_t, const char*, std::int32_t) {
    VT_MAIN_DoNothingFunction();
}

void VT_DEBUG_SetOutputFunction(VtDebugOutputFunction) {
    VT_MAIN_DoNothingFunction();
}

void VT_DEBUG_SetOutputMutexCallback(VtDebugOutputMutexCallback) {
    VT_MAIN_DoNothingFunction();
}

void VT_DEBUG_Shutdown() {
    VT_MAIN_DoNothingFunction();
}

std::int32_t VT_DEBUG_SetLevel(std::int32_t) {
    return 1;
}
