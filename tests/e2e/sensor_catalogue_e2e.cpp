/*
 * Sets up and tears down the sensor-catalogue fixture and drives Channel Setup by touch. SetUp
 * starts the board, copies its sensor texts, moves the working folder there, binds the window's
 * library entries and edit boxes, and resets the simulated editors, connection and page
 * selections. TearDown undoes this in reverse. The helpers walk the screens by front key and
 * touch, asserting each screen on the way, and return to the measurement screen.
 */
#include "sensor_catalogue_e2e.h"

#include "app_confdata.h"
#include "ui_main.h"
#include "ui_screen_channel_setup.h"

namespace e2e {

void SensorCatalogueE2e::SetUp() {
    E2eSystem::SetUp();
    board_ = std::make_unique<SondrixE2eBoard>();
    // If SetUp stops here, previous_folder_ is still empty, so TearDown leaves the working folder
    // alone.
    ASSERT_TRUE(board_->Started()) << board_->Error();
    // Only .txt files are copied, and they overwrite texts from an earlier run.
    for (const fs::directory_entry& entry : fs::directory_iterator(SENSOR_TEXTS_DIR)) {
        if (entry.path().extension() == ".txt") {
            fs::copy_file(entry.path(), board_->Folder() / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
    SetLinkStep([this] { board_->Step(); });
    // The front end reads the same texts from its working folder (SFX flag 0).
    previous_folder_ = fs::current_path();
    fs::current_path(board_->Folder());
    const SondrixE2eBoard& board = *board_;
    SimLibraryEntries entries{};
    entries.start_handle = board.Api().start;  // marks the library bound; not called again
    entries.connect_sensor = board.Api().connect_sensor;
    entries.set_input_data = board.Api().set_input;
    SimSetLibraryEntries(&entries);
    SimResetEditorsForTest();
    SimResetConnectionForTest();
    // Every page starts with an empty selection, so no page stays connected from a previous test.
    for (std::uint32_t page = 0; page < SIM_PAGE_MAX; ++page) {
        SimSetPageSelection(page, "");
    }
    SimRegisterImageSlots();
    // The edit boxes take what the pages and the library write into them, as in the window.
    SimRegisterSensorConnection();
    board.Api().set_edit_ctrl(&SimOnLibraryEditCtrl);
}

void SensorCatalogueE2e::TearDown() {
    SimSetLibraryEntries(nullptr);
    SimSetEditCtrlHandler(nullptr);
    if (!previous_folder_.empty()) {
        fs::current_path(previous_folder_);
    }
    // The link step is cleared before the board is reset, so no step reaches a destroyed board.
    SetLinkStep(nullptr);
    board_.reset();
    SimResetEditorsForTest();
    E2eSystem::TearDown();
}

namespace {

constexpr int kConfigKey = 4;                   // front key of SCREEN_HOME_MENU
constexpr std::uint32_t kHomeMenuExit = 4115;   // the home menu's Exit key
constexpr std::size_t kMeasurementRow = 0;      // in ConfigMenuItems
constexpr std::uint32_t kSetupBackKey = 12332;  // back key of the set-up screens

}  // namespace

void SensorCatalogueE2e::StartAnalogPageConnected() {
    ASSERT_NO_FATAL_FAILURE(StartDigital());
    // Only analog pages get the selection change; digital pages return nullptr and are skipped.
    for (int page = 0; page < sheet_.count(); ++page) {
        if (pages_.Analog(page) != nullptr) {
            pages_.Analog(page)->OnSensorSeriesChange();
        }
    }
    ASSERT_TRUE(RunTicking([this] { return Top() == SCREEN_HOME; }, 3000));
}

void SensorCatalogueE2e::ChooseAnalogSensor(const std::u16string& sensor, std::uint8_t type) {
    ASSERT_EQ(MenuKey(), SCREEN_HOME_MENU);
    ASSERT_TRUE(FrontKey(kConfigKey));
    // A predicate that never holds runs exactly 10 passes, which includes one sensor tick at pass
    // 0, so the new screen can open.
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CONFIG_MENU);
    ASSERT_NO_FATAL_FAILURE(TouchConfigRow(kMeasurementRow));
    ASSERT_EQ(Top(), SCREEN_MEASURE_MENU);
    ASSERT_TRUE(TouchAt(kFirstMenuRowArea));
    RunTicking([] { return false; }, 10);
    ASSERT_EQ(Top(), SCREEN_CHANNEL_SETUP);
    ASSERT_TRUE(Touch(WID_CHS_INTERFACE));
    ASSERT_TRUE(E2eSystem::Choose(u"Analog"));
    ASSERT_TRUE(Touch(WID_CHS_SENSOR_TYPE));
    ASSERT_TRUE(E2eSystem::Choose(sensor));
    ASSERT_TRUE(Touch(kSetupBackKey));
    // Back on changed settings asks the "Save Changes" question.
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_QUESTION; }, 50));
    ASSERT_TRUE(Touch(ITEM_YES));
    ASSERT_TRUE(RunUntil([this] { return Top() != SCREEN_QUESTION; }, 4000));
    // Waits until the confirmed change has been stored, before reading the configuration back.
    ASSERT_TRUE(RunUntil([] { return APP_CONFDATA_GetSettingsDirty() == 0; }, 300));
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(kChannel, &config), 1);
    // Mode 0 is the value the analog rows pass to APP_CHANNEL_SetMode.
    ASSERT_EQ(config.sensor_mode, 0);
    ASSERT_EQ(config.sensor_type_analog, type);
    ASSERT_NO_FATAL_FAILURE(BackHome());
}

void SensorCatalogueE2e::StartAnalogByTouch(const std::u16string& sensor, std::uint8_t type) {
    ASSERT_NO_FATAL_FAILURE(StartAnalogPageConnected());
    ASSERT_NO_FATAL_FAILURE(ChooseAnalogSensor(sensor, type));
    // 1500 passes of 10 ms give 15 s, which is 30 sensor ticks.
    RunTicking([] { return false; }, 1500);
}

void SensorCatalogueE2e::BackHome() {
    // Four steps at most. Each step either exits the home menu or touches Back, then the loop
    // asserts the home screen.
    for (int k = 0; k < 4 && Top() != SCREEN_HOME; ++k) {
        if (Top() == SCREEN_HOME_MENU) {
            Post({EVT_KEY, kHomeMenuExit, UI_PHASE_SHORT_RELEASE, 0});
        } else {
            ASSERT_TRUE(Touch(WID_BACK_KEY)) << "top screen 0x" << std::hex << Top();
        }
        RunTicking([] { return false; }, 10);
    }
    ASSERT_EQ(Top(), SCREEN_HOME);
}

}  // namespace e2e
