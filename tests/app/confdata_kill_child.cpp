// The kill test's child: loads the parameter store from the folder given as its argument, then
// commits round after round until it is killed. It reports "loaded N" after loading round N and
// "committed N" once round N's commit has returned successfully, one line each, flushed.
#include <cstdio>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "confdata_kill_round.h"

using confdata_kill::Report;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: confdata_kill_child FOLDER WRITE_DELAY_US\n");
        return 2;
    }
    APP_EEPROM_SetFolder(argv[1]);
    APP_EEPROM_SetWriteDelay_i(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    if (APP_EEPROM_OpenImage() != AppEepromOpenResult::kOpened || APP_CONFDATA_InitImage() != 1) {
        Report("no image", 0);
        return 3;
    }
    if (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0 &&
        APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 0) {
        Report("no bank", 0);
        return 4;
    }
    return confdata_kill::CommitRoundsUntilKilled();
}
