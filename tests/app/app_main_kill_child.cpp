// The start-up kill test's child: runs the application start-up on the folder given as its
// argument and reports "start S" with the start state. In mode "commit" it then commits round
// after round (confdata_kill_round.h) until it is killed, reporting "loaded N" and "committed N"
// as the store's kill test does. Every line is flushed.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "app_main.h"
#include "confdata_kill_round.h"

namespace {

void Report(const char* what, std::uint32_t n) {
    std::printf("%s %u\n", what, static_cast<unsigned>(n));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[3], "start") != 0 && std::strcmp(argv[3], "commit") != 0)) {
        std::fprintf(stderr, "usage: app_main_kill_child FOLDER WRITE_DELAY_US start|commit\n");
        return 2;
    }
    APP_EEPROM_SetFolder(argv[1]);
    APP_EEPROM_SetWriteDelay_i(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    Report("begin", 0);
    APP_MAIN_InitApplication();
    Report("start", APP_CONFDATA_GetStartState());
    if (std::strcmp(argv[3], "start") == 0) {
        return 0;
    }
    std::uint32_t n = confdata_kill::LoadedRound();
    Report("loaded", n);
    for (;;) {
        ++n;
        if (!confdata_kill::SetRound(n)) {
            Report("refused", n);
            return 5;
        }
        APP_CONFDATA_SetSettingsDirty(1);
        if (APP_CONFDATA_CommitRetry() != 3) {
            Report("failed", n);
            return 6;
        }
        Report("committed", n);
    }
}
