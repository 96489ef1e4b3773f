// The front end's sensor image slots: the built-in text lookup by path, loading from files and
// from built-in texts (one table through both sources), the slots as the sensor link reads them,
// and the front end and the loaded sensor-board library answering the same bytes for one name.
// Every test runs in a folder of its own (files are opened relative to the current folder).
#include "sim_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plat_file.h"
#include "sensor_image_names.h"
#include "sensor_mem.h"
#include "sim_resources.h"
#include "sondrix_harness.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// n values "00 01 .. ff 00 .." in the writer's form.
std::string CountingImage(std::size_t n) {
    // Value i is written as two lowercase hex digits of its low byte, so 17 gives "11" and 256
    // wraps to "00".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += kDigits[(i >> 4) & 0xF];
        text += kDigits[i & 0xF];
        text += ' ';
    }
    return text;
}

// Repeats value n times, each followed by a blank, e.g. 3 and "ee" give "ee ee ee ".
std::string FilledImage(std::size_t n, const char* value) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += value;
        text += ' ';
    }
    return text;
}

// Copies the slot into a vector so that a whole slot can be compared with EXPECT_EQ.
Bytes SlotBytes(std::uint8_t index) {
    const auto slot = SimImageSlot(index);
    return {slot.begin(), slot.end()};
}

// Texts served as built-in texts by resource id, in place of the program's own.
std::map<std::uint16_t, std::string>& TestTexts() {
    // Shared by Provide, which fills it, and LookUpTestText, which serves it. TearDown empties it.
    static std::map<std::uint16_t, std::string> texts;
    return texts;
}
// Hooked in through SimSetTextLookup. An id not in the map gives null and leaves size as it was.
// Otherwise it points into the map's string, which stays valid until that entry changes.
const unsigned char* LookUpTestText(std::uint16_t id, std::size_t* size) {
    const auto found = TestTexts().find(id);
    if (found == TestTexts().end()) {
        return nullptr;
    }
    *size = found->second.size();
    return reinterpret_cast<const unsigned char*>(found->second.data());
}

class SimImages : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary folder as its current folder, so file names written and
    // loaded by the test resolve there.
    void SetUp() override {
        folder_ = plat::MakeUniqueTempFolder("sim_images_");
        ASSERT_FALSE(folder_.empty());
        fs::current_path(folder_);
    }
    // The lookup is unhooked before the texts are cleared. The folder is left before being
    // removed, using the error_code forms so teardown does not throw.
    void TearDown() override {
        SimSetTextLookup(nullptr);
        TestTexts().clear();
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(folder_, ignored);
    }
    // Puts text where source looks for name: a file in the current folder, or the built-in text.
    static void Provide(SimImageSource source, const std::string& name, const std::string& text) {
        // A file is written under name in the current folder. A built-in text is stored under
        // name's resource id, and the test lookup is hooked in.
        if (source == SimImageSource::kFile) {
            std::ofstream(name, std::ios::binary) << text;
        } else {
            TestTexts()[SENSOR_IMAGE_ResourceId(name)] = text;
            SimSetTextLookup(LookUpTestText);
        }
    }

    fs::path folder_;
};

TEST_F(SimImages, EveryKeyFindsItsGeneratedTextAndOnlyTheBackslashSeparates) {
    // Each key's built-in text must match, byte for byte, the file of that name in
    // SENSOR_TEXTS_DIR.
    for (const std::string_view key : SensorImageNameMap) {
        SCOPED_TRACE(key);
        const auto text = SimFindImageResource(key);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size()),
                  FileText(fs::path(SENSOR_TEXTS_DIR) / key));
    }

    std::size_t size = 0;
    const unsigned char* library_text = Corvane_FindTextResource(17166, &size);
    ASSERT_NE(library_text, nullptr);
    struct Case {
        const char* path;
        bool found;  // as resource 17166
    };
    // Only the part after the last backslash is matched, and case counts. A forward slash, other
    // letter case, a trailing backslash, a missing extension and an empty path all find nothing.
    const Case kCases[] = {
        {"PH_Selvane3_1.txt", true},   {"C:\\x\\PH_Selvane3_1.txt", true},
        {"\\PH_Selvane3_1.txt", true}, {"x/PH_Selvane3_1.txt", false},
        {"ph_selvane3_1.txt", false},  {"PH_Selvane3_1.txt\\", false},
        {"PH_Selvane3_1", false},      {"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const auto text = SimFindImageResource(c.path);
        if (c.found) {
            // Pointer equality: the front end gets the very buffer the library returns, not a
            // copy.
            EXPECT_EQ(text.data(), library_text) << "the same bytes the library gets";
            EXPECT_EQ(text.size(), size);
        } else {
            EXPECT_TRUE(text.empty());
        }
    }
}

TEST_F(SimImages, BothSourcesStoreTheValuesAndZeroEverythingBehindThem) {
    struct Case {
        const char* label;
        std::string text;
        Bytes values;       // the slot's first bytes
        std::size_t count;  // values stored; the slot is 0 from there on
    };
    // Slot byte i holds i mod 256. This is the content expected when the text gives at least a
    // full slot of counting values.
    Bytes counting(SIM_IMAGE_SLOT_SIZE);
    for (std::size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<std::uint8_t>(i);
    }
    const Case kCases[] = {
        {"either case, blanks and a line break", "6A 3f\r\n00 ", {0x6A, 0x3F, 0x00}, 3},
        {"a shorter image after a longer one", CountingImage(547),
         Bytes(counting.begin(), counting.begin() + 547), 547},
        {"more values than the slot holds", CountingImage(9000), counting, SIM_IMAGE_SLOT_SIZE},
        {"a token that is no number ends the text", "12 zz 34", {0x12}, 1},
        {"an empty text", "", {}, 0},
        {"low 8 bits of a long number", "1ff -1", {0xFF, 0xFF}, 2},
    };
    // Each case goes through both sources. The slot is first filled with 1024 bytes of 0xEE, so
    // leftovers from the longer image would show up behind the new values.
    for (const SimImageSource source : {SimImageSource::kFile, SimImageSource::kResource}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.label) +
                         (source == SimImageSource::kFile ? " (file)" : " (resource)"));
            // The sensor before: 1024 bytes of 0xee.
            Provide(source, "PH_Vexon1927i_1.txt", FilledImage(1024, "ee"));
            ASSERT_EQ(SimLoadSensorImageFrom(0, "PH_Vexon1927i_1.txt", source), 1);
            ASSERT_EQ(SlotBytes(0)[1023], 0xEE);

            Provide(source, "PH_Selvane3_1.txt", c.text);
            ASSERT_EQ(SimLoadSensorImageFrom(0, "PH_Selvane3_1.txt", source), 1);
            Bytes expected(SIM_IMAGE_SLOT_SIZE, 0);
            std::copy(c.values.begin(), c.values.end(), expected.begin());
            EXPECT_EQ(SlotBytes(0), expected);
            // SimFillImage returns how many values it stored. Here it fills slot 1 straight from
            // the same text.
            EXPECT_EQ(SimFillImage(c.text, SimImageSlot(1)), c.count);
        }
    }
}

TEST_F(SimImages, AMissingTextLeavesNoOldMemoryBehind) {
    std::ofstream("PH_Vexon1927i_1.txt", std::ios::binary) << FilledImage(1024, "5a");
    // Both slots start filled with 0x5A, so any old byte left behind would show.
    for (const std::uint8_t index : {0, 1}) {
        ASSERT_EQ(SimLoadSensorImageFrom(index, "PH_Vexon1927i_1.txt", SimImageSource::kFile), 1);
    }

    // A missing file: the slot is emptied, the result is 0 and the file is named.
    testing::internal::CaptureStderr();
    EXPECT_EQ(SimLoadSensorImageFrom(0, "DO_QRD947_1.txt", SimImageSource::kFile), 0);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SlotBytes(0), Bytes(SIM_IMAGE_SLOT_SIZE, 0));
    EXPECT_NE(errors.find("DO_QRD947_1.txt"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

    // A name without a built-in text (not a key, or a key in other letter case) loads zeros.
    EXPECT_EQ(SimLoadSensorImageFrom(1, "ph_vexon1927i_1.txt", SimImageSource::kResource), 1);
    EXPECT_EQ(SlotBytes(1), Bytes(SIM_IMAGE_SLOT_SIZE, 0));

    // No third slot.
    EXPECT_TRUE(SimImageSlot(2).empty());
    EXPECT_EQ(SimLoadSensorImageFrom(2, "PH_Vexon1927i_1.txt", SimImageSource::kFile), 0);
}

TEST_F(SimImages, TheSensorLinkReadsTheRegisteredSlotsOnARedirectedThread) {
    // Slots 0 and 1 are registered with the sensor memory, so its raw reads come from them while
    // use of the image is switched on.
    SimRegisterImageSlots();
    std::ofstream("a.txt", std::ios::binary) << CountingImage(8192);
    std::ofstream("b.txt", std::ios::binary) << FilledImage(8192, "c3");
    ASSERT_EQ(SimLoadSensorImageFrom(0, "a.txt", SimImageSource::kFile), 1);
    ASSERT_EQ(SimLoadSensorImageFrom(1, "b.txt", SimImageSource::kFile), 1);

    SENSOR_MEM_SetUseSimImage(1);
    std::array<std::uint8_t, 4> bytes{};
    // The counting values wrap every 256, so offset 2048 reads 0x00 to 0x03. Offset 8188 on
    // channel 1 reads four of the c3 bytes.
    EXPECT_TRUE(SENSOR_MEM_ReadRaw(0, 2048, bytes.data(), 4));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0x00, 0x01, 0x02, 0x03}));
    EXPECT_TRUE(SENSOR_MEM_ReadRaw(1, 8188, bytes.data(), 4));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 4>{0xC3, 0xC3, 0xC3, 0xC3}));
    SENSOR_MEM_SetUseSimImage(0);
    // The slots are unregistered so later tests do not read this test's buffers.
    for (const std::uint8_t channel : {0, 1}) {
        SENSOR_MEM_RegisterImageSlot(channel, nullptr, 0);
    }
}

TEST_F(SimImages, FrontEndAndLibraryServeTheSamePageFromTheBuiltInText) {
    sondrix_test::BoardHarness board;
    ASSERT_TRUE(board.Loaded()) << board.Error();
    ASSERT_TRUE(board.Start(1));
    ASSERT_TRUE(board.Sync());
    const auto& api = board.Api();
    api.set_sfx_flag(1);
    constexpr std::uint8_t kOneWire = 2;
    // The library's channel 2 gets a sensor from the built-in text, and slot 0 is loaded with the
    // same name, so both sides start from one text.
    ASSERT_EQ(api.connect_sensor(kOneWire, 1, "PH_Selvane3_1.txt", 1), 1);
    ASSERT_EQ(SimLoadSensorImageFrom(0, "PH_Selvane3_1.txt", SimImageSource::kResource), 1);

    // Request 202 asks for page 16. The answer is the header 0, 1, 16 followed by 32 bytes from
    // offset 16*32 = 512, i.e. slot bytes 512 to 543.
    const auto answer = board.Transact(kOneWire, 202, {0, 16});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 0);
    const auto slot = SimImageSlot(0);
    Bytes expected{0, 1, 16};
    expected.insert(expected.end(), slot.begin() + 512, slot.begin() + 544);
    EXPECT_EQ(answer->data, expected);
    // Guards against a pass where both sides would only agree on zeros.
    EXPECT_NE(Bytes(expected.begin() + 3, expected.end()), Bytes(32, 0))
        << "page 16 of the shipped text holds values";
}

}  // namespace
