// A seeded random walk over the panel ("monkey"): from a first start with a digital sensor on the
// board (the new-sensor prompt answered Yes), each step touches the centre of a touch area of the
// drawn page (keys, rows, list entries, keyboard keys: whatever the page shows), presses a front
// key (a touch at its soft key's face), or waits some UI ticks. Touches are held for different
// times (short taps, up to a long press that repeats). Restarts the firmware asks for are carried
// out.
//
// The invariant: the panel always answers. Touches that change nothing are allowed (a key may
// legitimately do nothing), but after a run of them, and every 40 steps whatever they did, the
// walk probes the drawn page (panel_walk_e2e.h); a page that does not answer fails, printing the
// seed and the path of steps.
//
// The short walks with fixed seeds run in the suite. The long walk is the same test with
// CORVANE_MONKEY_SEEDS (first-last, e.g. 1-8) and CORVANE_MONKEY_STEPS set (scripts/monkey);
// it prints its figures: steps, screens reached, distinct screen ids and time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app_eeprom.h"
#include "panel_walk_e2e.h"
#include "vt_main.h"

namespace {

using e2e::PanelWalkE2e;

// Touches in a row that changed nothing before the page is probed.
constexpr int kQuietTouches = 12;
// Steps between probes whatever the touches did (a frame with live values changes anyway).
constexpr std::uint64_t kProbeEvery = 40;

struct WalkFigures {
    std::uint64_t steps = 0;
    std::uint64_t touches = 0;
    std::uint64_t screens_reached = 0;  // steps after which another screen was on top
    std::set<std::uint32_t> screen_ids;
};

class MonkeyE2e : public PanelWalkE2e {
  protected:
    // Walks steps steps from seed; a failure names the seed and the path.
    void Walk(std::uint32_t seed, std::uint64_t steps, WalkFigures& figures) {
        // A sanitizer report ends the process without the failure text: the seed is out first.
        std::printf("monkey seed %u: walking %llu steps\n", static_cast<unsigned>(seed),
                    static_cast<unsigned long long>(steps));
        std::fflush(stdout);
        std::mt19937 random(seed);
        std::vector<Step> path;
        int quiet = 0;
        for (std::uint64_t n = 0; n < steps; ++n) {
            const std::uint32_t before = Top();
            Step step = RandomStep(random);
            path.push_back(step);
            ++figures.steps;
            if (step.kind == 't' || step.kind == 'f') {
                ++figures.touches;
                quiet = step.answered ? 0 : quiet + 1;
            }
            if (RestartWhenAsked(path)) {
                quiet = 0;
            }
            figures.screen_ids.insert(Top());
            figures.screens_reached += Top() != before ? 1 : 0;
            if (quiet >= kQuietTouches || n % kProbeEvery == kProbeEvery - 1) {
                quiet = 0;
                if (!Probe(random, path)) {
                    FailWithPath("seed " + std::to_string(seed), path,
                                 "the panel answers no touch");
                    return;
                }
                figures.screen_ids.insert(Top());
            }
            if (HasFailure()) {
                FailWithPath("seed " + std::to_string(seed), path, "a check failed");
                return;
            }
        }
    }

  private:
    // A random step: a touch of an area of the drawn page (70 %), a front key (15 %) or a wait.
    Step RandomStep(std::mt19937& random) {
        const std::uint32_t top = Top();
        const std::uint32_t dice = random() % 100;
        if (dice >= 85) {
            const std::uint32_t passes = Pick(random, {1, 20}, {100, 500}, {1000, 6000});
            Pass(static_cast<int>(passes));
            return Step{top, 'w', 0, 0, 0, 0, passes, false};
        }
        std::uint16_t area = 0;
        char kind = 't';
        if (dice >= 70) {
            kind = 'f';
            area = static_cast<std::uint16_t>(kFirstFrontKeyArea + random() % kFrontKeys);
        } else {
            const std::vector<std::uint16_t> areas = PageAreas();
            if (areas.empty()) {
                Pass(10);
                return Step{top, 'w', 0, 0, 0, 0, 10, false};
            }
            area = PickArea(random, areas);
        }
        const std::uint32_t hold_dice = random() % 100;
        const std::uint32_t hold = hold_dice < 80   ? 100
                                   : hold_dice < 95 ? 60 + random() % 741
                                                    : 1500;
        return TouchStep(kind, area, hold);
    }

    // An area of the page; the ways out (home, path, back) weigh a third of the others, so the
    // walk gets deeper than the first level of menus.
    static std::uint16_t PickArea(std::mt19937& random, const std::vector<std::uint16_t>& areas) {
        std::vector<std::uint32_t> weights;
        for (const std::uint16_t area : areas) {
            const bool way_out = area == kHomeArea || area == kPathArea || area == kBackArea;
            weights.push_back(way_out ? 1 : 3);
        }
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        return areas[pick(random)];
    }

    struct Range {
        std::uint32_t low;
        std::uint32_t high;
    };
    // 70 % short, 25 % medium, 5 % long.
    static std::uint32_t Pick(std::mt19937& random, Range short_range, Range medium,
                              Range long_range) {
        const std::uint32_t dice = random() % 100;
        const Range& r = dice < 70 ? short_range : dice < 95 ? medium : long_range;
        return r.low + random() % (r.high - r.low + 1);
    }
};

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != 0 ? std::strtoull(text, nullptr, 10) : fallback;
}

void Report(const char* what, const WalkFigures& figures, double seconds) {
    std::string ids;
    for (const std::uint32_t id : figures.screen_ids) {
        char hex[12];
        std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(id));
        ids += hex;
    }
    std::printf(
        "monkey %s: %llu steps (%llu touches), %llu screens reached, %zu distinct screen "
        "ids, %.1f s\n  ids:%s\n",
        what, static_cast<unsigned long long>(figures.steps),
        static_cast<unsigned long long>(figures.touches),
        static_cast<unsigned long long>(figures.screens_reached), figures.screen_ids.size(),
        seconds, ids.c_str());
}

class MonkeyWalk : public MonkeyE2e, public ::testing::WithParamInterface<std::uint32_t> {};

// Short walks with fixed seeds; the figures go to the output.
TEST_P(MonkeyWalk, ThePanelAlwaysAnswers) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    WalkFigures figures;
    Walk(GetParam(), EnvNumber("CORVANE_MONKEY_SHORT_STEPS", 400), figures);
    Report(("seed " + std::to_string(GetParam())).c_str(), figures,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, MonkeyWalk, ::testing::Values(1U, 2U, 3U));

// The long walk: CORVANE_MONKEY_SEEDS "first-last" and CORVANE_MONKEY_STEPS per seed; skipped
// without them.
TEST_F(MonkeyE2e, LongWalkFromTheEnvironment) {
    const char* seeds = std::getenv("CORVANE_MONKEY_SEEDS");
    if (seeds == nullptr || *seeds == 0) {
        GTEST_SKIP() << "CORVANE_MONKEY_SEEDS not set (scripts/monkey)";
    }
    char* end = nullptr;
    const auto first = static_cast<std::uint32_t>(std::strtoul(seeds, &end, 10));
    const auto last =
        *end == '-' ? static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 10)) : first;
    const std::uint64_t steps = EnvNumber("CORVANE_MONKEY_STEPS", 10000);
    WalkFigures total;
    const auto started = std::chrono::steady_clock::now();
    for (std::uint32_t seed = first; seed <= last && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto seed_started = std::chrono::steady_clock::now();
        if (seed != first) {
            // A first start again: the image file goes.
            APP_EEPROM_CloseImage();
            std::filesystem::remove(Folder() / APP_EEPROM_FILE_NAME);
            VT_MAIN_Restart(0);
        }
        ASSERT_NO_FATAL_FAILURE(FirstStart());
        WalkFigures figures;
        Walk(seed, steps, figures);
        Report(
            ("seed " + std::to_string(seed)).c_str(), figures,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - seed_started).count());
        total.steps += figures.steps;
        total.touches += figures.touches;
        total.screens_reached += figures.screens_reached;
        total.screen_ids.insert(figures.screen_ids.begin(), figures.screen_ids.end());
    }
    Report("total", total,
           std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
