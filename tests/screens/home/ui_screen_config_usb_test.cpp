// Configuration via USB: the four-step popup, a set saved to the stick and loaded back into a
// factory store (the values and one restart request), files that are refused whole (damaged,
// foreign, too large, random mutations), the failure page of each direction without a stick, and
// the wait page's limit when the stick task never answers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_crc.h"
#include "app_log.h"
#include "app_settings.h"
#include "app_usbfs.h"
#include "confdata_test_support.h"
#include "file_size_limit.h"
#include "gui_display.h"
#include "screen_test.h"
#include "stuck_fifo.h"
#include "ui_config_file.h"
#include "ui_screen_config_usb.h"
#include "ui_setup_test_support.h"
#include "vt_main.h"
#include "vt_system.h"

namespace {

namespace fs = std::filesystem;
using setup_test::SetupScreenFixture;

// The stick task answers at once, or never.
bool g_answer = true;
// Installed as the USB sink in SetUp. While g_answer is true it runs the request at once through
// APP_USBFS_HandleRequest, so the stick's work is done before the posting call returns. While
// false it drops the request. It returns 1 either way, so the return value never tells a dropped
// request from a served one.
std::uint8_t Serve(const UsbFsRequest* request) {
    if (g_answer) {
        APP_USBFS_HandleRequest(request);
    }
    return 1;
}

// Non-factory values of the set: an output's range (298, element 1), the display brightness (333),
// the print interval (323) and a PID gain (360).
struct Values {
    // Read and written as one byte at element 1 of parameter 298. Each field's size is the size
    // passed to GetParam and SetParam, so changing a field's type changes how many bytes are read.
    std::uint8_t range;
    std::uint32_t brightness;
    std::uint16_t interval;
    float gain;
    // The defaulted comparison checks all four fields member by member, with exact float equality
    // for gain, so every value must round-trip unchanged.
    bool operator==(const Values&) const = default;
};

class ConfigUsbTest : public SetupScreenFixture {
  protected:
    // Each test gets its own folder as the stick. The stick is marked connected, g_answer is reset
    // because some tests clear it, and the sink is installed before any run. The config-file state
    // is reset and the restart request cleared, so later checks for a zero restart request mean
    // something.
    void SetUp() override {
        SetupScreenFixture::SetUp();
        folder_ = confdata_test::UniqueFolder("config_usb");
        // An ASSERT in SetUp stops the test before any run can touch a stick folder with an empty
        // path.
        ASSERT_FALSE(folder_.empty());
        APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
        APP_USBFS_GetStickSwitches().connected = 1;
        g_answer = true;
        APP_USBFS_SetSink_i(Serve);
        UI_ConfigFile_Reset_i();
        VT_MAIN_Restart(0);
    }
    // The sink is removed first, so no later request reaches the folder deleted below. The commit
    // state, connection switch and restart request are put back because single tests change each
    // of them.
    void TearDown() override {
        APP_USBFS_SetSink_i(nullptr);
        UI_ConfigFile_Reset_i();
        APP_USBFS_SetStickFolder("");
        APP_USBFS_GetStickSwitches().connected = 1;
        APP_CONFDATA_SetCommitState_i(0, 1);
        VT_MAIN_Restart(0);
        confdata_test::RemoveFolder(folder_);
        SetupScreenFixture::TearDown();
    }
    // One tick event; the wait page and the log hand-over count their limits in these.
    static void Tick() { Post({EVT_TICK, 0, 0, 0}); }
    // Starts from a zeroed Values, so a parameter that fails to read shows as zero rather than as
    // leftover bytes.
    static Values Read() {
        Values v{};
        APP_CONFDATA_GetParam(298, 1, &v.range, sizeof v.range);
        APP_CONFDATA_GetParam(333, APP_CONFDATA_ELEMENT_SINGLE, &v.brightness, sizeof v.brightness);
        APP_CONFDATA_GetParam(323, APP_CONFDATA_ELEMENT_SINGLE, &v.interval, sizeof v.interval);
        APP_CONFDATA_GetParam(360, APP_CONFDATA_ELEMENT_SINGLE, &v.gain, sizeof v.gain);
        return v;
    }
    // Only the range is set at element 1; the others use SetParam's default element, matching the
    // single-element reads in Read.
    static void Write(const Values& v) {
        SetParam<std::uint8_t>(298, v.range, 1);
        SetParam<std::uint32_t>(333, v.brightness);
        SetParam<std::uint16_t>(323, v.interval);
        SetParam<float>(360, v.gain);
    }
    // From the screen through the set choice, Next and Yes to the wait page.
    static void RunTo(std::uint32_t direction, std::uint8_t set) {
        Open(SCREEN_CONFIG_USB);
        ASSERT_EQ(Top(), SCREEN_CONFIG_USB);
        Tap(direction == CONFIG_USB_SAVE ? WID_CONFIG_USB_SAVE : WID_CONFIG_USB_LOAD);
        ASSERT_EQ(Top(), SCREEN_CONFIG_USB_RUN);
        Choose(WID_CONFIG_USB_SET, static_cast<std::uint16_t>(1695 + set), set);
        Tap(WID_CONFIG_USB_RIGHT);  // Next
        ASSERT_EQ(UiConfigUsbRun.step, 1u);
        Tap(WID_CONFIG_USB_LEFT);  // Yes
        ASSERT_EQ(UiConfigUsbRun.step, 2u);
    }
    static std::string Message() { return Narrow(UI_Element_FindTemplate(WID_MSG_TEXT)->text); }
    // The file number is the set index plus one: RunTo(..., 4) writes HV_CFG-5.cfg.
    fs::path File(int k) const {
        return folder_ / "USBStick" / ("HV_CFG-" + std::to_string(k) + ".cfg");
    }
    // The stick folder may not exist yet. Binary mode keeps the bytes exactly as given.
    void PutFile(int k, const std::string& bytes) const {
        fs::create_directories(folder_ / "USBStick");
        std::ofstream(File(k), std::ios::binary) << bytes;
    }
    // Appends "CHECK," and the CRC16 of the body as four upper-case hex digits plus a newline. A
    // check of 0x1A2B gives "CHECK,1A2B\n", 11 characters and the terminator, which fit the
    // 16-byte buffer.
    static std::string Checked(std::string body) {
        const std::uint16_t check =
            LinkCrc16(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
        char tail[16];
        std::snprintf(tail, sizeof tail, "CHECK,%04X\n", check);
        return body + tail;
    }
    // The file without its check line.
    static std::string Body(const std::string& file) {
        // Cuts at the last "CHECK,". With no check line, rfind gives npos and substr returns the
        // whole string unchanged.
        return file.substr(0, file.rfind("CHECK,"));
    }

    fs::path folder_;
};

const Values kSaved{2, 20, 15, 2.5f};

// Set index 4 is written to HV_CFG-5.cfg. Because Serve answers at once, one tick is enough to
// reach the result page.
TEST_F(ConfigUsbTest, SaveToSetFiveThenLoadIntoAFactoryStoreGivesTheSavedValuesAndOneRestart) {
    Write(kSaved);
    RunTo(CONFIG_USB_SAVE, 4);
    Tick();
    ASSERT_EQ(UiConfigUsbRun.step, 3u);
    EXPECT_EQ(Message(), "Config Data saved to USB.");
    ASSERT_TRUE(fs::exists(File(5)));
    const std::vector<std::uint8_t> saved = confdata_test::ReadFile(File(5));
    // "CORVANE-CFG,1,V003\n" is exactly 19 bytes: 11 for the name, 3 for ",1,", 4 for the version,
    // 1 for the newline.
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 19), "CORVANE-CFG,1,V003\n");
    Tap(WID_CONFIG_USB_LEFT);  // Exit
    ASSERT_EQ(Top(), SCREEN_CONFIG_USB);
    Back();

    APP_SETTINGS_ResetGroups(0);
    ASSERT_NE(Read(), kSaved) << "the factory store differs";
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 1);
    RunTo(CONFIG_USB_LOAD, 4);
    EXPECT_EQ(Message(),
              "Please Wait...                         Transmitter will re-start after "
              "data loading is successful !");
    // Checked straight after Yes and before any tick: the values are stored in the same step.
    EXPECT_EQ(Read(), kSaved) << "set in one step, before the commit";
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    Tick();
    Tick();
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0) << "no restart before the commit";
    // Stands in for the store finishing its commit: dirty cleared, then state finished. The next
    // tick must bring exactly one restart request.
    APP_CONFDATA_SetSettingsDirty(0);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
    Tick();
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), VT_SYSTEM_RESTART_APPLICATION);
    EXPECT_EQ(UiConfigUsbRun.outcome, ConfigUsbOutcome::Loaded);
    // The request is cleared so that the next two ticks can show that no second request is made.
    VT_MAIN_Restart(0);
    Tick();
    Tick();
    EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0) << "one restart request";
    EXPECT_EQ(UiConfigUsbRun.step, 2u) << "the restart notice stays";
}

// Loading while a data log runs: the question says that the log stops, and the restart waits
// until the log's partly filled buffer is on the stick (at most ten ticks when the stick does not
// answer); the log is stopped as its screen stops it.
TEST_F(ConfigUsbTest, LoadingWhileADataLogRunsSaysItAndKeepsTheLoggedLines) {
    // Writes HV_CFG-1, the set the loop's loads use, because they never change the set field from
    // its first entry.
    Write(kSaved);
    RunTo(CONFIG_USB_SAVE, 0);
    Tick();
    Tap(WID_CONFIG_USB_LEFT);  // Exit
    Back();
    // The same load is run with a stick that answers and with one that never does.
    for (const bool stick_answers : {true, false}) {
        SCOPED_TRACE(stick_answers);
        LoggerState* logger = APP_LOG_GetState();
        // A running log with one partly filled buffer: "Date,Time\n1,2\n" is 14 bytes in buffer 0,
        // with no header counted.
        logger->logging_active = 1;
        logger->handover_state = APP_LOG_USB_IDLE;
        logger->file_open = 0;
        logger->current_buffer = 0;
        const char kLine[] = "Date,Time\n1,2\n";
        std::memcpy(logger->buffers[0], kLine, sizeof kLine - 1);
        logger->fill[0] = sizeof kLine - 1;
        logger->header_length[0] = 0;
        logger->request_result = 0;

        Open(SCREEN_CONFIG_USB);
        Tap(WID_CONFIG_USB_LOAD);
        Tap(WID_CONFIG_USB_RIGHT);  // Next
        ASSERT_EQ(UiConfigUsbRun.step, 1u);
        EXPECT_EQ(Message(),
                  "Load Config Data from USB.  USB data logging stops at the restart.  Are you "
                  "sure? ");
        if (stick_answers) {
            // The display lock is held while drawing. The frame is compared only on the first
            // pass, because both passes show the same page.
            std::lock_guard lock(GUI_DisplayLock());
            GUI_DrawScreen(&UiTopScreen->header);
            test_support::ExpectFrame("config_usb_confirm_logging");
        }
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 1);
        Tap(WID_CONFIG_USB_LEFT);  // Yes
        APP_CONFDATA_SetSettingsDirty(0);
        APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_FINISHED, 1);
        // Set only after Yes and the commit, so just the log hand-over in the following tick sees
        // a stick that answers or stays silent.
        g_answer = stick_answers;
        Tick();
        EXPECT_EQ(logger->logging_active, 0);
        // The buffer counts as handed over if it was emptied or if the logger moved on to buffer
        // 1.
        EXPECT_EQ(logger->fill[0] == 0 || logger->current_buffer == 1, true) << "handed over";
        if (stick_answers) {
            EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), VT_SYSTEM_RESTART_APPLICATION);
            EXPECT_NE(logger->request_result, APP_USBFS_RESULT_BUSY) << "written before";
        } else {
            // The first tick plus these 8 make nine without a restart; the next tick, the tenth,
            // must bring it.
            for (int tick = 0; tick < 8; ++tick) {
                Tick();
            }
            EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0) << "waits for the stick";
            Tick();
            EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), VT_SYSTEM_RESTART_APPLICATION)
                << "but not for ever";
        }
        EXPECT_EQ(UiConfigUsbRun.outcome, ConfigUsbOutcome::Loaded);
        VT_MAIN_Restart(0);
        g_answer = true;
        // A silent pass leaves the hand-over's result behind; it is cleared so the next pass
        // starts idle.
        logger->request_result = 0;
        // Two Backs leave the run page, which keeps the restart notice, and then the screen.
        Back();
        Back();
    }
}

TEST_F(ConfigUsbTest, EachDamagedFileIsRefusedWhole) {
    Write(kSaved);
    // The good file must parse with entries, so each case below fails for its own defect and not
    // for the base file.
    const std::string good = UI_ConfigFile_Build();
    std::vector<ConfigFileEntry> entries;
    ASSERT_EQ(UI_ConfigFile_Parse(reinterpret_cast<const std::uint8_t*>(good.data()), good.size(),
                                  &entries),
              ConfigFileFault::None);
    ASSERT_FALSE(entries.empty());
    const std::string body = Body(good);
    std::string flipped = good;
    // Flips the lowest bit of one byte in the middle of the body while the old check line stays,
    // so the check must fail.
    flipped[body.size() / 2] ^= 0x01;
    struct Case {
        const char* what;
        std::string file;
        ConfigFileFault fault;
    };
    // Each case pairs a file with the fault Parse must report. "the check not last" re-checks the
    // whole good file, so its first check line ends up in the middle. The value given twice
    // repeats an entry for parameter 298, element 1.
    const std::vector<Case> cases = {
        {"a flipped byte", flipped, ConfigFileFault::Check},
        {"header only", "CORVANE-CFG,1,V003\n", ConfigFileFault::Check},
        {"another header", Checked("CORVANE-CFG,2,V003\n"), ConfigFileFault::Header},
        {"empty", "", ConfigFileFault::Header},
        {"no check line", body, ConfigFileFault::Check},
        {"an id outside the set", Checked(body + "P,1,0,00\n"), ConfigFileFault::Id},
        {"an unknown id", Checked(body + "P,999,0,00\n"), ConfigFileFault::Id},
        {"element 300", Checked(body + "P,298,300,01\n"), ConfigFileFault::Element},
        {"element outside the room", Checked(body + "P,298,4,01\n"), ConfigFileFault::Element},
        {"a 300-byte value", Checked(body + "P,298,1," + std::string(600, '0') + "\n"),
         ConfigFileFault::Size},
        {"a short value", Checked(body + "P,333,0,0000\n"), ConfigFileFault::Size},
        {"a value out of range", Checked(body + "P,298,1,04\n"), ConfigFileFault::Value},
        {"lower-case hex", Checked(body + "P,333,0,0a000000\n"), ConfigFileFault::Size},
        {"a foreign line", Checked(body + "X,298,1,01\n"), ConfigFileFault::Line},
        {"a value given twice", Checked(body + "P,298,1,01\n"), ConfigFileFault::Element},
        {"the check not last", Checked(good), ConfigFileFault::Line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entries are filled beforehand, so the empty check shows that Parse clears the list on
        // failure and does not merely skip appending.
        entries.assign(3, ConfigFileEntry{});
        EXPECT_EQ(UI_ConfigFile_Parse(reinterpret_cast<const std::uint8_t*>(c.file.data()),
                                      c.file.size(), &entries),
                  c.fault);
        EXPECT_TRUE(entries.empty());
    }
}

TEST_F(ConfigUsbTest, ARefusedFileChangesNothing) {
    Write(kSaved);
    const std::string good = UI_ConfigFile_Build();
    // Written after the good file was built, so the store holds other while the file on the stick
    // holds kSaved with one bad line.
    const Values other{1, 30, 60, 1.0f};
    Write(other);
    // A good file with one bad value at its end: nothing of it may be set.
    PutFile(3, Checked(Body(good) + "P,298,1,04\n"));
    // HV_CFG-4 is 70 KiB of 'P' with no header or check, the case of a file too large.
    PutFile(4, std::string(70 * 1024, 'P'));
    // Set indexes 2 and 3 load HV_CFG-3 and HV_CFG-4, as the trace's set + 1 shows.
    for (std::uint8_t set : {2, 3}) {
        SCOPED_TRACE(testing::Message() << "HV_CFG-" << set + 1);
        APP_CONFDATA_SetSettingsDirty(0);
        RunTo(CONFIG_USB_LOAD, set);
        Tick();
        ASSERT_EQ(UiConfigUsbRun.step, 3u);
        // rfind at position 0 tests a prefix; the page may add text after the heading.
        EXPECT_EQ(Message().rfind("Loading Config Data from USB Failed!", 0), 0u) << Message();
        EXPECT_EQ(Read(), other);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
        EXPECT_EQ(VT_MAIN_GetRestartRequest_i(), 0);
        Tap(WID_CONFIG_USB_LEFT);
        Back();
    }
}

TEST_F(ConfigUsbTest, RandomMutationsOfAGoodFileNeverPassUnchecked) {
    Write(kSaved);
    const std::string good = UI_ConfigFile_Build();
    // A fixed seed, so the same 10000 mutations are tried on every run.
    std::mt19937 random(70);
    std::vector<ConfigFileEntry> entries;
    int accepted = 0;
    for (int k = 0; k < 10000; ++k) {
        // Even k mutate the whole file and keep its old check line; odd k mutate the body and are
        // re-checked below.
        const std::string original = (k % 2 == 0) ? good : Body(good);
        std::string file = original;
        // Each of 1 to 4 edits replaces a byte, erases 1 to 8 bytes (erase stops at the end),
        // inserts one of the 19 characters of the string, or cuts the file at that point.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !file.empty(); ++e) {
            const std::size_t at = random() % file.size();
            switch (random() % 4) {
                case 0:
                    file[at] = static_cast<char>(random());
                    break;
                case 1:
                    file.erase(at, 1 + random() % 8);
                    break;
                case 2:
                    file.insert(at, 1, "P,0123456789ABCDEF\n"[random() % 19]);
                    break;
                default:
                    file.resize(at);
                    break;
            }
        }
        // An edit can leave the file as it was, for example a byte replaced by itself; such files
        // are not counted.
        if (file == original) {
            continue;
        }
        // Half of them with a recomputed check, so that the lines themselves are judged.
        if (k % 2 == 1) {
            file = Checked(file);
        }
        const ConfigFileFault fault = UI_ConfigFile_Parse(
            reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &entries);
        // Only the files that kept their old check line must be refused. A re-checked file may be
        // accepted, but then every entry must be in the set and pass APP_CONFDATA_CheckParam.
        if (k % 2 == 0) {
            EXPECT_NE(fault, ConfigFileFault::None) << "mutation " << k << " passed the check";
        }
        if (fault != ConfigFileFault::None) {
            ASSERT_TRUE(entries.empty());
            continue;
        }
        ++accepted;
        for (const ConfigFileEntry& entry : entries) {
            ASSERT_TRUE(UI_ConfigFile_InSet(entry.id));
            ASSERT_EQ(APP_CONFDATA_CheckParam(entry.id, entry.element, entry.bytes, entry.size), 1);
        }
    }
    // Records how many re-checked mutations were accepted, for the test report.
    RecordProperty("accepted", accepted);
}

TEST_F(ConfigUsbTest, NoStickGivesTheFailurePageOfItsDirection) {
    // No stick. HV_CFG-1 holds one byte, so the save case can show that nothing was written.
    APP_USBFS_GetStickSwitches().connected = 0;
    PutFile(1, "x");
    struct Case {
        std::uint32_t direction;
        const char* message;
    };
    const Case cases[] = {{CONFIG_USB_SAVE, "Saving Config Data to USB Failed!"},
                          {CONFIG_USB_LOAD, "Loading Config Data from USB Failed!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RunTo(c.direction, 0);
        Tick();
        ASSERT_EQ(UiConfigUsbRun.step, 3u);
        EXPECT_EQ(Message().rfind(c.message, 0), 0u) << Message();
        // On the failure page the left key reads Exit, and tapping it returns to the direction
        // choice.
        EXPECT_EQ(Text(WID_CONFIG_USB_LEFT), "Exit");
        Tap(WID_CONFIG_USB_LEFT);
        EXPECT_EQ(Top(), SCREEN_CONFIG_USB);
        Back();
    }
    EXPECT_EQ(confdata_test::ReadFile(File(1)).size(), 1u) << "nothing written";
}

// A save that cannot be written says so, and the file saved before stays as it was: a link at
// the set's file (the file it leads to outside the stick keeps its bytes), a stick that takes no
// more bytes (the earlier set stays loadable, byte for byte).
TEST_F(ConfigUsbTest, ASaveThatCannotBeWrittenFailsAndKeepsWhatWasThere) {
    // HV_CFG-1 on the stick is a link to a file outside the stick folder holding "kept".
    const fs::path outside = folder_ / "outside.cfg";
    std::ofstream(outside) << "kept";
    fs::create_directories(folder_ / "USBStick");
    fs::create_symlink(outside, File(1));
    Write(kSaved);
    RunTo(CONFIG_USB_SAVE, 0);
    Tick();
    ASSERT_EQ(UiConfigUsbRun.step, 3u);
    EXPECT_EQ(Message().rfind("Saving Config Data to USB Failed!", 0), 0u) << Message();
    // Both the link and the bytes of the file it leads to must be unchanged.
    EXPECT_TRUE(fs::is_symlink(File(1)));
    EXPECT_EQ(confdata_test::ReadFile(outside), (std::vector<std::uint8_t>{'k', 'e', 'p', 't'}));
    Tap(WID_CONFIG_USB_LEFT);
    Back();

    // Set index 1 is first saved normally to HV_CFG-2 with kSaved, and its bytes are kept for
    // comparison.
    RunTo(CONFIG_USB_SAVE, 1);
    Tick();
    ASSERT_EQ(Message(), "Config Data saved to USB.");
    Tap(WID_CONFIG_USB_LEFT);
    Back();
    const std::vector<std::uint8_t> earlier = confdata_test::ReadFile(File(2));
    // Different values, so any partial write over HV_CFG-2 would change its bytes.
    Write(Values{3, 30, 25, 3.5f});
    {
        // The size limit holds only inside this scope, and only the save runs under it.
        test_support::FileSizeLimit full(1024);
        RunTo(CONFIG_USB_SAVE, 1);
        Tick();
    }
    ASSERT_EQ(UiConfigUsbRun.step, 3u);
    EXPECT_EQ(Message().rfind("Saving Config Data to USB Failed!", 0), 0u) << Message();
    EXPECT_TRUE(confdata_test::ReadFile(File(2)) == earlier) << "the earlier set was written over";
    Tap(WID_CONFIG_USB_LEFT);
    Back();

    // Loading HV_CFG-2 into a factory store must give back kSaved, the values of the save that
    // succeeded.
    APP_SETTINGS_ResetGroups(0);
    APP_CONFDATA_SetCommitState_i(APP_CONFDATA_STATUS_REQUESTED, 1);
    RunTo(CONFIG_USB_LOAD, 1);
    EXPECT_EQ(Read(), kSaved) << "the earlier set no longer loads";
}

// A FIFO at a set's file, or a link to one: the load says it failed, as for any file that
// cannot be read, without waiting on it, and the stick still takes the next request (a save).
TEST_F(ConfigUsbTest, AFifoAtASetsFileFailsTheLoadAndTheNextSaveStillRuns) {
    fs::create_directories(folder_ / "USBStick");
    // A FIFO at HV_CFG-1; Made reports whether it could be created.
    test_support::StuckFifo fifo(File(1), std::chrono::seconds(3));
    ASSERT_TRUE(fifo.Made());
    // HV_CFG-2 is a link to that FIFO, so set 0 opens the FIFO directly and set 1 reaches it
    // through the link.
    fs::create_symlink(File(1), File(2));
    const Values before = Read();
    for (const std::uint8_t set : {0, 1}) {
        SCOPED_TRACE(set);
        RunTo(CONFIG_USB_LOAD, set);
        Tick();
        ASSERT_EQ(UiConfigUsbRun.step, 3u);
        EXPECT_EQ(Message().rfind("Loading Config Data from USB Failed!", 0), 0u) << Message();
        Tap(WID_CONFIG_USB_LEFT);
        Back();
    }
    // As its message says, a true result would mean that a load waited on the FIFO.
    EXPECT_FALSE(fifo.FreedAReader()) << "the load waited on the FIFO";
    EXPECT_EQ(Read(), before);

    // The stick must still serve a save after both refused loads: HV_CFG-3 gets written.
    RunTo(CONFIG_USB_SAVE, 2);
    Tick();
    EXPECT_EQ(Message(), "Config Data saved to USB.");
    EXPECT_FALSE(confdata_test::ReadFile(File(3)).empty());
}

// With no answer the page stays on step 2 through UI_CONFIG_USB_WAIT_TICKS − 1 ticks, and the next
// tick moves it to the failure page.
TEST_F(ConfigUsbTest, AStickThatNeverAnswersEndsTheWaitOnTheSeventiethTick) {
    g_answer = false;
    RunTo(CONFIG_USB_SAVE, 0);
    for (std::uint32_t k = 1; k < UI_CONFIG_USB_WAIT_TICKS; ++k) {
        Tick();
        ASSERT_EQ(UiConfigUsbRun.step, 2u) << "tick " << k;
    }
    Tick();
    EXPECT_EQ(UiConfigUsbRun.step, 3u);
    EXPECT_EQ(Message().rfind("Saving Config Data to USB Failed!", 0), 0u) << Message();
    Tap(WID_CONFIG_USB_LEFT);
    Back();
    // The abandoned request still holds the module's buffers: a new run fails at once.
    RunTo(CONFIG_USB_LOAD, 0);
    // One tick is enough for the failure page; the new run does not wait out the limit.
    Tick();
    EXPECT_EQ(UiConfigUsbRun.step, 3u);
}

// Choosing a set changes only the field: the step stays 0. On step 0 the left key is Cancel; on
// step 1 the right key is No.
TEST_F(ConfigUsbTest, CancelAndNoCloseThePopupAndTheSetChangesOnlyTheField) {
    Open(SCREEN_CONFIG_USB);
    Tap(WID_CONFIG_USB_SAVE);
    ASSERT_EQ(Top(), SCREEN_CONFIG_USB_RUN);
    EXPECT_EQ(Text(WID_CONFIG_USB_SET), "HV_CFG-1");
    Choose(WID_CONFIG_USB_SET, 1699, 4);
    EXPECT_EQ(Text(WID_CONFIG_USB_SET), "HV_CFG-5");
    EXPECT_EQ(UiConfigUsbRun.step, 0u);
    Tap(WID_CONFIG_USB_LEFT);  // Cancel
    EXPECT_EQ(Top(), SCREEN_CONFIG_USB);
    Tap(WID_CONFIG_USB_LOAD);
    Tap(WID_CONFIG_USB_RIGHT);  // Next
    ASSERT_EQ(UiConfigUsbRun.step, 1u);
    // No log is running here, so the question lacks the sentence about logging that the data-log
    // test expects.
    EXPECT_EQ(Message(), "Load Config Data from USB.  Are you sure? ");
    Tap(WID_CONFIG_USB_RIGHT);  // No
    EXPECT_EQ(Top(), SCREEN_CONFIG_USB);
}

TEST_F(ConfigUsbTest, PagesMatchTheirReferences) {
    // The lock is held only while drawing and released before the frame is compared.
    const auto draw = [](const char* reference) {
        {
            std::lock_guard lock(GUI_DisplayLock());
            GUI_DrawScreen(&UiTopScreen->header);
        }
        test_support::ExpectFrame(reference);
    };
    // A silent stick keeps the wait page up until the tick limit, so the result page drawn last is
    // the failure page.
    g_answer = false;
    Open(SCREEN_CONFIG_USB);
    ASSERT_EQ(Top(), SCREEN_CONFIG_USB);
    draw("config_usb");
    Tap(WID_CONFIG_USB_LOAD);
    draw("config_usb_choose");
    Tap(WID_CONFIG_USB_RIGHT);
    draw("config_usb_confirm");
    Tap(WID_CONFIG_USB_LEFT);
    draw("config_usb_wait");
    for (std::uint32_t k = 0; k < UI_CONFIG_USB_WAIT_TICKS; ++k) {
        Tick();
    }
    ASSERT_EQ(UiConfigUsbRun.step, 3u);
    draw("config_usb_result");
}

}  // namespace
