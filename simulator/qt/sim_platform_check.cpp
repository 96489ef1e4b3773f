#include "sim_platform_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kPlatformOptions[] = {"-platform", "--platform"};

// The name part of a choice ("xcb:dpi=96" -> "xcb").
std::string NameOf(const std::string& choice) {
    return choice.substr(0, choice.find(':'));
}

bool IsAvailable(const std::string& choice, const std::vector<std::string>& available) {
    return std::find(available.begin(), available.end(), NameOf(choice)) != available.end();
}

std::string Choices(const std::vector<std::string>& available) {
    if (available.empty()) {
        return "none is installed";
    }
    std::string text;
    for (const std::string& name : available) {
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
            const QPluginLoader plugin(platforms.absoluteFilePath(file));
            const QJsonArray keys =
                plugin.metaData().value("MetaData").toObject().value("Keys").toArray();
            for (const QJsonValue& key : keys) {
                names.push_back(key.toString().toLower().toStdString());
            }
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

SimPlatformCheck SimCheckPlatformChoice(int argc, const char* const* argv, const char* environment,
                                        const std::vector<std::string>& available) {
    for (int index = 1; index < argc; ++index) {
        const bool is_option =
            std::any_of(std::begin(kPlatformOptions), std::end(kPlatformOptions),
                        [&](const char* option) { return std::strcmp(argv[index], option) == 0; });
        if (!is_option) {
            continue;
        }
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
    if (environment == nullptr || environment[0] == '\0') {
        return {};
    }
    std::string list = environment;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (IsAvailable(list.substr(start, end - start), available)) {
            return {};
        }
        start = end + 1;
    }
    return {false, "Unknown platform \"" + list + "\" (QT_QPA_PLATFORM); " + Choices(available)};
}
