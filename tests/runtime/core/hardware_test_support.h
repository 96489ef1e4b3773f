// The simulation values up, without link threads, for the hardware modules' suites.
#pragma once

#include <gtest/gtest.h>

#include "vt_win32_system.h"
#include "vt_win32_system_private.h"
#include "vt_win32_value.h"
#include "vt_win32_value_private.h"
#include "vt_win32_vt2ui.h"

namespace hardware_test {

// The link runs on a stream that is never connected, so nothing is sent.
inline const vantor::Vt2UiTransport kNoLink{};

inline const vantor::EnvironmentModule kValuesOnly[] = {
    {.name = "simulation values",
     .initialize = VT_WIN32_InitializeModule,
     .finalize = VT_WIN32_FinalizeModule,
     .decides_result = true},
};

class SimulatedHardware : public ::testing::Test {
  protected:
    void SetUp() override {
        VT_WIN32_UseLinkTransport_i(&kNoLink, 1, false);
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(kValuesOnly, 1);
        VT_WIN32_SYSTEM_InitializeModule();
        ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    }
    void TearDown() override {
        VT_WIN32_SYSTEM_FinalizeEnvironment();
        VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
        VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
    }
    // The value element of structure index of an array record.
    static double Number(std::uint32_t record, std::uint32_t index) {
        return VT_WIN32_GetValueNumber_i(VT_WIN32_GetValueChildElementPtr(
            VT_WIN32_GetValueChildElementPtr(VT_WIN32_GetValuePtr(record), index), 1));
    }
    static std::uint64_t Bits(std::uint32_t record, std::uint32_t index) {
        return VT_WIN32_GetValueBits_i(VT_WIN32_GetValueChildElementPtr(
            VT_WIN32_GetValueChildElementPtr(VT_WIN32_GetValuePtr(record), index), 1));
    }
};

}  // namespace hardware_test
