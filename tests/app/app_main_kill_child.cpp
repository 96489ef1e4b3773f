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

using confdata_kill::Report;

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
    return confdata_kill::CommitRoundsUntilKilled();
}
