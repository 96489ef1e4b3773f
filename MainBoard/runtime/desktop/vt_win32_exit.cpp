#include "vt_win32_exit.h"

#include <cstdio>

#include "plat_process.h"

[[noreturn]] void VT_WIN32_Exit(std::int32_t code) {
    std::fprintf(stdout, "\r\n=== Exiting with %s %i ... ===\r\n\r\n", code < 0 ? "error" : "value",
                 static_cast<int>(code));
    plat::ExitProcess(code);
}
