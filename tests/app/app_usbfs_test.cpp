// "ApplMain_USBFS_Task": the result codes of every operation under the stick switches, files and
// folders it makes in a temporary stick folder, paths that would leave the stick folder, and the
// task itself on the kernel serving a request from another task.
#include "app_usbfs.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "confdata_test_support.h"
#include "file_size_limit.h"
#include "kernel_harness.h"
#include "rtos_osal_win32.h"
#include "stuck_fifo.h"

namespace {

namespace fs = std::filesystem;

const std::uint8_t kData[] = {'a', 'b', 'c', '\r', '\n'};

std::string ReadText(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = confdata_test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

class AppUsbfs : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = confdata_test::UniqueFolder("app_usbfs");
        ASSERT_FALSE(folder_.empty());
        APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
        SetSwitches(1, 0, 0);
    }
    void TearDown() override {
        APP_USBFS_SetStickFolder("");
        SetSwitches(1, 0, 0);
        confdata_test::RemoveFolder(folder_);
    }
    static void SetSwitches(std::uint8_t connected, std::uint8_t full, std::uint8_t damaged) {
        UsbStickSwitches& switches = APP_USBFS_GetStickSwitches();
        switches.connected = connected;
        switches.full = full;
        switches.damaged = damaged;
    }
    static std::uint8_t Run(std::uint32_t operation, const char* path,
                            const std::uint8_t* data = kData, std::uint32_t length = sizeof kData,
                            std::uint32_t permission = 1) {
        std::uint8_t result = 77;
        const UsbFsRequest request{.operation = operation,
                                   .path = path,
                                   .create_permission = permission,
                                   .data = data,
                                   .length = length,
                                   .result = &result,
                                   .spare = {}};
        APP_USBFS_HandleRequest(&request);
        return result;
    }
    // A read of the file at path into a buffer of room bytes; the bytes read go to *text.
    static std::uint8_t RunRead(const char* path, std::string* text = nullptr,
                                std::uint32_t room = 1024) {
        std::vector<std::uint8_t> buffer(room);
        std::uint32_t length = 0;
        std::uint8_t result = 77;
        const UsbFsRequest request{.operation = USBFS_OP_READ,
                                   .path = path,
                                   .create_permission = 0,
                                   .data = nullptr,
                                   .length = room,
                                   .result = &result,
                                   .spare = {},
                                   .buffer = buffer.data(),
                                   .read_length = &length};
        APP_USBFS_HandleRequest(&request);
        if (text != nullptr) {
            text->assign(buffer.begin(), buffer.begin() + length);
        }
        return result;
    }
    fs::path Stick() const { return folder_ / "USBStick"; }

    fs::path folder_;
};

struct ResultCase {
    const char* name;
    std::uint8_t connected, full, damaged;
    std::uint32_t operation;
    const char* path;
    bool data;
    std::uint32_t length;
    std::uint32_t permission;
    std::uint8_t expected;
};

constexpr const char* kFile = ".\\USBStick\\HV_2024\\00000001.csv";
// 49 characters: the longest path taken whole.
constexpr char kLongest[] = ".\\USBStick\\abcdefghij\\abcdefghij\\abcdefghij\\abc.c";
constexpr char kTooLong[] = ".\\USBStick\\abcdefghij\\abcdefghij\\abcdefghij\\abcd.c";
static_assert(sizeof kLongest - 1 == 49 && sizeof kTooLong - 1 == 50);

TEST_F(AppUsbfs, AnswersEachRequestWithItsResultCode) {
    const ResultCase cases[] = {
        {"no stick: status", 0, 0, 0, USBFS_OP_STATUS, kFile, true, 5, 1, 1},
        {"no stick: create", 0, 0, 0, USBFS_OP_CREATE, kFile, true, 5, 1, 1},
        {"no stick: append", 0, 0, 0, USBFS_OP_APPEND, kFile, true, 5, 1, 1},
        {"no stick: exists", 0, 0, 0, USBFS_OP_EXISTS, kFile, true, 5, 1, 1},
        {"full: status", 1, 1, 0, USBFS_OP_STATUS, kFile, true, 5, 1, 2},
        {"full: create", 1, 1, 0, USBFS_OP_CREATE, kFile, true, 5, 1, 2},
        {"full: append", 1, 1, 0, USBFS_OP_APPEND, kFile, true, 5, 1, 2},
        {"full: exists looks at the file", 1, 1, 0, USBFS_OP_EXISTS, kFile, true, 5, 1, 7},
        {"damaged: status", 1, 0, 1, USBFS_OP_STATUS, kFile, true, 5, 1, 3},
        {"damaged: create", 1, 0, 1, USBFS_OP_CREATE, kFile, true, 5, 1, 3},
        {"damaged: append", 1, 0, 1, USBFS_OP_APPEND, kFile, true, 5, 1, 3},
        {"good stick: status", 1, 0, 0, USBFS_OP_STATUS, kFile, true, 5, 1, 0},
        {"missing file", 1, 0, 0, USBFS_OP_EXISTS, kFile, true, 5, 1, 7},
        {"length 0", 1, 0, 0, USBFS_OP_CREATE, kFile, true, 0, 1, 5},
        {"length 0 before the stick", 0, 0, 0, USBFS_OP_STATUS, kFile, true, 0, 1, 5},
        {"empty path", 1, 0, 0, USBFS_OP_CREATE, "", true, 5, 1, 5},
        {"no path", 1, 0, 0, USBFS_OP_CREATE, nullptr, true, 5, 1, 5},
        {"no data", 1, 0, 0, USBFS_OP_APPEND, kFile, false, 5, 1, 5},
        {"create without permission", 1, 0, 0, USBFS_OP_CREATE, kFile, true, 5, 0, 5},
        {"append needs no permission", 1, 0, 0, USBFS_OP_APPEND, kFile, true, 5, 0, 0},
        {"unknown operation", 1, 0, 0, 9, kFile, true, 5, 1, 255},
        {"unknown operation, no stick", 0, 0, 0, 9, kFile, true, 5, 1, 255},
        {"'..' part", 1, 0, 0, USBFS_OP_CREATE, ".\\USBStick\\..\\x.csv", true, 5, 1, 5},
        {"'..' with '/'", 1, 0, 0, USBFS_OP_CREATE, ".\\USBStick\\a/../../x", true, 5, 1, 5},
        {"'.' part", 1, 0, 0, USBFS_OP_CREATE, ".\\USBStick\\.\\x.csv", true, 5, 1, 5},
        {"empty part", 1, 0, 0, USBFS_OP_CREATE, ".\\USBStick\\\\x.csv", true, 5, 1, 5},
        {"other folder", 1, 0, 0, USBFS_OP_CREATE, ".\\Other\\x.csv", true, 5, 1, 5},
        {"stick folder's prefix only", 1, 0, 0, USBFS_OP_CREATE, ".\\USBStickX\\x", true, 5, 1, 5},
        {"the stick folder itself", 1, 0, 0, USBFS_OP_CREATE, ".\\USBStick", true, 5, 1, 5},
        {"exists outside", 1, 0, 0, USBFS_OP_EXISTS, ".\\USBStick\\..\\..\\etc", true, 5, 1, 5},
        {"49 characters", 1, 0, 0, USBFS_OP_CREATE, kLongest, true, 5, 1, 0},
        {"50 characters", 1, 0, 0, USBFS_OP_CREATE, kTooLong, true, 5, 1, 5},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetSwitches(c.connected, c.full, c.damaged);
        EXPECT_EQ(Run(c.operation, c.path, c.data ? kData : nullptr, c.length, c.permission),
                  c.expected);
    }
    EXPECT_FALSE(fs::exists(folder_ / "x.csv"));
    EXPECT_FALSE(fs::exists(Stick() / "abcdefghij" / "abcdefghij" / "abcdefghij" / "abcd.c"));
    EXPECT_EQ(ReadText(Stick() / "abcdefghij" / "abcdefghij" / "abcdefghij" / "abc.c"), "abc\r\n");
}

TEST_F(AppUsbfs, ARequestWithoutResultByteIsIgnored) {
    const UsbFsRequest request{.operation = USBFS_OP_CREATE,
                               .path = kFile,
                               .create_permission = 1,
                               .data = kData,
                               .length = sizeof kData,
                               .result = nullptr,
                               .spare = {}};
    APP_USBFS_HandleRequest(&request);
    EXPECT_FALSE(fs::exists(Stick()));
}

TEST_F(AppUsbfs, CreatesFoldersTruncatesAndAppends) {
    const char* path = ".\\USBStick\\first\\second\\data.txt";
    EXPECT_EQ(Run(USBFS_OP_EXISTS, path), APP_USBFS_RESULT_MISSING);
    EXPECT_EQ(Run(USBFS_OP_APPEND, path), APP_USBFS_RESULT_DONE) << "append creates";
    EXPECT_TRUE(fs::is_directory(Stick() / "first" / "second"));
    EXPECT_EQ(Run(USBFS_OP_APPEND, path, kData, 3), APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(Stick() / "first" / "second" / "data.txt"), "abc\r\nabc");
    EXPECT_EQ(Run(USBFS_OP_EXISTS, path), APP_USBFS_RESULT_EXISTS);

    EXPECT_EQ(Run(USBFS_OP_CREATE, path, kData + 1, 2), APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(Stick() / "first" / "second" / "data.txt"), "bc") << "create truncates";
}

TEST_F(AppUsbfs, AStickFolderThatCannotBeWrittenAnswers3) {
    std::ofstream(folder_ / "plain-file") << "x";
    APP_USBFS_SetStickFolder((folder_ / "plain-file" / "USBStick").string());
    EXPECT_EQ(Run(USBFS_OP_CREATE, kFile), APP_USBFS_RESULT_DAMAGED);
    EXPECT_EQ(Run(USBFS_OP_APPEND, kFile), APP_USBFS_RESULT_DAMAGED);
    EXPECT_EQ(Run(USBFS_OP_EXISTS, kFile), APP_USBFS_RESULT_MISSING);

    APP_USBFS_SetStickFolder((folder_ / "USBStick").string());
    fs::create_directories(Stick() / "HV_2024" / "00000001.csv");  // a folder in the file's place
    EXPECT_EQ(Run(USBFS_OP_CREATE, kFile), APP_USBFS_RESULT_DAMAGED);
    EXPECT_EQ(Run(USBFS_OP_APPEND, kFile), APP_USBFS_RESULT_DAMAGED);

    // A file that opens but takes no data (the device that is always full): the write or the
    // close fails, which is no success.
    if (fs::exists("/dev/full")) {
        APP_USBFS_SetStickFolder("/dev");
        EXPECT_EQ(Run(USBFS_OP_CREATE, ".\\USBStick\\full"), APP_USBFS_RESULT_DAMAGED);
        EXPECT_EQ(Run(USBFS_OP_APPEND, ".\\USBStick\\full"), APP_USBFS_RESULT_DAMAGED);
    }
}

// Links planted on the stick, at a file or at a folder on its path, lead outside it: a file
// reached through one cannot be written (3), and nothing outside changes or appears.
TEST_F(AppUsbfs, NothingIsWrittenThroughALink) {
    struct Case {
        const char* name;
        const char* path;
        const char* link;    // below the stick folder
        const char* target;  // below the outside folder
    };
    const Case cases[] = {
        {"file", ".\\USBStick\\HV_CFG-1.cfg", "HV_CFG-1.cfg", "kept.cfg"},
        {"file to nowhere", ".\\USBStick\\HV_CFG-2.cfg", "HV_CFG-2.cfg", "missing.cfg"},
        {"folder", ".\\USBStick\\HV_2024\\00000001.csv", "HV_2024", "."},
        {"inner folder", ".\\USBStick\\a\\b\\00000001.csv", "a/b", "."},
    };
    const fs::path outside = folder_ / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "kept.cfg") << "kept";
    std::ofstream(outside / "00000001.csv") << "kept";
    fs::create_directories(Stick() / "a");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_symlink(outside / c.target, Stick() / c.link);
        for (const std::uint32_t operation : {USBFS_OP_CREATE, USBFS_OP_APPEND}) {
            EXPECT_EQ(Run(operation, c.path), APP_USBFS_RESULT_DAMAGED) << operation;
        }
        EXPECT_TRUE(fs::is_symlink(Stick() / c.link));
        EXPECT_EQ(ReadText(outside / "kept.cfg"), "kept");
        EXPECT_EQ(ReadText(outside / "00000001.csv"), "kept");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
    }
}

// A file written anew is written aside and renamed only when whole: a save the stick cannot take
// keeps the earlier file byte for byte and leaves no temporary file; one that can replaces it. A
// link left under the temporary name is removed as a name, never written through.
TEST_F(AppUsbfs, AFileWrittenAnewReplacesTheEarlierOnlyWhenWhole) {
    const char* path = ".\\USBStick\\HV_CFG-3.cfg";
    const fs::path file = Stick() / "HV_CFG-3.cfg";
    const fs::path temporary = Stick() / "HV_CFG-3.cfg.tmp";
    const std::string earlier(300, 'e');
    const std::string later(3000, 'l');
    const auto bytes = [](const std::string& text) {
        return reinterpret_cast<const std::uint8_t*>(text.data());
    };
    ASSERT_EQ(Run(USBFS_OP_CREATE, path, bytes(earlier), earlier.size()), APP_USBFS_RESULT_DONE);
    {
        test_support::FileSizeLimit full(1024);
        EXPECT_EQ(Run(USBFS_OP_CREATE, path, bytes(later), later.size()), APP_USBFS_RESULT_DAMAGED);
    }
    EXPECT_EQ(ReadText(file), earlier);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));

    std::ofstream(folder_ / "outside.txt") << "kept";
    fs::create_symlink(folder_ / "outside.txt", temporary);
    EXPECT_EQ(Run(USBFS_OP_CREATE, path, bytes(later), later.size()), APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(file), later);
    EXPECT_EQ(ReadText(folder_ / "outside.txt"), "kept");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

// A name on the stick that holds no plain file: a FIFO (alone or behind a link), a socket, a
// device behind a link, or a file with a second name outside the stick. It is a file that cannot
// be read or appended to (3) and is not there for exists (7); nothing waits on it, and the file
// outside keeps its bytes. A file written anew replaces the name alone. A link to a plain file is
// read through.
TEST_F(AppUsbfs, ANameThatHoldsNoPlainFileCannotBeReadNorAppendedTo) {
    fs::create_directories(Stick());
    const fs::path outside = folder_ / "outside.csv";
    std::ofstream(outside) << "kept";
    test_support::StuckFifo fifo(Stick() / "fifo.cfg", std::chrono::seconds(3));
    ASSERT_TRUE(fifo.Made());
    fs::create_symlink(Stick() / "fifo.cfg", Stick() / "to-fifo.cfg");
    fs::create_symlink("/dev/null", Stick() / "device.cfg");
    fs::create_hard_link(outside, Stick() / "linked.csv");
    std::ofstream(folder_ / "read-me.cfg") << "through";
    fs::create_symlink(folder_ / "read-me.cfg", Stick() / "to-plain.cfg");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (Stick() / "socket.cfg").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* path;
        std::uint8_t exists, read, append;
    };
    const Case cases[] = {
        {".\\USBStick\\fifo.cfg", 7, 3, 3},   {".\\USBStick\\to-fifo.cfg", 7, 3, 3},
        {".\\USBStick\\socket.cfg", 7, 3, 3}, {".\\USBStick\\device.cfg", 7, 3, 3},
        {".\\USBStick\\linked.csv", 7, 3, 3}, {".\\USBStick\\to-plain.cfg", 6, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(USBFS_OP_EXISTS, c.path), c.exists);
        std::string text;
        EXPECT_EQ(RunRead(c.path, &text), c.read);
        EXPECT_EQ(text, c.read == 0 ? "through" : "");
        EXPECT_EQ(Run(USBFS_OP_APPEND, c.path), c.append);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    }
    EXPECT_FALSE(fifo.FreedAReader()) << "a request waited on the FIFO";
    EXPECT_EQ(ReadText(outside), "kept");
    EXPECT_EQ(ReadText(folder_ / "read-me.cfg"), "through");

    // Written anew, the second name becomes a file of its own; the outside file is untouched.
    EXPECT_EQ(Run(USBFS_OP_CREATE, ".\\USBStick\\linked.csv"), APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(Stick() / "linked.csv"), "abc\r\n");
    EXPECT_EQ(ReadText(outside), "kept");
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    ::close(listener);
}

TEST_F(AppUsbfs, HostPathsStayInTheStickFolder) {
    APP_USBFS_SetStickFolder("/media/stick");
    struct Case {
        const char* path;
        const char* host;
    };
    const Case cases[] = {
        {".\\USBStick\\HV_2024\\00000001.csv", "/media/stick/HV_2024/00000001.csv"},
        {".\\USBStick\\ab.zip", "/media/stick/ab.zip"},
        {".\\USBStick\\..\\ab.zip", ""},
        {".\\USBStick\\a\\..", ""},
        {"USBStick\\ab.zip", ""},
        {".\\USBStick\\", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "none");
        EXPECT_EQ(APP_USBFS_HostPath(c.path), c.host);
    }
    APP_USBFS_SetStickFolder("");
    EXPECT_EQ(APP_USBFS_GetStickFolder(), "USBStick");
}

RtosTaskControlBlock g_producer;
std::atomic<int> g_seen{-1};
std::uint8_t g_result = 0;
char g_path[] = ".\\USBStick\\task\\out.txt";

// Runs the stick task beside a producer task until the producer has seen its answer (g_seen), at
// most 20 s of the wall clock; false when the task could not be made.
bool RunStickTaskBeside(void (*producer)(void*)) {
    kernel_test::KernelHarness kernel;
    if (APP_USBFS_CreateTask() != 1) {
        return false;
    }
    RTOS_OSAL_WIN32_CreateTask(&g_producer, "Producer", 100, producer, nullptr, 0, 10, nullptr);
    kernel.Start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_seen < 0 && std::chrono::steady_clock::now() < end) {
        kernel.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kernel.Stop();
    return true;
}

// Stands in for the application task: queues a request without waiting and polls its result.
void Producer(void*) {
    g_result = APP_USBFS_RESULT_BUSY;
    const UsbFsRequest request{.operation = USBFS_OP_CREATE,
                               .path = g_path,
                               .create_permission = 1,
                               .data = kData,
                               .length = sizeof kData,
                               .result = &g_result,
                               .spare = {}};
    if (APP_USBFS_PutRequest(&request) == 0) {
        g_seen = 1000;
    }
    while (g_seen < 0) {
        if (g_result != APP_USBFS_RESULT_BUSY) {
            g_seen = g_result;
        }
        RTOS_OSAL_WIN32_Delay(1);
    }
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

TEST_F(AppUsbfs, TheTaskServesARequestFromAnotherTask) {
    g_seen = -1;
    ASSERT_TRUE(RunStickTaskBeside(Producer));
    EXPECT_EQ(g_seen, APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(Stick() / "task" / "out.txt"), "abc\r\n");
}

std::uint8_t g_fifo_read = 0;
std::uint8_t g_later_create = 0;
char g_fifo_path[] = ".\\USBStick\\HV_CFG-1.cfg";
std::uint8_t g_fifo_buffer[64];
std::uint32_t g_fifo_length = 0;

// Queues a read of the FIFO and, behind it, a create; waits for both answers.
void FifoProducer(void*) {
    g_fifo_read = APP_USBFS_RESULT_BUSY;
    g_later_create = APP_USBFS_RESULT_BUSY;
    const UsbFsRequest read{.operation = USBFS_OP_READ,
                            .path = g_fifo_path,
                            .create_permission = 0,
                            .data = nullptr,
                            .length = sizeof g_fifo_buffer,
                            .result = &g_fifo_read,
                            .spare = {},
                            .buffer = g_fifo_buffer,
                            .read_length = &g_fifo_length};
    const UsbFsRequest create{.operation = USBFS_OP_CREATE,
                              .path = g_path,
                              .create_permission = 1,
                              .data = kData,
                              .length = sizeof kData,
                              .result = &g_later_create,
                              .spare = {}};
    if (APP_USBFS_PutRequest(&read) == 0 || APP_USBFS_PutRequest(&create) == 0) {
        g_seen = 1000;
    }
    while (g_seen < 0) {
        if (g_fifo_read != APP_USBFS_RESULT_BUSY && g_later_create != APP_USBFS_RESULT_BUSY) {
            g_seen = 1;
        }
        RTOS_OSAL_WIN32_Delay(1);
    }
    RTOS_OSAL_WIN32_Delay(RTOS_WAIT_FOREVER);
}

// A FIFO at a configuration file's name, read by the task: the read is answered as a file that
// cannot be read, and the request queued behind it is carried out, well before anything frees a
// reader that would wait in the FIFO's open.
TEST_F(AppUsbfs, AFifoOnTheStickHoldsNoRequestBehindIt) {
    g_seen = -1;
    fs::create_directories(Stick());
    test_support::StuckFifo fifo(Stick() / "HV_CFG-1.cfg", std::chrono::seconds(5));
    ASSERT_TRUE(fifo.Made());
    ASSERT_TRUE(RunStickTaskBeside(FifoProducer));
    EXPECT_EQ(g_seen, 1);
    EXPECT_FALSE(fifo.FreedAReader()) << "the task waited in the FIFO's open";
    EXPECT_EQ(g_fifo_read, APP_USBFS_RESULT_DAMAGED);
    EXPECT_EQ(g_later_create, APP_USBFS_RESULT_DONE);
    EXPECT_EQ(ReadText(Stick() / "task" / "out.txt"), "abc\r\n");
}

}  // namespace
