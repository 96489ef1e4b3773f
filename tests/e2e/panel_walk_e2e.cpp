#include "panel_walk_e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>

#include "app_channel.h"
#include "gui_display.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_sensor_ident.h"
#include "vt_main.h"
#include "vt_rtc.h"

namespace e2e {

namespace {

// How long a page that answered no probe may still be busy (a save waits up to 30 UI ticks, a
// key pad test 60).
constexpr int kBusyPasses = 12000;
// Watching the live pixels: a second, a frame every 50 ms.
constexpr int kWatchPasses = 100;
constexpr int kWatchStep = 5;
constexpr std::size_t kWatchBlock = 64;  // bytes of the frame compared at once
constexpr std::uint32_t kProbeHold = 100;
constexpr std::size_t kPathShown = 200;

// 2026-03-02 10:20:00 UTC: the clock the screens show is the same on every run.
std::int64_t FixedWall() {
    return 1772446800000;
}

}  // namespace

void PanelWalkE2e::SetUp() {
    PhTwoPointE2e::SetUp();
    VT_RTC_SetWallClock_i(FixedWall);
    VT_MAIN_Restart(0);
}

void PanelWalkE2e::TearDown() {
    VT_RTC_SetWallClock_i(nullptr);
    VT_MAIN_Restart(0);
    PhTwoPointE2e::TearDown();
}

void PanelWalkE2e::FirstStart() {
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

bool PanelWalkE2e::RestartWhenAsked(std::vector<Step>& path) {
    if (VT_MAIN_GetRestartRequest_i() == 0) {
        return false;
    }
    VT_MAIN_Restart(0);
    Restart();
    path.push_back(Step{Top(), 'r', 0, 0, 0, 0, 0, true});
    return true;
}

PanelWalkE2e::Step PanelWalkE2e::TouchStep(char kind, std::uint16_t area, std::uint32_t hold) {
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

// A page answers when one of its touch areas answers and, where its soft-key row has keys, one of
// its front keys answers too (strictly: live pixels do not count); each set is tried in random
// order on the page as it is then.
bool PanelWalkE2e::Probe(std::mt19937& random, std::vector<Step>& path) {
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

std::vector<std::uint16_t> PanelWalkE2e::FrontKeyAreas() {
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

std::vector<std::uint16_t> PanelWalkE2e::PageAreas() {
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

std::vector<TouchArea> PanelWalkE2e::PageTable() {
    std::lock_guard lock(GUI_DisplayLock());
    return {GUI_TouchAreas(), GUI_TouchAreas() + GUI_TouchAreaCount()};
}

// In any order: a touch takes the smallest id whose area holds the point, wherever it stands in
// the table.
bool PanelWalkE2e::SamePage(std::vector<TouchArea> a, std::vector<TouchArea> b) {
    const auto key = [](const TouchArea& area) {
        return std::tuple(area.touch_id, area.x0, area.y0, area.x1, area.y1);
    };
    const auto before = [&key](const TouchArea& p, const TouchArea& q) { return key(p) < key(q); };
    std::sort(a.begin(), a.end(), before);
    std::sort(b.begin(), b.end(), before);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&key](const TouchArea& p, const TouchArea& q) { return key(p) == key(q); });
}

void PanelWalkE2e::FailWithPath(const std::string& where, const std::vector<Step>& path,
                                const char* what) {
    std::string text;
    const std::size_t first = path.size() > kPathShown ? path.size() - kPathShown : 0;
    for (std::size_t k = first; k < path.size(); ++k) {
        text += "  " + std::to_string(k) + ": " + Describe(path[k]) + "\n";
    }
    ADD_FAILURE() << what << ": " << where << ", step " << path.size() << ", top 0x" << std::hex
                  << Top() << std::dec << "; the last steps:\n"
                  << text;
}

std::string PanelWalkE2e::Describe(const Step& s) {
    char text[160];
    std::snprintf(text, sizeof text, "screen 0x%04X %c area %u key %u raw (%d, %d) %s %u%s",
                  static_cast<unsigned>(s.screen), s.kind, static_cast<unsigned>(s.area),
                  static_cast<unsigned>(s.key), static_cast<int>(s.x), static_cast<int>(s.y),
                  s.kind == 'w' ? "passes" : "ms", static_cast<unsigned>(s.amount),
                  s.answered ? " answered" : "");
    return text;
}

// The pixels that change without a touch (live values, blinking icons): a second of UI ticks
// watched. False when the top screen or its page changed meanwhile (it went on by itself, which
// is an answer too).
bool PanelWalkE2e::Quiet(std::vector<bool>& live) {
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
        // Compared by blocks first: most of the frame stands still.
        for (std::size_t block = 0; block < now.size(); block += kWatchBlock) {
            const std::size_t end = std::min(now.size(), block + kWatchBlock);
            if (std::memcmp(&now[block], &last[block], end - block) == 0) {
                continue;
            }
            for (std::size_t b = block; b < end; ++b) {
                live[b] = live[b] || now[b] != last[b];
            }
        }
        last = now;
    }
    return true;
}

// A touch answered: another screen or page, or a change of the frame outside the live pixels.
bool PanelWalkE2e::Answered(std::uint32_t top, const std::vector<TouchArea>& page,
                            const std::vector<std::uint8_t>& frame,
                            const std::vector<bool>& live) const {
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

// Touches areas in random order until one answers; true at once for none, or when the page goes
// on by itself while its live pixels are watched.
bool PanelWalkE2e::AnyAnswers(std::mt19937& random, std::vector<Step>& path,
                              std::vector<std::uint16_t> areas, char kind) {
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

}  // namespace e2e
