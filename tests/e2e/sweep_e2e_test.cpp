// A systematic sweep over the panel beside the random walk: breadth-first over the screens the
// menus reach from the measurement screen (the touch areas and the front keys of each screen; the
// pages of a paged menu, reached with the focus stepped down to the last row of the page before),
// bounded in depth and count and cut into branches that run as tests of their own. On each screen
// reached it presses every key once and works what opens as a user does; each popup closed must
// leave the display showing the screen under it as that screen draws itself (nothing of the
// popup left), and the panel must answer the walk's probe (panel_walk_e2e.h):
//   - a choice list: the chosen row touched (an unchanged choice); again, the next row chosen
//     with the front keys (a change the screen then asks to save);
//   - a keyboard: Back by its front key; a value too high for any field, the note it raises
//     closed by a touch at its drawn Exit key, again by front key 4; the value shown taken;
//   - a question: Cancel by its front key; Yes by touch while the save is slow, with a second
//     answer (every key of the question, No and Cancel by front key) while it runs;
//   - a note: closed by a touch at its drawn Exit key, again by front key 4.
// A screen is reached again by the ways back a user takes, else by the ways home and its route
// of keys, else from a restart. A failure prints the route and the last steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_channel.h"
#include "gui_display.h"
#include "gui_element.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "panel_walk_e2e.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_sensor_ident.h"
#include "vt_main.h"

namespace {

using e2e::PanelWalkE2e;

constexpr std::size_t kMaxScreens = 30;     // of a branch
constexpr int kMaxPages = 4;                // of a paged menu
constexpr std::uint16_t kFirstRowArea = 6;  // a paged menu's rows (6-10) and its pager
constexpr std::uint16_t kLastRowArea = 10;
constexpr std::uint16_t kPagerDownArea = 11;
constexpr std::uint16_t kFirstListRowArea = 23;  // the rows of an open choice list
// Front keys (1-4, left to right) by what they do on the popups' rows.
constexpr int kNextKey = 1;     // choice list: highlight on
constexpr int kBackKey = 3;     // keyboard: back; menus and set-up screens: back
constexpr int kEnterKey = 4;    // choice list: choose; note: Exit; menus: enter
constexpr int kQuestionNo = 2;  // question: No
constexpr int kQuestionCancel = 4;
// The note popup's Exit key as drawn (x 121-201, y 150-180): its centre.
constexpr std::int32_t kNoteExitX = 161;
constexpr std::int32_t kNoteExitY = 165;
// A value above the range of any numeric field.
constexpr char16_t kTooHigh[] = u"99999999";
// A slow store: the save after Yes waits this long for its commit.
constexpr int kSlowSavePasses = 50;
// After the save: the screens it closes are gone.
constexpr int kAfterSavePasses = 100;
// Ways back tried before a screen is reached again from a restart.
constexpr int kWaysBack = 2;
// Ways home tried before the route is replayed from a restart, and the passes each may take.
constexpr int kWaysHome = 4;
constexpr int kWayPasses = 50;

// A part of the sweep, run as a test of its own: a root screen reached from the measurement
// screen by its route of touch areas, and the screens below it down to a depth (the measurement
// screen 0, its menu screen 1, the CAL, CONFIG and INFO menus 2, the screens of their rows 3).
struct Branch {
    const char* name;
    std::vector<std::uint16_t> route;
    std::uint32_t screen;
    int depth;
    int page;  // of a paged root
    int max_depth;
    bool root_pages;  // the root's further pages swept too (else another branch sweeps them)
    std::vector<std::uint32_t> skip;  // screens other branches sweep
};

struct Node {
    std::vector<std::uint16_t> route;  // touch areas pressed from the measurement screen
    std::vector<std::uint32_t> tops;   // the top screen before each of them
    std::uint32_t screen;
    int depth;
    int page;  // of a paged menu, 0 the first
};

class SweepE2e : public PanelWalkE2e {
  protected:
    // Sweeps the branch: its root reached by its route, then breadth-first below it.
    void Sweep(const Branch& branch) {
        branch_ = &branch;
        for (const std::uint32_t screen : branch.skip) {
            seen_.insert({screen, 0});
        }
        Node root{{}, {}, branch.screen, branch.depth, branch.page};
        for (const std::uint16_t area : branch.route) {
            // The screens on the way are not the branch's (a way home reaches them).
            seen_.insert({Top(), 0});
            root.tops.push_back(Top());
            root.route.push_back(area);
            Press(area);
        }
        route_ = root.route;
        ASSERT_EQ(Top(), branch.screen) << Where();
        seen_.insert({root.screen, root.page});
        std::deque<Node> queue{root};
        while (!queue.empty() && screens_ < kMaxScreens && !HasFailure()) {
            const Node node = queue.front();
            queue.pop_front();
            if (!Arrive(node)) {
                ++lost_;
                continue;
            }
            ++screens_;
            Visit(node, queue);
        }
    }

    std::size_t screens_ = 0;
    std::size_t lost_ = 0;  // routes that no longer led to their screen
    std::size_t presses_ = 0;
    std::size_t restarts_ = 0;
    std::set<std::uint32_t> popups_;  // screens and popups worked: lists, keyboards, questions

  private:
    // ---- Reaching a screen ----------------------------------------------------------------------
    // The node's screen on top, reached as a user goes: the measurement screen's menu screen by
    // a few ways home, then the node's route from there; from a restart when that fails.
    bool Arrive(const Node& node) {
        if (Home() && FromHome(node)) {
            arrived_ = PageTable();
            return true;
        }
        if (Restarted() && Replay(node, 0)) {
            arrived_ = PageTable();
            return true;
        }
        return false;
    }
    // Back on the node's screen as it was reached: as it is, by a few ways back, by the ways
    // home and the route, else from a restart.
    bool Back(const Node& node) {
        for (int k = 0; k < kWaysBack && !AtNode(node); ++k) {
            if (RestartWhenAsked(path_)) {
                break;
            }
            WayBack(kBackArea);
            RunUntil([this, &node] { return AtNode(node); }, kWayPasses);
        }
        if (AtNode(node)) {
            return true;
        }
        if (Home() && FromHome(node) && AtNode(node)) {
            return true;
        }
        return Restarted() && Replay(node, 0) && AtNode(node);
    }
    // The measurement screen or its menu screen on top by the set-up screens' home key and the
    // other ways back.
    bool Home() {
        const auto home = [this] { return Top() == SCREEN_HOME || Top() == SCREEN_HOME_MENU; };
        for (int k = 0; k < kWaysHome && !home(); ++k) {
            if (RestartWhenAsked(path_)) {
                break;
            }
            WayBack(kHomeArea);
            RunUntil(home, kWayPasses);
        }
        return home() && !NoteOpen() && !ListOpen();
    }
    // One step back as a user takes it: No to a question, Exit of a note, the chosen row of a
    // list, the keyboard's Back, else the screen's key (way) when it shows it, or its Back.
    void WayBack(std::uint16_t way) {
        if (Top() == SCREEN_QUESTION) {
            PressFrontKey(kQuestionNo);
        } else if (NoteOpen()) {
            PressFrontKey(kEnterKey);
        } else if (ListOpen()) {
            Press(ChosenListRow());
        } else if (Top() == SCREEN_KEYBOARD) {
            PressFrontKey(kBackKey);
        } else if (OnPage(way)) {
            Press(way);
        } else if (OnPage(kBackArea)) {
            Press(kBackArea);
        } else {
            PressFrontKey(kBackKey);
        }
    }
    // The node's route pressed from the measurement screen or its menu screen, whichever is on
    // top (where the route passes it).
    bool FromHome(const Node& node) {
        for (std::size_t k = 0; k < node.tops.size() && k < 2; ++k) {
            if (node.tops[k] == Top()) {
                return Replay(node, k);
            }
        }
        return false;
    }
    // The node's route pressed from its step first on; true when the node's screen is on top.
    bool Replay(const Node& node, std::size_t first) {
        route_ = node.route;
        for (std::size_t k = first; k < node.route.size(); ++k) {
            const Step step = TouchStep('t', node.route[k], kHold);
            path_.push_back(step);
            if (step.key == 0) {
                return false;
            }
            Pass(kSettle);
        }
        return Top() == node.screen && !NoteOpen() && !ListOpen();
    }
    bool AtNode(const Node& node) const {
        return Top() == node.screen && SamePage(PageTable(), arrived_) && !NoteOpen() &&
               !ListOpen();
    }
    bool Restarted() {
        ++restarts_;
        VT_MAIN_Restart(0);
        Restart();
        path_.push_back(Step{Top(), 'r', 0, 0, 0, 0, 0, true});
        return RunUntil(
            [this] {
                if (Top() == SCREEN_SENSOR_IDENT && ItemShown(ITEM_PROMPT_YES)) {
                    Touch(ITEM_PROMPT_YES);
                }
                return Top() == SCREEN_HOME && CHANNEL_STATE[0] == CHANNEL_STATE_RUNNING;
            },
            6000);
    }
    static bool OnPage(std::uint16_t touch_id) {
        for (const TouchArea& area : PageTable()) {
            if (area.touch_id == touch_id) {
                return true;
            }
        }
        return false;
    }

    // ---- One screen ---------------------------------------------------------------------------
    // Every key of the screen pressed once (the front keys first, Enter before the focus keys, so
    // Enter acts on the focus the screen was reached with), what it opens worked, new screens
    // queued.
    void Visit(const Node& node, std::deque<Node>& queue) {
        std::vector<std::uint16_t> keys;
        for (int k = kFrontKeys; k >= 1; --k) {
            keys.push_back(static_cast<std::uint16_t>(kFirstFrontKeyArea + k - 1));
        }
        for (const std::uint16_t area : PageAreas()) {
            keys.push_back(area);
        }
        ExpectAnswers("the screen reached");
        for (const std::uint16_t area : keys) {
            if (HasFailure() || !Back(node)) {
                return;
            }
            const std::vector<std::uint8_t> frame = ShownFrame();
            const Step step = Press(area);
            if (step.key == 0) {
                continue;
            }
            if (RestartWhenAsked(path_)) {
                continue;
            }
            if (Worked(node, area)) {
                continue;
            }
            if (Top() != node.screen && node.depth < branch_->max_depth) {
                Queue(queue, Node{Route(node, area), Tops(node), Top(), node.depth + 1, 0});
            } else if (Top() == node.screen && area == kPagerDownArea &&
                       node.page + 1 < kMaxPages && ShownFrame() != frame &&
                       (node.depth > branch_->depth || branch_->root_pages)) {
                Queue(queue, NextPage(node));
            }
        }
    }
    void Queue(std::deque<Node>& queue, Node&& node) {
        if (seen_.insert({node.screen, node.page}).second) {
            queue.push_back(std::move(node));
        }
    }
    static std::vector<std::uint32_t> Tops(const Node& node) {
        std::vector<std::uint32_t> tops = node.tops;
        tops.push_back(node.screen);
        return tops;
    }
    std::vector<std::uint16_t> Route(const Node& node, std::uint16_t area) const {
        std::vector<std::uint16_t> route = node.route;
        route.push_back(area);
        return route;
    }
    // The next page of a paged menu, reached as a front-key user reaches it: the focus stepped
    // down to the page's last row, then the pager.
    Node NextPage(const Node& node) const {
        std::vector<std::uint16_t> route = node.route;
        std::vector<std::uint32_t> tops = node.tops;
        int rows = 0;
        for (const TouchArea& area : arrived_) {
            rows += area.touch_id >= kFirstRowArea && area.touch_id <= kLastRowArea ? 1 : 0;
        }
        for (int k = 1; k < rows; ++k) {
            route.push_back(FrontKeyArea(kNextKey));
            tops.push_back(node.screen);
        }
        route.push_back(kPagerDownArea);
        tops.push_back(node.screen);
        return Node{route, tops, node.screen, node.depth, node.page + 1};
    }

    // What the press opened, worked; false when it opened none of the popups.
    bool Worked(const Node& node, std::uint16_t opener) {
        if (NoteOpen()) {
            popups_.insert(WID_NOTE_POPUP);
            WorkNote(node, opener);
        } else if (ListOpen()) {
            popups_.insert(WID_DROPDOWN);
            WorkList(node, opener);
        } else if (Top() == SCREEN_KEYBOARD) {
            popups_.insert(SCREEN_KEYBOARD);
            WorkKeyboard(node, opener);
        } else if (Top() == SCREEN_QUESTION) {
            popups_.insert(SCREEN_QUESTION);
            WorkQuestion(node, opener);
        } else {
            return false;
        }
        return true;
    }

    // ---- The popups ---------------------------------------------------------------------------
    // Opens the popup again from the node's screen; false (nothing to work) when it does not open.
    bool Reopen(const Node& node, std::uint16_t opener, const std::function<bool()>& open) {
        if (HasFailure() || !Back(node)) {
            return false;
        }
        Press(opener);
        return open();
    }

    void WorkList(const Node& node, std::uint16_t opener) {
        const auto open = [this] { return ListOpen(); };
        Press(ChosenListRow());
        ExpectClosed(open, "a touch of a list row");
        ExpectAnswers("the screen after a touch of a list row");
        if (Reopen(node, opener, open)) {
            PressFrontKey(kNextKey);
            PressFrontKey(kEnterKey);
            ExpectClosed(open, "the list's front key Choose");
            ExpectAnswers("the screen after the list's front key Choose");
        }
    }

    void WorkKeyboard(const Node& node, std::uint16_t opener) {
        const auto open = [this] { return Top() == SCREEN_KEYBOARD; };
        PressFrontKey(kBackKey);
        ExpectClosed(open, "the keyboard's front key Back");
        ExpectAnswers("the screen after the keyboard's Back");
        for (const bool by_touch : {true, false}) {
            if (!Reopen(node, opener, open) || !Typed(kTooHigh)) {
                return;
            }
            if (NoteOpen()) {
                popups_.insert(WID_NOTE_POPUP);
                if (by_touch) {
                    Press(AreaAt(kNoteExitX, kNoteExitY));
                } else {
                    PressFrontKey(kEnterKey);
                }
                ExpectClosed([] { return NoteOpen(); }, by_touch ? "a touch of the note's Exit key"
                                                                 : "the note's front key Exit");
                ExpectAnswers(by_touch ? "the keyboard after the note's Exit"
                                       : "the keyboard after the note's front key Exit");
            } else {
                ExpectAnswers("the screen after a value typed");
            }
        }
        if (Reopen(node, opener, open) && KeyboardEnter()) {
            ExpectAnswers("the screen after the keyboard's value taken");
        }
    }

    void WorkQuestion(const Node& node, std::uint16_t opener) {
        const auto open = [this] { return Top() == SCREEN_QUESTION; };
        PressFrontKey(kQuestionCancel);
        ExpectClosed(open, "the question's front key Cancel");
        ExpectAnswers("the screen after the question's Cancel");
        if (!Reopen(node, opener, open)) {
            return;
        }
        // Yes by touch; while the save runs the user answers again.
        HoldCommits(true);
        const bool yes = Touch(ITEM_YES);
        path_.push_back(Step{SCREEN_QUESTION, 't', 0, 0, 0, 0, kHold, yes});
        const bool saving = Top() == SCREEN_QUESTION;
        // No first (a touch of another key may take the page's keys away), then every key.
        if (ItemShown(ITEM_NO)) {
            const bool no = Touch(ITEM_NO);
            path_.push_back(Step{Top(), 't', 0, 0, 0, 0, kHold, no});
        }
        for (const std::uint16_t area : PageAreas()) {
            Press(area);
        }
        PressFrontKey(kQuestionNo);
        PressFrontKey(kQuestionCancel);
        Pass(kSlowSavePasses);
        // A question that waits for its save takes no second answer meanwhile.
        if (saving && Top() != SCREEN_QUESTION) {
            FailWithPath(Where(), path_,
                         "a second answer while the save of Yes ran closed the question");
        }
        HoldCommits(false);
        RunUntil([this] { return Top() != SCREEN_QUESTION; }, 500);
        Pass(kAfterSavePasses);
        if (RestartWhenAsked(path_)) {
            return;
        }
        const std::uint32_t landed = Top();
        ExpectAnswers("the panel after Yes with a second answer while the save ran");
        // The answer is taken once: the panel is where the opener leads with nothing to save.
        if (!HasFailure() && Back(node)) {
            Press(opener);
            Pass(kAfterSavePasses);
            if (Top() != SCREEN_QUESTION && Top() != landed) {
                char what[160];
                std::snprintf(what, sizeof what,
                              "Yes with a second answer while the save ran left screen 0x%04X "
                              "on top, the opener with nothing to save leads to 0x%04X",
                              static_cast<unsigned>(landed), static_cast<unsigned>(Top()));
                FailWithPath(Where(), path_, what);
            }
        }
    }

    void WorkNote(const Node& node, std::uint16_t opener) {
        const auto open = [] { return NoteOpen(); };
        Press(AreaAt(kNoteExitX, kNoteExitY));
        ExpectClosed(open, "a touch of the note's Exit key");
        ExpectAnswers("the screen after the note's Exit");
        if (Reopen(node, opener, open)) {
            PressFrontKey(kEnterKey);
            ExpectClosed(open, "the note's front key Exit");
            ExpectAnswers("the screen after the note's front key Exit");
        }
    }

    // ---- Steps and checks ---------------------------------------------------------------------
    Step Press(std::uint16_t area) {
        const Step step = TouchStep('t', area, kHold);
        path_.push_back(step);
        presses_ += step.key != 0 ? 1 : 0;
        Pass(kSettle);
        return step;
    }
    void PressFrontKey(int key) { Press(FrontKeyArea(key)); }
    static std::uint16_t FrontKeyArea(int key) {
        return static_cast<std::uint16_t>(kFirstFrontKeyArea + key - 1);
    }
    // Types text on the keyboard's keys and touches Enter; false when it shows no such keys.
    bool Typed(const std::u16string& text) {
        const bool typed = TypeOnKeyboard(text) && KeyboardEnter();
        path_.push_back(Step{SCREEN_KEYBOARD, 't', 0, 0, 0, 0, kHold, typed});
        return typed;
    }
    // The popup closed, and the display shows the screen under it as the screen draws itself,
    // with its own touch areas: nothing of the popup left over it.
    void ExpectClosed(const std::function<bool()>& open, const char* what) {
        if (HasFailure()) {
            return;
        }
        if (open()) {
            FailWithPath(Where(), path_, (std::string(what) + ": still open").c_str());
            return;
        }
        const std::vector<std::uint8_t> shown = ShownFrame();
        const std::vector<TouchArea> page = PageTable();
        const bool same_frame = shown == DrawnFrame();
        if (!same_frame || !SamePage(page, PageTable())) {
            FailWithPath(Where(), path_,
                         (std::string(what) + (same_frame ? ": the popup's touch areas are left"
                                                          : ": the popup is still drawn"))
                             .c_str());
        }
    }
    void ExpectAnswers(const char* what) {
        if (!HasFailure() && !Probe(random_, path_)) {
            FailWithPath(Where(), path_, (std::string(what) + " answers no touch").c_str());
        }
    }
    std::string Where() const {
        std::string text = "route from the measurement screen:";
        for (const std::uint16_t area : route_) {
            text += " " + std::to_string(area);
        }
        return text;
    }

    // The touch area of the open list's chosen entry (the highlighted one), else its first row.
    static std::uint16_t ChosenListRow() {
        std::lock_guard lock(GUI_DisplayLock());
        const DropDownWidget* list = OpenDropDown();
        if (list != nullptr && list->selected >= list->top &&
            list->selected < list->top + GUI_DROPDOWN_ROWS) {
            return static_cast<std::uint16_t>(kFirstListRowArea + list->selected - list->top);
        }
        return kFirstListRowArea;
    }
    // The touch area a touch at the screen point (x, y) reaches: the smallest id that holds it.
    static std::uint16_t AreaAt(std::int32_t x, std::int32_t y) {
        std::uint16_t found = 0xFFFF;
        for (const TouchArea& area : PageTable()) {
            if (x >= area.x0 && x <= area.x1 && y >= area.y0 && y <= area.y1 &&
                area.touch_id < found) {
                found = area.touch_id;
            }
        }
        return found;
    }
    static const DropDownWidget* OpenDropDown() {
        auto* list = UiTopScreen != nullptr
                         ? reinterpret_cast<const DropDownWidget*>(
                               UI_Widget_FindById(&UiTopScreen->header, WID_DROPDOWN))
                         : nullptr;
        return list != nullptr && list->target != 0 ? list : nullptr;
    }
    static bool ListOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        return OpenDropDown() != nullptr;
    }
    static bool NoteOpen() {
        std::lock_guard lock(GUI_DisplayLock());
        WidgetHeader* note = UiTopScreen != nullptr
                                 ? UI_Widget_FindById(&UiTopScreen->header, WID_NOTE_POPUP)
                                 : nullptr;
        return note != nullptr && note->enabled != 0;
    }

    static constexpr std::uint32_t kHold = 100;  // ms a key is held
    static constexpr int kSettle = 10;           // passes after a release

    const Branch* branch_ = nullptr;
    std::mt19937 random_{123};  // the probe's order of touches
    std::vector<Step> path_;
    std::vector<std::uint16_t> route_;
    std::vector<TouchArea> arrived_;  // the page of the node as reached
    std::set<std::pair<std::uint32_t, int>> seen_;
};

// A branch's name for the test's listing.
void PrintTo(const Branch& branch, std::ostream* out) {
    *out << branch.name;
}

class SweepBranch : public SweepE2e, public ::testing::WithParamInterface<Branch> {};

TEST_P(SweepBranch, EveryScreenAnswersAfterEachPopup) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(FirstStart());
    ASSERT_NO_FATAL_FAILURE(Sweep(GetParam()));
    std::string popups;
    for (const std::uint32_t id : popups_) {
        popups += " " + std::to_string(id);
    }
    std::printf(
        "sweep %s: %zu screens, %zu routes lost, %zu presses, %zu restarts, popups worked:%s, "
        "%.1f s\n",
        GetParam().name, screens_, lost_, presses_, restarts_, popups.c_str(),
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// The touch areas of the routes: front key 4 of the measurement screen opens its menu screen,
// whose front keys 1, 3 and 4 open the INFO, CAL and CONFIG menus; a paged menu's next page is
// reached with the focus stepped down its rows by front key 1 (91), then its pager (11).
constexpr std::uint16_t kMenuOf = 94;
constexpr std::uint16_t kInfo = 91;
constexpr std::uint16_t kCal = 93;
constexpr std::uint16_t kConfig = 94;
constexpr std::uint16_t kDown = 91;
constexpr std::uint16_t kPager = 11;

const Branch kBranches[] = {
    {"MeasurementScreen", {}, SCREEN_HOME, 0, 0, 2, true, {SCREEN_HOME_MENU}},
    {"HomeMenu",
     {kMenuOf},
     SCREEN_HOME_MENU,
     1,
     0,
     3,
     true,
     {SCREEN_CAL_MENU, SCREEN_CONFIG_MENU, SCREEN_INFO_MENU}},
    {"CalMenu", {kMenuOf, kCal}, SCREEN_CAL_MENU, 2, 0, 3, true, {}},
    {"InfoMenu", {kMenuOf, kInfo}, SCREEN_INFO_MENU, 2, 0, 3, true, {}},
    {"ConfigPage1", {kMenuOf, kConfig}, SCREEN_CONFIG_MENU, 2, 0, 3, false, {}},
    {"ConfigPage2",
     {kMenuOf, kConfig, kDown, kDown, kDown, kDown, kPager},
     SCREEN_CONFIG_MENU,
     2,
     1,
     3,
     false,
     {}},
    {"ConfigPage3",
     {kMenuOf, kConfig, kDown, kDown, kDown, kDown, kPager, kDown, kDown, kDown, kDown, kPager},
     SCREEN_CONFIG_MENU,
     2,
     2,
     3,
     false,
     {}},
    {"ConfigPage4",
     {kMenuOf, kConfig, kDown, kDown, kDown, kDown, kPager, kDown, kDown, kDown, kDown, kPager,
      kDown, kDown, kDown, kDown, kPager},
     SCREEN_CONFIG_MENU,
     2,
     3,
     3,
     false,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Panel, SweepBranch, ::testing::ValuesIn(kBranches),
                         [](const ::testing::TestParamInfo<Branch>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
