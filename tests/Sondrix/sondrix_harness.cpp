/*
 * Loads a private copy of the Sondrix library, binds its exports and plays the main board against
 * it over a simulated byte link. The constructor copies and opens the library. Start configures
 * the board and creates the link thread, which feeds queued request bytes to set_byte and calls
 * time_out on a tick. Answer bytes come back through Collect into one process-wide Collector, and
 * WaitFrame sleeps on its condition variable until a whole frame is there. Request, Exchange and
 * Answered build, send and check single frames, and Sync and Transact build on them, sharing the
 * sequence_ counter that Request passes to APP_LINK_BuildFrame and Answered compares against.
 */
#include "sondrix_harness.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "time_scale.h"

namespace sondrix_test {

namespace {

using Clock = std::chrono::steady_clock;

// Answer bytes from the library's worker.
struct Collector {
    // Guards bytes, which Collect fills on the library's worker while the test thread clears and
    // reads them.
    std::mutex mutex;
    // Notified after every byte, so a waiter rechecks whether a whole frame has arrived.
    std::condition_variable arrived;
    Bytes bytes;
};

// Collect receives only the byte and has no way to reach a harness, so every harness in the
// process shares this one buffer.
Collector& TheCollector() {
    static Collector collector;
    return collector;
}

// Keeps only the low eight bits of the int and always returns 0.
int Collect(int byte) {
    Collector& collector = TheCollector();
    {
        const std::lock_guard lock(collector.mutex);
        collector.bytes.push_back(static_cast<std::uint8_t>(byte));
    }
    // Notified after the lock is released, so a woken waiter does not block straight away on the
    // mutex.
    collector.arrived.notify_all();
    return 0;
}

// Length of the whole frame at the start of bytes, or 0 while it is not complete.
std::size_t WholeFrame(const Bytes& bytes) {
    // With fewer than 7 bytes the length field at indices 5 and 6 has not arrived yet.
    if (bytes.size() < 7) {
        return 0;
    }
    // Big-endian payload length plus 11 bytes of framing: for example bytes[5] = 0x00 and bytes[6]
    // = 0x04 give a 15-byte frame.
    const std::size_t length = (static_cast<std::size_t>(bytes[5]) << 8 | bytes[6]) + 11;
    // Bytes beyond the frame are allowed; WaitFrame copies only this prefix.
    return bytes.size() >= length ? length : 0;
}

// Returns false and leaves slot null when the library has no symbol of that name.
template <typename Fn>
bool Bind(const plat::DynamicLibrary& library, const char* name, Fn& slot) {
    slot = reinterpret_cast<Fn>(library.Symbol(name));
    return slot != nullptr;
}

}  // namespace

// Two distinct function addresses that both forward to the same collector.
int CollectA(int byte) {
    return Collect(byte);
}
int CollectB(int byte) {
    return Collect(byte);
}
// Accepts every edit-control report and answers 0.
std::uint8_t IgnoreEditCtrl(std::uint32_t, std::uint32_t, std::uint32_t, float, std::uint32_t) {
    return 0;
}

// The host's link thread: bytes out one a millisecond, a timer tick every 10 ms. Ticks never
// catch up after a stall, so a stalled thread cannot complete a frame between two of its bytes.
struct BoardHarness::LinkThread {
    // thread is the last member, so api, mutex, pending, stop and fast are all initialised before
    // Run starts reading them.
    explicit LinkThread(const Exports& api) : api(api), thread([this] { Run(); }) {}
    // Run checks stop once per loop and sleeps 1 ms each time, so the join returns within about a
    // millisecond plus one pass.
    ~LinkThread() {
        stop.store(true);
        thread.join();
    }

    // Appends under the lock while Run drains from the front, so frames queued back to back keep
    // their byte order.
    void Queue(const Bytes& frame) {
        const std::lock_guard lock(mutex);
        pending.insert(pending.end(), frame.begin(), frame.end());
    }

    void Run() {
        auto next_tick = Clock::now();
        while (!stop.load()) {
            // Read once per pass, so the drain and the tick interval of a pass follow the same
            // mode.
            const bool fast_mode = fast.load();
            {
                const std::lock_guard lock(mutex);
                // set_byte runs while the lock is held, so a concurrent Queue waits until the byte
                // has been handed over.
                while (!pending.empty()) {
                    api.set_byte(pending.front());
                    pending.pop_front();
                    // In normal mode only one byte is fed per pass, and the 1 ms sleep below
                    // spaces the bytes.
                    if (!fast_mode) {
                        break;
                    }
                }
            }
            const auto now = Clock::now();
            // next_tick starts at the thread's start time, so the first pass ticks at once.
            if (now >= next_tick) {
                api.time_out();
                // Measured from now rather than from the missed deadline: after a 50 ms stall
                // exactly one tick fires, and the next one comes 10 ms later.
                next_tick = now + std::chrono::milliseconds(fast_mode ? 1 : 10);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Refers to the owning harness's api_, which Unload keeps valid by deleting the thread before
    // closing the library.
    const Exports& api;
    std::mutex mutex;
    std::deque<std::uint8_t> pending;
    std::atomic<bool> stop{false};
    std::atomic<bool> fast{false};
    std::thread thread;
};

// The folder name is a random number under the system temp directory, so harnesses that exist at
// the same time use different folders.
BoardHarness::BoardHarness()
    : folder_(std::filesystem::temp_directory_path() /
              ("sondrix_" + std::to_string(std::random_device()()))) {
    // Errors from these two calls are not acted on; a folder that was not created makes the copy
    // below fail and report it.
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    // Each harness opens its own file, so two harnesses in one process get separate code and
    // state, as CopiesFromTwoPathsKeepSeparateState checks.
    const std::filesystem::path copy = folder_ / "libSondrix.so";
    if (!std::filesystem::copy_file(SONDRIX_LIBRARY_FILE, copy, error)) {
        error_ = "cannot copy the library: " + error.message();
        return;
    }
    if (!library_.Open(copy.c_str())) {
        error_ = library_.Error();
        return;
    }
    // The && chain stops at the first missing export, leaving the later slots null, and the error
    // does not say which export was missing.
    loaded_ =
        Bind(library_, "Slave_Start_Handle", api_.start) &&
        Bind(library_, "Slave_SetByte", api_.set_byte) &&
        Bind(library_, "Slave_GetByte", api_.get_byte) &&
        Bind(library_, "Slave_TimeOut", api_.time_out) &&
        Bind(library_, "Slave_SetCallBack_MainBoard_RevData_QDXBoard", api_.set_receive) &&
        Bind(library_, "Slave_SetCallBack_MainBoard_SetEditCtrl_QDXBoard", api_.set_edit_ctrl) &&
        Bind(library_, "Slave_SetCallBack_ComSendDataSensor", api_.com_send) &&
        Bind(library_, "SetEEPROMBinFilePath", api_.set_folder) &&
        Bind(library_, "SetDLLFilePath", api_.set_library_path) &&
        Bind(library_, "SetSFXFlag", api_.set_sfx_flag) &&
        Bind(library_, "Slave_ConnectSensor", api_.connect_sensor) &&
        Bind(library_, "Slave_SetInputSrcData", api_.set_input) &&
        Bind(library_, "Slave_TransRS485", api_.trans_rs485);
    if (!loaded_) {
        error_ = "an export is missing";
    }
}

// Stops the link thread and closes the library before deleting the folder that holds the library
// file and the image.
BoardHarness::~BoardHarness() {
    Unload();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool BoardHarness::Start(std::uint8_t board_number) {
    if (!loaded_) {
        return false;
    }
    board_number_ = board_number;
    // A fresh start begins at sequence 0 and addresses the board that board_number selects.
    address_ = APP_LINK_BoardAddress(board_number);
    sequence_ = 0;
    // Passed with a trailing separator; the board's image file (SLAVE1.bin in the tests) appears
    // in this folder.
    const std::string folder = folder_.string() + "/";
    api_.set_folder(folder.c_str());
    api_.set_sfx_flag(0);
    api_.set_receive(CollectA);
    api_.set_edit_ctrl(IgnoreEditCtrl);
    // Given the address of a member, which lives as long as the harness; a null handle means the
    // board did not start.
    if (api_.start(&board_number_) == nullptr) {
        return false;
    }
    // A repeated Start keeps the existing link thread.
    if (link_ == nullptr) {
        link_ = new LinkThread(api_);
    }
    return true;
}

void BoardHarness::SetFast(bool fast) {
    // Does nothing before Start.
    if (link_ != nullptr) {
        link_->fast.store(fast);
    }
}

Bytes BoardHarness::Exchange(const Bytes& frame, std::chrono::milliseconds limit) {
    // Clears before queueing, so a late answer to an earlier frame cannot be taken for this one;
    // without a link thread the result is empty.
    ClearCollected();
    if (link_ == nullptr) {
        return {};
    }
    link_->Queue(frame);
    return WaitFrame(limit);
}

void BoardHarness::ClearCollected() {
    Collector& collector = TheCollector();
    const std::lock_guard lock(collector.mutex);
    collector.bytes.clear();
}

Bytes BoardHarness::WaitFrame(std::chrono::milliseconds limit) {
    Collector& collector = TheCollector();
    // The predicate covers spurious wakeups and a frame that is already complete; the limit goes
    // through test_support::Scaled.
    std::unique_lock lock(collector.mutex);
    const bool complete = collector.arrived.wait_for(
        lock, test_support::Scaled(limit), [&] { return WholeFrame(collector.bytes) != 0; });
    if (!complete) {
        return {};
    }
    // Copies only the first whole frame and leaves the collected bytes in place.
    return Bytes(
        collector.bytes.begin(),
        collector.bytes.begin() + static_cast<std::ptrdiff_t>(WholeFrame(collector.bytes)));
}

Bytes BoardHarness::Request(LinkFrameType type, const Bytes& payload) {
    // Built in a maximum-size buffer, then shrunk to the length the builder reports.
    Bytes frame(LINK_FRAME_MAX_SIZE);
    std::uint16_t length = 0;
    std::uint16_t offset = 0;
    LinkDeviceFlags flags = 0;
    APP_LINK_BuildFrame(APP_LINK_AddressWord(address_, LINK_ADDRESS_MAIN, 1), &length, frame.data(),
                        frame.size(), static_cast<std::uint16_t>(payload.size()), &offset,
                        payload.data(), &sequence_, &flags, type);
    frame.resize(length);
    return frame;
}

std::optional<LinkFrame> BoardHarness::Answered(const Bytes& frame, Bytes& storage) {
    // Decodes from the caller's storage rather than from the temporary argument, and callers keep
    // that storage for the whole exchange.
    storage = frame;
    LinkFrame decoded{};
    // Accepts only an answer frame from this board to the main address carrying the sequence just
    // sent; a failed decode returns 0 and also gives nullopt.
    if (APP_LINK_DecodeFrame(storage.data(), storage.size(), &decoded) == 0 ||
        decoded.destination != LINK_ADDRESS_MAIN || decoded.source != address_ ||
        decoded.request != 0 || decoded.sequence != sequence_) {
        return std::nullopt;
    }
    return decoded;
}

bool BoardHarness::Sync() {
    Bytes storage;
    const auto answer = Answered(Exchange(Request(LINK_FRAME_SYNC, {})), storage);
    // The acknowledgement must be a final sync frame with no payload.
    return answer && answer->type == LINK_FRAME_SYNC && answer->last == 1 &&
           answer->payload.empty();
}

std::optional<Answer> BoardHarness::Transact(std::uint8_t device_class, std::uint16_t command,
                                             const Bytes& data, int* busy_answers) {
    if (busy_answers != nullptr) {
        *busy_answers = 0;
    }
    // Payload header is class, command high byte, command low byte, 0: command 404 (0x0194) in
    // class 0 gives {0, 0x01, 0x94, 0}.
    Bytes payload = {device_class, static_cast<std::uint8_t>(command >> 8),
                     static_cast<std::uint8_t>(command), 0};
    payload.insert(payload.end(), data.begin(), data.end());
    Bytes storage;
    // Stays nullopt when no matching answer came within the exchange limit; the loop is skipped
    // and the result is nullopt.
    auto frame = Answered(Exchange(Request(LINK_FRAME_DATA, payload)), storage);
    // A guard against a board that never finishes, not a speed figure: the worker answers busy
    // until its next 20 ms step, and a loaded machine may hold its thread off for a second or more.
    const auto deadline = Clock::now() + test_support::Scaled(std::chrono::milliseconds(10000));
    Bytes message;
    while (frame) {
        // A poll answer means the board is busy, so the harness polls again, up to the deadline.
        if (frame->type == LINK_FRAME_POLL) {
            if (busy_answers != nullptr) {
                ++*busy_answers;
            }
            if (Clock::now() > deadline) {
                return std::nullopt;
            }
            frame = Answered(Exchange(Request(LINK_FRAME_POLL, {})), storage);
            continue;
        }
        // Any type other than poll or data ends the conversation without an answer.
        if (frame->type != LINK_FRAME_DATA) {
            return std::nullopt;
        }
        // Segments are joined in arrival order until one is marked last.
        message.insert(message.end(), frame->payload.begin(), frame->payload.end());
        if (frame->last == 1) {
            break;
        }
        frame = Answered(Exchange(Request(LINK_FRAME_NEXT, {})), storage);
    }
    // The joined message must echo class and command: {0, 0x01, 0x94, 0, 1} gives status 0 and
    // data {1}.
    if (!frame || message.size() < 4 || message[0] != device_class ||
        message[1] != static_cast<std::uint8_t>(command >> 8) ||
        message[2] != static_cast<std::uint8_t>(command)) {
        return std::nullopt;
    }
    return Answer{.status = message[3], .data = Bytes(message.begin() + 4, message.end())};
}

bool BoardHarness::Unload() {
    // The thread goes first so no byte or tick enters the library while it is being closed;
    // deleting a null link_ is harmless.
    delete link_;
    link_ = nullptr;
    // The destructor calls Unload after any explicit call, and this returns false then.
    if (!library_.IsOpen()) {
        return false;
    }
    return library_.Close();
}

std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    std::error_code error;
    // Each task directory holds one thread's comm file; if the directory cannot be listed the loop
    // does not run and the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // Entries whose comm file cannot be read are skipped.
        if (std::getline(comm, name)) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace sondrix_test
