#include "plat_process.h"

#include <unistd.h>

#include <cstdio>

namespace plat {

void ExitProcess(int status) {
    std::fflush(nullptr);
    _exit(status);
}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace plat
