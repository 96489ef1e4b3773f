// sensor_texts <output folder>: writes every text the generator builds into the folder (created
// when missing), each file replaced whole. Exit status 0, or 1 with a message on stderr.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "sensor_texts.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sensor_texts <output folder>\n");
        return 1;
    }
    // create_directories reports no error when the folder already exists, so an existing output
    // folder is reused.
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "sensor_texts: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    for (std::string_view name : SENSOR_TEXTS_Names()) {
        const std::optional<std::string> text = SENSOR_TEXTS_Build(name);
        const fs::path path = folder / std::string(name);
        // Each text is written to a side file and then renamed over the target, so the target is
        // only ever replaced as a whole.
        const fs::path temporary = path.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(text->data(), static_cast<std::streamsize>(text->size()));
            // The stream returned by flush tests false if opening, writing or flushing failed, so
            // this single check covers all three.
            if (!out.flush()) {
                std::fprintf(stderr, "sensor_texts: cannot write %s\n", temporary.c_str());
                return 1;
            }
        }
        // rename overwrites an existing file and clears error on success, so the error left by the
        // previous round does not carry over.
        fs::rename(temporary, path, error);
        if (error) {
            std::fprintf(stderr, "sensor_texts: cannot replace %s: %s\n", path.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    return 0;
}
