// The one working folder of a fuzz entry: made on first use, removed when the process ends
// normally (libFuzzer and the corpus replay both end through exit).
#pragma once

#include <filesystem>
#include <string>

#include "plat_file.h"

namespace fuzz_support {

class FuzzFolder {
  public:
    explicit FuzzFolder(const char* prefix) : path_(plat::MakeUniqueTempFolder(prefix)) {}
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    // The folder without a trailing separator.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace fuzz_support
