// Identification of command sensors: "G124" replies through each layout into the SensorRecord,
// and the "G500" version gate, routed as the link delivers them.
#include "sensor_id.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_data.h"
#include "app_topology.h"

namespace {

constexpr std::uint8_t kChannel = 1;
constexpr std::uint8_t kSlot = 3;

std::vector<std::uint8_t> Frame(const std::string& code, const std::vector<std::uint8_t>& data,
                                std::uint8_t status) {
    // The payload is the four-character reply code, then the data bytes, then one status byte. The
    // replies here use lowercase codes such as "g124".
    std::vector<std::uint8_t> payload(code.begin(), code.end());
    payload.insert(payload.end(), data.begin(), data.end());
    payload.push_back(status);
    // Sized exactly to payload plus overhead, so a test that drops bytes from the end, as with
    // frame.size() - 3, gets a frame that is short by that many.
    std::vector<std::uint8_t> frame(payload.size() + SENSOR_FRAME_OVERHEAD);
    SENSOR_FRAME_Build(1, 3, payload.data(), payload.size(), frame.data(), frame.size());
    return frame;
}

// "G124" reply data: blanks, the reported type and byte 52, then the given texts at their bytes.
struct Put {
    // Offset into the 80 data bytes; at plus the text's length must stay within 80 for the copy
    // below.
    std::size_t at;
    std::string bytes;
};
std::vector<std::uint8_t> Identity(std::uint8_t reported, std::uint8_t byte52,
                                   const std::vector<Put>& puts) {
    // Every byte not written below stays a blank, which is how these replies model empty text
    // fields. Byte 51 carries the reported type and byte 52 the byte the cases vary.
    std::vector<std::uint8_t> data(80, ' ');
    data[51] = reported;
    data[52] = byte52;
    for (const Put& put : puts) {
        // Puts are applied in order, so a later Put overwrites an earlier one where they overlap;
        // only the text's own bytes are copied, with no terminator.
        std::memcpy(data.data() + put.at, put.bytes.data(), put.bytes.size());
    }
    return data;
}

// Keeps embedded zero bytes, so a comparison checks a field's terminator as well as its content.
std::string Bytes(const std::uint8_t* bytes, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

class SensorId : public ::testing::Test {
  protected:
    // The table tests call this again at the top of each case, so every case starts from freshly
    // initialised data items and a value-initialised record for kSlot.
    void SetUp() override {
        APP_DATA_Initialize();
        // record_ points into the application's own storage, so what the tests write through it is
        // what the code under test reads and fills.
        record_ = APP_CHANNEL_GetPositionRecord(kSlot);
        *record_ = SensorRecord{};
    }
    // step selects the request word the reply answers: in these tests step 0 pairs with "G124"
    // replies and step 1 with "G500" replies. The result is 1 when the reply was routed and
    // stored, 0 when it was refused.
    std::uint8_t Route(std::uint16_t step, std::vector<std::uint8_t> frame) {
        return SENSOR_ID_RouteReply(kChannel, kSlot, SENSOR_CMD_RequestWord(1, 0xFE, step),
                                    frame.size(), frame.data());
    }
    std::uint8_t Item(std::uint32_t id) {
        // Preset to 0xEE so a read that writes nothing shows up as a wrong value rather than a
        // leftover zero.
        std::uint8_t value = 0xEE;
        EXPECT_EQ(APP_DATA_Get(id, kChannel, &value, 1), 1);
        return value;
    }
    SensorRecord* record_ = nullptr;
};

TEST_F(SensorId, LayoutsFillTheRecord) {
    // The shared O2 texts carry trailing blanks, the model at 0 and the version at 31; the cases
    // expect those blanks trimmed when stored.
    const std::vector<Put> kO2 = {
        {0, "OXY-4711     "}, {13, "1234567"}, {27, "2.14"}, {31, "1.0 "}, {43, "ORD-0042"}};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        std::uint8_t type;
        std::uint8_t sub_kind;
        std::uint8_t variant;
        const char* model;
        const char* serial;
        const char* order;
        const char* version1;
        const char* version2;
    };
    // Read across the cases: reported 19 and 3 both become type 12, with sub_kind equal to the
    // reported byte. An unknown reported type keeps only sub_kind and variant and gets type 0xE0.
    // A blank or short serial is right-aligned and zero-filled to seven characters, while a
    // 14-character serial is kept whole. A recognised model name overrides byte 52 as the variant.
    // The CO2 layout reads its order text at 35 and its second version at 53.
    const Case kCases[] = {
        {"O2, reported 19", Identity(19, 2, kO2), 12, 19, 2, "OXY-4711", "1234567", "ORD-0042",
         "2.14", "1.0"},
        {"O2, reported 3", Identity(3, 0, kO2), 12, 3, 0, "OXY-4711", "1234567", "ORD-0042", "2.14",
         "1.0"},
        {"unknown reported type 4: only type and variant", Identity(4, 9, kO2), 0xE0, 4, 9, "",
         "0000000", "", "", ""},
        {"conductivity, 14-character serial",
         Identity(6, 1, {{0, "COND"}, {13, "AB1234567890CD"}, {27, "2.30"}, {43, "ORDER-01"}}), 5,
         6, 1, "COND", "AB1234567890CD", "ORDER-01", "2.30", ""},
        {"short serial right-aligned", Identity(19, 0, {{13, "12     "}}), 12, 19, 0, "", "0000012",
         "", "", ""},
        {"model fixes the variant", Identity(19, 3, {{0, "Vexon8587i   "}}), 12, 19, 5,
         "Vexon8587i", "0000000", "", "", ""},
        {"model fixes the variant 2", Identity(6, 3, {{0, "Vexon8037i"}}), 5, 6, 2, "Vexon8037i",
         "0000000", "", "", ""},
        {"TDL, gas code 6 is unknown", Identity(12, 6, {{0, "TDL"}}), 0xE0, 12, 6, "TDL", "0000000",
         "", "", ""},
        {"CO2 layout", Identity(11, 1, {{0, "CO2HI"}, {35, "ORD-CO2 "}, {53, "3.1 "}}), 17, 11, 1,
         "CO2HI", "0000000", "ORD-CO2", "\x5B\xBA\xEA", "3.1"},  // blanks: 0x20202020 + 1e9
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The whole table runs inside one test, so without this call a case would see the record
        // left by the previous one.
        SetUp();
        record_->variant[3] = 0x77;  // a version value from earlier: cleared by "G124"
        // A status of 0 lets the reply route; the result must be 1 before the record is checked.
        ASSERT_EQ(Route(0, Frame("g124", c.data, 0)), 1);
        EXPECT_EQ(record_->sensor_type, c.type);
        EXPECT_EQ(record_->sub_kind, c.sub_kind);
        EXPECT_EQ(record_->variant[0], c.variant);
        EXPECT_EQ(record_->variant[3], 0);
        EXPECT_STREQ(record_->model, c.model);
        EXPECT_STREQ(record_->serial, c.serial);
        EXPECT_STREQ(record_->text1, c.order);
        EXPECT_STREQ(record_->version1, c.version1);
        EXPECT_STREQ(record_->version2, c.version2);
    }
}

// CO2 numbers: below 1,000,000,000 they gain it; stored most significant byte first.
TEST_F(SensorId, Co2NumbersStoredAsFourBytes) {
    // Reported type 11 selects the CO2 layout, where bytes 43 to 50 hold two big-endian numbers.
    std::vector<std::uint8_t> data = Identity(11, 0, {});
    const std::uint8_t numbers[8] = {0x00, 0x00, 0x00, 0x01, 0x59, 0x68, 0x2F, 0x41};
    std::memcpy(data.data() + 43, numbers, 8);
    ASSERT_EQ(Route(0, Frame("g124", data, 0)), 1);
    // 0x00000001 is below 1,000,000,000 (0x3B9ACA00), so it is stored as 0x3B9ACA01 in version1,
    // followed by a zero byte.
    EXPECT_EQ(Bytes(reinterpret_cast<const std::uint8_t*>(record_->version1), 5),
              std::string("\x3B\x9A\xCA\x01\0", 5));
    // 0x59682F41 is 1,500,000,065, already above the limit, so it is stored unchanged at
    // variant[5..8], again followed by a zero.
    EXPECT_EQ(Bytes(record_->variant + 5, 5), std::string("\x59\x68\x2F\x41\0", 5));
}

TEST_F(SensorId, TdlGasFields) {
    struct Case {
        std::uint8_t byte52;
        std::uint8_t type;
        const char* gas1;
        const char* gas2;
        std::uint8_t flag_a;
        std::uint8_t flag_b;
        std::uint8_t two_gas;
    };
    // Byte 52 is the gas code. With the top bit set (0x80 to 0x88), both names from bytes 64 and
    // 68 are copied and installation[7] is 1, yet only 0x81, 0x85 and 0x87 give type 21. The low
    // codes 1, 5 and 14 name a single gas of their own, whatever the texts say. Codes 0 and 16
    // give type 0xE0 and no names.
    constexpr Case kCases[] = {
        {0x85, 21, "CO", "O2", 0, 1, 1},   {0x81, 21, "CO", "O2", 1, 1, 1},
        {0x87, 21, "CO", "O2", 1, 1, 1},   {0x80, 0xE0, "CO", "O2", 0, 0, 1},
        {0x88, 0xE0, "CO", "O2", 0, 0, 1}, {1, 21, "O2", "", 1, 0, 0},
        {5, 21, "CO2", "", 1, 0, 0},       {14, 21, "NH3", "", 0, 0, 0},
        {0, 0xE0, "", "", 0, 0, 0},        {16, 0xE0, "", "", 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int{c.byte52});
        SetUp();
        std::vector<std::uint8_t> data = Identity(12, c.byte52, {{64, "CO  O2  "}});
        // Byte 72 must reach installation[8] in every case, whether or not the gas code is valid.
        data[72] = 0x3C;
        ASSERT_EQ(Route(0, Frame("g124", data, 0)), 1);
        EXPECT_EQ(record_->sensor_type, c.type);
        EXPECT_EQ(record_->sub_kind, 12);
        // The first gas name is stored at variant[17] as a terminated string, the second at the
        // start of installation.
        EXPECT_STREQ(reinterpret_cast<const char*>(record_->variant + 17), c.gas1);
        EXPECT_STREQ(reinterpret_cast<const char*>(record_->installation), c.gas2);
        EXPECT_EQ(record_->installation[5], c.flag_a);
        EXPECT_EQ(record_->installation[6], c.flag_b);
        EXPECT_EQ(record_->installation[7], c.two_gas);
        EXPECT_EQ(record_->installation[8], 0x3C);
    }
}

TEST_F(SensorId, ConductivityItemsAndElectrodeCount) {
    // Bytes 53 and 78 of a reported-6 reply are published as data items, and the electrode count
    // follows the reported type: 1 for 6, 2 for 5.
    std::vector<std::uint8_t> data = Identity(6, 0, {});
    data[53] = 0x21;
    data[78] = 0x42;
    ASSERT_EQ(Route(0, Frame("g124", data, 0)), 1);
    EXPECT_EQ(Item(SENSOR_ID_ITEM_COND_53), 0x21);
    EXPECT_EQ(Item(SENSOR_ID_ITEM_COND_78), 0x42);
    EXPECT_EQ(Item(SENSOR_ID_ITEM_ELECTRODES), 1);
    // The second reply reuses the same record without SetUp; reported type 5 still sets the
    // electrode count to 2, although the record's type ends as 0xE0.
    ASSERT_EQ(Route(0, Frame("g124", Identity(5, 0, {}), 0)), 1);
    EXPECT_EQ(Item(SENSOR_ID_ITEM_ELECTRODES), 2);
    EXPECT_EQ(record_->sensor_type, 0xE0);
}

TEST_F(SensorId, FailedIdentityRepliesStoreNothing) {
    // Seeded so that any partial store from the refused replies below would show in the record.
    record_->sensor_type = 12;
    std::strcpy(record_->model, "KEEP");
    const std::vector<std::uint8_t> data = Identity(19, 0, {{0, "NEW"}});
    // Status 0x41 is refused: the route returns 0 and the record is untouched.
    EXPECT_EQ(Route(0, Frame("g124", data, 0x41)), 0);
    EXPECT_EQ(Route(0, Frame("g500", {1, 2, 3, 4}, 0)), 0);  // a "G500" reply to "G124"
    EXPECT_STREQ(record_->model, "KEEP");
    // A direct SENSOR_ID_StoreIdentity call fails for channel 2, for a frame three bytes short and
    // for slot 6, each time leaving the model as seeded.
    EXPECT_EQ(SENSOR_ID_StoreIdentity(2, kSlot, nullptr, 0), SENSOR_STATUS_FAILED);
    std::vector<std::uint8_t> frame = Frame("g124", data, 0);
    EXPECT_EQ(SENSOR_ID_StoreIdentity(kChannel, kSlot, frame.data(), frame.size() - 3),
              SENSOR_STATUS_FAILED);
    EXPECT_EQ(SENSOR_ID_StoreIdentity(kChannel, 6, frame.data(), frame.size()),
              SENSOR_STATUS_FAILED);
    EXPECT_STREQ(record_->model, "KEEP");
}

TEST_F(SensorId, VersionGate) {
    struct Case {
        const char* what;
        std::uint8_t type;
        const char* version1;
        std::vector<std::uint8_t> frame;
        std::uint8_t routed;
        std::uint8_t type_after;
    };
    // The first frame is a recorded "G500" reply: 2.2 as a big-endian single, status 0.
    const std::vector<std::uint8_t> kRecorded = {0x01, 0x03, 0x00, 0x0B, 0x67, 0x35, 0x30, 0x30,
                                                 0x40, 0x0C, 0xCC, 0xCD, 0x00, 0x73, 0xA6};
    // Conductivity (types 5 and 6) is gated on the value in the reply: 2.2 and exactly 2.1f pass,
    // while 2.0 and the next single below 2.1f turn the type into 0xE0. Optical O2 is gated on
    // version1 read as a number, so "10.0" passes although it sorts before "2.14" as text; "2.13"
    // and an empty text give 0xF1. CO2 keeps its type.
    const Case kCases[] = {
        {"conductivity 2.2", 5, "", kRecorded, 1, 5},
        {"conductivity 2.0", 5, "", Frame("g500", {0x40, 0x00, 0x00, 0x00}, 0), 1, 0xE0},
        {"conductivity 2.1f", 6, "", Frame("g500", {0x40, 0x06, 0x66, 0x66}, 0), 1, 6},
        {"conductivity just below 2.1f", 6, "", Frame("g500", {0x40, 0x06, 0x66, 0x65}, 0), 1,
         0xE0},
        {"optical O2 2.14", 12, "2.14", Frame("g500", {0, 0, 0, 0}, 0), 1, 12},
        {"optical O2 2.13", 12, "2.13", Frame("g500", {0, 0, 0, 0}, 0), 1, 0xF1},
        {"optical O2 10.0", 12, "10.0", Frame("g500", {0, 0, 0, 0}, 0), 1, 12},
        {"optical O2 without a number", 12, "", Frame("g500", {0, 0, 0, 0}, 0), 1, 0xF1},
        {"CO2 keeps its type", 17, "", Frame("g500", {0, 0, 0, 0}, 0), 1, 17},
        {"status 0x40 re-framed and stored", 5, "", Frame("g500", {0x40, 0, 0, 0}, 0x40), 1, 0xE0},
        {"status 0x41 rejected", 5, "", Frame("g500", {0x40, 0, 0, 0}, 0x41), 0, 5},
        {"a byte short", 5, "", Frame("g500", {0x40, 0, 0}, 0), 0, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Preset before routing, because the gate reads the type and version1 already in the
        // record.
        record_->sensor_type = c.type;
        std::strcpy(record_->version1, c.version1);
        EXPECT_EQ(Route(1, c.frame), c.routed);
        EXPECT_EQ(record_->sensor_type, c.type_after);
        if (c.routed == 1) {
            // A routed reply stores its four value bytes, which sit at offset 8 of each frame
            // here, in variant[1..4] whatever the gate decides. A refused reply leaves them zero.
            EXPECT_EQ(Bytes(record_->variant + 1, 4), Bytes(c.frame.data() + 8, 4));
        } else {
            EXPECT_EQ(Bytes(record_->variant + 1, 4), std::string(4, '\0'));
        }
    }
}

}  // namespace
