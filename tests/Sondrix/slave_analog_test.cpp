// The analog input: connecting it, the host's type-253 pushes, and commands 100-107 with range
// status, calibration reads and the store of set 0 as set 1 through the write-back. Byte-exact
// answers come from tests/Sondrix/analog_answers.py.
#include "slave_analog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <tuple>
#include <vector>

#include "sensor_field.h"
#include "slave_sensor_fixture.h"

namespace {

using sondrix_test::Bytes;

// The class index passed to every connect, push and command call here; class 0 is connected only
// to show that another class's connection does not carry this class's pushes.
constexpr std::uint8_t kAnalog = 1;

// One call of the connect callback. The defaulted equality lets a whole vector of reports be
// compared in one check, float field included.
struct Report {
    std::uint32_t page, editor, kind;
    float value;
    std::uint32_t extra;
    bool operator==(const Report&) const = default;
};
// Global because the callback is a plain function pointer with no context; each test's SetUp
// clears it.
std::vector<Report> g_reports;

// Records each report and answers 10 + editor, so the last report (editor 6) answers 16, the value
// the connect test expects Connect to return.
std::uint8_t Record(std::uint32_t page, std::uint32_t editor, std::uint32_t kind, float value,
                    std::uint32_t extra) {
    g_reports.push_back({page, editor, kind, value, extra});
    return static_cast<std::uint8_t>(10 + editor);
}

// Four bytes of a float encoded by SENSOR_WriteField as F32 at offset 0, the form the board uses
// for value slots and command data.
Bytes BigEndian(float value) {
    Bytes bytes(4);
    std::uint16_t offset = 0;
    SENSOR_WriteField(SENSOR_FIELD_F32, &value, sizeof(value), bytes.data(), bytes.size(), &offset,
                      0);
    return bytes;
}

// The host's analog block: six floats 8 bytes apart.
std::array<std::uint8_t, 48> HostBlock(const std::array<float, 6>& h) {
    // Slot k takes bytes 8k to 8k+3 in native byte order, copied raw, with bytes 8k+4 to 8k+7 left
    // zero; six slots fill 48 bytes.
    std::array<std::uint8_t, 48> block{};
    for (std::size_t k = 0; k < h.size(); ++k) {
        std::memcpy(block.data() + 8 * k, &h[k], sizeof(float));
    }
    return block;
}

// Each test starts with the analog class connected and no report callback, so nothing is recorded
// until a test connects again with Record.
class SlaveAnalogTest : public sondrix_test::SensorBoardTest {
  protected:
    void SetUp() override {
        g_reports.clear();
        ASSERT_EQ(SLAVE_INPUT_Connect(*data_, kAnalog, 1, "", 7, false, nullptr), 1);
    }
    // Sets the input values directly, bypassing host pushes.
    void SetInputs(const SlaveAnalogValues& a) { SLAVE_ANALOG_SetValues(data_->analog, a); }
    // Slot k (0-5) of a 101 read: value and status.
    std::pair<Bytes, std::uint8_t> Slot(const Bytes& answer, std::size_t k) {
        // Byte 0 of a 101 answer is the mode, so slot k starts at 1 + 5k: four value bytes, then
        // the status byte. For example, slot 2 is bytes 11 to 14 with its status at 15.
        const auto at = answer.begin() + 1 + 5 * static_cast<std::ptrdiff_t>(k);
        return {Bytes(at, at + 4), at[4]};
    }
};

TEST_F(SlaveAnalogTest, ConnectingReportsTheDefaultsInOrderAndTheyAreRead) {
    EXPECT_EQ(SLAVE_INPUT_Connect(*data_, kAnalog, 1, "", 9, false, Record), 16)
        << "the answer to the last report";
    // Page 9 is the number passed to Connect, and editors 1 to 6 arrive in order.
    const std::vector<Report> expected = {
        {9, 1, 0, 200.0f, 0}, {9, 2, 0, 1098.0f, 0}, {9, 3, 0, 1.0f, 0},
        {9, 4, 0, 1.0f, 0},   {9, 5, 0, -100.0f, 0}, {9, 6, 0, 100.0f, 0},
    };
    EXPECT_EQ(g_reports, expected);
    // analog_answers.py 101raw 200 1098 1 1 -100 100
    const Bytes kAnswer = {0x00, 0x43, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                           0x44, 0x89, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x35,
                           0x86, 0x37, 0xBD, 0x00, 0x3A, 0x83, 0x12, 0x6F, 0x00, 0x00};
    // The 101 data is taken as the main value and stored negated: 5.0 becomes -5.0.
    EXPECT_EQ(Command(kAnalog, 101, BigEndian(5.0f)).data, kAnswer);
    EXPECT_EQ(data_->analog.commands.main_value, -5.0f);
    // -2000 negates to 2000, then is clamped to 1000.
    Command(kAnalog, 101, BigEndian(-2000.0f));
    EXPECT_EQ(data_->analog.commands.main_value, 1000.0f) << "negated and clamped";
}

TEST_F(SlaveAnalogTest, RangeStatusOfTheInputs) {
    struct Case {
        float a0, a1;
        std::uint8_t a0_status, a1_status;
    };
    // Input 0 is in range up to ±1500 inclusive; above gives status 1 and below gives status 2.
    // Input 1 answers status 3 at 0, -1, 1e-10 and 350000.5, but 0 at 2e-9 and 350000.
    const Case kCases[] = {
        {1500.0f, 1098.0f, 0, 0}, {1500.1f, 1098.0f, 1, 0}, {-1500.1f, 1098.0f, 2, 0},
        {-1500.0f, 0.0f, 0, 3},   {0.0f, 350000.5f, 0, 3},  {0.0f, 350000.0f, 0, 0},
        {0.0f, -1.0f, 0, 3},      {0.0f, 1e-10f, 0, 3},     {0.0f, 2e-9f, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1);
        SetInputs({c.a0, c.a1, 0, 0, 0, 0});
        const Bytes answer = Command(kAnalog, 101, BigEndian(0)).data;
        ASSERT_EQ(answer.size(), 32u);
        EXPECT_EQ(Slot(answer, 0), std::make_pair(BigEndian(c.a0), c.a0_status));
        EXPECT_EQ(Slot(answer, 2), std::make_pair(BigEndian(c.a1), c.a1_status));
    }
}

TEST_F(SlaveAnalogTest, SensorTypesSelectTheAnswerLayout) {
    SetInputs({1.0f, 1000.0f, 2.0f, 3.0f, 0.5f, 2e8f});
    const auto invalid = std::make_pair(BigEndian(0), std::uint8_t{3});
    struct Case {
        std::uint8_t sensor_type;
        std::uint8_t mode;  // expected afterwards
    };
    // Type 5 keeps the mode of the type before it.
    const Case kCases[] = {{9, 2}, {5, 2}, {2, 1}, {0, 1}, {14, 0}, {200, 0}, {12, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.sensor_type});
        Command(kAnalog, 104, {c.sensor_type});
        const Bytes answer = Command(kAnalog, 101, BigEndian(0)).data;
        ASSERT_EQ(answer.size(), 32u);
        EXPECT_EQ(answer[0], c.mode);
        // Slot 2 carries input 1 unchanged and valid in every mode.
        EXPECT_EQ(Slot(answer, 2), std::make_pair(BigEndian(1000.0f), std::uint8_t{0}));
        if (c.mode == 2) {
            // In mode 2, slot 1 carries 2e8 with status 1 and slot 3 is invalid (zero value,
            // status 3). In mode 1, slot 3 carries 500 and slot 4 is invalid.
            EXPECT_EQ(Slot(answer, 1), std::make_pair(BigEndian(2e8f), std::uint8_t{1}));
            EXPECT_EQ(Slot(answer, 3), invalid);
        } else if (c.mode == 1) {
            EXPECT_EQ(Slot(answer, 3), std::make_pair(BigEndian(500.0f), std::uint8_t{0}));
            EXPECT_EQ(Slot(answer, 4), invalid);
        } else {
            EXPECT_EQ(Slot(answer, 0), std::make_pair(BigEndian(1.0f), std::uint8_t{0}));
        }
    }
    // A mode without a layout: the answer is the header alone.
    Command(kAnalog, 100, {7});
    EXPECT_EQ(Command(kAnalog, 101, BigEndian(0)).length, 0u);
}

TEST_F(SlaveAnalogTest, SelectorReadAnswersByTheSensorTypesLimit) {
    struct Case {
        std::uint8_t sensor_type, selector;
        Bytes answer;
    };
    // Selector 2 under type 4, and selector 1 under type 1, answer these fixed bytes. A selector
    // outside the type's limit answers a 2 followed by twelve zeros.
    const Bytes kConstants = {0x01, 0x3F, 0x9D, 0x70, 0xA4, 0x3D, 0xFB,
                              0xE7, 0x6D, 0x3E, 0xE9, 0x78, 0xD5};
    const Case kCases[] = {
        {4, 1, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4, 2, kConstants},
        {1, 1, kConstants},
        {1, 0, Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << int{c.sensor_type} << "/" << int{c.selector});
        Command(kAnalog, 104, {c.sensor_type});
        // The four bytes after the selector are sent the same in every case, so only type and
        // selector vary.
        const auto result = Command(kAnalog, 105, {c.selector, 0x41, 0x20, 0, 0});
        EXPECT_EQ(result.data, c.answer);
    }
}

TEST_F(SlaveAnalogTest, PushesOfTheHostSetTheInputsOnlyWhileConnected) {
    const auto block = HostBlock({200.0f, 1098.0f, 2.5f, 10.0f, -100.0f, 100.0f});
    SLAVE_INPUT_Push(*data_, kAnalog, SLAVE_INPUT_TYPE_ANALOG, block.data(), nullptr, 0);
    // analog_answers.py 101 200 1098 2.5 10 -100 100
    const Bytes kAnswer = {0x00, 0x43, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03,
                           0x44, 0x89, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x40,
                           0x20, 0x00, 0x00, 0x00, 0x41, 0x20, 0x00, 0x00, 0x00, 0x00};
    // The 101 read gives back the pushed values as sent (2.5 and 10), while the stored values are
    // 2500000 and 10000, a factor of 1e6 and 1e3 on inputs 2 and 3.
    EXPECT_EQ(Command(kAnalog, 101, BigEndian(0)).data, kAnswer);
    const SlaveAnalogValues pushed = SLAVE_ANALOG_Values(data_->analog);
    EXPECT_EQ(pushed[2], 2500000.0f);
    EXPECT_EQ(pushed[3], 10000.0f);

    // Connecting with 0 disconnects the class and answers 1. After that a push leaves the stored
    // values untouched.
    ASSERT_EQ(SLAVE_INPUT_Connect(*data_, kAnalog, 0, nullptr, 0, false, nullptr), 1);
    const auto other = HostBlock({1, 2, 3, 4, 5, 6});
    SLAVE_INPUT_Push(*data_, kAnalog, SLAVE_INPUT_TYPE_ANALOG, other.data(), nullptr, 0);
    EXPECT_EQ(SLAVE_ANALOG_Values(data_->analog), pushed);
    // Another class's connection does not carry pushes of a class that is not connected.
    ASSERT_EQ(SLAVE_INPUT_Connect(*data_, 0, 1, nullptr, 0, false, nullptr), 3);
    SLAVE_INPUT_Push(*data_, kAnalog, SLAVE_INPUT_TYPE_ANALOG, other.data(), nullptr, 0);
    EXPECT_EQ(SLAVE_ANALOG_Values(data_->analog), pushed);
}

// The store needs the EEPROM image: a folder the board started in before.
class SlaveAnalogStoreTest : public SlaveAnalogTest {
  protected:
    void SetUp() override {
        SlaveAnalogTest::SetUp();
        // A first board started over the same folder writes the image, and the scope destroys it
        // before the fixture's board starts over that image. The pending check confirms no
        // write-back is left over from start-up.
        const std::string folder = folder_.string() + "/";
        {
            SlaveData first;
            SlaveBoard board(SLAVE_CMD_BoardCommands(), &first, SlaveTransmit{});
            SLAVE_MAIN_Init(board, first, 1, folder);
        }
        SLAVE_MAIN_Init(*board_, *data_, 1, folder);
        ASSERT_EQ(data_->eeprom.pending, 0u);
        image_path_ = folder + "SLAVE1.bin";
    }
    Bytes Image() const {
        const std::string text = ReadFile(image_path_);
        return Bytes(text.begin(), text.end());
    }
    std::string image_path_;
};

TEST_F(SlaveAnalogStoreTest, CalibrationReadAnswersFromTheSelectedSet) {
    // analog_answers.py 106
    const Bytes kFactory = {0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x3F, 0x80, 0x00, 0x00, 0xB2, 0x65, 0x10, 0x9E, 0x3F, 0x80, 0x00, 0x00,
                            0xB0, 0xB7, 0x40, 0x7F, 0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
                            0x3F, 0x80, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Command(kAnalog, 106, {0}).data, kFactory);
    // Writing set 1 in RAM shows that selector 1 reads set 1: value 18 appears in bytes 4 to 7 of
    // the answer.
    data_->calibration.sets[1][18] = 2.0f;
    Command(kAnalog, 106, {1});
    EXPECT_EQ(Bytes(answer_.bytes.begin() + 4, answer_.bytes.begin() + 8), BigEndian(2.0f));
    // Only sets 0 and 1 exist: another index keeps set 1.
    EXPECT_EQ(Command(kAnalog, 106, {2}).data, Command(kAnalog, 106, {1}).data);
}

TEST_F(SlaveAnalogStoreTest, StoreCopiesSetZeroIntoSetOneThroughTheWriteBack) {
    const Bytes before = Image();
    // Only the RAM copy changes, so the store must take set 0 from RAM. The image rows for set 0
    // keep their factory bytes.
    data_->calibration.sets[0][0] = 2.0f;  // in RAM only: set 0's rows keep the factory value

    const SlaveCommandGroup* group =
        SLAVE_CMD_FindGroup(SLAVE_CMD_BoardCommands(), SLAVE_CLASS_MAP_USED, kAnalog);
    const Bytes store = {kAnalog, 0, 107, 0};
    // The write answers 0 but has already copied set 0 into set 1 in RAM.
    EXPECT_EQ(SLAVE_CMD_GroupWrite(*group, data_.get(), store), 0) << "always busy";
    EXPECT_EQ(data_->calibration.sets[1][0], 2.0f);
    int flushes = 0;
    // The 100-step bound keeps a write-back that never ends from hanging the test. Each pass
    // checks the busy answers: 102 answers 2, and the 107 read answers 0.
    while (data_->eeprom.pending != 0 && flushes < 100) {
        EXPECT_EQ(Command(kAnalog, 102, {}).data, (Bytes{2})) << flushes;
        EXPECT_EQ(SLAVE_CMD_GroupRead(*group, data_.get(), kAnalog, 107, 0, answer_), 0);
        // A second store meanwhile copies nothing and stays busy.
        data_->calibration.sets[0][0] = 3.0f;
        EXPECT_EQ(SLAVE_CMD_GroupWrite(*group, data_.get(), store), 0);
        EXPECT_EQ(data_->calibration.sets[1][0], 2.0f);
        Step();
        ++flushes;
    }
    // Records 17-28: twelve to bank A, twelve to bank B, and the call that finds nothing left.
    EXPECT_EQ(flushes, 25);
    // Once the write-back is over, the 107 read answers 1 with only the header. 102 answers 0, and
    // the store request is cleared.
    EXPECT_EQ(SLAVE_CMD_GroupRead(*group, data_.get(), kAnalog, 107, 0, answer_), 1);
    EXPECT_EQ(answer_.length, SLAVE_HEADER_SIZE);
    EXPECT_EQ(Command(kAnalog, 102, {}).data, (Bytes{0}));
    EXPECT_EQ(data_->analog.commands.store_requested, 0u);

    const Bytes after = Image();
    ASSERT_EQ(after.size(), SLAVE_EE_IMAGE_SIZE);
    // Record 17 is checked in both banks, and every other record must match the image from before
    // byte for byte.
    for (const std::size_t bank : {std::size_t{0}, SLAVE_EE_BANK_SIZE}) {
        SCOPED_TRACE(bank);
        for (std::size_t r = 0; r < SLAVE_EE_RECORD_COUNT; ++r) {
            const auto at = static_cast<std::ptrdiff_t>(bank + r * SLAVE_EE_RECORD_SIZE);
            const Bytes record(after.begin() + at, after.begin() + at + 32);
            const Bytes old(before.begin() + at, before.begin() + at + 32);
            if (r == 17) {
                // Value 0 of set 1 now 2.0 (little-endian), the rest as the factory set.
                EXPECT_EQ(Bytes(record.begin(), record.begin() + 4), (Bytes{0, 0, 0, 0x40}));
                EXPECT_EQ(Bytes(record.begin() + 4, record.begin() + 30),
                          Bytes(old.begin() + 4, old.begin() + 30));
                EXPECT_TRUE(SLAVE_EE_RecordGood(
                    std::span<const std::uint8_t, 32>(record.data(), record.size())));
            } else {
                EXPECT_EQ(record, old) << r;
            }
        }
    }
}

}  // namespace
