// The window program as a process on private X servers: closed by its user as a window manager's
// close button closes it, and with its display ended under it. Both must stop the firmware the
// same way and leave the same image.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "firmware_process.h"
#include "plat_file.h"
#include "plat_process.h"
#include "sim_display_watch.h"
#include "time_scale.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kFirstStart = "Start state 2: parameter store newly initialised";
constexpr const char* kLoaded = "Start state 1: parameter store loaded";

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A virtual X server of the test's own; it picks a free display number and says which.
class PrivateDisplay {
  public:
    PrivateDisplay()
        : log_(std::filesystem::path(plat::MakeUniqueTempFolder("xvfb_")) / "xvfb.txt") {}
    ~PrivateDisplay() {
        End();
        std::error_code ignored;
        std::filesystem::remove_all(log_.parent_path(), ignored);
    }

    // The display's name (":N") once the server listens, or nothing.
    std::optional<std::string> Start(std::chrono::milliseconds limit) {
        server_ = plat::Spawn(kXvfb,
                              {kXvfb, "-displayfd", "1", "-screen", "0", "1280x720x24",
                               "-nolisten", "tcp"},
                              false, log_.string());
        const auto end = std::chrono::steady_clock::now() + limit;
        while (server_.started && std::chrono::steady_clock::now() < end) {
            const std::string text = FileBytes(log_);
            std::size_t line_start = 0;
            for (std::size_t at = text.find('\n'); at != std::string::npos;
                 line_start = at + 1, at = text.find('\n', line_start)) {
                const std::string line = text.substr(line_start, at - line_start);
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
                    return ":" + line;
                }
            }
            std::this_thread::sleep_for(20ms);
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

// A client of the display that asks the window titled `title` to close, as a window manager does
// for its close button (the WM_DELETE_WINDOW message of the window's WM_PROTOCOLS). False while
// no such window exists.
bool AskWindowToClose(const std::string& display, const std::string& title) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    const auto named = [connection, &title](xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64),
            nullptr);
        const bool same =
            reply != nullptr &&
            std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                        static_cast<std::size_t>(xcb_get_property_value_length(reply))) == title;
        std::free(reply);
        return same;
    };
    bool asked = false;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
            connection, xcb_query_tree(connection, screen->root), nullptr);
        const xcb_window_t* children = tree != nullptr ? xcb_query_tree_children(tree) : nullptr;
        const int count = tree != nullptr ? xcb_query_tree_children_length(tree) : 0;
        for (int i = 0; i < count && !asked; ++i) {
            if (!named(children[i])) {
                continue;
            }
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = children[i];
            message.type = atom("WM_PROTOCOLS");
            message.data.data32[0] = atom("WM_DELETE_WINDOW");
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, children[i], XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&message));
            xcb_flush(connection);
            asked = true;
        }
        std::free(tree);
    }
    xcb_disconnect(connection);
    return asked;
}

// One first start of the window on its own display, up to the parameter store's start.
void StartOnDisplay(test_support::FirmwareProcess& program, const std::string& display) {
    program.Start({"-platform", "xcb", "-display", display});
    ASSERT_TRUE(program.WaitForOutput(kFirstStart, test_support::Scaled(60s))) << program.Output();
}

// The display killed under a running window: the program says so once and stops as a close by
// its user does: no runtime error, no record of a lost board, the same image, free for the next
// start.
TEST(SimWindowDisplay, LostDisplayStopsTheProgramAsClosingTheWindowDoes) {
    if (!std::filesystem::exists(kXvfb)) {
        GTEST_SKIP() << kXvfb << " is missing (Debian package xvfb): no private display to end";
    }
    PrivateDisplay lost_display;
    const std::optional<std::string> lost_name = lost_display.Start(test_support::Scaled(20s));
    ASSERT_TRUE(lost_name.has_value()) << "Xvfb did not start";
    PrivateDisplay kept_display;
    const std::optional<std::string> kept_name = kept_display.Start(test_support::Scaled(20s));
    ASSERT_TRUE(kept_name.has_value()) << "Xvfb did not start";

    // Both runs last from the start until the store's start is reported.
    test_support::FirmwareProcess lost(CORVANE_DEMO_PATH, "DisplayLost");
    test_support::FirmwareProcess closed(CORVANE_DEMO_PATH, "WindowClosed");
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(lost, *lost_name));
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay(closed, *kept_name));
    lost_display.End();
    const auto end = std::chrono::steady_clock::now() + test_support::Scaled(20s);
    while (!AskWindowToClose(*kept_name, "K720") && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
    }

    EXPECT_EQ(lost.Wait(test_support::Scaled(10s)),
              plat::SignRecoveredStatus(SIM_EXIT_DISPLAY_LOST))
        << lost.Output();
    // The close ends the program with the firmware's code: a clean stop.
    ASSERT_EQ(closed.Wait(test_support::Scaled(30s)), 1) << closed.Output();
    const std::string output = lost.Output();
    EXPECT_EQ(Occurrences(output, SIM_TEXT_DISPLAY_LOST), 1u) << output;
    for (const std::string& text : {output, closed.Output()}) {
        for (const char* unwanted : {"Exiting with error", "RTOS:", "has not ended within",
                                     "The X11 connection broke"}) {
            EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted << "\n" << text;
        }
    }
    const std::string image = FileBytes(lost.Folder() / "MAIN.bin");
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(image == FileBytes(closed.Folder() / "MAIN.bin"))
        << "the image differs from a closed run's";

    lost.Start({"-platform", "offscreen"});
    EXPECT_TRUE(lost.WaitForOutput(kLoaded, test_support::Scaled(60s))) << lost.Output();
    EXPECT_EQ(lost.Output().find("in use by another program"), std::string::npos)
        << lost.Output();
    lost.Signal(plat::ChildSignal::kClose);
    EXPECT_EQ(lost.Wait(test_support::Scaled(30s)), 1) << lost.Output();
}

}  // namespace
