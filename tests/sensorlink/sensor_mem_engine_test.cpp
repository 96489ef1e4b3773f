// A memory-page pH sensor in a started application, against the scripted board 0x11 (board type
// 1: key 1 the memory-page position on port 2): the channel finds the sensor, identifies it
// through the detect and page-read jobs, runs its start-up steps and then reads its calibration
// page every second. The sensor's pages come from an image built through the memory map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_link.h"
#include "app_main_test_support.h"
#include "app_queue.h"
#include "scripted_board.h"
#include "sensor_image.h"
#include "sensor_link.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_msg.h"

namespace {

using Bytes = test_support::ScriptedBoard::Bytes;
using test_support::ScriptedBoard;

constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kMemoryKey = 1;
constexpr std::uint8_t kMemoryPort = 2;
constexpr std::uint32_t kPassLimit = 6000;  // 60 s of firmware time
constexpr float kCalValue = 42.0f;          // calibration data row 0: sensor item 24

std::array<std::uint8_t, SENSOR_IMAGE_BYTES> g_image{};

// The board: the memory-page position answers from g_image (a write stores the page), an analog
// input reads open, everything else answers with zeros of its reply length.
Bytes Answer(const Bytes& request) {
    if (request.size() < 4) {
        return {};
    }
    Bytes reply(request.begin(), request.begin() + 4);
    reply[3] = 0;
    const auto id = static_cast<std::uint16_t>(request[1] << 8 | request[2]);
    if (request[0] == kMemoryPort) {
        switch (id) {
            case LINK_MSG_MEM_DETECT:
                reply.insert(reply.end(), {0, 0x28, 1, 2, 3, 4, 5, 6, 7});
                return reply;
            case LINK_MSG_MEM_READ_PAGE: {
                const std::uint8_t page = request.size() > 5 ? request[5] : 0;
                reply.insert(reply.end(), {0, 1, page});
                reply.insert(reply.end(), g_image.begin() + page * SENSOR_MEM_PAGE_SIZE,
                             g_image.begin() + (page + 1) * SENSOR_MEM_PAGE_SIZE);
                return reply;
            }
            case LINK_MSG_MEM_WRITE_PAGE: {
                const std::uint8_t page = request.size() > 5 ? request[5] : 0;
                if (request.size() >= 6 + SENSOR_MEM_PAGE_SIZE) {
                    std::copy(request.begin() + 6, request.begin() + 6 + SENSOR_MEM_PAGE_SIZE,
                              g_image.begin() + page * SENSOR_MEM_PAGE_SIZE);
                }
                reply.insert(reply.end(), {0, 1, page});
                return reply;
            }
            case LINK_MSG_MEM_READ_BLOCK:  // no installation data on the board
                reply.insert(reply.end(), {0, 208, 10});
                reply.insert(reply.end(), 10, 0xFF);
                return reply;
            default:
                break;
        }
    }
    if (id == LINK_MSG_ANALOG_READ) {
        reply.push_back(0);
        for (const int index : {0, 5, 1, 4, 2, 3}) {
            const float value = index == 1 ? 500000.0f : 0.0f;  // an open input
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            for (int shift = 24; shift >= 0; shift -= 8) {
                reply.push_back(static_cast<std::uint8_t>(bits >> shift));
            }
            reply.push_back(0);
        }
        reply.push_back(0);
        return reply;
    }
    const LinkMessageLength* lengths = SENSOR_MSG_FindLength(id);
    reply.resize(4 + (lengths != nullptr ? lengths->reply_length : 0), 0);
    return reply;
}

class SensorMemEngine : public app_main_test::StartUpFolder {
  protected:
    void SetUp() override {
        StartUpFolder::SetUp();
        g_image.fill(0);
        Put(SensorMapIdentity[0], 1);  // class 1: pH
        Put(SensorMapIdentity[2], 4242);
        ASSERT_EQ(SENSOR_IMAGE_PutText(g_image.data(), g_image.size(), SensorMapIdentity[1],
                                       "PHX-4000-12A"),
                  1);
        ASSERT_EQ(
            SENSOR_IMAGE_PutFloat(g_image.data(), g_image.size(), SensorMapPhCalData[0], kCalValue),
            1);
        SENSOR_LINK_RegisterServices();
        board_.SetResponder(Answer);
    }
    void TearDown() override {
        APP_CHANNEL_SetStartupDone(0);
        APP_LINK_SetBuilders(nullptr);
        APP_LINK_SetCodecs(nullptr);
        StartUpFolder::TearDown();
    }
    static void Put(const SensorFieldDescriptor& row, std::uint64_t value) {
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(g_image.data(), g_image.size(), row, value), 1);
    }
    // One 10 ms step; the prompt screen's stand-in takes the prompts.
    void Pass() {
        ScriptedBoard::Pass();
        AppEvent note{};
        while (APP_QUEUE_Take(&GuiNotifyQueue, &note) == 1) {
            if (note.code != APP_CHANNEL_PROMPT_CLOSE) {
                prompts_.push_back(note.code - APP_CHANNEL_PROMPT_FIRST);
                APP_CHANNEL_SetPromptShown(static_cast<std::uint8_t>(note.argument2), 1);
                APP_CHANNEL_ClearPromptPosted(static_cast<std::uint8_t>(note.argument2));
            }
        }
    }
    template <typename Done>
    void PassUntil(Done done) {
        for (std::uint32_t pass = 0; pass < kPassLimit && !done(); ++pass) {
            Pass();
        }
        ASSERT_TRUE(done());
    }
    // The memory-page messages (id, argument byte) the position received, in order.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> MemoryMessages() const {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> messages;
        for (const Bytes& request : board_.Requests()) {
            if (request.size() >= 4 && request[0] == kMemoryPort) {
                messages.emplace_back(static_cast<std::uint16_t>(request[1] << 8 | request[2]),
                                      request.size() > 5 ? request[5] : 0);
            }
        }
        return messages;
    }

    ScriptedBoard board_;
    std::vector<std::uint32_t> prompts_;
};

// The channel configured for the pH sensor it knew (same model and serial number) finds it at the
// memory-page position, identifies it, starts it without asking and then reads page 16 each
// second; the calibration value reaches its item.
TEST_F(SensorMemEngine, AKnownMemoryPagePhSensorIsIdentifiedStartedAndRead) {
    APP_MAIN_InitApplication();
    ASSERT_NE(APP_CONFDATA_GetStartState(), 0);
    ChannelConfig config{};
    ASSERT_EQ(APP_CHANNEL_GetConfig(kChannel, &config), 1);
    config.sensor_mode = 1;
    config.sensor_type_digital = 0;
    ASSERT_EQ(APP_CHANNEL_SetConfig(kChannel, config), 1);
    char model[17] = "PHX-4000-12A";
    char serial[16] = "0004242";
    ASSERT_EQ(APP_CONFDATA_SetParam(394, kChannel, model, sizeof model), 1);
    ASSERT_EQ(APP_CONFDATA_SetParam(393, kChannel, serial, sizeof serial), 1);
    ScriptedBoard::Passes(2);
    ASSERT_EQ(APP_BOARD_GetConnected(0), 1u);
    APP_CHANNEL_SetStartupDone(1);
    APP_CHANNEL_ResetAll();

    PassUntil([] { return CHANNEL_STATE[kChannel] == CHANNEL_STATE_RUNNING; });
    const SensorRecord& sensor = *APP_CHANNEL_GetPositionRecord(kMemoryKey);
    EXPECT_EQ(sensor.sensor_type, 0);
    EXPECT_STREQ(sensor.model, "PHX-4000-12A");
    EXPECT_STREQ(sensor.serial, "0004242");
    EXPECT_EQ(std::count(prompts_.begin(), prompts_.end(), 8u), 0) << "no sensor check asked";

    const auto messages = MemoryMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().first, LINK_MSG_MEM_DETECT);
    for (std::uint8_t page = 0; page < 16; ++page) {
        EXPECT_NE(std::find(messages.begin(), messages.end(),
                            std::pair<std::uint16_t, std::uint8_t>{LINK_MSG_MEM_READ_PAGE, page}),
                  messages.end())
            << "identity page " << int{page};
    }

    // Running: page 16 is read again and again, and the calibration value is loaded.
    const auto page16_reads = [this] {
        const auto all = MemoryMessages();
        return std::count(all.begin(), all.end(),
                          std::pair<std::uint16_t, std::uint8_t>{LINK_MSG_MEM_READ_PAGE, 16});
    };
    const auto before = page16_reads();
    PassUntil([&] { return page16_reads() >= before + 3; });
    float value = 0.0f;
    APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 24), kChannel, &value,
                 sizeof value);
    EXPECT_FLOAT_EQ(value, kCalValue);
    EXPECT_EQ(CHANNEL_STATE[kChannel], CHANNEL_STATE_RUNNING);
}

}  // namespace
