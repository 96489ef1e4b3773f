// The entry's process-wide values: the program's paths and the instance.
#include <string>

#include "vt_win32_banner.h"
#include "vt_win32_main.h"

namespace {

// The getters hand out c_str() pointers into these strings. Such a pointer is good only until the
// next Set call reassigns its string.
struct ProgramPaths {
    std::string initial_directory;
    std::string file_path;
    std::string folder;
    std::string file_name;
    std::string extension;
    std::string name_without_extension;
    std::string instance_title;
    std::size_t instance = 0;
    // Stays 2 until VT_WIN32_MAIN_SetInstance_i runs.
    std::int32_t startup_reason = 2;
};

ProgramPaths g_paths;

// Both setters rebuild the title, so it always shows the current instance; instance 3 gives
// "<banner> : [3]".
void UpdateTitle() {
    g_paths.instance_title =
        std::string(VT_WIN32_BANNER_TEXT) + " : [" + std::to_string(g_paths.instance) + "]";
}

}  // namespace

void VT_WIN32_MAIN_SetProgramPath_i(const char* exe_file_path, const char* initial_directory) {
    std::string path = exe_file_path != nullptr ? exe_file_path : "";
    g_paths.initial_directory = initial_directory != nullptr ? initial_directory : "";
    g_paths.file_path = path;
    // Only '/' separates folders. For example, "/opt/sim/vt.exe" gives folder "/opt/sim", name
    // "vt.exe", extension ".exe" and stem "vt". A path without a slash leaves the folder empty.
    std::size_t slash = path.rfind('/');
    g_paths.folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    g_paths.file_name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The last dot counts: "a.b.c" gives extension ".c" and stem "a.b". With no dot, substr(0,
    // npos) keeps the whole name.
    std::size_t dot = g_paths.file_name.rfind('.');
    g_paths.extension = dot == std::string::npos ? std::string() : g_paths.file_name.substr(dot);
    g_paths.name_without_extension = g_paths.file_name.substr(0, dot);
    UpdateTitle();
}

void VT_WIN32_MAIN_SetInstance_i(std::size_t instance, std::int32_t startup_reason) {
    g_paths.instance = instance;
    g_paths.startup_reason = startup_reason;
    UpdateTitle();
}

const char* VT_WIN32_MAIN_GetInitialDirectory() {
    return g_paths.initial_directory.c_str();
}
const char* VT_WIN32_MAIN_GetExeFilePath() {
    return g_paths.file_path.c_str();
}
const char* VT_WIN32_MAIN_GetExePath() {
    return g_paths.folder.c_str();
}
const char* VT_WIN32_MAIN_GetExeFileName() {
    return g_paths.file_name.c_str();
}
const char* VT_WIN32_MAIN_GetExeFileExtension() {
    return g_paths.extension.c_str();
}
const char* VT_WIN32_MAIN_GetExeFileNameWithoutExtension() {
    return g_paths.name_without_extension.c_str();
}
const char* VT_WIN32_MAIN_GetInstanceTitle() {
    return g_paths.instance_title.c_str();
}
std::size_t VT_WIN32_MAIN_GetInstanceId() {
    return g_paths.instance;
}
std::int32_t VT_WIN32_MAIN_GetStartupReason() {
    return g_paths.startup_reason;
}
