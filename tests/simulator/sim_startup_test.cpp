// The spine's start-up without the firmware: library lookup over temporary folders, binding a
// fake library that records its calls, and the start-up poll over a fake firmware table. Each
// test runs in a process of its own (the lookup, the binding and the poll happen once).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "plat_file.h"
#include "sensor_image_names.h"
#include "sim_library.h"
#include "sim_link.h"
#include "sim_resources.h"
#include "sim_startup.h"
#include "vt_timer.h"

namespace {

namespace fs = std::filesystem;

// Gathers the file names directly inside a folder, so a test can compare listings before and after
// a step; with the error_code form a folder that is missing or unreadable gives an empty set
// instead of throwing.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Reads $TMPDIR at each call, so it follows the latest setenv, whether made by the fixture or by a
// test that pointed it elsewhere.
fs::path TempRoot() {
    return std::getenv("TMPDIR");
}

// Each message the start-up sink receives, stored as "caption|text"; the fixture clears it, so
// tests can compare it with an exact vector such as {"ERROR|No writable working directory."}.
std::vector<std::string> g_messages;
void RecordMessage(const char* caption, const char* text) {
    g_messages.push_back(std::string(caption) + "|" + text);
}

// Gives each test a unique temporary folder that stands in for the program's folder (program path
// folder/Corvane_Demo), a message sink, and a $TMPDIR inside that folder; the destructor deletes
// the whole folder and ignores any error from doing so.
class SpineFolder : public ::testing::Test {
  protected:
    SpineFolder() : folder_(plat::MakeUniqueTempFolder("sim_spine_")) {
        g_messages.clear();
        SimSetMessageSink(RecordMessage);
        options_.program_folder = folder_.string();
        options_.program_path = (folder_ / "Corvane_Demo").string();
        // A $TMPDIR of the test's own, so that nothing else writes into it meanwhile.
        fs::create_directory(folder_ / "tmpdir");
        setenv("TMPDIR", (folder_ / "tmpdir").c_str(), 1);
    }
    ~SpineFolder() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Puts a library file beside the program under the name the lookup searches for;
    // std::filesystem::copy_file with default options fails if the target already exists, so each
    // test calls it at most once.
    void PutLibraryBeside(const char* library_file) {
        fs::copy_file(library_file, folder_ / SIM_LIBRARY_FILE_NAME);
    }
    // Reports the call trace kept by the fake library, e.g. "folder <path>/;sfx
    // 0;receive;edit;start 1;"; it gives "(not loaded)" when no library is bound yet and "(no
    // log)" when the symbol is absent.
    std::string FakeLog() const {
        const plat::DynamicLibrary* library = SimGetLibrary();
        if (library == nullptr) {
            return "(not loaded)";
        }
        auto log = reinterpret_cast<const char* (*)()>(library->Symbol("FakeSondrix_Log"));
        return log != nullptr ? log() : "(no log)";
    }

    fs::path folder_;
    SimStartOptions options_;
};

// ---- Lookup ---------------------------------------------------------------------------------

TEST_F(SpineFolder, LibraryBesideTheProgramIsUsedAsItIsAndNothingIsCreated) {
    // A library beside the program is used from there: the flag stays 0, loading waits until the
    // firmware asks for the board, and neither the program folder nor $TMPDIR gains or loses any
    // entry.
    PutLibraryBeside(FAKE_SONDRIX_PATH);
    const auto before = Listing(folder_);
    const auto temp_before = Listing(TempRoot());
    EXPECT_EQ(SimPrepareLibrary(options_, SimEmbeddedLibrary()), 0);
    EXPECT_EQ(SimGetSfxFlag(), 0u);
    EXPECT_EQ(SimGetLibrary(), nullptr) << "loaded before the firmware asked for the board";
    EXPECT_EQ(Listing(folder_), before);
    EXPECT_EQ(Listing(TempRoot()), temp_before);
}

// One way of placing the built-in copy: memory_file turns the memory-file place on, tmpdir_usable
// false points $TMPDIR at a folder that does not exist, and proc_usable false points fd_folder at
// a missing folder.
struct PlaceCase {
    const char* name;
    bool memory_file;
    bool tmpdir_usable;
    bool proc_usable = true;  // false: the memory file cannot be loaded by its path
};

class EmbeddedCopy : public SpineFolder, public ::testing::WithParamInterface<PlaceCase> {};

// Both listings are taken after the case has changed $TMPDIR, but the second listing always looks
// at folder_/tmpdir; whichever place ends up holding the copy, it is loaded, Slave_Start_Handle
// resolves, no entry is left in either folder, and no message is shown.
TEST_P(EmbeddedCopy, IsLoadedWithoutLeavingAnythingBehind) {
    const PlaceCase& c = GetParam();
    options_.library_places.memory_file = c.memory_file;
    if (!c.proc_usable) {
        options_.library_places.fd_folder = (folder_ / "no_proc").string();
    }
    if (!c.tmpdir_usable) {
        setenv("TMPDIR", (folder_ / "absent").c_str(), 1);
    }
    const auto temp_before = Listing(folder_ / "tmpdir");
    const auto folder_before = Listing(folder_);
    EXPECT_EQ(SimPrepareLibrary(options_, SimEmbeddedLibrary()), 0);
    EXPECT_EQ(SimGetSfxFlag(), 1u);
    ASSERT_NE(SimGetLibrary(), nullptr);
    EXPECT_NE(SimGetLibrary()->Symbol("Slave_Start_Handle"), nullptr);
    EXPECT_EQ(Listing(folder_), folder_before);
    EXPECT_EQ(Listing(folder_ / "tmpdir"), temp_before);
    EXPECT_TRUE(g_messages.empty());
}

// The last two cases keep memory_file on but make its path unloadable, so the copy has to go to
// the next usable place; the lambda turns each case's name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(
    Places, EmbeddedCopy,
    ::testing::Values(PlaceCase{"MemoryFile", true, true},
                      PlaceCase{"PrivateTempFolder", false, true},
                      PlaceCase{"PrivateFolderBesideTheProgram", false, false},
                      PlaceCase{"PrivateFolderWhenTheMemoryFileFails", true, true, false},
                      PlaceCase{"BesideTheProgramWhenTheMemoryFileFails", true, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// All three places are closed at once (memory file off, $TMPDIR absent, program folder absent), so
// preparation ends with the start-up failure code and exactly one message.
TEST_F(SpineFolder, NoPlaceForTheCopyEndsWithTheMessageAnd253) {
    options_.library_places.memory_file = false;
    setenv("TMPDIR", (folder_ / "absent").c_str(), 1);
    options_.program_folder = (folder_ / "absent_too").string();
    EXPECT_EQ(SimPrepareLibrary(options_, SimEmbeddedLibrary()), SIM_EXIT_STARTUP_FAILED);
    EXPECT_EQ(g_messages, std::vector<std::string>{"ERROR|No writable working directory."});
}

// An empty built-in image is a failed start-up with a single load message, not a load attempt that
// merely fails.
TEST_F(SpineFolder, NoBuiltInCopyEndsWithTheMessageAnd253) {
    EXPECT_EQ(SimPrepareLibrary(options_, {}), SIM_EXIT_STARTUP_FAILED);
    EXPECT_EQ(g_messages, std::vector<std::string>{"ERROR|Failed to load dll libraries."});
}

// 4096 bytes of 0x5A are not a loadable library: preparation still returns 0, the reason goes only
// to stderr, and no library is bound and no message box appears, so the run goes on without the
// board.
TEST_F(SpineFolder, DamagedCopyIsAFailedLoadWithItsReasonOnStderrAndTheRunGoesOn) {
    const std::vector<std::uint8_t> damaged(4096, 0x5A);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SimPrepareLibrary(options_, damaged), 0);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("The sensor-board library was not loaded"), std::string::npos) << errors;
    EXPECT_EQ(SimGetLibrary(), nullptr);
    EXPECT_TRUE(g_messages.empty());
}

// ---- Binding and the poll ------------------------------------------------------------------

std::uint8_t g_start_state = 0;
// 1 reports a sensor board; the case with 0 checks that nothing gets bound.
std::uint8_t g_board_type = 1;
// Four characters plus a terminator; Param copies only the four, and a case overwrites only those
// four, so the terminator stays.
char g_version[5] = "V003";
std::uint8_t StartState() {
    return g_start_state;
}
std::uint8_t BoardType() {
    return g_board_type;
}
// Answers only id 17, element 255, with a buffer of at least 4 bytes, which the tests use as the
// stored layout version; for anything else out is left untouched, and the result is always 1.
std::uint8_t Param(std::uint32_t id, std::uint32_t element, void* out, std::size_t size) {
    if (id == 17 && element == 255 && size >= 4) {
        std::memcpy(out, g_version, 4);
    }
    return 1;
}

// Installs the fake firmware table for the poll; the destructor removes it so that no test polls
// over functions left from another.
class SpinePoll : public SpineFolder {
  protected:
    SpinePoll() {
        const SimFirmwareTable table{StartState, BoardType, Param};
        SimSetFirmwareTable(&table);
    }
    ~SpinePoll() override { SimSetFirmwareTable(nullptr); }
};

// The poll binds in a fixed order: the folder with a trailing slash, sfx 0 because the library
// sits beside the program, the receive and edit callbacks, then start with board number 1.
TEST_F(SpinePoll, BindsTheLibraryInOrderWithBoardNumberOneThenFeedsTheCarrier) {
    PutLibraryBeside(FAKE_SONDRIX_PATH);
    ASSERT_EQ(SimPrepareLibrary(options_, SimEmbeddedLibrary()), 0);
    g_start_state = 2;
    ASSERT_EQ(SimStartupPoll(), SimPollResult::kStarted);
    EXPECT_EQ(FakeLog(), "folder " + folder_.string() + "/;sfx 0;receive;edit;start 1;");
    const plat::DynamicLibrary* library = SimGetLibrary();
    ASSERT_NE(library, nullptr);
    auto receive = reinterpret_cast<SondrixReceiveCallback (*)()>(
        library->Symbol("FakeSondrix_ReceiveCallback"));
    auto edit = reinterpret_cast<SondrixEditCtrlCallback (*)()>(
        library->Symbol("FakeSondrix_EditCtrlCallback"));
    EXPECT_EQ(receive(), &SIMLINK_OnReceiveByte);
    EXPECT_EQ(edit(), &SimOnLibraryEditCtrl);
    const SimLibraryEntries entries = SimGetLibraryEntries();
    EXPECT_NE(entries.connect_sensor, nullptr);
    EXPECT_NE(entries.set_input_data, nullptr);
    EXPECT_NE(entries.trans_rs485, nullptr);
    // Published to the carrier only now: a frame's first byte reaches the library.
    const std::uint8_t frame[] = {0x01, 0x02};
    // Sending a two-byte frame hands only its first byte on at once, so the log gains exactly
    // "byte 1;".
    SIMLINK_SendBuffer(sizeof frame, frame);
    EXPECT_EQ(FakeLog(), "folder " + folder_.string() + "/;sfx 0;receive;edit;start 1;byte 1;");
    // Later polls report nothing new and bind nothing again.
    EXPECT_EQ(SimStartupPoll(), SimPollResult::kRunning);
}

// Without SetSFXFlag the poll still reports kStarted; the missing symbol is named on stderr, the
// empty log shows nothing in the library was called, and no entries remain bound.
TEST_F(SpinePoll, ALibraryWithoutSetSfxFlagIsAFailedLoadAndSendsStillFinish) {
    PutLibraryBeside(FAKE_SONDRIX_NO_SFX_PATH);
    ASSERT_EQ(SimPrepareLibrary(options_, SimEmbeddedLibrary()), 0);
    g_start_state = 2;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SimStartupPoll(), SimPollResult::kStarted);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("SetSFXFlag"), std::string::npos) << errors;
    EXPECT_EQ(FakeLog(), "");
    EXPECT_EQ(SimGetLibraryEntries().start_handle, nullptr);

    LinkPortRecord* port = APP_LINK_GetPortRecord(0);
    const std::uint8_t frame[] = {0x01, 0x02, 0x11, 0x10};
    // Sets the port's transmit state the way the firmware would, so the carrier's steps can end
    // the send.
    port->transmit_position.store(0);
    port->transmit_length.store(sizeof frame);
    SIMLINK_SendBuffer(sizeof frame, frame);
    // For four bytes: the buffer send takes byte 1 and this call byte 2, then two steps take bytes
    // 3 and 4 and a third step ends the send, which is why sizeof frame - 1 = 3 steps bring the
    // length to 0.
    SIMLINK_SendNextBytes();  // the second byte; the others from the tick's byte step
    for (std::size_t step = 0; step < sizeof frame - 1; ++step) {
        SIMLINK_SendNextByte();
    }
    EXPECT_EQ(port->transmit_length.load(), 0);
    EXPECT_EQ(FakeLog(), "");
}

// The byte step of the program's carrier does not bound tickless idle: the firmware at rest is not
// woken for each byte of a frame; the steps run with the held ticks, one per tick, in order.
TEST(SimLinkProgramCarrier, TheByteStepRunsWithTheHeldTicksAndWakesNothing) {
    static std::vector<std::uint8_t> handed;
    handed.clear();
    VT_TIMER_ResetForTest_i();
    SIMLINK_RegisterTransmit();
    SIMLINK_SetLibrary([](int byte) { handed.push_back(static_cast<std::uint8_t>(byte)); },
                       nullptr);
    LinkPortRecord* port = APP_LINK_GetPortRecord(0);
    const std::uint8_t frame[] = {0x01, 0x02, 0x11, 0x10, 0x20};
    port->transmit_position.store(0);
    port->transmit_length.store(sizeof frame);
    SIMLINK_SendBuffer(sizeof frame, frame);
    SIMLINK_SendNextBytes();  // the second byte, and the byte step armed for the rest
    // UINT32_MAX means the timer has nothing due, so the armed byte step would not end tickless
    // idle.
    EXPECT_EQ(VT_TIMER_TicksUntilDue(), UINT32_MAX) << "the byte step would wake the idle tick";
    // Three more bytes, then the end of the sending one tick after the last.
    for (std::size_t tick = 1; tick <= 3; ++tick) {
        VT_TIMER_Ticker();
        EXPECT_EQ(handed.size(), 2 + tick);
        EXPECT_EQ(port->transmit_length.load(), sizeof frame) << "tick " << tick;
    }
    VT_TIMER_Ticker();
    EXPECT_EQ(port->transmit_length.load(), 0);
    EXPECT_EQ(handed, std::vector<std::uint8_t>(std::begin(frame), std::end(frame)));
    // Unbinds the callback and resets the timer so no later test sees this carrier state.
    SIMLINK_SetLibrary(nullptr, nullptr);
    VT_TIMER_ResetForTest_i();
}

// start_state 0 means not ready, 1 a store loaded from an image and 2 a new store (going by the
// case names); an empty message means none is expected.
struct PollCase {
    const char* name;
    std::uint8_t start_state;
    const char* version;
    std::uint8_t board_type;
    SimPollResult result;
    bool bound;
    const char* message;  // "" for none
};

class StartupPoll : public SpinePoll, public ::testing::WithParamInterface<PollCase> {};

TEST_P(StartupPoll, ChecksTheStoredVersionOnlyForALoadedStoreAndBindsOnlyABoard) {
    const PollCase& c = GetParam();
    PutLibraryBeside(FAKE_SONDRIX_PATH);
    ASSERT_EQ(SimPrepareLibrary(options_, SimEmbeddedLibrary()), 0);
    g_start_state = c.start_state;
    // Only the four version characters are replaced; the terminator is left as it was.
    std::memcpy(g_version, c.version, 4);
    g_board_type = c.board_type;
    EXPECT_EQ(SimStartupPoll(), c.result);
    EXPECT_EQ(SimGetLibraryEntries().start_handle != nullptr, c.bound);
    if (c.result == SimPollResult::kExit) {
        EXPECT_EQ(SimPollExitCode(), SIM_EXIT_STARTUP_FAILED);
    }
    if (c.message[0] != '\0') {
        EXPECT_EQ(g_messages, std::vector<std::string>{std::string("ERROR|") + c.message});
    } else {
        EXPECT_TRUE(g_messages.empty());
    }
    // A waiting poll has no lasting effect: once the firmware reports state 2, the next poll
    // starts.
    if (c.result == SimPollResult::kWaiting) {
        g_start_state = 2;  // polling goes on until the firmware is up
        EXPECT_EQ(SimStartupPoll(), SimPollResult::kStarted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupPoll,
    ::testing::Values(
        PollCase{"NotReadyKeepsPolling", 0, "V003", 1, SimPollResult::kWaiting, false, ""},
        PollCase{"NewStoreIsNotChecked", 2, "V002", 1, SimPollResult::kStarted, true, ""},
        PollCase{"LoadedStoreOfThisLayoutBinds", 1, "V003", 1, SimPollResult::kStarted, true, ""},
        PollCase{"LoadedStoreOfAnotherLayoutEnds", 1, "V002", 1, SimPollResult::kExit, false,
                 SIM_TEXT_BAD_STORE},
        PollCase{"NoSensorBoardBindsNothing", 2, "V003", 0, SimPollResult::kStarted, false, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// ---- Built-in texts -------------------------------------------------------------------------

std::string FileText(const fs::path& path) {
    // Reads the whole file in binary mode, byte for byte; a missing file gives an empty string,
    // which then fails the comparison.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SimTextResources, EachIdGivesItsGeneratedTextByteForByte) {
    std::size_t size = 0;
    // Id 17166 is checked against PH_Selvane3_1.txt on its own; the loop checks that ids from
    // 17125 upward follow SensorImageNameMap in order.
    const unsigned char* text = Corvane_FindTextResource(17166, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), size),
              FileText(fs::path(SENSOR_TEXTS_DIR) / "PH_Selvane3_1.txt"));
    for (std::size_t index = 0; index < SensorImageNameMap.size(); ++index) {
        const std::string name(SensorImageNameMap[index]);
        SCOPED_TRACE(name);
        const unsigned char* data =
            Corvane_FindTextResource(static_cast<std::uint16_t>(17125 + index), &size);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size),
                  FileText(fs::path(SENSOR_TEXTS_DIR) / name));
    }
}

TEST(SimTextResources, IdsOutsideTheTextsOrANullSizeGiveNothing) {
    // 77 marks the size as untouched: a miss must leave it unchanged, and a null size gives
    // nothing even for 17166, an id that is found above.
    std::size_t size = 77;
    // 17124 is one below the first id the loop uses.
    EXPECT_EQ(Corvane_FindTextResource(17124, &size), nullptr);
    EXPECT_EQ(Corvane_FindTextResource(17190, &size), nullptr);
    EXPECT_EQ(Corvane_FindTextResource(0, &size), nullptr);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(Corvane_FindTextResource(17166, nullptr), nullptr);
}

// A library whose worker does not start (Slave_Start_Handle gives null) is a failed load: it is
// said, no entries stay bound and the carrier hands it no byte.
std::vector<int> g_bytes_to_library;
// Only its address is used, as a non-null worker handle.
std::uint8_t g_worker_token = 0;
void* StartWithoutWorker(std::uint8_t*) {
    return nullptr;
}
void* StartWithWorker(std::uint8_t*) {
    return &g_worker_token;
}
void RecordByte(int value) {
    g_bytes_to_library.push_back(value);
}
// Stubs that only fill the remaining entries, so the worker's start is the one thing that differs
// between the cases.
std::uint8_t NoTimeOut() {
    return 0;
}
void IgnoreFolder(const char*) {}
std::uint32_t IgnoreSfx(std::uint32_t) {
    return 0;
}
SondrixReceiveCallback IgnoreReceive(SondrixReceiveCallback) {
    return nullptr;
}
SondrixEditCtrlCallback IgnoreEditCtrl(SondrixEditCtrlCallback) {
    return nullptr;
}

TEST(SpineBind, AWorkerThatDoesNotStartIsAFailedLoad) {
    const struct {
        const char* name;
        SondrixStartHandleFn start;
        bool bound;
    } cases[] = {
        {"worker started", &StartWithWorker, true},
        {"no worker", &StartWithoutWorker, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_bytes_to_library.clear();
        SimLibraryEntries entries{};
        entries.start_handle = c.start;
        entries.set_byte = &RecordByte;
        entries.time_out = &NoTimeOut;
        entries.set_eeprom_folder = &IgnoreFolder;
        entries.set_sfx_flag = &IgnoreSfx;
        entries.set_receive_callback = &IgnoreReceive;
        entries.set_edit_ctrl_callback = &IgnoreEditCtrl;
        ::testing::internal::CaptureStderr();
        // Binds over the folder "/nowhere" with flag 0; the result, the stderr text and the bound
        // entries must all agree on whether the worker started.
        EXPECT_EQ(SIM_LIBRARY_BindEntries(entries, "/nowhere", 0), c.bound);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("worker did not start") != std::string::npos, !c.bound) << errors;
        EXPECT_EQ(SimGetLibraryEntries().start_handle != nullptr, c.bound);
        const std::uint8_t frame[] = {0x01};
        // The byte reaches RecordByte only when the entries are bound.
        SIMLINK_SendBuffer(sizeof frame, frame);
        EXPECT_EQ(g_bytes_to_library.size(), c.bound ? 1u : 0u);
        // Both resets let the next case start from an unbound carrier.
        SimSetLibraryEntries(nullptr);
        SIMLINK_SetLibrary(nullptr, nullptr);
    }
}

}  // namespace
