#include "sensor_catalogue_e2e.h"

namespace e2e {

void SensorCatalogueE2e::SetUp() {
    E2eSystem::SetUp();
    board_ = std::make_unique<SondrixE2eBoard>();
    ASSERT_TRUE(board_->Started()) << board_->Error();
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
    SetLinkStep(nullptr);
    board_.reset();
    SimResetEditorsForTest();
    E2eSystem::TearDown();
}

}  // namespace e2e
