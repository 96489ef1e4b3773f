// A user of an X display, for the window program's process tests: finds the program's top-level
// window, clicks on it, reads its pixels, closes it as a window manager's close button does (the
// WM_DELETE_WINDOW message of the window's WM_PROTOCOLS; no window manager runs on a private Xvfb)
// and sees it go. Plain xcb, so the tests need nothing beyond libxcb.
//
// Every request is checked, that is answered by the server, before the call returns. This is not
// only for the result: the X server can drop requests it has not read yet when their client
// disconnects (it closes a connection whose peer has hung up), so a close sent and flushed just
// before the client's end was lost in about half the runs on a loaded machine.
//
// Thread: the test's thread only; one connection per object.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class X11User {
  public:
    // Connects to display (":N"); Connected() says whether that worked.
    explicit X11User(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        if (Connected()) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
            protocols_ = Atom("WM_PROTOCOLS");
            delete_window_ = Atom("WM_DELETE_WINDOW");
            pid_ = Atom("_NET_WM_PID");
        }
    }
    ~X11User() { xcb_disconnect(connection_); }
    X11User(const X11User&) = delete;
    X11User& operator=(const X11User&) = delete;

    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    // The top-level window of process pid that a user can close: mapped (viewable) and taking
    // WM_DELETE_WINDOW in its WM_PROTOCOLS. Nothing while there is none (not made yet, not
    // mapped yet, or its protocols not set yet).
    std::optional<xcb_window_t> ClosableWindowOf(int pid) {
        if (!Connected()) {
            return std::nullopt;
        }
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr),
            &std::free);
        if (!tree) {
            return std::nullopt;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = children[i];
            if (Viewable(window) &&
                Cardinals(window, pid_, XCB_ATOM_CARDINAL) ==
                    std::vector<std::uint32_t>{static_cast<std::uint32_t>(pid)}) {
                for (const std::uint32_t protocol : Cardinals(window, protocols_, XCB_ATOM_ATOM)) {
                    if (protocol == delete_window_) {
                        return window;
                    }
                }
            }
        }
        return std::nullopt;
    }

    // WM_DELETE_WINDOW to window, as a window manager sends it for its close button. True when
    // the server took the message (the window still existed).
    bool AskToClose(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = delete_window_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        return Checked(xcb_send_event_checked(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                              reinterpret_cast<const char*>(&message)));
    }

    // A left-button press, held for hold, and its release at window point (x, y), as the pointer
    // makes them. True when the server took both.
    bool Click(xcb_window_t window, int x, int y, std::chrono::milliseconds hold) {
        const bool pressed = Button(window, x, y, true);
        std::this_thread::sleep_for(hold);
        return Button(window, x, y, false) && pressed;
    }

    // The pixels of a rectangle of window, row by row, each as its brightest component (0..255);
    // nothing when the window cannot be read (not mapped, gone) or is not a 24-bit one.
    std::optional<std::vector<std::uint8_t>> Pixels(xcb_window_t window, int x, int y, int width,
                                                    int height) {
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(
                connection_,
                xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                              static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                              static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                              ~0U),
                nullptr),
            &std::free);
        const int count = width * height;
        // A 24-bit window: four bytes a pixel, the fourth unused.
        if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) < 4 * count) {
            return std::nullopt;
        }
        const std::uint8_t* data = xcb_get_image_data(image.get());
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(count));
        for (int pixel = 0; pixel < count; ++pixel) {
            pixels[static_cast<std::size_t>(pixel)] =
                std::max({data[4 * pixel], data[4 * pixel + 1], data[4 * pixel + 2]});
        }
        return pixels;
    }

    // From now on the user notes every top-level window that is destroyed (a window of a program
    // that ends goes with its connection). True when that worked.
    bool WatchTopLevels() {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        return Checked(
            xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
    }
    // True once window was destroyed after WatchTopLevels (the server may give its number to a
    // later window again).
    bool Destroyed(xcb_window_t window) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY) {
                destroyed_.push_back(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            }
            std::free(event);
        }
        return std::find(destroyed_.begin(), destroyed_.end(), window) != destroyed_.end();
    }

  private:
    template <typename T>
    using Reply = std::unique_ptr<T, decltype(&std::free)>;

    bool Button(xcb_window_t window, int x, int y, bool press) {
        xcb_button_press_event_t event{};
        event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
        event.detail = 1;
        event.time = XCB_CURRENT_TIME;
        event.root = root_;
        event.event = window;
        event.child = XCB_NONE;
        event.event_x = static_cast<std::int16_t>(x);
        event.event_y = static_cast<std::int16_t>(y);
        event.root_x = event.event_x;
        event.root_y = event.event_y;
        event.state = press ? 0 : XCB_BUTTON_MASK_1;
        event.same_screen = 1;
        return Checked(xcb_send_event_checked(
            connection_, 0, window,
            press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE,
            reinterpret_cast<const char*>(&event)));
    }

    xcb_atom_t Atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)),
                                name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    bool Viewable(xcb_window_t window) {
        Reply<xcb_get_window_attributes_reply_t> reply(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // A 32-bit property of window (empty when it has none of that type).
    std::vector<std::uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, property, type, 0, 32),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    bool Checked(xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr && Connected();
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t delete_window_ = XCB_ATOM_NONE;
    xcb_atom_t pid_ = XCB_ATOM_NONE;
    std::vector<xcb_window_t> destroyed_;
};

}  // namespace test_support
