// The kernel's fatal and terminate edges with the real 1 ms tick, each played by a child process
// (kernel_recipe_child) so that a hang shows as a time-out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plat_process.h"
#include "time_scale.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kExitLine = "=== Exiting with error -4 (VT_WIN32_EXIT_ERROR_RUNTIME)... ===";

// A folder of this process's own below the temporary folder, removed at the end.
class ChildFolder {
  public:
    ChildFolder() {
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "kernel_child_XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ChildFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct ChildRun {
    bool ended = false;
    int status = 0;
    Clock::duration took{};
    std::string output;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs count children of the recipe, batch at a time, each with the time limit; a child still
// running at its limit is killed and counts as not ended.
std::vector<ChildRun> RunChildren(const std::string& recipe, int count, int batch,
                                  std::chrono::milliseconds limit) {
    ChildFolder folder;
    std::vector<ChildRun> runs(static_cast<std::size_t>(count));
    for (int first = 0; first < count; first += batch) {
        const int last = std::min(count, first + batch);
        std::vector<plat::SpawnResult> children;
        std::vector<Clock::time_point> starts;
        for (int i = first; i < last; ++i) {
            const auto output = folder.Path() / (std::to_string(i) + ".txt");
            starts.push_back(Clock::now());
            children.push_back(plat::Spawn(KERNEL_RECIPE_CHILD_PATH,
                                           {KERNEL_RECIPE_CHILD_PATH, recipe}, false,
                                           output.string()));
        }
        for (int i = first; i < last; ++i) {
            plat::SpawnResult& child = children[static_cast<std::size_t>(i - first)];
            ChildRun& run = runs[static_cast<std::size_t>(i)];
            if (!child.started) {
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                starts[static_cast<std::size_t>(i - first)] + limit - Clock::now());
            run.ended =
                plat::WaitForChild(child, static_cast<int>(std::max<long long>(left.count(), 0)));
            run.took = Clock::now() - starts[static_cast<std::size_t>(i - first)];
            if (!run.ended) {
                plat::SendSignal(child.pid, plat::ChildSignal::kKill);
                plat::WaitForChild(child, -1);
            }
            run.status = child.status;
            run.output = ReadFile(folder.Path() / (std::to_string(i) + ".txt"));
        }
    }
    return runs;
}

struct FatalCase {
    const char* recipe;
    const char* reason;  // the kernel's one-line reason
    int runs;
};

// Every run: status -4 (252), the reason and the exit line, within 2 s of the start.
constexpr FatalCase kFatalCases[] = {
    {"event-twice", "RTOS: event created twice", 50},
    {"event-twice-in-output-lock", "RTOS: event created twice", 50},
    {"switch-in-critical-section", "RTOS: task switch while the calling task holds the kernel lock",
     10},
};

TEST(RtosOsalWin32Child, FatalErrorWithTheRealTickEndsTheProcessWithMinusFourWithinTwoSeconds) {
    const auto limit = test_support::Scaled(std::chrono::milliseconds(2000));
    for (const FatalCase& c : kFatalCases) {
        SCOPED_TRACE(c.recipe);
        int good = 0;
        std::string first_bad;
        for (const ChildRun& run : RunChildren(c.recipe, c.runs, 5, limit)) {
            const bool ok = run.ended && run.status == -4 &&
                            run.output.find(c.reason) != std::string::npos &&
                            run.output.find(kExitLine) != std::string::npos;
            good += ok ? 1 : 0;
            if (!ok && first_bad.empty()) {
                first_bad = (run.ended ? "status " + std::to_string(run.status) : "hung") +
                            ", output: " + run.output;
            }
        }
        EXPECT_EQ(good, c.runs) << first_bad;
    }
}

struct TerminateCase {
    const char* recipe;
};

constexpr TerminateCase kTerminateCases[] = {
    {"terminate-waiting"},
    {"terminate-self-in-guards"},
};

// The killer enters the non-thread-safe section again at once (a few ms; a lock left held by the
// ended task would keep it out for ever, so the bound allows for a loaded machine) and the tick
// goes on.
TEST(RtosOsalWin32Child, ATerminatedTaskLeavesNoLockHeld) {
    const auto limit = test_support::Scaled(std::chrono::milliseconds(3000));
    const long long section_limit_ms = 500LL * test_support::TimeScale();
    for (const TerminateCase& c : kTerminateCases) {
        SCOPED_TRACE(c.recipe);
        for (const ChildRun& run : RunChildren(c.recipe, 5, 5, limit)) {
            ASSERT_TRUE(run.ended) << run.output;
            EXPECT_EQ(run.status, 0) << run.output;
            std::smatch match;
            ASSERT_TRUE(std::regex_search(run.output, match,
                                          std::regex(R"(\[entered again after (\d+) ms\])")))
                << run.output;
            EXPECT_LT(std::stoll(match[1]), section_limit_ms) << run.output;
            EXPECT_NE(run.output.find("[ticks go on]"), std::string::npos) << run.output;
        }
    }
}

}  // namespace
