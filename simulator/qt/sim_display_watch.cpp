#include "sim_display_watch.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<SimDisplayLostHandler> g_lost{nullptr};
std::atomic<xcb_connection_t*> g_connection{nullptr};
QtMessageHandler g_earlier = nullptr;  // set before the handler is installed, then only read
std::atomic<bool> g_stopping{false};

void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!SimDisplayConnectionLost()) {
        g_earlier(type, context, text);
        return;
    }
    // Qt calls no handler from inside a handler on the same thread (it prints such a message
    // itself), so the thread that stops the program never comes back here: lost ends the process.
    if (!g_stopping.exchange(true)) {
        g_lost.load()();
    }
    // Another thread stops the program: returning could reach Qt's exit.
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

}  // namespace

void SimWatchDisplay(SimDisplayLostHandler lost) {
    g_lost.store(lost);
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        g_connection.store(x11->connection());
    }
    g_earlier = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(WatchMessages);
}

bool SimDisplayConnectionLost() {
    xcb_connection_t* connection = g_connection.load();
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}
