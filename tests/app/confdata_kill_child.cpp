// The kill test's child: loads the parameter store from the folder given as its argument as the
// start-up does (identity check, then bank verification), then commits round after round until it
// is killed. It reports "loaded N" after loading round N and "committed N" once round N's commit
// has returned successfully, one line each, flushed. In mode "repair" it finds neither bank good,
// repairs the banks, reports "repaired P" with the page count and "loaded N", and ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "confdata_kill_round.h"

using confdata_kill::Report;

namespace {

int Repair() {
    if (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 1 ||
        APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 1) {
        Report("bank good", 0);
        return 7;
    }
    std::uint32_t pages = 0;
    if (APP_CONFDATA_RepairBanks(&pages) != ConfDataRepair::kRepaired ||
        APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0) {
        Report("not repaired", 0);
        return 8;
    }
    Report("repaired", pages);
    Report("loaded", confdata_kill::LoadedRound());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool repair = argc == 4 && std::strcmp(argv[3], "repair") == 0;
    if (argc != 3 && !repair) {
        std::fprintf(stderr, "usage: confdata_kill_child FOLDER WRITE_DELAY_US [repair]\n");
        return 2;
    }
    APP_EEPROM_SetFolder(argv[1]);
    APP_EEPROM_SetWriteDelay_i(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    if (APP_EEPROM_OpenImage() != AppEepromOpenResult::kOpened || APP_CONFDATA_InitImage() != 1) {
        Report("no image", 0);
        return 3;
    }
    if (repair) {
        return Repair();
    }
    if (APP_CONFDATA_CheckIdentity() != 1) {
        Report("no identity", 0);
        return 4;
    }
    if (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0 &&
        APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 0) {
        Report("no bank", 0);
        return 4;
    }
    return confdata_kill::CommitRoundsUntilKilled();
}
