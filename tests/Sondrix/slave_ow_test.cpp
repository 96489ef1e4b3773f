// The one-wire sensor from files and from the host's texts: image texts parsed and saved back,
// commands 200-204 through their jobs, command responses, connecting and reconnecting, and the
// host's pushes into image and "C220" response. Known answers worked by hand from the image
// pattern (slave_sensor_fixture.h) and the texts written here.
#include "slave_ow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sensor_image.h"
#include "sensor_map.h"
#include "slave_sensor_fixture.h"
#include "slave_text.h"
#include "text_resources.h"

namespace {

using sondrix_test::Bytes;
using sondrix_test::PatternByte;
using sondrix_test::PatternImage;

constexpr std::uint8_t kOneWire = 2;
constexpr std::uint16_t kImageResource = 17166;   // PH_Selvane3_1.txt
constexpr std::uint16_t kOwnCmdResource = 17168;  // PH_Selvane3_cmd_1.txt
constexpr std::uint16_t kCommonCmdResource = 17154;
constexpr std::uint16_t kOtherImageResource = 17174;  // PH_Vexon1927i_1.txt

// Responses "3C05" (8 bytes), "D00A" and "C220".
const std::string kCmdText =
    "%3C05%008%\r\n1112131415161718\r\n%D00A%010%\r\n00010203040506070809\r\n"
    "%C220%032%\r\n" +
    std::string(64, 'e') + "\r\n";
const std::string kCommonCmdText = "%D00A%010%\r\nA0A1A2A3A4A5A6A7A8A9\r\n";

Bytes PatternBytes(std::size_t first, std::size_t count) {
    Bytes bytes;
    for (std::size_t n = first; n < first + count; ++n) {
        bytes.push_back(PatternByte(n));
    }
    return bytes;
}

Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class SlaveOneWireTest : public sondrix_test::SensorBoardTest {
  protected:
    ~SlaveOneWireTest() override { sondrix_test::ClearTextResources(); }

    std::uint8_t Connect(const std::string& name, bool from_host = false) {
        return SLAVE_INPUT_Connect(*data_, kOneWire, 1, name.c_str(), 1, from_host, nullptr);
    }
    std::uint8_t Disconnect() {
        return SLAVE_INPUT_Connect(*data_, kOneWire, 0, nullptr, 1, false, nullptr);
    }
    std::size_t ResponseCount() {
        std::size_t count = 0;
        for (const char* tag : {"3C05", "D00A", "C220"}) {
            SlaveCmdResponse record;
            count += SLAVE_OW_ReadResponse(data_->onewire, tag, &record) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(SlaveOneWireTest, ImageTextIsParsedAndSavedBackWhole) {
    const std::string path = WriteFile("PH_Selvane3_1.txt", "01  FF\r\n7e\r\n");
    ASSERT_EQ(Connect(path), 1);
    EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), (Bytes{0x01, 0xFF, 0x7E}));

    // The old text is longer than the new one: a save that kept its tail would leave "\n" behind.
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 1, Bytes{0xFF}), 1);
    EXPECT_EQ(ReadFile(path), "01 ff 7e ");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(SLAVE_OW_WriteMemory(data_->onewire, SLAVE_OW_IMAGE_SIZE - 1, Bytes{1, 2}), 0)
        << "beyond the image";
}

TEST_F(SlaveOneWireTest, AFailedSaveIsReportedAsAFailedPageWrite) {
    std::filesystem::create_directory(folder_ / "gone");
    const std::string path = WriteFile("gone/PH_Selvane3_1.txt", PatternImage(64));
    ASSERT_EQ(Connect(path), 1);
    std::filesystem::remove_all(folder_ / "gone");
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 1}, Bytes(32, 1))).data, (Bytes{1, 1, 1}));
}

TEST_F(SlaveOneWireTest, PageCommandsReadAndWriteTheImage) {
    const std::string path = WriteFile("PH_Selvane3_1.txt", PatternImage(1024));
    ASSERT_EQ(Connect(path), 1);

    auto read = Command(kOneWire, 202, {0, 16});
    EXPECT_TRUE(read.busy);
    EXPECT_EQ(read.data, Concat({0, 1, 16}, PatternBytes(512, 32)));

    Bytes page(32);
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<std::uint8_t>(0xC0 + i);
    }
    const auto write = Command(kOneWire, 201, Concat({0, 3}, page));
    EXPECT_TRUE(write.busy);
    EXPECT_EQ(write.data, (Bytes{0, 1, 3}));
    EXPECT_EQ(Command(kOneWire, 202, {0, 3}).data, Concat({0, 1, 3}, page));
    // Saved: the text read back holds the page.
    std::array<std::uint8_t, 1024> saved{};
    ASSERT_EQ(SLAVE_TEXT_ReadImage(ReadFile(path), saved), 1024u);
    EXPECT_EQ(Bytes(saved.begin() + 96, saved.begin() + 128), page);
    EXPECT_EQ(Bytes(saved.begin() + 128, saved.begin() + 160), PatternBytes(128, 32));
}

// A page past the end of the text's image is kept: the image grows to it (zeros between), so the
// page reads back after a reconnect, from a file and from a host text alike.
TEST_F(SlaveOneWireTest, APageWrittenPastTheTextsEndSurvivesAReconnect) {
    sondrix_test::SetTextResource(kImageResource, PatternImage(64));
    const std::string path = WriteFile("PH_Selvane3_1.txt", PatternImage(64));
    const Bytes page(32, 0x5A);
    for (const bool from_host : {false, true}) {
        SCOPED_TRACE(from_host);
        const std::string name = from_host ? "PH_Selvane3_1.txt" : path;
        ASSERT_EQ(Connect(name, from_host), 1);
        EXPECT_EQ(Command(kOneWire, 201, Concat({0, 10}, page)).data, (Bytes{0, 1, 10}));
        ASSERT_EQ(Disconnect(), 1);
        ASSERT_EQ(Connect(name, from_host), 1);
        EXPECT_EQ(Command(kOneWire, 202, {0, 10}).data, Concat({0, 1, 10}, page));
        EXPECT_EQ(Command(kOneWire, 202, {0, 5}).data, Concat({0, 1, 5}, Bytes(32, 0)));
        EXPECT_EQ(Command(kOneWire, 202, {0, 1}).data, Concat({0, 1, 1}, PatternBytes(32, 32)));
        EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire).size(), 11u * 32);
    }
    // The last page is the end of the sensor's memory.
    EXPECT_EQ(SLAVE_OW_WriteMemory(data_->onewire, SLAVE_OW_MEMORY_SIZE - 32, page), 1);
    EXPECT_EQ(SLAVE_OW_WriteMemory(data_->onewire, SLAVE_OW_MEMORY_SIZE - 31, page), 0);
}

// An extended pH sensor takes a calibration written into it at once: after the transmitter's
// write of page 64 (command 201) bit 0x10 ("still writing") of byte 30 reads clear, the other
// bits and bytes as written. Other pages, and the host's own push of pages 64-65, keep the byte.
TEST_F(SlaveOneWireTest, WrittenCalibrationStateIsTakenAtOnce) {
    const std::string path = WriteFile("PHORP_QDX97_1.txt", PatternImage(2112));
    ASSERT_EQ(Connect(path), 1);
    Bytes page(32, 0x5A);
    page[30] = 0x33;
    const auto byte_at = [this](std::size_t at) { return SLAVE_OW_ImageCopy(data_->onewire)[at]; };
    struct Case {
        std::uint8_t page;
        std::uint8_t byte30_after;
    };
    for (const Case c : {Case{64, 0x23}, Case{65, 0x33}, Case{34, 0x33}}) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(Command(kOneWire, 201, Concat({0, c.page}, page)).data, (Bytes{0, 1, c.page}));
        EXPECT_EQ(byte_at(c.page * 32u + 30), c.byte30_after);
        EXPECT_EQ(byte_at(c.page * 32u + 29), 0x5A);
        EXPECT_EQ(byte_at(c.page * 32u + 31), 0x5A);
    }
    // Already clear: unchanged.
    page[30] = 0x0F;
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 64}, page)).data, (Bytes{0, 1, 64}));
    EXPECT_EQ(byte_at(64 * 32 + 30), 0x0F);
    // The host's push of the live pages is the sensor's own memory, not a write to take.
    Bytes live(64, 0);
    live[30] = 0x33;
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live), 1);
    EXPECT_EQ(byte_at(64 * 32 + 30), 0x33);
}

// An extended pH sensor that the transmitter has calibrated computes its pH from its potential
// and temperature with the line of its newest calibration record (page 3, laid out as the
// transmitter's memory map writes it): E7 + S x (pH - 7), the slope scaled by the absolute
// temperature. From the record's write on, every write of page 64 (the host's pushes included)
// carries that pH in place of the pushed one. By hand, with S = -58.27 mV/pH:
// - one point in 7.00 at -18.1 mV and its generated point (5.00, 98.5 mV): S = -58.3, so
//   -18.07 mV at 25 degC is 7 + (-18.07 + 18.1) / -58.3 = 7.000;
// - two points (7.00, -3.5 mV) and (4.01, 170.73 mV): -18.07 mV is 7.250 at 25 degC and
//   7 + -14.57 / (-58.27 x 323.15 / 298.15) = 7.231 at 50 degC.
TEST_F(SlaveOneWireTest, ACalibratedExtendedPhSensorComputesItsPh) {
    struct Point {
        float ph;
        float mv;
    };
    struct Case {
        const char* name;
        Point first;
        Point second;
        float celsius;
        float ph;
    };
    const Case cases[] = {
        {"one point", {7.00F, -18.1F}, {5.00F, 98.5F}, 25.0F, 7.000F},
        {"two points", {7.00F, -3.5F}, {4.01F, 170.73F}, 25.0F, 7.250F},
        {"two points at 50 degC", {7.00F, -3.5F}, {4.01F, 170.73F}, 50.0F, 7.231F},
    };
    const auto calibration_page = [](const Point& first, const Point& second) {
        std::vector<std::uint8_t> image(SENSOR_IMAGE_BYTES, 0);
        const auto put = [&image](std::size_t k, float value) {
            const std::size_t header = SensorMapPhLogHeader.size();
            SENSOR_IMAGE_PutFloat(
                image.data(), image.size(),
                *SENSOR_MAP_FindRow(SensorMapPhLog, static_cast<std::uint8_t>(header + k)), value);
        };
        put(2, first.ph);
        put(3, first.mv);
        put(4, 25.0F);
        put(6, second.ph);
        put(7, second.mv);
        put(8, 25.0F);
        SENSOR_IMAGE_Seal(image.data(), image.size());
        return Bytes(image.begin() + 3 * 32, image.begin() + 4 * 32);
    };
    const auto live_pages = [](float mv, float ph, float celsius) {
        Bytes live(64, 0);
        std::memcpy(live.data(), &mv, 4);
        std::memcpy(live.data() + 8, &ph, 4);
        std::memcpy(live.data() + 16, &celsius, 4);
        return live;
    };
    const auto ph_reported = [this] {
        const Bytes image = SLAVE_OW_ImageCopy(data_->onewire);
        float ph = 0.0F;
        std::memcpy(&ph, image.data() + 64 * 32 + 8, 4);
        return ph;
    };
    const std::string path = WriteFile("PHORP_QDX97_1.txt", PatternImage(2112));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Connect(path), 1);
        ASSERT_EQ(
            SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_pages(-18.07F, 9.99F, c.celsius)),
            1);
        EXPECT_FLOAT_EQ(ph_reported(), 9.99F) << "before a calibration the pushed pH stands";
        EXPECT_EQ(Command(kOneWire, 201, Concat({0, 3}, calibration_page(c.first, c.second))).data,
                  (Bytes{0, 1, 3}));
        EXPECT_NEAR(ph_reported(), c.ph, 0.001F);
        // The host pushes its page again, with its own pH: the sensor's stands.
        ASSERT_EQ(
            SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_pages(-18.07F, 9.99F, c.celsius)),
            1);
        EXPECT_NEAR(ph_reported(), c.ph, 0.001F);
    }
    // The potential moves: the pH follows (two-point line at 25 degC: -3.5 mV is 7.00).
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_pages(-3.5F, 9.99F, 25.0F)), 1);
    EXPECT_NEAR(ph_reported(), 7.000F, 0.001F);
    // A new connection is a sensor not calibrated here.
    ASSERT_EQ(Connect(path), 1);
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_pages(-18.07F, 9.99F, 25.0F)), 1);
    EXPECT_FLOAT_EQ(ph_reported(), 9.99F);
}

// The user data written into an extended pH sensor (page 33, as a temperature calibration saves
// it) makes the sensor report what it measures plus the user temperature offset: at once for the
// last push, then for every push, and over the master's own write of page 64. The memory keeps
// the user data, so a re-plugged sensor (from its file or from a host text) still adds it; a
// sensor whose page 33 fails its check (the pattern image's) or is empty, or that lacks the live
// pages, reports the pushed temperature.
TEST_F(SlaveOneWireTest, UserDataOffsetsTheMeasuredTemperature) {
    const auto user_data_page = [](float offset) {
        std::vector<std::uint8_t> image(SENSOR_IMAGE_BYTES, 0);
        SENSOR_IMAGE_PutFloat(image.data(), image.size(), SensorMapPhUserData[4], offset);
        SENSOR_IMAGE_Seal(image.data(), image.size());
        return Bytes(image.begin() + 33 * 32, image.begin() + 34 * 32);
    };
    const auto live_page = [](float celsius) {
        Bytes live(64, 0);
        std::memcpy(live.data() + 16, &celsius, 4);
        return live;
    };
    const auto reported = [this] {
        const Bytes image = SLAVE_OW_ImageCopy(data_->onewire);
        float celsius = 0.0F;
        std::memcpy(&celsius, image.data() + 64 * 32 + 16, 4);
        return celsius;
    };
    const std::string path = WriteFile("PH_QDX97_1.txt", PatternImage(2112));
    ASSERT_EQ(Connect(path), 1);
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_page(25.0F)), 1);
    EXPECT_FLOAT_EQ(reported(), 25.0F) << "before the user data the pushed temperature stands";
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, user_data_page(5.0F))).data,
              (Bytes{0, 1, 33}));
    EXPECT_NEAR(reported(), 30.0F, 0.001F);
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_page(20.0F)), 1);
    EXPECT_NEAR(reported(), 25.0F, 0.001F) << "a new measurement with the offset";
    // The master writes page 64 from its copy (here a stale 20.0): the sensor's reading stands.
    const Bytes stale = live_page(20.0F);
    EXPECT_EQ(
        Command(kOneWire, 201, Concat({0, 64}, Bytes(stale.begin(), stale.begin() + 32))).data,
        (Bytes{0, 1, 64}));
    EXPECT_NEAR(reported(), 25.0F, 0.001F);
    // A negative offset, the next calibration's.
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, user_data_page(-1.5F))).data,
              (Bytes{0, 1, 33}));
    EXPECT_NEAR(reported(), 18.5F, 0.001F);
    // The saved memory holds the measured 20.0, not the report, on its live page.
    std::vector<std::uint8_t> saved(2112);
    ASSERT_EQ(SLAVE_TEXT_ReadImage(ReadFile(path), saved), 2112U);
    float saved_celsius = 0.0F;
    std::memcpy(&saved_celsius, saved.data() + 64 * 32 + 16, 4);
    EXPECT_FLOAT_EQ(saved_celsius, 20.0F);
    // Unplugged and plugged again: its memory holds -1.5 degC; it reports 20.0 - 1.5 at once and
    // 25.0 - 1.5 after the next push.
    ASSERT_EQ(Disconnect(), 1);
    ASSERT_EQ(Connect(path), 1);
    EXPECT_NEAR(reported(), 18.5F, 0.001F) << "the re-plugged sensor forgot its offset";
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_page(25.0F)), 1);
    EXPECT_NEAR(reported(), 23.5F, 0.001F) << "the re-plugged sensor forgot its offset";
    // The same for a host text's sensor, whose memory waits unplugged for its next plug.
    sondrix_test::SetTextResource(kImageResource, PatternImage(2112));
    ASSERT_EQ(Connect("PH_Selvane3_1.txt", true), 1);
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_page(25.0F)), 1);
    EXPECT_FLOAT_EQ(reported(), 25.0F) << "the host text's page 33 fails its check";
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, user_data_page(2.0F))).data,
              (Bytes{0, 1, 33}));
    ASSERT_EQ(Disconnect(), 1);
    ASSERT_EQ(Connect("PH_Selvane3_1.txt", true), 1);
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_page(25.0F)), 1);
    EXPECT_NEAR(reported(), 27.0F, 0.001F);
    // Written over with a page failing its check, or with an empty page (all zero, which passes
    // its check and would read -20.48 degC): no user data any more.
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, Bytes(32, 1))).data, (Bytes{0, 1, 33}));
    EXPECT_FLOAT_EQ(reported(), 25.0F);
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, user_data_page(2.0F))).data,
              (Bytes{0, 1, 33}));
    EXPECT_NEAR(reported(), 27.0F, 0.001F);
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, Bytes(32, 0))).data, (Bytes{0, 1, 33}));
    EXPECT_FLOAT_EQ(reported(), 25.0F) << "an empty user data page";
    // A plain pH sensor (its text ends before page 64) has no live temperature to offset.
    ASSERT_EQ(Connect(WriteFile("PH_PLAIN_1.txt", PatternImage(1027))), 1);
    EXPECT_EQ(Command(kOneWire, 201, Concat({0, 33}, user_data_page(5.0F))).data,
              (Bytes{0, 1, 33}));
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live_page(25.0F)), 1);
    EXPECT_FLOAT_EQ(reported(), 25.0F);
}

// What gives no line leaves the pushed pH: a record whose points share their pH, and a sensor
// without the live pages (a text that ends before page 64).
TEST_F(SlaveOneWireTest, WithoutALineThePushedPhStands) {
    struct Case {
        const char* name;
        std::size_t image_bytes;
        float second_ph;
    };
    for (const Case c : {Case{"one pH twice", 2112, 7.0F}, Case{"plain pH sensor", 1027, 4.01F}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Connect(WriteFile("PH_QDX97_1.txt", PatternImage(c.image_bytes))), 1);
        std::vector<std::uint8_t> image(SENSOR_IMAGE_BYTES, 0);
        const std::size_t header = SensorMapPhLogHeader.size();
        const auto put = [&](std::size_t k, float value) {
            SENSOR_IMAGE_PutFloat(
                image.data(), image.size(),
                *SENSOR_MAP_FindRow(SensorMapPhLog, static_cast<std::uint8_t>(header + k)), value);
        };
        put(2, 7.0F);
        put(3, -3.5F);
        put(4, 25.0F);
        put(6, c.second_ph);
        put(7, 170.73F);
        put(8, 25.0F);
        SENSOR_IMAGE_Seal(image.data(), image.size());
        EXPECT_EQ(
            Command(kOneWire, 201, Concat({0, 3}, Bytes(image.begin() + 96, image.begin() + 128)))
                .data,
            (Bytes{0, 1, 3}));
        Bytes live(64, 0);
        const float mv = -18.07F;
        const float ph = 9.99F;
        std::memcpy(live.data(), &mv, 4);
        std::memcpy(live.data() + 8, &ph, 4);
        ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 64 * 32, live), 1);
        float reported = 0.0F;
        std::memcpy(&reported, SLAVE_OW_ImageCopy(data_->onewire).data() + 64 * 32 + 8, 4);
        EXPECT_FLOAT_EQ(reported, 9.99F);
    }
}

TEST_F(SlaveOneWireTest, WithoutASensorCommandsFailWithZeroData) {
    const std::string path = WriteFile("PH_Selvane3_1.txt", PatternImage(1024));
    ASSERT_EQ(Connect(path), 1);
    EXPECT_EQ(Command(kOneWire, 200, {}).data, Concat({0}, Bytes(8, 0x7E)));
    // A full answer first, so that stale bytes would show.
    ASSERT_EQ(Command(kOneWire, 202, {0, 1}).data.size(), 35u);
    ASSERT_EQ(Disconnect(), 1);

    struct Case {
        std::uint16_t command;
        Bytes request;
        Bytes answer;
    };
    const Case kCases[] = {
        {200, {}, Concat({1}, Bytes(8, 0))},
        {202, {0, 1}, Concat({1, 1, 1}, Bytes(32, 0))},
        {201, Concat({0, 2}, Bytes(32, 9)), {1, 1, 2}},
        {203, {0x3C, 1, 7}, {1, 0x3C, 1}},
        {204, {0x3C, 5}, {1, 0x3C, 5, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        const auto result = Command(kOneWire, c.command, c.request);
        EXPECT_TRUE(result.busy);
        EXPECT_EQ(result.data, c.answer);
    }
    EXPECT_TRUE(SLAVE_OW_ImageCopy(data_->onewire).empty());
    EXPECT_EQ(SLAVE_OW_ConnectedName(data_->onewire), "");
}

TEST_F(SlaveOneWireTest, CommandsAnswerFromTheRecordedResponses) {
    WriteFile("PH_Selvane3_cmd_1.txt", kCmdText);
    ASSERT_EQ(Connect(WriteFile("PH_Selvane3_1.txt", PatternImage(64))), 1);
    struct Case {
        std::uint16_t command;
        Bytes request;
        bool busy;
        Bytes answer;
    };
    const Case kCases[] = {
        // The first 5 of the record's 8 bytes.
        {204, {0x3C, 5}, true, {0, 0x3C, 5, 0x11, 0x12, 0x13, 0x14, 0x15}},
        {204, {0xD0, 0x0A}, true, {0, 0xD0, 0x0A, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {204, {0x3C, 6}, true, {0, 0x3C, 6, 0, 0, 0, 0, 0, 0}},  // no record: zeros
        {203, {0x3C, 2, 0xAA, 0xBB}, true, {0, 0x3C, 2}},
        // Lengths the 64-byte response buffer cannot hold, or parameters missing: not run.
        {203, {0x3C, 3, 0xAA}, false, {1, 0x3C, 3}},
        {203, Concat({0x3C, 65}, Bytes(62, 1)), false, {1, 0x3C, 65}},
        {204, {0x3C, 65}, false, {1, 0x3C, 65}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(c.request));
        const auto result = Command(kOneWire, c.command, c.request);
        EXPECT_EQ(result.busy, c.busy);
        EXPECT_EQ(result.data, c.answer);
    }
}

TEST_F(SlaveOneWireTest, ResponsesComeFromTheOwnTextElseTheCommonOneElseNone) {
    struct NameCase {
        const char* image;
        const char* own;
    };
    const NameCase kNames[] = {
        {"PH_Selvane3_1.txt", "PH_Selvane3_cmd_1.txt"},
        {"C:\\x\\A_1.txt", "C:\\x\\A_cmd_1.txt"},
        {"_1.txt", "_cmd_1.txt"},
        {"1.txt", ""},  // shorter than six characters: the common text only
        {"", ""},
    };
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.image);
        EXPECT_EQ(SLAVE_OW_CmdFileName(c.image), c.own);
    }

    // Files are looked up relative to the working directory: run the connections from the folder.
    const sondrix_test::WorkingDirectory in_folder(folder_);
    WriteFile("A_1.txt", PatternImage(8));
    WriteFile("1.txt", PatternImage(8));
    WriteFile("A_cmd_1.txt", kCmdText);
    ASSERT_EQ(Connect("A_1.txt"), 1);
    EXPECT_EQ(ResponseCount(), 3u);
    ASSERT_EQ(Connect("1.txt"), 1);
    EXPECT_EQ(ResponseCount(), 0u) << "no common text yet";
    WriteFile("OneWire_Common_cmd.txt", kCommonCmdText);
    ASSERT_EQ(Connect("1.txt"), 1);
    SlaveCmdResponse record;
    ASSERT_TRUE(SLAVE_OW_ReadResponse(data_->onewire, "D00A", &record));
    EXPECT_EQ(record.bytes[0], 0xA0);
    EXPECT_EQ(ResponseCount(), 1u);
}

TEST_F(SlaveOneWireTest, ResponseTextsKeepTenRecordsOfAtMost64Bytes) {
    std::string text = "%BIG0%065%" + std::string(130, '1');  // skipped: more than a record holds
    for (int i = 0; i < 11; ++i) {
        char header[16];
        std::snprintf(header, sizeof(header), "%%R%03d%%001%%%02x", i, i);
        text += header;
    }
    WriteFile("PH_Selvane3_cmd_1.txt", text);
    ASSERT_EQ(Connect(WriteFile("PH_Selvane3_1.txt", "00")), 1);
    SlaveCmdResponse record;
    EXPECT_FALSE(SLAVE_OW_ReadResponse(data_->onewire, "BIG0", &record));
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        char tag[8];
        std::snprintf(tag, sizeof(tag), "R%03d", i);
        const bool kept = SLAVE_OW_ReadResponse(data_->onewire, tag, &record);
        EXPECT_EQ(kept, i < 10);
        if (kept) {
            EXPECT_EQ(record.count, 1);
            EXPECT_EQ(record.bytes[0], i);
        }
    }
}

TEST_F(SlaveOneWireTest, ANewConnectionReplacesEverythingOfThePreviousSensor) {
    WriteFile("PH_Selvane3_cmd_1.txt", kCmdText);
    ASSERT_EQ(Connect(WriteFile("PH_Selvane3_1.txt", PatternImage(1024))), 1);
    ASSERT_EQ(ResponseCount(), 3u);
    ASSERT_EQ(Connect(WriteFile("B_2.txt", "01 02 03")), 1);  // no own or common text
    EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), (Bytes{1, 2, 3}));
    EXPECT_EQ(ResponseCount(), 0u);
    EXPECT_EQ(Command(kOneWire, 202, {0, 0}).data, Concat({0, 1, 0, 1, 2, 3}, Bytes(29, 0)))
        << "bytes 3-31 of the previous sensor are gone";

    // Texts that cannot be used leave the connected sensor as it is.
    const std::string before = SLAVE_OW_ConnectedName(data_->onewire);
    const std::string long_text(SLAVE_IMAGE_TEXT_MAX + 1, ' ');
    const char* kRejected[] = {"", "missing_1.txt"};
    for (const char* name : kRejected) {
        EXPECT_EQ(Connect((folder_ / name).string()), 0) << name;
    }
    EXPECT_EQ(Connect(WriteFile("Long_1.txt", long_text)), 0);
    EXPECT_EQ(SLAVE_OW_ConnectedName(data_->onewire), before);
    EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), (Bytes{1, 2, 3}));
    EXPECT_EQ(Connect(WriteFile("Edge_1.txt", std::string(SLAVE_IMAGE_TEXT_MAX - 2, ' ') + "7")), 1)
        << "51,199 characters are accepted";
    EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), (Bytes{7}));
}

TEST_F(SlaveOneWireTest, HostTextsAreFoundByBaseNameAndNothingReachesTheDisk) {
    sondrix_test::SetTextResource(kImageResource, PatternImage(1024));
    sondrix_test::SetTextResource(kOwnCmdResource, kCmdText);
    sondrix_test::SetTextResource(kCommonCmdResource, kCommonCmdText);
    sondrix_test::SetTextResource(kOtherImageResource, "5 6 7");
    // A file of the same name in the folder must stay as it is.
    const std::string disk = WriteFile("PH_Selvane3_1.txt", "01 02");
    const auto files_before = FolderContents();

    const std::string kPaths[] = {"C:\\x\\PH_Selvane3_1.txt", "/x/PH_Selvane3_1.txt", disk};
    for (const std::string& path : kPaths) {
        SCOPED_TRACE(path);
        ASSERT_EQ(Connect(path, true), 1);
        EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), PatternBytes(0, 1024));
        EXPECT_EQ(ResponseCount(), 3u);
    }
    const std::string kMissing[] = {"ph_selvane3_1.txt", "/x/Nothing_1.txt", "ReadMe"};
    for (const std::string& path : kMissing) {
        EXPECT_EQ(Connect(path, true), 0) << path;
    }

    const Bytes page(32, 0x5A);
    ASSERT_EQ(Command(kOneWire, 201, Concat({0, 16}, page)).data, (Bytes{0, 1, 16}));
    EXPECT_EQ(Command(kOneWire, 202, {0, 16}).data, Concat({0, 1, 16}, page));
    EXPECT_EQ(FolderContents(), files_before);

    // Another image whose common text replaces the records of the first.
    ASSERT_EQ(Connect("PH_Vexon1927i_1.txt", true), 1);
    EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), (Bytes{5, 6, 7}));
    EXPECT_EQ(ResponseCount(), 1u);
    // A write into the host text's sensor: the host's text stays as it was, and the sensor carries
    // what was written when it is unplugged, replaced by another sensor and plugged in again.
    ASSERT_EQ(SLAVE_OW_WriteMemory(data_->onewire, 0, Bytes{0xAB}), 1);
    const Bytes written{0xAB, 6, 7};
    const std::function<std::uint8_t()> reconnects[] = {
        [&] { return Connect("PH_Vexon1927i_1.txt", true); },
        [&] { return Disconnect() & Connect("/y/PH_Vexon1927i_1.txt", true); },
        [&] { return Connect("PH_Selvane3_1.txt", true) & Connect("PH_Vexon1927i_1.txt", true); }};
    for (const auto& reconnect : reconnects) {
        ASSERT_EQ(reconnect(), 1);
        EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), written);
    }
    const std::span<const std::uint8_t> text = SLAVE_RES_LoadText("PH_Vexon1927i_1.txt");
    EXPECT_EQ(std::string(text.begin(), text.end()), "5 6 7");
    EXPECT_EQ(FolderContents(), files_before);
}

TEST_F(SlaveOneWireTest, PushesWriteTheImageAndTheC220Response) {
    WriteFile("PH_Selvane3_cmd_1.txt", kCmdText);
    const std::string path = WriteFile("PH_Selvane3_1.txt", PatternImage(2112));
    // A push before the connection changes nothing.
    Bytes values(100, 0);
    for (std::size_t i = 0; i < 22; ++i) {
        values[64 + i] = static_cast<std::uint8_t>(i + 1);
    }
    const Bytes image(64, 0x33);
    SLAVE_INPUT_Push(*data_, kOneWire, 0, values.data(), image.data(), 0);
    EXPECT_EQ(ReadFile(path), PatternImage(2112));
    ASSERT_EQ(Connect(path), 1);

    struct Case {
        int type;
        int selector;
        std::size_t at;
        std::size_t count;
    };
    const Case kCases[] = {{0, 0, 512, 32}, {0, 1, 2048, 64}, {14, 0, 512, 32}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.at);
        WriteFile("PH_Selvane3_1.txt", PatternImage(2112));
        ASSERT_EQ(Connect(path), 1);
        SLAVE_INPUT_Push(*data_, kOneWire, c.type, values.data(), image.data(), c.selector);
        Bytes expected = PatternBytes(0, 2112);
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(c.at), c.count, 0x33);
        EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), expected);
        std::array<std::uint8_t, 2112> saved{};
        EXPECT_EQ(SLAVE_TEXT_ReadImage(ReadFile(path), saved), 2112u);
        EXPECT_EQ(Bytes(saved.begin(), saved.end()), expected);
    }

    SlaveCmdResponse c220;
    ASSERT_TRUE(SLAVE_OW_ReadResponse(data_->onewire, "C220", &c220));
    EXPECT_EQ(c220.count, 32) << "type 14 left the response alone; type 0 wrote it";
    ASSERT_EQ(Connect(path), 1);
    SLAVE_INPUT_Push(*data_, kOneWire, 0, values.data(), image.data(), 0);
    ASSERT_TRUE(SLAVE_OW_ReadResponse(data_->onewire, "C220", &c220));
    EXPECT_EQ(c220.count, 32);
    EXPECT_EQ(Bytes(c220.bytes.begin(), c220.bytes.begin() + 22),
              Bytes(values.begin() + 64, values.begin() + 86));
    EXPECT_EQ(Bytes(c220.bytes.begin() + 22, c220.bytes.begin() + 32), Bytes(10, 0xEE));

    // Without a "C220" record only the image changes (the common text: working directory).
    const sondrix_test::WorkingDirectory in_folder(folder_);
    std::filesystem::remove(folder_ / "PH_Selvane3_cmd_1.txt");
    WriteFile("OneWire_Common_cmd.txt", kCommonCmdText);
    ASSERT_EQ(Connect(path), 1);
    SLAVE_INPUT_Push(*data_, kOneWire, 0, values.data(), image.data(), 0);
    EXPECT_FALSE(SLAVE_OW_ReadResponse(data_->onewire, "C220", &c220));
    SlaveCmdResponse d00a;
    ASSERT_TRUE(SLAVE_OW_ReadResponse(data_->onewire, "D00A", &d00a));
    EXPECT_EQ(d00a.bytes[0], 0xA0);
}

TEST_F(SlaveOneWireTest, DeviceClassesRouteConnectionsAndUnknownClassesDoNothing) {
    const std::string path = WriteFile("PH_Selvane3_1.txt", PatternImage(600));
    struct Case {
        std::uint8_t device_class;
        std::uint8_t connect;
        std::uint8_t result;
    };
    const Case kCases[] = {
        {0, 1, 3}, {0, 0, 3}, {2, 1, 1}, {4, 1, 0}, {255, 1, 0}, {4, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.device_class} << "/" << int{c.connect});
        EXPECT_EQ(
            SLAVE_INPUT_Connect(*data_, c.device_class, c.connect, path.c_str(), 2, false, nullptr),
            c.result);
    }
    const Bytes image(32, 0x44);
    SLAVE_INPUT_Push(*data_, 4, 0, nullptr, image.data(), 0);
    SLAVE_INPUT_Push(*data_, 255, 0, nullptr, image.data(), 0);
    EXPECT_EQ(SLAVE_OW_ImageCopy(data_->onewire), PatternBytes(0, 600));
    ASSERT_EQ(Disconnect(), 1);
    SLAVE_INPUT_Push(*data_, kOneWire, 0, nullptr, image.data(), 0);
    EXPECT_EQ(ReadFile(path), PatternImage(600)) << "no push after the disconnection";
}

}  // namespace
