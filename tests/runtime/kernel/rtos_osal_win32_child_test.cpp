// The kernel's fatal and terminate edges with the real 1 ms tick, each played by a child process
// (kernel_recipe_child) so that a hang shows as a time-out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat_clock.h"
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
    std::uint64_t ended_ms = 0;  // monotonic, as the child's own time stamps
    std::string output;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs count children of the recipe, batch at a time, and notes when each ends; a child still
// running at the limit is killed and counts as not ended, and no further batch starts.
std::vector<ChildRun> RunChildren(const std::string& recipe, int count, int batch,
                                  std::chrono::milliseconds limit) {
    ChildFolder folder;
    std::vector<ChildRun> runs(static_cast<std::size_t>(count));
    for (int first = 0; first < count; first += batch) {
        const int last = std::min(count, first + batch);
        std::vector<plat::SpawnResult> children;
        for (int i = first; i < last; ++i) {
            const auto output = folder.Path() / (std::to_string(i) + ".txt");
            children.push_back(plat::Spawn(KERNEL_RECIPE_CHILD_PATH,
                                           {KERNEL_RECIPE_CHILD_PATH, recipe}, false,
                                           output.string()));
        }
        const auto end = Clock::now() + limit;
        for (bool waiting = true; waiting && Clock::now() < end;) {
            waiting = false;
            for (int i = first; i < last; ++i) {
                plat::SpawnResult& child = children[static_cast<std::size_t>(i - first)];
                ChildRun& run = runs[static_cast<std::size_t>(i)];
                if (!child.started || run.ended) {
                    continue;
                }
                if (plat::WaitForChild(child, 0)) {
                    run.ended = true;
                    run.ended_ms = plat::MonotonicMs();
                    run.status = child.status;
                } else {
                    waiting = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = first; i < last; ++i) {
            plat::SpawnResult& child = children[static_cast<std::size_t>(i - first)];
            ChildRun& run = runs[static_cast<std::size_t>(i)];
            if (child.started && !run.ended) {
                plat::SendSignal(child.pid, plat::ChildSignal::kKill);
                plat::WaitForChild(child, -1);
            }
            run.output = ReadFile(folder.Path() / (std::to_string(i) + ".txt"));
        }
        for (int i = first; i < last; ++i) {
            if (!runs[static_cast<std::size_t>(i)].ended) {
                return runs;
            }
        }
    }
    return runs;
}

// The number after text in the output ("[fatal at 1234 ms]"), or -1.
long long NumberAfter(const std::string& output, const std::string& text) {
    const std::size_t at = output.find(text);
    return at == std::string::npos ? -1 : std::atoll(output.c_str() + at + text.size());
}

struct FatalCase {
    const char* recipe;
    const char* reason;  // the kernel's one-line reason
    int runs;
};

// Every run: status -4 (252), the reason and the exit line, within 2 s of the fatal error (the
// child notes the time just before it; starting a child may take longer on a loaded machine).
constexpr FatalCase kFatalCases[] = {
    {"event-twice", "RTOS: event created twice", 50},
    {"event-twice-in-output-lock", "RTOS: event created twice", 50},
    {"switch-in-critical-section", "RTOS: task switch while the calling task holds the kernel lock",
     10},
};

TEST(RtosOsalWin32Child, FatalErrorWithTheRealTickEndsTheProcessWithMinusFourWithinTwoSeconds) {
    const long long exit_limit_ms = 2000LL * test_support::TimeScale();
    for (const FatalCase& c : kFatalCases) {
        SCOPED_TRACE(c.recipe);
        int good = 0;
        std::string first_bad;
        for (const ChildRun& run :
             RunChildren(c.recipe, c.runs, 4, test_support::Scaled(std::chrono::seconds(10)))) {
            const long long fatal_ms = NumberAfter(run.output, "[fatal at ");
            const long long took_ms =
                run.ended && fatal_ms >= 0 ? static_cast<long long>(run.ended_ms) - fatal_ms : -1;
            const bool ok = run.ended && run.status == -4 && took_ms >= 0 &&
                            took_ms < exit_limit_ms &&
                            run.output.find(c.reason) != std::string::npos &&
                            run.output.find(kExitLine) != std::string::npos;
            good += ok ? 1 : 0;
            if (!ok && first_bad.empty()) {
                first_bad = (run.ended ? "status " + std::to_string(run.status) : "hung") +
                            ", exit " + std::to_string(took_ms) +
                            " ms after the error, output: " + run.output;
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
    const auto limit = test_support::Scaled(std::chrono::milliseconds(10000));
    const long long section_limit_ms = 2000LL * test_support::TimeScale();
    for (const TerminateCase& c : kTerminateCases) {
        SCOPED_TRACE(c.recipe);
        for (const ChildRun& run : RunChildren(c.recipe, 5, 5, limit)) {
            ASSERT_TRUE(run.ended) << run.output;
            EXPECT_EQ(run.status, 0) << run.output;
            const long long entered_ms = NumberAfter(run.output, "[entered again after ");
            EXPECT_GE(entered_ms, 0) << run.output;
            EXPECT_LT(entered_ms, section_limit_ms) << run.output;
            EXPECT_NE(run.output.find("[ticks go on]"), std::string::npos) << run.output;
        }
    }
}

}  // namespace
