// The one working folder of a fuzz entry: made on first use, removed when the process ends
// normally (libFuzzer and the corpus replay both end through exit).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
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

// Removes the copies a start keeps of a short image (image followed by ".damaged", ".damaged.2"
// ...), so that every input starts from a folder without them: they would otherwise pile up
// until no name for a copy is left and every short image is refused.
inline void RemoveDamagedCopies(const std::string& image) {
    const std::filesystem::path path(image);
    const std::string prefix = path.filename().string() + ".damaged";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ignored)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// The bytes of a file; empty when it cannot be read.
inline std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz_support
