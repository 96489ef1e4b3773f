// The CSV data logger and the print log: value and unit fields, the header and data lines of a
// CSV file written through the USB task into a temporary stick folder, the 10 MiB file change and
// parameter 397, the stick messages, leaving CSV mode, the print log's block, and logging from the
// main loop's pass.
#include "app_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_alarm.h"
#include "app_board.h"
#include "app_clock.h"
#include "app_confdata.h"
#include "app_main.h"
#include "app_main_test_support.h"
#include "app_settings_output.h"
#include "app_timer.h"
#include "app_topology.h"
#include "app_usbfs.h"
#include "confdata_test_support.h"
#include "stuck_fifo.h"
#include "vt_datetime.h"
#include "vt_rtc.h"
#include "vt_timer.h"

namespace {

namespace fs = std::filesystem;

// Wall time in milliseconds that FakeWall hands to the runtime; SetClock keeps it equal to the RTC
// record it sets.
std::int64_t g_wall_ms = 0;
// Installed with VT_RTC_SetWallClock_i, so the runtime's clock reads this variable and a test
// moves time only through SetClock.
std::int64_t FakeWall() {
    return g_wall_ms;
}

// Sets the runtime's clock (TZ=UTC) to a date and time.
void SetClock(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
              std::uint8_t minute, std::uint8_t second) {
    // Hundredths stay 0, so every logged time ends in ":00" seconds, as in kLine.
    VtDateTime record{.date = {.day = day, .month = month, .year = year},
                      .time = {.hour = hour, .minute = minute, .second = second, .hundredths = 0}};
    // The cast comes before the multiplication, so the product is formed in 64 bits: a 2024 date
    // is about 1.7e9 seconds, and 1.7e12 milliseconds would not fit in 32 bits.
    g_wall_ms = static_cast<std::int64_t>(VT_DATETIME_ToSeconds(&record)) * 1000;
    VT_RTC_SetClock(&record);
}

// The display lines the logger reads: code 0 a pH value 7.0 with one decimal, code 5 over range.
std::uint8_t StandInLine(std::uint8_t code, LogLineReading* reading) {
    // Code 0 gives the "7.0   , pH" fields of kLine: one decimal padded to six characters, and
    // prefix 0 putting a space before the unit text.
    if (code == 0) {
        *reading = LogLineReading{.value = 7.0f,
                                  .display_value = 7.0f,
                                  .unit_code = 21,
                                  .decimals = 1,
                                  .status = 0,
                                  .prefix = 0};
        return 1;
    }
    // Code 5 is over range (status 1), so its value field is "****  " whatever the value, and
    // prefix 3 gives "pH" with no leading character.
    if (code == 5) {
        *reading = LogLineReading{.value = 0.0f,
                                  .display_value = 0.0f,
                                  .unit_code = 21,
                                  .decimals = 2,
                                  .status = 1,
                                  .prefix = 3};
        return 1;
    }
    // Any other code returns 0, the hook's way of reporting that the line has no reading.
    return 0;
}

// The requests the logger queued, in order, and whether the mailbox takes more.
std::vector<UsbFsRequest> g_requests;
// When true, Collect refuses every request as a full mailbox would;
// AFullMailboxIsReportedAndTheBufferKept sets it.
bool g_mailbox_full = false;
// Sink for the logger's USB requests: each accepted request is copied into g_requests and 1 is
// returned, and nothing reaches the stick until a test calls Serve.
std::uint8_t Collect(const UsbFsRequest* request) {
    if (g_mailbox_full) {
        return 0;
    }
    g_requests.push_back(*request);
    return 1;
}
// Sink for the main-loop test, which has no Serve step: the request is carried out inside the
// logger's own call, so the file exists when the loop returns.
std::uint8_t ServeAtOnce(const UsbFsRequest* request) {
    APP_USBFS_HandleRequest(request);
    return 1;
}

// The file's bytes as one string, so the CRLF line ends are compared exactly.
std::string ReadText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = confdata_test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// The header at the start of each file the logger creates: a value and a unit column for each of
// the two logged lines, and each row ends in a comma and CRLF.
constexpr char kHeader[] = "Date,Time,Ch1_M1,Ch1_M1Unit,Ch2_M2,Ch2_M2Unit,\r\n";
// The 10:15 data row: the date as day, month name and year, the time, then code 0's fields and
// code 5's over-range fields.
constexpr char kLine[] = "05/Mar/2024,10:15:00,7.0   , pH,****  ,pH,\r\n";
// The same row one minute later, either as the second row of a file or as the first row after the
// header of the next file.
constexpr char kNextLine[] = "05/Mar/2024,10:16:00,7.0   , pH,****  ,pH,\r\n";

// Replaces all the logger settings: two lines with codes 0 and 5, a print interval of 1 minute,
// and a CSV interval of 1 in unit 0, which counts minutes.
void LogCodes0And5(std::uint8_t mode) {
    LoggerSettings& settings = *APP_LOG_GetSettings();
    settings = LoggerSettings{.mode = mode,
                              .count = 2,
                              .print_interval_min = 1,
                              .csv_interval = 1,
                              .csv_interval_unit = 0,
                              .codes = {0, 5},
                              .csv_state = 0};
}

class AppLog : public ::testing::Test {
  protected:
    // The clock stands at 10:15 on 2024-03-05 before APP_LOG_Initialize and the logging switch, so
    // the first CsvHeader of a test logs the kLine row.
    void SetUp() override {
        folder_ = confdata_test::UniqueFolder("app_log");
        ASSERT_FALSE(folder_.empty());
        // Returns 1 once the configuration image is ready; parameter 397 is later read from it.
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        VT_TIMER_ResetForTest_i();
        APP_TIMER_Initialize();
        APP_ALARM_ResetList();
        // Posting straight through APP_ALARM_Post makes the stick messages visible to
        // APP_ALARM_IsActive in the tests.
        APP_ALARM_SetPostHook(APP_ALARM_Post);
        VT_RTC_SetWallClock_i(FakeWall);
        SetClock(2024, 3, 5, 10, 15, 0);
        const LogDisplayLineHooks hooks{.read_line = StandInLine};
        APP_LOG_SetDisplayLineHooks(&hooks);
        // The stick is a folder inside the test's own folder; File() builds its paths below it.
        APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
        APP_USBFS_SetSink_i(Collect);
        APP_LOG_SetPrintLogPath_i((folder_ / "PrintLog.txt").string().c_str());
        // The queue and the mailbox switch are namespace globals, so each test starts with them
        // empty and accepting.
        g_requests.clear();
        g_mailbox_full = false;
        *APP_LOG_GetCounters() = LoggerCounters{};
        LogCodes0And5(APP_LOG_MODE_CSV);
        APP_LOG_Initialize();
        // Logging is switched on directly rather than through the main loop's start, which the
        // AppMainCycle tests cover.
        APP_LOG_GetState()->logging_active = 1;
    }
    // Resets each hook to none, and the stick switches to a connected stick that is neither full
    // nor damaged, which is the state the stick tests start from.
    void TearDown() override {
        APP_USBFS_SetSink_i(nullptr);
        APP_USBFS_SetStickFolder("");
        APP_USBFS_GetStickSwitches().connected = 1;
        APP_USBFS_GetStickSwitches().full = 0;
        APP_USBFS_GetStickSwitches().damaged = 0;
        APP_LOG_SetDisplayLineHooks(nullptr);
        APP_LOG_SetPrintLogPath_i(nullptr);
        APP_ALARM_SetPostHook(nullptr);
        VT_RTC_SetWallClock_i(nullptr);
        VT_TIMER_ResetForTest_i();
        confdata_test::RemoveFolder(folder_);
    }

    // The USB task carries out the oldest queued request.
    static std::uint8_t Serve() {
        // With nothing queued, 0xEE is returned in place of a result.
        if (g_requests.empty()) {
            return 0xEE;
        }
        // Requests are served oldest first; the copy is taken before the erase, which destroys the
        // element.
        const UsbFsRequest request = g_requests.front();
        g_requests.erase(g_requests.begin());
        APP_USBFS_HandleRequest(&request);
        // The copy keeps the request's result pointer, so the outcome that HandleRequest stores is
        // read through it after the call.
        return *request.result;
    }
    // A minute's header at 10:<minute> of 2024-03-05 handed over to the stick and carried out.
    static std::uint8_t HandOver(int minute) {
        // The row is logged at the given minute, the next 60 USB seconds let the step queue that
        // minute's hand-over, Serve carries it out, and one more second lets the step take the
        // result into the state and the alarms.
        SetClock(2024, 3, 5, 10, minute, 0);
        APP_LOG_CsvHeader();
        UsbSeconds(60);
        const std::uint8_t result = Serve();
        UsbSeconds(1);
        return result;
    }
    // Seconds of the USB step (slot 54 runs it once a second).
    static void UsbSeconds(int seconds) {
        // Only the USB-step slot is ticked, so no other soft timer moves during these seconds; the
        // step runs on both sides of each tick.
        for (int s = 0; s < seconds; ++s) {
            APP_LOG_UsbStep();
            APP_TIMER_TickRange(APP_TIMER_SLOT_LOG_USB_STEP, APP_TIMER_SLOT_LOG_USB_STEP);
            APP_LOG_UsbStep();
        }
    }
    static bool Active(std::uint16_t record) { return APP_ALARM_IsActive(record) != 0; }
    // The file number as saved in the configuration; After10MiBTheNextHandOverCreatesTheNextFile
    // checks it against the counters' file_number.
    static std::uint32_t Param397() {
        std::uint32_t value = 0;
        // Reads one element of the parameter, sizeof value bytes, into value.
        APP_CONFDATA_GetParam(397, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
        return value;
    }
    // The year folder matches the "HV_2024" part of the request paths, which comes from the 2024
    // clock.
    fs::path File(const char* name) const { return folder_ / "USBStick" / "HV_2024" / name; }

    fs::path folder_;
};

TEST_F(AppLog, ValueAndUnitFieldsFollowTheReading) {
    // The cases show the rules. Status 1, 2 and 3 print "****", "____" and "----" in place of the
    // value, and unit code 0 gives "----" too. Prefix 0 puts a space before the unit text, 1 an
    // "M", 2 a "K" and 3 nothing.
    struct Case {
        const char* name;
        LogLineReading reading;
        const char* value;
        const char* unit;
    };
    // Numbers worked by hand: "%.Nf" with the reading's decimals, padded to six characters.
    const Case cases[] = {
        {"one decimal", {7.0f, 7.0f, 21, 1, 0, 0}, "7.0   ", " pH"},
        {"over range", {7.0f, 7.0f, 21, 1, 1, 3}, "****  ", "pH"},
        {"under range", {7.0f, 7.0f, 21, 1, 2, 3}, "____  ", "pH"},
        {"invalid", {7.0f, 7.0f, 21, 1, 3, 3}, "----  ", "pH"},
        {"no unit", {7.0f, 7.0f, 0, 1, 0, 0}, "----  ", " None"},
        {"-0 as 0", {-0.04f, -0.04f, 7, 1, 0, 1}, "0.0   ", "MDegC"},
        {"negative", {-12.345f, -12.345f, 7, 2, 0, 2}, "-12.35", "KDegC"},
        {"longer than six", {12345678.0f, 12345678.0f, 3, 1, 0, 3}, "12345678.0", "S/cm"},
        {"nine decimals at most", {1.5f, 1.5f, 123, 12, 0, 3}, "1.500000000", "tarvel"},
        {"PID outputs", {50.0f, 50.0f, 148, 0, 0, 3}, "50    ", "%PID1"},
        {"second PID output", {50.0f, 50.0f, 149, 0, 0, 0}, "50    ", " %PID2"},
        {"unit outside the table", {1.0f, 1.0f, 124, 0, 0, 3}, "1     ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[64];
        // One buffer serves both fields, and each call overwrites it.
        APP_LOG_ValueField(&c.reading, text, sizeof text);
        EXPECT_STREQ(text, c.value);
        APP_LOG_UnitField(&c.reading, text, sizeof text);
        EXPECT_STREQ(text, c.unit);
    }
    // The largest float prints whole (a cut number would be a wrong number).
    const LogLineReading huge{3.4e38f, 3.4e38f, 21, 9, 0, 3};
    char text[64];
    // The return value is the length of the text written.
    EXPECT_EQ(APP_LOG_ValueField(&huge, text, sizeof text), 49u);
}

TEST_F(AppLog, TheFirstHandOverCreatesTheFileWithHeaderAndTheNextAppends) {
    // With the one-minute interval, the first call already fills buffer 0 with the header and the
    // 10:15 row.
    APP_LOG_CsvHeader();
    const LoggerState& state = *APP_LOG_GetState();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.buffers[0]), state.fill[0]),
              std::string(kHeader) + kLine);

    // 0 means a request was queued; it is a CREATE because no file is open yet, and the logger
    // moves on to buffer 1.
    ASSERT_EQ(APP_LOG_CsvHandOver(), 0);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].operation, USBFS_OP_CREATE);
    EXPECT_STREQ(g_requests[0].path, ".\\USBStick\\HV_2024\\00000001.csv");
    EXPECT_EQ(state.current_buffer, 1);
    // Buffer 1 is still empty, so a second hand-over returns 1 and queues nothing.
    EXPECT_EQ(APP_LOG_CsvHandOver(), 1) << "nothing new to hand over";
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    // Marking the hand-over pending lets the next USB step take its result. After that step the
    // state is idle, the file counts as open and parameter 397 holds 1.
    APP_LOG_GetState()->handover_state = APP_LOG_USB_PENDING;
    UsbSeconds(1);
    EXPECT_EQ(state.handover_state, APP_LOG_USB_IDLE);
    EXPECT_EQ(state.file_open, 1);
    EXPECT_EQ(Param397(), 1u);

    SetClock(2024, 3, 5, 10, 16, 0);
    APP_LOG_CsvHeader();
    // With file_open set, the next hand-over appends and the header is not written again, so the
    // file holds the header and both rows.
    ASSERT_EQ(APP_LOG_CsvHandOver(), 0);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].operation, USBFS_OP_APPEND);
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(File("00000001.csv")), std::string(kHeader) + kLine + kNextLine);
}

TEST_F(AppLog, TheIntervalCountsMinutes) {
    APP_LOG_GetSettings()->csv_interval = 1;
    APP_LOG_GetSettings()->csv_interval_unit = 1;  // one hour
    // Worked number: 10:15 is the first minute of sixty and writes nothing; minutes 16 to 74
    // (10:16 to 11:14) add 59 more, so the sixtieth minute writes the header and one row.
    APP_LOG_CsvHeader();
    EXPECT_EQ(APP_LOG_GetState()->fill[0], 0u) << "the first minute of sixty";
    for (int minute = 16; minute < 75; ++minute) {
        SetClock(2024, 3, 5, static_cast<std::uint8_t>(10 + minute / 60),
                 static_cast<std::uint8_t>(minute % 60), 0);
        APP_LOG_CsvHeader();
        APP_LOG_CsvHeader();  // the same minute counts once
    }
    EXPECT_EQ(APP_LOG_GetState()->fill[0], sizeof kHeader - 1 + sizeof kLine - 1);
}

// The interval as the USB set-up saves it (parameters 326 and 327, read back by the loader): 30
// with unit 0 (minutes) puts the lines 30 minutes apart, 2 with unit 1 (hours) 120 minutes apart.
TEST_F(AppLog, SavedIntervalSpacesTheLinesInMinutesOrHours) {
    struct Case {
        std::uint16_t interval;
        std::uint8_t unit;
        int spacing;  // minutes
    };
    const Case cases[] = {{30, 0, 30}, {2, 1, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        SetClock(2024, 3, 5, 10, 0, 0);
        // Only the interval and its unit change; the mode stays CSV and the two codes stay as
        // SetUp left them.
        LoggerSettings saved = *APP_LOG_GetSettings();
        saved.csv_interval = c.interval;
        saved.csv_interval_unit = c.unit;
        // Save and load both return 1 on success; APP_LOG_Initialize then starts the logger over
        // from the loaded settings, and logging is switched on again as in SetUp.
        ASSERT_EQ(APP_SETTINGS_SavePrintOutput(&saved), 1);
        ASSERT_EQ(APP_SETTINGS_LoadPrintOutput(), 1);
        APP_LOG_Initialize();
        APP_LOG_GetState()->logging_active = 1;
        std::vector<int> line_minutes;
        std::uint32_t fill = 0;
        // 301 minutes run from 10:00 to 15:00. That gives about ten rows at 30-minute spacing and
        // at least two at 120-minute spacing, enough to measure a gap.
        for (int minute = 0; minute <= 300; ++minute) {
            SetClock(2024, 3, 5, static_cast<std::uint8_t>(10 + minute / 60),
                     static_cast<std::uint8_t>(minute % 60), 0);
            APP_LOG_CsvHeader();
            const LoggerState& state = *APP_LOG_GetState();
            // A change in the current buffer's fill marks a minute that wrote a row.
            if (state.fill[state.current_buffer] != fill) {
                fill = state.fill[state.current_buffer];
                line_minutes.push_back(minute);
            }
        }
        ASSERT_GE(line_minutes.size(), 2u);
        for (std::size_t k = 1; k < line_minutes.size(); ++k) {
            EXPECT_EQ(line_minutes[k] - line_minutes[k - 1], c.spacing) << "line " << k;
        }
    }
}

TEST_F(AppLog, After10MiBTheNextHandOverCreatesTheNextFile) {
    const LoggerState& state = *APP_LOG_GetState();
    APP_LOG_CsvHeader();
    UsbSeconds(60);  // the minute's hand-over
    ASSERT_EQ(state.handover_state, APP_LOG_USB_PENDING);
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    UsbSeconds(1);
    // file_bytes counts the bytes that reached the file: the header and one row, without the
    // trailing NULs of the constants.
    EXPECT_EQ(state.file_bytes, sizeof kHeader - 1 + sizeof kLine - 1);

    // Forcing the count to the limit makes the next hand-over create a new file instead of
    // appending.
    APP_LOG_GetState()->file_bytes = APP_LOG_FILE_LIMIT;
    SetClock(2024, 3, 5, 10, 16, 0);
    APP_LOG_CsvHeader();
    UsbSeconds(60);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].operation, USBFS_OP_CREATE);
    EXPECT_STREQ(g_requests[0].path, ".\\USBStick\\HV_2024\\00000002.csv");
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    UsbSeconds(1);
    // The new file starts with its own header, and the first file keeps exactly what it had.
    EXPECT_EQ(ReadText(File("00000002.csv")), std::string(kHeader) + kNextLine);
    EXPECT_EQ(ReadText(File("00000001.csv")), std::string(kHeader) + kLine);
    // The saved parameter and the counter both move on to 2.
    EXPECT_EQ(Param397(), 2u);
    EXPECT_EQ(APP_LOG_GetCounters()->file_number, 2u);
}

TEST_F(AppLog, StickMessagesFollowTheResults) {
    UsbStickSwitches& stick = APP_USBFS_GetStickSwitches();
    const LoggerState& state = *APP_LOG_GetState();

    // A full stick fails the first hand-over; the result posts the USB-full message and sets the
    // FULL state.
    stick.full = 1;
    APP_LOG_CsvHeader();
    UsbSeconds(60);
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_FULL);
    UsbSeconds(1);
    EXPECT_TRUE(Active(ALARM_RECORD_USB_FULL));
    EXPECT_EQ(state.handover_state, APP_LOG_USB_FULL);

    // The stick is replaced: pulled out, then a good one put in.
    stick.full = 0;
    // Pulling the stick clears the full message and leaves the logger waiting, and putting one
    // back returns it to idle.
    stick.connected = 0;
    UsbSeconds(1);
    EXPECT_FALSE(Active(ALARM_RECORD_USB_FULL));
    EXPECT_EQ(state.handover_state, APP_LOG_USB_WAITING);
    stick.connected = 1;
    UsbSeconds(1);
    EXPECT_EQ(state.handover_state, APP_LOG_USB_IDLE);

    // A damaged stick gives the not-recognised message and the ERROR state.
    stick.damaged = 1;
    SetClock(2024, 3, 5, 10, 16, 0);
    APP_LOG_CsvHeader();
    UsbSeconds(60);
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DAMAGED);
    UsbSeconds(1);
    EXPECT_TRUE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_EQ(state.handover_state, APP_LOG_USB_ERROR);

    stick.damaged = 0;
    SetClock(2024, 3, 5, 10, 17, 0);
    APP_LOG_CsvHeader();
    UsbSeconds(60);
    // The first hand-over that succeeds clears both messages. The file holds the header and only
    // the 10:17 row, so the rows of the failed minutes are not in it.
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    UsbSeconds(1);
    EXPECT_FALSE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_FALSE(Active(ALARM_RECORD_USB_FULL));
    EXPECT_EQ(ReadText(File("00000001.csv")),
              std::string(kHeader) + "05/Mar/2024,10:17:00,7.0   , pH,****  ,pH,\r\n");
}

// A link on the stick at the log's folder or at its file: the hand-over cannot be written, the
// log says so as for any file that cannot be written (the stick is not recognised), and the files
// outside keep their bytes. With the link gone the log goes on.
TEST_F(AppLog, ALinkAtTheLogFolderOrFileIsAFileThatCannotBeWritten) {
    const LoggerState& state = *APP_LOG_GetState();
    const fs::path outside = folder_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "00000001.csv") << "kept";
    fs::create_directories(folder_ / "USBStick");
    // The year folder on the stick is a link to the outside folder, which already holds a file
    // with the log's first name.
    fs::create_symlink(outside, folder_ / "USBStick" / "HV_2024");
    EXPECT_EQ(HandOver(15), APP_USBFS_RESULT_DAMAGED);
    EXPECT_TRUE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_EQ(state.handover_state, APP_LOG_USB_ERROR);

    // With the link removed, the first file is created on the stick itself and file_open is set,
    // so later hand-overs append.
    fs::remove(folder_ / "USBStick" / "HV_2024");
    EXPECT_EQ(HandOver(16), APP_USBFS_RESULT_DONE);
    EXPECT_FALSE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    ASSERT_EQ(state.file_open, 1);

    // Now the file itself is a link to the outside file.
    fs::remove(File("00000001.csv"));
    fs::create_symlink(outside / "00000001.csv", File("00000001.csv"));
    EXPECT_EQ(HandOver(17), APP_USBFS_RESULT_DAMAGED);
    EXPECT_TRUE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_EQ(state.handover_state, APP_LOG_USB_ERROR);
    // The outside file keeps its bytes and the outside folder still holds exactly one entry, so
    // nothing was written or created through either link.
    EXPECT_EQ(ReadText(outside / "00000001.csv"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// The log's file name holds no plain file: a FIFO, or a second name of a file outside the stick.
// The hand-over is a file that cannot be written (the stick is not recognised), nothing waits on
// the FIFO nor reaches the file outside; with the name free again the log goes on.
TEST_F(AppLog, AFifoOrASecondNameAtTheLogFileIsAFileThatCannotBeWritten) {
    const LoggerState& state = *APP_LOG_GetState();
    const fs::path outside = folder_ / "outside.csv";
    std::ofstream(outside) << "kept";
    // A first hand-over creates the file and sets file_open, so the FIFO and hard-link cases below
    // meet an append, not a create.
    ASSERT_EQ(HandOver(15), APP_USBFS_RESULT_DONE);
    ASSERT_EQ(state.file_open, 1);  // the next hand-overs append
    fs::remove(File("00000001.csv"));
    {
        test_support::StuckFifo fifo(File("00000001.csv"), std::chrono::seconds(3));
        ASSERT_TRUE(fifo.Made());
        EXPECT_EQ(HandOver(16), APP_USBFS_RESULT_DAMAGED);
        EXPECT_TRUE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
        EXPECT_EQ(state.handover_state, APP_LOG_USB_ERROR);
        EXPECT_FALSE(fifo.FreedAReader());
    }
    fs::remove(File("00000001.csv"));
    // A hard link gives the outside file a second name at the log file's path.
    fs::create_hard_link(outside, File("00000001.csv"));
    EXPECT_EQ(HandOver(17), APP_USBFS_RESULT_DAMAGED);
    EXPECT_TRUE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_EQ(state.handover_state, APP_LOG_USB_ERROR);
    EXPECT_EQ(ReadText(outside), "kept");

    fs::remove(File("00000001.csv"));
    // file_open is still set from 10:15, so this hand-over appends to a missing file, and the new
    // file holds the 10:18 row with no header.
    EXPECT_EQ(HandOver(18), APP_USBFS_RESULT_DONE);
    EXPECT_FALSE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_EQ(ReadText(File("00000001.csv")), "05/Mar/2024,10:18:00,7.0   , pH,****  ,pH,\r\n");
    EXPECT_EQ(ReadText(outside), "kept");
}

TEST_F(AppLog, AFullMailboxIsReportedAndTheBufferKept) {
    APP_LOG_CsvHeader();
    // The row is logged before the mailbox refuses, so the refused hand-over concerns a filled
    // buffer.
    g_mailbox_full = true;
    UsbSeconds(60);
    // A refused request is reported like a stick that is not recognised: the message is posted and
    // the state is ERROR.
    EXPECT_TRUE(Active(ALARM_RECORD_USB_UNRECOGNIZED));
    EXPECT_EQ(APP_LOG_GetState()->handover_state, APP_LOG_USB_ERROR);
    g_mailbox_full = false;
    // In the next 60 seconds, with the mailbox taking requests again, exactly one request is
    // queued, and the file gets the header and the 10:15 row once.
    UsbSeconds(60);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    UsbSeconds(1);
    EXPECT_EQ(ReadText(File("00000001.csv")), std::string(kHeader) + kLine);
}

TEST_F(AppLog, LeavingCsvModeHandsTheHalfFilledBufferOver) {
    // Syncing in CSV mode first, then logging the 10:15 row, queues no hand-over yet.
    APP_LOG_SyncSettings();
    APP_LOG_CsvHeader();
    ASSERT_TRUE(g_requests.empty());
    // Leaving CSV mode through SyncSettings stops logging and hands the half-filled buffer over at
    // once, without waiting for a USB minute.
    APP_LOG_GetSettings()->mode = APP_LOG_MODE_PRINT;
    APP_LOG_SyncSettings();
    EXPECT_EQ(APP_LOG_GetState()->logging_active, 0);
    EXPECT_EQ(APP_LOG_GetState()->handover_state, APP_LOG_USB_PENDING);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(Serve(), APP_USBFS_RESULT_DONE);
    UsbSeconds(1);
    EXPECT_EQ(ReadText(File("00000001.csv")), std::string(kHeader) + kLine);
    EXPECT_EQ(APP_LOG_GetState()->handover_state, APP_LOG_USB_IDLE);
}

TEST_F(AppLog, ThePrintLogAppendsABlockLineByLine) {
    ChannelConfig config{.label = "pH-1",
                         .sensor_type_analog = 0,
                         .sensor_type_digital = 0,
                         .sensor_mode = 1,
                         .option = 0};
    // Channel 1 reuses the config with only its label changed; both calls return 1 on success.
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
    std::snprintf(config.label, sizeof config.label, "Boiler7");
    ASSERT_EQ(APP_CHANNEL_SetConfig(1, config), 1);
    LogCodes0And5(APP_LOG_MODE_PRINT);
    APP_LOG_PrintLog();  // takes the settings over: the gate opens in a second
    APP_TIMER_TickRange(APP_TIMER_SLOT_LOG_GATE, APP_TIMER_SLOT_LOG_GATE);
    APP_LOG_PrintLog();
    // The call after the gate slot's tick claims print port 0 for the block.
    EXPECT_EQ(APP_LOG_GetPrintPort(0)->busy, 1);
    // 300 ticks of the print-log slot, each followed by a PrintLog call, write the whole block and
    // free the port.
    for (int step = 0; step < 3 * 100; ++step) {
        APP_TIMER_TickRange(APP_TIMER_SLOT_PRINT_LOG, APP_TIMER_SLOT_PRINT_LOG);
        APP_LOG_PrintLog();
    }
    EXPECT_EQ(APP_LOG_GetPrintPort(0)->busy, 0);
    // A label of seven characters is written whole.
    EXPECT_EQ(ReadText(folder_ / "PrintLog.txt"),
              "\r\n05/Mar/2024 10:15\r\nCh Label  Measurement\r\n"
              "1  pH-1   7.0     pH\r\n"
              "2  Boiler7 ****   pH\r\n");
}

// Logging as the main loop runs it: a minute after the start, once the boards are confirmed.
class AppLogMainLoop : public app_main_test::StartUpFolder {
  protected:
    // Clears the hooks that the main-loop test installs, then runs the base fixture's TearDown.
    void TearDown() override {
        APP_USBFS_SetSink_i(nullptr);
        APP_USBFS_SetStickFolder("");
        APP_LOG_SetDisplayLineHooks(nullptr);
        VT_RTC_SetWallClock_i(nullptr);
        StartUpFolder::TearDown();
    }
};

TEST_F(AppLogMainLoop, TheMainLoopWritesTheCsvFile) {
    // The application is initialised first, and the clock, the hooks and the settings are set
    // after it.
    APP_MAIN_InitApplication();
    VT_RTC_SetWallClock_i(FakeWall);
    SetClock(2024, 3, 5, 10, 15, 0);
    const LogDisplayLineHooks hooks{.read_line = StandInLine};
    APP_LOG_SetDisplayLineHooks(&hooks);
    APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
    APP_USBFS_SetSink_i(ServeAtOnce);
    LogCodes0And5(APP_LOG_MODE_CSV);
    // csv_state is 1 here, where LogCodes0And5 leaves it at 0.
    APP_LOG_GetSettings()->csv_state = 1;
    APP_LOG_GetState()->logging_active = 1;
    // Logging waits for confirmed boards, so they are confirmed before the loop runs.
    APP_BOARD_SetCheckState(BOARD_CHECK_CONFIRMED);
    // 122 seconds, each of APP_TIMER_DIVIDER ticks followed by one pass, cover the minute before
    // logging starts and more than one minute after it.
    for (int second = 0; second < 2 * 60 + 2; ++second) {
        for (std::uint32_t step = 0; step < APP_TIMER_DIVIDER; ++step) {
            APP_TIMER_Tick();
        }
        APP_MAIN_Cycle();
    }
    const std::string file = ReadText(folder_ / "USBStick" / "HV_2024" / "00000001.csv");
    // rfind from position 0 matches only at the start, so this checks that the file begins with
    // the header.
    EXPECT_EQ(file.rfind(kHeader, 0), 0u) << file;
    EXPECT_NE(file.find(kLine), std::string::npos) << file;
}

}  // namespace
