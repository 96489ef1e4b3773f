// The simulated power supervision: the check itself, and "VT_Reset" on the interrupt thread.
#include "vt_reset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "hardware_test_support.h"
#include "vt_main.h"
#include "vt_system.h"
#include "vt_win32_interrupt.h"

namespace {

class VtReset : public hardware_test::SimulatedHardware {
  protected:
    // The reset flag and any restart request are cleared before the hardware fixture's own
    // teardown, so no request leaks into the next test.
    void TearDown() override {
        VT_WIN32_POWER_SetResetFlag_i(false);
        VT_MAIN_Restart(0);
        SimulatedHardware::TearDown();
    }
    // The voltage is sent to the VCC command as the bytes of its text.
    static void Supply(const std::string& volts) {
        VT_WIN32_ApplyCommand_i(VT_WIN32_COMMAND_VCC,
                                reinterpret_cast<const std::uint8_t*>(volts.data()),
                                static_cast<std::uint32_t>(volts.size()));
    }
};

// 2.19 volts counts as low and 2.2 does not. The first check requests restart code 2.
TEST_F(VtReset, LowSupplyRequestsOneResetAndTheFlagClearsOnceItIsBack) {
    Supply("2.19");
    VT_RESET_Check(1);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 2);
    EXPECT_TRUE(VT_RESET_IsActive());
    VT_MAIN_Restart(0);
    VT_RESET_Check(1);  // the flag is set: no second request
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0);
    EXPECT_TRUE(VT_RESET_IsActive());

    Supply("2.2");
    VT_RESET_Check(1);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0);
    EXPECT_TRUE(VT_WIN32_POWER_GetResetFlag_i());  // the check itself leaves the flag
    EXPECT_FALSE(VT_RESET_IsActive());
    // Once the supply is back, IsActive reports false and clears the flag; the flag was still set
    // just before that call.
    EXPECT_FALSE(VT_WIN32_POWER_GetResetFlag_i());
}

TEST_F(VtReset, ValuesDownCountAsNoSupply) {
    // Finalizing the environment takes the values down, and the check treats that as no supply.
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_RESET_Check(1);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 2);
    EXPECT_TRUE(VT_RESET_IsActive());
}

// A console close asks for the exit; a reset check that runs afterwards, while the values are
// down as they are before the start-up and during the stop, must not turn it into a restart.
TEST_F(VtReset, AnExitAskedForStaysAgainstALaterResetRequest) {
    VT_MAIN_Restart(VT_SYSTEM_EXIT);
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_RESET_Check(1);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), VT_SYSTEM_EXIT);
    // A later watchdog restart request does not replace the exit either.
    VT_MAIN_Restart(VT_SYSTEM_WATCHDOG);
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), VT_SYSTEM_EXIT);
}

// The environment used here is the interrupt module plus the first values-only module. Its
// initialize lambda calls the module's initializer and then reports true through the comma
// operator.
const vantor::EnvironmentModule kInterruptsAndValues[] = {
    {.name = "interrupts",
     .initialize = [] { return VT_WIN32_INTERRUPT_InitializeModule(), true; },
     .finalize = VT_WIN32_INTERRUPT_FinalizeModule,
     .decides_result = false},
    hardware_test::kValuesOnly[0],
};

// The supervision runs on the interrupt thread, so the test polls every 20 ms, for up to 3
// seconds, until a restart request appears. Teardown then undoes each setup step in reverse order
// and restores the default link transport and module list.
TEST(VtResetInterrupt, SupervisionOnTheInterruptThreadRequestsTheReset) {
    VT_WIN32_UseLinkTransport_i(&hardware_test::kNoLink, 1, false);
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(kInterruptsAndValues, 2);
    VT_WIN32_SYSTEM_InitializeModule();
    ASSERT_TRUE(VT_WIN32_SYSTEM_InitializeEnvironment());
    VT_WIN32_SYSTEM_EnableInterruptHandling();
    VT_RESET_Initialize();
    const std::string volts = "1.5";
    VT_WIN32_ApplyCommand_i(VT_WIN32_COMMAND_VCC,
                            reinterpret_cast<const std::uint8_t*>(volts.data()), 3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (VT_MAIN_GetRestartRequest_i() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 2);
    EXPECT_TRUE(VT_WIN32_SYSTEM_IsReadyButInReset());
    VT_RESET_Stop_i();
    VT_WIN32_SYSTEM_DisableInterruptHandling();
    VT_WIN32_SYSTEM_FinalizeEnvironment();
    VT_WIN32_SYSTEM_SetEnvironmentModules_i(nullptr, 0);
    VT_WIN32_UseLinkTransport_i(nullptr, 0, true);
    VT_WIN32_POWER_SetResetFlag_i(false);
    VT_MAIN_Restart(0);
}

}  // namespace
