// The board's EEPROM image on one thread over a test folder: the first start's image, the
// parameter table, the write-back and its retry accounting, start-ups on damaged files and the
// board commands 404-412. Known records and checks were worked out with
// tests/Sondrix/eeprom_image.py, frames with tests/Sondrix/link_frames.py (independent of the
// C++ code).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../support/file_size_limit.h"
#include "plat_file.h"
#include "slave_board.h"
#include "slave_cal.h"
#include "slave_cmd.h"
#include "slave_ee.h"
#include "slave_id.h"
#include "slave_main.h"
#include "slave_param.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const char* text) {
    Bytes bytes;
    for (const char* p = text; *p != 0;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return bytes;
}

Bytes Repeat(std::size_t count, std::uint8_t byte) {
    return Bytes(count, byte);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// eeprom_image.py: records 0-5 of the first start (bytes 0-29; the check follows).
struct KnownRecord {
    std::size_t record;
    Bytes data;
    std::uint8_t check_high;
    std::uint8_t check_low;
};

std::vector<KnownRecord> FirstStartRecords() {
    Bytes serial(16, '0');
    serial.back() = '1';
    Bytes product(SLAVE_ID_DefaultProductNumber, SLAVE_ID_DefaultProductNumber + 10);
    return {
        {0, Join({Repeat(6, 0xFF), {'T', 'U'}, Repeat(22, 0xFF)}), 0xFD, 0x18},
        {1, Join({serial, {0}, Repeat(13, 0xFF)}), 0x40, 0xCA},
        // The check holds for the default build setting only.
        {2, Join({product, {0}, Repeat(19, 0xFF)}), 0x3F, 0x16},
        {3, Join({{'1', '.', '0', '.', '0', '2'}, Repeat(6, 0), Repeat(18, 0xFF)}), 0x56, 0xEB},
        {4, Join({{'A', ' ', ' ', ' '}, Repeat(8, 0), Repeat(18, 0xFF)}), 0x30, 0xF8},
        {5, Join({Hex("FF3F9C39 00000000 0000C0BF 0000C03F"), Repeat(14, 0)}), 0x8B, 0x57},
    };
}

// eeprom_image.py: the checks of records 0-28 (high, low) after a first start.
constexpr std::uint8_t kFirstStartChecks[29][2] = {
    {0xFD, 0x18}, {0x40, 0xCA}, {0x3F, 0x16}, {0x56, 0xEB}, {0x30, 0xF8}, {0x8B, 0x57},
    {0x67, 0x9E}, {0x24, 0xBD}, {0x67, 0x34}, {0x8A, 0x1A}, {0xB1, 0x69}, {0xE4, 0x47},
    {0x20, 0xE1}, {0x4F, 0x09}, {0x15, 0x16}, {0xEF, 0x92}, {0x19, 0x1A}, {0x8B, 0x57},
    {0x67, 0x9E}, {0x24, 0xBD}, {0x67, 0x34}, {0x8A, 0x1A}, {0xB1, 0x69}, {0xE4, 0x47},
    {0x20, 0xE1}, {0x4F, 0x09}, {0x15, 0x16}, {0xEF, 0x92}, {0x19, 0x1A},
};

// link_frames.py 11 10 6B / 11 10 0D 00 01 94 00 / 10 11 0C 00 01 94 00 01 / 10 11 1C ...
const Bytes kSync = Hex("0102 1110 6B 0000 BBE1 0304");
const Bytes kPresence = Hex("0102 1110 0D 0004 00019400 F477 0304");
const Bytes kPresenceAnswer = Hex("0102 1011 0C 0005 0001940001 143C 0304");
const Bytes kPresenceAnswerEepromBad = Hex("0102 1011 1C 0005 0001940001 0EB8 0304");

std::size_t At(SlaveBank bank, std::size_t record, std::size_t byte = 0) {
    return (bank == SLAVE_BANK_A ? 0 : SLAVE_EE_BANK_SIZE) + record * SLAVE_EE_RECORD_SIZE + byte;
}

std::size_t StateAt(SlaveBank bank, std::size_t record) {
    return (bank == SLAVE_BANK_A ? SLAVE_EE_STATES_A : SLAVE_EE_STATES_B) + record;
}

// Recomputes the check of a record in a file image (damage that still passes the check).
void Recheck(Bytes& image, SlaveBank bank, std::size_t record) {
    std::array<std::uint8_t, SLAVE_EE_RECORD_SIZE> bytes{};
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(At(bank, record)), bytes.size(),
                bytes.begin());
    const std::uint16_t crc = SLAVE_EE_RecordCrc(bytes);
    image[At(bank, record, 30)] = static_cast<std::uint8_t>(crc >> 8);
    image[At(bank, record, 31)] = static_cast<std::uint8_t>(crc);
}

class SlaveEepromTest : public ::testing::Test {
  protected:
    SlaveEepromTest() : folder_(plat::MakeUniqueTempFolder("sondrix_ee_")) {}
    ~SlaveEepromTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A start-up of a fresh board over the folder (as after a restart of the host).
    void Start(std::uint8_t board_number = 1, const std::string& folder = "") {
        data_ = std::make_unique<SlaveData>();
        board_ = std::make_unique<SlaveBoard>(SLAVE_CMD_BoardCommands(), data_.get(),
                                              SlaveTransmit{Collect, &sent_});
        SLAVE_MAIN_Init(*board_, *data_, board_number,
                        folder.empty() ? folder_.string() + "/" : folder);
    }
    void Step() { SLAVE_MAIN_Step(*board_, *data_); }
    SlaveEeprom& Ee() { return data_->eeprom; }

    std::filesystem::path Image(const char* name = "SLAVE1.bin") const { return folder_ / name; }
    Bytes File(const char* name = "SLAVE1.bin") const {
        std::ifstream file(Image(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    void WriteFile(const Bytes& bytes) const {
        std::ofstream file(Image(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // A board command through its group's dispatchers: write part, then read part.
    Bytes Command(std::uint16_t command, const Bytes& data = {}) {
        const SlaveCommandGroup& group = *SLAVE_CMD_BoardCommands()[SLAVE_GROUP_BOARD];
        Bytes request = {0, static_cast<std::uint8_t>(command >> 8),
                         static_cast<std::uint8_t>(command), 0};
        request.insert(request.end(), data.begin(), data.end());
        EXPECT_EQ(SLAVE_CMD_GroupWrite(group, data_.get(), request), 1);
        SlaveAnswer answer;
        EXPECT_EQ(SLAVE_CMD_GroupRead(group, data_.get(), 0, command, 0, answer), 1);
        EXPECT_EQ(answer.bytes[3], SLAVE_STATUS_OK);
        return Bytes(answer.bytes.begin() + SLAVE_HEADER_SIZE,
                     answer.bytes.begin() + answer.length);
    }
    static Bytes Window(std::uint32_t address, std::uint16_t length, const Bytes& data = {}) {
        Bytes bytes = {
            static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8),  static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(length >> 8),   static_cast<std::uint8_t>(length)};
        if (!data.empty()) {
            Bytes padded = data;
            padded.resize(SLAVE_BOARD_WINDOW_SIZE, 0);
            bytes.insert(bytes.end(), padded.begin(), padded.end());
        }
        return bytes;
    }
    // 410 and 411, then steps until the write-back is over.
    void Save(std::uint32_t address, const Bytes& data) {
        ASSERT_EQ(Command(410, Window(address, static_cast<std::uint16_t>(data.size()), data)),
                  Bytes{1});
        Command(411);
        for (int i = 0; i < 100 && Ee().pending != 0; ++i) {
            Step();
        }
        ASSERT_EQ(Ee().pending, 0u);
    }

    // The answer frame to a request delivered through the link.
    Bytes Exchange(const Bytes& request) {
        sent_.clear();
        for (const std::uint8_t byte : request) {
            board_->OnByte(byte);
        }
        while (board_->Tick() != 0) {
        }
        Step();
        return sent_.empty() ? Bytes{} : sent_.front();
    }
    static void Collect(void* sink, std::span<const std::uint8_t> frame) {
        static_cast<std::vector<Bytes>*>(sink)->emplace_back(frame.begin(), frame.end());
    }

    std::filesystem::path folder_;
    std::vector<Bytes> sent_;
    std::unique_ptr<SlaveData> data_;
    std::unique_ptr<SlaveBoard> board_;
};

TEST_F(SlaveEepromTest, FirstStartInAnEmptyFolderBuildsTheFactoryImage) {
    Start();
    EXPECT_EQ(board_->EepromOk(), 1);
    const Bytes image = File();
    ASSERT_EQ(image.size(), SLAVE_EE_IMAGE_SIZE);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 928, image.begin() + 928));
    EXPECT_EQ(Bytes(image.begin() + 1856, image.begin() + 1914), Repeat(58, 'F'));
    EXPECT_EQ(Bytes(image.begin() + 1914, image.end()), Repeat(134, 0xFF));
    for (const KnownRecord& known : FirstStartRecords()) {
        SCOPED_TRACE(known.record);
        const auto at = image.begin() + static_cast<std::ptrdiff_t>(At(SLAVE_BANK_A, known.record));
        EXPECT_EQ(Bytes(at, at + 30), known.data);
        if (std::strcmp(SLAVE_ID_DefaultProductNumber, "5000000001") == 0 || known.record != 2) {
            EXPECT_EQ(at[30], known.check_high);
            EXPECT_EQ(at[31], known.check_low);
        }
    }
    for (std::size_t r = 5; r < SLAVE_EE_RECORD_COUNT; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(image[At(SLAVE_BANK_A, r, 30)], kFirstStartChecks[r][0]);
        EXPECT_EQ(image[At(SLAVE_BANK_A, r, 31)], kFirstStartChecks[r][1]);
    }
    // Loaded back from the records; record 0 stays dirty from the mark (the write-back takes it
    // with the next save).
    EXPECT_EQ(data_->calibration.sets[0], SLAVE_CAL_FactorySet());
    EXPECT_EQ(data_->calibration.sets[1], SLAVE_CAL_FactorySet());
    EXPECT_EQ(data_->calibration.aux[1], SLAVE_CAL_FactoryAux());
    EXPECT_EQ(Ee().dirty[0], 1u);
    EXPECT_EQ(std::count(Ee().dirty.begin(), Ee().dirty.end(), 1u), 1);
}

TEST_F(SlaveEepromTest, BoardNumberNamesTheImageFile) {
    struct Case {
        std::uint8_t board_number;
        const char* name;
    };
    constexpr Case kCases[] = {
        {1, "SLAVE1.bin"}, {2, "SLAVE2.bin"}, {3, "SLAVE3.bin"}, {7, "SLAVE1.bin"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Image(c.name));
        Start(c.board_number);
        EXPECT_EQ(File(c.name).size(), SLAVE_EE_IMAGE_SIZE);
        EXPECT_EQ(board_->EepromOk(), 1);
    }
}

TEST_F(SlaveEepromTest, AMissingFolderLeavesTheEepromBad) {
    Start(1, (folder_ / "missing").string() + "/");
    EXPECT_EQ(Ee().file_available, 0);
    EXPECT_EQ(board_->EepromOk(), 0);
    EXPECT_EQ(data_->calibration.sets[0], SLAVE_CAL_FactorySet());  // the placeholders
}

TEST_F(SlaveEepromTest, ParameterRowsAddressTheirRecords) {
    Start();
    struct Case {
        std::uint16_t row;
        std::size_t record;
        std::size_t offset;
    };
    // Both sets' last coefficient, the first float of set 1 and the six-float records.
    constexpr Case kCases[] = {{7, 5, 0},   {24, 8, 20},  {56, 16, 12},
                               {57, 17, 0}, {74, 20, 20}, {106, 28, 12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.row);
        Ee().dirty.fill(0);
        // Far outside the row's (zero) limits: stored unclamped, little-endian.
        ASSERT_EQ(SLAVE_PARAM_SetFloat(Ee(), c.row, 1.25f), 1);
        const auto record = Ee().Record(c.record);
        EXPECT_EQ(Bytes(record.begin() + static_cast<std::ptrdiff_t>(c.offset),
                        record.begin() + static_cast<std::ptrdiff_t>(c.offset) + 4),
                  Hex("0000A03F"));
        EXPECT_EQ(Ee().dirty[c.record], 1u);
        EXPECT_EQ(std::count(Ee().dirty.begin(), Ee().dirty.end(), 1u), 1);
        float back = 0;
        EXPECT_EQ(SLAVE_PARAM_GetFloat(Ee(), c.row, &back), 1);
        EXPECT_EQ(back, 1.25f);
    }
    const std::uint8_t bytes[17] = {};
    EXPECT_EQ(SLAVE_PARAM_Set(Ee(), 107, SLAVE_PARAM_WHOLE, bytes), 0) << "beyond the table";
    EXPECT_EQ(SLAVE_PARAM_Set(Ee(), 7, 7, bytes), 0) << "element beyond the record's data";
    EXPECT_EQ(SLAVE_PARAM_Set(Ee(), 3, SLAVE_PARAM_WHOLE, std::span(bytes, 16)), 0) << "short";
    EXPECT_EQ(SLAVE_PARAM_SetFloat(Ee(), 3, 1.0f), 0) << "not a float row";
    EXPECT_EQ(SLAVE_PARAM_Set(Ee(), 7, 6, bytes), 1) << "element 6: bytes 24-27";
}

TEST_F(SlaveEepromTest, ACalibrationGroupIsSavedIntoItsSetsRowsOnly) {
    Start();
    struct Case {
        std::size_t set;
        std::size_t group;
        std::size_t values[4];  // the group's value indices
        std::size_t record;     // where they are stored
    };
    constexpr Case kCases[] = {
        {0, 1, {4, 6, 8, 10}, 6}, {1, 4, {18, 23, 28, 33}, 21}, {1, 10, {42, 43, 44, 45}, 27}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.record);
        Ee().dirty.fill(0);
        SlaveCalibration changed = data_->calibration;
        for (const std::size_t v : c.values) {
            changed.sets[c.set][v] = 100.0f + static_cast<float>(v);
        }
        changed.sets[c.set][0] = -1.0f;  // outside the group: not saved
        ASSERT_TRUE(SLAVE_CAL_SaveGroup(Ee(), changed, c.set, c.group));
        EXPECT_EQ(std::count(Ee().dirty.begin(), Ee().dirty.end(), 1u), 1);
        EXPECT_EQ(Ee().dirty[c.record], 1u);
        SlaveCalibration loaded;
        SLAVE_CAL_Load(Ee(), loaded);
        for (const std::size_t v : c.values) {
            EXPECT_EQ(loaded.sets[c.set][v], 100.0f + static_cast<float>(v));
        }
        EXPECT_EQ(loaded.sets[c.set][0], SLAVE_CAL_FactorySet()[0]);
        EXPECT_EQ(loaded.sets[1 - c.set], SLAVE_CAL_FactorySet());
        SLAVE_CAL_Defaults(Ee(), data_->calibration);  // the factory sets for the next case
    }
    EXPECT_FALSE(SLAVE_CAL_SaveGroup(Ee(), data_->calibration, 0, 11));
    EXPECT_FALSE(SLAVE_CAL_SaveGroup(Ee(), data_->calibration, 2, 0));
}

TEST_F(SlaveEepromTest, SaveWritesBankAAtOnceAndBankBInTheNextSteps) {
    Start();
    Start();  // a second start: nothing is dirty
    EXPECT_EQ(Command(411), Bytes{1});
    const Bytes before = File();

    EXPECT_EQ(Command(410, Window(160, 4, {1, 2, 3, 4})), Bytes{1});
    EXPECT_EQ(Ee().dirty[5], 1u);
    EXPECT_EQ(File(), before) << "410 starts no write-back";
    EXPECT_EQ(Command(411), Bytes{0});
    Bytes image = File();
    EXPECT_EQ(Bytes(image.begin() + 160, image.begin() + 164), Bytes({1, 2, 3, 4}));
    EXPECT_TRUE(SLAVE_EE_RecordGood(Ee().Record(5)));
    EXPECT_TRUE(std::equal(image.begin() + 160, image.begin() + 192, Ee().Record(5).begin()));
    EXPECT_EQ(Bytes(image.begin() + 928 + 160, image.begin() + 928 + 192),
              Bytes(before.begin() + 928 + 160, before.begin() + 928 + 192));
    EXPECT_EQ(image[StateAt(SLAVE_BANK_A, 5)], 'F');
    EXPECT_EQ(image[StateAt(SLAVE_BANK_B, 5)], 'F') << "bank B's marks are not written yet";

    Step();
    image = File();
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 928, image.begin() + 928));
    EXPECT_EQ(Ee().pending, 1u);
    Step();
    EXPECT_EQ(Ee().pending, 0u);
    EXPECT_EQ(Ee().save_complete, 1u);
    EXPECT_EQ(File(), image) << "the last step writes nothing";
    EXPECT_EQ(Bytes(image.begin() + 1856, image.begin() + 1914), Repeat(58, 'F'));
}

TEST_F(SlaveEepromTest, ADeletedFileFailsTheWriteBackAndTheFourthFailureGivesUp) {
    Start();
    Start();
    ASSERT_EQ(Exchange(kSync).size(), 11u);
    EXPECT_EQ(Command(410, Window(200, 2, {7, 7})), Bytes{1});
    std::filesystem::remove(Image());
    EXPECT_EQ(Command(411), Bytes{0});
    for (int failure = 1; failure <= 3; ++failure) {
        Step();
        EXPECT_EQ(board_->EepromOk(), 1) << failure;
        EXPECT_EQ(Ee().pending, 1u);
        EXPECT_EQ(Ee().save_complete, 0u);
    }
    Step();
    EXPECT_EQ(board_->EepromOk(), 0);
    EXPECT_EQ(Ee().pending, 0u);
    EXPECT_EQ(Ee().retries, SLAVE_EE_RETRIES);
    EXPECT_FALSE(std::filesystem::exists(Image())) << "only the start-up creates the file";
    EXPECT_EQ(Exchange(kPresence), kPresenceAnswerEepromBad);
}

TEST_F(SlaveEepromTest, PresenceAnswerCarriesNoStatusBitWhileTheImageIsGood) {
    Start();
    ASSERT_EQ(Exchange(kSync).size(), 11u);
    EXPECT_EQ(Exchange(kPresence), kPresenceAnswer);
}

// An image with a serial of its own and one calibration value changed in both banks.
class SlaveEepromDamageTest : public SlaveEepromTest {
  protected:
    static constexpr char kSerial[] = "SN-0000000000042";
    SlaveEepromDamageTest() {
        Start();
        Save(32, Bytes(kSerial, kSerial + 16));
        Save(160 + 4, Hex("0000A03F"));  // value 1 of set 0: 1.25
        good_ = File();
    }
    Bytes good_;
};

TEST_F(SlaveEepromDamageTest, StartUpTakesTheBankThatVerifiesAndRepairsTheOther) {
    struct Case {
        const char* what;
        void (*damage)(Bytes& image);
        std::uint8_t eeprom_ok;
        bool restored;  // both banks hold the undamaged records again
    };
    const Case kCases[] = {
        {"a byte of bank A record 7", [](Bytes& i) { i[At(SLAVE_BANK_A, 7, 5)] ^= 0x10; }, 1, true},
        {"a bank A state 'W'", [](Bytes& i) { i[StateAt(SLAVE_BANK_A, 12)] = 'W'; }, 1, true},
        {"bank A record 1 starting with 0x00", [](Bytes& i) { i[At(SLAVE_BANK_A, 1)] = 0x00; }, 1,
         true},
        {"bank A's mark overwritten", [](Bytes& i) { i[At(SLAVE_BANK_A, 0, 6)] = 'X'; }, 1, true},
        {"a bank B state 0xFF", [](Bytes& i) { i[StateAt(SLAVE_BANK_B, 28)] = 0xFF; }, 1, true},
        {"record 7 in both banks",
         [](Bytes& i) {
             i[At(SLAVE_BANK_A, 7, 5)] ^= 0x10;
             i[At(SLAVE_BANK_B, 7, 5)] ^= 0x10;
         },
         0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good_;
        c.damage(damaged);
        WriteFile(damaged);
        Start();
        EXPECT_EQ(board_->EepromOk(), c.eeprom_ok);
        const Bytes image = File();
        if (c.restored) {
            EXPECT_TRUE(image == good_)
                << "first difference at "
                << std::mismatch(image.begin(), image.end(), good_.begin()).first - image.begin();
            EXPECT_EQ(data_->calibration.sets[0][1], 1.25f);
        } else {
            ASSERT_EQ(Exchange(kSync).size(), 11u);
            EXPECT_EQ(Exchange(kPresence), kPresenceAnswerEepromBad);
        }
    }
}

TEST_F(SlaveEepromDamageTest, IdentityInBothBanksIsRepairedOrKept) {
    struct Case {
        const char* what;
        std::size_t record;
        Bytes text;
        Bytes expected;  // record bytes 0-16 after the start
    };
    Bytes default_serial(16, '0');
    default_serial.back() = '1';
    default_serial.push_back(0);
    const Case kCases[] = {
        {"serial starting with a space", 1, Bytes(17, ' '), Bytes(17, ' ')},
        {"serial starting with 0xFF", 1, Join({{0xFF}, Bytes(kSerial + 1, kSerial + 16), {0}}),
         default_serial},
        {"serial starting with 0x00", 1, Join({{0x00}, Bytes(kSerial + 1, kSerial + 16), {0}}),
         default_serial},
        {"another version", 3, Join({{'1', '.', '0', '.', '0', '3'}, Repeat(11, 0)}),
         Join({{'1', '.', '0', '.', '0', '2'}, Repeat(11, 0)})},
        {"the version as a prefix", 3, Join({{'1', '.', '0', '.', '0', '2', '7'}, Repeat(10, 0)}),
         Join({{'1', '.', '0', '.', '0', '2'}, Repeat(11, 0)})},
        {"product number with a control byte", 2, Join({{'4', '2', 0x07, '9'}, Repeat(13, 0)}),
         Join({{'4', '2', 0x07, '9'}, Repeat(13, 0)})},  // zeroed in RAM only, then reloaded
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good_;
        for (const SlaveBank bank : {SLAVE_BANK_A, SLAVE_BANK_B}) {
            std::copy(c.text.begin(), c.text.end(),
                      damaged.begin() + static_cast<std::ptrdiff_t>(At(bank, c.record)));
            Recheck(damaged, bank, c.record);
        }
        WriteFile(damaged);
        Start();
        EXPECT_EQ(board_->EepromOk(), 1);
        const Bytes image = File();
        for (const SlaveBank bank : {SLAVE_BANK_A, SLAVE_BANK_B}) {
            const auto at = image.begin() + static_cast<std::ptrdiff_t>(At(bank, c.record));
            EXPECT_EQ(Bytes(at, at + 17), c.expected) << static_cast<char>(bank);
        }
        EXPECT_EQ(data_->calibration.sets[0][1], 1.25f) << "no re-initialisation";
    }
}

// What the start-ups said, each line as it went to the sink.
std::vector<std::string> g_reports;

class SlaveEepromReportTest : public SlaveEepromDamageTest {
  protected:
    SlaveEepromReportTest() {
        SLAVE_MAIN_SetReportSink([](const std::string& line) { g_reports.push_back(line); });
        g_reports.clear();
    }
    ~SlaveEepromReportTest() override { SLAVE_MAIN_SetReportSink(nullptr); }
};

// A path that cannot hold the board's image: said once, the board runs with EEPROM-OK 0 (its
// answers carry the memory bit), and whatever is at the path stays as it was.
TEST_F(SlaveEepromReportTest, AnUnusableImagePathIsSaidOnceAndLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
        bool needs_ordinary_user;  // root may read and write any file
    };
    const Case kCases[] = {
        {"directory",
         [](const std::filesystem::path& path) {
             std::filesystem::create_directory(path);
             std::ofstream(path / "kept.txt") << "kept";
         },
         "is a directory", false},
        {"FIFO", [](const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); },
         "is not a regular file", false},
        {"dangling link",
         [](const std::filesystem::path& path) {
             std::filesystem::create_symlink(path.parent_path() / "elsewhere.bin", path);
         },
         "is a link to a file that does not exist", false},
        {"/dev/null",
         [](const std::filesystem::path& path) {
             std::filesystem::create_symlink("/dev/null", path);
         },
         "is not a regular file", false},
        {"unreadable",
         [](const std::filesystem::path& path) {
             std::ofstream(path) << "x";
             ::chmod(path.c_str(), 0);
         },
         "cannot be read and written: Permission denied", true},
        {"read-only",
         [](const std::filesystem::path& path) {
             std::ofstream(path) << "x";
             ::chmod(path.c_str(), 0444);
         },
         "cannot be read and written: Permission denied", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.needs_ordinary_user && ::geteuid() == 0) {
            continue;
        }
        std::filesystem::remove_all(Image());
        c.make(Image());
        const auto type = std::filesystem::symlink_status(Image()).type();
        g_reports.clear();
        Start();
        EXPECT_EQ(g_reports,
                  std::vector<std::string>{"Memory error: board image " + Image().string() + " " +
                                           c.reason + "; board settings will not be kept"});
        EXPECT_EQ(board_->EepromOk(), 0);
        Step();  // the board runs on
        ASSERT_EQ(Exchange(kSync).size(), 11u);
        EXPECT_EQ(Exchange(kPresence), kPresenceAnswerEepromBad);
        EXPECT_EQ(std::filesystem::symlink_status(Image()).type(), type) << "the path was replaced";
        EXPECT_FALSE(std::filesystem::exists(folder_ / "elsewhere.bin"));
        if (type == std::filesystem::file_type::directory) {
            EXPECT_TRUE(std::filesystem::exists(Image() / "kept.txt"));
        }
        std::filesystem::remove_all(Image());
    }
}

// A damaged image is said once; where every damaged record has a good twin the image is repaired
// and the settings kept. A new image says nothing.
TEST_F(SlaveEepromReportTest, ADamagedImageIsSaidOnceAndRepairedFromTheTwinWhereItCanBe) {
    const std::string image = Image().string();
    const std::string neither = "Memory error: neither bank of board image " + image +
                                " verifies; board settings may be damaged";
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string said;
        bool restored;
    };
    const Case kCases[] = {
        {"flipped bits in bank A", [](Bytes& i) { i[At(SLAVE_BANK_A, 7, 5)] ^= 0x21; },
         "Board image " + image + ": repaired 1 record from the other bank", true},
        {"flipped bits in both banks, other records",
         [](Bytes& i) {
             i[At(SLAVE_BANK_A, 7, 5)] ^= 0x21;
             i[At(SLAVE_BANK_B, 20, 9)] ^= 0x04;
             i[At(SLAVE_BANK_B, 5, 30)] ^= 0x80;
         },
         "Board image " + image + ": repaired 3 records from the other bank", true},
        {"flipped bits in both banks, one record",
         [](Bytes& i) {
             i[At(SLAVE_BANK_A, 7, 5)] ^= 0x21;
             i[At(SLAVE_BANK_B, 7, 6)] ^= 0x01;
         },
         neither, false},
        {"truncated to 1000 bytes", [](Bytes& i) { i.resize(1000); },
         "Memory error: board image " + image +
             " is damaged (1000 of 2048 bytes); its bytes are "
             "kept in " +
             image + ".damaged; " + neither,
         false},
        {"erased", [](Bytes& i) { std::fill(i.begin(), i.end(), 0xFF); }, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = good_;
        c.damage(damaged);
        WriteFile(damaged);
        g_reports.clear();
        Start();
        EXPECT_EQ(g_reports,
                  c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
        if (c.restored) {
            EXPECT_EQ(board_->EepromOk(), 1);
            EXPECT_TRUE(File() == good_) << "not repaired";
            EXPECT_EQ(data_->calibration.sets[0][1], 1.25f);
        } else if (!c.said.empty()) {
            EXPECT_EQ(board_->EepromOk(), 0);
        }
        Step();
        g_reports.clear();
        Step();
        EXPECT_TRUE(g_reports.empty()) << "said again";
    }
}

// A file cut to 0 or 1 byte holds nothing of an image, so the board starts afresh; it is damage
// all the same: said once, and its bytes kept beside it before the new image replaces them (a
// copy kept before stays). A byte that is not erased also leaves a damaged identity, said in the
// same line.
TEST_F(SlaveEepromReportTest, AShortFileIsSaidAndItsBytesKeptAsideBeforeAFreshImage) {
    const std::string image = Image().string();
    std::filesystem::remove(Image());
    Start();
    const Bytes first = File();  // what a first start in an empty folder leaves
    struct Case {
        const char* name;
        Bytes cut;
        const char* kept_in;  // after the copies the cases before kept
        std::string more;     // what the line says after the cut
    };
    const Case kCases[] = {
        {"no byte", {}, ".damaged", ""},
        {"the first byte", {good_[0]}, ".damaged.2", ""},
        {"one byte of another image",
         {0x5A},
         ".damaged.3",
         "; Memory error: the identity record of board image " + image +
             " is damaged in both banks; the board's factory settings were written"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.cut);
        g_reports.clear();
        Start();
        const std::string said = "Memory error: board image " + image + " is damaged (" +
                                 std::to_string(c.cut.size()) +
                                 " of 2048 bytes); its bytes are kept in " + image + c.kept_in;
        EXPECT_EQ(g_reports, std::vector<std::string>{said + c.more});
        std::ifstream kept(image + c.kept_in, std::ios::binary);
        EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()) ==
                    c.cut)
            << "the copy does not hold the cut file's bytes";
        EXPECT_EQ(board_->EepromOk(), 1);
        if (c.more.empty()) {
            EXPECT_TRUE(File() == first) << "not the image of a first start";
        }
        g_reports.clear();
        Start();
        EXPECT_TRUE(g_reports.empty()) << "the next start found damage";
    }
}

// A short file whose bytes cannot be used: the line names the copy or says that none was kept, and
// what to do about it. On a full disk (the copy of a short file needs no room, its extension does)
// nothing was written over the bytes, so the copy goes again and start after start leaves no more
// copies; with every copy name taken the line says that removing old copies lets the next start
// keep one. Either way the file stays as it was and the board runs without its settings.
TEST_F(SlaveEepromReportTest, AShortFileThatCannotBeUsedSaysWhatBecameOfItsBytes) {
    const std::string image = Image().string();
    const std::string head = "Memory error: board image " + image + " is damaged (1 of 2048 bytes)";
    WriteFile({0x5A});
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("full disk, start " + std::to_string(start));
        g_reports.clear();
        {
            test_support::FileSizeLimit full(1024);
            Start();
        }
        EXPECT_EQ(g_reports,
                  std::vector<std::string>{
                      head + " and cannot be extended: File too large; no copy of its bytes "
                             "was kept (the file still holds them); board settings will not "
                             "be kept"});
        EXPECT_EQ(board_->EepromOk(), 0);
        EXPECT_TRUE(File() == Bytes{0x5A}) << "the file was changed";
        EXPECT_FALSE(std::filesystem::exists(image + ".damaged")) << "a copy was left";
    }
    std::ofstream(image + ".damaged");
    for (int n = 2; n <= 99; ++n) {
        std::ofstream(image + ".damaged." + std::to_string(n));
    }
    g_reports.clear();
    Start();
    EXPECT_EQ(g_reports,
              std::vector<std::string>{head +
                                       " and its bytes cannot be kept aside: File exists; "
                                       "removing old copies (" +
                                       image + ".damaged to " + image +
                                       ".damaged.99) lets the next start keep one; board "
                                       "settings will not be kept"});
    EXPECT_TRUE(File() == Bytes{0x5A}) << "the file was changed";
}

// Ctrl+C just after a first start: the program may stop at any write of the board's first image.
// Stopped at each write in turn, the folder holds no image, an erased one or the whole first
// image, and the next start finds nothing damaged and ends with the first start's image.
TEST_F(SlaveEepromReportTest, AFirstStartStoppedAtAnyWriteLeavesNoIdentityOrAWholeOne) {
    std::filesystem::remove(Image());
    Start();
    const Bytes first = File();
    std::int64_t stop = 0;
    for (bool finished = false; !finished; ++stop) {
        SCOPED_TRACE("stopped after " + std::to_string(stop) + " writes");
        ASSERT_LT(stop, 1000) << "the first start never ended";
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        SLAVE_EE_StopWritesAfter_i(stop);
        Start();
        finished = SLAVE_EE_WritesLeft_i() > 0;
        SLAVE_EE_StopWritesAfter_i(-1);
        const Bytes left = File();
        EXPECT_TRUE(left.empty() || left == Repeat(SLAVE_EE_IMAGE_SIZE, 0xFF) || left == first)
            << "a part of the first image was left: " << left.size() << " bytes, "
            << std::count(left.begin(), left.end(), 0xFF) << " erased, "
            << std::mismatch(left.begin(), left.end(), first.begin()).first - left.begin();
        g_reports.clear();
        Start();
        EXPECT_TRUE(g_reports.empty()) << g_reports.front();
        EXPECT_EQ(board_->EepromOk(), 1);
        EXPECT_TRUE(File() == first) << "not the image of a first start";
    }
    EXPECT_GT(stop, 50) << "fewer writes than a first image takes: the stop did not count them";
}

// Another board start that publishes its image under the name this start found free, once, at a
// step of this start-up (SLAVE_EE_SetStepHook_i); it may also have put a folder under the staging
// name, so that this start builds its first image in place.
struct ImageAppearing {
    SlaveEeStep step = SlaveEeStep::kNoImage;
    Bytes image;
    bool block_staging = false;
    bool done = false;
};
ImageAppearing g_appearing;

void PublishAtStep(SlaveEeStep step, const std::string& image) {
    if (g_appearing.done || step != g_appearing.step) {
        return;
    }
    g_appearing.done = true;
    if (g_appearing.block_staging) {
        std::filesystem::create_directory(image + ".new");
        std::ofstream(image + ".new/kept.txt") << "kept";
    }
    if (g_appearing.image.empty()) {  // a folder instead
        std::filesystem::create_directory(image);
        return;
    }
    {
        std::ofstream file(image + ".other", std::ios::binary);
        file.write(reinterpret_cast<const char*>(g_appearing.image.data()),
                   static_cast<std::streamsize>(g_appearing.image.size()));
    }
    std::filesystem::rename(image + ".other", image);
}

// Two boards starting on one folder: this one finds no image, the other publishes its own before
// this one is done with that. Whatever step this start had reached, it takes the other's image as
// it then stands: its settings are loaded (not a first start's), nothing is said, the image keeps
// its bytes and no staging file of this start stays behind. What appears is examined as any
// image is: a folder is said as such.
TEST_F(SlaveEepromReportTest, AnImagePublishedWhileAStartFindsNoneIsTakenAsItThenStands) {
    struct Case {
        const char* name;
        SlaveEeStep step;
        bool block_staging;
        bool folder = false;  // a folder appears, not the other's image
    };
    constexpr Case kCases[] = {
        {"once the open found none", SlaveEeStep::kNoImage, false},
        {"before the staging file is made", SlaveEeStep::kCreating, false},
        {"before the image is made in place", SlaveEeStep::kCreating, true},
        {"before the staged image is named", SlaveEeStep::kPublishing, false},
        {"a folder, before the image is made in place", SlaveEeStep::kCreating, true, true},
    };
    constexpr std::size_t kChanged = 12;  // a settings record, changed in both banks
    Start();
    Bytes other = File();
    for (const SlaveBank bank : {SLAVE_BANK_A, SLAVE_BANK_B}) {
        other[At(bank, kChanged)] ^= 0x5A;
        Recheck(other, bank, kChanged);
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        g_appearing = ImageAppearing{c.step, c.folder ? Bytes{} : other, c.block_staging, false};
        SLAVE_EE_SetStepHook_i(PublishAtStep);
        g_reports.clear();
        Start();
        SLAVE_EE_SetStepHook_i(nullptr);
        EXPECT_TRUE(g_appearing.done) << "the step was never reached";
        if (c.folder) {
            EXPECT_EQ(g_reports,
                      std::vector<std::string>{"Memory error: board image " + Image().string() +
                                               " is a directory; board settings will "
                                               "not be kept"});
            EXPECT_EQ(board_->EepromOk(), 0);
            EXPECT_TRUE(std::filesystem::is_directory(Image()));
            continue;
        }
        EXPECT_TRUE(g_reports.empty()) << g_reports.front();
        EXPECT_EQ(board_->EepromOk(), 1);
        const auto changed =
            other.begin() + static_cast<std::ptrdiff_t>(At(SLAVE_BANK_A, kChanged));
        EXPECT_TRUE(
            std::equal(changed, changed + SLAVE_EE_RECORD_SIZE, Ee().Record(kChanged).begin()))
            << "the settings are not the other start's";
        EXPECT_TRUE(File() == other) << "the other start's image was changed";
        EXPECT_FALSE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(Image().string() + ".new")));
    }
}

// What two boards starting together said, from both their threads.
std::mutex g_together_mutex;
std::vector<std::string> g_together_reports;

// Two boards (two hosts) started together on one empty folder, many times: both end with a good
// image and nothing said, the folder holds one image, the first start's, and no staging file.
TEST(SlaveEepromTogether, TwoBoardsStartedTogetherOnOneFolderBothEndWithTheFirstStartsImage) {
    constexpr int kRounds = 100;
    SLAVE_MAIN_SetReportSink([](const std::string& line) {
        const std::lock_guard lock(g_together_mutex);
        g_together_reports.push_back(line);
    });
    const std::filesystem::path folder = plat::MakeUniqueTempFolder("sondrix_together_");
    ASSERT_FALSE(folder.empty());
    const std::string place = folder.string() + "/";
    const std::filesystem::path image = folder / "SLAVE1.bin";
    Bytes first;
    for (int round = 0; round < kRounds && !::testing::Test::HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        g_together_reports.clear();
        struct Host {
            std::unique_ptr<SlaveData> data = std::make_unique<SlaveData>();
            std::unique_ptr<SlaveBoard> board;
        } hosts[2];
        std::latch go(2);
        std::vector<std::thread> threads;
        for (Host& host : hosts) {
            host.board = std::make_unique<SlaveBoard>(SLAVE_CMD_BoardCommands(), host.data.get(),
                                                      SlaveTransmit{});
            threads.emplace_back([&host, &go, &place] {
                go.arrive_and_wait();
                SLAVE_MAIN_Init(*host.board, *host.data, 1, place);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        std::ifstream file(image, std::ios::binary);
        const Bytes made{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (first.empty()) {
            first = made;
        }
        ASSERT_EQ(made.size(), SLAVE_EE_IMAGE_SIZE);
        EXPECT_TRUE(made == first) << "not the image of a first start";
        EXPECT_EQ(hosts[0].board->EepromOk(), 1);
        EXPECT_EQ(hosts[1].board->EepromOk(), 1);
        EXPECT_TRUE(g_together_reports.empty()) << g_together_reports.front();
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::symlink_status(image.string() + ".new")));
    }
    SLAVE_MAIN_SetReportSink(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(SlaveEepromTest, AShortFileIsExtendedWithErasedBytes) {
    struct Case {
        std::size_t size;
        std::uint8_t eeprom_ok;
    };
    // Empty: read as a new image. 1000 bytes: bank A's records kept, states erased.
    constexpr Case kCases[] = {{0, 1}, {1000, 0}};
    Start();
    const Bytes good = File();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        WriteFile(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.size)));
        Start();
        EXPECT_EQ(board_->EepromOk(), c.eeprom_ok);
        const Bytes image = File();
        ASSERT_EQ(image.size(), SLAVE_EE_IMAGE_SIZE);
        if (c.size == 0) {
            EXPECT_TRUE(image == good);
        } else {
            EXPECT_TRUE(std::equal(good.begin(), good.begin() + 1000, image.begin()));
            EXPECT_EQ(Bytes(image.begin() + 1856, image.end()), Repeat(192, 0xFF));
        }
    }
}

TEST_F(SlaveEepromTest, BoardCommandsAnswerFromTheRecords) {
    Start();
    EXPECT_EQ(Command(404), Bytes{1});
    EXPECT_EQ(Command(405), Bytes{0});

    Bytes serial(16, '0');
    serial.back() = '1';
    const Bytes identity =
        Join({{2},
              serial,
              {0},
              Bytes(SLAVE_ID_DefaultProductNumber, SLAVE_ID_DefaultProductNumber + 10),
              {0},
              {'1', '.', '0', '.', '0', '2'},
              Repeat(6, 0),
              {'A', ' ', ' ', ' '},
              Repeat(8, 0),
              {1},
              {'1', '.', '0', '.', '0', '0'},
              Repeat(2, 0),
              {'0'},
              Repeat(4, 0),
              {'0', '.', '0', '.', '0', '1'},
              Repeat(6, 0)});
    ASSERT_EQ(identity.size(), SLAVE_BOARD_IDENTITY_SIZE);
    EXPECT_EQ(Command(406), identity);

    struct Window409 {
        std::uint32_t address;
        std::uint16_t length;
        Bytes answer;
    };
    const Window409 kWindows[] = {
        {30, 2, Join({{1, 0xFD, 0x18}, Repeat(30, 0)})},
        {30, 3, Repeat(33, 0)},
        {928, 0, Repeat(33, 0)},
        {6, 2, Join({{1, 'T', 'U'}, Repeat(30, 0)})},
        {160, 32,
         Join({{1}, Hex("FF3F9C39 00000000 0000C0BF 0000C03F"), Repeat(14, 0), {0x8B, 0x57}})},
        {0xFFFFFFE0, 2, Repeat(33, 0)},
    };
    for (const Window409& w : kWindows) {
        SCOPED_TRACE(w.address);
        EXPECT_EQ(Command(409, Window(w.address, w.length)), w.answer);
    }

    // A write outside one record changes nothing and reports 0; 408 and 412 report 1.
    Ee().dirty.fill(0);
    const auto records = Ee().records;
    EXPECT_EQ(Command(410, Window(60, 5, {1, 2, 3, 4, 5})), Bytes{0});
    EXPECT_EQ(Command(410, Window(927, 33, {1})), Bytes{0});
    EXPECT_EQ(Ee().records, records);
    EXPECT_EQ(std::count(Ee().dirty.begin(), Ee().dirty.end(), 1u), 0);
    EXPECT_EQ(Command(408), Bytes{1});
    EXPECT_EQ(Command(410, Window(927, 1, {9})), Bytes{1});
    EXPECT_EQ(Ee().records[927], 9);
    EXPECT_EQ(Ee().dirty[28], 1u);
    EXPECT_EQ(Command(412), Bytes{1});
}

TEST_F(SlaveEepromTest, BoardJobRequestSetsItsCode) {
    Start();
    struct Case {
        std::uint8_t selector;
        std::uint16_t code_before;
        std::uint16_t code_after;
        std::uint8_t state_after_step;
    };
    constexpr Case kCases[] = {{0, 7, 1, SLAVE_JOB_IDLE},
                               {1, 7, 2, SLAVE_JOB_IDLE},
                               {5, 7, 7, SLAVE_JOB_REQUESTED},
                               {5, 2, 2, SLAVE_JOB_IDLE}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.selector));
        SlaveJobSlot& job = data_->jobs.board;
        job.state.store(SLAVE_JOB_IDLE);
        job.code = c.code_before;
        job.result.store(9);
        EXPECT_TRUE(Command(407, {c.selector}).empty());
        EXPECT_EQ(job.code, c.code_after);
        EXPECT_EQ(job.result.load(), 0u);
        EXPECT_EQ(job.state.load(), SLAVE_JOB_REQUESTED);
        Step();
        EXPECT_EQ(job.state.load(), c.state_after_step);
    }
}

}  // namespace
