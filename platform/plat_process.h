// Process-level services: ending the process, the console's standard streams.
#pragma once

namespace plat {

// Flushes the standard streams and ends the process at once with the status (Linux keeps the low
// 8 bits: -4 arrives as 252). No static destructors or exit handlers run, so threads that are
// still running cannot trip over half-destroyed globals.
[[noreturn]] void ExitProcess(int status);

// True when standard input is a terminal.
bool StdinIsTerminal();

}  // namespace plat
