#include "sensor_texts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "sensor_frame.h"
#include "sensor_image.h"
#include "sensor_image_names.h"
#include "sensor_map.h"
#include "sensor_type.h"
#include "sensor_value.h"

namespace {

// ---- Reply tables by role ---------------------------------------------------------------------

constexpr std::uint16_t kIdentityData = 80;
constexpr std::uint16_t kVersionData = 4;

constexpr SensorReplyTag kCo2HighTags[] = {
    {"G124", kIdentityData, 0},
    {"G500", kVersionData, 0},
    {"G023", 32, 0},
    {"G100", 60, 0},
    {"G112", 69, 0},
    {"G131", 13, 0},
    {"G133", 96, 0},
    {"G134", 8, 0},
    {"G139", 8, 0},
    {"S112", 0, 0},
    {"S127", 0, 0},
    {"S131", 0, 0},
    {"S134", 0, 0},
    {"S139", 0, 0},
};

// The conductivity sensor's "G132" answers depend on the record its request selects: six
// recorded exchanges, in the order the start-up reads them.
constexpr std::size_t kCondRecords = 6;
constexpr std::uint8_t kCondSelectors[kCondRecords][2] = {{1, 1}, {1, 2}, {1, 3},
                                                          {2, 1}, {2, 2}, {2, 3}};
constexpr SensorReplyTag kCondTags[] = {
    {"G124", kIdentityData, 0},
    {"G500", kVersionData, 0},
    {"G132", 44, kCondRecords},
    {"G135", 80, 0},
    {"G134", 48, 0},
    {"G137", 48, 0},
    {"G143", 96, 0},
    {"G142", 46, 0},
    {"G159", 60, 0},
    {"G100", 96, 0},
    {"G140", 4, 0},
    {"G136", 22, 0},
    {"G098", 4, 0},
    {"S142", 0, 0},
    {"S112", 0, 0},
    {"S138", 0, 0},
    {"S134", 0, 0},
    {"S141", 0, 0},
    {"S133", 0, 0},
    {"S137", 0, 0},
    {"S150", 0, 0},
};

constexpr SensorReplyTag kOpticalO2Tags[] = {
    {"G124", kIdentityData, 0},
    {"G100", 96, 0},
    {"G500", kVersionData, 0},
    {"G113", 55, 0},
    {"G129", 25, 0},
    {"G131", 5, 0},
    {"G132", 96, 0},
    {"G133", 4, 0},
    {"G134", 12, 0},
    {"G139", 8, 0},
    {"G540", 4, 0},
    {"S131", 0, 0},
    {"S112", 0, 0},
    {"S126", 0, 0},
    {"S127", 0, 0},
    {"S133", 0, 0},
    {"S134", 0, 0},
    {"S135", 0, 0},
    {"S136", 0, 0},
    {"S137", 0, 0},
    {"S139", 0, 0},
    {"S510", 0, 0},
    {"S540", 0, 0},
};

// Gas analysers: the one-channel analyser reads its value by "G133", the two-channel one by
// "G132"; the page-1 tables add the diagnostic files, the page-3 tables "G901" instead.
constexpr SensorReplyTag kTdlOneFilesTags[] = {
    {"G124", kIdentityData, 0},
    {"G100", 58, 0},
    {"G101", 63, 0},
    {"G131", 20, 0},
    {"G133", 96, 0},
    {"G135", 4, 0},
    {"G150", 9, 0},
    {"G151", 10, 0},
    {"G152", 80, 0},
    {"G153", 215, 0},
    {"S112", 0, 0},
    {"S127", 0, 0},
    {"S131", 0, 0},
    {"S134", 0, 0},
    {"S135", 0, 0},
    {"S150", 0, 0},
};
constexpr SensorReplyTag kTdlTwoFilesTags[] = {
    {"G124", kIdentityData, 0},
    {"G100", 58, 0},
    {"G101", 63, 0},
    {"G131", 20, 0},
    {"G132", 100, 0},
    {"G135", 4, 0},
    {"G150", 9, 0},
    {"G151", 10, 0},
    {"G152", 80, 0},
    {"G153", 215, 0},
    {"S112", 0, 0},
    {"S127", 0, 0},
    {"S131", 0, 0},
    {"S134", 0, 0},
    {"S135", 0, 0},
    {"S150", 0, 0},
};
constexpr SensorReplyTag kTdlOneTags[] = {
    {"G124", kIdentityData, 0},
    {"G100", 58, 0},
    {"G101", 63, 0},
    {"G131", 20, 0},
    {"G133", 96, 0},
    {"G135", 4, 0},
    {"S112", 0, 0},
    {"S127", 0, 0},
    {"S131", 0, 0},
    {"S134", 0, 0},
    {"S135", 0, 0},
    {"G901", 0, 0},
};
constexpr SensorReplyTag kTdlTwoTags[] = {
    {"G124", kIdentityData, 0},
    {"G100", 58, 0},
    {"G101", 63, 0},
    {"G131", 20, 0},
    {"G132", 100, 0},
    {"G135", 4, 0},
    {"S112", 0, 0},
    {"S127", 0, 0},
    {"S131", 0, 0},
    {"S134", 0, 0},
    {"S135", 0, 0},
    {"G901", 0, 0},
};

// What identification must find in a role's "G124" answer: the reported type (byte 51), the
// variant or gas code (byte 52), and the serial text length of its layout.
struct IdentityForm {
    std::uint8_t reported_type;
    std::uint8_t variant;
    std::size_t serial_length;
};

struct ReplyRoleRow {
    std::string_view prefix;  // the name's kind word and model, up to the page number
    std::uint8_t sensor_type;
    std::span<const SensorReplyTag> tags;
    IdentityForm identity;
};

constexpr std::uint8_t kTwoGasCode = 0x81;  // two gases, both named in the answer
constexpr std::uint8_t kOxygenGasCode = 1;
constexpr ReplyRoleRow kReplyRoles[] = {
    {"CO2hi_Vexon2277i_1", 17, kCo2HighTags, {11, 0, 7}},
    {"CO2hi_Vexon2277i_3", 17, kCo2HighTags, {11, 0, 7}},
    {"COND_RXLII-P1_1", 5, kCondTags, {6, 0, 14}},
    {"COND_RXLII-P1_3", 5, kCondTags, {6, 0, 14}},
    {"COND_RXLII_1", 5, kCondTags, {6, 0, 14}},
    {"COND_RXLII_3", 5, kCondTags, {6, 0, 14}},
    {"OptO2_Vexon8587i_1", 12, kOpticalO2Tags, {3, 5, 7}},
    {"OptO2_Vexon8587i_3", 12, kOpticalO2Tags, {3, 5, 7}},
    {"OptO2_Vexon8557i_1", 12, kOpticalO2Tags, {3, 0, 7}},
    {"OptO2_Vexon8557i_3", 12, kOpticalO2Tags, {3, 0, 7}},
    {"OptO2_Vexon8087i_1", 12, kOpticalO2Tags, {3, 0, 7}},
    {"OptO2_Vexon8087i_3", 12, kOpticalO2Tags, {3, 0, 7}},
    {"OptO2_Vexon8037i_1", 12, kOpticalO2Tags, {3, 2, 7}},
    {"OptO2_Vexon8037i_3", 12, kOpticalO2Tags, {3, 2, 7}},
    {"OptO2_KWV_1", 12, kOpticalO2Tags, {19, 0, 7}},
    {"OptO2_KWV_3", 12, kOpticalO2Tags, {19, 0, 7}},
    {"TDL_1CH_1", 21, kTdlOneFilesTags, {12, kOxygenGasCode, 7}},
    {"TDL_1CH_3", 21, kTdlOneTags, {12, kOxygenGasCode, 7}},
    {"TDL_2CH_1", 21, kTdlTwoFilesTags, {12, kTwoGasCode, 7}},
    {"TDL_2CH_3", 21, kTdlTwoTags, {12, kTwoGasCode, 7}},
};

// ---- One-wire command files -------------------------------------------------------------------

constexpr std::string_view kOneWireNames[] = {"OneWire_Common_cmd.txt", "PH_Selvane3_cmd_1.txt",
                                              "PH_Selvane3_cmd_3.txt"};
constexpr std::size_t kInstallBlockSize = 10;

constexpr std::string_view kReadMeName = "ReadMe.txt";
constexpr std::string_view kReadMe =
    "Simulated sensors\r\n"
    "=================\r\n"
    "\r\n"
    "Each file here defines one simulated sensor or one set of recorded sensor answers.\r\n"
    "\r\n"
    "- Memory-page sensors: the whole sensor memory as hexadecimal bytes, \"6a 3f 00 \".\r\n"
    "- Command sensors: sections of recorded frames. A section is a header (percent\r\n"
    "  signs around the command code and the byte count, and for a recorded exchange\r\n"
    "  M or S and its number) followed by the frame's bytes.\r\n"
    "- One-wire command files (\"_cmd\"): the answers to the one-wire commands D0 and C2.\r\n"
    "\r\n"
    "Names are <kind>_<model>_<page>.txt; the page is the sensor page (1 or 3) that uses the\r\n"
    "file. Edit values with care: answers must keep their length.\r\n";

// ---- Sensor images -----------------------------------------------------------------------------

// A memory-page sensor by name: the identity its image carries and the record tables the
// firmware reads for that class (they decide the image's size).
struct ImageRoleRow {
    std::string_view prefix;
    std::uint8_t sensor_class;  // identity field 0
    std::uint8_t range;         // identity field 3
    std::string_view tables;    // the kind word of the record tables read, "" for none
    std::uint8_t sensor_type;   // what identification makes of it
    std::uint8_t variant = 0;   // identity field 8
    bool extended = false;      // installation page 29 marks an extended pH sensor
};

constexpr std::uint8_t kTypeUnsupported = 0xE0;
constexpr ImageRoleRow kImageRoles[] = {
    {"COND_Vexon3477i_1", 5, 0, "conductivity", 8},
    {"COND_Vexon3477i_3", 5, 0, "conductivity", 8},
    {"DO_Vexon8527i_1", 3, 0, "oxygen", 1},
    {"DO_Vexon8527i_3", 3, 0, "oxygen", 1},
    {"DO_Vexon8077i_1", 3, 1, "oxygen", 2},
    {"DO_Vexon8077i_3", 3, 1, "oxygen", 2},
    {"DO_Vexon8027i_1", 3, 2, "oxygen", 3},
    {"DO_Vexon8027i_3", 3, 2, "oxygen", 3},
    {"DO_Vexon8027i_New", 3, 2, "oxygen", 3},
    // The oxygen gas sensor.
    {"DO_Vexon8022i_1", 16, 0, "oxygen", 15},
    {"DO_Vexon8022i_3", 16, 0, "oxygen", 15},
    {"DO_QRD947_1", 3, 1, "oxygen", 2},
    {"DO_QRD947_3", 3, 1, "oxygen", 2},
    // The CO2 electrode is a pH-type sensor of its own class.
    {"CO2_Vexon2777i-T1_1", 9, 0, "pH", 16},
    {"CO2_Vexon2777i-T1_3", 9, 0, "pH", 16},
    {"CO2_Vexon2777i-T2_1", 9, 0, "pH", 16},
    {"CO2_Vexon2777i-T2_3", 9, 0, "pH", 16},
    {"CO2_Vexon2777i_1", 9, 0, "pH", 16},
    {"CO2_Vexon2777i_3", 9, 0, "pH", 16},
    {"O3_Vexon8277i_1", 14, 0, "ozone", 13},
    {"O3_Vexon8277i_3", 14, 0, "ozone", 13},
    {"O3_Vexon8297i_1", 18, 0, "ozone", 13},
    {"O3_Vexon8297i_3", 18, 0, "ozone", 13},
    {"PHORP_QDX97_1", 1, 0, "pH", 0, 0, true},
    {"PH_Selvane3_1", 1, 0, "pH", 0},
    {"PH_Selvane3_3", 1, 0, "pH", 0},
    {"PH_Vexon1477i_1", 1, 0, "pH", 0},
    {"PH_Vexon1477i_3", 1, 0, "pH", 0},
    {"PH_Vexon1927i-P1_1", 1, 0, "pH", 0},
    {"PH_Vexon1927i-P1_3", 1, 0, "pH", 0},
    {"PH_Vexon1927i_1", 1, 0, "pH", 0},
    {"PH_Vexon1927i_3", 1, 0, "pH", 0},
    {"PH_Vexon6987i-T1_1", 1, 0, "pH", 0},
    {"PH_Vexon6987i-T1_3", 1, 0, "pH", 0},
    {"PH_Vexon6987i_1", 1, 0, "pH", 0},
    {"PH_Vexon6987i_3", 1, 0, "pH", 0},
    {"PH_QDX97_1", 1, 0, "pH", 0, 0, true},
    // A pH sensor with a sodium glass: variant 13 makes it the pH/pNa type.
    {"pNa_Vexon6527i_1", 1, 0, "pH", 14, 13},
    {"pNa_Vexon6527i_3", 1, 0, "pH", 14, 13},
    // No identity at all: the firmware cannot tell what it is.
    {"Unknown_OneWire_Sensor_1", 0, 0, "", kTypeUnsupported},
    {"Unknown_OneWire_Sensor_3", 0, 0, "", kTypeUnsupported},
};

constexpr std::size_t kUnknownImageBytes = 512;
constexpr std::size_t kImageSizes[] = {547, 1024, 1027};
constexpr std::uint16_t kIdentityPages[] = {0, 1, 2, 15};
constexpr std::uint16_t kLivePage = 16;

const ImageRoleRow* FindImageRole(std::string_view name);
std::string_view ModelOf(std::string_view stem);

// The smallest shipped size that holds every page the firmware reads for the role.
std::size_t ImageSizeOf(const ImageRoleRow& row) {
    if (row.tables.empty()) {
        return kUnknownImageBytes;
    }
    if (row.extended) {
        return SENSOR_IMAGE_BYTES;  // live values in pages 64 and 65
    }
    std::uint16_t last = kLivePage;
    for (std::uint16_t page : kIdentityPages) {
        last = std::max(last, page);
    }
    for (std::size_t t = 0; t < SENSOR_MAP_TABLE_COUNT; ++t) {
        const SensorMapTable& table = SensorMapTables[t];
        const std::string_view name = table.name;
        // Pages that only extended pH sensors carry.
        const bool extended_only =
            name == "pH calibration B" || name == "pH page 30" || name == "pH user data";
        if (!name.starts_with(row.tables) || extended_only) {
            continue;
        }
        for (std::size_t i = 0; i < table.count; ++i) {
            last = std::max<std::uint16_t>(last, table.rows[i].page);
        }
    }
    const std::size_t needed = (static_cast<std::size_t>(last) + 1) * SENSOR_MEM_PAGE_SIZE;
    for (std::size_t size : kImageSizes) {
        if (size >= needed) {
            return size;
        }
    }
    return SENSOR_IMAGE_BYTES;
}

// ---- Recorded values ---------------------------------------------------------------------------

// The calibration history every generated sensor carries, newest first: calendar dates and times
// of day. Log entry e and recorded record e take row e.
struct CalibrationDate {
    int year;
    unsigned month;
    unsigned day;
    std::uint16_t minutes;  // of the day
};
constexpr CalibrationDate kCalibrationDates[] = {
    {2025, 11, 4, 9 * 60 + 42}, {2025, 9, 16, 14 * 60 + 5},  {2025, 7, 29, 10 * 60 + 18},
    {2025, 6, 10, 8 * 60 + 51}, {2025, 4, 22, 15 * 60 + 33}, {2025, 3, 5, 11 * 60 + 27},
};
constexpr const char* kCalibrationUsers[] = {"ADMIN",    "SERVICE", "ADMIN",
                                             "OPERATOR", "ADMIN",   "SERVICE"};

// Day number of a calendar date, counted from 1 January 1998 as the sensors keep it.
std::uint16_t DayNumber(const CalibrationDate& date) {
    using namespace std::chrono;
    const sys_days day = year{date.year} / month{date.month} / std::chrono::day{date.day};
    const sys_days first = year{1998} / January / 1;
    return static_cast<std::uint16_t>((day - first).count());
}

// A sensor's calibration as recorded: zero point and slope of a pH electrode (in mV per pH,
// negative), offset of the readings.
constexpr float kNernstSlope = -59.16f;  // mV per pH at 25 degC
constexpr float kZeroPointPh = 7.0f;
constexpr float kRoomTemperature = 25.0f;  // degC
// Slope and offset of log entry e: the electrode ages, so older entries had the steeper slope.
float PhSlopeOfEntry(std::size_t e) {
    return kNernstSlope * (0.985f + 0.003f * static_cast<float>(e));
}
float PhOffsetOfEntry(std::size_t e) {
    return -3.5f + 0.8f * static_cast<float>(e);  // mV at the zero point
}

// Writer of one image through the memory map's rows.
class ImageWriter {
  public:
    explicit ImageWriter(std::vector<std::uint8_t>& image) : image_(image) {}
    template <std::size_t N>
    void Float(const std::array<SensorFieldDescriptor, N>& table, std::uint8_t row, float value) {
        SENSOR_IMAGE_PutFloat(image_.data(), image_.size(), *SENSOR_MAP_FindRow(table, row), value);
    }
    template <std::size_t N>
    void Integer(const std::array<SensorFieldDescriptor, N>& table, std::uint8_t row,
                 std::uint64_t value) {
        SENSOR_IMAGE_PutInteger(image_.data(), image_.size(), *SENSOR_MAP_FindRow(table, row),
                                value);
    }
    template <std::size_t N>
    void Text(const std::array<SensorFieldDescriptor, N>& table, std::uint8_t row,
              const char* text) {
        SENSOR_IMAGE_PutText(image_.data(), image_.size(), *SENSOR_MAP_FindRow(table, row), text);
    }
    // Date and time (fields 0 and 1) and the operator's text of log entry e.
    template <std::size_t N>
    void Dated(const std::array<SensorFieldDescriptor, N>& table, std::size_t header,
               std::size_t fields, std::size_t e, std::uint8_t text_field) {
        Integer(table, Row(header, fields, e, 0), DayNumber(kCalibrationDates[e]));
        Integer(table, Row(header, fields, e, 1), kCalibrationDates[e].minutes);
        Text(table, Row(header, fields, e, text_field), kCalibrationUsers[e]);
    }
    static std::uint8_t Row(std::size_t header, std::size_t fields, std::size_t e, std::size_t k) {
        return static_cast<std::uint8_t>(header + fields * e + k);
    }

  private:
    std::vector<std::uint8_t>& image_;
};

// Operating data the pH and oxygen sensors share on pages 10 and 11: a temperature (degC), an
// hours counter and three cycle counters.
template <std::size_t N>
void PutOperatingData(ImageWriter& out, const std::array<SensorFieldDescriptor, N>& table) {
    out.Float(table, 0, 92.5f);
    out.Integer(table, 1, 1850);
    out.Integer(table, 2, 14);
    out.Integer(table, 3, 6);
    out.Integer(table, 4, 2);
}

// A pH sensor's live record (calibration values 1-5 of page 16, layout B or block 194): the
// electrode potential at pH 7.25 (mV), temperature (degC), redox potential (mV), glass (MOhm) and
// reference (kOhm) resistances.
struct PhLiveValues {
    float potential;
    float temperature;
    float redox;
    float glass;
    float reference;
};
// The electrode sits a quarter pH above its zero point: E = offset + slope x (pH - 7).
constexpr float kLivePhAboveZero = 0.25f;
PhLiveValues PhLive() {
    return {PhOffsetOfEntry(0) + PhSlopeOfEntry(0) * kLivePhAboveZero, kRoomTemperature, 220.0f,
            250.0f, 12.0f};
}

// pH family (pH, pH/pNa, CO2 electrode): live values, and a history of five two-point
// calibrations with buffers 7.00 and 4.01 (and a check in 9.21) at room temperature.
void PutPhValues(ImageWriter& out, const ImageRoleRow& row) {
    PutOperatingData(out, SensorMapPhData);
    out.Integer(SensorMapPhData, 5, 4);
    if (row.sensor_type == SENSOR_TYPE_CO2) {
        out.Float(SensorMapPhData, 6, 0.0f);    // salinity
        out.Float(SensorMapPhData, 7, 0.005f);  // bicarbonate, mol/L
    }
    out.Integer(SensorMapPhCalData, 8, 720);   // hours (the firmware keeps the days too)
    out.Integer(SensorMapPhCalData, 11, 720);  // the same for the CO2 electrode
    const PhLiveValues live = PhLive();
    if (row.extended) {
        const auto pattern = [](float value) { return std::bit_cast<std::uint32_t>(value); };
        out.Integer(SensorMapPhCalB, 0, pattern(live.potential));
        // An extended sensor measures its pH itself, with the calibration in use (entry 0); the
        // instrument shows that value, so it must match the potential.
        out.Integer(SensorMapPhCalB, 2, pattern(kZeroPointPh + kLivePhAboveZero));
        out.Integer(SensorMapPhCalB, 3, pattern(live.temperature));
        out.Integer(SensorMapPhCalB, 1, pattern(live.redox));
        out.Integer(SensorMapPhCalB, 4, pattern(live.glass));
        out.Integer(SensorMapPhCalB, 5, pattern(live.reference));
    } else {
        out.Float(SensorMapPhCalA, 4, live.potential);
        out.Float(SensorMapPhCalA, 5, live.temperature);
        out.Float(SensorMapPhCalA, 2, live.redox);
        out.Float(SensorMapPhCalA, 1, live.glass);
        out.Float(SensorMapPhCalA, 3, live.reference);
    }
    // Log header: date, slope (kept positive) and zero point of the last calibration.
    constexpr std::size_t kHeader = SensorMapPhLogHeader.size();
    constexpr std::size_t kFields = SensorMapPhLogEntry.size();
    out.Integer(SensorMapPhLog, 0, DayNumber(kCalibrationDates[0]));
    out.Float(SensorMapPhLog, 1, -PhSlopeOfEntry(0));
    out.Float(SensorMapPhLog, 2, kZeroPointPh - PhOffsetOfEntry(0) / PhSlopeOfEntry(0));
    if (row.extended) {
        out.Float(SensorMapPhLog, 3, 0.0f);
        out.Float(SensorMapPhPage30, 0, 0.0f);
        out.Float(SensorMapPhPage30, 1, 0.0f);
        // The user's record: when and by whom the sensor was put into service.
        out.Integer(SensorMapPhUserData, 0, DayNumber(kCalibrationDates[4]));
        out.Integer(SensorMapPhUserData, 1, kCalibrationDates[4].minutes);
        out.Text(SensorMapPhUserData, 2, kCalibrationUsers[4]);
        out.Float(SensorMapPhUserData, 3, kRoomTemperature);
        out.Float(SensorMapPhUserData, 4, 0.0f);
    }
    for (std::size_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        out.Dated(SensorMapPhLog, kHeader, kFields, e, 21);
        const float slope = PhSlopeOfEntry(e);
        const float offset = PhOffsetOfEntry(e);
        // Points (pH, mV, degC) in fields 2-4, 6-8 and 10-12.
        const float buffers[] = {7.0f, 4.01f, 9.21f};
        const std::uint8_t first_field[] = {2, 6, 10};
        for (std::size_t p = 0; p < 3; ++p) {
            const std::uint8_t k = first_field[p];
            out.Float(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, k), buffers[p]);
            out.Float(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, k + 1u),
                      offset + slope * (buffers[p] - kZeroPointPh));
            out.Float(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, k + 2u),
                      kRoomTemperature);
        }
        out.Float(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, 15), kZeroPointPh);
        out.Float(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, 14), 0.0f);
        out.Float(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, 16), 0.0f);
        out.Integer(SensorMapPhLog, ImageWriter::Row(kHeader, kFields, e, 20), 1);  // two points
    }
}

// Amperometric oxygen sensors: the slope by range (nA in air; the page keeps pA), a small zero
// current, air pressure, and five air calibrations.
struct OxygenRange {
    std::uint8_t type;
    float slope_na;
};
constexpr OxygenRange kOxygenRanges[] = {{1, -62.0f}, {2, -340.0f}, {3, -4100.0f}, {15, -2.4f}};

void PutOxygenValues(ImageWriter& out, const ImageRoleRow& row) {
    float slope = kOxygenRanges[0].slope_na;
    for (const OxygenRange& range : kOxygenRanges) {
        if (range.type == row.sensor_type) {
            slope = range.slope_na;
        }
    }
    const bool gas = row.sensor_type == SENSOR_TYPE_O2_GAS_PPM;
    PutOperatingData(out, SensorMapO2Data);
    out.Integer(SensorMapO2CalData, 9, 1440);  // hours
    // Page 16: slope (range bit set), temperature, air pressure in 0.1 hPa.
    out.Integer(SensorMapO2Cal, 10, 1);
    if (gas) {
        out.Float(SensorMapO2Cal, 2, slope * 1e-9f);  // read back x 1e12: pA
    } else {
        out.Float(SensorMapO2Cal, 0, slope * 1000.0f);
    }
    out.Float(SensorMapO2Cal, 5, kRoomTemperature);
    out.Integer(SensorMapO2Cal, 6, 10132);
    // Log: header and entries, slope in nA (type 15: pA) and zero current in pA.
    constexpr std::size_t kHeader = SensorMapO2LogHeader.size();
    constexpr std::size_t kFields = SensorMapO2LogEntry.size();
    const float log_slope = gas ? slope * 1000.0f : slope;
    out.Integer(SensorMapO2Log, 0, DayNumber(kCalibrationDates[0]));
    out.Float(SensorMapO2Log, gas ? 3 : 1, log_slope);
    out.Float(SensorMapO2Log, 2, 40.0f);
    for (std::size_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        const auto row_of = [&](std::size_t k) { return ImageWriter::Row(kHeader, kFields, e, k); };
        out.Dated(SensorMapO2Log, kHeader, kFields, e, 19);
        const float aged = log_slope * (1.0f + 0.02f * static_cast<float>(e));
        out.Float(SensorMapO2Log, row_of(2), 40.0f + 10.0f * static_cast<float>(e));
        out.Float(SensorMapO2Log, row_of(gas ? 22 : 3), aged);
        out.Float(SensorMapO2Log, row_of(gas ? 23 : 5), 0.0f);
        out.Float(SensorMapO2Log, row_of(gas ? 24 : 11), 0.0f);
        out.Float(SensorMapO2Log, row_of(6), kRoomTemperature);
        out.Float(SensorMapO2Log, row_of(12), kRoomTemperature);
        out.Float(SensorMapO2Log, row_of(7), 1013.0f);  // air pressure, hPa
        out.Float(SensorMapO2Log, row_of(13), 1013.0f);
    }
}

constexpr float kOzonePermeability[] = {1.0f, -0.0032f, 0.0002f, 8e-6f, -1.3e-6f, -3.3e-8f};
constexpr float kOzoneLimitPpb = 5000.0f;
constexpr float kOzoneMinCelsius = 5.0f;
constexpr float kOzoneMaxCelsius = 50.0f;

// Ozone sensors: the slope (pA on page 16, uA in the log), no zero offset on the page, and the
// calibration history of the class.
void PutOzoneValues(ImageWriter& out, const ImageRoleRow& row) {
    const bool class18 = row.sensor_class == 18;
    const float slope_pa = class18 ? -150000.0f : -40000.0f;
    const auto& cal = class18 ? SensorMapO3CalClass18 : SensorMapO3Cal;
    out.Integer(cal, 8, 1);
    out.Float(cal, 0, slope_pa);
    out.Float(cal, 2, 0.0f);
    out.Float(cal, 3, kRoomTemperature);
    out.Float(SensorMapO3Data, 0, 92.5f);
    out.Integer(SensorMapO3Data, 1, 1850);
    // The membrane's permeability polynomial in the temperature difference to 25 degC, c0 first,
    // and the concentration limit (ppb, the firmware keeps mg/l): without them the current would
    // be divided by a negative permeability and every reading clamped to 0.
    for (std::uint8_t k = 0; k < std::size(kOzonePermeability); ++k) {
        out.Float(SensorMapO3Meas, static_cast<std::uint8_t>(9 + k), kOzonePermeability[k]);
    }
    out.Float(SensorMapO3Meas, 0, kOzoneLimitPpb);
    if (class18) {
        // The operating temperatures (sensor floats 40 and 41): the instrument refuses a
        // calibration at a temperature outside them, so an empty field (-50 degC both) refused
        // every one.
        out.Float(SensorMapO3Meas, 18, kOzoneMinCelsius);
        out.Float(SensorMapO3Meas, 19, kOzoneMaxCelsius);
        out.Float(SensorMapO3CalData, 13, 60.0f);  // days
    } else {
        out.Integer(SensorMapO3CalData, 9, 1440);  // hours, the same 60 days
    }
    const float slope_ua = slope_pa * 1e-6f;
    out.Integer(SensorMapO3LogHeader, 0, DayNumber(kCalibrationDates[0]));
    out.Float(SensorMapO3LogHeader, 1, slope_ua);
    out.Float(SensorMapO3LogHeader, 2, 0.002f);
    // Five calibrations; the class-18 log's entries 5 and 6 stay empty.
    for (std::size_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        const float aged = slope_ua * (1.0f + 0.03f * static_cast<float>(e));
        const float offset = 0.002f + 0.001f * static_cast<float>(e);
        if (class18) {
            constexpr std::size_t kHeader = SensorMapO3LogHeader.size();
            constexpr std::size_t kFields = SensorMapO3LogBEntry.size();
            const auto row_of = [&](std::size_t k) {
                return ImageWriter::Row(kHeader, kFields, e, k);
            };
            out.Dated(SensorMapO3LogB, kHeader, kFields, e, 9);
            out.Float(SensorMapO3LogB, row_of(2), offset);
            out.Float(SensorMapO3LogB, row_of(3), aged);
            out.Float(SensorMapO3LogB, row_of(5), 0.0f);
            out.Float(SensorMapO3LogB, row_of(6), kRoomTemperature);
            out.Float(SensorMapO3LogB, row_of(8), 0.0f);
        } else {
            constexpr std::size_t kHeader = SensorMapO3LogHeader.size();
            constexpr std::size_t kFields = SensorMapO3LogEntry.size();
            const auto row_of = [&](std::size_t k) {
                return ImageWriter::Row(kHeader, kFields, e, k);
            };
            out.Dated(SensorMapO3Log, kHeader, kFields, e, 12);
            out.Float(SensorMapO3Log, row_of(2), offset);
            out.Float(SensorMapO3Log, row_of(3), aged);
            out.Float(SensorMapO3Log, row_of(5), 0.0f);
            out.Float(SensorMapO3Log, row_of(6), kRoomTemperature);
            out.Float(SensorMapO3Log, row_of(8), 0.0f);
            out.Float(SensorMapO3Log, row_of(9), kRoomTemperature);
        }
    }
}

// Conductivity sensors: the cell constant (per cm) on page 16 and in every calibration, checked
// in a 1413 uS/cm standard at room temperature.
constexpr float kCellConstant = 0.1f;
constexpr float kCondStandardMs = 1.413f;
constexpr float kCondReadMs = 1.41f;
void PutConductivityValues(ImageWriter& out) {
    out.Float(SensorMapCondData, 0, 92.5f);
    out.Integer(SensorMapCondData, 1, 1850);
    out.Float(SensorMapCondCal, 0, kCellConstant * 1.002f);
    out.Float(SensorMapCondCal, 1, kRoomTemperature);
    out.Integer(SensorMapCondCal, 2, 0);
    constexpr std::size_t kHeader = SensorMapCondLogHeader.size();
    constexpr std::size_t kFields = SensorMapCondLogEntry.size();
    out.Integer(SensorMapCondLog, 0, DayNumber(kCalibrationDates[0]));
    out.Float(SensorMapCondLog, 1, kCellConstant * 1.002f);
    out.Float(SensorMapCondLog, 2, 0.0f);
    for (std::size_t e = 0; e < SENSOR_MAP_LOG_ENTRIES; ++e) {
        const auto row_of = [&](std::size_t k) { return ImageWriter::Row(kHeader, kFields, e, k); };
        out.Dated(SensorMapCondLog, kHeader, kFields, e, 14);
        const float cell = kCellConstant * (1.002f - 0.001f * static_cast<float>(e));
        out.Float(SensorMapCondLog, row_of(2), 0.0f);
        out.Float(SensorMapCondLog, row_of(3), cell);
        // The pages keep conductivities in mS/cm (the instrument reads them x 1000 into its
        // uS/cm items and writes them back / 1000): the standard of each point (fields 4 and 8,
        // the standard the next calibration proposes) and the conductivity read in it (6, 10).
        out.Float(SensorMapCondLog, row_of(4), kCondStandardMs);
        out.Float(SensorMapCondLog, row_of(5), kRoomTemperature);
        out.Float(SensorMapCondLog, row_of(6), kCondReadMs);
        out.Float(SensorMapCondLog, row_of(8), kCondStandardMs);
        out.Float(SensorMapCondLog, row_of(9), kRoomTemperature);
        out.Float(SensorMapCondLog, row_of(10), kCondReadMs);
    }
}

void PutFamilyValues(std::vector<std::uint8_t>& image, const ImageRoleRow& row) {
    ImageWriter out(image);
    if (row.tables == "pH") {
        PutPhValues(out, row);
    } else if (row.tables == "oxygen") {
        PutOxygenValues(out, row);
    } else if (row.tables == "ozone") {
        PutOzoneValues(out, row);
    } else if (row.tables == "conductivity") {
        PutConductivityValues(out);
    }
}

std::string BuildImage(const ImageRoleRow& row) {
    std::vector<std::uint8_t> image(SENSOR_IMAGE_BYTES, 0);
    if (row.sensor_class != 0) {
        const std::string model(ModelOf(row.prefix));
        const std::uint64_t serial = 100001 + static_cast<std::uint64_t>(&row - kImageRoles);
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[0], row.sensor_class);
        SENSOR_IMAGE_PutText(image.data(), image.size(), SensorMapIdentity[1], model.c_str());
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[2], serial);
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[3], row.range);
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[4], 52206710);
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[5], 12);
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[6], 10);
        SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[8], row.variant);
        if (row.extended) {
            // The option bit tells the firmware to read the installation page at all: without it
            // the sensor is taken for a plain pH sensor and its live values on page 64 are
            // never read.
            SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapIdentity[9], 1);
            // Installation page: A 1, B 1, C 1 and the serial number the sensor was fitted with.
            const std::uint64_t install[] = {1, 1, 1, 0, 0, 0, 0, 0, 2000000000 + serial};
            for (std::size_t i = 0; i < std::size(install); ++i) {
                SENSOR_IMAGE_PutInteger(image.data(), image.size(), SensorMapInstallPage[i],
                                        install[i]);
            }
        }
        PutFamilyValues(image, row);
        SENSOR_IMAGE_Seal(image.data(), image.size());
    }
    image.resize(ImageSizeOf(row));
    std::string text;
    text.reserve(image.size() * 3);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (std::uint8_t byte : image) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
        text += ' ';
    }
    return text;
}

std::string_view Stem(std::string_view name) {
    return name.ends_with(".txt") ? name.substr(0, name.size() - 4) : std::string_view{};
}

const ReplyRoleRow* FindReplyRole(std::string_view name) {
    const std::string_view stem = Stem(name);
    for (const ReplyRoleRow& row : kReplyRoles) {
        if (row.prefix == stem) {
            return &row;
        }
    }
    return nullptr;
}

const ImageRoleRow* FindImageRole(std::string_view name) {
    const std::string_view stem = Stem(name);
    for (const ImageRoleRow& row : kImageRoles) {
        if (row.prefix == stem) {
            return &row;
        }
    }
    return nullptr;
}

bool IsOneWireName(std::string_view name) {
    return std::find(std::begin(kOneWireNames), std::end(kOneWireNames), name) !=
           std::end(kOneWireNames);
}

// Model texts that differ from the model part of the file name: the names the sensor reports.
struct ModelName {
    std::string_view base;  // the name without its page number
    std::string_view model;
};
constexpr ModelName kModelNames[] = {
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

// The model text of a stem: the reported name, else the part between the first and the last
// underscore.
std::string_view ModelOf(std::string_view stem) {
    const std::size_t first = stem.find('_');
    const std::size_t last = stem.rfind('_');
    for (const ModelName& row : kModelNames) {
        if (stem.substr(0, last) == row.base) {
            return row.model;
        }
    }
    return first == last ? std::string_view{} : stem.substr(first + 1, last - first - 1);
}

void PutText(std::vector<std::uint8_t>& data, std::size_t at, std::size_t length,
             std::string_view text) {
    for (std::size_t i = 0; i < length && at + i < data.size(); ++i) {
        data[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    }
}

void PutBigEndian(std::vector<std::uint8_t>& data, std::size_t at, std::uint32_t value,
                  std::size_t bytes) {
    for (std::size_t i = 0; i < bytes && at + i < data.size(); ++i) {
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
}

void PutFloat(std::vector<std::uint8_t>& data, std::size_t at, float value) {
    PutBigEndian(data, at, std::bit_cast<std::uint32_t>(value), 4);
}

// A serial number text of the role, the same for every run: digits from the role's row index.
std::string SerialOf(const ReplyRoleRow& row) {
    char text[16];
    std::snprintf(text, sizeof text, "%07u", static_cast<unsigned>(1000001 + (&row - kReplyRoles)));
    return text;
}

// "G124": model, serial, versions and order number where the role's layout reads them.
std::vector<std::uint8_t> IdentityData(const ReplyRoleRow& row) {
    std::vector<std::uint8_t> data(kIdentityData, ' ');
    const std::string_view model = ModelOf(row.prefix);
    PutText(data, 0, 13, model);
    PutText(data, 13, row.identity.serial_length, SerialOf(row));
    if (row.identity.reported_type == 11) {
        // Carbon dioxide layout: order text, then two numbers (version and build) big-endian.
        PutText(data, 35, 8, "52206710");
        PutBigEndian(data, 43, 1000000230, 4);
        PutBigEndian(data, 47, 1000000101, 4);
        PutText(data, 53, 4, "1.05");
    } else {
        PutText(data, 27, 4, "2.30");
        PutText(data, 31, 4, "1.10");
        PutText(data, 43, 8, "52206710");
    }
    data[51] = row.identity.reported_type;
    data[52] = row.identity.variant;
    for (std::size_t at = 53; at < kIdentityData; ++at) {
        data[at] = 0;
    }
    if (row.identity.reported_type == 6) {
        data[53] = 1;  // two electrodes
    }
    if (row.identity.reported_type == 12 && row.identity.variant == kTwoGasCode) {
        PutText(data, 64, 4, "O2");
        PutText(data, 68, 4, "CO");
    }
    return data;
}

constexpr std::size_t kDateTextSize = 8;  // "yy/mm/dd"

// Diagnostic files of the gas analyser: four files of the folder, one new file.
constexpr std::string_view kDiagFiles[] = {"DIAG0001", "DIAG0002", "DIAG0003", "DIAG0004"};
constexpr std::string_view kDiagNewFile = "DIAG0005";
constexpr std::string_view kDiagDate = "01/15/26";
constexpr std::size_t kDiagChunk = 200;

// Calibration records kept by date text: {"yy/mm/dd", [status], first, second} one after the
// other; the first value is the calibration point, the second the temperature it was taken at.
struct DatedLayout {
    std::uint8_t sensor_type;
    std::string_view code;
    std::uint8_t records;
    std::uint8_t without_status;  // the first records carry no status byte
    bool status;
    float point;
};
constexpr DatedLayout kDatedLayouts[] = {
    {12, "G132", 6, 6, false, 100.0f},  // air, % saturation
    {17, "G133", 6, 6, false, 0.0f},    // zero gas
    {21, "G132", 6, 2, true, 20.9f},    // span gas, % O2
    {21, "G133", 6, 6, false, 20.9f},
};
// A calibration status the analyser keeps for a valid calibration.
constexpr std::uint8_t kTdlCalibrationDone = 0x03;

std::string DateText(const CalibrationDate& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02u/%02u", date.year % 100, date.month, date.day);
    return text;
}

void PutDatedRecords(std::vector<std::uint8_t>& data, const DatedLayout& layout) {
    std::size_t at = 0;
    for (std::uint8_t k = 0; k < layout.records; ++k) {
        PutText(data, at, kDateTextSize, DateText(kCalibrationDates[k]));
        at += kDateTextSize;
        if (layout.status && k >= layout.without_status) {
            data[at++] = kTdlCalibrationDone;
        }
        PutFloat(data, at, layout.point);
        PutFloat(data, at + 4, kRoomTemperature);
        at += 8;
    }
}

// Where a role's periodic reads carry the temperature (bytes into the data).
struct TemperatureAt {
    std::uint8_t sensor_type;
    std::string_view code;
    std::size_t offset;
};
constexpr TemperatureAt kTemperatureFields[] = {
    {5, "G100", 5},   {5, "G159", 5},   {12, "G100", 48}, {17, "G100", 36},
    {17, "G112", 36}, {21, "G100", 28}, {21, "G101", 28},
};

// The conductivity sensor's six calibration records (selector, six floats, eight zero bytes,
// day number, minutes, operator). The floats are slope, offset, standard 1, standard 2, as found
// 1, as found 2: each record is a one-point calibration, so the second standard and its reading
// are 0. Group 1 the cell: cell constant per cm, no zero offset, the 1413 uS/cm standard and what
// the cell read in it before (0.1 % low). Group 2 the temperature probe: gain 1, no offset, at
// room temperature (degC), read as it was.
constexpr float kCondStandard = 1413.0f;  // uS/cm
void PutConductivityRecord(std::vector<std::uint8_t>& data, std::size_t k) {
    const bool cell = kCondSelectors[k][0] == 1;
    const float standard = cell ? kCondStandard : kRoomTemperature;
    const float values[6] = {
        cell ? kCellConstant * (1.002f - 0.001f * static_cast<float>(k)) : 1.0f,
        0.0f,
        standard,
        0.0f,
        cell ? standard * 0.999f : standard,
        0.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        PutFloat(data, 2 + 4 * i, values[i]);
    }
    PutBigEndian(data, 34, DayNumber(kCalibrationDates[k]), 2);
    PutBigEndian(data, 36, kCalibrationDates[k].minutes, 2);
    PutText(data, 38, 6, kCalibrationUsers[k]);
}

// What a conductivity sensor in service for a while keeps about itself: "G134" its excursion
// counters (above the temperature and conductivity limits), the highest temperature (degC) and
// conductivity (uS/cm) it measured and its CIP and SIP cycle counts; "G135" its three materials.
constexpr float kOpticalTemperatureLimit = 40.0f;  // degC, the instrument's default limit too
constexpr std::size_t kOpticalCalPressureAt = 50;
constexpr std::uint16_t kOpticalCalPressureHpa = 1013;
constexpr std::size_t kOpticalCalHumidityAt = 52;
constexpr std::uint8_t kOpticalCalHumidityPercent = 50;

struct CondHistory {
    std::uint16_t high_temperature_excursions;
    std::uint16_t high_conductivity_excursions;
    float highest_temperature;
    float highest_conductivity;
    std::uint16_t sip_cycles;
    std::uint16_t cip_cycles;
};
constexpr CondHistory kCondHistory = {3, 1, 41.5f, 12880.0f, 4, 12};

// "G137": the excursion limits the sensor counts against (a temperature in degC at byte 6, a
// conductivity in uS/cm at byte 10; the history above has gone past both) and its calibration
// interval in days (16-bit at byte 14). Bytes 0-5 stay 0: nothing pending.
struct CondLimits {
    float temperature;
    float conductivity;
    std::uint16_t calibration_interval_days;
};
constexpr CondLimits kCondLimits = {40.0f, 10000.0f, 60};
constexpr std::string_view kCondMaterials[] = {"Titanium", "PEEK", "FKM"};

// "G134" carries the whole history; the periodic read "G159" repeats the excursion counters and
// the highest values (from byte 14), so every read shows the same.
void PutConductivityHistory(std::vector<std::uint8_t>& data, bool periodic) {
    const std::size_t at = periodic ? 14 : 0;
    PutBigEndian(data, at, kCondHistory.high_temperature_excursions, 2);
    PutBigEndian(data, at + 2, kCondHistory.high_conductivity_excursions, 2);
    PutFloat(data, at + 4, kCondHistory.highest_temperature);
    PutFloat(data, at + 8, kCondHistory.highest_conductivity);
    if (!periodic) {
        PutBigEndian(data, 12, kCondHistory.sip_cycles, 2);
        PutBigEndian(data, 14, kCondHistory.cip_cycles, 2);
    }
}

// "G142": the sensor's resistance curve, reading = square x^2 + linear x + offset over its raw
// value x, and the reference resistors (ohm) its electronics calibration proposes. The sensor
// keeps one curve: the answer is the same for every set the request names, so the line that the
// set of argument 20 reads (bytes 4-19: slope, offset, two references) is this curve too. The
// factory curve passes the raw resistance through unchanged; the references span the Pt1000
// temperature element's range as well as the cell's (1000 ohm is 0 degC, 1500 ohm 130 degC).
constexpr float kCondCurve[6] = {0.0f, 1.0f, 0.0f, 1000.0f, 1500.0f, 2000.0f};

void PutConductivityCurve(std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < std::size(kCondCurve); ++i) {
        PutFloat(data, 4 * i, kCondCurve[i]);
    }
}

void PutConductivityMaterials(std::vector<std::uint8_t>& data) {
    for (std::size_t k = 0; k < std::size(kCondMaterials); ++k) {
        PutText(data, 1 + 8 * k, 8, kCondMaterials[k]);
    }
}

std::vector<std::uint8_t> AnswerData(const SensorReplyTag& tag, const ReplyRoleRow& row) {
    const std::string_view code = tag.code;
    if (code == "G124") {
        return IdentityData(row);
    }
    std::vector<std::uint8_t> data(tag.data_length, 0);
    for (const DatedLayout& layout : kDatedLayouts) {
        if (layout.sensor_type == row.sensor_type && layout.code == code) {
            PutDatedRecords(data, layout);
        }
    }
    for (const TemperatureAt& field : kTemperatureFields) {
        if (field.sensor_type == row.sensor_type && field.code == code) {
            PutFloat(data, field.offset, kRoomTemperature);
        }
    }
    // The optical O2 sensor's calibration pressure (hPa, 16-bit at byte 50 of "G113") and the
    // relative humidity of its calibration air (%, byte 52): the instrument copies both into the
    // user's calibration settings at every start, so they are the instrument's own defaults, the
    // standard atmosphere and half-saturated air.
    if (row.sensor_type == SENSOR_TYPE_O2_OPT && code == "G113") {
        PutBigEndian(data, kOpticalCalPressureAt, kOpticalCalPressureHpa, 2);
        data[kOpticalCalHumidityAt] = kOpticalCalHumidityPercent;
    }
    // The optical O2 sensor holds its measurement back (values -1) while its temperature is above
    // the limit "G540" reports: a zero limit held it back at room temperature.
    if (row.sensor_type == SENSOR_TYPE_O2_OPT && code == "G540") {
        PutFloat(data, 0, kOpticalTemperatureLimit);
    }
    const bool conductivity = IsCommandConductivity(row.sensor_type);
    if (conductivity && (code == "G134" || code == "G159")) {
        PutConductivityHistory(data, code == "G159");
    }
    if (conductivity && code == "G137") {
        PutFloat(data, 6, kCondLimits.temperature);
        PutFloat(data, 10, kCondLimits.conductivity);
        PutBigEndian(data, 14, kCondLimits.calibration_interval_days, 2);
    }
    if (conductivity && code == "G142") {
        PutConductivityCurve(data);
    }
    if (conductivity && code == "G135") {
        PutConductivityMaterials(data);
    } else if (code == "G500") {
        PutFloat(data, 0, 2.3f);  // firmware version
    } else if (code == "G150") {
        PutText(data, 0, 8, kDiagNewFile);
        data[8] = 0;  // a new file is there
    } else if (code == "G151") {
        PutText(data, 0, 8, kDiagNewFile);
        data[8] = 0;
        data[9] = 0;  // not taken over
    } else if (code == "G152") {
        for (std::size_t k = 0; k < std::size(kDiagFiles); ++k) {
            PutText(data, 20 * k, 8, kDiagFiles[k]);
            PutText(data, 20 * k + 8, 8, kDiagDate);
            PutBigEndian(data, 20 * k + 16, static_cast<std::uint32_t>(1024 * (k + 1)), 4);
        }
    } else if (code == "G153") {
        PutText(data, 0, 8, kDiagFiles[0]);
        PutBigEndian(data, 8, 0, 4);
        PutBigEndian(data, 12, kDiagChunk, 2);
        data[14] = 0;
        for (std::size_t i = 0; i < kDiagChunk; ++i) {
            data[15 + i] = static_cast<std::uint8_t>(i);
        }
    }
    return data;
}

std::string BuildReplyTable(const ReplyRoleRow& row) {
    std::string text;
    for (const SensorReplyTag& tag : row.tags) {
        if (tag.request_parts == 0) {
            SENSOR_TEXTS_AppendSection(text, tag.code, 0, 0,
                                       SENSOR_TEXTS_ReplyFrame(tag.code, AnswerData(tag, row)));
            continue;
        }
        for (std::uint8_t k = 0; k < tag.request_parts && k < kCondRecords; ++k) {
            const std::uint8_t* selector = kCondSelectors[k];
            SENSOR_TEXTS_AppendSection(text, tag.code, 'M', k,
                                       SENSOR_TEXTS_RequestFrame(tag.code, {selector, 2}));
            std::vector<std::uint8_t> data = AnswerData(tag, row);
            data[0] = selector[0];
            data[1] = selector[1];
            PutConductivityRecord(data, k);
            SENSOR_TEXTS_AppendSection(text, tag.code, 'S', k,
                                       SENSOR_TEXTS_ReplyFrame(tag.code, data));
        }
    }
    return text;
}

// The packed pH calibration block (block 194) of a sensor whose record comes from the board in
// place of page 16: the same live record the images carry, the rest zero.
std::vector<std::uint8_t> PhCalibrationBlock() {
    std::vector<std::uint8_t> block(SENSOR_MAP_PH_CAL_BLOCK_SIZE, 0);
    const auto put = [&block](std::size_t row, float value) {
        const SensorBlockFieldDescriptor& d = SensorMapPhCalBlock[row];
        const SensorBitField field{d.kind, d.bit_position, d.bit_length, d.scale, d.offset};
        if (d.kind == SENSOR_KIND_PATTERN) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
            SENSOR_VALUE_Encode(field, block.data(), block.size(), &bits, sizeof bits);
        } else {
            SENSOR_VALUE_Encode(field, block.data(), block.size(), &value, sizeof value);
        }
    };
    const PhLiveValues live = PhLive();
    put(0, live.potential);
    put(1, live.redox);
    put(4, live.temperature);
    put(5, live.glass);
    put(6, live.reference);
    return block;
}

std::string BuildOneWire(std::string_view name) {
    std::string text;
    std::vector<std::uint8_t> install(kInstallBlockSize, 0xFF);  // no installation block
    std::vector<std::uint8_t> calibration(SENSOR_MAP_PH_CAL_BLOCK_SIZE, 0);
    if (name != kOneWireNames[0]) {
        // Installation block A 1, B 4, C 1: a pH sensor whose calibration comes as block 194.
        install = {1, 4, 0, 1, 0, 0, 0, 0, 0, 0};
        calibration = PhCalibrationBlock();
    }
    SENSOR_TEXTS_AppendSection(text, "D00A", 0, 0, install);
    SENSOR_TEXTS_AppendSection(text, "C220", 0, 0, calibration);
    return text;
}

std::vector<std::uint8_t> Frame(std::uint8_t first, std::uint8_t second, std::string code,
                                std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> payload(code.begin(), code.end());
    payload.insert(payload.end(), data.begin(), data.end());
    std::vector<std::uint8_t> frame(payload.size() + SENSOR_FRAME_OVERHEAD);
    frame.resize(SENSOR_FRAME_Build(first, second, payload.data(), payload.size(), frame.data(),
                                    frame.size()));
    return frame;
}

}  // namespace

void SENSOR_TEXTS_AppendSection(std::string& text, std::string_view tag, char part,
                                std::uint8_t sub_index, std::span<const std::uint8_t> bytes) {
    char header[32];
    if (part != 0) {
        std::snprintf(header, sizeof header, "%%%.4s%%%03zu%%%c%03u%%\r\n", tag.data(),
                      bytes.size(), part, static_cast<unsigned>(sub_index));
    } else {
        std::snprintf(header, sizeof header, "%%%.4s%%%03zu%%\r\n", tag.data(), bytes.size());
    }
    text += header;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
        text += ' ';
    }
    text += "\r\n";
}

std::vector<std::uint8_t> SENSOR_TEXTS_ReplyFrame(std::string_view code,
                                                  std::span<const std::uint8_t> data) {
    std::string sent(code);
    if (!sent.empty()) {
        sent[0] = static_cast<char>(sent[0] - 'A' + 'a');
    }
    std::vector<std::uint8_t> body(data.begin(), data.end());
    body.push_back(0);  // status
    return Frame(SENSOR_FRAME_REPLY_FIRST, SENSOR_FRAME_REPLY_SECOND, sent, body);
}

std::vector<std::uint8_t> SENSOR_TEXTS_RequestFrame(std::string_view code,
                                                    std::span<const std::uint8_t> data) {
    return Frame(SENSOR_FRAME_REQUEST_FIRST, SENSOR_FRAME_REQUEST_SECOND, std::string(code), data);
}

std::vector<std::string_view> SENSOR_TEXTS_Names() {
    std::vector<std::string_view> names;
    for (std::string_view name : SensorImageNameMap) {
        if (SENSOR_TEXTS_KindOf(name)) {
            names.push_back(name);
        }
    }
    return names;
}

std::optional<SensorTextKind> SENSOR_TEXTS_KindOf(std::string_view name) {
    if (FindReplyRole(name) != nullptr) {
        return SensorTextKind::ReplyTable;
    }
    if (IsOneWireName(name)) {
        return SensorTextKind::OneWireCommands;
    }
    if (FindImageRole(name) != nullptr) {
        return SensorTextKind::Image;
    }
    if (name == kReadMeName) {
        return SensorTextKind::Document;
    }
    return std::nullopt;
}

std::optional<SensorReplyRole> SENSOR_TEXTS_ReplyRole(std::string_view name) {
    const ReplyRoleRow* row = FindReplyRole(name);
    if (row == nullptr) {
        return std::nullopt;
    }
    return SensorReplyRole{row->sensor_type, row->tags};
}

std::optional<SensorImageRole> SENSOR_TEXTS_ImageRole(std::string_view name) {
    const ImageRoleRow* row = FindImageRole(name);
    if (row == nullptr) {
        return std::nullopt;
    }
    return SensorImageRole{row->sensor_type, row->sensor_class, ImageSizeOf(*row)};
}

std::optional<std::string> SENSOR_TEXTS_Build(std::string_view name) {
    if (const ReplyRoleRow* row = FindReplyRole(name)) {
        return BuildReplyTable(*row);
    }
    if (IsOneWireName(name)) {
        return BuildOneWire(name);
    }
    if (const ImageRoleRow* row = FindImageRole(name)) {
        return BuildImage(*row);
    }
    if (name == kReadMeName) {
        return std::string(kReadMe);
    }
    return std::nullopt;
}
