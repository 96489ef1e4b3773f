// A virtual X server of a test's own (Xvfb), for the window program's process tests: it picks a
// free display number and says which; ending it breaks every client's connection at once.
//
// Thread: the test's thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "plat_file.h"
#include "plat_process.h"

namespace test_support {

inline constexpr const char* kXvfbPath = "/usr/bin/Xvfb";

class PrivateDisplay {
  public:
    PrivateDisplay()
        : log_(std::filesystem::path(plat::MakeUniqueTempFolder("xvfb_")) / "xvfb.txt") {}
    ~PrivateDisplay() {
        End();
        std::error_code ignored;
        std::filesystem::remove_all(log_.parent_path(), ignored);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The display's name (":N") once the server listens, or nothing.
    std::optional<std::string> Start(std::chrono::milliseconds limit) {
        server_ = plat::Spawn(
            kXvfbPath,
            {kXvfbPath, "-displayfd", "1", "-screen", "0", "1280x720x24", "-nolisten", "tcp"},
            false, log_.string());
        const auto end = std::chrono::steady_clock::now() + limit;
        while (server_.started && std::chrono::steady_clock::now() < end) {
            std::ifstream file(log_, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>()};
            std::size_t line_start = 0;
            for (std::size_t at = text.find('\n'); at != std::string::npos;
                 line_start = at + 1, at = text.find('\n', line_start)) {
                const std::string line = text.substr(line_start, at - line_start);
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                    return ":" + line;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // The server killed: every client's connection breaks at once.
    void End() {
        if (server_.started && !ended_) {
            plat::SendSignal(server_.pid, plat::ChildSignal::kKill);
            plat::WaitForChild(server_, -1);
            ended_ = true;
        }
    }

  private:
    std::filesystem::path log_;
    plat::SpawnResult server_;
    bool ended_ = false;
};

}  // namespace test_support
