// libSondrix.so loaded as a host loads it, driven through its exports by a harness that plays the
// main board. Byte-exact frames were computed with tests/Sondrix/link_frames.py.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "slave_id.h"
#include "sondrix_harness.h"

namespace {

using sondrix_test::BoardHarness;
using sondrix_test::Bytes;

// link_frames.py 11 10 6B / 10 11 6A
const Bytes kSync = {0x01, 0x02, 0x11, 0x10, 0x6B, 0x00, 0x00, 0xBB, 0xE1, 0x03, 0x04};
const Bytes kSyncAnswer = {0x01, 0x02, 0x10, 0x11, 0x6A, 0x00, 0x00, 0xAF, 0xC1, 0x03, 0x04};
// link_frames.py 11 10 0D 01 00 64 00 00 / 10 11 0C 01 00 64 00: command 100, sequence 2.
const Bytes kCommand100 = {0x01, 0x02, 0x11, 0x10, 0x0D, 0x00, 0x05, 0x01,
                           0x00, 0x64, 0x00, 0x00, 0x45, 0x31, 0x03, 0x04};
const Bytes kCommand100Answer = {0x01, 0x02, 0x10, 0x11, 0x0C, 0x00, 0x04, 0x01,
                                 0x00, 0x64, 0x00, 0x70, 0xF7, 0x03, 0x04};
// link_frames.py 11 10 0D 00 01 94 00 / 10 11 0C 00 01 94 00 01: presence, sequence 2.
const Bytes kPresence = {0x01, 0x02, 0x11, 0x10, 0x0D, 0x00, 0x04, 0x00,
                         0x01, 0x94, 0x00, 0xF4, 0x77, 0x03, 0x04};
const Bytes kPresenceAnswer = {0x01, 0x02, 0x10, 0x11, 0x0C, 0x00, 0x05, 0x00,
                               0x01, 0x94, 0x00, 0x01, 0x14, 0x3C, 0x03, 0x04};

TEST(SondrixLibrary, AnswersTheMainBoardAfterTheSync) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    // Raw frames go out before the harness's own Sync, with the sequences built into the tables.
    ASSERT_TRUE(board.Start(1));
    EXPECT_EQ(board.Exchange(kSync), kSyncAnswer);
    EXPECT_EQ(board.Exchange(kCommand100), kCommand100Answer);

    // From here Transact builds frames with the harness's own sequence counter.
    ASSERT_TRUE(board.Sync());
    struct Case {
        std::uint8_t device_class;
        std::uint16_t command;
        Bytes data;
        std::uint8_t status;
        Bytes answer;
    };
    // Each case names class, command, request data, and the expected status and data.
    const Case kCases[] = {
        {7, 100, {}, 1, {}},   // class beyond the map
        {1, 99, {}, 2, {}},    // command beyond the analog group
        {1, 100, {0}, 0, {}},  // in range, no handler yet: header alone
        {0, 404, {}, 0, {1}},
    };
    for (const Case& c : kCases) {
        // Labels any failure in this pass with the command number.
        SCOPED_TRACE(c.command);
        const auto answer = board.Transact(c.device_class, c.command, c.data);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->data, c.answer);
    }
}

Bytes Zeros(std::size_t count) {
    // count zero bytes, used for fields the board leaves blank.
    return Bytes(count, 0);
}

Bytes Text(const char* text, std::size_t size) {
    // The characters without the terminator, padded with zeros or cut to size: Text("1.0.02", 12)
    // is six characters and six zeros.
    Bytes bytes(text, text + std::strlen(text));
    bytes.resize(size, 0);
    return bytes;
}

TEST(SondrixLibrary, BoardCommandsServeTheImageTheFirstStartBuilt) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    EXPECT_EQ(board.Exchange(kSync), kSyncAnswer);
    EXPECT_EQ(board.Exchange(kPresence), kPresenceAnswer);
    // The first start wrote its image into the harness's folder.
    EXPECT_EQ(std::filesystem::file_size(board.Folder() / "SLAVE1.bin"), 2048u);
    ASSERT_TRUE(board.Sync());  // the harness's own sequence from here

    // The expected identity answer is a leading 2 followed by the fixed-width fields, in order.
    Bytes identity = {2};
    for (const Bytes& part : {Text("0000000000000001", 17), Text(SLAVE_ID_DefaultProductNumber, 11),
                              Text("1.0.02", 12), Text("A   ", 12), Bytes{1}, Text("1.0.00", 8),
                              Bytes{'0'}, Zeros(4), Text("0.0.01", 12)}) {
        identity.insert(identity.end(), part.begin(), part.end());
    }
    struct Case {
        std::uint16_t command;
        Bytes data;
        Bytes answer;
    };
    Bytes check = {1, 0xFD, 0x18};  // eeprom_image.py: record 0's check
    // Padded with zeros to the 33 data bytes that command 409 returns.
    check.resize(33, 0);
    // In the 409 requests the first four bytes read big-endian give 30 here, just as 0x000003A0
    // gives 928 below.
    const Case kCases[] = {
        {405, {}, {0}},
        {406, {}, identity},
        {409, {0, 0, 0, 30, 0, 2}, check},
        {409, {0, 0, 0, 30, 0, 3}, Zeros(33)},
        {409, {0, 0, 0x03, 0xA0, 0, 1}, Zeros(33)},  // address 928
        {408, {}, {1}},
        {411, {}, {0}},  // record 0 is still dirty from the first start
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        // Every command here is in class 0 and expected with status 0.
        const auto answer = board.Transact(0, c.command, c.data);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->status, 0);
        EXPECT_EQ(answer->data, c.answer);
    }
}

TEST(SondrixLibrary, BoardNumberSelectsTheAnsweringAddress) {
    struct Case {
        std::uint8_t board_number;
        std::uint8_t address;
    };
    // Board numbers 0 and 4 are expected to share board 1's address.
    constexpr Case kCases[] = {{1, 0x11}, {2, 0x13}, {3, 0x15}, {0, 0x11}, {4, 0x11}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.board_number));
        // A new harness each pass, so every board number starts a freshly loaded copy.
        BoardHarness board;
        ASSERT_TRUE(board.Loaded()) << board.Error();
        ASSERT_TRUE(board.Start(c.board_number));
        // The harness sends to APP_LINK_BoardAddress and takes only answers from that address.
        EXPECT_EQ(APP_LINK_BoardAddress(c.board_number), c.address);
        EXPECT_TRUE(board.Sync());
    }
}

TEST(SondrixLibrary, StartsOnceAndKeepsBytesSentRightAfterTheStart) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    const auto& api = board.Api();
    // A null board number starts nothing and returns a null handle.
    EXPECT_EQ(api.start(nullptr), nullptr);
    const std::string folder = board.Folder().string() + "/";  // the image goes there
    api.set_folder(folder.c_str());
    // Start is never called, so there is no link thread; the test feeds bytes and ticks itself.
    api.set_receive(sondrix_test::CollectA);
    // Cleared before the start, so only the answer to this frame is collected.
    board.ClearCollected();
    std::uint8_t number = 1;
    void* handle = api.start(&number);
    ASSERT_NE(handle, nullptr);
    // Before the worker's first step: the frame must survive the worker's start-up.
    for (const std::uint8_t byte : kSync) {
        api.set_byte(byte);
    }
    EXPECT_EQ(api.time_out(), 2);
    EXPECT_EQ(api.time_out(), 1);
    EXPECT_EQ(api.time_out(), 0);
    EXPECT_EQ(api.time_out(), 0);
    // The answer arrives through CollectA into the shared collector.
    EXPECT_EQ(board.WaitFrame(), kSyncAnswer);
    std::uint8_t other = 3;
    EXPECT_EQ(api.start(&other), handle) << "a second start starts nothing";
}

TEST(SondrixLibrary, CopiesFromTwoPathsKeepSeparateState) {
    BoardHarness first;
    // Neither harness is started; the two copies are driven directly through their exports.
    BoardHarness second;
    ASSERT_TRUE(first.Loaded()) << first.Error();
    ASSERT_TRUE(second.Loaded()) << second.Error();
    // Different addresses show that the two copies are separately loaded.
    ASSERT_NE(first.Api().set_byte, second.Api().set_byte);
    first.Api().set_byte(0x01);
    second.Api().set_byte(0x17);
    // Each copy returns the byte it was given, unaffected by the other.
    EXPECT_EQ(first.Api().get_byte(), 0x01);
    EXPECT_EQ(second.Api().get_byte(), 0x17);
    // Only the first copy has a frame under way.
    EXPECT_EQ(first.Api().time_out(), 2);
    EXPECT_EQ(second.Api().time_out(), 0);
}

TEST(SondrixLibrary, PathsOfAnyLengthAreKeptAndNullIsIgnored) {
    BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    const auto& api = board.Api();
    // Far beyond the firmware's 260-byte buffers: copied whole, nothing overwritten.
    const std::string long_folder(5000, 'f');
    const std::string long_path(1000, 'p');
    api.set_library_path(long_path.c_str());
    // A null path is passed to each setter too, and the board must still start and answer
    // afterwards.
    api.set_library_path(nullptr);
    api.set_folder(long_folder.c_str());
    api.set_folder(nullptr);
    ASSERT_TRUE(board.Start(1));  // sets its own folder
    // Replaces the folder that Start set, after the board has started.
    api.set_folder(long_folder.c_str());
    EXPECT_TRUE(board.Sync());
    // Command 404 in class 0 still answers with status 0 after the replacement.
    const auto answer = board.Transact(0, 404, {});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 0);
}

}  // namespace
