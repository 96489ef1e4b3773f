// A seeded random walk over the panel ("monkey"): from a first start with a digital sensor on the
// board (the new-sensor prompt answered Yes), each step touches the centre of a touch area of the
// drawn page (keys, rows, list entries, keyboard keys: whatever the page shows), presses a front
// key (a touch at its soft key's face), or waits some UI ticks. Touches are held for different
// times (short taps, up to a long press that repeats). Restarts the firmware asks for are carried
// out.
//
// The invariant: the panel always answers. Touches that change nothing are allowed (a key may
// legitimately do nothing), but after a run of them, and every 40 steps whatever they did, the
// walk probes the drawn page: it watches a second of UI ticks for the pixels that change by
// themselves (live values, blinking), then touches the page's areas in random order until one
// answers (the top screen, the page's touch areas or a pixel outside those live ones change), and
// the same with the front keys its soft-key row shows: both must answer. When they do not, the
// page gets two minutes to change by itself (a save, a sensor job, a test with a time-out) and is
// probed again; a page that still does not answer fails, printing the seed and the path of
// steps.
//
// The short walks with fixed seeds run in the suite. The long walk is the same test with
// CORVANE_MONKEY_SEEDS (first-last, e.g. 1-8) and CORVANE_MONKEY_STEPS set (scripts/monkey);
// it prints its figures: steps, screens reached, distinct screen ids and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app_channel.h"
#include "app_eeprom.h"
#include "app_touch.h"
#include "e2e_system.h"
#include "gui_display.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "ph_two_point_s1.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_sensor_ident.h"
#include "vt_main.h"
#include "vt_rtc.h"

namespace {

using e2e::PhTwoPointE2e;

constexpr std::uint16_t kFirstFrontKeyArea = 91;
constexpr std::uint16_t kHomeArea = 0;  // the set-up screens' navigation items
constexpr std::uint16_t kPathArea = 1;
constexpr std::uint16_t kBackArea = 12;
constexpr int kFrontKeys = 4;
// Touches in a row that changed nothing before the page is probed.
constexpr int kQuietTouches = 12;
// Steps between probes whatever the touches did (a frame with live values changes anyway).
constexpr std::uint64_t kProbeEvery = 40;
// How long a page that answered no probe may still be busy (a save waits up to 30 UI ticks, a
// key pad test 60).
constexpr int kBusyPasses = 12000;
// Watching the live pixels: a second, a frame every 50 ms.
constexpr int kWatchPasses = 100;
constexpr int kWatchStep = 5;
constexpr std::uint32_t kProbeHold = 100;
constexpr std::size_t kPathShown = 200;

// 2026-03-02 10:20:00 UTC: the clock the screens show is the same on every run.
std::int64_t FixedWall() {
    return 1772446800000;
}

struct Step {
    std::uint32_t screen;  // top screen before the step
    char kind;             // 't' touch, 'f' front key, 'p' probe touch, 'k' probe front key,
                           // 'w' wait, 'r' restart
    std::uint16_t area;
    std::uint32_t key;  // key code of the touch
    std::int32_t x;     // raw point
    std::int32_t y;
    std::uint32_t amount;  // hold (ms) of a touch, passes of a wait
    bool answered;
};

struct WalkFigures {
    std::uint64_t steps = 0;
    std::uint64_t touches = 0;
    std::uint64_t screens_reached = 0;  // steps after which another screen was on top
    std::set<std::uint32_t> screen_ids;
};

bool SamePage(const std::vector<TouchArea>& a, const std::vector<TouchArea>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TouchArea& p, const TouchArea& q) {
                          return p.touch_id == q.touch_id && p.x0 == q.x0 && p.y0 == q.y0 &&
                                 p.x1 == q.x1 && p.y1 == q.y1;
                      });
}

std::string Describe(const Step& s) {
    char text[160];
    std::snprintf(text, sizeof text, "screen 0x%04X %c area %u key %u raw (%d, %d) %s %u%s",
                  static_cast<unsigned>(s.screen), s.kind, static_cast<unsigned>(s.area),
                  static_cast<unsigned>(s.key), static_cast<int>(s.x), static_cast<int>(s.y),
                  s.kind == 'w' ? "passes" : "ms", static_cast<unsigned>(s.amount),
                  s.answered ? " answered" : "");
    return text;
}

class MonkeyE2e : public PhTwoPointE2e {
  protected:
    void SetUp() override {
        PhTwoPointE2e::SetUp();
        VT_RTC_SetWallClock_i(FixedWall);
        VT_MAIN_Restart(0);
    }
    void TearDown() override {
        VT_RTC_SetWallClock_i(nullptr);
        VT_MAIN_Restart(0);
        PhTwoPointE2e::TearDown();
    }

    // First start with the plain pH sensor on the board: Yes to the channel's prompts until the
    // channel measures and the measurement screen is up.
    void FirstStart() {
        Sensor().SetImage(e2e::PlainPhImage(250.0F, 10.0F));
        Start();
        ASSERT_TRUE(RunUntil(
            [this] {
                if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES)) {
                    Touch(ITEM_PROMPT_YES);
                }
                return Top() == SCREEN_HOME && CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING;
            },
            6000))
            << "top 0x" << std::hex << Top();
    }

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
            if (VT_MAIN_GetRestartRequest_i() != 0) {
                VT_MAIN_Restart(0);
                Restart();
                path.push_back(Step{Top(), 'r', 0, 0, 0, 0, 0, true});
                quiet = 0;
            }
            figures.screen_ids.insert(Top());
            figures.screens_reached += Top() != before ? 1 : 0;
            if (quiet >= kQuietTouches || n % kProbeEvery == kProbeEvery - 1) {
                quiet = 0;
                if (!Probe(random, path)) {
                    FailWithPath(seed, path, "the panel answers no touch");
                    return;
                }
                figures.screen_ids.insert(Top());
            }
            if (HasFailure()) {
                FailWithPath(seed, path, "a check failed");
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

    Step TouchStep(char kind, std::uint16_t area, std::uint32_t hold) {
        Step step{Top(), kind, area, 0, 0, 0, hold, false};
        const std::vector<std::uint8_t> frame = ShownFrame();
        Touched touched{};
        if (!TryTouchAt(area, hold, &touched)) {
            // Not on this page (a hidden front key, an area another covers): nothing pressed.
            return step;
        }
        step.x = touched.x;
        step.y = touched.y;
        step.key = touched.key;
        step.answered = Top() != step.screen || ShownFrame() != frame;
        return step;
    }

    // The pixels that change without a touch (live values, blinking icons): a second of UI
    // ticks watched. False when the top screen or its page changed meanwhile (it went on by
    // itself, which is an answer too).
    bool Quiet(std::vector<bool>& live) {
        const std::uint32_t top = Top();
        const std::vector<TouchArea> page = PageTable();
        std::vector<std::uint8_t> last = ShownFrame();
        live.assign(last.size(), false);
        for (int k = 0; k < kWatchPasses; k += kWatchStep) {
            Pass(kWatchStep);
            if (Top() != top || !SamePage(PageTable(), page)) {
                return false;
            }
            const std::vector<std::uint8_t> now = ShownFrame();
            for (std::size_t b = 0; b < now.size(); ++b) {
                live[b] = live[b] || now[b] != last[b];
            }
            last = now;
        }
        return true;
    }

    // A touch answered: another screen or page, or a change of the frame outside the live pixels.
    bool Answered(std::uint32_t top, const std::vector<TouchArea>& page,
                  const std::vector<std::uint8_t>& frame, const std::vector<bool>& live) const {
        if (Top() != top || !SamePage(PageTable(), page)) {
            return true;
        }
        const std::vector<std::uint8_t> now = ShownFrame();
        for (std::size_t b = 0; b < now.size(); ++b) {
            if (!live[b] && now[b] != frame[b]) {
                return true;
            }
        }
        return false;
    }

    // A page answers when one of its touch areas answers and, where its soft-key row has keys,
    // one of its front keys answers too (strictly: live pixels do not count); each set is tried
    // in random order on the page as it is then. When the page does not answer, it may be busy
    // (a save, a sensor job): it gets a while to change by itself, and is probed once more.
    bool Probe(std::mt19937& random, std::vector<Step>& path) {
        for (int round = 0; round < 2; ++round) {
            if (AnyAnswers(random, path, FrontKeyAreas(), 'k') &&
                AnyAnswers(random, path, PageAreas(), 'p')) {
                return true;
            }
            if (round == 0) {
                const std::uint32_t top = Top();
                const std::vector<TouchArea> page = PageTable();
                RunUntil([&] { return Top() != top || !SamePage(PageTable(), page); }, kBusyPasses);
                path.push_back(Step{top, 'w', 0, 0, 0, 0, kBusyPasses, false});
            }
        }
        return false;
    }

    // Touches areas in random order until one answers; true at once for none, or when the page
    // goes on by itself while its live pixels are watched.
    bool AnyAnswers(std::mt19937& random, std::vector<Step>& path, std::vector<std::uint16_t> areas,
                    char kind) {
        if (areas.empty()) {
            return true;
        }
        std::vector<bool> live;
        if (!Quiet(live)) {
            return true;
        }
        std::shuffle(areas.begin(), areas.end(), random);
        for (const std::uint16_t area : areas) {
            const std::uint32_t top = Top();
            const std::vector<TouchArea> page = PageTable();
            const std::vector<std::uint8_t> frame = ShownFrame();
            Step step = TouchStep(kind, area, kProbeHold);
            if (step.key == 0) {
                continue;
            }
            step.answered = Answered(top, page, frame, live);
            path.push_back(step);
            if (step.answered) {
                return true;
            }
        }
        return false;
    }

    // The front keys the drawn bar shows with an action (a key whose code is none is hidden).
    static std::vector<std::uint16_t> FrontKeyAreas() {
        std::vector<std::uint16_t> keys;
        std::lock_guard lock(GUI_DisplayLock());
        for (int k = 0; k < kFrontKeys; ++k) {
            const auto area = static_cast<std::uint16_t>(kFirstFrontKeyArea + k);
            bool drawn = false;
            for (std::uint32_t a = 0; a < GUI_TouchAreaCount(); ++a) {
                drawn = drawn || GUI_TouchAreas()[a].touch_id == area;
            }
            if (drawn && SoftKeyCells[k].action != GUI_SOFTKEY_NONE) {
                keys.push_back(area);
            }
        }
        return keys;
    }

    static std::vector<TouchArea> PageTable() {
        std::lock_guard lock(GUI_DisplayLock());
        return {GUI_TouchAreas(), GUI_TouchAreas() + GUI_TouchAreaCount()};
    }

    // The touch areas of the drawn page, without the front keys.
    static std::vector<std::uint16_t> PageAreas() {
        std::vector<std::uint16_t> areas;
        std::lock_guard lock(GUI_DisplayLock());
        for (std::uint32_t k = 0; k < GUI_TouchAreaCount(); ++k) {
            const std::uint16_t id = GUI_TouchAreas()[k].touch_id;
            if (id < kFirstFrontKeyArea || id >= kFirstFrontKeyArea + kFrontKeys) {
                areas.push_back(id);
            }
        }
        return areas;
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

    void FailWithPath(std::uint32_t seed, const std::vector<Step>& path, const char* what) {
        std::string text;
        const std::size_t first = path.size() > kPathShown ? path.size() - kPathShown : 0;
        for (std::size_t k = first; k < path.size(); ++k) {
            text += "  " + std::to_string(k) + ": " + Describe(path[k]) + "\n";
        }
        ADD_FAILURE() << what << ": seed " << seed << ", step " << path.size() << ", top 0x"
                      << std::hex << Top() << std::dec << "; the last steps:\n"
                      << text;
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
