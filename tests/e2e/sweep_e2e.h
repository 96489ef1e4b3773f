// A systematic sweep over the panel beside the random walk: breadth-first over the screens the
// menus reach from the measurement screen (the touch areas and the front keys of each screen; the
// pages of a paged menu, reached with the focus stepped down to the last row of the page before),
// every screen below each branch's root, the branches run as tests of their own. On each screen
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
// The four front keys on every screen, as reached, and on every popup opened over it:
//   - the drawn bar is the one of the top screen's (or the open popup's) soft-key row: the keys'
//     touch areas, the row's icons, a face for each key with an action and none for the others;
//   - a key with an icon changes the display or the top screen (a focus key on a screen of one
//     stop excepted), a key without one changes nothing;
//   - the focus key pressed round the screen: after each press the frame draws the focused
//     item's boxes in the focused look (they differ from the page drawn without a highlight);
//   - on every stop of that round, the enter key leads where a touch of the highlighted item
//     leads (the top screen and the popups it opens).
// What these checks find is kept once (screen, page, key, what, route) and reported when the
// branch ends, so one fault does not hide the screens after it.
// A screen is reached again by the ways back a user takes, else by the ways home and its route
// of keys, else from a restart. A failure prints the route and the last steps.
//
// The sweep's fixture and its branches from the default instrument; the branches run as tests in
// sweep_e2e_test.cpp, and again from other sensors in sensor_sweep_e2e_test.cpp.
//
// Threads: the test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app_channel.h"
#include "gui_display.h"
#include "gui_draw.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_touch.h"
#include "gui_widget.h"
#include "panel_walk_e2e.h"
#include "ui_codes.h"
#include "ui_main.h"
#include "ui_screen_sensor_ident.h"
#include "vt_main.h"

namespace e2e {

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
// A branch's depth without a bound: every screen below its root.
constexpr int kAnyDepth = 1000;
// The soft keys' action codes the key checks tell apart.
constexpr std::uint8_t kNoAction = GUI_SOFTKEY_NONE;
constexpr std::uint8_t kEnterCode = 0x04;
constexpr std::uint8_t kFocusCodes[] = {0x02, 0x13, 0x21};
// Presses of a focus key that go round any screen.
constexpr int kMaxStops = 40;
// The icon variable of a key without an icon.
constexpr std::uint8_t kNoIcon = 0xFF;
// The face of key k as the bar draws it: x from 80 k, lines 214-238 (below the lowest point a
// popup's dialog reaches into the band).
constexpr int kFaceWidth = 78;
constexpr int kFaceTop = 214;
constexpr int kFaceBottom = 238;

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

// A cut of a branch's sweep in parts (SweepE2e::Sweep): of the new screens one generation of
// screens reaches, the part kept.
struct Split {
    int part;
    int parts;
};

struct Node {
    std::vector<std::uint16_t> route;  // touch areas pressed from the measurement screen
    std::vector<std::uint32_t> tops;   // the top screen before each of them
    std::uint32_t screen;
    int depth;
    int page;            // of a paged menu, 0 the first
    int generation = 0;  // below the branch's root: a screen (or further page) its keys reach
};

// Findings the sweep still makes that are known and not mended yet, each with why: printed, not
// failed, so that any other finding fails its branch. An entry matches a finding on its screen
// whose text holds the fragment.
struct OpenFinding {
    std::uint32_t screen;
    const char* fragment;
    const char* why;
};

// None is open now; a finding listed here (screen, fragment, why) is printed instead of failing.
inline constexpr std::array<OpenFinding, 0> kOpenFindings{};

class SweepE2e : public PanelWalkE2e {
  protected:
    static const OpenFinding* Open(const std::string& finding) {
        for (const OpenFinding& open : kOpenFindings) {
            char head[32];
            std::snprintf(head, sizeof head, "screen 0x%04X ", static_cast<unsigned>(open.screen));
            if (finding.rfind(head, 0) == 0 && finding.find(open.fragment) != std::string::npos) {
                return &open;
            }
        }
        return nullptr;
    }
    // The branch's findings as failures, and a line of figures: what was reached and worked, and
    // the time since started.
    void Report(const char* name, std::chrono::steady_clock::time_point started) {
        std::string popups;
        for (const std::uint32_t id : reached_) {
            char text[16];
            std::snprintf(text, sizeof text, " 0x%04X", static_cast<unsigned>(id));
            popups += text;
        }
        popups += ";";
        for (const std::uint32_t id : popups_) {
            popups += " " + std::to_string(id);
        }
        std::size_t open = 0;
        for (const std::string& finding : findings_) {
            if (const OpenFinding* known = Open(finding)) {
                ++open;
                std::printf("sweep %s: open (%s): %s\n", name, known->why, finding.c_str());
            } else {
                ADD_FAILURE() << finding;
            }
        }
        std::printf("sweep %s: %zu of the findings are open ones\n", name, open);
        std::printf(
            "sweep %s: %zu screens, %zu focus stops, %zu routes lost, %zu screens cut short, %zu "
            "presses, %zu restarts, screens and popups worked:%s, %zu findings, %.1f s\n",
            name, screens_, stops_, lost_, cut_, presses_, restarts_, popups.c_str(),
            findings_.size(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    // Sweeps the branch: its root reached by its route, then breadth-first below it. A branch
    // may be swept in parts, split by generation below the root: split[g] keeps, of the new
    // screens that the screens of generation g reach (the root generation 0, a further page of a
    // screen one generation below it), the n-th where n % parts is the part. Every part works the
    // screens above its cut whole, as a single sweep does, so the screens each generation reaches
    // come in the same order in every part; the parts together reach every screen the whole
    // branch reaches.
    void Sweep(const Branch& branch, std::vector<Split> split = {}) {
        branch_ = &branch;
        split_ = std::move(split);
        found_in_.assign(split_.size(), 0);
        for (const std::uint32_t screen : branch.skip) {
            seen_.insert({screen, 0});
        }
        Node root{{}, {}, branch.screen, branch.depth, branch.page, 0};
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
        while (!queue.empty() && !HasFailure()) {
            const Node node = queue.front();
            queue.pop_front();
            if (!Arrive(node)) {
                ++lost_;
                continue;
            }
            ++screens_;
            reached_.insert(node.screen);
            Visit(node, queue);
        }
    }

    std::size_t screens_ = 0;
    std::size_t lost_ = 0;  // routes that no longer led to their screen
    std::size_t cut_ = 0;   // screens left before their last key: not reached again
    std::size_t presses_ = 0;
    std::size_t restarts_ = 0;
    std::set<std::uint32_t> popups_;     // screens and popups worked: lists, keyboards, questions
    std::size_t stops_ = 0;              // focus stops walked
    std::set<std::uint32_t> reached_;    // screens visited
    std::vector<std::string> findings_;  // of the keys' checks, in the order found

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
        } else if (Top() == SCREEN_MESSAGE_BOX) {
            PressFrontKey(kEnterKey);  // the box's one item, its Back, has the focus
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
        // The screen as reached: its bar, the focus it opens with, the pixels that change by
        // themselves (none of the keys' checks counts them).
        ExpectBar(node, "as reached");
        ExpectFocusShown(node, 0, "as reached");
        std::vector<bool> live;
        const bool quiet = Quiet(live);
        outcomes_.clear();
        ExpectAnswers("the screen reached");
        for (const std::uint16_t area : keys) {
            if (HasFailure()) {
                return;
            }
            if (!Back(node)) {
                ++cut_;
                return;
            }
            const std::vector<std::uint8_t> frame = ShownFrame();
            const std::vector<TouchArea> page = PageTable();
            const std::uint32_t focus = FocusedItem();
            const std::vector<std::uint8_t> codes = KeyCodes();
            const std::vector<std::uint8_t> icons = KeyIcons();
            const Step step = Press(area);
            if (step.key == 0) {
                continue;
            }
            const Outcome outcome{Top(), NoteOpen(), ListOpen()};
            outcomes_.insert({area, outcome});
            if (quiet && IsFrontKey(area)) {
                ExpectKeyAnswers(
                    node, area - kFirstFrontKeyArea + 1, codes, icons, focus,
                    Answered(node.screen, page, frame, live) || outcome.note || outcome.list);
            }
            if (RestartWhenAsked(path_)) {
                continue;
            }
            if (Worked(node, area)) {
                continue;
            }
            if (Top() != node.screen && node.depth < branch_->max_depth) {
                Queue(queue, Node{Route(node, area), Tops(node), Top(), node.depth + 1, 0,
                                  node.generation + 1});
            } else if (Top() == node.screen && area == kPagerDownArea &&
                       node.page + 1 < kMaxPages && ShownFrame() != frame &&
                       (node.depth > branch_->depth || branch_->root_pages)) {
                Queue(queue, NextPage(node));
            }
        }
        if (!HasFailure()) {
            WalkFocus(node);
        }
    }
    // A new screen queued, where it falls in the sweep's part (the others are marked seen:
    // another part sweeps them).
    void Queue(std::deque<Node>& queue, Node&& node) {
        if (!seen_.insert({node.screen, node.page}).second) {
            return;
        }
        const std::size_t from = static_cast<std::size_t>(node.generation - 1);
        if (from < split_.size() && found_in_[from]++ % split_[from].parts != split_[from].part) {
            return;
        }
        queue.push_back(std::move(node));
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
        return Node{route, tops, node.screen, node.depth, node.page + 1, node.generation + 1};
    }

    // What the press opened, worked; false when it opened none of the popups.
    bool Worked(const Node& node, std::uint16_t opener) {
        if (NoteOpen() || ListOpen() || Top() == SCREEN_KEYBOARD || Top() == SCREEN_QUESTION) {
            char on[48];
            std::snprintf(on, sizeof on, "with popup 0x%04X open",
                          static_cast<unsigned>(RowOwner()));
            ExpectBar(node, on);
            if (!NoteOpen() && !ListOpen()) {
                ExpectFocusShown(node, 0, on);
            }
        }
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

    // ---- The keys of a screen ------------------------------------------------------------------
    // What a press left: the top screen and the popups open over it.
    struct Outcome {
        std::uint32_t top;
        bool note;
        bool list;
        bool operator==(const Outcome&) const = default;
    };
    static std::string Text(const Outcome& o) {
        char text[64];
        std::snprintf(text, sizeof text, "screen 0x%04X%s%s", static_cast<unsigned>(o.top),
                      o.note ? " with a note" : "", o.list ? " with a list" : "");
        return text;
    }

    // A finding of the keys' checks, kept once (screen, key, what) and reported when the branch
    // ends, so the sweep goes on past it: the screen and page, the key (0: none, the screen
    // itself) and the route.
    void Finding(const Node& node, int key, const std::string& what) {
        char head[64];
        if (key == 0) {
            std::snprintf(head, sizeof head, "screen 0x%04X page %d, ",
                          static_cast<unsigned>(node.screen), node.page + 1);
        } else {
            std::snprintf(head, sizeof head,
                          "screen 0x%04X page %d, key %d: ", static_cast<unsigned>(node.screen),
                          node.page + 1, key);
        }
        const std::string text = std::string(head) + what;
        if (!found_.insert(text).second) {
            return;
        }
        std::string route = "; route from the measurement screen:";
        for (const std::uint16_t area : node.route) {
            route += " " + std::to_string(area);
        }
        findings_.push_back(text + route);
    }

    // The row the bar must be on: an open note's or list's, else the top screen's.
    std::uint32_t RowOwner() const {
        if (NoteOpen()) {
            return WID_NOTE_POPUP;
        }
        return ListOpen() ? WID_DROPDOWN : Top();
    }
    // The action codes the bar's keys carry now (a label function may change the row's); none
    // without a bar.
    static std::vector<std::uint8_t> KeyCodes() {
        std::lock_guard lock(GUI_DisplayLock());
        const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(UiTopScreen);
        std::vector<std::uint8_t> codes(GUI_SOFTKEY_COUNT, kNoAction);
        for (std::uint8_t k = 0; bar != nullptr && k < GUI_SOFTKEY_COUNT; ++k) {
            codes[k] = bar->cells[k].action;
        }
        return codes;
    }
    // The icons the bar's keys show (kNoIcon: none).
    static std::vector<std::uint8_t> KeyIcons() {
        std::lock_guard lock(GUI_DisplayLock());
        std::vector<std::uint8_t> icons;
        for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
            icons.push_back(GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE + k));
        }
        return icons;
    }
    static bool FullScreen() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr && UiTopScreen->full_screen != 0;
    }
    static std::uint32_t FocusedItem() {
        std::lock_guard lock(GUI_DisplayLock());
        return UiTopScreen != nullptr ? UiTopScreen->focused_item : 0;
    }
    static bool IsFrontKey(std::uint16_t area) {
        return area >= kFirstFrontKeyArea && area < kFirstFrontKeyArea + kFrontKeys;
    }
    static bool IsFocusCode(std::uint8_t code) {
        return std::find(std::begin(kFocusCodes), std::end(kFocusCodes), code) !=
               std::end(kFocusCodes);
    }
    // Pixels of key k's face (0-3) on the frame that differ from its first one: none for a
    // blank face.
    static int FaceInk(const std::vector<std::uint8_t>& frame, int k) {
        const auto pixel = [&frame](int x, int y) {
            const std::uint8_t byte = frame[static_cast<std::size_t>(y) * GUI_STRIDE + x / 2];
            return (x % 2 == 0) ? byte >> 4 : byte & 0x0F;
        };
        const int x0 = 80 * k + 1;
        const int first = pixel(x0, kFaceTop);
        int ink = 0;
        for (int y = kFaceTop; y <= kFaceBottom; ++y) {
            for (int x = x0; x < x0 + kFaceWidth - 1; ++x) {
                ink += pixel(x, y) != first ? 1 : 0;
            }
        }
        return ink;
    }

    // The drawn bar is the one of the row of the top screen (or of the popup open over it): the
    // bar bound to that row, the page with the four keys' touch areas, each key's icon the one of
    // its code where the row's labels are the default ones, a face drawn for every key with an
    // icon and none for a key without.
    void ExpectBar(const Node& node, const char* on) {
        const std::uint32_t owner = RowOwner();
        std::vector<std::uint8_t> icons;
        bool default_labels = false;
        {
            std::lock_guard lock(GUI_DisplayLock());
            const SoftKeyBarWidget* bar = UI_SoftKeyBar_Of(UiTopScreen);
            const SoftKeyLayoutRow* row = UI_SoftKey_FindLayout(owner);
            if (bar == nullptr || row == nullptr) {
                Finding(node, 0,
                        std::string(on) + (bar == nullptr ? ": no bar" : ": no row of the bar"));
                return;
            }
            if (bar->row != row) {
                char what[96];
                std::snprintf(what, sizeof what, "%s: the bar on the row of 0x%04X, not of 0x%04X",
                              on, static_cast<unsigned>(bar->row != nullptr ? bar->row->owner : 0),
                              static_cast<unsigned>(owner));
                Finding(node, 0, what);
                return;
            }
            default_labels = bar->labels == UI_SoftKeyBar_DefaultLabels || owner != Top();
            for (std::uint8_t k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
                bool area = false;
                for (std::uint32_t a = 0; a < GUI_TouchAreaCount(); ++a) {
                    area = area || GUI_TouchAreas()[a].touch_id == kFirstFrontKeyArea + k;
                }
                if (!area) {
                    Finding(node, 0,
                            std::string(on) +
                                ": the bar not drawn (the page has no touch areas of the "
                                "keys), the keys shown are another screen's");
                    return;
                }
                const SoftKeyActionRow* action = UI_SoftKey_FindAction(row->codes[k]);
                const std::uint8_t icon = GUI_GetByteVariable(GUI_SOFTKEY_ICON_VARIABLE + k);
                if (default_labels && icon != (action != nullptr ? action->icon : 0)) {
                    Finding(node, k + 1,
                            std::string(on) + ": icon " + std::to_string(icon) + ", its row's " +
                                std::to_string(action != nullptr ? action->icon : 0));
                }
                icons.push_back(icon);
            }
        }
        const std::vector<std::uint8_t> frame = ShownFrame();
        for (int k = 0; k < GUI_SOFTKEY_COUNT; ++k) {
            const int ink = FaceInk(frame, k);
            if (!default_labels) {
                continue;  // the row's label function draws its own faces (captions)
            } else if (icons[k] == kNoIcon && ink != 0) {
                Finding(node, k + 1, std::string(on) + ": without an icon, a face is drawn");
            } else if (icons[k] != kNoIcon && ink == 0) {
                Finding(node, k + 1,
                        std::string(on) + ": icon " + std::to_string(icons[k]) + " not drawn");
            }
        }
    }

    // A front key pressed on the screen as reached: with an icon it changes the display or the
    // top screen (a focus key on a screen of one stop excepted: the focus stays where it is; so
    // is the enter key while nothing has the focus, as after a counter's digit took the highlight);
    // without an icon and without an action it changes nothing. A key whose row gives it an
    // action without an icon (the measurement screen's keys) is free to act.
    void ExpectKeyAnswers(const Node& node, int key, const std::vector<std::uint8_t>& codes,
                          const std::vector<std::uint8_t>& icons, std::uint32_t focus,
                          bool answered) {
        const std::uint8_t code = codes[key - 1];
        const SoftKeyActionRow* action = UI_SoftKey_FindAction(code);
        const bool acts = action != nullptr && action->action != nullptr;
        char what[96];
        if (icons[key - 1] == kNoIcon && !acts && answered) {
            std::snprintf(what, sizeof what, "without an icon, its press changed %s",
                          Top() != node.screen ? "the top screen" : "the display");
            Finding(node, key, what);
        } else if (icons[key - 1] != kNoIcon && !answered &&
                   !(IsFocusCode(code) && FocusedItem() == focus) &&
                   !(code == kEnterCode && focus == 0)) {
            std::snprintf(what, sizeof what,
                          "shows an icon (code 0x%02X), its press changes nothing",
                          static_cast<unsigned>(code));
            Finding(node, key, what);
        }
    }

    // Where the focus is, the frame shows the focused look: the boxes the page drew for the
    // focused item's element differ from the same page with nothing highlighted; without a
    // focused item nothing is highlighted. The page is
    // drawn without the highlight and back again under the display lock, and the frame put back
    // as it was. Empty when it holds, else what the frame shows.
    static std::string FocusOffHighlight() {
        std::lock_guard lock(GUI_DisplayLock());
        const ScreenWidget* screen = UiTopScreen;
        if (screen == nullptr) {
            return {};
        }
        if (screen->focused_item == 0) {
            // Nothing to press: nothing may look focused either.
            return UiPageState.highlight_enabled != 0 && UiPageState.highlighted >= 0
                       ? "the focus on no item, the highlight drawn on element " +
                             std::to_string(UiPageState.highlighted)
                       : std::string();
        }
        const std::string item = "the focus on item " + std::to_string(screen->focused_item);
        const std::uint16_t element = screen->focused_element;
        if (element == GUI_ELEMENT_NONE || element > 0xFF) {
            return item + ", which the page draws no highlight for";
        }
        const auto id = static_cast<std::uint8_t>(element);
        std::vector<const std::int16_t*> boxes;
        for (std::int16_t o = GUI_FindSelectable(id, -1); o >= 0; o = GUI_FindSelectable(id, o)) {
            if (UiDisplayObjects[o].item.box_drawn != 0) {
                boxes.push_back(UiDisplayObjects[o].item.drawn_box);
            }
        }
        if (boxes.empty()) {
            return item + " (element " + std::to_string(element) +
                   "), which the page does not draw";
        }
        std::uint8_t* frame = GUI_GetFrameBuffer();
        const std::vector<std::uint8_t> shown(frame, frame + GUI_FRAME_BYTES);
        const std::int16_t highlighted = UiPageState.highlighted;
        GUI_HighlightElement(-1);
        const std::vector<std::uint8_t> plain(frame, frame + GUI_FRAME_BYTES);
        if (highlighted >= 0) {
            GUI_HighlightElement(highlighted);
        }
        std::copy(shown.begin(), shown.end(), frame);
        for (const std::int16_t* box : boxes) {
            const int left = std::max<int>(box[0], 0) / 2;
            const int right = std::min<int>(box[2], GUI_STRIDE * 2 - 1) / 2;
            for (int y = std::max<int>(box[1], 0); y <= box[3] && y < GUI_HEIGHT; ++y) {
                for (int x = left; x <= right; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * GUI_STRIDE + x;
                    if (shown[at] != plain[at]) {
                        return {};
                    }
                }
            }
        }
        return item + " (element " + std::to_string(element) +
               "), drawn without the focused look; the highlight is on element " +
               std::to_string(highlighted);
    }
    void ExpectFocusShown(const Node& node, int key, const std::string& when) {
        const std::string wrong = FocusOffHighlight();
        if (!wrong.empty()) {
            Finding(node, key, when + ": " + wrong);
        }
    }

    // The focus key pressed round the screen from where it opens, the focused look drawn on the
    // focused item after each press; then on each stop (the screen reached afresh and the focus
    // key pressed as often) the enter key presses the highlighted item: it leads where a touch
    // at the centre of the highlight's boxes led from the screen as reached.
    void WalkFocus(const Node& node) {
        if (!Back(node)) {
            return;
        }
        const std::vector<std::uint8_t> codes = KeyCodes();
        int focus_key = 0;
        int enter_key = 0;
        for (int k = GUI_SOFTKEY_COUNT; k >= 1; --k) {
            focus_key = IsFocusCode(codes[k - 1]) ? k : focus_key;
            enter_key = codes[k - 1] == kEnterCode ? k : enter_key;
        }
        std::vector<std::uint32_t> stops{FocusedItem()};
        for (int n = 1; focus_key != 0 && n <= kMaxStops; ++n) {
            PressFrontKey(focus_key);
            if (Top() != node.screen || NoteOpen() || ListOpen()) {
                break;
            }
            ExpectFocusShown(node, focus_key, "after " + std::to_string(n) + " presses");
            const std::uint32_t item = FocusedItem();
            if (item == stops.front()) {
                break;
            }
            if (std::find(stops.begin(), stops.end(), item) != stops.end()) {
                // A full screen may open on its Back key, which the focus key's round passes
                // only on a popup; key 4 presses it where it is drawn.
                if (stops.front() != 0 && stops.front() != WID_PAGE_UP &&
                    stops.front() != WID_PAGE_DOWN &&
                    !(stops.front() == WID_BACK_KEY && FullScreen())) {
                    std::string round;
                    for (const std::uint32_t stop : stops) {
                        round += " " + std::to_string(stop);
                    }
                    Finding(node, focus_key,
                            "the screen opens with the focus on item " +
                                std::to_string(stops.front()) +
                                ", which the round of the focus key does not pass (round:" + round +
                                ", then " + std::to_string(item) + ")");
                }
                break;
            }
            stops.push_back(item);
        }
        stops_ += stops.size();
        for (std::size_t n = 0; enter_key != 0 && n < stops.size() && !HasFailure(); ++n) {
            ExpectEnterOnStop(node, focus_key, enter_key, n, stops[n]);
        }
    }
    void ExpectEnterOnStop(const Node& node, int focus_key, int enter_key, std::size_t presses,
                           std::uint32_t stop) {
        if (!Afresh(node)) {
            return;
        }
        for (std::size_t k = 0; k < presses; ++k) {
            PressFrontKey(focus_key);
        }
        const std::uint16_t area = HighlightArea();
        const auto touched = outcomes_.find(area);
        if (FocusedItem() != stop || touched == outcomes_.end()) {
            return;  // not reached again so, or no touch of it to compare with
        }
        PressFrontKey(enter_key);
        const Outcome entered{Top(), NoteOpen(), ListOpen()};
        if (RestartWhenAsked(path_) || entered == touched->second) {
            return;
        }
        // The touch was made as the screen was reached, before the other keys' popups were
        // worked (a choice there may change what the item opens): touched again from the same
        // stop, reached afresh, before it counts.
        if (!Afresh(node)) {
            return;
        }
        for (std::size_t k = 0; k < presses; ++k) {
            PressFrontKey(focus_key);
        }
        if (FocusedItem() != stop || HighlightArea() != area) {
            return;
        }
        Press(area);
        const Outcome touched_again{Top(), NoteOpen(), ListOpen()};
        if (RestartWhenAsked(path_) || entered == touched_again) {
            return;
        }
        Finding(node, enter_key,
                "on item " + std::to_string(stop) + " highlighted after " +
                    std::to_string(presses) + " presses of key " + std::to_string(focus_key) +
                    " leads to " + Text(entered) + ", a touch of the highlight (area " +
                    std::to_string(area) + ") to " + Text(touched_again));
    }
    // The screen reached again from the ways home, the focus as it opens.
    bool Afresh(const Node& node) {
        if (Home() && FromHome(node) && AtNode(node)) {
            return true;
        }
        return Restarted() && Replay(node, 0) && AtNode(node);
    }
    // The touch area at the centre of the boxes the page drew for the focused element; 0xFFFF
    // none.
    static std::uint16_t HighlightArea() {
        int box[4] = {GUI_WIDTH, GUI_HEIGHT, -1, -1};
        {
            std::lock_guard lock(GUI_DisplayLock());
            const std::uint16_t element =
                UiTopScreen != nullptr ? UiTopScreen->focused_element : GUI_ELEMENT_NONE;
            if (element > 0xFF) {
                return 0xFFFF;
            }
            const auto id = static_cast<std::uint8_t>(element);
            for (std::int16_t o = GUI_FindSelectable(id, -1); o >= 0;
                 o = GUI_FindSelectable(id, o)) {
                const ItemState& item = UiDisplayObjects[o].item;
                if (item.box_drawn != 0) {
                    box[0] = std::min<int>(box[0], item.drawn_box[0]);
                    box[1] = std::min<int>(box[1], item.drawn_box[1]);
                    box[2] = std::max<int>(box[2], item.drawn_box[2]);
                    box[3] = std::max<int>(box[3], item.drawn_box[3]);
                }
            }
        }
        if (box[2] < box[0]) {
            return 0xFFFF;
        }
        return AreaAt((box[0] + box[2]) / 2, (box[1] + box[3]) / 2);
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
        const std::vector<TouchArea> drawn = PageTable();
        if (!same_frame || !SamePage(page, drawn)) {
            FailWithPath(Where(), path_,
                         (std::string(what) +
                          (same_frame ? ": the popup's touch areas are left" + Differ(page, drawn)
                                      : std::string(": the popup is still drawn")))
                             .c_str());
        }
    }
    // The touch areas one table has and the other lacks.
    static std::string Differ(const std::vector<TouchArea>& shown,
                              const std::vector<TouchArea>& drawn) {
        const auto text = [](const std::vector<TouchArea>& a, const std::vector<TouchArea>& b) {
            std::string out;
            for (const TouchArea& area : a) {
                if (std::none_of(b.begin(), b.end(), [&area](const TouchArea& other) {
                        return SamePage({area}, {other});
                    })) {
                    char one[48];
                    std::snprintf(one, sizeof one, " %u (%d,%d)-(%d,%d)",
                                  static_cast<unsigned>(area.touch_id), area.x0, area.y0, area.x1,
                                  area.y1);
                    out += one;
                }
            }
            return out;
        };
        return " (shown, not drawn afresh:" + text(shown, drawn) +
               "; drawn afresh, not shown:" + text(drawn, shown) + ")";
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
    std::vector<Split> split_;
    std::vector<int> found_in_;  // new screens each generation's screens reached so far
    std::mt19937 random_{123};   // the probe's order of touches
    std::vector<Step> path_;
    std::vector<std::uint16_t> route_;
    std::vector<TouchArea> arrived_;  // the page of the node as reached
    std::set<std::pair<std::uint32_t, int>> seen_;
    std::set<std::string> found_;
    std::map<std::uint16_t, Outcome> outcomes_;  // of the screen's areas pressed as reached
};

// A branch's name for the test's listing.
inline void PrintTo(const Branch& branch, std::ostream* out) {
    *out << branch.name;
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

inline const Branch kBranches[] = {
    {"MeasurementScreen", {}, SCREEN_HOME, 0, 0, kAnyDepth, true, {SCREEN_HOME_MENU}},
    {"HomeMenu",
     {kMenuOf},
     SCREEN_HOME_MENU,
     1,
     0,
     kAnyDepth,
     true,
     {SCREEN_CAL_MENU, SCREEN_CONFIG_MENU, SCREEN_INFO_MENU}},
    {"CalMenu", {kMenuOf, kCal}, SCREEN_CAL_MENU, 2, 0, kAnyDepth, true, {}},
    {"InfoMenu", {kMenuOf, kInfo}, SCREEN_INFO_MENU, 2, 0, kAnyDepth, true, {}},
    {"ConfigPage1", {kMenuOf, kConfig}, SCREEN_CONFIG_MENU, 2, 0, kAnyDepth, false, {}},
    {"ConfigPage2",
     {kMenuOf, kConfig, kDown, kDown, kDown, kDown, kPager},
     SCREEN_CONFIG_MENU,
     2,
     1,
     kAnyDepth,
     false,
     {}},
    {"ConfigPage3",
     {kMenuOf, kConfig, kDown, kDown, kDown, kDown, kPager, kDown, kDown, kDown, kDown, kPager},
     SCREEN_CONFIG_MENU,
     2,
     2,
     kAnyDepth,
     false,
     {}},
    {"ConfigPage4",
     {kMenuOf, kConfig, kDown, kDown, kDown, kDown, kPager, kDown, kDown, kDown, kDown, kPager,
      kDown, kDown, kDown, kDown, kPager},
     SCREEN_CONFIG_MENU,
     2,
     3,
     kAnyDepth,
     false,
     {}},
};

}  // namespace e2e
