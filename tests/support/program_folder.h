// A fresh folder that stands for the program's folder: the program's paths point into it for the
// life of the object, so the non-volatile device files land there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plat_file.h"
#include "vt_win32_main.h"

namespace test_support {

class ProgramFolder {
  public:
    // The program "<folder>/<program_name>", run as the given instance.
    explicit ProgramFolder(std::size_t instance = 0,
                           const std::string& program_name = "Corvane_Demo")
        // Other builds run the same tests at the same time: the folder's name must be unique.
        : folder_(plat::MakeUniqueTempFolder("corvane_program_")) {
        EXPECT_FALSE(folder_.empty());
        VT_WIN32_MAIN_SetProgramPath_i((folder_ / program_name).c_str(), folder_.c_str());
        VT_WIN32_MAIN_SetInstance_i(instance, 2);
    }
    ~ProgramFolder() {
        VT_WIN32_MAIN_SetProgramPath_i("", "");
        VT_WIN32_MAIN_SetInstance_i(0, 2);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_; }
    std::filesystem::path File(const std::string& name) const { return folder_ / name; }

    // The bytes of a file in the folder; empty when it cannot be read.
    std::vector<std::uint8_t> Read(const std::string& name) const {
        std::ifstream file(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream file(File(name), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

  private:
    std::filesystem::path folder_;
};

}  // namespace test_support
