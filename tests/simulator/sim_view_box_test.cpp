// The window's error box, off screen, over a stand-in firmware whose stored image is not
// acceptable: one box says so, and the program ends once it is closed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "corvane_demo_dlg.h"
#include "sim_startup.h"
#include "stand_in_panel.h"
#include "time_scale.h"

namespace {

using namespace std::chrono_literals;

// A store loaded from an image of another layout version.
const SimFirmwareTable kForeignImage{
    [] { return std::uint8_t{1}; },
    [] { return std::uint8_t{0}; },
    [](std::uint32_t, std::uint32_t, void* out, std::size_t size) {
        std::memcpy(out, "V002", std::min<std::size_t>(size, 4));
        return std::uint8_t{1};
    },
};

std::vector<QMessageBox*> OpenBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// The box stays open over several start-up poll periods, as a user reads it: one box, the
// store's text under "ERROR" with the error icon; after "OK" the program ends once with the
// start-up's failure code.
TEST(SimViewErrorBox, ForeignImageShowsOneBoxThenEnds) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sim_view_box_test";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    SimSetFirmwareTable(&kForeignImage);
    SimSetMessageSink(SimShowErrorBox);

    std::vector<int> exits;
    CCorvane_DemoDlg::Hooks hooks;
    hooks.exit = [&exits](int code) { exits.push_back(code); };
    CCorvane_DemoDlg window(test_support::kStandInPanel, hooks);
    window.show();

    // The box's own event loop runs this: it watches the boxes, and presses "OK" on each once
    // four poll periods have passed with the first open.
    std::size_t most_open = 0;
    std::optional<std::chrono::steady_clock::time_point> first_seen;
    QMessageBox* first = nullptr;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::vector<QMessageBox*> boxes = OpenBoxes();
        most_open = std::max(most_open, boxes.size());
        if (boxes.empty()) {
            return;
        }
        if (first == nullptr) {
            first = boxes.front();
            first_seen = std::chrono::steady_clock::now();
            caption = first->windowTitle();
            text = first->text();
            icon = first->icon();
        }
        if (std::chrono::steady_clock::now() - *first_seen >= 4 * 500ms) {
            for (QMessageBox* box : boxes) {
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    watch.start(20);

    const auto end = std::chrono::steady_clock::now() + test_support::Scaled(20s);
    while (exits.empty() && std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(most_open, 1u);
    EXPECT_EQ(caption.toStdString(), SIM_CAPTION_ERROR);
    EXPECT_EQ(text.toStdString(), SIM_TEXT_BAD_STORE);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(exits, std::vector<int>{SIM_EXIT_STARTUP_FAILED});
    SimSetFirmwareTable(nullptr);
}

}  // namespace
