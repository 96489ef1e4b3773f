// The kill test's child: loads the parameter store from the folder given as its argument, then
// commits round after round until it is killed. It reports "loaded N" after loading round N and
// "committed N" once round N's commit has returned successfully, one line each, flushed.
#include <cstdio>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "confdata_kill_round.h"

namespace {

void Report(const char* what, std::uint32_t n) {
    std::printf("%s %u\n", what, static_cast<unsigned>(n));
    std::fflush(stdout);
}

}  // namespace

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
