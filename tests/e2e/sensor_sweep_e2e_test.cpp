// The sweep over the panel (sweep_e2e.h) from each further sensor family the factory board
// accepts, on the branches whose screens differ by sensor (the calibration, information and
// set-up menus): the sensor carried by the sensor-board library and attached the window's way
// (its sensor page, the model chosen, Yes to the new-sensor prompt), the window's sensor tick
// every 500 ms as the window ticks it.
//
// Threads: the test's thread; the library's worker behind the board.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app_channel.h"
#include "app_channel_setup.h"
#include "gui_element.h"
#include "sim_catalogue.h"
#include "sim_connect.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"
#include "sim_page_set.h"
#include "sim_pages.h"
#include "sondrix_e2e_board.h"
#include "sweep_e2e.h"
#include "ui_codes.h"
#include "ui_screen_sensor_ident.h"

namespace {

namespace fs = std::filesystem;

using e2e::Branch;

constexpr std::uint8_t kChannel = 0;
constexpr int kPassesPerTick = 50;  // the window's 500 ms sensor tick in 10 ms passes
// The factory board (configuration "11"): variant 0 of board 1.
constexpr std::uint8_t kFactoryBoard = 1;
constexpr std::uint8_t kFactoryVariant = 0;

// The analog conductivity sensor (four-electrode cell) set through the channel's set-up.
constexpr std::uint8_t kTypeCond4e = 8;
// The factory board's other analog sensor types: two-electrode conductivity, pH/ORP.
constexpr std::uint8_t kTypeCond2e = 7;
constexpr std::uint8_t kTypePhOrp = 0;

// A sensor the factory board accepts: a digital one by the model its sensor page lists, else an
// analog one by its sensor type.
struct SensorModel {
    const char* name;   // for the test's listing
    const char* model;  // as the sensor page lists it; nothing for an analog sensor
    std::uint8_t analog_type;
};

const SensorModel kSensors[] = {
    {"Conductivity", "Kondrix", 0},
    {"PhPna", "Vexon6527i", 0},
    {"AnalogConductivity", nullptr, kTypeCond4e},
    {"AnalogConductivity2e", nullptr, kTypeCond2e},
    {"AnalogPhOrp", nullptr, kTypePhOrp},
};

// A sensor's name for the test's listing.
void PrintTo(const SensorModel& sensor, std::ostream* out) {
    *out << sensor.name;
}

// The default instrument's branches whose screens depend on the sensor, each swept in parts so
// that each part stays short: every screen change talks to the board library, whose worker
// answers on its own 20 ms steps in real time, and every restart waits for the sensor again. The
// screens the root reaches are shared out among `parts`; those of the root's n-th share (0 the
// first) whose screens reach many more again are split once more, into `sub[n]` parts.
struct SensorBranch {
    const char* name;
    int parts;
    std::vector<int> sub;  // by share; missing: 1
};
const SensorBranch kSensorBranches[] = {
    {"CalMenu", 5, {3, 3, 2, 2, 2}},
    {"InfoMenu", 3, {1, 1, 2}},
    {"ConfigPage1", 5, {5, 1, 1, 2}},
};

// One part of a branch's sweep.
struct BranchPart {
    const char* branch;
    std::vector<e2e::Split> split;
};

std::vector<BranchPart> BranchParts() {
    std::vector<BranchPart> parts;
    for (const SensorBranch& branch : kSensorBranches) {
        for (int part = 0; part < branch.parts; ++part) {
            const std::size_t share = static_cast<std::size_t>(part);
            const int sub = share < branch.sub.size() ? branch.sub[share] : 1;
            for (int k = 0; k < sub; ++k) {
                BranchPart one{branch.name, {{part, branch.parts}}};
                if (sub > 1) {
                    one.split.push_back({k, sub});
                }
                parts.push_back(std::move(one));
            }
        }
    }
    return parts;
}

// "Part" and the part's number at each cut, from 1: "Part2", "Part1_3".
std::string PartName(const BranchPart& part) {
    std::string name = "Part";
    for (std::size_t k = 0; k < part.split.size(); ++k) {
        name += (k == 0 ? "" : "_") + std::to_string(part.split[k].part + 1);
    }
    return name;
}

void PrintTo(const BranchPart& part, std::ostream* out) {
    *out << part.branch << " " << PartName(part);
}

using Param = std::tuple<SensorModel, BranchPart>;

const Branch& BranchNamed(std::string_view name) {
    for (const Branch& branch : e2e::kBranches) {
        if (name == branch.name) {
            return branch;
        }
    }
    ADD_FAILURE() << "no branch " << name;
    return e2e::kBranches[0];
}

class SensorSweep : public e2e::SweepE2e, public ::testing::WithParamInterface<Param> {
  protected:
    void SetUp() override {
        SweepE2e::SetUp();
        board_ = std::make_unique<e2e::SondrixE2eBoard>();
        ASSERT_TRUE(board_->Started()) << board_->Error();
        for (const fs::directory_entry& entry : fs::directory_iterator(SENSOR_TEXTS_DIR)) {
            if (entry.path().extension() == ".txt") {
                fs::copy_file(entry.path(), board_->Folder() / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
            }
        }
        // The board's exchange and, every 500 ms, the window's sensor tick: on every pass the
        // sweep runs, its restarts included.
        SetLinkStep([this] {
            if (pages_made_ && passes_++ % kPassesPerTick == 0) {
                pages_.Tick(sheet_);
            }
            board_->Step();
        });
        // The front end reads the sensor texts from its working folder.
        previous_folder_ = fs::current_path();
        fs::current_path(board_->Folder());
        SimLibraryEntries entries{};
        entries.start_handle = board_->Api().start;
        entries.connect_sensor = board_->Api().connect_sensor;
        entries.set_input_data = board_->Api().set_input;
        SimSetLibraryEntries(&entries);
        SimResetEditorsForTest();
        SimResetConnectionForTest();
        for (std::uint32_t page = 0; page < SIM_PAGE_MAX; ++page) {
            SimSetPageSelection(page, "");
        }
        SimRegisterImageSlots();
        SimRegisterSensorConnection();
        board_->Api().set_edit_ctrl(&SimOnLibraryEditCtrl);
    }
    void TearDown() override {
        SimSetLibraryEntries(nullptr);
        SimSetEditCtrlHandler(nullptr);
        if (!previous_folder_.empty()) {
            fs::current_path(previous_folder_);
        }
        SetLinkStep(nullptr);
        board_.reset();
        SimResetEditorsForTest();
        SweepE2e::TearDown();
    }
    e2e::E2eSensorBoard& Sensor() override { return *board_; }

    // The firmware started on the factory board with channel 0 digital, the window's sensor
    // pages made, the model chosen on the channel's page and Yes to every prompt until the
    // channel measures and the measurement screen is up.
    void StartWith(const SensorModel& sensor) {
        Start();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(kFactoryBoard, kFactoryVariant), 1);
        if (sensor.model == nullptr) {
            ASSERT_NO_FATAL_FAILURE(StartAnalog(sensor.analog_type));
            return;
        }
        const std::string_view model = sensor.model;
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 1), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        for (int page = 0; page < sheet_.count(); ++page) {
            if (pages_.Digital(page) != nullptr) {
                digital_ = pages_.Digital(page);
            }
        }
        ASSERT_NE(digital_, nullptr);
        pages_made_ = true;
        // The window's start: the blank item proposes the channel's model, the user disconnects
        // it, then chooses the model.
        digital_->OnSensorSeriesChange();
        Choose(SIM_DISCONNECT_ITEM);
        RunUntil([] { return false; }, 300);
        Choose(model);
        ASSERT_TRUE(RunUntil(
            [this] {
                if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES)) {
                    Touch(ITEM_PROMPT_YES);
                }
                return Top() == SCREEN_HOME && CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING;
            },
            6000))
            << model << ": top 0x" << std::hex << Top() << ", channel state "
            << static_cast<int>(CHANNEL_STATE[kChannel]);
    }

  private:
    // Channel 0 analog with the sensor type, the window's pages made and all their values
    // selected, until the channel measures on the measurement screen.
    void StartAnalog(std::uint8_t type) {
        ASSERT_EQ(APP_CHANNEL_SetMode(kChannel, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetSensorType(kChannel, type, 1, 0), 1);
        SimAddPlannedPages(SimPlanFirmwarePages(), sheet_);
        pages_.Make(sheet_);
        pages_.SelectAll();
        pages_made_ = true;
        ASSERT_TRUE(RunUntil(
            [this] {
                return Top() == SCREEN_HOME && CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING;
            },
            1500))
            << "analog type " << static_cast<int>(type) << ": top 0x" << std::hex << Top()
            << ", channel state " << static_cast<int>(CHANNEL_STATE[kChannel]);
    }
    void Choose(std::string_view text) {
        CColorPickerCB& list = digital_->list();
        for (int index = 0; index < list.GetCount(); ++index) {
            if (list.GetText(index) == text) {
                digital_->Choose(index);
                return;
            }
        }
        ADD_FAILURE() << "no item " << text;
    }

    std::unique_ptr<e2e::SondrixE2eBoard> board_;
    fs::path previous_folder_;
    CTabSheet sheet_;
    SimSensorPageSet pages_;
    CCDlg_SensorQDX* digital_ = nullptr;
    bool pages_made_ = false;
    long passes_ = 0;
};

TEST_P(SensorSweep, EveryScreenAnswersAfterEachPopup) {
    const auto started = std::chrono::steady_clock::now();
    const auto& [sensor, part] = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWith(sensor));
    const Branch& branch = BranchNamed(part.branch);
    ASSERT_NO_FATAL_FAILURE(Sweep(branch, part.split));
    Report((std::string(sensor.name) + "/" + branch.name + "/" + PartName(part)).c_str(), started);
}

// With the analog conductivity cell the INFO menu's first row (the sensor monitor of a digital
// sensor) has nothing to show: key 4 on it opens a message box saying so, which a user closes by
// its front key 4 or by a touch of its Back (the touch reaches the Back drawn there, no other
// button of the layout), back onto the INFO menu.
class AnalogCellInfoNote : public SensorSweep {};

TEST_F(AnalogCellInfoNote, ClosesByKeyAndByTouch) {
    constexpr int kMenuKey = 4;  // measurement screen: its menu; home menu: CONFIG
    constexpr int kInfoKey = 1;  // home menu
    constexpr int kEnter = 4;
    constexpr int kBack = 3;  // INFO menu
    ASSERT_NO_FATAL_FAILURE(StartWith(kSensors[2]));
    ASSERT_TRUE(FrontKey(kMenuKey));
    for (const bool by_touch : {false, true}) {
        SCOPED_TRACE(by_touch ? "Back touched" : "front key 4");
        ASSERT_EQ(Top(), SCREEN_HOME_MENU);
        ASSERT_TRUE(FrontKey(kInfoKey));
        ASSERT_EQ(Top(), SCREEN_INFO_MENU);
        ASSERT_TRUE(FrontKey(kEnter));
        ASSERT_EQ(Top(), SCREEN_MESSAGE_BOX);
        if (by_touch) {
            ASSERT_TRUE(Touch(ITEM_POPUP_BACK));
        } else {
            ASSERT_TRUE(FrontKey(kEnter));
        }
        EXPECT_TRUE(RunUntil([this] { return Top() == SCREEN_INFO_MENU; }, 100))
            << "top 0x" << std::hex << Top();
        ASSERT_TRUE(FrontKey(kBack));
    }
}

INSTANTIATE_TEST_SUITE_P(Panel, SensorSweep,
                         ::testing::Combine(::testing::ValuesIn(kSensors),
                                            ::testing::ValuesIn(BranchParts())),
                         [](const ::testing::TestParamInfo<Param>& param) {
                             const BranchPart& part = std::get<1>(param.param);
                             return std::string(std::get<0>(param.param).name) + "_" + part.branch +
                                    "_" + PartName(part);
                         });

}  // namespace
