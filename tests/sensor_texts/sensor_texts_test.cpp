// The generated sensor texts against the firmware's own tables: every reply is a frame the sensor
// link accepts for its command, identification finds the named sensor, the conductivity records
// carry the requests the sensor link sends, and the sensor board loads and answers them.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_data.h"
#include "sensor_cmd.h"
#include "sensor_cmd_fields.h"
#include "sensor_cond.h"
#include "sensor_frame.h"
#include "sensor_id.h"
#include "sensor_image_names.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_identity.h"
#include "sensor_mem_read.h"
#include "sensor_mem_readall.h"
#include "sensor_texts.h"
#include "slave_rs.h"
#include "slave_text.h"

namespace {

// One section of a sensor text: the four-character tag from its header and the bytes decoded from
// the hex that follows it.
struct Section {
    std::string tag;
    std::vector<std::uint8_t> bytes;
};

// The sections of a text: headers "%TTTT%NNN%" with an optional "XDDD%" part, each followed by
// its bytes as the sensor board's hex reader collects them.
std::vector<Section> SectionsOf(std::string_view text) {
    // Scans the text for '%' and reads a header only where the fixed layout fits. For
    // "%G132%012%M000%\r\n03 01 ..." the tag is G132, the count is 12, the "M000%" part is
    // skipped, and twelve hex pairs are then collected.
    std::vector<Section> sections;
    std::size_t pos = 0;
    while ((pos = text.find('%', pos)) != std::string_view::npos) {
        // A '%' that cannot start a full ten-character header (too close to the end, or no '%' at
        // offsets 5 and 9) is stepped over one character at a time, so stray percent signs inside
        // other text do no harm.
        if (pos + 10 > text.size() || text[pos + 5] != '%' || text[pos + 9] != '%') {
            ++pos;
            continue;
        }
        std::size_t count = 0;
        // Only the three count digits are parsed; non-digits leave count at 0, which produces an
        // empty section.
        std::from_chars(text.data() + pos + 6, text.data() + pos + 9, count);
        Section section{std::string(text.substr(pos + 1, 4)), {}};
        pos += 10;
        // The optional "XDDD%" part is recognised only by a '%' in its fifth place; its letter and
        // digits are not read here.
        if (pos + 5 <= text.size() && text[pos + 4] == '%') {
            pos += 5;
        }
        std::array<std::uint8_t, 1024> bytes{};
        // pos is passed by address, so the next header search starts wherever the collector stops,
        // after this section's hex. Counts above the 1024-byte buffer are not supported by this
        // helper.
        const std::size_t collected = SLAVE_TEXT_CollectHexPairs(text, &pos, count, bytes);
        // A section whose hex runs short of its header count is reported with its tag, but the
        // bytes that were found are still kept.
        EXPECT_EQ(collected, count) << section.tag;
        section.bytes.assign(bytes.begin(), bytes.begin() + collected);
        sections.push_back(std::move(section));
    }
    return sections;
}

std::string Generated(std::string_view name) {
    std::string path = SENSOR_TEXTS_DIR;
    path.append("/").append(name);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Builds the text in this process. An unknown name gives an empty string rather than an error.
std::string Text(std::string_view name) {
    return SENSOR_TEXTS_Build(name).value_or("");
}

// The model text a sensor of a shipped name reports.
std::string ModelOf(std::string_view name) {
    // A name such as "COND_RXLII_1.txt" loses everything from its last '_', giving the stem
    // "COND_RXLII", which the table maps to the model the sensor reports. Any other stem falls
    // back to the part between the first and last underscore: "A_B_C.txt" gives "B".
    const std::size_t first = name.find('_');
    const std::size_t last = name.rfind('_');
    const std::string base(name.substr(0, last));
    static const std::pair<const char*, const char*> kReported[] = {
        {"COND_RXLII", "Kondrix"},
        {"COND_RXLII-P1", "Kondrix-P1"},
        {"TDL_1CH", "1CH_TDL"},
        {"TDL_2CH", "2CH_TDL"},
        {"PH_Selvane3", "Lumbra"},
        {"PH_QDX97", "zOZOR97"},
        {"PHORP_QDX97", "zOVOVIDI97"},
        {"O3_Vexon8277i", "SimVexon8277i"},
        {"O3_Vexon8297i", "clarO3"},
        {"DO_Vexon8027i", "Vexon8027i G"},
        {"DO_Vexon8022i", "Vexon8022i G"},
    };
    // Stems must match in full, so "COND_RXLII-P1" never resolves to the shorter "COND_RXLII"
    // entry.
    for (const auto& [stem, model] : kReported) {
        if (base == stem) {
            return model;
        }
    }
    // With a single underscore, first equals last and the fallback is an empty model.
    return std::string(name.substr(first + 1, last - first - 1));
}

// The shipped roles by resource id, with their tags in text order (M/S pairs count once).
struct RoleRow {
    // Inclusive range of resource ids that share this role.
    std::uint16_t first;
    std::uint16_t last;
    // Kind that SENSOR_TEXTS_KindOf must report for every name in the range.
    SensorTextKind kind;
    // Sensor type the reply role must carry; it is 0 for kinds that have no reply role.
    std::uint8_t sensor_type;
    // Space-separated tags in text order, with runs of the same tag written once, exactly as
    // TagListOf produces them. Kinds without sections have an empty list.
    const char* tags;
};
// Together the rows cover ids 17125 to 17189 without gaps or overlaps, so RoleOf finds at most one
// row for each shipped name.
constexpr RoleRow kRoles[] = {
    {17125, 17126, SensorTextKind::ReplyTable, 17,
     "G124 G500 G023 G100 G112 G131 G133 G134 G139 S112 S127 S131 S134 S139"},
    {17133, 17136, SensorTextKind::ReplyTable, 5,
     "G124 G500 G132 G135 G134 G137 G143 G142 G159 G100 G140 G136 G098 S142 S112 S138 S134 "
     "S141 S133 S137 S150"},
    {17155, 17164, SensorTextKind::ReplyTable, 12,
     "G124 G100 G500 G113 G129 G131 G132 G133 G134 G139 G540 S131 S112 S126 S127 S133 S134 "
     "S135 S136 S137 S139 S510 S540"},
    {17184, 17184, SensorTextKind::ReplyTable, 21,
     "G124 G100 G101 G131 G133 G135 G150 G151 G152 G153 S112 S127 S131 S134 S135 S150"},
    {17186, 17186, SensorTextKind::ReplyTable, 21,
     "G124 G100 G101 G131 G132 G135 G150 G151 G152 G153 S112 S127 S131 S134 S135 S150"},
    {17185, 17185, SensorTextKind::ReplyTable, 21,
     "G124 G100 G101 G131 G133 G135 S112 S127 S131 S134 S135 G901"},
    {17187, 17187, SensorTextKind::ReplyTable, 21,
     "G124 G100 G101 G131 G132 G135 S112 S127 S131 S134 S135 G901"},
    {17154, 17154, SensorTextKind::OneWireCommands, 0, "D00A C220"},
    {17168, 17169, SensorTextKind::OneWireCommands, 0, "D00A C220"},
    {17183, 17183, SensorTextKind::Document, 0, ""},
    {17127, 17132, SensorTextKind::Image, 0, ""},
    {17137, 17153, SensorTextKind::Image, 0, ""},
    {17165, 17167, SensorTextKind::Image, 0, ""},
    {17170, 17182, SensorTextKind::Image, 0, ""},
    {17188, 17189, SensorTextKind::Image, 0, ""},
};

// Returns nullptr for an id outside every range; the role test asserts against this for each built
// name.
const RoleRow* RoleOf(std::string_view name) {
    const std::uint16_t id = SENSOR_IMAGE_ResourceId(name);
    for (const RoleRow& row : kRoles) {
        if (id >= row.first && id <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

// Collapses consecutive sections with the same tag. For example, the twelve G132 request and
// answer sections of a conductivity text appear once, as "G132".
std::string TagListOf(const std::vector<Section>& sections) {
    std::string list;
    for (const Section& section : sections) {
        // Only the last four characters are compared, which is exactly the previously appended
        // tag, because every tag is four characters long.
        if (list.size() >= 4 && list.compare(list.size() - 4, 4, section.tag) == 0) {
            continue;
        }
        list += (list.empty() ? "" : " ") + section.tag;
    }
    return list;
}

// Only reply tables carry frames with command rows; the frame-level tests below walk only these.
std::vector<std::string_view> ReplyTableNames() {
    std::vector<std::string_view> names;
    for (std::string_view name : SENSOR_TEXTS_Names()) {
        if (SENSOR_TEXTS_KindOf(name) == SensorTextKind::ReplyTable) {
            names.push_back(name);
        }
    }
    return names;
}

// Four checks per name: the build's file and an in-process build must be identical, building twice
// must give the same text, and every name must have an image number. An unknown name must build
// nothing at all.
TEST(SensorTexts, EveryBuiltTextIsWrittenByTheBuildRunAsTheBuilderMakesIt) {
    const std::vector<std::string_view> names = SENSOR_TEXTS_Names();
    ASSERT_FALSE(names.empty());
    for (std::string_view name : names) {
        const std::string text = Text(name);
        EXPECT_FALSE(text.empty()) << name;
        EXPECT_EQ(Generated(name), text) << name;  // the build's run and this one agree
        EXPECT_EQ(Text(name), text) << name;
        EXPECT_TRUE(SENSOR_IMAGE_FindNumber(name).has_value()) << name;
    }
    EXPECT_FALSE(SENSOR_TEXTS_Build("PH_Unknown_1.txt").has_value());
}

TEST(SensorTexts, EachNameHasItsRolesKindTagsAndSizes) {
    for (std::string_view name : SENSOR_TEXTS_Names()) {
        const RoleRow* role = RoleOf(name);
        ASSERT_NE(role, nullptr) << name;
        EXPECT_EQ(SENSOR_TEXTS_KindOf(name), role->kind) << name;
        if (role->kind == SensorTextKind::Image) {
            // Image texts are raw hex dumps with no "%...%" headers, so section checks do not
            // apply to them.
            continue;  // no sections
        }
        const std::vector<Section> sections = SectionsOf(Text(name));
        EXPECT_EQ(TagListOf(sections), role->tags) << name;
        if (role->kind == SensorTextKind::OneWireCommands) {
            // A one-wire command file holds exactly two blocks: a 10-byte installation block and a
            // 32-byte calibration block.
            ASSERT_EQ(sections.size(), 2u) << name;
            EXPECT_EQ(sections[0].bytes.size(), 10u) << name;
            EXPECT_EQ(sections[1].bytes.size(), 32u) << name;
        }
        // Only reply tables have a reply role, and its sensor type must agree with the row that
        // covers the name.
        if (role->kind == SensorTextKind::ReplyTable) {
            ASSERT_TRUE(SENSOR_TEXTS_ReplyRole(name).has_value());
            EXPECT_EQ(SENSOR_TEXTS_ReplyRole(name)->sensor_type, role->sensor_type) << name;
        }
    }
}

// Pins the exact text form: header line, CR LF, then hex pairs each followed by a blank, and a
// final CR LF.
TEST(SensorTexts, SectionsAreAHeaderLineAndAHexLineEndingInCrLf) {
    const std::string text = Text("COND_RXLII_1.txt");
    // rfind with a start of 0 only matches at position 0, so this checks that the text begins with
    // the identification section.
    EXPECT_EQ(text.rfind("%G124%091%\r\n01 03 00 57 67 31 32 34 ", 0), 0u);
    EXPECT_NE(text.find("\r\n%G132%012%M000%\r\n03 01 00 08 47 31 33 32 01 01 84 E2 \r\n"),
              std::string::npos);
    EXPECT_NE(text.find("%G132%055%S000%\r\n01 03 00 33 67 31 33 32 "), std::string::npos);
    EXPECT_NE(text.find("\r\n%G132%012%M005%\r\n03 01 00 08 47 31 33 32 02 03 87 E0 \r\n"),
              std::string::npos);
}

// Every reply is one whole frame whose data length is the command row's: the link's reply check
// accepts it for the role's sensor type, identification replies in the start-up steps 0 and 1.
TEST(SensorTexts, EveryReplyPassesTheSensorLinksReplyCheck) {
    // Each reply section must parse as exactly one frame, with nothing left over, and its command
    // row must accept it for the table's sensor type.
    for (std::string_view name : ReplyTableNames()) {
        const std::uint8_t type = SENSOR_TEXTS_ReplyRole(name)->sensor_type;
        std::size_t exchanges = 0;
        for (Section& section : SectionsOf(Text(name))) {
            SensorFrameView view{};
            ASSERT_EQ(SENSOR_FRAME_Parse(section.bytes.data(), section.bytes.size(), &view), 1)
                << name << " " << section.tag;
            // Payload plus frame overhead must equal the section size, so no trailing bytes follow
            // the frame.
            EXPECT_EQ(view.payload.size() + SENSOR_FRAME_OVERHEAD, section.bytes.size());
            EXPECT_TRUE(SENSOR_FRAME_CheckIsValid(view)) << name << " " << section.tag;
            if (view.first == SENSOR_FRAME_REQUEST_FIRST) {
                ++exchanges;
                continue;
            }
            // The reply's first payload byte is its tag letter in lower case: 'G' - 'A' + 'a'
            // gives 'g'.
            EXPECT_EQ(view.payload[0], section.tag[0] - 'A' + 'a') << name;
            EXPECT_EQ(view.payload.back(), SENSOR_STATUS_OK) << name;
            // G901 has no command row; its payload is just the five bytes of header and status,
            // with no data.
            if (section.tag == "G901") {
                EXPECT_EQ(view.payload.size(), 5u) << name;  // no command row: no data
                continue;
            }
            // G124 is checked as start-up step 0 and G500 as start-up step 1. Every other tag is
            // checked as job step 50.
            const bool identity = section.tag == "G124" || section.tag == "G500";
            const std::uint8_t kind = identity ? SENSOR_FRAME_KIND_STARTUP : SENSOR_FRAME_KIND_JOB;
            const std::uint16_t step = section.tag == "G500" ? 1 : identity ? 0 : 50;
            std::vector<std::uint8_t> frame = section.bytes;
            EXPECT_EQ(SENSOR_CMD_CheckReply(kind, type, step, frame.size(), frame.data()), 0)
                << name << " " << section.tag;
            EXPECT_EQ(frame, section.bytes) << name << " " << section.tag;
        }
        EXPECT_EQ(exchanges, type == 5 ? 6u : 0u) << name;
    }
}

// Assembles four bytes with the most significant first and reinterprets them as a float. For
// example, 41 48 00 00 forms 0x41480000, which is 12.5f.
float BigEndianFloat(const std::uint8_t* bytes) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 |
                                bytes[2] << 8 | bytes[3]);
}

// Keeps the payload from its fifth byte up to, but not including, the trailing status byte. The
// payload must hold at least five bytes; for G901 the result is empty.
std::vector<std::uint8_t> DataOf(const Section& section) {
    SensorFrameView view{};
    EXPECT_EQ(SENSOR_FRAME_Parse(section.bytes.data(), section.bytes.size(), &view), 1);
    return {view.payload.begin() + 4, view.payload.end() - 1};
}

// Identification finds the type and model the name says, and the version admits the sensor.
TEST(SensorTexts, IdentificationFindsTheNamedSensor) {
    // For each reply table, identification must name the role's type and the model its file name
    // implies, and must carry a serial number.
    for (std::string_view name : ReplyTableNames()) {
        const std::uint8_t type = SENSOR_TEXTS_ReplyRole(name)->sensor_type;
        SensorMemIdentity identity{};
        bool version_seen = false;
        for (const Section& section : SectionsOf(Text(name))) {
            const std::vector<std::uint8_t> data = DataOf(section);
            if (section.tag == "G124") {
                ASSERT_EQ(SENSOR_CMD_ParseIdentity(0, data.data(), data.size(), &identity), 1);
                // The raw reported type goes through the firmware's mapping before it is compared,
                // so tables may report a type that differs from the role's number.
                EXPECT_EQ(SENSOR_ID_MapReportedType(identity.type), type) << name;
                EXPECT_NE(identity.type, SENSOR_ID_TYPE_INVALID) << name;
                EXPECT_EQ(std::string(identity.model), ModelOf(name)) << name;
                EXPECT_NE(identity.serial[0], '\0') << name;
            } else if (section.tag == "G500") {
                version_seen = true;
                // The version reply has a fixed data size. For type 5, its leading big-endian
                // float must be at least 2.1.
                ASSERT_EQ(data.size(), SENSOR_ID_G500_DATA);
                if (type == 5) {
                    EXPECT_GE(BigEndianFloat(data.data()), 2.1f) << name;
                }
            }
        }
        // Every reply table except type 21 carries a G500 version section; the kRoles tag lists
        // show the same split.
        EXPECT_EQ(version_seen, type != 21) << name;
        if (type == 12) {
            // from_chars stops at the first character that cannot be part of a float and leaves
            // version at 0 if nothing parses, which then fails the 2.14 bound.
            float version = 0;
            std::from_chars(identity.version1, identity.version1 + std::strlen(identity.version1),
                            version);
            EXPECT_GE(version, 2.14f) << name;
        }
        if (type == 21 && ModelOf(name) == "2CH") {
            EXPECT_EQ(identity.two_gas, 1) << name;
            EXPECT_STREQ(identity.gas1, "O2");
            EXPECT_STREQ(identity.gas2, "CO");
        }
    }
}

// The six recorded conductivity requests are those the sensor link sends in start-up steps 2-7.
TEST(SensorTexts, ConductivityRecordsCarryTheSensorLinksRequests) {
    // Rebuilds each of the six start-up requests from the conductivity command table and compares
    // it with the request recorded under "G132" and sub-index k.
    for (std::string_view name : ReplyTableNames()) {
        if (SENSOR_TEXTS_ReplyRole(name)->sensor_type != 5) {
            continue;
        }
        SlaveRs485Table table;
        SLAVE_RS_ParseTable(Text(name), table);
        for (std::uint8_t k = 0; k < 6; ++k) {
            // The context selects sensor type 5 and start-up step 2 + k, so k = 0..5 walks steps 2
            // to 7, as the board test does.
            ASSERT_EQ(SENSOR_CMD_SetContext(0, {5, SENSOR_ARGUMENT_NONE, 2u + k}), 1);
            std::array<std::uint8_t, 64> payload{};
            // Builds the request payload for the table's row, then wraps it in a request frame
            // with the same header and trailer the link puts on the wire.
            const std::uint16_t length =
                SENSOR_CMD_RequestRow(SENSOR_COND_GetTable(), 1, 0, payload.data(), payload.size());
            std::array<std::uint8_t, 64> frame{};
            const std::size_t frame_length =
                SENSOR_FRAME_Build(SENSOR_FRAME_REQUEST_FIRST, SENSOR_FRAME_REQUEST_SECOND,
                                   payload.data(), length, frame.data(), frame.size());
            // Entries are matched by tag and sub-index, so the six records may appear in the table
            // in any order.
            const auto* entry = std::find_if(
                table.entries.begin(), table.entries.end(), [k](const SlaveRs485Entry& e) {
                    return std::strcmp(e.tag.data(), "G132") == 0 && e.sub_index == k;
                });
            ASSERT_NE(entry, table.entries.end()) << name << " " << int(k);
            EXPECT_EQ(std::vector<std::uint8_t>(entry->request.begin(),
                                                entry->request.begin() + entry->request_length),
                      std::vector<std::uint8_t>(frame.begin(), frame.begin() + frame_length))
                << name << " " << int(k);
            // The answer names the record it carries.
            EXPECT_EQ(entry->reply[8], payload[4]) << name;
            // Payload bytes 4 and 5 are the group and record selectors; the answer repeats them at
            // frame bytes 8 and 9, as the board tests check against the selector list.
            EXPECT_EQ(entry->reply[9], payload[5]) << name;
        }
    }
}

// T starts value-initialised; APP_DATA_Get's return is not checked here.
template <typename T>
T ItemOf(DataItemId id) {
    T value{};
    APP_DATA_Get(id, 0, &value, sizeof value);
    return value;
}

// Every recorded answer runs through the sensor link's data-reply handler of its type; the kept
// calibration records come out validly dated, newest first, and the periodic reads report room
// temperature.
TEST(SensorTexts, RecordedAnswersReadAsDatedCalibrationsAtRoomTemperature) {
    // Feeds every recorded answer through the type's data-reply handler, then checks the
    // dictionary items it fills.
    for (std::string_view name : ReplyTableNames()) {
        SCOPED_TRACE(name);
        const std::uint8_t type = SENSOR_TEXTS_ReplyRole(name)->sensor_type;
        // The dictionary is reset for each table, so one table's items cannot satisfy another
        // table's checks.
        APP_DATA_Initialize();
        // Counts the G132 answers, so the n-th answer is handled as start-up step 2 + n, the step
        // whose request produced it.
        std::uint16_t record = 0;
        bool two_channel = false;
        for (Section& section : SectionsOf(Text(name))) {
            // Identity, version, G901 and recorded request frames carry no data for the data-reply
            // handler.
            if (section.tag == "G124" || section.tag == "G500" || section.tag == "G901" ||
                section.bytes[0] == SENSOR_FRAME_REQUEST_FIRST) {
                continue;
            }
            if (type == 5 && section.tag == "G132") {
                // The start-up step names the record the answer is read into.
                ASSERT_EQ(SENSOR_CMD_SetContext(0, {5, SENSOR_ARGUMENT_NONE, 2u + record++}), 1);
            }
            // Only the type-21 tables whose rows list G132 (17186 and 17187) are two-channel, and
            // they use a different set of day items.
            two_channel = two_channel || (type == 21 && section.tag == "G132");
            EXPECT_EQ(
                SENSOR_CMD_HandleDataReply(0, type, section.bytes.data(), section.bytes.size()),
                SENSOR_STATUS_OK)
                << section.tag;
        }
        // Day items of the six records in the order the sensor keeps them.
        std::vector<DataItemId> days = {0x3020002, 0x3020000, 0x3020004,
                                        0x3020006, 0x3020008, 0x302000A};
        // Type 5 keeps its six records in a different order; the list follows the order in which
        // the sensor keeps them, newest first.
        if (type == 5) {
            days = {0x3020002, 0x3020000, 0x3020018, 0x3020006, 0x3020004, 0x3020008};
            EXPECT_NEAR(ItemOf<float>(0x3000024), 0.1f, 0.001f) << "cell constant";
            EXPECT_FLOAT_EQ(ItemOf<float>(0x300004F), 1.0f) << "temperature probe gain";
            EXPECT_FLOAT_EQ(ItemOf<float>(0x100001A), 25.0f);
            // What QDX Diagnostics shows: highest temperature and conductivity, the excursion
            // counters and the CIP and SIP cycles ("G134").
            EXPECT_FLOAT_EQ(ItemOf<float>(0x100001C), 41.5f) << "highest temperature";
            EXPECT_FLOAT_EQ(ItemOf<float>(0x100001D), 12880.0f) << "highest conductivity";
            EXPECT_EQ(ItemOf<std::uint16_t>(0x1020009), 3) << "high temperature excursions";
            EXPECT_EQ(ItemOf<std::uint16_t>(0x102000A), 1) << "high conductivity excursions";
            EXPECT_EQ(ItemOf<std::uint16_t>(0x1020000), 12) << "CIP cycles";
            EXPECT_EQ(ItemOf<std::uint16_t>(0x1020001), 4) << "SIP cycles";
            // The limits those counters count against and the calibration interval ("G137"):
            // Technical Service and QDX Setup show them.
            EXPECT_FLOAT_EQ(ItemOf<float>(0x100001F), 40.0f) << "temperature excursion limit";
            EXPECT_FLOAT_EQ(ItemOf<float>(0x1000020), 10000.0f) << "conductivity excursion limit";
            EXPECT_EQ(ItemOf<std::uint16_t>(0x1020016), 60) << "calibration interval, days";
        } else {
            EXPECT_FLOAT_EQ(ItemOf<float>(0x100000A), 25.0f);
        }
        if (type == 21) {
            days = two_channel ? std::vector<DataItemId>{0x3020002, 0x3020004, 0x3020008,
                                                         0x302000A, 0x302000C, 0x302000E}
                               : std::vector<DataItemId>{0x3020002, 0x3020000, 0x3020006,
                                                         0x3020008, 0x302000A, 0x302000C};
            // The two-channel layout starts its four validity flags one item later than the
            // single-channel one.
            const DataItemId first_valid = two_channel ? 0x3010001 : 0x3010000;
            for (DataItemId valid = first_valid; valid <= first_valid + 3; ++valid) {
                EXPECT_EQ(ItemOf<std::uint8_t>(valid), 1) << std::hex << valid;
            }
        }
        // Types 12 and 17 must mark the four validity items starting at the base item.
        if (type == 12 || type == 17) {
            for (DataItemId valid = 0x3010000; valid <= 0x3010003; ++valid) {
                EXPECT_EQ(ItemOf<std::uint8_t>(valid), 1) << std::hex << valid;
            }
        }
        // Each later day must be strictly smaller than the one before. This requires both
        // newest-first order and six distinct dates.
        for (std::size_t k = 0; k < days.size(); ++k) {
            const std::uint16_t day = ItemOf<std::uint16_t>(days[k]);
            EXPECT_EQ(SENSOR_IsValidDay(day), 1) << k;
            if (k > 0) {
                EXPECT_LT(day, ItemOf<std::uint16_t>(days[k - 1])) << k;
            }
        }
    }
}

// The sensor board's loader takes every reply table whole, within its limits.
TEST(SensorTexts, TheBoardLoadsEveryReplyTableWithinItsLimits) {
    // Every reply table must fit the board loader's limits: at most 51199 characters of text, each
    // frame within a frame buffer, and no more entries than the table holds.
    for (std::string_view name : ReplyTableNames()) {
        const std::string text = Text(name);
        EXPECT_LE(text.size(), 51199u) << name;
        std::size_t sections = 0;
        std::size_t answers = 0;
        for (const Section& section : SectionsOf(text)) {
            EXPECT_LE(section.bytes.size(), SLAVE_RS_FRAME_SIZE) << name;
            ++sections;
            // Only frames that start with the reply byte become table entries; recorded requests
            // do not.
            answers += section.bytes[0] == SENSOR_FRAME_REPLY_FIRST ? 1 : 0;
        }
        SlaveRs485Table table;
        SLAVE_RS_ParseTable(text, table);
        std::size_t entries = 0;
        for (const SlaveRs485Entry& entry : table.entries) {
            // Entries with an empty tag are unused slots and are not counted.
            if (entry.tag[0] != '\0') {
                ++entries;
                EXPECT_GT(entry.reply_length, 0u) << name << " " << entry.tag.data();
            }
        }
        // The loader must have kept one entry per answer frame, neither dropping nor merging any.
        EXPECT_EQ(entries, answers) << name;
        EXPECT_LE(entries, SLAVE_RS_ENTRIES) << name;
    }
}

// The conductivity table on the board: each G132 request gets its own record, and a value push
// lands in the G159 answer.
TEST(SensorTexts, ConductivityTableAnswersOnTheBoard) {
    // The board connects by file name, relative to the working folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder is restored before the ASSERT, so a failed connect cannot leave later
    // tests running in the texts folder.
    std::filesystem::current_path(SENSOR_TEXTS_DIR);
    SlaveRs485 rs;
    const std::uint8_t connected = SLAVE_RS_Connect(rs, true, "COND_RXLII_1.txt", false);
    std::filesystem::current_path(before);
    ASSERT_EQ(connected, 1);
    const std::uint8_t selectors[6][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}};
    for (const auto& selector : selectors) {
        std::vector<std::uint8_t> request = SENSOR_TEXTS_RequestFrame("G132", selector);
        // The request is copied into a frame-sized buffer because the answer is written back into
        // the same buffer; bytes 8 and 9 are read from it afterwards.
        std::array<std::uint8_t, SLAVE_RS_FRAME_SIZE> buffer{};
        std::copy(request.begin(), request.end(), buffer.begin());
        SlaveAnswerSlot slot;
        SLAVE_RS_Answer(rs, static_cast<std::uint16_t>(request.size()), buffer.data(), slot);
        ASSERT_TRUE(slot.flags & SLAVE_RS_SLOT_READY);
        // 55 bytes matches the "%G132%055%S000%" header of a recorded answer.
        EXPECT_EQ(slot.length, 55u);
        EXPECT_EQ(buffer[8], selector[0]);
        EXPECT_EQ(buffer[9], selector[1]);
    }
    const float values[8] = {12.5f, 25.0f, 0, 0, 0, 0, 0, 0};
    // Pushes type-5 inputs; the first two values are conductivity and temperature.
    SLAVE_INPUT_UpdatePages(rs, 5, values);
    std::array<std::uint8_t, 60> data{};
    ASSERT_EQ(SLAVE_RS_ReadData(rs, "G159", 0, data), 60u);
    // 12.5f encodes as 41 48 00 00 and 25.0f as 41 C8 00 00, with one zero byte between them in
    // the G159 data.
    const std::uint8_t expected[] = {0x41, 0x48, 0x00, 0x00, 0x00, 0x41, 0xC8, 0x00, 0x00};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), data.begin()));
}

// The board-kept pH record decodes through the sensor link's block reader.
TEST(SensorTexts, OneWireCommandFilesHoldTheInstallationAndCalibrationBlocks) {
    // The shared command file has two blocks, and its installation block is all 0xFF.
    const std::vector<Section> common = SectionsOf(Text("OneWire_Common_cmd.txt"));
    ASSERT_EQ(common.size(), 2u);
    EXPECT_EQ(common[0].bytes, std::vector<std::uint8_t>(10, 0xFF));  // no installation block
    for (std::string_view name : {"PH_Selvane3_cmd_1.txt", "PH_Selvane3_cmd_3.txt"}) {
        const std::vector<Section> sections = SectionsOf(Text(name));
        ASSERT_EQ(sections.size(), 2u);
        // Both pH command files carry the same 10-byte installation block.
        EXPECT_EQ(sections[0].bytes, (std::vector<std::uint8_t>{1, 4, 0, 1, 0, 0, 0, 0, 0, 0}));
        SensorMemPhCal record{};
        std::uint16_t offset = 0;
        // Unpacking starts at offset 0 and must advance offset by the whole 32-byte block.
        ASSERT_EQ(SENSOR_MEM_UnpackPhCalBlock(sections[1].bytes.data(), sections[1].bytes.size(),
                                              &offset, &record),
                  1);
        EXPECT_EQ(offset, 32u);
        // The record the images keep on page 16: potential and redox potential in mV, room
        // temperature, glass and reference resistances.
        EXPECT_NEAR(record.value[1], -18.0f, 1.0f);
        EXPECT_NEAR(record.value[2], 25.0f, 0.01f);
        EXPECT_FLOAT_EQ(record.value[3], 220.0f);
        EXPECT_FLOAT_EQ(record.value[4], 250.0f);
        EXPECT_FLOAT_EQ(record.value[5], 12.0f);
    }
}

// Image names are the texts that the image tests below read as raw page dumps.
std::vector<std::string_view> ImageNames() {
    std::vector<std::string_view> names;
    for (std::string_view name : SENSOR_TEXTS_Names()) {
        if (SENSOR_TEXTS_KindOf(name) == SensorTextKind::Image) {
            names.push_back(name);
        }
    }
    return names;
}

// Images come in the shipped sizes only and in the form the board writes them back; the board
// reads them whole.
TEST(SensorTextImages, ShippedSizesInTheBoardsOwnForm) {
    ASSERT_FALSE(ImageNames().empty());
    for (std::string_view name : ImageNames()) {
        const std::string text = Text(name);
        // The image role gives the byte count the board must read back from the text.
        const std::size_t size = SENSOR_TEXTS_ImageRole(name)->size;
        if (name.starts_with("Unknown_")) {
            EXPECT_EQ(size, 512u) << name;
        } else if (name.find("QDX97") != std::string_view::npos) {
            EXPECT_EQ(size, 8192u) << name;
        } else {
            EXPECT_TRUE(size == 547 || size == 1024 || size == 1027) << name << " " << size;
            // 17 * 32 = 544 bytes, so pages 0 to 16 must all be present in every image of the
            // common sizes.
            EXPECT_GE(size, 17u * 32) << name;  // the live page is there
        }
        EXPECT_LE(text.size(), 51199u) << name;
        // The 0xEE fill does not limit the result: ReadImage's return must equal the role's size,
        // however much of the buffer it writes.
        std::vector<std::uint8_t> image(8192, 0xEE);
        ASSERT_EQ(SLAVE_TEXT_ReadImage(text, image), size) << name;
        // The image is written back at three characters per byte, and must reproduce the shipped
        // text exactly.
        std::string written(3 * size, '\0');
        ASSERT_EQ(SLAVE_TEXT_WriteImage({image.data(), size}, written), written.size());
        EXPECT_EQ(written, text) << name;
    }
}

// The firmware's read-all, fed with the image's pages, finds the type the name stands for.
TEST(SensorTextImages, ReadAllIdentifiesTheNamedType) {
    constexpr std::uint8_t kChannel = 0;
    constexpr std::uint8_t kKey = 1;
    struct Case {
        const char* prefix;
        std::uint8_t type;
        std::uint8_t sub_kind;
    };
    // The types the front end's model table gives each kind of sensor.
    const Case cases[] = {
        {"COND_", 8, 0},          {"DO_Vexon8527i", 1, 0},  {"DO_Vexon8077i", 2, 0},
        {"DO_QRD947", 2, 0},      {"DO_Vexon8027i", 3, 0},  {"DO_Vexon8022i", 15, 0},
        {"O3_Vexon8277i", 13, 1}, {"O3_Vexon8297i", 13, 2}, {"PH", 0, 0},
        {"pNa_", 14, 0},          {"CO2_", 16, 0},          {"Unknown_", 0xE0, 0}};
    for (std::string_view name : ImageNames()) {
        const Case* expected = nullptr;
        // The last matching prefix wins, so a longer prefix listed after "PH" would override it.
        // In the current list only "PH" shares its start with other names.
        for (const Case& c : cases) {
            if (name.starts_with(c.prefix)) {
                expected = &c;
            }
        }
        ASSERT_NE(expected, nullptr) << name;
        std::vector<std::uint8_t> image(8192, 0);
        SLAVE_TEXT_ReadImage(Text(name), image);
        APP_DATA_Initialize();
        SENSOR_MEM_Initialize();
        SensorRecord* record = APP_CHANNEL_GetPositionRecord(kKey);
        ASSERT_NE(record, nullptr);
        *record = SensorRecord{};
        // Stores the main pages and then pages 33, 34 and 64 to 66, each 32 bytes, taken from the
        // image at offset page * 32. Page 66 ends at byte 2144, well inside the 8192-byte buffer.
        for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
            ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, page, image.data() + page * 32, 32), 1);
        }
        for (std::uint16_t page : {33, 34, 64, 65, 66}) {
            ASSERT_EQ(SENSOR_MEM_StorePage(kChannel, page, image.data() + page * 32, 32), 1);
        }
        SENSOR_MEM_ClearDirty(kChannel);
        // The start-up reads the installation page first; only the extended pH sensors fill it.
        std::uint8_t block[12] = {};
        std::uint8_t count = 0;
        std::uint16_t pages[8] = {};
        const bool extended = name.find("QDX97") != std::string_view::npos;
        // Reading the installation page must succeed only for the extended sensors, whose names
        // contain QDX97; every other image must report none.
        EXPECT_EQ(SENSOR_MEM_ReadInstallPage(kChannel, block, &count, pages, std::size(pages)),
                  extended ? 1 : 0)
            << name;
        // The live chain reads the installation page only for a sensor with the option bit.
        EXPECT_EQ(SENSOR_MEM_GetOptionBit(kChannel), extended ? 1 : 0) << name;
        if (extended) {
            EXPECT_EQ(block[0], 2);
            // For the extended sensors, block[0] must be 2 and the page count must be 3.
            EXPECT_EQ(count, 3u);  // pages 30, 33 and 34
            // The installation block goes into the record before ReadAll, in the same order the
            // start-up uses.
            std::copy(std::begin(block), std::end(block), record->installation);
        }
        // The record's type must agree both with the prefix table and with the image role, so the
        // two tables cannot drift apart.
        EXPECT_EQ(SENSOR_MEM_ReadAll(kChannel, kKey), 1) << name;
        EXPECT_EQ(record->sensor_type, expected->type) << name;
        EXPECT_EQ(record->sensor_type, SENSOR_TEXTS_ImageRole(name)->sensor_type) << name;
        EXPECT_EQ(record->sub_kind, expected->sub_kind) << name;
        // The 0xE0 case has no model to compare against.
        if (expected->type != 0xE0) {
            EXPECT_EQ(std::string(record->model), ModelOf(name)) << name;
        }
    }
}

}  // namespace

namespace {

// Constants shared by the helpers below and by the record test.
constexpr std::uint8_t kChannel = 0;
constexpr std::uint8_t kKey = 1;

// Loads name's image into channel 0's page cache as the one-wire reads leave it, and lets the
// firmware's read-all identify it. The record of position 1 is the channel's.
SensorRecord* LoadImage(std::string_view name) {
    // The same loading sequence as the read-all test, without assertions. The returned pointer is
    // position 1's record, and the next call overwrites it.
    std::vector<std::uint8_t> image(8192, 0);
    SLAVE_TEXT_ReadImage(Text(name), image);
    APP_DATA_Initialize();
    SENSOR_MEM_Initialize();
    SensorRecord* record = APP_CHANNEL_GetPositionRecord(kKey);
    *record = SensorRecord{};
    for (std::uint16_t page = 0; page < SENSOR_MEM_MAIN_PAGES; ++page) {
        SENSOR_MEM_StorePage(kChannel, page, image.data() + page * 32, 32);
    }
    for (std::uint16_t page : {33, 34, 64, 65, 66}) {
        SENSOR_MEM_StorePage(kChannel, page, image.data() + page * 32, 32);
    }
    SENSOR_MEM_ClearDirty(kChannel);
    std::uint8_t block[12] = {};
    std::uint8_t count = 0;
    std::uint16_t pages[8] = {};
    // The installation block is copied only when the page reads successfully, so non-extended
    // images leave the record's installation field zeroed.
    if (SENSOR_MEM_ReadInstallPage(kChannel, block, &count, pages, std::size(pages)) == 1) {
        std::copy(std::begin(block), std::end(block), record->installation);
    }
    EXPECT_EQ(SENSOR_MEM_ReadAll(kChannel, kKey), 1) << name;
    return record;
}

// A calibration history as the firmware reads it: every entry dated validly, newest first, the
// header dated as the newest entry.
void ExpectDatedHistory(const SensorMemLogRecord& log, std::size_t entries, std::string_view name) {
    // The header date must be a valid header date and equal the newest entry's date.
    EXPECT_EQ(SENSOR_MEM_IsValidHeaderDate(log.date), 1) << name;
    EXPECT_EQ(log.date, log.entry[0].date) << name;
    for (std::size_t e = 0; e < entries; ++e) {
        EXPECT_EQ(SENSOR_MEM_IsValidLogEntry(log.entry[e].date, log.entry[e].time), 1)
            << name << " entry " << e;
        // Entry times are minutes of the day, so 1439 (23:59) is the largest allowed value.
        EXPECT_LT(log.entry[e].time, 24 * 60) << name;
        EXPECT_NE(log.entry[e].text[0], ' ') << name << " entry " << e << " names its operator";
        if (e > 0) {
            // Dates must strictly decrease: newest entry first, and no two entries on the same
            // day.
            EXPECT_LT(log.entry[e].date, log.entry[e - 1].date) << name << " entry " << e;
        }
    }
}

}  // namespace

// The values beyond identity, read back by the firmware's own record and log readers: a pH
// electrode near zero point 7 and 100 % slope, oxygen and ozone slopes inside the firmware's
// warning bands, a conductivity cell constant, room temperature, dated histories.
TEST(SensorTextImages, RecordsAndLogsReadAsPlausibleCalibrations) {
    // Unknown images have no calibration records to read, so they are skipped.
    for (std::string_view name : ImageNames()) {
        if (name.starts_with("Unknown_")) {
            continue;
        }
        SCOPED_TRACE(name);
        SensorRecord* record = LoadImage(name);
        const std::uint8_t type = record->sensor_type;
        SensorMemLogRecord log{};
        // Types 0, 14 and 16 are read with the pH-style calibration and log readers.
        if (type == 0 || type == 14 || type == 16) {
            SensorMemPhCal live{};
            // The extended sensors keep their live values in layout B.
            ASSERT_EQ(name.find("QDX97") != std::string_view::npos
                          ? SENSOR_MEM_ReadPhCalB(kChannel, &live)
                          : SENSOR_MEM_ReadPhCal(kChannel, &live),
                      1);
            EXPECT_NEAR(live.value[2], 25.0f, 0.01f);  // temperature
            EXPECT_NEAR(live.value[1], -18.0f, 1.0f);  // mV at pH 7.25
            EXPECT_GT(live.value[4], 50.0f);           // glass resistance
            ASSERT_EQ(SENSOR_MEM_ReadPhLogInto(kChannel, type, &log), 1);
            ExpectDatedHistory(log, SENSOR_MAP_LOG_ENTRIES, name);
            // header[1] is the slope in mV per pH, and -59.16 is the ideal slope at 25 degC. For
            // example, -58.27 / -59.16 * 100 gives about 98.5 %.
            EXPECT_NEAR(log.header[1] / -59.16f * 100.0f, 98.5f, 0.5f);  // slope, %
            EXPECT_NEAR(log.header[2], 7.0f, 0.1f);                      // zero point
            for (const SensorMemLogEntry& entry : std::span(log.entry, SENSOR_MAP_LOG_ENTRIES)) {
                // Two points: buffers 7.00 and 4.01 at 25 degC.
                EXPECT_NEAR(entry.value[2], 7.0f, 0.002f);
                EXPECT_NEAR(entry.value[6], 4.01f, 0.002f);
                EXPECT_NEAR(entry.value[4], 25.0f, 0.05f);
                EXPECT_NEAR(entry.value[8], 25.0f, 0.05f);
                // Slope from the two buffers' millivolt readings. For example, 0 mV at 7.00 and
                // +175 mV at 4.01 give 175 / -2.99 = -58.5 mV/pH, which is about 98.9 %.
                const float slope = (entry.value[7] - entry.value[3]) / (4.01f - 7.0f);
                EXPECT_GT(slope / -59.16f * 100.0f, 95.0f);
                EXPECT_LT(slope / -59.16f * 100.0f, 102.0f);
                EXPECT_NEAR(entry.value[15], 7.0f, 0.002f);
                EXPECT_EQ(entry.integer[20], 1u) << "two-point method";
            }
        } else if (type == 1 || type == 2 || type == 3 || type == 15) {
            SensorMemO2Cal cal{};
            ASSERT_EQ(SENSOR_MEM_ReadO2Cal(kChannel, &cal), 1);
            EXPECT_NEAR(cal.temperature, 25.0f, 0.01f);
            EXPECT_EQ(cal.value16, 10132u);  // air pressure, 0.1 hPa
            // Slopes in nA inside the warning bands of the types (type 15: pA, negative).
            struct Band {
                std::uint8_t type;
                float low, high;
            };
            const Band bands[] = {{1, -90, -35}, {2, -460, -250}, {3, -5000, -3000}};
            ASSERT_EQ(SENSOR_MEM_ReadO2LogInto(kChannel, &log), 1);
            ExpectDatedHistory(log, SENSOR_MAP_LOG_ENTRIES, name);
            for (const Band& band : bands) {
                if (band.type == type) {
                    // The page slope divided by 1000 is compared in the band's units, and the log
                    // header and every entry must fall in the same band.
                    EXPECT_GT(cal.slope / 1000.0f, band.low);
                    EXPECT_LT(cal.slope / 1000.0f, band.high);
                    EXPECT_GT(log.header[1], band.low);
                    EXPECT_LT(log.header[1], band.high);
                    for (const SensorMemLogEntry& entry :
                         std::span(log.entry, SENSOR_MAP_LOG_ENTRIES)) {
                        EXPECT_GT(entry.value[3], band.low);
                        EXPECT_LT(entry.value[3], band.high);
                    }
                }
            }
            EXPECT_LT(cal.slope, 0.0f);
            EXPECT_NEAR(log.entry[0].value[6], 25.0f, 0.05f);
            EXPECT_NEAR(log.entry[0].value[7], 1013.0f, 0.5f);
        } else if (type == 13) {
            // A sub-kind of 2 selects the type-18 readers for both the calibration page and the
            // log.
            const bool class18 = record->sub_kind == 2;
            SensorMemO3Cal cal{};
            ASSERT_EQ(class18 ? SENSOR_MEM_ReadO3CalType18(kChannel, &cal)
                              : SENSOR_MEM_ReadO3Cal(kChannel, &cal),
                      1);
            EXPECT_NEAR(cal.temperature, 25.0f, 0.01f);
            EXPECT_FLOAT_EQ(cal.second, 0.0f);
            EXPECT_LT(cal.slope, 0.0f);
            // The lower slope bound is ten times wider for the type-18 layout.
            EXPECT_GT(cal.slope, class18 ? -8000000.0f : -900000.0f);
            ASSERT_EQ(class18 ? SENSOR_MEM_ReadO3LogBInto(kChannel, &log)
                              : SENSOR_MEM_ReadO3LogInto(kChannel, &log),
                      1);
            ExpectDatedHistory(log, SENSOR_MAP_LOG_ENTRIES, name);
            // The log keeps the slope in uA, the page in pA.
            EXPECT_NEAR(log.header[1] * 1e6f, cal.slope, std::abs(cal.slope) * 0.01f);
            EXPECT_NEAR(log.entry[0].value[6], 25.0f, 0.05f);
            // The membrane's permeability polynomial is 1 at 25 degC and falls with the
            // temperature; the concentration limit is 5 mg/l (kept in ppb).
            SensorMemO3Meas meas{};
            ASSERT_EQ(SENSOR_MEM_ReadO3MeasData(kChannel, &meas, class18 ? 1 : 0), 1);
            EXPECT_NEAR(meas.value[9], 1.0f, 0.05f) << "c0";
            EXPECT_LT(meas.value[10], 0.0f) << "c1";
            // value[0] is the concentration limit in ppb: 5000 ppb is 5 mg/l.
            EXPECT_NEAR(meas.value[0], 5000.0f, 20.0f) << "limit, ppb";
        } else {
            // Any image type not handled above must be conductivity, type 8.
            ASSERT_EQ(type, 8);
            // LoadCondCal writes the cell constant and temperature into dictionary items, which
            // are then read back by block, type and index.
            ASSERT_EQ(SENSOR_MEM_LoadCondCal(kChannel), 1);
            float cell = 0;
            float temperature = 0;
            APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 24), kChannel, &cell,
                         sizeof cell);
            APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 10), kChannel,
                         &temperature, sizeof temperature);
            EXPECT_NEAR(cell, 0.1f, 0.001f);
            EXPECT_NEAR(temperature, 25.0f, 0.01f);
            ASSERT_EQ(SENSOR_MEM_ReadCondLogInto(kChannel, &log), 1);
            ExpectDatedHistory(log, SENSOR_MAP_LOG_ENTRIES, name);
            // The log header's cell constant must match the live one to within 1e-4.
            EXPECT_NEAR(log.header[1], cell, 1e-4f);
            for (const SensorMemLogEntry& entry : std::span(log.entry, SENSOR_MAP_LOG_ENTRIES)) {
                EXPECT_NEAR(entry.value[3], 0.1f, 0.001f);  // cell constant
                EXPECT_NEAR(entry.value[5], 25.0f, 0.01f);
                // The pages' mS/cm: the standard (the instrument's information float 40, in
                // uS/cm once stored, which the next calibration proposes) and the reading in it.
                EXPECT_NEAR(entry.value[4], 1.413f, 1e-5f);
                EXPECT_NEAR(entry.value[6], 1.41f, 1e-5f);
            }
            // Storing the log moves the standard into the information item in uS/cm: 1.413 mS/cm
            // becomes 1413.
            SENSOR_MEM_StoreCondLog(kChannel, log);
            float standard = 0;
            APP_DATA_Get(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_FLOAT, 40), kChannel,
                         &standard, sizeof standard);
            EXPECT_NEAR(standard, 1413.0f, 0.01f);
        }
    }
}
