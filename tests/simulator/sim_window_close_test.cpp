// The window program as a process on a private X server, closed by its user as a window manager's
// close button closes it (the test is that user: an X client of the display, x11_user.h): the
// firmware stops in order, the image is whole and the next start loads it. And the window's keys
// tapped by that user.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "firmware_process.h"
#include "private_display.h"
#include "time_scale.h"
#include "vt2ui_front_end.h"
#include "x11_user.h"

namespace {

using namespace std::chrono_literals;
using test_support::X11User;

constexpr const char* kFirstStart = "Start state 2: parameter store newly initialised";
constexpr const char* kLoaded = "Start state 1: parameter store loaded";

// The image's page states (one byte a page, 'F' when both banks hold the page complete).
constexpr std::size_t kPageStates = 0xD000;
constexpr std::size_t kPageStateCount = 0xD0;

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What the display shows, read from the window's pixels. The display's left top pixel in the
// window, and its size.
constexpr int kDisplayX = 154;
constexpr int kDisplayY = 172;
constexpr int kDisplayWidth = 320;
constexpr int kDisplayHeight = 240;
// Brightest component of a pixel drawn dark (grey levels 0-2 of the display's ramp).
constexpr int kDark = 60;

struct Point {
    int x;
    int y;
};
// Display points of the screens the settings test goes through.
constexpr Point kQuestionYes{100, 190};      // the first start's sensor question: Yes
constexpr Point kMeasuredValue{160, 120};    // measurement screen: its values (shows the keys)
constexpr Point kNextMenuPage{289, 176};     // CONFIG: ">"
constexpr Point kDisplaySetupRow{130, 114};  // CONFIG page 2: "Display Setup"
constexpr Point kBrightnessDown{75, 147};    // Display Setup: "Max -"
constexpr Point kBack{289, 17};              // Display Setup: "Back"
// Front keys under the display, in the window (key 1 at the left).
constexpr Point FrontKey(int key) {
    return {157 + 82 * (key - 1) + 34, 457};
}

std::vector<std::uint8_t> Display(X11User& user, xcb_window_t window) {
    return user.Pixels(window, kDisplayX, kDisplayY, kDisplayWidth, kDisplayHeight)
        .value_or(std::vector<std::uint8_t>{});
}

// True when every pixel of display row y from x0 to x1 is dark.
bool DarkRow(const std::vector<std::uint8_t>& display, int x0, int x1, int y) {
    if (display.empty()) {
        return false;
    }
    const auto row = display.begin() + y * kDisplayWidth;
    return *std::max_element(row + x0, row + x1 + 1) <= kDark;
}

// The first start's question "Change Ch1 to New Sensor ... ?": its title bar, and its "No" key
// dark as the chosen one.
bool QuestionShown(const std::vector<std::uint8_t>& display) {
    return DarkRow(display, 56, 256, 31) && DarkRow(display, 181, 196, 190);
}

// The measurement screen: its dark title bar, no question over it.
bool MeasurementShown(const std::vector<std::uint8_t>& display) {
    return DarkRow(display, 6, 256, 8) && !QuestionShown(display);
}

// The measurement screen's soft keys (Info, Custom, CAL, Config): the dark top edges of the first
// and the last.
bool SoftKeysShown(const std::vector<std::uint8_t>& display) {
    return DarkRow(display, 2, 78, 198) && DarkRow(display, 240, 318, 198);
}

// The CONFIG menu: its first row drawn dark as the focused one.
bool ConfigMenuShown(const std::vector<std::uint8_t>& display) {
    return DarkRow(display, 10, 250, 40) && DarkRow(display, 10, 250, 60);
}

int Brightest(const std::vector<std::uint8_t>& display) {
    return display.empty() ? -1 : *std::max_element(display.begin(), display.end());
}

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The program's window once it is mapped and takes WM_DELETE_WINDOW.
std::optional<xcb_window_t> WaitForWindow(X11User& user,
                                          const test_support::FirmwareProcess& program) {
    std::optional<xcb_window_t> window;
    WaitUntil([&] { return (window = user.ClosableWindowOf(program.Pid())).has_value(); },
              test_support::Scaled(60s));
    return window;
}

void ExpectAnOrderlyStop(const std::string& output) {
    for (const char* unwanted :
         {"Exiting with error", "RTOS:", "has not ended within", "The X11 connection broke"}) {
        EXPECT_EQ(output.find(unwanted), std::string::npos) << unwanted << "\n" << output;
    }
}

// A private display with its user, and the window program's command line on it.
class SimWindowClose : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(test_support::kXvfbPath)) {
            GTEST_SKIP() << test_support::kXvfbPath << " is missing (Debian package xvfb)";
        }
        name_ = display_.Start(test_support::Scaled(20s));
        ASSERT_TRUE(name_.has_value()) << "Xvfb did not start";
        user_.emplace(*name_);
        ASSERT_TRUE(user_->Connected());
    }

    std::vector<std::string> Arguments(const std::string& port) const {
        return {"-platform", "xcb", "-display", *name_, "-sp:" + port};
    }
    X11User& User() { return *user_; }

    // A click at a display point (held as a finger holds a touch), then the wait until the display
    // has changed and shows the same for 500 ms: the firmware has taken the touch and drawn its
    // answer. False when nothing changes.
    bool TouchAndWait(xcb_window_t window, Point point, bool on_display = true) {
        const std::vector<std::uint8_t> before = Display(User(), window);
        const int x = on_display ? kDisplayX + point.x : point.x;
        const int y = on_display ? kDisplayY + point.y : point.y;
        if (!User().Click(window, x, y, 150ms)) {
            return false;
        }
        std::vector<std::uint8_t> shown = before;
        auto steady_since = std::chrono::steady_clock::now();
        return WaitUntil(
            [&] {
                std::vector<std::uint8_t> now = Display(User(), window);
                if (now != shown) {
                    shown = std::move(now);
                    steady_since = std::chrono::steady_clock::now();
                }
                return shown != before && std::chrono::steady_clock::now() - steady_since >= 500ms;
            },
            test_support::Scaled(20s));
    }

    // The first start's sensor question answered Yes, until the measurement screen shows. The
    // question may be drawn before the firmware takes touches, and it is asked again after a while
    // without an answer: the user touches Yes whenever it is up.
    bool AnswerTheFirstQuestion(xcb_window_t window) {
        return WaitUntil(
            [&] {
                const std::vector<std::uint8_t> shown = Display(User(), window);
                if (QuestionShown(shown)) {
                    User().Click(window, kDisplayX + kQuestionYes.x, kDisplayY + kQuestionYes.y,
                                 200ms);
                    WaitUntil([&] { return !QuestionShown(Display(User(), window)); }, 2s);
                }
                return MeasurementShown(shown);
            },
            test_support::Scaled(90s));
    }

  private:
    test_support::PrivateDisplay display_;
    std::optional<std::string> name_;
    std::optional<X11User> user_;
};

// A first start closed by its user once it has reported its start: the close stops the firmware
// in order, leaves the image whole (both banks complete) and ends the program with the firmware's
// code, as the console's close does. The next start loads that image; its window is closed the
// same way.
TEST_F(SimWindowClose, ClosingTheWindowStopsTheFirmwareInOrder) {
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "WindowClosed");
    program.Start(Arguments("26424"));
    std::optional<xcb_window_t> window = WaitForWindow(User(), program);
    ASSERT_TRUE(window.has_value()) << program.Output();
    ASSERT_TRUE(program.WaitForOutput(kFirstStart, test_support::Scaled(60s))) << program.Output();
    ASSERT_TRUE(User().AskToClose(*window));
    ASSERT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
    ExpectAnOrderlyStop(program.Output());
    const std::string image = FileBytes(program.Folder() / "MAIN.bin");
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image.substr(kPageStates, kPageStateCount), std::string(kPageStateCount, 'F'));

    program.Start(Arguments("26424"));
    window = WaitForWindow(User(), program);
    ASSERT_TRUE(window.has_value()) << program.Output();
    ASSERT_TRUE(program.WaitForOutput(kLoaded, test_support::Scaled(60s))) << program.Output();
    ASSERT_TRUE(User().AskToClose(*window));
    EXPECT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
    ExpectAnOrderlyStop(program.Output());
}

// A close as soon as the window is shown, while the firmware may still be starting, is not lost:
// the program ends as above.
TEST_F(SimWindowClose, ACloseDuringTheStartEndsTheProgramInOrder) {
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "WindowClosedEarly");
    program.Start(Arguments("26425"));
    const std::optional<xcb_window_t> window = WaitForWindow(User(), program);
    ASSERT_TRUE(window.has_value()) << program.Output();
    ASSERT_TRUE(User().AskToClose(*window));
    EXPECT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
    ExpectAnOrderlyStop(program.Output());
}

// The firmware's restart request (here the simulated reset from the front end) starts the
// program again in its place: its window goes and a new one comes up on the same display, on the
// same image, and closing that window ends the program in order as well.
TEST_F(SimWindowClose, TheWindowOfTheProgramStartedAgainClosesAsTheFirst) {
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "WindowRestartClosed");
    program.Start(Arguments("26426"));
    const std::optional<xcb_window_t> first = WaitForWindow(User(), program);
    ASSERT_TRUE(first.has_value()) << program.Output();
    ASSERT_TRUE(program.WaitForOutput(kFirstStart, test_support::Scaled(60s))) << program.Output();
    ASSERT_TRUE(User().WatchTopLevels());
    test_support::Vt2UiFrontEnd front_end;
    ASSERT_TRUE(front_end.Connect(26426, test_support::Scaled(20s))) << program.Output();
    front_end.Send(0x4F0001, "");  // the simulated reset

    EXPECT_TRUE(WaitUntil([&] { return User().Destroyed(*first); }, test_support::Scaled(60s)))
        << "the first window stays\n"
        << program.Output();
    ASSERT_TRUE(program.WaitForOutput(kLoaded, test_support::Scaled(60s))) << program.Output();
    const std::optional<xcb_window_t> again = WaitForWindow(User(), program);
    ASSERT_TRUE(again.has_value()) << program.Output();
    ASSERT_TRUE(User().AskToClose(*again));
    EXPECT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
    ExpectAnOrderlyStop(program.Output());
}

// The user changes a setting and closes the window at once: the first start's sensor question
// answered Yes, then CONFIG, Display Setup, the maximum brightness one step down (the display
// dims), Back and "Save Changes" Yes; the window closed as soon as the display has settled after
// that answer. The change survives the close: the next start shows its display as dim.
TEST_F(SimWindowClose, ASettingSavedJustBeforeTheCloseIsKept) {
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "WindowClosedSaved");
    program.Start(Arguments("26427"));
    std::optional<xcb_window_t> window = WaitForWindow(User(), program);
    ASSERT_TRUE(window.has_value()) << program.Output();
    ASSERT_TRUE(AnswerTheFirstQuestion(*window)) << program.Output();
    const int full = Brightest(Display(User(), *window));
    // The measured value shows the soft keys; the display may change by itself meanwhile, so
    // what it shows is checked.
    ASSERT_TRUE(TouchAndWait(*window, kMeasuredValue)) << program.Output();
    ASSERT_TRUE(SoftKeysShown(Display(User(), *window))) << program.Output();
    ASSERT_TRUE(TouchAndWait(*window, FrontKey(4), false)) << program.Output();  // Config
    ASSERT_TRUE(ConfigMenuShown(Display(User(), *window))) << program.Output();
    ASSERT_TRUE(TouchAndWait(*window, kNextMenuPage)) << program.Output();
    ASSERT_TRUE(TouchAndWait(*window, kDisplaySetupRow)) << program.Output();
    ASSERT_TRUE(TouchAndWait(*window, kBrightnessDown)) << program.Output();
    const int dimmed = Brightest(Display(User(), *window));
    ASSERT_LT(dimmed, full) << program.Output();
    ASSERT_TRUE(TouchAndWait(*window, kBack)) << program.Output();
    ASSERT_TRUE(TouchAndWait(*window, FrontKey(1), false))
        << program.Output();  // "Save Changes": Yes
    ASSERT_TRUE(User().AskToClose(*window));
    ASSERT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
    ExpectAnOrderlyStop(program.Output());

    program.Start(Arguments("26427"));
    window = WaitForWindow(User(), program);
    ASSERT_TRUE(window.has_value()) << program.Output();
    ASSERT_TRUE(program.WaitForOutput(kLoaded, test_support::Scaled(60s))) << program.Output();
    ASSERT_TRUE(WaitUntil([&] { return MeasurementShown(Display(User(), *window)); },
                          test_support::Scaled(60s)))
        << program.Output();
    EXPECT_EQ(Brightest(Display(User(), *window)), dimmed)
        << "the brightness was not kept" << program.Output();
    ASSERT_TRUE(User().AskToClose(*window));
    EXPECT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
}

// The window's keys as its user works them.
class SimWindowKeys : public SimWindowClose {};

// Taps far shorter than the firmware's key scanner needs to see a key down (two 20 ms steps),
// as a touchpad's tap makes them, press and release reaching the window together: each is one
// press. A tap on the measured value shows the soft keys, a tap on front key 4 (Config) then
// opens the CONFIG menu.
TEST_F(SimWindowKeys, ATapShorterThanTheKeyScannersStepsIsAPress) {
    test_support::FirmwareProcess program(CORVANE_DEMO_PATH, "WindowTapped");
    program.Start(Arguments("26428"));
    const std::optional<xcb_window_t> window = WaitForWindow(User(), program);
    ASSERT_TRUE(window.has_value()) << program.Output();
    ASSERT_TRUE(AnswerTheFirstQuestion(*window)) << program.Output();
    const auto tap_shows = [&](int x, int y, bool (*shown)(const std::vector<std::uint8_t>&)) {
        return User().Click(*window, x, y, 0ms) &&
               WaitUntil([&] { return shown(Display(User(), *window)); },
                         test_support::Scaled(10s));
    };
    ASSERT_FALSE(SoftKeysShown(Display(User(), *window)));
    ASSERT_TRUE(
        tap_shows(kDisplayX + kMeasuredValue.x, kDisplayY + kMeasuredValue.y, SoftKeysShown))
        << "the tap on the measured value was lost\n"
        << program.Output();
    ASSERT_TRUE(tap_shows(FrontKey(4).x, FrontKey(4).y, ConfigMenuShown))
        << "the tap on front key 4 was lost\n"
        << program.Output();
    ASSERT_TRUE(User().AskToClose(*window));
    EXPECT_EQ(program.Wait(test_support::Scaled(30s)), 1) << program.Output();
    ExpectAnOrderlyStop(program.Output());
}

}  // namespace
