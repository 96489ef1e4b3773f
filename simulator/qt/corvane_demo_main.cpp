// Corvane_Demo: the front panel window with the firmware on its own thread and the sensor-board
// library in this process. The firmware runs with the runtime's restart off; when it ends asking
// for a restart the program starts itself again in its place, otherwise it ends with the
// firmware's code. Closing the window stops the firmware the way the console's close does, so
// the last settings are written; so does the loss of the window's display, which ends the
// program with SIM_EXIT_DISPLAY_LOST.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "corvane_demo_dlg.h"
#include "plat_process.h"
#include "plat_signals.h"
#include "sim_connect.h"
#include "sim_display_watch.h"
#include "sim_platform_check.h"
#include "sim_resources.h"
#include "sim_restart.h"
#include "sim_sensor_view.h"
#include "sim_startup.h"
#include "vt_main.h"
#include "vt_system.h"
#include "vt_win32_exit.h"

namespace {

constexpr auto kStopWait = std::chrono::seconds(10);
constexpr int kEndWatchMs = 200;

SimStartOptions g_options;
std::vector<std::string> g_user_options;
// The command line as given, Qt's own options (-platform, -style...) included: the program
// started again in this one's place needs them as much as the first did.
std::vector<std::string> g_given_options;

// Starts the program again with the restart reason of `code`; returns only when that fails.
void RestartProgram(int code) {
    std::vector<std::string> arguments{g_options.program_path};
    for (const std::string& option : SimRestartOptions(g_given_options, code)) {
        arguments.push_back(option);
    }
    const int error = plat::ReplaceProcess(g_options.program_path, arguments);
    std::fprintf(stderr, "Corvane_Demo: restart: %s\n", std::strerror(error));
}

// The firmware has returned: start again or end with its code.
[[noreturn]] void EndWithFirmware() {
    const int code = SimFirmwareExitCode();
    if (SimCodeRestarts(code)) {
        RestartProgram(code);
        plat::ExitProcess(SIM_EXIT_STARTUP_FAILED);
    }
    plat::ExitProcess(code);
}

// The firmware's own stop (its last settings written, every thread ended), waited for up to
// 10 s. True when the firmware has returned.
bool StopFirmware() {
    VT_MAIN_Restart(VT_SYSTEM_EXIT);
    const auto end = std::chrono::steady_clock::now() + kStopWait;
    while (!SimFirmwareHasReturned() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return SimFirmwareHasReturned();
}

// The window closes: the firmware's stop, then the end with its code.
[[noreturn]] void StopFirmwareAndEnd() {
    plat::ExitProcess(StopFirmware() ? SimFirmwareExitCode() : VT_SYSTEM_EXIT);
}

// The window's display went: one line, the stop a close makes, and a status that says why. A
// firmware that did not stop in time is said in a second line: its last settings may not be
// written. The first cause of the stop decides its status: a console signal that comes during
// this stop ends the program with the display's status, and a signal whose exit had begun before
// keeps its own.
[[noreturn]] void EndForLostDisplay() {
    const int status = VT_WIN32_NameExitCause(SIM_EXIT_DISPLAY_LOST);
    std::fprintf(stderr, "Corvane_Demo: %s\n", SIM_TEXT_DISPLAY_LOST);
    std::fflush(stderr);
    if (!StopFirmware()) {
        std::fprintf(stderr, "Corvane_Demo: %s\n", SIM_TEXT_DISPLAY_LOST_STOP_LATE);
        std::fflush(stderr);
    }
    plat::ExitProcess(status);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: a broken pipe must not end the program while it starts, and the
    // console signals, held until the runtime's signal thread takes them, go to that thread only.
    plat::IgnoreBrokenPipe();
    plat::BlockConsoleSignals();
    // Qt aborts with a core dump on a platform it has no plugin for: refuse the choice first.
    const SimPlatformCheck platform =
        SimCheckPlatformChoice(argc, argv, std::getenv("QT_QPA_PLATFORM"), SimAvailablePlatforms());
    if (!platform.ok) {
        std::fprintf(stderr, "Corvane_Demo: %s\n", platform.line.c_str());
        plat::ExitProcess(VT_WIN32_EXIT_ERROR_ARGS);
    }
    g_given_options.assign(argv + 1, argv + argc);
    // Without a display Qt would abort with a core dump as well: one line and a status instead.
    SimBeginPlatformStartGuard(VT_WIN32_EXIT_ERROR_PROCESS);
    QApplication application(argc, argv);
    SimEndPlatformStartGuard();
    SimWatchDisplay(EndForLostDisplay);
    g_options.program_path = plat::ExecutablePath();
    g_options.program_folder = std::filesystem::path(g_options.program_path).parent_path().string();
    // Qt has taken its own options out of argv.
    for (const QString& argument : QApplication::arguments().mid(1)) {
        g_user_options.push_back(argument.toStdString());
    }
    g_options.runtime_options = SimWindowRuntimeOptions(g_user_options);
    SimSetMessageSink(SimShowErrorBox);

    SimRegisterFirmwareServices();
    const int prepared = SimPrepareLibrary(g_options, SimEmbeddedLibrary());
    if (prepared != 0) {
        plat::ExitProcess(prepared);
    }
    if (!SimStartFirmware(g_options)) {
        SimShowMessage(SIM_CAPTION_ERROR, "The firmware thread could not be started.");
        plat::ExitProcess(SIM_EXIT_STARTUP_FAILED);
    }

    CCorvane_DemoDlg::Hooks hooks;
    hooks.exit = [](int code) { plat::ExitProcess(code); };
    hooks.close = [] { StopFirmwareAndEnd(); };
    CCorvane_DemoDlg* dialog = nullptr;
    hooks.sensor_tick = [&dialog] {
        if (dialog != nullptr && dialog->tabs() != nullptr) {
            dialog->tabs()->TickPages();
        }
    };
    hooks.create_channel_controls = [](CCorvane_DemoDlg& window) { window.tabs()->StartPages(); };
    CCorvane_DemoDlg window(SimProductionPanelFirmware(), hooks);
    dialog = &window;
    if (SimOffersRs485(g_user_options)) {
        window.OfferRs485();
    }
    window.show();

    QTimer end_watch;
    QObject::connect(&end_watch, &QTimer::timeout, [] {
        if (SimFirmwareHasReturned()) {
            EndWithFirmware();
        }
    });
    end_watch.start(kEndWatchMs);
    QApplication::exec();
    // The window closed without its close event (the application quit otherwise).
    StopFirmwareAndEnd();
}
