// The reset kill test's child: loads the parameter store from the folder given as its argument,
// runs the reset of "Configuration Data", "Analog Outputs Cal" and "Password" for the target
// "System" in one step, and commits once. It reports "ready 0" before the reset and
// "committed R" with the commit's result, one line each, flushed.
#include <cstdio>
#include <cstdlib>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "app_settings.h"
#include "app_topology.h"
#include "ui_screen_reset.h"

namespace {

void Report(const char* what, unsigned n) {
    std::printf("%s %u\n", what, n);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: reset_kill_child FOLDER WRITE_DELAY_US\n");
        return 2;
    }
    APP_EEPROM_SetFolder(argv[1]);
    if (APP_EEPROM_OpenImage() != AppEepromOpenResult::kOpened || APP_CONFDATA_InitImage() != 1 ||
        (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0 &&
         APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 0)) {
        Report("no store", 0);
        return 3;
    }
    BoardTopology topology = BoardTopologyTable[BOARD_TYPE_SENSOR];
    topology.counts.SensorChannelCount = 2;
    topology.counts.ChannelCount = 2;
    topology.counts.MeasurementCount = 8;
    if (APP_CHANNEL_SetupTopology(&topology, 0) != 1) {
        Report("no topology", 0);
        return 4;
    }
    APP_SETTINGS_LoadAll();
    APP_EEPROM_SetWriteDelay_i(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    Report("ready", 0);
    UI_ScreenReset_SetTarget(&UiResetContext, ResetCommandTable, UI_RESET_TARGET_SYSTEM);
    for (ResetCommandRow& row : ResetCommandTable) {
        row.selected = row.id == UI_RESET_ID_CONFIGURATION || row.id == UI_RESET_ID_AOUT_CAL ||
                               row.id == UI_RESET_ID_PASSWORD
                           ? 1
                           : 0;
    }
    UI_ScreenReset_RunSelected(&UiResetContext, ResetCommandTable);
    APP_CONFDATA_SetSettingsDirty(1);
    Report("committed", APP_CONFDATA_CommitRetry());
    return 0;
}
