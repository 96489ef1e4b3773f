// The application's start inside the library task "VANTOR" and its cooperative main task
// "T_ApplMain". (APP_MAIN_Initialize itself is declared in vt_application.h.)
#pragma once

#include <cstdint>

// Body of "T_ApplMain": one main-loop pass, then a delay of 10 ticks. Library task.
void APP_MAIN_TaskFunction(std::uint32_t argument);
// Passes of "T_ApplMain" since the start (wraps). Any thread.
std::uint32_t APP_MAIN_GetPassCount_i();
