// A board's data and link in the test's own thread, a private folder for sensor texts, and
// commands run the way the link service runs them: the write part, worker steps while the command
// is busy, then the read part.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "slave_main.h"

namespace sondrix_test {

using Bytes = std::vector<std::uint8_t>;

struct CommandResult {
    bool busy = false;       // the write part reported busy
    std::size_t length = 0;  // answer length behind the 4-byte header
    Bytes data;              // those bytes
};

class SensorBoardTest : public ::testing::Test {
  protected:
    SensorBoardTest();
    ~SensorBoardTest() override;

    // Writes text into a file of the folder; result: its path.
    std::string WriteFile(const std::string& name, const std::string& text) const;
    std::string ReadFile(const std::string& path) const;
    // Every file of the folder with its content.
    std::vector<std::pair<std::string, std::string>> FolderContents() const;

    // One command through the class map's group: write part, steps while busy, read part.
    CommandResult Command(std::uint8_t device_class, std::uint16_t command, const Bytes& data);
    // One worker step.
    void Step();

    std::filesystem::path folder_;
    std::unique_ptr<SlaveData> data_ = std::make_unique<SlaveData>();
    std::unique_ptr<SlaveBoard> board_;
    SlaveAnswer answer_;  // kept between commands, as the board keeps its answer buffer
};

// Makes a folder the working directory for its lifetime.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

// Image text of count bytes, byte n = (n * 7 + n / 256) mod 256, written "%02x ".
std::string PatternImage(std::size_t count);
std::uint8_t PatternByte(std::size_t n);

}  // namespace sondrix_test
