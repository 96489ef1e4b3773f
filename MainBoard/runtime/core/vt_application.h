// The application's entry points that the runtime calls. The application library defines them;
// every program links both.
#pragma once

// First act of the library task "VANTOR": brings the application up (inside the global critical
// section, so no timed kernel wait may be used in it).
void APP_MAIN_Initialize();
// The kernel's idle hook: sleeps 1 ms.
void APP_RTOS_IdleHookFunction();
// Bodies of the system tasks "APPLICATION" and "HIGHPRIO": return when their stop event is
// signalled, leaving it signalled.
void APP_RTOS_MainTaskFunction();
void APP_RTOS_HighPrioTaskFunction();
