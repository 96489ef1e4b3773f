/*
 * Holds the single global electrode-calibration context; reading its channel maps an index above 1
 * to slot 0.
 */
#include "elec_cal_state.h"

ElecCalContext ElecCalContextRecord{};

std::uint8_t ElecCal_ContextChannel(const ElecCalContext& context) {
    return context.channels[context.channelIndex < 2 ? context.channelIndex : 0];
}

void ElecCal_State_Reset_i() {
    ElecCalContextRecord = ElecCalContext{};
}
