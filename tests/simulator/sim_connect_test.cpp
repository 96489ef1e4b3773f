// A sensor page's connection to the sensor-board library: the texts written into edit boxes, the
// encoding of raw values into the image slot (read back through the firmware's codec), the pH
// record conversion, and the 500 ms pushes against a stand-in library that records its calls.
#include "sim_connect.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app_topology.h"
#include "sensor_image.h"
#include "sensor_map.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"
#include "sim_editors.h"
#include "sim_images.h"
#include "sim_library.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Stand-in library ---------------------------------------------------------------------------

struct InputCall {
    std::uint8_t port;
    int type;
    Bytes record;
    const std::uint8_t* image;
    Bytes image_bytes;
    int flag;
};
struct ConnectCall {
    std::uint8_t port;
    std::uint8_t connect;
    std::string file;
    std::uint8_t page;
};
std::vector<InputCall> g_inputs;
std::vector<ConnectCall> g_connects;
std::size_t g_record_size = 0;  // bytes of the record the next input call copies

void FakeSetInput(std::uint8_t port, int type, const void* values, const std::uint8_t* image,
                  int flag) {
    const auto* bytes = static_cast<const std::uint8_t*>(values);
    InputCall call{port, type, Bytes(bytes, bytes + g_record_size), image, {}, flag};
    if (image != nullptr)
        call.image_bytes.assign(image, image + (flag == 1 ? 64 : 32));
    g_inputs.push_back(std::move(call));
}
std::uint8_t FakeConnect(std::uint8_t port, std::uint8_t connect, const char* file,
                         std::uint8_t page) {
    g_connects.push_back({port, connect, file, page});
    return 1;
}
void* FakeStart(std::uint8_t*) {
    return nullptr;
}

float SlotFloat(const SensorFieldDescriptor& row, std::uint8_t slot = 0) {
    float value = NAN;
    SENSOR_MEM_SetUseSimImage(1);
    EXPECT_EQ(SENSOR_MEM_DecodeField(slot, row, &value, sizeof value, nullptr), 1u);
    SENSOR_MEM_SetUseSimImage(0);
    return value;
}

class SimConnect : public ::testing::Test {
  protected:
    void SetUp() override {
        SimResetEditorsForTest();
        SimResetConnectionForTest();
        SENSOR_MEM_Initialize();
        SimRegisterImageSlots();
        for (std::uint8_t s = 0; s < SIM_IMAGE_SLOT_COUNT; ++s)
            std::fill(SimImageSlot(s).begin(), SimImageSlot(s).end(), 0);
        ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
        ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
        g_inputs.clear();
        g_connects.clear();
        SimLibraryEntries fake{};
        fake.start_handle = &FakeStart;
        fake.connect_sensor = &FakeConnect;
        fake.set_input_data = &FakeSetInput;
        SimSetLibraryEntries(&fake);
        SimRegisterSensorConnection();
    }
    void TearDown() override {
        SimSetLibraryEntries(nullptr);
        SimSetEditCtrlHandler(nullptr);
        SimResetEditorsForTest();
    }
    // The slot image with the given range bit and sensor class, as a sensor would hold it.
    static void MakeImage(const SensorFieldDescriptor& range_row, std::uint8_t range,
                          std::uint8_t sensor_class) {
        const auto slot = SimImageSlot(0);
        ASSERT_EQ(SENSOR_IMAGE_PutInteger(slot.data(), slot.size(), range_row, range), 1);
        ASSERT_EQ(
            SENSOR_IMAGE_PutInteger(slot.data(), slot.size(), SensorMapIdentity[0], sensor_class),
            1);
        SimRefreshSlotIdentity(0);
        ASSERT_EQ(SimSlotIdentity(0).class_byte, sensor_class);
    }
    // A digital page of type with its editors (model for the pH page), editor texts set.
    static void DigitalPage(int page, std::uint8_t type, const char* model = "") {
        SimPageSensorType[static_cast<std::size_t>(page)] = type;
        ASSERT_TRUE(SimBuildEditors(type, model, page));
    }
    int Tick(SensorRawValueBlock& block, int page, std::uint8_t kind = SIM_PAGE_KIND_DIGITAL) {
        g_record_size = SimRawRecordSize(SimPageSensorType[static_cast<std::size_t>(page)]);
        return SimPushSensorInputs(block, SimPageSensorType[static_cast<std::size_t>(page)], 0,
                                   kind, page);
    }
};

TEST(SimConnectKinds, TypesMapToTheirBoardPortKind) {
    for (int type = 0; type < 256; ++type) {
        std::uint8_t expected = SIM_SENSOR_KIND_NONE;
        for (int t : {0, 1, 2, 3, 7, 8, 13, 14, 15, 16})
            if (type == t)
                expected = SIM_SENSOR_KIND_MEMORY;
        for (int t : {5, 6, 12, 17, 21})
            if (type == t)
                expected = SIM_SENSOR_KIND_COMMAND;
        if (type == 253)
            expected = SIM_SENSOR_KIND_ANALOG;
        EXPECT_EQ(SimSensorKind(static_cast<std::uint8_t>(type)), expected) << type;
    }
}

// The texts the library's callback writes; a float beyond the int range or not a number is
// saturated (never undefined), and page and editor numbers from the library are checked.
TEST_F(SimConnect, EditCallbackWritesTheTextOfEachKind) {
    struct Case {
        std::uint32_t kind;
        float value;
        std::uint32_t extra;
        const char* text;
    };
    const Case kCases[] = {
        {2, 18.9f, 0x1A2B, "1200001a2b"},
        {3, 0.0f, 5, "05"},
        {7, 1.0f, 1, ""},
        {0, 1098.0f, 0, "1.10K"},
        {1, 0.0f, 0xDEADBEEF, "deadbeef"},
        {2, -1.5f, 0, "ffffffff00000000"},
        {2, 3e9f, 1, "7fffffff00000001"},
        {2, -3e9f, 2, "8000000000000002"},
        {2, NAN, 3, "0000000003"},
    };
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 1));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(SimSetEditorText(1, 2, "before"));
        EXPECT_EQ(SimOnLibraryEditCtrl(1, 2, c.kind, c.value, c.extra), 1);
        EXPECT_EQ(SimGetEditorText(1, 2), c.text);
    }
    // Outside input: a page or editor out of range changes nothing anywhere.
    ASSERT_TRUE(SimSetEditorText(1, 2, "kept"));
    for (auto [page, editor] : {std::pair<std::uint32_t, std::uint32_t>{6, 2},
                                {1, 0},
                                {1, 7},
                                {0xFFFFFFFF, 2},
                                {1, 0xFFFFFFFF}})
        EXPECT_EQ(SimOnLibraryEditCtrl(page, editor, 0, 5.0f, 0), 1);
    EXPECT_EQ(SimGetEditorText(1, 2), "kept");
}

// Raw values land in the slot's calibration fields, clamped, by range bit and sensor class.
TEST_F(SimConnect, EncoderWritesTheFieldsTheFirmwareReads) {
    struct Case {
        const char* name;
        std::uint8_t type;
        std::uint8_t range;
        std::uint8_t sensor_class;
        float first, second, third;  // the record's first three floats
        const SensorFieldDescriptor* row;
        float expected;
        float tolerance;
    };
    const Case kCases[] = {
        {"O2 range 1", 1, 1, 14, 50.0f, 0, 25.0f, &SensorMapO2Cal[0], 50000.0f, 0.0f},
        {"O2 range 1 high", 1, 1, 14, 5000.0f, 0, 25.0f, &SensorMapO2Cal[0], 2496000.0f, 0.0f},
        {"O2 range 0 high", 2, 0, 14, 100.0f, 0, 25.0f, &SensorMapO2Cal[1], 49000.0f, 0.0f},
        {"O2 range 0 low", 3, 0, 14, -1000.0f, 0, 25.0f, &SensorMapO2Cal[1], -212000.0f, 0.0f},
        {"O2 temperature", 1, 1, 14, 50.0f, 0, 400.0f, &SensorMapO2Cal[5], 327.0f, 0.01f},
        {"O2 gas class", 15, 1, 15, 50.0f, 0, 25.0f, &SensorMapO2Cal[2], 5e-8f, 1e-13f},
        // (The temperature field holds -327.68 .. 327.67, below the clamp's upper bound of 605.)
        {"cond temperature", 7, 0, 0, 123456.0f, 300.0f, 0, &SensorMapCondCal[1], 300.0f, 0.01f},
        {"cond temperature low", 7, 0, 0, 123456.0f, -80.0f, 0, &SensorMapCondCal[1], -50, 0.01f},
        {"cond resistance", 8, 0, 0, 123456.0f, 25.0f, 0, &SensorMapCondCal[0], 123456.0f, 1.0f},
        {"O3 class 18", 13, 1, 18, 3000.0f, 0, 25.0f, &SensorMapO3CalClass18[0], 2496000.0f, 0},
        {"O3 class 14", 13, 1, 14, 3000.0f, 0, 25.0f, &SensorMapO3Cal[0], 240000.0f, 0.0f},
        {"O3 class 14 low", 13, 0, 14, -3000.0f, 0, 25.0f, &SensorMapO3Cal[1], -1286680.0f, 20},
        {"O3 temperature", 13, 1, 14, 30.0f, 0, -400.0f, &SensorMapO3Cal[3], -327.68f, 0.01f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto& range_row = c.type == 13 ? SensorMapO3Cal[8] : SensorMapO2Cal[10];
        MakeImage(range_row, c.range, c.sensor_class);
        std::array<std::uint8_t, 28> record{};
        // Amperometric and ozone: current, -, temperature; conductivity: resistance, temperature.
        const float floats[3] = {c.first, c.type == 7 || c.type == 8 ? c.second : 0.0f, c.third};
        std::memcpy(record.data(), floats, sizeof floats);
        if (c.type == 7 || c.type == 8)
            std::memcpy(record.data() + 4, &c.second, 4);
        ASSERT_EQ(SimEncodeSensorImage(0, c.type, record, 0), 1);
        EXPECT_NEAR(SlotFloat(*c.row), c.expected, c.tolerance);
    }
}

TEST_F(SimConnect, TypesWithoutAnImageEncodingLeaveTheSlot) {
    MakeImage(SensorMapO2Cal[10], 1, 14);
    const Bytes before(SimImageSlot(0).begin(), SimImageSlot(0).end());
    std::array<std::uint8_t, 96> record{};
    record.fill(0x41);
    for (std::uint8_t type : {5, 12, 17, 21, 253, 255})
        EXPECT_EQ(SimEncodeSensorImage(0, type, record, 0), 0) << int(type);
    // Slots above 1 and records shorter than the layout are refused too.
    EXPECT_EQ(SimEncodeSensorImage(2, 1, record, 0), 0);
    EXPECT_EQ(SimEncodeSensorImage(0, 0, std::span(record).first(95), 0), 0);
    EXPECT_EQ(Bytes(SimImageSlot(0).begin(), SimImageSlot(0).end()), before);
}

// The pH record goes through the firmware's writer and comes back through its reader; its
// packed block is what the firmware's packer makes of the same values.
TEST_F(SimConnect, PhRecordRoundTripsThroughTheSlot) {
    std::array<std::uint8_t, 96> record{};
    const std::pair<std::size_t, float> kValues[] = {{0, 100.0f},  {4, 25.0f},  {8, 50.0f},
                                                     {12, 100.0f}, {16, 20.0f}, {40, 7.0f}};
    for (auto [offset, value] : kValues)
        std::memcpy(record.data() + offset, &value, 4);
    SensorMemPhCal expected{};
    SimPhRawToCal(record, &expected);
    ASSERT_EQ(SENSOR_MEM_PackPhCalBlock(0, &expected), 1);

    ASSERT_EQ(SimEncodeSensorImage(0, 0, record, 0), 1);
    SensorMemPhCal back{};
    SENSOR_MEM_SetUseSimImage(1);
    EXPECT_EQ(SENSOR_MEM_ReadPhCal(0, &back), 1u);
    SENSOR_MEM_SetUseSimImage(0);
    EXPECT_NEAR(back.value[1], 100.0f, 0.125f);
    EXPECT_NEAR(back.value[2], 25.0f, 0.01f);
    EXPECT_NEAR(back.value[3], 50.0f, 0.125f);
    EXPECT_NEAR(back.value[4], 100.0f, 1.0f);
    EXPECT_NEAR(back.value[5], 20.0f, 0.125f);
    EXPECT_NEAR(back.value[8], 7.0f, 0.0005f);
    EXPECT_EQ(0, std::memcmp(record.data() + 64, expected.block, 32));

    // The conversion itself, both ways, keeps every member in its place.
    SensorMemPhCal cal{};
    for (int n = 1; n <= 8; ++n)
        cal.value[n] = static_cast<float>(n) * 1.5f;
    for (int b = 1; b <= 9; ++b)
        cal.bytes[b] = static_cast<std::uint8_t>(0xA0 + b);
    for (int i = 0; i < 32; ++i)
        cal.block[i] = static_cast<std::uint8_t>(i + 1);
    std::array<std::uint8_t, 96> raw{};
    SimPhCalToRaw(cal, raw);
    float value6 = 0;
    std::memcpy(&value6, raw.data() + 20, 4);
    EXPECT_EQ(value6, 9.0f);
    EXPECT_EQ(raw[53], 0xA1);
    EXPECT_EQ(raw[61], 0xA9);
    SensorMemPhCal again{};
    SimPhRawToCal(raw, &again);
    EXPECT_EQ(0, std::memcmp(again.value, cal.value, sizeof cal.value));
    EXPECT_EQ(0, std::memcmp(again.bytes, cal.bytes, sizeof cal.bytes));
    EXPECT_EQ(0, std::memcmp(again.block, cal.block, sizeof cal.block));
}

// Digital pages push only what changed; the pH page twice, as its packed block follows the copy.
TEST_F(SimConnect, DigitalPagesPushOnlyChanges) {
    SensorRawValueBlock cond{};
    DigitalPage(0, 7);
    ASSERT_TRUE(SimSetEditorText(0, 1, "1000"));
    EXPECT_EQ(Tick(cond, 0), 1);
    ASSERT_EQ(g_inputs.size(), 1u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tick(cond, 0), 1);
    EXPECT_EQ(g_inputs.size(), 1u);
    ASSERT_TRUE(SimSetEditorText(0, 2, "30"));
    Tick(cond, 0);
    EXPECT_EQ(g_inputs.size(), 2u);
    Tick(cond, 0);
    EXPECT_EQ(g_inputs.size(), 2u);

    SensorRawValueBlock ph{};
    DigitalPage(1, 0, "Vexon1927i");
    ASSERT_TRUE(SimSetEditorText(1, 1, "100"));
    g_inputs.clear();
    for (int i = 0; i < 4; ++i)
        Tick(ph, 1);
    EXPECT_EQ(g_inputs.size(), 2u);

    SensorRawValueBlock none{};
    SimPageSensorType[2] = SIM_SENSOR_TYPE_NONE;
    g_inputs.clear();
    EXPECT_EQ(Tick(none, 2), 0);
    EXPECT_EQ(SimPushSensorInputs(none, 7, 0, 2, 0), 1);  // another page kind
    EXPECT_TRUE(g_inputs.empty());
}

TEST_F(SimConnect, AnalogPagePushesEveryTick) {
    SensorRawValueBlock block{};
    SimPageSensorType[3] = SIM_SENSOR_TYPE_ANALOG;
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 3));
    ASSERT_TRUE(SimSetEditorText(3, 1, "200"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tick(block, 3, SIM_PAGE_KIND_ANALOG), 1);
    ASSERT_EQ(g_inputs.size(), 3u);
    for (const InputCall& call : g_inputs) {
        EXPECT_EQ(call.type, SIM_SENSOR_TYPE_ANALOG);
        EXPECT_EQ(call.image, nullptr);
        EXPECT_EQ(call.flag, 0);
        float volts = 0;
        std::memcpy(&volts, call.record.data(), 4);
        EXPECT_EQ(volts, 200.0f);
    }
}

// What goes with the record: the slot's page-16 bytes, its pages 64 and 65 for the extended pH
// model, nothing for a command sensor.
TEST_F(SimConnect, ImageBytesFollowTheModel) {
    struct Case {
        const char* model;
        std::uint8_t type;
        std::size_t offset;  // SIZE_MAX: no image
        int flag;
    };
    const Case kCases[] = {
        {"zOZOR97", 0, 2048, 1}, {"Vexon1927i", 0, 512, 0}, {"", 12, SIZE_MAX, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.model);
        SetUp();
        const auto slot = SimImageSlot(0);
        for (std::size_t i = 0; i < slot.size(); ++i)
            slot[i] = static_cast<std::uint8_t>(i * 7);
        DigitalPage(0, c.type, c.model);
        ASSERT_TRUE(SimSetEditorText(0, 1, "12"));
        Tick(*std::make_unique<SensorRawValueBlock>(), 0);
        ASSERT_EQ(g_inputs.size(), 1u);
        const InputCall& call = g_inputs[0];
        EXPECT_EQ(call.flag, c.flag);
        if (c.offset == SIZE_MAX) {
            EXPECT_EQ(call.image, nullptr);
        } else {
            EXPECT_EQ(call.image, slot.data() + c.offset);
            EXPECT_EQ(call.image_bytes,
                      Bytes(slot.begin() + static_cast<long>(c.offset),
                            slot.begin() + static_cast<long>(c.offset + (c.flag ? 64 : 32))));
        }
    }
}

// The library reads eight floats (32 bytes) of every command sensor's record: a shorter record
// (conductivity types 5 and 6: 16 bytes) goes zero-padded, never read past its end.
TEST_F(SimConnect, CommandSensorsHandTheLibraryEightFloats) {
    for (const std::uint8_t type : {5, 6, 12, 17, 21}) {
        SCOPED_TRACE(static_cast<int>(type));
        g_inputs.clear();
        const std::size_t size = SimRawRecordSize(type);
        ASSERT_GT(size, 0u);
        // The record at the start of a larger buffer whose tail shows any read past the record.
        Bytes buffer(size + 32, 0xEE);
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = static_cast<std::uint8_t>(i + 1);
        g_record_size = 32;
        ASSERT_EQ(SimSetLibraryInputs(0, type, std::span(buffer.data(), size), 0), 1);
        ASSERT_EQ(g_inputs.size(), 1u);
        for (std::size_t i = 0; i < 32; ++i)
            EXPECT_EQ(g_inputs[0].record[i], i < size ? i + 1 : 0) << "byte " << i;
    }
}

// Connecting loads the slot with or without a library; the library hears of it when there is one.
TEST_F(SimConnect, ConnectingLoadsTheSlotAndTellsTheLibrary) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("sim_connect_" + std::to_string(getpid()));
    std::ofstream(file) << "01 02 03";
    EXPECT_EQ(SimConnectSensor(0, 7, 1, file.string(), 1), 1);
    EXPECT_EQ(SimImageSlot(0)[2], 3);
    ASSERT_EQ(g_connects.size(), 1u);
    EXPECT_EQ(g_connects[0].connect, 1);
    EXPECT_EQ(g_connects[0].file, file.string());
    EXPECT_EQ(g_connects[0].page, 1);

    SimSetLibraryEntries(nullptr);
    std::ofstream(file) << "04 05";
    EXPECT_EQ(SimConnectSensor(0, 7, 1, file.string(), 1), 1);
    EXPECT_EQ(SimImageSlot(0)[1], 5);
    EXPECT_EQ(SimImageSlot(0)[2], 0);
    EXPECT_EQ(g_connects.size(), 1u);
    // A type of no kind and a channel without such a port are refused whole.
    EXPECT_EQ(SimConnectSensor(0, 4, 1, file.string(), 1), 0);
    EXPECT_EQ(SimConnectSensor(1, 7, 1, file.string(), 1), 0);
    std::filesystem::remove(file);
}

// The 500 ms tick pushes every page in page-number order, each digital page with its own block.
TEST_F(SimConnect, TickPushesThePagesInPageNumberOrder) {
    SimPageSensorType[4] = SIM_SENSOR_TYPE_ANALOG;
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 4));
    DigitalPage(1, 7);
    ASSERT_TRUE(SimSetEditorText(1, 1, "1000"));
    CTabSheet sheet;
    sheet.SetPlace(sheet.AddPage("Ch1 Analog", 4, 0), 0, SIM_PAGE_KIND_ANALOG);
    sheet.SetPlace(sheet.AddPage("Ch1 QDX", 1, 0), 0, SIM_PAGE_KIND_DIGITAL);
    g_record_size = 16;
    SimPushAllPages(sheet);
    ASSERT_EQ(g_inputs.size(), 2u);
    EXPECT_EQ(g_inputs[0].type, 7);
    EXPECT_EQ(g_inputs[1].type, SIM_SENSOR_TYPE_ANALOG);
    SimPushAllPages(sheet);  // the digital page is unchanged, the analog page goes again
    ASSERT_EQ(g_inputs.size(), 3u);
    EXPECT_EQ(g_inputs[2].type, SIM_SENSOR_TYPE_ANALOG);
    float resistance = 0;
    std::memcpy(&resistance, SimDigitalBlock(1).conductivity_pushed.data(), 4);
    EXPECT_EQ(resistance, 1000.0f);
}

// A text the library hands over from another thread waits for the dialog thread's next tick.
TEST_F(SimConnect, EditTextsFromAnotherThreadWaitForTheTick) {
    ASSERT_TRUE(SimBuildEditors(SIM_SENSOR_TYPE_ANALOG, "", 2));
    std::thread other([] {
        SimOnLibraryEditCtrl(2, 1, 0, 200.0f, 0);
        SimOnLibraryEditCtrl(2, 1, 0, 1098.0f, 0);
        SimOnLibraryEditCtrl(9, 1, 0, 1.0f, 0);  // out of range: dropped at once
    });
    other.join();
    EXPECT_EQ(SimGetEditorText(2, 1), "");
    SimPushAllPages(CTabSheet{});
    EXPECT_EQ(SimGetEditorText(2, 1), "1.10K");
}

}  // namespace
