/*
 * Test fixture that gives each test a board state in a private temporary folder. It also runs
 * board commands: each command is built into a request, handed to the command group's write part,
 * and the board is stepped until the group's read part returns an answer. The member order puts
 * data_ before board_, so the board is constructed with live data.
 */
#include "slave_sensor_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "plat_file.h"

namespace sondrix_test {

SensorBoardTest::SensorBoardTest()
    : folder_(plat::MakeUniqueTempFolder("sondrix_sensor_")),
      board_(
          std::make_unique<SlaveBoard>(SLAVE_CMD_BoardCommands(), data_.get(), SlaveTransmit{})) {}

// The error_code overload of remove_all keeps a failed cleanup from throwing out of the
// destructor.
SensorBoardTest::~SensorBoardTest() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::string SensorBoardTest::WriteFile(const std::string& name, const std::string& text) const {
    const std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string SensorBoardTest::ReadFile(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::pair<std::string, std::string>> SensorBoardTest::FolderContents() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        files.emplace_back(entry.path().filename().string(), ReadFile(entry.path().string()));
    }
    // Sorting by file name makes the comparison independent of directory iteration order.
    std::sort(files.begin(), files.end());
    return files;
}

CommandResult SensorBoardTest::Command(std::uint8_t device_class, std::uint16_t command,
                                       const Bytes& data) {
    const SlaveCommandGroup* group =
        SLAVE_CMD_FindGroup(SLAVE_CMD_BoardCommands(), SLAVE_CLASS_MAP_USED, device_class);
    EXPECT_NE(group, nullptr);
    CommandResult result;
    if (group == nullptr) {
        return result;
    }
    // Header is class, command high byte, command low byte, then zero; for example command 202
    // gives {class, 0x00, 0xCA, 0}.
    Bytes request = {device_class, static_cast<std::uint8_t>(command >> 8),
                     static_cast<std::uint8_t>(command), 0};
    request.insert(request.end(), data.begin(), data.end());
    // The write part returns 0 when the command is still busy.
    result.busy = SLAVE_CMD_GroupWrite(*group, data_.get(), request) == 0;
    for (int steps = 0; steps < 100; ++steps) {
        // A read result of 1 means an answer is ready; the reported length excludes the header
        // bytes.
        if (SLAVE_CMD_GroupRead(*group, data_.get(), device_class, command, 0, answer_) == 1) {
            result.length = answer_.length - SLAVE_HEADER_SIZE;
            result.data.assign(answer_.bytes.begin() + SLAVE_HEADER_SIZE,
                               answer_.bytes.begin() + answer_.length);
            return result;
        }
        Step();
    }
    ADD_FAILURE() << "command " << command << " stayed busy";
    return result;
}

void SensorBoardTest::Step() {
    SLAVE_MAIN_Step(*board_, *data_);
}

std::uint8_t PatternByte(std::size_t n) {
    // For n = 300 this is 2100 + 1 = 2101, truncated to 53.
    return static_cast<std::uint8_t>(n * 7 + n / 256);
}

std::string PatternImage(std::size_t count) {
    std::string text;
    char digits[4];
    for (std::size_t n = 0; n < count; ++n) {
        // Four chars hold two hex digits, the space and the terminator.
        std::snprintf(digits, sizeof(digits), "%02x ", PatternByte(n));
        text += digits;
    }
    return text;
}

}  // namespace sondrix_test
