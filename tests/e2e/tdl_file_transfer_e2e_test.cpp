// The TDL diagnostic file transfer through the whole firmware: a TDL gas analyser on the scripted
// sensor board, identified and running; the TDL File Transfer screen by touch has it create a new
// diagnostic file, then copies that file chunk by chunk onto the USB stick while the CSV logger
// waits, and ends on its failure page when the board stops answering in the middle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_confdata.h"
#include "app_hold.h"
#include "app_log.h"
#include "app_screen.h"
#include "app_topology.h"
#include "app_usblog.h"
#include "e2e_system.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_menus.h"

namespace {

using e2e::E2eSystem;
using test_support::ScriptedTdlSensor;
using Bytes = std::vector<std::uint8_t>;

constexpr char kModel[] = "TDL-GA1";
constexpr char kSerial[] = "0004711";
constexpr std::uint8_t kTypeTdl = 21;
constexpr std::uint8_t kFullVariant = 2;  // the sensor board's variant that takes gas analysers
constexpr std::uint8_t kGasOxygen = 1;
constexpr std::uint16_t kParamSensorModel = 394;
constexpr std::uint16_t kParamSensorSerial = 393;
constexpr std::uint16_t kParamSensorVariant = 403;

constexpr std::size_t kConfigRowTdlFileTransfer = 20;  // "TDL File Transfer"
// The transfer screen's items and the run screen's buttons.
constexpr std::uint32_t kItemFile = 12320;
constexpr std::uint32_t kItemDownload = 12321;
constexpr std::uint32_t kItemCreate = 12323;
constexpr std::uint32_t kButtonLeft = 12469;
constexpr std::uint32_t kButtonRight = 12472;

constexpr char kNewFile[] = "DIAG0002";
// Larger than two of the download's 9000-byte buffers: both are handed to the stick, and a last.
constexpr std::size_t kNewFileSize = 18500;
constexpr int kSecond = 100;  // passes
constexpr char kLoggedLine[] = "2026/02/01,12:00:00,20.90,\r\n";

// A file whose byte k is a function of k that repeats only after 251 x 256 bytes.
Bytes PatternFile(std::size_t size) {
    Bytes data(size);
    for (std::size_t k = 0; k < size; ++k) {
        data[k] = static_cast<std::uint8_t>((k * 7 + k / 251) & 0xFF);
    }
    return data;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TdlFileTransferE2e : public E2eSystem {
  protected:
    // An analyser with one old file and a new one to create (three progress answers), the stick
    // plugged, channel 0 set up for this analyser (a known sensor); started until the channel
    // runs and the home screen is up.
    void StartAnalyser() {
        ScriptedTdlSensor& analyser = Board().BecomeTdlAnalyser();
        analyser.SetIdentity(kModel, kSerial);
        analyser.SetFile(0, ScriptedTdlSensor::File{"OLD00001", "26/01/15", PatternFile(700)});
        analyser.SetNewFile({kNewFile, "26/02/01", PatternFile(kNewFileSize)}, 3);
        UseStick();
        Start();
        // The factory board (variant 0, set again at every start) cannot present this sensor type
        // and no user setting changes the variant: the board variant is written in memory instead.
        ASSERT_EQ(APP_CHANNEL_SetBoardType(APP_CHANNEL_GetBoardType(), kFullVariant), 1);
        ChannelConfig config{};
        ASSERT_EQ(APP_CHANNEL_GetConfig(0, &config), 1);
        config.sensor_mode = 1;
        config.sensor_type_digital = kTypeTdl;
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        char model[17] = {};
        char serial[16] = {};
        std::uint8_t gas = kGasOxygen;
        std::strncpy(model, kModel, sizeof model - 1);
        std::strncpy(serial, kSerial, sizeof serial - 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorModel, 0, model, sizeof model), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorSerial, 0, serial, sizeof serial), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(kParamSensorVariant, 0, &gas, sizeof gas), 1);
        ASSERT_TRUE(RunUntil(
            [this] { return CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING && Top() == SCREEN_HOME; },
            6000));
    }
    // CSV logging running with a partly filled buffer, as the data log screen and a few logged
    // lines leave it.
    static void LogCsv() {
        LoggerState* logger = APP_LOG_GetState();
        logger->logging_active = 1;
        logger->current_buffer = 0;
        logger->fill[0] = 0;
        for (const char c : std::string(kLoggedLine)) {
            logger->buffers[0][logger->fill[0]++] = static_cast<std::uint8_t>(c);
        }
    }
    std::uint32_t Page() const { return UiTopScreen != nullptr ? UiTopScreen->value : 0; }
    bool OnRunPage(std::uint32_t page) const {
        return Top() == SCREEN_TDL_FILE_TRANSFER_RUN && Page() == page;
    }
    static std::uint8_t FileHold() { return APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER); }
    static bool TransferSymbolShown() { return StatusIconSlots[0].state == ICON_SHOWN; }
    std::size_t ChunksAsked() { return Board().BecomeTdlAnalyser().ChunkRequests().size(); }

    // The transfer screen opened as its menu row opens it (the row is offered for an analyser
    // with the file option): the list the channel's start read.
    void OpenTransfer() {
        UI_ScreenConfigMenu_UpdateRowKinds();
        EXPECT_EQ(ConfigMenuItems[kConfigRowTdlFileTransfer].entry_code & 0xFF, 1u);
        Post({EVT_OPEN_SCREEN, SCREEN_TDL_FILE_TRANSFER, 0, 0});
        RunMs(100);
        ASSERT_EQ(Top(), SCREEN_TDL_FILE_TRANSFER);
        EXPECT_EQ(ItemText(kItemFile), u"OLD00001");
    }
    // Create, Yes, the sensor's progress, "Refresh file list successful!", Done: back on the
    // transfer screen with the new file listed second, and chosen from the list.
    void CreateNewFile() {
        ASSERT_TRUE(Touch(kItemCreate));
        ASSERT_TRUE(OnRunPage(0));
        ASSERT_TRUE(Touch(kButtonLeft));
        ASSERT_TRUE(RunUntil([this] { return OnRunPage(1); }, 5 * kSecond));
        EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Total progress:");
        ASSERT_TRUE(RunUntil([this] { return OnRunPage(2); }, 10 * kSecond));
        EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Refresh file list successful!");
        ASSERT_TRUE(Touch(kButtonRight));
        ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_TDL_FILE_TRANSFER; }, 100));
        EXPECT_EQ(ItemText(kItemFile), u"OLD00001");
        ASSERT_TRUE(Touch(kItemFile));
        ASSERT_TRUE(Choose(u"DIAG0002"));
        EXPECT_EQ(ItemText(kItemFile), u"DIAG0002");
        EXPECT_TRUE(ItemShown(kItemDownload));
    }
    // Download, the existence answer, Yes: the download runs on page 7.
    void StartDownload() {
        ASSERT_TRUE(Touch(kItemDownload));
        ASSERT_TRUE(RunUntil([this] { return OnRunPage(6); }, 5 * kSecond));
        ASSERT_TRUE(Touch(kButtonLeft));
    }
};

// Create, then download: the stick's file holds exactly the analyser's bytes; the channel is held
// and the transfer symbol shown until Done; the CSV logger hands its buffer over first and logs
// again once the run screen is closed.
TEST_F(TdlFileTransferE2e, CreatedFileIsDownloadedOntoTheStick) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    ASSERT_NO_FATAL_FAILURE(OpenTransfer());
    ASSERT_NO_FATAL_FAILURE(CreateNewFile());

    LogCsv();
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    EXPECT_TRUE(OnRunPage(9)) << "the logger's buffer goes first";
    EXPECT_EQ(APP_LOG_GetState()->logging_active, 0);
    ASSERT_TRUE(RunUntil([this] { return OnRunPage(7); }, 5 * kSecond));
    EXPECT_EQ(FileHold(), 1);
    EXPECT_TRUE(TransferSymbolShown());
    ASSERT_TRUE(RunUntil([this] { return Page() != 7; }, 60 * kSecond));
    ASSERT_TRUE(OnRunPage(8)) << "page " << Page();
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"File saved successful!");
    EXPECT_EQ(FileHold(), 1) << "held until Done";
    EXPECT_TRUE(TransferSymbolShown());

    // The logger's line reached its CSV file before the download borrowed the buffers.
    std::vector<std::string> csv;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(StickFolder())) {
        if (entry.path().extension() == ".csv") {
            const Bytes bytes = ReadFile(entry.path());
            csv.emplace_back(bytes.begin(), bytes.end());
        }
    }
    EXPECT_EQ(csv, std::vector<std::string>{kLoggedLine});
    const Bytes written = ReadFile(StickFolder() / "DIAG0002.zip");
    EXPECT_EQ(written.size(), kNewFileSize);
    EXPECT_TRUE(written == PatternFile(kNewFileSize));
    // The download asked for the file in order, chunk after chunk of at most 200 bytes.
    std::uint32_t position = 0;
    for (const ScriptedTdlSensor::ChunkRequest& chunk :
         Board().BecomeTdlAnalyser().ChunkRequests()) {
        if (chunk.name != kNewFile) {
            continue;
        }
        EXPECT_EQ(chunk.position, position);
        EXPECT_LE(chunk.length, 200u);
        position += chunk.length;
    }
    EXPECT_EQ(position, kNewFileSize);

    ASSERT_TRUE(Touch(kButtonRight));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_TDL_FILE_TRANSFER; }, 100));
    EXPECT_EQ(FileHold(), 0);
    EXPECT_FALSE(TransferSymbolShown());
    EXPECT_EQ(APP_LOG_GetState()->logging_active, 1);
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
}

// A file name that climbs out of the folder: the existence check and the download both name
// "______x.zip" inside the stick folder, the old file there is overwritten with the analyser's
// bytes and nothing is written beside the folder.
TEST_F(TdlFileTransferE2e, ClimbingFileNameStaysInsideTheStickFolder) {
    const Bytes data = PatternFile(300);
    Board().BecomeTdlAnalyser().SetFile(1, ScriptedTdlSensor::File{"..\\..\\x", "", data});
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    std::ofstream(StickFolder() / "______x.zip") << "old";
    ASSERT_NO_FATAL_FAILURE(OpenTransfer());
    ASSERT_TRUE(Touch(kItemFile));
    ASSERT_TRUE(Choose(u"..\\..\\x"));
    ASSERT_TRUE(Touch(kItemDownload));
    ASSERT_TRUE(RunUntil([this] { return OnRunPage(6); }, 5 * kSecond));
    EXPECT_EQ(std::u16string(UiVar_tdl_file_note), u"File already existed, overwrite it?");
    ASSERT_TRUE(Touch(kButtonLeft));
    ASSERT_TRUE(RunUntil([this] { return OnRunPage(8); }, 10 * kSecond));
    EXPECT_TRUE(ReadFile(StickFolder() / "______x.zip") == data);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "x.zip"));
    EXPECT_FALSE(std::filesystem::exists(Folder().parent_path() / "x.zip"));
}

// The analyser loses the file after a few chunks and answers the next chunk request with its
// failed status: the download stops the analyser and ends on page 10 "Get diagnostic file
// failed!" with its Exit button; Exit releases the hold and leaves no file on the stick.
TEST_F(TdlFileTransferE2e, ChunksRefusedInTheMiddleEndOnTheFailurePage) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    ASSERT_NO_FATAL_FAILURE(OpenTransfer());
    ASSERT_NO_FATAL_FAILURE(CreateNewFile());
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    ASSERT_TRUE(RunUntil([this] { return ChunksAsked() >= 10; }, 10 * kSecond));
    Board().BecomeTdlAnalyser().SetFile(1, std::nullopt);
    const std::size_t asked = Board().CommandCodes().size();
    ASSERT_TRUE(RunUntil([this] { return Page() != 7; }, 60 * kSecond));
    ASSERT_TRUE(RunUntil([this] { return Page() == 10; }, 60 * kSecond)) << "page " << Page();
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Get diagnostic file failed!");
    const std::vector<std::string> codes = Board().CommandCodes();
    EXPECT_NE(std::find(codes.begin() + static_cast<std::ptrdiff_t>(asked), codes.end(), "S150"),
              codes.end())
        << "the analyser is told to stop";
    EXPECT_EQ(FileHold(), 1) << "held until Exit";
    ASSERT_TRUE(Touch(kButtonRight));
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_TDL_FILE_TRANSFER; }, 100));
    EXPECT_EQ(FileHold(), 0);
    EXPECT_FALSE(TransferSymbolShown());
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
    EXPECT_FALSE(std::filesystem::exists(StickFolder() / "DIAG0002.zip"));
}

// The whole board falls silent in the middle: the channel's sensor prompt takes the screen over
// the download; when the board answers again the channel resumes and the UI returns to the home
// screen with the download cancelled, the hold released and the logger logging again.
TEST_F(TdlFileTransferE2e, SilentBoardCancelsTheDownloadThroughTheSensorPrompt) {
    ASSERT_NO_FATAL_FAILURE(StartAnalyser());
    ASSERT_NO_FATAL_FAILURE(OpenTransfer());
    ASSERT_NO_FATAL_FAILURE(CreateNewFile());
    LogCsv();
    ASSERT_NO_FATAL_FAILURE(StartDownload());
    ASSERT_TRUE(RunUntil([this] { return ChunksAsked() >= 10; }, 10 * kSecond));
    Board().SetSilent(true);
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_SENSOR_IDENT; }, 10 * kSecond));
    EXPECT_EQ(ElementText(WID_MSG_TEXT), u"Ch1 No Sensor Connected");
    RunMs(20000);
    EXPECT_EQ(Top(), SCREEN_SENSOR_IDENT);

    Board().SetSilent(false);
    ASSERT_TRUE(RunUntil([this] { return Top() == SCREEN_HOME; }, 30 * kSecond));
    EXPECT_EQ(CHANNEL_STATE[0], CHANNEL_STATE_RUNNING);
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
    EXPECT_EQ(APP_USBLOG_GetDownload()->status, USBLOG_STATUS_CANCELLED);
    EXPECT_EQ(FileHold(), 0);
    EXPECT_FALSE(TransferSymbolShown());
    EXPECT_EQ(APP_LOG_GetState()->logging_active, 1);
}

}  // namespace
