// The transmitter firmware as a process of its own, without a window, with its sensor board: the
// simulator's spine (simulator/core) runs the firmware on a thread, binds the sensor-board library
// and carries the board link. The command line is the runtime's (--help): instances, start-up
// reason, restart and the front-end link.
#include <filesystem>
#include <string>

#include "plat_process.h"
#include "plat_signals.h"
#include "sim_startup.h"

int main(int argc, char** argv) {
    // Before anything else: a broken pipe must not end the program while it starts, and the
    // console signals, held until the runtime's signal thread takes them, go to that thread only.
    plat::IgnoreBrokenPipe();
    plat::BlockConsoleSignals();
    SimStartOptions options;
    options.program_path = plat::ExecutablePath();
    options.program_folder = std::filesystem::path(options.program_path).parent_path().string();
    for (int index = 1; index < argc; ++index) {
        options.runtime_options.emplace_back(argv[index]);
    }
    SimRunHeadless(options);
}
