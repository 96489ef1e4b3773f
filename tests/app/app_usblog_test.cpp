// The sensor diagnostic file download: chunks answered by a stand-in sensor, collected in the
// logger's buffers and written through the USB task into a temporary stick folder; names that
// would leave the stick folder, chunks that do not match their request, stick errors, the time-out
// of an unanswered request and the sensor link's query.
#include "app_usblog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "confdata_test_support.h"
#include "vt_timer.h"

namespace {

namespace fs = std::filesystem;

// Board 0 and port 3 are where the test looks for the link job a download starts; key 1 selects
// the position record made to count as the command sensor in SetUp.
constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint8_t kCommandPort = 3;

// Requests the sink has accepted, oldest first; Serve takes them from the front. While
// g_mailbox_full is set, Collect refuses and records nothing.
std::vector<UsbFsRequest> g_requests;
bool g_mailbox_full = false;
// USB sink installed in SetUp: returns 1 after copying the request into g_requests, or 0 to act as
// a full mailbox.
std::uint8_t Collect(const UsbFsRequest* request) {
    if (g_mailbox_full) {
        return 0;
    }
    g_requests.push_back(*request);
    return 1;
}

// Byte k of a sensor file: a pattern that shows a misplaced chunk.
std::uint8_t FileByte(std::uint32_t k) {
    // k * 7 alone repeats every 256 bytes, so a chunk moved by 256 would still match; k / 251
    // breaks that period. For example, byte 250 is 1750 % 256 = 214, and byte 251 is (1757 + 1) %
    // 256 = 222.
    return static_cast<std::uint8_t>(k * 7 + k / 251);
}

// Each test starts with a sensor board whose channel 0 is running and connected, a stick folder
// inside a temporary folder of its own, and Collect as the USB sink.
class AppUsblog : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = confdata_test::UniqueFolder("app_usblog");
        ASSERT_FALSE(folder_.empty());
        // The virtual timer is reset before the soft timers start, so time-out counts begin at
        // zero in every test.
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        APP_BOARD_ClearRecords();
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        APP_DATA_Initialize();
        APP_QUEUE_Initialize();
        ChannelConfig config{.label = "TDL",
                             .sensor_type_analog = 21,
                             .sensor_type_digital = 21,
                             .sensor_mode = 1,
                             .option = 0};
        ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
        APP_CHANNEL_InitMachine();
        APP_CHANNEL_Reset(0);
        APP_CHANNEL_InitStartupState();
        APP_LINK_Initialize();
        // The download needs a running channel with an accepted connection; the state machine is
        // only initialised above, so both are set directly here.
        CHANNEL_STATE[0] = CHANNEL_STATE_RUNNING;
        APP_CHANNEL_GetPositionRecord(kMemoryKey)->candidate = 0;  // the command sensor counts
        APP_CHANNEL_GetRuntime(0)->connection_state = CHANNEL_CONNECTION_ACCEPTED;
        // The stick folder lies below folder_, so a test can check that nothing was written beside
        // it.
        APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
        APP_USBFS_SetSink_i(Collect);
        g_requests.clear();
        g_mailbox_full = false;
        // The logger is initialised last, after the sink is installed and the captured requests
        // and the mailbox flag are reset.
        APP_USBLOG_Initialize();
    }
    void TearDown() override {
        // The sink is removed so that no later suite writes into g_requests; the stick folder is
        // reset before the folder is deleted.
        APP_USBFS_SetSink_i(nullptr);
        APP_USBFS_SetStickFolder("");
        VT_TIMER_ResetForTest_i();
        confdata_test::RemoveFolder(folder_);
    }

    // The sensor answers the chunk asked for in the data dictionary (name, position, length).
    static TdlFileBlock Answer(std::uint8_t channel = 0) {
        // The name, position and length come from the items the logger wrote for this channel.
        // Each data byte is FileByte of its absolute file offset, so a chunk stored at the wrong
        // place changes the file. Status stays 0.
        TdlFileBlock block{};
        char name[9] = {};
        APP_DATA_GetString(0x1040903, channel, name, sizeof name);
        std::memcpy(block.name, name, sizeof block.name);
        APP_DATA_Get(0x1030005, channel, &block.position, sizeof block.position);
        APP_DATA_Get(0x1020010, channel, &block.length, sizeof block.length);
        for (std::uint16_t k = 0; k < block.length; ++k) {
            block.data[k] = FileByte(block.position + k);
        }
        return block;
    }
    // The USB task carries out the oldest queued request; its operation and length.
    static std::string Serve() {
        // "none" tells a caller that nothing was queued.
        if (g_requests.empty()) {
            return "none";
        }
        // The request is copied before it is erased, because erasing invalidates a reference to
        // the front element.
        const UsbFsRequest request = g_requests.front();
        g_requests.erase(g_requests.begin());
        APP_USBFS_HandleRequest(&request);
        return std::string(request.operation == USBFS_OP_CREATE ? "create " : "append ") +
               std::to_string(request.length);
    }
    // Runs a download of size bytes as the screen and the sensor do: chunks while the sensor
    // answers, the USB task serving after every poll. Returns the USB requests served and the
    // number of chunks.
    // A quick USB task serves each request at once; a slow one only when the download cannot go
    // on without it (a full buffer waits for its twin, or the last buffer is being written).
    static std::vector<std::string> Download(std::uint32_t size, const char* name, int* chunks,
                                             bool quick = false, std::uint8_t channel = 0) {
        // A slow task serves only when the state has left READING. When the state is READING and
        // no quick service applies, the sensor answers one chunk. Otherwise the loop just polls
        // again. The 1000-pass limit ends a download that never finishes.
        std::vector<std::string> served;
        APP_USBLOG_Start(size, name, channel);
        *chunks = 0;
        for (int pass = 0; pass < 1000 && APP_USBLOG_Poll() == USBLOG_STATUS_RUNNING; ++pass) {
            const UsbLogDownload& d = *APP_USBLOG_GetDownload();
            if (!g_requests.empty() && (quick || d.state != USBLOG_STATE_READING)) {
                served.push_back(Serve());
            } else if (d.state == USBLOG_STATE_READING) {
                APP_USBLOG_OnChunk(channel, Answer(channel));
                ++*chunks;
            }
        }
        return served;
    }
    // Built from offset 0 with the same FileByte that Answer uses, so a correct file compares
    // equal byte for byte.
    static std::vector<std::uint8_t> Expected(std::uint32_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint32_t k = 0; k < size; ++k) {
            bytes[k] = FileByte(k);
        }
        return bytes;
    }
    // At most 8 characters: the buffer is zeroed and has 9 bytes.
    static std::string NameItem() {
        char name[9] = {};
        APP_DATA_GetString(0x1040903, 0, name, sizeof name);
        return name;
    }

    fs::path folder_;
};

// 200 bytes fit in a single chunk, so the first buffer holds the whole file and goes out as its
// one create.
TEST_F(AppUsblog, ASmallFileIsOneCreateRequest) {
    int chunks = 0;
    const std::vector<std::string> served = Download(200, "diag1", &chunks);
    EXPECT_EQ(served, (std::vector<std::string>{"create 200"}));
    EXPECT_EQ(chunks, 1);
    // Once a download has finished, further polls keep reporting DONE.
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_DONE);
    EXPECT_EQ(confdata_test::ReadFile(folder_ / "USBStick" / "diag1.zip"), Expected(200));
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
}

// 18500 bytes arrive in 92 chunks of 200 plus one of 100, making 93. Buffers of 9000 bytes (45
// chunks) give 9000 + 9000 + 500. The second pass reuses "big", and the file still equals 18500
// bytes, so its create replaces the earlier file.
TEST_F(AppUsblog, ALargeFileFillsBothBuffersInTurn) {
    for (const bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "quick USB task" : "slow USB task");
        int chunks = 0;
        const std::vector<std::string> served = Download(18500, "big", &chunks, quick);
        EXPECT_EQ(served, (std::vector<std::string>{"create 9000", "append 9000", "append 500"}));
        EXPECT_EQ(chunks, 93);
        EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_DONE);
        EXPECT_EQ(confdata_test::ReadFile(folder_ / "USBStick" / "big.zip"), Expected(18500));
    }
}

// The file comes from the chosen channel's sensor, across buffer switches; a block another
// channel's sensor sends meanwhile is not taken into it.
TEST_F(AppUsblog, TheSecondChannelsSensorSendsItsOwnFile) {
    int chunks = 0;
    // The same 93 chunks and three requests as on channel 0, this time answered from channel 1's
    // items.
    const std::vector<std::string> served = Download(18500, "ch2file", &chunks, false, 1);
    EXPECT_EQ(served, (std::vector<std::string>{"create 9000", "append 9000", "append 500"}));
    EXPECT_EQ(chunks, 93);
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_DONE);
    EXPECT_EQ(confdata_test::ReadFile(folder_ / "USBStick" / "ch2file.zip"), Expected(18500));

    // The stray block has its first byte flipped, so it would show in the data if it were taken.
    // It is dropped without setting an error, and the real channel-1 chunk then counts its 200
    // bytes.
    APP_USBLOG_Start(400, "ch2file", 1);
    TdlFileBlock stray = Answer(1);
    stray.data[0] ^= 0xFF;
    APP_USBLOG_OnChunk(0, stray);
    EXPECT_EQ(APP_USBLOG_GetDownload()->bytes_received, 0u);
    EXPECT_EQ(APP_USBLOG_GetDownload()->error_flag, 0);
    APP_USBLOG_OnChunk(1, Answer(1));
    EXPECT_EQ(APP_USBLOG_GetDownload()->bytes_received, 200u);
}

// 1000 bytes are asked for as five chunks of 200 at positions 0, 200, 400, 600 and 800. After the
// fifth chunk the state is LAST, because the only buffer is waiting to be written.
TEST_F(AppUsblog, EachChunkIsAskedForByPositionAndLength) {
    APP_USBLOG_Start(1000, "abc");
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 1);
    std::uint16_t jobs[APP_LINK_REQUEST_SLOTS] = {};
    // Start leaves exactly one waiting job on the command port.
    ASSERT_EQ(APP_LINK_GetWaitingJobs_i(kBoard, kCommandPort, jobs, std::size(jobs)), 1u);
    EXPECT_EQ(jobs[0], 65);
    struct Expect {
        std::uint32_t position;
        std::uint16_t length;
    };
    for (const Expect e :
         {Expect{0, 200}, Expect{200, 200}, Expect{400, 200}, Expect{600, 200}, Expect{800, 200}}) {
        SCOPED_TRACE(e.position);
        // The start value is not 0, so a read that writes nothing fails at the first expected
        // position of 0.
        std::uint32_t position = 0xFFFF;
        std::uint16_t length = 0;
        APP_DATA_Get(0x1030005, 0, &position, sizeof position);
        APP_DATA_Get(0x1020010, 0, &length, sizeof length);
        EXPECT_EQ(position, e.position);
        EXPECT_EQ(length, e.length);
        APP_USBLOG_OnChunk(0, Answer());
    }
    EXPECT_EQ(APP_USBLOG_GetDownload()->state, USBLOG_STATE_LAST);

    // For a 250-byte file the second request asks for 250 - 200 = 50 bytes.
    APP_USBLOG_Start(250, "abc");
    APP_USBLOG_OnChunk(0, Answer());
    std::uint16_t length = 0;
    APP_DATA_Get(0x1020010, 0, &length, sizeof length);
    EXPECT_EQ(length, 50) << "the rest of the file";
}

TEST_F(AppUsblog, NamesAreEchoedVerbatimButPathsUseTheSafePart) {
    struct Case {
        const char* name;
        const char* item;
        const char* file;  // in the stick folder
    };
    // The name item keeps the given text, cut to 8 characters. In the file name, as these cases
    // show, '.', '/' and '\\' each become '_': "..\\..\\ab" becomes "______ab".
    const Case cases[] = {
        {"ABCDEFGHIJKL", "ABCDEFGH", "ABCDEFGH.zip"},
        {"..\\..\\ab", "..\\..\\ab", "______ab.zip"},
        {"../x", "../x", "___x.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int chunks = 0;
        Download(10, c.name, &chunks);
        EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_DONE);
        EXPECT_EQ(NameItem(), c.item);
        EXPECT_EQ(confdata_test::ReadFile(folder_ / "USBStick" / c.file), Expected(10));
    }
    // Exactly one entry in folder_ shows that no name wrote outside the stick folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
        << "only the stick folder";

    // An empty name fails at the first poll and never reaches the USB task.
    APP_USBLOG_Start(10, "");
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_FAILED) << "a name of NUL bytes";
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
    EXPECT_TRUE(g_requests.empty());
}

TEST_F(AppUsblog, AChunkThatDoesNotMatchEndsTheDownload) {
    struct Case {
        const char* name;
        void (*spoil)(TdlFileBlock&);
    };
    // Each change spoils a single field of an otherwise correct first chunk; any one of them ends
    // the download with a mismatch. No request is queued, because the buffer never filled.
    const Case cases[] = {
        {"position", [](TdlFileBlock& b) { b.position += 1; }},
        {"length", [](TdlFileBlock& b) { b.length = 199; }},
        {"name", [](TdlFileBlock& b) { b.name[0] = 'X'; }},
        {"status 1", [](TdlFileBlock& b) { b.status = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        APP_USBLOG_Start(1000, "f");
        TdlFileBlock block = Answer();
        c.spoil(block);
        APP_USBLOG_OnChunk(0, block);
        EXPECT_EQ(APP_USBLOG_GetDownload()->error_flag, USBLOG_ERROR_MISMATCH);
        EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_FAILED);
        EXPECT_TRUE(g_requests.empty());
    }

    // With a buffer at the USB task the end waits for its result.
    APP_USBLOG_Start(9200, "f");
    for (int k = 0; k < 45; ++k) {
        APP_USBLOG_OnChunk(0, Answer());
    }
    ASSERT_EQ(g_requests.size(), 1u);
    TdlFileBlock block = Answer();
    block.position = 0;
    APP_USBLOG_OnChunk(0, block);
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_RUNNING);
    Serve();
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_FAILED);
}

TEST_F(AppUsblog, StickErrorsAndTheTimeOutEndTheDownload) {
    struct Case {
        const char* name;
        std::uint8_t connected, full, damaged;
        std::uint8_t status;
    };
    const Case cases[] = {
        {"no stick", 0, 0, 0, USBLOG_STATUS_NO_STICK},
        {"full", 1, 1, 0, USBLOG_STATUS_FULL},
        {"damaged", 1, 0, 1, USBLOG_STATUS_DAMAGED},
    };
    // The switches are restored after the loop so that the rest of the test sees a working stick.
    UsbStickSwitches& stick = APP_USBFS_GetStickSwitches();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stick.connected = c.connected;
        stick.full = c.full;
        stick.damaged = c.damaged;
        int chunks = 0;
        Download(100, "f", &chunks);
        EXPECT_EQ(APP_USBLOG_Poll(), c.status);
    }
    stick.connected = 1;
    stick.full = 0;
    stick.damaged = 0;

    // A stick folder that cannot be written.
    std::ofstream(folder_ / "plain") << "x";
    APP_USBFS_SetStickFolder((folder_ / "plain" / "USBStick").string());
    int chunks = 0;
    Download(100, "f", &chunks);
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_DAMAGED);

    // A request the USB task never answers.
    APP_USBLOG_Start(100, "f");
    APP_USBLOG_OnChunk(0, Answer());
    ASSERT_EQ(g_requests.size(), 1u);
    for (std::uint32_t s = 0; s + 1 < APP_USBLOG_TIMEOUT; ++s) {
        APP_TIMER_TickRange(APP_TIMER_SLOT_SENSOR_LOG, APP_TIMER_SLOT_SENSOR_LOG);
    }
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_RUNNING);
    APP_TIMER_TickRange(APP_TIMER_SLOT_SENSOR_LOG, APP_TIMER_SLOT_SENSOR_LOG);
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_FAILED);
    EXPECT_EQ(APP_USBLOG_IsRunning(0), 0);
    // The unserved request is dropped so that the mailbox case starts with an empty queue.
    g_requests.clear();

    // The mailbox is full.
    g_mailbox_full = true;
    APP_USBLOG_Start(100, "f");
    APP_USBLOG_OnChunk(0, Answer());
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_FAILED);
}

TEST_F(AppUsblog, TheScreenCancels) {
    APP_USBLOG_Start(1000, "f");
    // Setting the flag directly does what the screen's cancel does.
    APP_USBLOG_GetDownload()->error_flag = USBLOG_ERROR_CANCEL;
    APP_USBLOG_OnChunk(0, Answer());
    EXPECT_EQ(APP_USBLOG_GetDownload()->bytes_received, 0u) << "a chunk after the cancel";
    EXPECT_EQ(APP_USBLOG_Poll(), USBLOG_STATUS_CANCELLED);
}

}  // namespace
