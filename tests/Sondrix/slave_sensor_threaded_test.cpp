// Host threads against the worker: pushes, connections and disconnections of the one-wire sensor
// while the worker's page jobs read its image, analog pushes while 101 reads the inputs, and RS485
// pushes while command 300 and the serial path copy replies. A page is always pushed whole, so any
// answer whose bytes differ was torn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "slave_sensor_fixture.h"
#include "time_scale.h"

namespace {

using sondrix_test::Bytes;

bool Uniform(const Bytes& bytes, std::size_t first, std::size_t count) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                       bytes.begin() + static_cast<std::ptrdiff_t>(first + count),
                       [&](std::uint8_t b) { return b == bytes[first]; });
}

class SlaveSensorThreadedTest : public sondrix_test::SensorBoardTest {};

TEST_F(SlaveSensorThreadedTest, PagesStayWholeWhileTheHostPushesAndReconnects) {
    std::string text;
    for (int i = 0; i < 1024; ++i) {
        text += "00 ";
    }
    const std::string path = WriteFile("PH_Selvane3_1.txt", text);
    ASSERT_EQ(SLAVE_INPUT_Connect(*data_, 2, 1, path.c_str(), 1, false, nullptr), 1);
    ASSERT_EQ(SLAVE_INPUT_Connect(*data_, 1, 1, "", 1, false, nullptr), 1);
    SLAVE_ANALOG_SetValues(data_->analog, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});

    std::atomic<bool> done{false};
    std::atomic<unsigned> pushes{0};
    std::thread host([&] {
        std::array<float, 12> block{};
        Bytes page(32);
        for (unsigned i = 1; !done.load(); ++i) {
            std::fill(page.begin(), page.end(), static_cast<std::uint8_t>(i));
            SLAVE_INPUT_Push(*data_, 2, 14, nullptr, page.data(), 0);
            block[0] = block[2] = static_cast<float>(i);  // A0 and A1 move together
            SLAVE_INPUT_Push(*data_, 1, 253, block.data(), nullptr, 0);
            if (i % 16 == 0) {
                SLAVE_INPUT_Connect(*data_, 2, 0, nullptr, 1, false, nullptr);
                SLAVE_INPUT_Connect(*data_, 2, 1, path.c_str(), 1, false, nullptr);
            }
            pushes.store(i);
        }
    });
    int torn = 0;
    int pages = 0;
    // Until the host has pushed and reconnected many times while the worker ran, bounded in time.
    const auto deadline =
        std::chrono::steady_clock::now() + test_support::Scaled(std::chrono::seconds(2));
    while (pushes.load() < 300 && std::chrono::steady_clock::now() < deadline) {
        const auto page = Command(2, 202, {0, 16});
        ++pages;
        if (page.data.size() != 35 || !Uniform(page.data, 3, 32)) {
            ++torn;
        }
        const auto values = Command(1, 101, {0, 0, 0, 0});
        if (values.data.size() != 32 ||
            !std::equal(values.data.begin() + 1, values.data.begin() + 5,
                        values.data.begin() + 11)) {
            ++torn;
        }
    }
    done.store(true);
    host.join();
    EXPECT_EQ(torn, 0) << "of " << pages;
    EXPECT_GE(pushes.load(), 100u);
}

TEST_F(SlaveSensorThreadedTest, RepliesStayWholeWhileTheHostPushes) {
    // G100 with 36 data bytes; request and reply checks are never verified by the board.
    Bytes reply = {0x01, 0x03, 0x00, 0x2B, 'g', '1', '0', '0'};
    reply.resize(reply.size() + 36 + 1, 0);
    reply.push_back(0xC1);
    reply.push_back(0xC2);
    std::string text = "%G100%047%\r\n";
    for (const std::uint8_t b : reply) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", b);
        text += digits;
    }
    const std::string path = WriteFile("TDL_1CH_1.txt", text);
    ASSERT_EQ(SLAVE_INPUT_Connect(*data_, 3, 1, path.c_str(), 1, false, nullptr), 1);
    const Bytes request = {0x03, 0x01, 0x00, 0x06, 'G', '1', '0', '0', 0xD1, 0xD2};

    // The eight pushed values are equal, so every float of an untorn reply is the same.
    const auto whole = [](const std::uint8_t* data) {
        for (const std::size_t at : {4u, 8u, 12u, 20u, 24u, 28u, 32u}) {
            if (!std::equal(data, data + 4, data + at)) {
                return false;
            }
        }
        return true;
    };
    std::atomic<bool> done{false};
    std::atomic<unsigned> pushes{0};
    std::atomic<int> serial_torn{0};
    std::thread host([&] {
        std::array<float, 8> values{};
        std::array<std::uint8_t, 256> buffer{};
        for (unsigned i = 1; !done.load(); ++i) {
            values.fill(static_cast<float>(i));
            SLAVE_INPUT_Push(*data_, 3, 21, values.data(), nullptr, 0);
            std::copy(request.begin(), request.end(), buffer.begin());
            auto length = static_cast<std::uint16_t>(request.size());
            if (SLAVE_RS_Trans(data_->rs485, 0, &length, buffer.data()) != 1 ||
                length != reply.size() || !whole(buffer.data() + 8)) {
                serial_torn.fetch_add(1);
            }
            pushes.store(i);
        }
    });
    int torn = 0;
    int replies = 0;
    Bytes data(2 + request.size());
    data[1] = static_cast<std::uint8_t>(request.size());
    std::copy(request.begin(), request.end(), data.begin() + 2);
    const auto deadline =
        std::chrono::steady_clock::now() + test_support::Scaled(std::chrono::seconds(2));
    while (pushes.load() < 300 && std::chrono::steady_clock::now() < deadline) {
        const auto answer = Command(3, 300, data);
        ++replies;
        if (answer.data.size() != 3 + reply.size() || answer.data[0] != 0 ||
            !whole(answer.data.data() + 3 + 8)) {
            ++torn;
        }
    }
    done.store(true);
    host.join();
    EXPECT_EQ(torn, 0) << "of " << replies;
    EXPECT_EQ(serial_torn.load(), 0);
    EXPECT_GE(pushes.load(), 100u);
}

}  // namespace
