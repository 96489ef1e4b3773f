// Device channels and the command-line reader, over a driver of our own built on the generic
// queue-based operations (two ports, each with a send and a receive queue of 312 bytes, a state
// and a record of the commands it got).
#include "vt_device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vt_idevdrv.h"
#include "vt_os.h"

namespace {

// Capacity of each fake queue in bytes. The send test relies on it: 400 bytes exceed it outright,
// and after 20 are queued, 312 - 20 = 292 remain free.
constexpr std::uint16_t kQueueSize = 312;

// One fake driver port. The two arrays back the send and receive queues, state is what get_state
// reports, bind_answer is what a bind command gets back, and commands records every command in the
// order it arrived.
struct FakePort {
    std::uint8_t send_storage[kQueueSize];
    std::uint8_t receive_storage[kQueueSize];
    VtQueue send;
    VtQueue receive;
    std::uint32_t state;
    std::uint32_t bind_answer;
    std::vector<std::uint32_t> commands;
};

// P indexes this array without a check, so the fake driver may only be handed ports 0 to 3.
FakePort g_ports[4];

FakePort& P(std::uint8_t port) {
    return g_ports[port];
}

// Every entry forwards to the generic queue operation on the port's own queue. Bytes a channel
// sends land in send, and bytes put into receive are what the channel reads. get_info ignores the
// port.
constexpr VtDeviceDriver kFakeDriver = {
    .get_free_send_buffer_size =
        [](std::uint8_t port) { return VT_IDEVDRV_GetFreeSendBufferSize(&P(port).send); },
    .get_used_send_buffer_size =
        [](std::uint8_t port) { return VT_IDEVDRV_GetUsedSendBufferSize(&P(port).send); },
    .send_char = [](std::uint8_t port, std::uint8_t c) { VT_IDEVDRV_SendChar(&P(port).send, c); },
    .send_string = [](std::uint8_t port,
                      const char* text) { VT_IDEVDRV_SendString(&P(port).send, text); },
    .send_buffer = [](std::uint8_t port, const std::uint8_t* bytes,
                      std::uint32_t count) { VT_IDEVDRV_SendBuffer(&P(port).send, bytes, count); },
    .get_rx_data_available =
        [](std::uint8_t port) { return VT_IDEVDRV_GetRxDataAvailable(&P(port).receive); },
    .receive_char = [](std::uint8_t port) { return VT_IDEVDRV_ReceiveChar(&P(port).receive); },
    .receive_buffer =
        [](std::uint8_t port, std::uint8_t* buffer, std::uint32_t count) {
            return VT_IDEVDRV_ReceiveBuffer(&P(port).receive, buffer, count);
        },
    .get_state = [](std::uint8_t port) { return P(port).state; },
    .command =
        [](std::uint8_t port, std::uint32_t command) {
            // Recorded first, so a bind whose answer is forced still shows up in the list the
            // connect test compares.
            P(port).commands.push_back(command);
            // A bind is answered from bind_answer rather than the generic command, so a test can
            // make binding fail; setting it to 0 turns a connect into
            // VT_DEVICE_ERROR_NOT_CONNECTED.
            if (command == VT_IDEVDRV_COMMAND_BIND) {
                return P(port).bind_answer;
            }
            // Every other command goes to the generic handler with the port's queues and current
            // state.
            return VT_IDEVDRV_Command(&P(port).send, &P(port).receive, P(port).state, command);
        },
    .get_info = [](std::uint8_t, VtDeviceInfo* info) { VT_IDEVDRV_GetInfo(info); },
};

// One delivered command line and the channel it came from, as handed to CollectLine.
struct Line {
    std::uint8_t channel;
    std::string text;
};
std::vector<Line> g_lines;

// Line callback for reader channels; it copies the text into a std::string at once, so the tests
// keep nothing that points into the caller's storage.
void CollectLine(std::uint8_t channel, const char* line) {
    g_lines.push_back({channel, line});
}

class VtDevice : public ::testing::Test {
  protected:
    // Resets the OS and device modules before Initialize, so each test starts with a newly created
    // device task and an empty channel table. The tests that loop over cases call it again
    // themselves, so it must also rebuild all fake port state: empty queues, connected ports and
    // binds answered as done.
    void SetUp() override {
        VT_OS_ResetForTest_i();
        VT_DEVICE_ResetForTest_i();
        VT_DEVICE_Initialize();
        for (FakePort& port : g_ports) {
            VT_QUEUE_Initialize(&port.send, port.send_storage, kQueueSize, 1, 0, 0);
            VT_QUEUE_Initialize(&port.receive, port.receive_storage, kQueueSize, 1, 0, 0);
            port.state = VT_IDEVDRV_STATE_CONNECTED;
            port.bind_answer = VT_IDEVDRV_COMMAND_DONE;
            port.commands.clear();
        }
        g_lines.clear();
    }

    // A command-line channel on port 0 with the receive kind given.
    static std::uint8_t Reader(std::uint32_t receive_kind) {
        // 0xFF lies outside the channels 0 to 2 that connects hand out, so a connect that never
        // writes the channel stays visible.
        std::uint8_t channel = 0xFF;
        // Id 1 and flags 0 on port 0, with CollectLine as the callback; the send kind is fixed at
        // CR LF and only the receive kind varies.
        EXPECT_EQ(VT_DEVICE_ConnectChannel(&channel, 1, 0, &kFakeDriver, 0, CollectLine,
                                           receive_kind, VT_DEVICE_EOL_CR_LF),
                  VT_DEVICE_OK);
        return channel;
    }
    static void Type(std::uint8_t port, const std::string& text) {
        // Puts the bytes straight into the port's receive queue, as if the device had received
        // them; a full queue fails the ASSERT, which ends only this helper.
        for (char c : text) {
            const auto byte = static_cast<std::uint8_t>(c);
            ASSERT_TRUE(VT_QUEUE_Put(&P(port).receive, &byte));
        }
    }
    // Runs reader passes until one finds nothing to do (at most limit passes).
    static void RunReader(int limit = 400) {
        // The loop always runs the full limit, so the tests count on the task working through all
        // typed input within 400 passes; the longest input typed is 132 characters.
        for (int pass = 0; pass < limit; ++pass) {
            VT_DEVICE_Task(0);
        }
    }
    // Drops the channel so results compare directly against a list of expected strings.
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Line& line : g_lines) {
            texts.push_back(line.text);
        }
        return texts;
    }
};

// One reader case: a label for the trace, the receive end-of-line kind, the raw bytes typed and
// the lines expected, in order.
struct ReaderCase {
    const char* what;
    std::uint32_t receive_kind;
    std::string input;
    std::vector<std::string> lines;
};

// Worked by hand from the reader's rules: blanks are skipped while the line is empty, the skipped
// end-of-line character is dropped, trailing blanks go when the final one ends the line.
const ReaderCase kReaderCases[] = {
    {"CR LF", VT_DEVICE_EOL_CR_LF, "  help  \r\n", {"help"}},
    {"no end of line", VT_DEVICE_EOL_NONE, "  help  \r\n", {"h", "e", "l", "p", "\r", "\n"}},
    {"CR", VT_DEVICE_EOL_CR, "ab c \rd\r", {"ab c", "d"}},
    {"LF keeps CR", VT_DEVICE_EOL_LF, "x\r\n", {"x\r"}},
    {"empty lines", VT_DEVICE_EOL_CR_LF, "\r\n  \r\nz\r\n", {"", "", "z"}},
    {"zero characters are skipped while no drop character is set",
     VT_DEVICE_EOL_LF,
     std::string("a\0b\n", 4),
     {"ab"}},
};

// Each case runs on a fresh setup with one reader channel on port 0. The typed bytes must come out
// as exactly the listed lines, in order, on that channel.
TEST_F(VtDevice, ReaderAssemblesLinesByTheEndOfLineKind) {
    for (const ReaderCase& c : kReaderCases) {
        SCOPED_TRACE(c.what);
        // The fixture ran SetUp only once for the whole test, so each case resets the modules,
        // queues and collected lines itself.
        SetUp();
        const std::uint8_t channel = Reader(c.receive_kind);
        Type(0, c.input);
        RunReader();
        EXPECT_EQ(Texts(), c.lines);
        for (const Line& line : g_lines) {
            EXPECT_EQ(line.channel, channel);
        }
    }
}

TEST_F(VtDevice, OverLongLineKeepsOnlyWhatFollowsTheCharacterThatEmptiedIt) {
    Reader(VT_DEVICE_EOL_CR_LF);
    std::string input;
    // i % 26 starts at 1, so character 1 is 'B', character 25 is 'Z' and character 26 is 'A'.
    for (int i = 1; i <= 130; ++i) {
        input += static_cast<char>('A' + i % 26);
    }
    // CR LF ends the line, so whatever survived the overflow is delivered.
    Type(0, input + "\r\n");
    RunReader();
    // Characters 1-119 fill the line, the 120th empties it and is lost, 121-130 remain.
    EXPECT_EQ(Texts(), std::vector<std::string>{input.substr(120)});
}

TEST_F(VtDevice, DropCharactersAreSkippedAndAZeroEndsThePass) {
    const std::uint8_t channel = Reader(VT_DEVICE_EOL_LF);
    ASSERT_EQ(VT_DEVICE_SetDropCharacters(channel, '#', '\t'), VT_DEVICE_OK);
    Type(0, std::string("a#\tb\0c\n", 7));
    VT_DEVICE_Task(0);  // stops at the zero
    EXPECT_TRUE(g_lines.empty());
    // Seven bytes were typed; a, #, tab, b and the zero were taken, leaving c and the line feed.
    EXPECT_EQ(VT_QUEUE_Level(&P(0).receive), 2u);
    RunReader();
    // The zero is not kept and both drop characters are left out, so the line is just a, b and c.
    EXPECT_EQ(Texts(), std::vector<std::string>{"abc"});
}

TEST_F(VtDevice, CompleteLineWaitsWhileSuspendedOrWhileTheSendQueueIsBusy) {
    const std::uint8_t channel = Reader(VT_DEVICE_EOL_CR_LF);
    ASSERT_EQ(VT_DEVICE_SuspendChannel(channel), VT_DEVICE_OK);
    // Ten bytes, two complete lines of five each.
    Type(0, "one\r\ntwo\r\n");
    RunReader();
    EXPECT_TRUE(g_lines.empty());
    EXPECT_EQ(VT_QUEUE_Level(&P(0).receive), 5u);  // the reader stops at a held line
    ASSERT_EQ(VT_DEVICE_ResumeChannel(channel), VT_DEVICE_OK);
    const std::uint8_t five[5] = {};
    // Five bytes put into the send queue make the port look busy.
    VT_IDEVDRV_SendBuffer(&P(0).send, five, 5);
    RunReader();
    EXPECT_TRUE(g_lines.empty());  // 5 bytes queued to send: more than 4
    // Taking one byte back out leaves four queued, which lets both held lines through.
    VT_IDEVDRV_ReceiveChar(&P(0).send);
    RunReader();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(VtDevice, DisconnectedDriverEmptiesTheLine) {
    const std::uint8_t channel = Reader(VT_DEVICE_EOL_CR_LF);
    // An unfinished line with nothing to end it yet.
    Type(0, "abc");
    RunReader();
    // Any state other than connected; the reader's passes during it empty the line, so abc never
    // reaches the result.
    P(0).state = 1;
    RunReader();
    P(0).state = VT_IDEVDRV_STATE_CONNECTED;
    Type(0, "d\r\n");
    RunReader();
    EXPECT_EQ(Texts(), std::vector<std::string>{"d"});
    Type(0, "xy");
    RunReader();
    // Clearing returns how many characters it threw away, here x and y.
    EXPECT_EQ(VT_DEVICE_ClearCmdInputBuffer(channel), 2u);
    Type(0, "\r\n");
    RunReader();
    // CR LF right after the clear ends an empty line.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"d", ""}));
}

TEST_F(VtDevice, IdlePassDelaysTheTaskByOneTick) {
    // SetUp's Initialize created the device task, so it sits at the head of the OS task queue.
    VtOsTask* task = VT_OS_GetTaskQueue();
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "VT_Device");
    EXPECT_EQ(task->priority, VT_DEVICE_TASK_PRIORITY);
    VT_DEVICE_Initialize();  // the task is created once only
    EXPECT_EQ(task->next, nullptr);

    Reader(VT_DEVICE_EOL_CR_LF);
    Type(0, "  ");  // blanks on an empty line: skipped, no activity
    VT_DEVICE_Task(0);
    // A pass with no activity puts the task to sleep for exactly one tick.
    EXPECT_EQ(VT_OS_GetTaskState(task), VT_OS_STATE_DELAYED);
    EXPECT_EQ(task->delay, 1u);
    // Made ready again by hand, so the next pass's effect can be seen.
    VT_OS_TaskResume(task);
    // A printable character added to the line counts as activity, so this pass does not delay the
    // task.
    Type(0, "a");
    VT_DEVICE_Task(0);
    EXPECT_EQ(VT_OS_GetTaskState(task), VT_OS_STATE_READY);
}

TEST_F(VtDevice, ConnectReleasesOlderBindingsAndTakesTheFirstFreeChannel) {
    std::uint8_t first = 0xFF;
    // Id 0x1 on port 0, then id 0x2 on port 1; each takes the lowest free channel.
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&first, 0x1, 0, &kFakeDriver, 0, nullptr, 0, 0),
              VT_DEVICE_OK);
    std::uint8_t second = 0xFF;
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&second, 0x2, 0, &kFakeDriver, 1, nullptr, 0, 0),
              VT_DEVICE_OK);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The same driver and port again: channel 0 is released (commands 2 and 1) and taken again.
    std::uint8_t again = 0xFF;
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&again, 0x4, 7, &kFakeDriver, 0, CollectLine,
                                       VT_DEVICE_EOL_CR, VT_DEVICE_EOL_LF),
              VT_DEVICE_OK);
    EXPECT_EQ(again, 0);
    // Port 0 saw, in order, the first connection's command, the two commands of the release and
    // the new connection's command.
    EXPECT_EQ(P(0).commands, (std::vector<std::uint32_t>{0, 2, 1, 0}));
    // The same id with the same flags releases too.
    std::uint8_t same_id = 0xFF;
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&same_id, 0x2, 0, &kFakeDriver, 0, nullptr, 0, 0),
              VT_DEVICE_OK);
    EXPECT_EQ(same_id, 0);  // channel 0 (same port) and channel 1 (same id) were released

    // Channel 0 now holds id 0x2, and nothing holds 0x4, so its lookup gives -1.
    EXPECT_EQ(VT_DEVICE_GetConnection(0x2), 0);
    EXPECT_EQ(VT_DEVICE_GetConnection(0x4), -1);
    EXPECT_EQ(VT_DEVICE_GetNumOfChannels(0x2), 1u);
    EXPECT_EQ(VT_DEVICE_GetNumOfChannels(0x5), 0u);
    std::uint32_t receive_kind = 9;
    std::uint32_t send_kind = 9;
    // The end-of-line kinds come from this last connect, which passed 0 for both, not from the CR
    // and LF of the connect before it.
    ASSERT_EQ(VT_DEVICE_GetEOLInfo(0, &receive_kind, &send_kind), VT_DEVICE_OK);
    EXPECT_EQ(receive_kind, VT_DEVICE_EOL_NONE);
    EXPECT_EQ(send_kind, VT_DEVICE_EOL_NONE);

    // A bind answered with 0 is refused, and so are a driver lacking get_info and no driver at
    // all. None of these refusals keeps a channel, since the next two connects still find channels
    // 1 and 2 free.
    P(1).bind_answer = 0;
    std::uint8_t refused = 0xFF;
    EXPECT_EQ(VT_DEVICE_ConnectChannel(&refused, 0x8, 0, &kFakeDriver, 1, nullptr, 0, 0),
              VT_DEVICE_ERROR_NOT_CONNECTED);
    P(1).bind_answer = VT_IDEVDRV_COMMAND_DONE;
    VtDeviceDriver incomplete = kFakeDriver;
    incomplete.get_info = nullptr;
    EXPECT_EQ(VT_DEVICE_ConnectChannel(&refused, 0x8, 0, &incomplete, 1, nullptr, 0, 0),
              VT_DEVICE_ERROR_NOT_CONNECTED);
    EXPECT_EQ(VT_DEVICE_ConnectChannel(&refused, 0x8, 0, nullptr, 1, nullptr, 0, 0),
              VT_DEVICE_ERROR_NOT_CONNECTED);

    // A null channel pointer is accepted. These two connects fill channels 1 and 2, so with
    // channel 0 still held the third one finds no free channel.
    ASSERT_EQ(VT_DEVICE_ConnectChannel(nullptr, 0x10, 0, &kFakeDriver, 1, nullptr, 0, 0),
              VT_DEVICE_OK);
    ASSERT_EQ(VT_DEVICE_ConnectChannel(nullptr, 0x20, 1, &kFakeDriver, 2, nullptr, 0, 0),
              VT_DEVICE_OK);
    EXPECT_EQ(VT_DEVICE_ConnectChannel(nullptr, 0x40, 2, &kFakeDriver, 3, nullptr, 0, 0),
              VT_DEVICE_ERROR_NO_CHANNEL);

    // 3 lies outside the three channels, so it is a channel error rather than not connected.
    EXPECT_EQ(VT_DEVICE_DisconnectChannel(3), VT_DEVICE_ERROR_CHANNEL);
    ASSERT_EQ(VT_DEVICE_DisconnectChannel(1), VT_DEVICE_OK);
    // A second disconnect of the same channel reports it as no longer connected.
    EXPECT_EQ(VT_DEVICE_DisconnectChannel(1), VT_DEVICE_ERROR_NOT_CONNECTED);
}

TEST_F(VtDevice, EndOfLineKindsAreStoredAndSent) {
    // Kinds 0 to 3 plus one unknown kind, each on a fresh setup.
    for (std::uint32_t kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        SetUp();
        std::uint8_t channel = 0;
        ASSERT_EQ(VT_DEVICE_ConnectChannel(&channel, 1, 0, &kFakeDriver, 0, nullptr, kind, kind),
                  VT_DEVICE_OK);
        std::uint32_t receive_kind = 9;
        std::uint32_t send_kind = 9;
        ASSERT_EQ(VT_DEVICE_GetEOLInfo(channel, &receive_kind, &send_kind), VT_DEVICE_OK);
        // Kind 4 is unknown: it stores nothing, which reads back as kind 0.
        EXPECT_EQ(receive_kind, kind % 4);
        EXPECT_EQ(send_kind, kind % 4);
        ASSERT_EQ(VT_DEVICE_SendEndOfLine(channel), VT_DEVICE_OK);
        // What each kind puts into the send queue; the unknown kind sends nothing, like kind 0.
        const char* expected[] = {"", "\r", "\n", "\r\n", ""};
        std::uint8_t sent[4] = {};
        // Reads up to four bytes back out of the send queue; the count shows nothing beyond the
        // expected end of line was sent.
        const std::uint32_t count = VT_IDEVDRV_ReceiveBuffer(&P(0).send, sent, sizeof sent);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(sent), count), expected[kind]);
    }
}

TEST_F(VtDevice, SendChecksTheSpaceBeforeHandingBytesOver) {
    std::uint8_t channel = 0;
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&channel, 1, 0, &kFakeDriver, 0, nullptr, 0, 0),
              VT_DEVICE_OK);
    std::vector<std::uint8_t> bytes(400, 0x5A);
    // 400 exceeds the 312-byte queue, so it fails as too large even on an empty queue.
    EXPECT_EQ(VT_DEVICE_Send(channel, bytes.data(), 400), VT_DEVICE_ERROR_TOO_LARGE);
    ASSERT_EQ(VT_DEVICE_Send(channel, bytes.data(), 20), VT_DEVICE_OK);
    // 300 would fit an empty queue but only 292 bytes are free, so this is the no-space error and
    // nothing is queued, as the used count of 20 shows.
    EXPECT_EQ(VT_DEVICE_Send(channel, bytes.data(), 300), VT_DEVICE_ERROR_NO_SPACE);
    EXPECT_EQ(VT_DEVICE_GetUsedSendBufferSpace(channel), 20);
    EXPECT_EQ(VT_DEVICE_GetFreeSendBufferSpace(channel), 292);
    ASSERT_EQ(VT_DEVICE_SendString(channel, "ok"), VT_DEVICE_OK);
    ASSERT_EQ(VT_DEVICE_SendChar(channel, '!'), VT_DEVICE_OK);
    // 20 + 2 for "ok" + 1 for '!' gives 23, so the string's terminator is not sent.
    EXPECT_EQ(VT_DEVICE_GetUsedSendBufferSpace(channel), 23);

    EXPECT_EQ(VT_DEVICE_Send(3, bytes.data(), 1), VT_DEVICE_ERROR_CHANNEL);
    // A null data pointer or string gets the same code as a bad channel number.
    EXPECT_EQ(VT_DEVICE_Send(channel, nullptr, 1), VT_DEVICE_ERROR_CHANNEL);
    EXPECT_EQ(VT_DEVICE_SendString(channel, nullptr), VT_DEVICE_ERROR_CHANNEL);
    // Channel 2 is in range but was never connected.
    EXPECT_EQ(VT_DEVICE_Send(2, bytes.data(), 1), VT_DEVICE_ERROR_NOT_CONNECTED);
    // Any state but connected makes sends fail and IsPhysicalDriverConnected return false.
    P(0).state = 1;
    EXPECT_EQ(VT_DEVICE_Send(channel, bytes.data(), 1), VT_DEVICE_ERROR_NOT_CONNECTED);
    EXPECT_FALSE(VT_DEVICE_IsPhysicalDriverConnected(channel));
    // Space queries answer -1 for a channel that is not connected.
    EXPECT_EQ(VT_DEVICE_GetFreeSendBufferSpace(2), -1);
}

TEST_F(VtDevice, ReceiveIsRefusedInCommandLineModeAndWhileDisconnected) {
    const std::uint8_t reader = Reader(VT_DEVICE_EOL_CR_LF);
    std::uint8_t plain = 0;
    ASSERT_EQ(VT_DEVICE_ConnectChannel(&plain, 2, 0, &kFakeDriver, 1, nullptr, 0, 0), VT_DEVICE_OK);
    std::uint8_t buffer[8] = {};
    // The command-line channel refuses direct receive.
    EXPECT_EQ(VT_DEVICE_Receive(reader, buffer, sizeof buffer), VT_DEVICE_RECEIVE_LINE_MODE);
    Type(1, "abc");
    // Receive returns how many bytes it copied: two as asked, then the one left although six would
    // fit.
    EXPECT_EQ(VT_DEVICE_Receive(plain, buffer, 2), 2);
    EXPECT_EQ(VT_DEVICE_Receive(plain, buffer + 2, sizeof buffer - 2), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
    // A null buffer gets the not-connected code, as does channel 2, which holds no connection.
    EXPECT_EQ(VT_DEVICE_Receive(plain, nullptr, 1), VT_DEVICE_RECEIVE_NOT_CONNECTED);
    EXPECT_EQ(VT_DEVICE_Receive(2, buffer, 1), VT_DEVICE_RECEIVE_NOT_CONNECTED);
    // State 0, like state 1 in the other tests, is not the connected state.
    P(1).state = 0;
    EXPECT_EQ(VT_DEVICE_Receive(plain, buffer, 1), VT_DEVICE_RECEIVE_NOT_CONNECTED);

    std::uint32_t id = 0;
    std::uint8_t flags = 9;
    const VtDeviceDriver* driver = nullptr;
    std::uint8_t port = 9;
    // The id, flags, driver and port read back exactly as the connect passed them.
    ASSERT_EQ(VT_DEVICE_GetChannelInfo(plain, &id, &flags), VT_DEVICE_OK);
    ASSERT_EQ(VT_DEVICE_GetDeviceInfo(plain, &driver, &port), VT_DEVICE_OK);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(driver, &kFakeDriver);
    EXPECT_EQ(port, 1);
    EXPECT_EQ(VT_DEVICE_GetChannelInfo(3, &id, &flags), VT_DEVICE_ERROR_CHANNEL);
}

}  // namespace
