// The common ground of the walks over the panel (the random walk and the systematic sweep): a
// first start with a plain digital pH sensor on the board and the clock fixed, the steps a walk
// takes (touches of the drawn page's areas, front keys, waits, restarts), the path it prints when
// it fails, and the probe that tells whether the drawn page answers.
//
// The probe: it watches a second of UI ticks for the pixels that change by themselves (live
// values, blinking), then touches the page's areas in random order until one answers (the top
// screen, the page's touch areas or a pixel outside those live ones change), and the same with
// the front keys its soft-key row shows: both must answer. When they do not, the page gets two
// minutes to change by itself (a save, a sensor job, a test with a time-out) and is probed again.
// A probe leaves the panel wherever its answering touches took it.
//
// Threads: the test's thread only (the display lock is taken where the UI takes it).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gui_touch.h"
#include "ph_two_point_s1.h"

namespace e2e {

class PanelWalkE2e : public PhTwoPointE2e {
  protected:
    static constexpr std::uint16_t kFirstFrontKeyArea = 91;  // front keys 1-4: areas 91-94
    static constexpr int kFrontKeys = 4;
    static constexpr std::uint16_t kHomeArea = 0;  // the set-up screens' navigation items
    static constexpr std::uint16_t kPathArea = 1;
    static constexpr std::uint16_t kBackArea = 12;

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

    void SetUp() override;
    void TearDown() override;

    // First start with the plain pH sensor on the board: Yes to the channel's prompts until the
    // channel measures and the measurement screen is up.
    void FirstStart();
    // The restart the firmware asks for, carried out (and put on the path); false when none was
    // asked for.
    bool RestartWhenAsked(std::vector<Step>& path);

    // Touches area (a front key: its face) for hold ms as the front end does; the step says what
    // was pressed (key 0: nothing, the page has no such area or no point reaches it) and whether
    // the top screen or the frame changed.
    Step TouchStep(char kind, std::uint16_t area, std::uint32_t hold);
    // Whether the drawn page answers (see the top of this file); the probe's touches go on path.
    bool Probe(std::mt19937& random, std::vector<Step>& path);

    // The front keys the drawn bar shows with an action (a key whose code is none is hidden).
    static std::vector<std::uint16_t> FrontKeyAreas();
    // The touch areas of the drawn page, without the front keys.
    static std::vector<std::uint16_t> PageAreas();
    static std::vector<TouchArea> PageTable();
    // The same touch areas (id and box), in any order.
    static bool SamePage(std::vector<TouchArea> a, std::vector<TouchArea> b);

    // A failure that names what failed, where (the seed, the sweep's route) and the last steps
    // of path.
    void FailWithPath(const std::string& where, const std::vector<Step>& path, const char* what);
    static std::string Describe(const Step& step);

    // The pixels of the drawn page that change by themselves, watched for a second (live: one
    // flag a byte of the frame); false when the top screen or its page changed meanwhile.
    bool Quiet(std::vector<bool>& live);
    // Since top, page and frame were taken: another top screen or page, or a change of the frame
    // outside the live pixels.
    bool Answered(std::uint32_t top, const std::vector<TouchArea>& page,
                  const std::vector<std::uint8_t>& frame, const std::vector<bool>& live) const;

  private:
    bool AnyAnswers(std::mt19937& random, std::vector<Step>& path, std::vector<std::uint16_t> areas,
                    char kind);
};

}  // namespace e2e
