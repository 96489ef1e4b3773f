// The Reset screen's channel resets by touch (CONFIG menu, Reset, the channel as target,
// Configure, the item ticked in the check list, Reset, Yes) and what they change: the analog
// channel's calibration back to the instrument's default, the digital sensor told to take its
// factory calibration again.
//
// Threads: the test's thread; the library's worker behind the board (sondrix_e2e_board.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_channel.h"
#include "cal_state.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_widget.h"
#include "sensor_catalogue_e2e.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_screen_cal_procedure.h"
#include "ui_screen_cal_sensor.h"
#include "ui_screen_reset.h"
#include "ui_screen_sensor_ident.h"

namespace {

using e2e::kChannel;
using e2e::kUnitSiemensPerCm;

constexpr int kConfigKey = 4;                  // front key of the home menu's CONFIG
constexpr std::uint32_t kHomeMenuExit = 4115;  // the home menu's Exit key
constexpr std::size_t kConfigRowReset = 14;    // ConfigMenuItems
constexpr std::uint8_t kTypeCond4e = 8;
// The check list's first row key (its rows are keys 12382-12385).
constexpr std::uint32_t kCheckRow0 = 12382;

class ResetE2e : public e2e::SensorCatalogueE2e {
  protected:
    bool ShowsSiemens(float siemens, int passes) {
        return RunTicking(
            [siemens] {
                const std::optional<float> value = LineValue(kUnitSiemensPerCm);
                return value && std::fabs(*value - siemens) < 0.5e-6F;
            },
            passes);
    }
    // CONFIG menu, Reset; the target chosen; Configure: the check list, whose rows are listed
    // (texts as shown); the first row ticked, the list closed; Reset, Yes: back on the Reset
    // screen once the reset is done.
    void ResetFirstItemOf(const std::u16string& target, const std::u16string& listed) {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowReset));
        ASSERT_EQ(Top(), SCREEN_RESET);
        EXPECT_FALSE(ItemShown(WID_RESET_START)) << "Reset offered with nothing ticked";
        ASSERT_TRUE(Touch(WID_RESET_TARGET));
        ASSERT_TRUE(e2e::E2eSystem::Choose(target));
        ASSERT_EQ(ItemText(WID_RESET_TARGET), target);
        ASSERT_TRUE(Touch(WID_RESET_CONFIGURE));
        ASSERT_EQ(Top(), SCREEN_CHECK_LIST);
        EXPECT_EQ(std::u16string(UiVar_checklist_text_0), listed);
        ASSERT_TRUE(TouchKey(kCheckRow0));
        ASSERT_TRUE(Touch(ITEM_POPUP_BACK));
        ASSERT_EQ(Top(), SCREEN_RESET);
        ASSERT_TRUE(Touch(WID_RESET_START));
        ASSERT_EQ(Top(), SCREEN_RESET_CONFIRM);
        ASSERT_TRUE(Touch(WID_RESET_YES));
        ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_RESET; }, 3000))
            << "the reset did not end";
        EXPECT_FALSE(ItemShown(WID_RESET_START)) << "the tick outlived the reset";
    }
    // CONFIG menu, Reset: the screen with its target "System".
    void OpenReset() {
        ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kConfigKey));
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
        ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kConfigRowReset));
        ASSERT_EQ(Top(), SCREEN_RESET);
        ASSERT_EQ(ItemText(WID_RESET_TARGET), u"System");
    }
    // The entries the open drop-down shows on its first page; none while closed.
    static std::vector<std::u16string> ListShown() {
        std::lock_guard lock(GUI_DisplayLock());
        auto* list = UiTopScreen != nullptr
                         ? reinterpret_cast<const DropDownWidget*>(
                               UI_Widget_FindById(&UiTopScreen->header, WID_DROPDOWN))
                         : nullptr;
        std::vector<std::u16string> shown;
        if (list == nullptr || list->target == 0 || list->rows == nullptr) {
            return shown;
        }
        for (std::uint8_t row = 0; row < GUI_DROPDOWN_ROWS; ++row) {
            const DropDownRowVariables& v = list->rows[row];
            if (v.text != nullptr && v.state != nullptr && *v.state == 0) {
                shown.emplace_back(v.text);
            }
        }
        return shown;
    }
    // Configure: the check list's rows of its first page as shown, then closed untouched.
    std::vector<std::u16string> CheckListShown() {
        std::vector<std::u16string> shown;
        EXPECT_TRUE(Touch(WID_RESET_CONFIGURE));
        EXPECT_EQ(Top(), SCREEN_CHECK_LIST);
        for (const char16_t* text : {UiVar_checklist_text_0, UiVar_checklist_text_1,
                                     UiVar_checklist_text_2, UiVar_checklist_text_3}) {
            if (text[0] != 0) {
                shown.emplace_back(text);
            }
        }
        EXPECT_TRUE(Touch(ITEM_POPUP_BACK));
        EXPECT_EQ(Top(), SCREEN_RESET);
        return shown;
    }
    // Back keys up to the home menu, then its Exit key (item 4115, which the one-channel layout
    // gives no touch area: its key event as the UI step delivers it): the measurement screen.
    void BackHome() {
        for (int k = 0; k < 4 && Top() != SCREEN_HOME; ++k) {
            if (Top() == SCREEN_HOME_MENU) {
                Post({EVT_KEY, kHomeMenuExit, UI_PHASE_SHORT_RELEASE, 0});
            } else {
                ASSERT_TRUE(Touch(WID_BACK_KEY));
            }
            RunTicking([] { return false; }, 10);
        }
        ASSERT_EQ(Top(), SCREEN_HOME);
    }
    // Calibrate Sensor with its defaults, Cal, Next, the point's reference typed, Next,
    // SaveCal, Done.
    void CalibrateOnePoint(const std::u16string& reference) {
        Post({EVT_OPEN_SCREEN, SCREEN_CAL_SENSOR, 0, 0});
        RunTicking([] { return false; }, 10);
        ASSERT_EQ(Top(), SCREEN_CAL_SENSOR);
        ASSERT_NO_FATAL_FAILURE(UseManualStability());
        ASSERT_TRUE(Touch(WID_CAL_CAL_KEY));
        RunTicking([] { return false; }, 20);
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(
            RunTicking([this] { return ElementText(WID_CAL_PROC_POINT_NAME) == u"Point1"; }, 300));
        RunTicking([] { return false; }, 150);
        ASSERT_TRUE(Touch(WID_CAL_PROC_REFERENCE));
        ASSERT_TRUE(TypeNumber(reference));
        RunTicking([] { return false; }, 200);
        ASSERT_EQ(Top(), SCREEN_CAL_PROCEDURE);
        ASSERT_TRUE(Touch(WID_CAL_PROC_NEXT));
        ASSERT_TRUE(RunTicking([this] { return ItemShown(WID_CAL_PROC_SAVE_CAL); }, 1000))
            << Narrow(ElementText(WID_CAL_PROC_MESSAGE));
        ASSERT_TRUE(Touch(WID_CAL_PROC_SAVE_CAL));
        ASSERT_TRUE(RunTicking([this] { return ItemText(WID_CAL_PROC_CANCEL) == u"Done"; }, 3000));
        ASSERT_TRUE(Touch(WID_CAL_PROC_CANCEL));
        RunTicking([] { return false; }, 100);
        ASSERT_NO_FATAL_FAILURE(BackHome());
    }
};

// The analog Cond4e input at the page's 100.00 ohm reads K / R = 0.1 / 100 = 1000 uS/cm; a
// one-point calibration against 1413 uS/cm (typed as 1.413 mS/cm) makes it read 1431.3 uS/cm
// (K' = 0.1 x 1413 / 987.18, the standard against the reading compensated to 25 degC). Reset
// "SensorCal" of the channel brings the instrument's default calibration back: 1000 uS/cm again,
// and so after a restart.
TEST_F(ResetE2e, SensorCalOfTheAnalogChannelBringsTheUncalibratedValueBack) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"Cond4e", kTypeCond4e));
    ASSERT_TRUE(ShowsSiemens(1000e-6F, 1500)) << "value before:" << Lines();
    ASSERT_NO_FATAL_FAILURE(CalibrateOnePoint(u"1.413"));
    ASSERT_TRUE(ShowsSiemens(1431.3e-6F, 2000)) << "value calibrated:" << Lines();

    ASSERT_NO_FATAL_FAILURE(ResetFirstItemOf(u"CHAN_1", u"SensorCal"));
    ASSERT_NO_FATAL_FAILURE(BackHome());
    EXPECT_TRUE(ShowsSiemens(1000e-6F, 2000)) << "value after the reset:" << Lines();
    Restart();
    EXPECT_TRUE(ShowsSiemens(1000e-6F, 3000)) << "value after a restart:" << Lines();
}

// The command conductivity sensor Kondrix on the factory board: Reset "SensorCal to Factory" of
// its channel sends the sensor its calibration reset ("S133") and reads its calibration records
// back ("G132") after it; nothing of the kind went out before.
TEST_F(ResetE2e, SensorCalToFactorySendsTheDigitalSensorItsReset) {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    ASSERT_NO_FATAL_FAILURE(AttachSensor("Kondrix"));
    const auto sent = [this](std::string_view command, std::size_t from) {
        const std::vector<e2e::E2eSensorBoard::Bytes> requests = board_->Requests();
        for (std::size_t k = from; k < requests.size(); ++k) {
            const auto& bytes = requests[k];
            if (std::search(bytes.begin(), bytes.end(), command.begin(), command.end()) !=
                bytes.end()) {
                return true;
            }
        }
        return false;
    };
    ASSERT_FALSE(sent("S133", 0));
    const std::size_t before = board_->Requests().size();

    ASSERT_NO_FATAL_FAILURE(ResetFirstItemOf(u"CHAN_1", u"SensorCal to Factory"));
    EXPECT_TRUE(sent("S133", before)) << "the sensor was not told";
    EXPECT_TRUE(sent("G132", before)) << "its calibration was not read back";
}

// The target choice by the channel's sensor: an analog channel and a command conductivity sensor
// are offered beside "System", each with the reset items of its kind; a memory-page conductivity
// sensor (a digital type the screen does not offer) leaves "System" alone: the target field
// opens no list, so nothing of that sensor can be reset here. "System" lists "Meter Cal" only
// while a channel is analog.
struct TargetCase {
    const char* what;
    const char* model;  // the digital sensor chosen on the window's page; none: the analog Cond4e
    std::vector<std::u16string> targets;
    std::vector<std::u16string> channel_items;
    std::vector<std::u16string> system_items;
};

void PrintTo(const TargetCase& c, std::ostream* out) {
    *out << c.what;
}

class ResetTargetE2e : public ResetE2e, public ::testing::WithParamInterface<TargetCase> {};

const TargetCase kTargetCases[] = {
    {"AnalogCond4e",
     nullptr,
     {u"System", u"CHAN_1"},
     {u"SensorCal"},
     {u"Configuration Data", u"Analog Outputs Cal", u"Meter Cal", u"Password"}},
    {"CommandConductivity",
     "Kondrix",
     {u"System", u"CHAN_1"},
     {u"SensorCal to Factory", u"ElecCal to Factory"},
     {u"Configuration Data", u"Analog Outputs Cal", u"Password"}},
    {"MemoryPageConductivity",
     "Vexon3477i",
     {},
     {},
     {u"Configuration Data", u"Analog Outputs Cal", u"Password"}},
};

TEST_P(ResetTargetE2e, TargetChoiceFollowsTheChannelsSensor) {
    const TargetCase& c = GetParam();
    if (c.model == nullptr) {
        ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
        ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(u"Cond4e", kTypeCond4e));
        ASSERT_TRUE(ShowsSiemens(1000e-6F, 1500)) << Lines();
    } else {
        ASSERT_NO_FATAL_FAILURE(StartDigital());
        ASSERT_NO_FATAL_FAILURE(AttachSensor(c.model));
    }
    ASSERT_NO_FATAL_FAILURE(OpenReset());
    EXPECT_EQ(CheckListShown(), c.system_items);

    ASSERT_TRUE(Touch(WID_RESET_TARGET));
    EXPECT_EQ(ListShown(), c.targets);
    if (c.targets.empty()) {
        EXPECT_EQ(ItemText(WID_RESET_TARGET), u"System");
        return;
    }
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"CHAN_1"));
    EXPECT_EQ(ItemText(WID_RESET_TARGET), u"CHAN_1");
    EXPECT_EQ(CheckListShown(), c.channel_items);

    // A tick belongs to its target: another target clears it (the Reset key goes).
    ASSERT_TRUE(Touch(WID_RESET_CONFIGURE));
    ASSERT_TRUE(TouchKey(kCheckRow0));
    ASSERT_TRUE(Touch(ITEM_POPUP_BACK));
    ASSERT_TRUE(ItemShown(WID_RESET_START));
    ASSERT_TRUE(Touch(WID_RESET_TARGET));
    ASSERT_TRUE(e2e::E2eSystem::Choose(u"System"));
    EXPECT_FALSE(ItemShown(WID_RESET_START)) << "the channel's tick outlived the target";
    EXPECT_EQ(CheckListShown(), c.system_items);
}

INSTANTIATE_TEST_SUITE_P(Sensors, ResetTargetE2e, ::testing::ValuesIn(kTargetCases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

}  // namespace
