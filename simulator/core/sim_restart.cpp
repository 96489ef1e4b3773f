/*
 * Builds command-line option lists for starting the window runtime and for restarting. Options are
 * plain strings; prefix replacements remove every matching option and append the new one last.
 */
#include "sim_restart.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "vt_win32_main.h"

namespace {

// Every option beginning with prefix is dropped and the replacement is appended at the end even
// when none matched, so order changes.
std::vector<std::string> Replaced(const std::vector<std::string>& options, std::string_view prefix,
                                  const std::string& replacement) {
    std::vector<std::string> result;
    for (const std::string& option : options) {
        if (!std::string_view(option).starts_with(prefix)) {
            result.push_back(option);
        }
    }
    result.push_back(replacement);
    return result;
}

}  // namespace

// The RS485 option is removed only on exact match, then any "-r:" option becomes "-r:n".
std::vector<std::string> SimWindowRuntimeOptions(const std::vector<std::string>& options) {
    std::vector<std::string> runtime;
    std::copy_if(options.begin(), options.end(), std::back_inserter(runtime),
                 [](const std::string& option) { return option != SIM_OPTION_RS485; });
    return Replaced(runtime, "-r:", "-r:n");
}

// Exact string match, not a prefix test.
bool SimOffersRs485(const std::vector<std::string>& options) {
    return std::find(options.begin(), options.end(), SIM_OPTION_RS485) != options.end();
}

std::vector<std::string> SimRestartOptions(const std::vector<std::string>& options,
                                           std::int32_t code) {
    bool wait_for_power = false;
    const std::int32_t reason = VT_WIN32_MAIN_RestartReasonOf_i(code, &wait_for_power);
    // The reason the call derives from code is written in decimal after "-s:", e.g. reason 3 gives
    // "-s:3", placed last.
    return Replaced(options, "-s:", "-s:" + std::to_string(reason));
}
