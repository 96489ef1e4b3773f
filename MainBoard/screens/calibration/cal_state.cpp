#include "cal_state.h"

#include <algorithm>

std::uint8_t CalChannel = 0;
CalSetup CalSetupRecord{};
std::int32_t CalStepIndex = 0;
std::uint32_t CalRunState = 0;
std::uint8_t CalRunChannel = 0;
std::uint8_t CalAutoAdvanced = 0;
std::uint8_t CalInSituPointCount = 0;

void CAL_State_Reset_i() {
    CalChannel = 0;
    CalSetupRecord = CalSetup{};
    CalStepIndex = 0;
    CalRunState = 0;
    CalRunChannel = 0;
    std::fill(std::begin(CalActive), std::end(CalActive), std::uint8_t{0});
    CalAutoAdvanced = 0;
    CalInSituPointCount = 0;
}
