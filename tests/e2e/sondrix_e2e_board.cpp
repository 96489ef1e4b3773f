#include "sondrix_e2e_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>

#include "app_link.h"
#include "app_link_frame.h"
#include "time_scale.h"

namespace e2e {

namespace {

constexpr std::uint8_t kOneWire = 2;  // the library's device class of the one-wire port
constexpr std::uint8_t kSensorPage = 1;
constexpr int kPhInputType = 0;
constexpr int kWideSelector = 1;  // 64 bytes at image byte 2048: pages 64 and 65
constexpr std::size_t kLiveFirst = 64 * 32;
constexpr std::size_t kLiveEnd = 66 * 32;
constexpr std::uint16_t kMsgWritePage = 201;
constexpr std::size_t kPageAt = 5;  // {header, count, page, 32 bytes}
constexpr int kLibraryTicks = 3;    // ticks without a byte before the library takes a frame
constexpr char kImageName[] = "PH_E2e_1.txt";
// The sensor's reply text beside its image ("_cmd" before the name's last six characters): block
// 208 (the installation data, read as a command response tagged by code and length) as ten 0xFF
// bytes, no installation data, as on the scripted board.
constexpr char kReplyName[] = "PH_E2e_cmd_1.txt";
constexpr char kReplyText[] = "%D00A%010%\r\nFFFFFFFFFFFFFFFFFFFF\r\n";

std::atomic<SondrixE2eBoard*> g_board{nullptr};

void Nothing() {}

}  // namespace

SondrixE2eBoard::SondrixE2eBoard()
    : carrier_(APP_LINK_GetPortRecord(0),
               SimLinkTimerHooks{.arm_send =
                                     [] {
                                         if (SondrixE2eBoard* board = g_board.load()) {
                                             board->send_armed_ = true;
                                         }
                                     },
                                 .cancel_send = Nothing,
                                 .arm_time_base = Nothing}) {
    if (!harness_.Loaded()) {
        error_ = harness_.Error();
        return;
    }
    const sondrix_test::Exports& api = harness_.Api();
    const std::string folder = harness_.Folder().string() + "/";
    api.set_folder(folder.c_str());
    api.set_sfx_flag(0);
    api.set_edit_ctrl(sondrix_test::IgnoreEditCtrl);
    g_board.store(this);
    api.set_receive(Receive);
    if (api.start(&board_number_) == nullptr) {
        error_ = "the board did not start";
        return;
    }
    carrier_.SetSink(SimLinkByteSink{.set_byte = api.set_byte, .time_out = api.time_out});
    const LinkTransmitTable transmit{.send_buffer = Transmit};
    APP_LINK_SetTransmit(&transmit);
    started_ = true;
}

SondrixE2eBoard::~SondrixE2eBoard() {
    if (started_) {
        APP_LINK_SetTransmit(nullptr);
    }
    harness_.Unload();
    carrier_.SetSink(SimLinkByteSink{});
    g_board.store(nullptr);
}

void SondrixE2eBoard::Transmit(std::uint16_t length, const std::uint8_t* frame) {
    SondrixE2eBoard* board = g_board.load();
    if (board == nullptr) {
        return;
    }
    board->NoteRequestFrame(frame, length);
    {
        const std::lock_guard lock(board->lock_);
        board->answer_.clear();
    }
    board->carrier_.Send(length, frame);
}

int SondrixE2eBoard::Receive(int byte) {
    SondrixE2eBoard* board = g_board.load();
    if (board == nullptr) {
        return 0;
    }
    // The carrier first: once the answer is whole here it is whole in the receive record.
    const int result = board->carrier_.OnReceiveByte(byte);
    {
        const std::lock_guard lock(board->lock_);
        board->answer_.push_back(static_cast<std::uint8_t>(byte));
    }
    board->arrived_.notify_all();
    return result;
}

void SondrixE2eBoard::Step() {
    if (!send_armed_) {
        carrier_.OnTimeout();
        return;
    }
    send_armed_ = false;
    carrier_.SendNextBytes();
    for (int tick = 0; tick < kLibraryTicks; ++tick) {
        carrier_.OnTimeout();
    }
    Bytes answer;
    LinkFrame frame{};
    {
        std::unique_lock lock(lock_);
        const bool whole = arrived_.wait_for(
            lock, test_support::Scaled(std::chrono::milliseconds(2000)),
            [&] { return APP_LINK_DecodeFrame(answer_.data(), answer_.size(), &frame) != 0; });
        if (!whole) {
            return;  // no answer: the master's own time-out and repeat
        }
        answer = answer_;
    }
    LinkPortRecord* port = APP_LINK_GetPortRecord(0);
    for (int tick = 0;
         tick < SIMLINK_RECEIVE_TICKS &&
         (port->receive_state.load(std::memory_order_acquire) & LINK_RECEIVE_READY) == 0;
         ++tick) {
        carrier_.OnTimeout();
    }
    APP_LINK_DecodeFrame(answer.data(), answer.size(), &frame);
    if (frame.type == LINK_FRAME_POLL) {
        job_outstanding_ = true;
        return;
    }
    job_outstanding_ = false;
    if (frame.type == LINK_FRAME_DATA && live_page_written_) {
        live_page_written_ = false;
        push_pending_ = true;
    }
    if (push_pending_) {
        PushLivePages();
    }
}

void SondrixE2eBoard::NoteRequestFrame(const std::uint8_t* bytes, std::size_t length) {
    LinkFrame frame{};
    if (APP_LINK_DecodeFrame(bytes, length, &frame) == 0) {
        return;
    }
    if (frame.type == LINK_FRAME_SYNC) {
        message_.clear();
        return;
    }
    if (frame.type != LINK_FRAME_DATA) {
        return;
    }
    message_.insert(message_.end(), frame.payload.begin(), frame.payload.end());
    if (frame.last == 0) {
        return;
    }
    if (message_.size() > kPageAt && (message_[1] << 8 | message_[2]) == kMsgWritePage &&
        message_[kPageAt] * std::size_t{32} >= kLiveFirst &&
        message_[kPageAt] * std::size_t{32} < kLiveEnd) {
        live_page_written_ = true;
    }
    requests_.push_back(std::move(message_));
    message_.clear();
}

std::filesystem::path SondrixE2eBoard::ImagePath() const {
    return harness_.Folder() / kImageName;
}

void SondrixE2eBoard::ApplyLive(Image& image) const {
    for (const auto& [at, bytes] : live_) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    for (const auto& [at, mask] : processed_) {
        image[at] = static_cast<std::uint8_t>(image[at] & ~mask);
    }
}

void SondrixE2eBoard::SetImage(const Image& image) {
    Image shown = image;
    ApplyLive(shown);
    {
        std::ofstream file(ImagePath(), std::ios::binary | std::ios::trunc);
        char digits[4];
        for (const std::uint8_t byte : shown) {
            std::snprintf(digits, sizeof digits, "%02x ", byte);
            file << digits;
        }
    }
    std::ofstream(harness_.Folder() / kReplyName, std::ios::binary | std::ios::trunc) << kReplyText;
    if (started_) {
        EXPECT_EQ(harness_.Api().connect_sensor(kOneWire, 1, ImagePath().c_str(), kSensorPage), 1);
    }
}

std::uint8_t SondrixE2eBoard::Unplug() {
    return harness_.Api().connect_sensor(kOneWire, 0, ImagePath().c_str(), kSensorPage);
}

std::uint8_t SondrixE2eBoard::Plug() {
    return harness_.Api().connect_sensor(kOneWire, 1, ImagePath().c_str(), kSensorPage);
}

SondrixE2eBoard::Image SondrixE2eBoard::GetImage() const {
    Image image{};
    std::ifstream file(ImagePath(), std::ios::binary);
    std::size_t k = 0;
    std::string token;
    while (k < image.size() && file >> token) {
        image[k++] = static_cast<std::uint8_t>(std::stoul(token, nullptr, 16));
    }
    return image;
}

void SondrixE2eBoard::SetLiveBytes(std::size_t at, Bytes bytes) {
    if (at < kLiveFirst || at + bytes.size() > kLiveEnd) {
        ADD_FAILURE() << "live bytes at " << at << " lie outside pages 64 and 65";
        return;
    }
    live_[at] = std::move(bytes);
    PushLivePages();
}

void SondrixE2eBoard::SetProcessedBits(std::size_t at, std::uint8_t mask) {
    if (mask == 0) {
        processed_.erase(at);
    } else if (at >= kLiveFirst && at < kLiveEnd) {
        processed_[at] = mask;
    } else {
        ADD_FAILURE() << "processed bits at " << at << " lie outside pages 64 and 65";
    }
}

std::vector<SondrixE2eBoard::Bytes> SondrixE2eBoard::Requests() const {
    return requests_;
}

// Pages 64 and 65 as the library holds them, with the live bytes over them and the processed
// flags clear, through the input-data entry (which saves the image). Deferred while a job of the
// library may still write them.
void SondrixE2eBoard::PushLivePages() {
    if (!started_ || job_outstanding_) {
        push_pending_ = true;
        return;
    }
    push_pending_ = false;
    // Without live bytes or processed flags of the scenario's own there is nothing to lay over
    // the library's pages, and the image file here need not be the sensor that is plugged in
    // (the sensor pages connect theirs from its own text): pushing it would clobber the plugged
    // sensor's live rows.
    if (live_.empty() && processed_.empty()) {
        return;
    }
    Image image = GetImage();
    ApplyLive(image);
    harness_.Api().set_input(kOneWire, kPhInputType, nullptr, image.data() + kLiveFirst,
                             kWideSelector);
}

}  // namespace e2e
