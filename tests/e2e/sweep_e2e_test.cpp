// The sweep over the panel (sweep_e2e.h) from the default instrument: the plain pH sensor on the
// scripted board, each branch a test of its own; and the list of soft-key rows no branch reaches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "gui_softkey.h"
#include "sweep_e2e.h"
#include "ui_codes.h"

namespace {

using e2e::Branch;
using e2e::kBranches;

class SweepBranch : public e2e::SweepE2e, public ::testing::WithParamInterface<Branch> {};

TEST_P(SweepBranch, EveryScreenAnswersAfterEachPopup) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    ASSERT_NO_FATAL_FAILURE(Sweep(GetParam()));
    Report(GetParam().name, started);
}

INSTANTIATE_TEST_SUITE_P(Panel, SweepBranch, ::testing::ValuesIn(kBranches),
                         [](const ::testing::TestParamInfo<Branch>& param) {
                             return std::string(param.param.name);
                         });

// The soft-key rows no branch reaches, each with why. The sweep starts from the plain pH sensor on
// the scripted board, and its calibration, information and set-up branches again from the other
// sensors the factory board accepts (sensor_sweep_e2e_test.cpp); it presses every key once from
// each screen as reached, so it misses the screens behind a sensor family the factory board
// refuses, behind a state it does not set up
// (a choice made before a key, a conflict, a password, a message) and the steps of a procedure;
// the soft-key row scenarios (softkey_rows_e2e_test.cpp) open several of them by their paths.
struct OutOfReach {
    std::uint32_t owner;
    const char* why;
};
constexpr char kRefused[] = "a sensor family the factory board refuses (oxygen, CO2, gas analyser)";
constexpr char kConductivity[] =
    "the pharma check of a conductivity channel: the sensor branches do not reach its row";
constexpr char kChoice[] = "a choice made in a list before the key that opens it";
constexpr char kSteps[] = "a step of a procedure run through its earlier steps";
constexpr char kConflict[] = "a conflict between two settings made first";
constexpr char kAccess[] = "a password or the service access";
constexpr char kState[] = "a state the sweep does not set up";
const OutOfReach kOutOfReach[] = {
    {SCREEN_DIAG_OPT_O2, kRefused},
    {SCREEN_DIAG_CO2, kRefused},
    {SCREEN_DIAG_TDL, kRefused},
    {SCREEN_TDL_TEMPERATURE, kRefused},
    {SCREEN_TDL_PRESSURE, kRefused},
    {SCREEN_TDL_SIGNAL, kRefused},
    {SCREEN_TDL_CAL, kRefused},
    {SCREEN_TDL_QUICK_SETUP, kRefused},
    {SCREEN_TDL_FILE_TRANSFER, kRefused},
    {SCREEN_TDL_FILE_TRANSFER_RUN, kRefused},
    {SCREEN_PROC_PRESSURE, kRefused},
    {SCREEN_PROC_CAL_PRESSURE, kRefused},
    {SCREEN_CAP_CHANGE_QUESTION, kRefused},
    {SCREEN_PHARMA_VERIFY, kConductivity},
    {SCREEN_PHARMA_VERIFY_STEP, kConductivity},
    {SCREEN_METER_CAL_STEP, kSteps},
    {SCREEN_AIN_CAL, kState},
    {SCREEN_AIN_CAL_STEP, kSteps},
    {SCREEN_CAL_RESULT, kSteps},
    {SCREEN_RELAY_TEST, kChoice},
    {SCREEN_IO_READ, kChoice},
    {SCREEN_MEMORY_TEST, kChoice},
    {SCREEN_TOUCH_PAD_TEST, kChoice},
    {SCREEN_TOUCH_PAD_RESULT, kSteps},
    {SCREEN_DISPLAY_TEST, kChoice},
    {SCREEN_KEY_PAD_TEST, kChoice},
    {SCREEN_KEY_PAD_RESULT, kSteps},
    {SCREEN_RESET_CONFIRM, kChoice},
    {SCREEN_USB_OUTPUT_CONFIG, kChoice},
    {SCREEN_PID_SETUP_PAGE, kChoice},
    {SCREEN_DISPLAY_MODE, kChoice},
    {SCREEN_TREND_CHOICE, kChoice},
    {SCREEN_UNIT_INFO, kChoice},
    {SCREEN_RELAY_CONFLICT, kConflict},
    {SCREEN_RELAY_CONFLICT_DETAILS, kConflict},
    {SCREEN_AOUT_CONFLICT, kConflict},
    {SCREEN_DIG_IN_CONFLICT, kConflict},
    {SCREEN_LOGIN, kAccess},
    {SCREEN_PASSWORD_RECOVERY, kAccess},
    {SCREEN_ACCESS_QUESTION, kAccess},
    {SCREEN_SERVICE_LOGIN, kAccess},
    {SCREEN_SERVICE_INFO, kAccess},
    {SCREEN_SERIAL_CHANGE, kAccess},
    {SCREEN_TECH_SERVICE, kAccess},
    {SCREEN_TECH_SERVICE_PAGE, kAccess},
    {SCREEN_CLEAR_MESSAGE, kState},
    {SCREEN_FAVORITES_CAL, kState},
    {SCREEN_FAVORITES_CONFIG, kState},
    {SCREEN_FAVORITES_CONFIRM, kState},
    {SCREEN_STARTUP, "the start, before the sweep's first screen"},
    {SCREEN_SENSOR_IDENT, "the start's sensor question, answered before the sweep begins"},
};

// The list names rows of the table, each once, and none the sweep reaches.
TEST(SweepRows, TheRowsOutOfReachAreRowsTheSweepDoesNotReach) {
    std::set<std::uint32_t> listed;
    for (const OutOfReach& row : kOutOfReach) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << row.owner);
        EXPECT_NE(UI_SoftKey_FindLayout(row.owner), nullptr) << "no row";
        EXPECT_TRUE(listed.insert(row.owner).second) << "listed twice";
    }
    for (const Branch& branch : kBranches) {
        EXPECT_EQ(listed.count(branch.screen), 0U) << branch.name << "'s root is listed";
    }
}

}  // namespace
