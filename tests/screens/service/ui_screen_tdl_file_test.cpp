// TDL diagnostic files: the TDL channel lister, the file list and its keys, the creation's phases
// by the sensor's answers (every wait ends), and downloads into a temporary stick folder: the
// file equals the chunks, the hold and the transfer symbol, the name made safe in both the
// existence check and the download, the stick's faults and the CSV logger handed over first and
// logging again after the run screen closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_hold.h"
#include "app_log.h"
#include "app_usbfs.h"
#include "app_usblog.h"
#include "gui_icon.h"
#include "gui_softkey.h"
#include "param_page_fixture.h"
#include "plat_file.h"
#include "sensor_job_cmd.h"
#include "ui_qdx_common.h"
#include "ui_screen_tdl_file.h"

namespace {

namespace fs = std::filesystem;
using param_pages::Narrow;

constexpr std::uint8_t kTdl = 21;
constexpr DataItemId kStatusItem = 0x1010032;
constexpr DataItemId kProgressItem = 0x1010033;
constexpr std::uint32_t kLeft = 12469;
constexpr std::uint32_t kRight = 12472;

// The stick task answers at once (the requests handled in the caller's thread), or never.
bool g_answer = true;
bool g_unplug = false;  // the stick is pulled just before the task looks
std::uint8_t Serve(const UsbFsRequest* request) {
    if (g_unplug) {
        APP_USBFS_GetStickSwitches().connected = 0;
    }
    if (g_answer) {
        APP_USBFS_HandleRequest(request);
    }
    return 1;
}

std::uint8_t TypesOf(std::uint8_t channel) {
    constexpr std::uint8_t kTypes[] = {kTdl, 0, kTdl};
    return kTypes[channel];
}
std::uint8_t NoTdl(std::uint8_t) {
    return 5;
}

class TdlFileTest : public param_pages::PageFixture {
  protected:
    void SetUp() override {
        PageFixture::SetUp();
        Setup(kTdl, 1);
        folder_ = plat::MakeUniqueTempFolder("tdl_file");
        ASSERT_FALSE(folder_.empty());
        APP_USBFS_SetStickFolder((fs::path(folder_) / "USBStick").string());
        fs::create_directories(fs::path(folder_) / "USBStick");
        APP_USBFS_GetStickSwitches().connected = 1;
        APP_USBFS_GetStickSwitches().full = 0;
        g_answer = true;
        g_unplug = false;
        APP_USBFS_SetSink_i(Serve);
        APP_USBLOG_Initialize();
        APP_LOG_Initialize();
        APP_HOLD_Initialize(2);
        GUI_ResetIcons();
        TdlFileJobState = 0;
    }
    void TearDown() override {
        APP_USBFS_SetSink_i(nullptr);
        APP_USBFS_SetStickFolder("");
        APP_USBFS_GetStickSwitches().connected = 1;
        APP_USBFS_GetStickSwitches().full = 0;
        APP_USBLOG_Initialize();
        APP_LOG_Initialize();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        PageFixture::TearDown();
    }

    // A file entry of channel 0 (size 0: no file).
    static void File(std::uint8_t entry, const char* name, std::uint32_t size,
                     const char* second = "V1") {
        APP_DATA_SetString(TdlFileTable[entry].name, 0, name);
        APP_DATA_SetString(TdlFileTable[entry].second_text, 0, second);
        APP_DATA_Set(TdlFileTable[entry].size, 0, &size, sizeof size);
    }
    static void Status(std::uint8_t status, std::uint8_t progress = 0) {
        APP_DATA_Set(kStatusItem, 0, &status, sizeof status);
        APP_DATA_Set(kProgressItem, 0, &progress, sizeof progress);
    }

    ScreenWidget* OpenTransfer() {
        GUI_InitializePools();
        APP_QUEUE_Reset(&GuiEventQueue);
        transfer_ = UI_ScreenTable_Builder(SCREEN_TDL_FILE_TRANSFER)(nullptr, 0);
        screen_ = transfer_;
        UiTopScreen = transfer_;
        return transfer_;
    }
    ScreenWidget* OpenRun(std::uint32_t mode) {
        if (transfer_ == nullptr) {
            OpenTransfer();
        }
        APP_QUEUE_Reset(&GuiEventQueue);
        run_ = UI_ScreenTable_Builder(SCREEN_TDL_FILE_TRANSFER_RUN)(transfer_, mode);
        run_->header.parent = &transfer_->header;
        screen_ = run_;
        UiTopScreen = run_;
        return run_;
    }
    std::uint32_t Page() const { return run_->value; }
    void Press(std::uint32_t button) {
        MenuItemWidget* item = Item(button);
        ASSERT_NE(item, nullptr) << "page " << Page();
        item->on_activate(item);
    }
    void Tick(int count = 1) {
        const AppEvent tick{EVT_TICK, 0, 0, 0};
        for (int k = 0; k < count; ++k) {
            run_->header.handler(&run_->header, &tick);
        }
    }
    // Closes the run screen as the UI step does (its tree released).
    void Close() {
        UiTopScreen = transfer_;
        GUI_ReleaseTree(&run_->header);
        run_ = nullptr;
    }
    bool BackPosted() {
        AppEvent event{};
        while (APP_QUEUE_Take(&GuiEventQueue, &event) == 1) {
            if (event.code == EVT_BACK) {
                return true;
            }
        }
        return false;
    }
    std::string Message() const { return Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text); }
    // Jobs waiting for channel 0's sensor, next first.
    static std::vector<std::uint16_t> WaitingJobs() {
        std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
        const SensorRecord* record = APP_CHANNEL_GetSensorRecord(0, &key);
        std::uint8_t board = 0xFF;
        std::uint8_t port = 0xFF;
        APP_CHANNEL_GetBoardPort(record->protocol_kind, key, &board, &port);
        std::uint16_t jobs[16] = {};
        const std::size_t count = APP_LINK_GetWaitingJobs_i(board, port, jobs, std::size(jobs));
        return {jobs, jobs + count};
    }
    fs::path Stick() const { return fs::path(folder_) / "USBStick"; }

    // Answers the chunk requests of the running download from data, as the chunk job's
    // completion hands them over, one chunk a main-loop pass and a tick a screen pass.
    void ServeChunks(const std::vector<std::uint8_t>& data, const char* name) {
        for (int pass = 0; pass < 400 && APP_USBLOG_GetDownload()->state != USBLOG_STATE_IDLE;
             ++pass) {
            std::uint32_t position = 0;
            std::uint16_t length = 0;
            APP_DATA_Get(0x1030005, 0, &position, sizeof position);
            APP_DATA_Get(0x1020010, 0, &length, sizeof length);
            TdlFileBlock& block = APP_USBLOG_GetTdlFileBlock();
            block = TdlFileBlock{};
            std::memcpy(block.name, name, std::min<std::size_t>(8, std::strlen(name)));
            block.position = position;
            block.length = length;
            std::memcpy(block.data, data.data() + position, length);
            APP_USBLOG_OnChunk(0, block);
            Tick();
        }
    }

    std::string folder_;
    ScreenWidget* transfer_ = nullptr;
    ScreenWidget* run_ = nullptr;
};

// ---- Lister and file list
// ------------------------------------------------------------------------

TEST_F(TdlFileTest, ListerTakesOnlyTdlChannelsInOrder) {
    std::uint16_t texts[3] = {7, 7, 7};
    std::uint8_t channels[3] = {9, 9, 9};
    ASSERT_EQ(UI_Qdx_ListTdlChannels(3, TypesOf, texts, channels), 2);
    EXPECT_EQ(channels[0], 0);
    EXPECT_EQ(channels[1], 2);
    EXPECT_EQ(texts[0], UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 0));
    EXPECT_EQ(texts[1], UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, 2));
    EXPECT_EQ(channels[2], 9);

    std::uint16_t untouched_texts[3] = {7, 7, 7};
    std::uint8_t untouched[3] = {9, 9, 9};
    EXPECT_EQ(UI_Qdx_ListTdlChannels(3, NoTdl, untouched_texts, untouched), 0);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(untouched_texts[0], 7);

    // The instrument's own channels: only channel 0 is a TDL channel.
    std::uint16_t own_texts[2] = {};
    std::uint8_t own[2] = {};
    EXPECT_EQ(UI_ScreenTdlQuickSetup_ListChannels(own_texts, own), 1);
    EXPECT_EQ(own[0], 0);
}

TEST_F(TdlFileTest, SizesShowWholeKilobytesAtLeastOne) {
    // "%.0f" of size / 1024 (ties to even, as printf), worked by hand.
    struct Case {
        std::uint32_t bytes;
        const char* text;
    };
    constexpr Case kCases[] = {{500, "1KB"}, {10240, "10KB"}, {2560, "2KB"},
                               {0, "1KB"},   {1536, "2KB"},   {18500, "18KB"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes);
        char text[16];
        UI_TdlFile_SizeText(c.bytes, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(TdlFileTest, FileListShowsPresentEntriesAndDownloadsTheChosenOne) {
    File(1, "DIAG0001", 500);
    File(3, "DIAG\x01Z", 10240, "B2");
    OpenTransfer();
    ASSERT_EQ(TdlFiles.count, 2);
    EXPECT_EQ(TdlFiles.entries[0], 1);
    EXPECT_EQ(TdlFiles.entries[1], 3);
    EXPECT_EQ(Narrow(GUI_GetDynamicText(0xFFED)), "DIAG0001");
    EXPECT_EQ(Narrow(GUI_GetDynamicText(0xFFEB)), "DIAG?Z");  // unprintable bytes as '?'
    EXPECT_EQ(Shown(12320), "DIAG0001");
    EXPECT_EQ(Item(12321)->state != nullptr ? *Item(12321)->state : 99, ITEM_STATE_SHOWN);
    // One TDL channel: the channel list does not open.
    EXPECT_EQ(Item(12317)->on_activate(Item(12317)), 0u);

    Choose(12320, 0xFFEB, 1);
    EXPECT_EQ(TdlFilePosition, 1);
    OpenRun(1);
    Tick();
    ASSERT_EQ(Page(), 6u);
    EXPECT_EQ(Narrow(UiVar_tdl_file_line), "DIAG?Z.zip (B2, 10KB)");
    EXPECT_STREQ(TdlDownload.path, ".\\USBStick\\DIAG_Z.zip");
}

TEST_F(TdlFileTest, WithoutFilesDownloadIsHidden) {
    OpenTransfer();
    EXPECT_EQ(TdlFiles.count, 0);
    EXPECT_EQ(Shown(12320), "None");
    ASSERT_NE(Item(12321), nullptr);
    EXPECT_EQ(*Item(12321)->state, ITEM_STATE_HIDDEN);
    EXPECT_EQ(Item(12320)->on_activate(Item(12320)), 0u);
}

// ---- Creation
// ------------------------------------------------------------------------------------

// One answer script per case: before each tick, the job state and the sensor's status that the
// completions would have left; the page the creation ends on.
struct Answer {
    std::uint8_t job_state;  // 255: leave as it is
    std::uint8_t status;
    std::uint8_t progress;
    int ticks;
};

TEST_F(TdlFileTest, CreationEndsOnItsPageForEveryAnswer) {
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::uint32_t end_page;
    };
    const Case kCases[] = {
        {"finished at the first status", {{1, 0, 0, 1}, {2, 1, 0, 1}, {3, 1, 0, 1}}, 2},
        {"failed while polled", {{1, 0, 0, 1}, {2, 0, 0, 1}, {255, 2, 0, 1}, {3, 2, 0, 1}}, 4},
        {"failed at once", {{1, 2, 0, 1}, {3, 2, 0, 1}}, 4},
        {"finished while polled", {{1, 0, 0, 1}, {2, 0, 0, 1}, {255, 1, 0, 1}, {3, 1, 0, 1}}, 2},
        {"never finishes",
         {{1, 0, 0, 1}, {2, 0, 0, 1}, {255, 0, 10, 121}, {5, 0, 0, 1}, {3, 0, 0, 1}},
         4},
        {"job 62 never answers", {{255, 0, 0, 30}}, 4},
        {"job 64 never answers", {{1, 0, 0, 1}, {2, 1, 0, 1}, {255, 1, 0, 30}}, 4},
        {"abort never answers", {{1, 0, 0, 1}, {2, 0, 0, 1}, {255, 0, 0, 121}, {255, 0, 0, 30}}, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        transfer_ = nullptr;
        OpenRun(0);
        ASSERT_EQ(Page(), 0u);
        EXPECT_EQ(GUI_GetByteVariable(155), 9);  // two buttons: the soft keys stay
        Press(kLeft);                            // Yes
        ASSERT_EQ(Page(), 3u);
        EXPECT_EQ(GUI_GetByteVariable(155), 7);  // no button: the soft keys are hidden
        EXPECT_EQ(Item(kLeft), nullptr);
        EXPECT_EQ(Item(kRight), nullptr);
        for (const Answer& a : c.answers) {
            Status(a.status, a.progress);
            for (int k = 0; k < a.ticks; ++k) {
                if (a.job_state != 255 && k == 0) {
                    TdlFileJobState = a.job_state;
                }
                Tick();
            }
        }
        EXPECT_EQ(Page(), c.end_page);
        EXPECT_EQ(TdlFilePhase, 0);
        EXPECT_NE(Item(kRight), nullptr);  // every end page has its button
    }
}

TEST_F(TdlFileTest, CreationProgressShowsTextBarAndColour) {
    OpenRun(0);
    APP_LINK_Initialize();
    Press(kLeft);
    EXPECT_EQ(WaitingJobs(), std::vector<std::uint16_t>{SENSOR_JOB_TDL_FILE_CREATE});
    Status(0);
    TdlFileJobState = 1;
    Tick();
    TdlFileJobState = 2;
    Tick();
    ASSERT_EQ(Page(), 1u);
    struct Case {
        std::uint8_t progress;
        const char* text;
        std::uint16_t width;
        std::uint8_t colour;
    };
    constexpr Case kCases[] = {{85, "85%", 170, 1}, {79, "79%", 158, 0}, {90, "90%", 180, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.progress);
        Status(0, c.progress);
        Tick();
        EXPECT_EQ(Narrow(UiVar_tdl_progress_text), c.text);
        EXPECT_EQ(UiVar_tdl_bar_width, c.width);
        EXPECT_EQ(UiVar_tdl_bar_colour, c.colour);
    }
}

TEST_F(TdlFileTest, CreationDoneRefreshesTheOpenersList) {
    OpenTransfer();
    EXPECT_EQ(TdlFiles.count, 0);
    OpenRun(0);
    Press(kLeft);
    Status(1);
    TdlFileJobState = 1;
    Tick();
    File(0, "NEWFILE", 4000);
    TdlFileJobState = 3;
    Tick();
    ASSERT_EQ(Page(), 4u);  // status 1 at creation: list read, "failed" by the table
    Press(kRight);
    EXPECT_TRUE(BackPosted());
    EXPECT_EQ(TdlFiles.count, 1);
    EXPECT_EQ(TdlFilePosition, 0);
}

// ---- Download
// ------------------------------------------------------------------------------------

TEST_F(TdlFileTest, DownloadWritesTheChunksHeldAndBlinking) {
    std::vector<std::uint8_t> data(18500);
    for (std::size_t k = 0; k < data.size(); ++k) {
        data[k] = static_cast<std::uint8_t>((k * 7 + k / 251) & 0xFF);
    }
    File(0, "DIAG0001", static_cast<std::uint32_t>(data.size()));
    OpenRun(1);
    ASSERT_EQ(Page(), 5u);
    Tick();
    ASSERT_EQ(Page(), 6u);
    EXPECT_EQ(Narrow(UiVar_tdl_file_note), "");  // not on the stick yet
    Press(kLeft);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 1);
    EXPECT_EQ(StatusIconSlots[0].state, ICON_SHOWN);
    Tick();
    ASSERT_EQ(Page(), 7u);
    ServeChunks(data, "DIAG0001");
    Tick();
    ASSERT_EQ(Page(), 8u);
    std::ifstream in(Stick() / "DIAG0001.zip", std::ios::binary);
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
    EXPECT_EQ(written, data);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 1);  // until "Done"
    Press(kRight);
    EXPECT_TRUE(BackPosted());
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 0);
    EXPECT_NE(StatusIconSlots[0].state, ICON_SHOWN);

    // The same file again: the question names the overwrite.
    OpenRun(1);
    Tick();
    ASSERT_EQ(Page(), 6u);
    EXPECT_EQ(Narrow(UiVar_tdl_file_note), "File already existed, overwrite it?");
}

TEST_F(TdlFileTest, EscapingNameStaysInsideTheStickFolder) {
    std::vector<std::uint8_t> data(300, 0x5A);
    File(0, "..\\..\\x", 300);
    std::ofstream(Stick() / "______x.zip") << "old";
    OpenRun(1);
    Tick();
    ASSERT_EQ(Page(), 6u);
    EXPECT_STREQ(TdlDownload.path, ".\\USBStick\\______x.zip");
    EXPECT_EQ(TdlDownload.file_exists, 1);  // the check names the file the download writes
    Press(kLeft);
    Tick();
    ServeChunks(data, "..\\..\\x");
    Tick();
    EXPECT_EQ(Page(), 8u);
    EXPECT_EQ(fs::file_size(Stick() / "______x.zip"), 300u);
    EXPECT_FALSE(fs::exists(fs::path(folder_) / "x.zip"));
}

TEST_F(TdlFileTest, NameWithoutSafePartFailsAtOnce) {
    File(0, "", 300);
    File(1, "", 0);
    APP_DATA_SetString(TdlFileTable[0].name, 0, "");
    OpenTransfer();
    OpenRun(1);
    EXPECT_EQ(Page(), 10u);
    EXPECT_EQ(Message(), "Get diagnostic file failed!");
}

TEST_F(TdlFileTest, StickFaultsEndOnTheirPages) {
    File(0, "DIAG0001", 500);
    // No stick at "Download": page 11, no request sent.
    APP_USBFS_GetStickSwitches().connected = 0;
    OpenRun(1);
    EXPECT_EQ(Page(), 11u);
    EXPECT_EQ(TdlDownload.exists_result, 0);
    EXPECT_EQ(Message(), "USB drive not connected.");

    // The stick removed before the answer: the task answers 1, the wait ends on page 11.
    APP_USBFS_GetStickSwitches().connected = 1;
    g_unplug = true;
    OpenRun(1);
    EXPECT_EQ(TdlDownload.exists_result, APP_USBFS_RESULT_NO_STICK);
    Tick(29);
    EXPECT_EQ(Page(), 5u);
    Tick();
    EXPECT_EQ(Page(), 11u);

    // No answer at all: page 10.
    g_unplug = false;
    APP_USBFS_GetStickSwitches().connected = 1;
    g_answer = false;
    OpenRun(1);
    Tick(30);
    EXPECT_EQ(Page(), 10u);
    g_answer = true;

    // A full stick: the download fails, the sensor is told to stop, page 10 names the stick.
    OpenRun(1);
    Tick();
    Press(kLeft);
    APP_USBFS_GetStickSwitches().full = 1;
    Tick();
    ServeChunks(std::vector<std::uint8_t>(500, 1), "DIAG0001");
    Tick();
    ASSERT_EQ(Page(), 9u);
    TdlFileJobState = 5;
    Tick();
    EXPECT_EQ(Page(), 10u);
    EXPECT_EQ(Message(), "USB drive memory is full!");
    Press(kRight);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 0);
}

TEST_F(TdlFileTest, LoggerHandsOverFirstAndLogsAgainAfterwards) {
    File(0, "DIAG0001", 500);
    LoggerState* logger = APP_LOG_GetState();
    logger->logging_active = 1;
    logger->fill[0] = 40;
    OpenRun(1);
    Tick(3);  // the answer waits for the logger's turn
    ASSERT_EQ(Page(), 6u);
    g_answer = false;  // the hand-over stays with the stick task
    Press(kLeft);
    EXPECT_EQ(logger->logging_active, 0);
    ASSERT_EQ(Page(), 9u);
    Tick(69);
    EXPECT_EQ(Page(), 9u);
    EXPECT_EQ(logger->request_result, APP_USBFS_RESULT_BUSY);

    // The hand-over answered: the download starts.
    logger->request_result = 0;
    g_answer = true;
    Tick();
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 1);
    Tick();
    ServeChunks(std::vector<std::uint8_t>(500, 3), "DIAG0001");
    Tick();
    ASSERT_EQ(Page(), 8u);
    EXPECT_EQ(logger->logging_active, 0);
    Press(kRight);
    Close();
    EXPECT_EQ(logger->logging_active, 1);

    // A hand-over that never ends: page 10 on the 70th tick, logging again on close.
    logger->request_result = APP_USBFS_RESULT_BUSY;
    OpenRun(1);
    Tick(3);
    Press(kLeft);
    Tick(70);
    EXPECT_EQ(Page(), 10u);
    Close();
    EXPECT_EQ(logger->logging_active, 1);
}

// The sensor stops answering the chunk requests: the download ends as failed after the wait.
TEST_F(TdlFileTest, ChunksThatStopComingEndTheDownload) {
    File(0, "DIAG0001", 500);
    OpenRun(1);
    Tick();
    Press(kLeft);
    Tick();
    ASSERT_EQ(Page(), 7u);
    Tick(TDL_FILE_WAIT_TICKS - 1);
    EXPECT_EQ(Page(), 7u);
    Tick(2);
    ASSERT_EQ(Page(), 9u);
    TdlFileJobState = 5;
    Tick();
    EXPECT_EQ(Page(), 10u);
    EXPECT_EQ(Message(), "Get diagnostic file failed!");
    Press(kRight);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 0);
}

// The run screen released in the middle of a download (the inactivity return discards it): the
// download ends, the hold goes and the logger the download stopped logs again.
TEST_F(TdlFileTest, ReleaseInTheMiddleEndsTheDownload) {
    File(0, "DIAG0001", 20000);
    LoggerState* logger = APP_LOG_GetState();
    logger->logging_active = 1;
    OpenRun(1);
    Tick(3);
    Press(kLeft);
    Tick(2);
    ASSERT_EQ(Page(), 7u);
    ASSERT_EQ(APP_USBLOG_IsRunning(0), 1);
    Close();
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
    EXPECT_EQ(APP_USBLOG_GetDownload()->status, USBLOG_STATUS_CANCELLED);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 0);
    EXPECT_EQ(logger->logging_active, 1);
}

TEST_F(TdlFileTest, CancelStopsTheSensorAndReleasesTheHold) {
    File(0, "DIAG0001", 20000);
    OpenRun(1);
    Tick();
    Press(kLeft);
    Tick();
    ASSERT_EQ(Page(), 7u);
    Press(kRight);  // Cancel
    EXPECT_EQ(Page(), 9u);
    EXPECT_EQ(APP_HOLD_GetCategoryMask(HOLD_FILE_TRANSFER), 0);
    EXPECT_EQ(TdlFileJobState, 6);
    TdlFileJobState = 5;
    Tick();
    EXPECT_TRUE(BackPosted());

    // Without the sensor's answer: page 10 after the wait.
    OpenRun(1);
    Tick();
    Press(kLeft);
    Tick();
    Press(kRight);
    Tick(30);
    EXPECT_EQ(Page(), 10u);
}

}  // namespace
