/*
 * Checks the window's platform choice against the platform plugins found in Qt's plugin folders
 * before QApplication exists. It also guards the platform's start so that a fatal Qt message ends
 * the process with a chosen status and a readable line instead of Qt's abort.
 * SimAvailablePlatforms reads each plugin's metadata Keys, and SimCheckPlatformChoice looks at
 * argv first and then at the environment list. SimBeginPlatformStartGuard installs HoldBack, which
 * stores each non-fatal message in g_held. SimEndPlatformStartGuard must follow on the same thread
 * to drop the handler and replay those messages in order.
 */
#include "sim_platform_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plat_process.h"

namespace {

// Compared by exact string match, so "-platform" must be a separate argument, with the name in the
// next one.
constexpr const char* kPlatformOptions[] = {"-platform", "--platform"};

struct HeldMessage {
    QtMsgType type;
    QString text;
};

// The guard's state: only the dialog thread touches it, while no other thread uses Qt.
std::vector<HeldMessage> g_held;
// Exit status HoldBack uses on a fatal message; 1 until SimBeginPlatformStartGuard sets it.
int g_guard_status = 1;

// Qt's messages while the platform starts: kept, or, for the fatal one, the end of the process.
void HoldBack(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // The fatal message ends the process here, so Qt's own fatal handling never runs and Qt's text
    // is not printed.
    if (type == QtFatalMsg) {
        const std::string line =
            SimNoDisplayLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
        std::fprintf(stderr, "Corvane_Demo: %s\n", line.c_str());
        plat::ExitProcess(g_guard_status);  // instead of Qt's abort
    }
    // Non-fatal messages are kept in arrival order for SimEndPlatformStartGuard to replay.
    g_held.push_back({type, text});
}

// The name part of a choice ("xcb:dpi=96" -> "xcb").
std::string NameOf(const std::string& choice) {
    // Without a colon find gives npos, and substr then takes the whole string.
    return choice.substr(0, choice.find(':'));
}

bool IsAvailable(const std::string& choice, const std::vector<std::string>& available) {
    // Exact comparison against the names in `available`, which SimAvailablePlatforms gives in
    // lower case.
    return std::find(available.begin(), available.end(), NameOf(choice)) != available.end();
}

std::string Choices(const std::vector<std::string>& available) {
    if (available.empty()) {
        return "none is installed";
    }
    std::string text;
    for (const std::string& name : available) {
        // Joins with ", ": {"wayland", "xcb"} gives "valid choices: wayland, xcb".
        text += (text.empty() ? "" : ", ") + name;
    }
    return "valid choices: " + text;
}

}  // namespace

std::vector<std::string> SimAvailablePlatforms() {
    std::vector<std::string> names;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir platforms(folder + "/platforms");
        for (const QString& file : platforms.entryList(QDir::Files)) {
            // A file in the folder that carries no plugin metadata yields an empty Keys array and
            // adds no name.
            const QPluginLoader plugin(platforms.absoluteFilePath(file));
            const QJsonArray keys =
                plugin.metaData().value("MetaData").toObject().value("Keys").toArray();
            for (const QJsonValue& key : keys) {
                names.push_back(key.toString().toLower().toStdString());
            }
        }
    }
    // Sorting before unique makes a name that two plugins or two library paths declare appear
    // once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

SimPlatformCheck SimCheckPlatformChoice(int argc, const char* const* argv, const char* environment,
                                        const std::vector<std::string>& available) {
    // The first -platform or --platform option decides; later options and the environment are not
    // looked at.
    for (int index = 1; index < argc; ++index) {
        const bool is_option =
            std::any_of(std::begin(kPlatformOptions), std::end(kPlatformOptions),
                        [&](const char* option) { return std::strcmp(argv[index], option) == 0; });
        if (!is_option) {
            continue;
        }
        // An option that is the last argument has no name after it.
        if (index + 1 >= argc) {
            return {false,
                    std::string(argv[index]) + " needs a platform name; " + Choices(available)};
        }
        const std::string choice = argv[index + 1];
        if (IsAvailable(choice, available)) {
            return {};
        }
        return {false, "Unknown platform \"" + choice + "\" (option " + argv[index] + "); " +
                           Choices(available)};
    }
    // A null or empty value means no choice was made, so the check passes.
    if (environment == nullptr || environment[0] == '\0') {
        return {};
    }
    std::string list = environment;
    // start <= size lets a trailing empty entry be tried; end becomes size when no ';' is left.
    // For "foo;xcb:dpi=96" with xcb available, "foo" fails and "xcb:dpi=96" passes on its name
    // part.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (IsAvailable(list.substr(start, end - start), available)) {
            return {};
        }
        start = end + 1;
    }
    // The line quotes the whole environment value, not the single entry that was tried last.
    return {false, "Unknown platform \"" + list + "\" (QT_QPA_PLATFORM); " + Choices(available)};
}

void SimBeginPlatformStartGuard(int status) {
    g_guard_status = status;
    // Drops messages still held from an earlier guard.
    g_held.clear();
    qInstallMessageHandler(HoldBack);
}

void SimEndPlatformStartGuard() {
    // nullptr restores Qt's default handler before the replay, so the held messages go to Qt's own
    // output and not back into g_held.
    qInstallMessageHandler(nullptr);
    for (const HeldMessage& message : g_held) {
        qt_message_output(message.type, QMessageLogContext(), message.text);
    }
    g_held.clear();
}

std::string SimNoDisplayLine(const char* display, const char* wayland_display) {
    // An unset or empty variable reads "not set" and a set one is quoted: DISPLAY ":0" with
    // WAYLAND_DISPLAY unset gives "DISPLAY \":0\", WAYLAND_DISPLAY not set".
    const auto named = [](const char* name, const char* value) {
        return std::string(name) + (value == nullptr || value[0] == '\0'
                                        ? " not set"
                                        : " \"" + std::string(value) + "\"");
    };
    return "no display found for the window (" + named("DISPLAY", display) + ", " +
           named("WAYLAND_DISPLAY", wayland_display) +
           "); to run without one: scripts/run --headless, or the corvane_firmware program";
}
