// The window program's own restart: the firmware's command line and the one of the program
// started again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_restart.h"
#include "vt_system.h"

namespace {

using Options = std::vector<std::string>;

TEST(SimRestart, FirmwareRunsWithRestartOff) {
    EXPECT_EQ(SimWindowRuntimeOptions({}), (Options{"-r:n"}));
    EXPECT_EQ(SimWindowRuntimeOptions({"-r:y", "-i:1", "-r:n"}), (Options{"-i:1", "-r:n"}));
}

TEST(SimRestart, Rs485OptionStaysWithTheWindowAndItsRestart) {
    const Options user{"-i:1", "--rs485"};
    EXPECT_TRUE(SimOffersRs485(user));
    EXPECT_FALSE(SimOffersRs485({"-i:1", "--rs485x"}));
    EXPECT_FALSE(SimOffersRs485({}));
    EXPECT_EQ(SimWindowRuntimeOptions(user), (Options{"-i:1", "-r:n"}));
    // The program started again offers the port again.
    EXPECT_TRUE(SimOffersRs485(SimRestartOptions(user, VT_SYSTEM_RESET)));
}

TEST(SimRestart, StartsAgainWithTheRestartReason) {
    const struct {
        std::int32_t code;
        std::int32_t reason;
    } cases[] = {
        {VT_SYSTEM_RESET, VT_SYSTEM_RESET},
        {VT_SYSTEM_TRAP, VT_SYSTEM_RESET},
        {VT_SYSTEM_WATCHDOG, VT_SYSTEM_WATCHDOG},
        {1000, VT_SYSTEM_RESET},  // an unknown reason restarts as a reset
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SimRestartOptions({"-i:1", "-s:7", "-r:n"}, c.code),
                  (Options{"-i:1", "-r:n", "-s:" + std::to_string(c.reason)}))
            << c.code;
    }
    EXPECT_FALSE(SimCodeRestarts(VT_SYSTEM_EXIT));
    EXPECT_FALSE(SimCodeRestarts(0));
    EXPECT_FALSE(SimCodeRestarts(-3));
    EXPECT_TRUE(SimCodeRestarts(VT_SYSTEM_RESET));
}

}  // namespace
