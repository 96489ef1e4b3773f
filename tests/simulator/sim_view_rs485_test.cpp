// The window's "Simulate RS485 Sensor" box and port list, off screen, over pseudo-terminals and a
// stand-in firmware (the start-up poll never ends, so only the controls under test act).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvane_demo_dlg.h"
#include "plat_pty.h"
#include "plat_serial.h"
#include "sim_startup.h"
#include "stand_in_panel.h"
#include "time_scale.h"

namespace {

using namespace std::chrono_literals;

// Collects each message the window reports through the sink, as "caption: text"; SetUp clears it
// so each test sees only its own.
std::vector<std::string> g_messages;

// Installed as the window's message sink in SetUpTestSuite; joins caption and text with ": ",
// giving the "Corvane_Demo: ..." strings the tests compare.
void RecordMessage(const char* caption, const char* text) {
    g_messages.push_back(std::string(caption) + ": " + text);
}

// Pumps Qt events for up to 20 ms at a time, with 5 ms sleeps, until the condition holds or the
// limit passes; the condition is checked once more after the deadline, so a state reached at the
// last moment still counts.
template <typename Condition>
bool ProcessEventsUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

class SimViewRs485 : public ::testing::Test {
  protected:
    // The offscreen platform must be set before QApplication is built; the application and its
    // argc/argv are static, so they are built once for the suite and outlive every test.
    static void SetUpTestSuite() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "sim_view_rs485_test";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
        SimSetMessageSink(RecordMessage);
    }
    void SetUp() override {
        g_messages.clear();
        // The poll hook always answers kWaiting, so start-up never finishes and only the controls
        // under test act; hooks are filled before the window is made because the constructor takes
        // them.
        hooks_.poll = [] { return SimPollResult::kWaiting; };
        window_ = std::make_unique<CCorvane_DemoDlg>(test_support::kStandInPanel, hooks_);
    }

    CCorvane_DemoDlg::Hooks hooks_;
    std::unique_ptr<CCorvane_DemoDlg> window_;
};

TEST_F(SimViewRs485, ControlsAreHiddenUntilOffered) {
    EXPECT_FALSE(window_->rs485_box()->isVisibleTo(window_.get()));
    EXPECT_FALSE(window_->rs485_ports()->isVisibleTo(window_.get()));
    window_->OfferRs485();
    EXPECT_TRUE(window_->rs485_box()->isVisibleTo(window_.get()));
    EXPECT_TRUE(window_->rs485_ports()->isVisibleTo(window_.get()));
    EXPECT_EQ(window_->rs485_box()->text(), "Simulate RS485 Sensor");
}

TEST_F(SimViewRs485, BoxOpensAndClosesThePortOrShowsWhyNot) {
    plat::PseudoTerminal first{plat::PseudoTerminal::Mode::kRaw};
    plat::PseudoTerminal second{plat::PseudoTerminal::Mode::kRaw};
    ASSERT_TRUE(first.IsOpen() && second.IsOpen());
    // Each listed path becomes an item named COM1, COM2, ... with the path as its tooltip, so the
    // second path is item 1, "COM2".
    window_->SetRs485Ports({first.Path(), second.Path()});
    QComboBox* ports = window_->rs485_ports();
    QCheckBox* box = window_->rs485_box();
    ASSERT_EQ(ports->count(), 2);
    EXPECT_EQ(ports->itemText(1), "COM2");
    EXPECT_EQ(ports->itemData(1, Qt::ToolTipRole).toString().toStdString(), second.Path());

    // A port that another program holds.
    ports->setCurrentIndex(1);
    // Holding the port first makes the window's own open fail: the box is unchecked again, the
    // list stays enabled and exactly one message is recorded.
    plat::SerialPort holder;
    ASSERT_EQ(holder.Open(second.Path(), {}, false), plat::SerialOpenResult::kOk);
    box->setChecked(true);
    EXPECT_EQ(g_messages, std::vector<std::string>{
                              "Corvane_Demo: Open The Serial Port of simulated RS485 Failure!"});
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(ports->isEnabled());
    EXPECT_FALSE(window_->rs485().IsOpen());
    holder.Close();

    // Opened: the list is locked and the port is the bridge's.
    box->setChecked(true);
    EXPECT_TRUE(window_->rs485().IsOpen());
    EXPECT_FALSE(ports->isEnabled());
    // While the window holds the port, a second open fails; after the box is unchecked the same
    // open succeeds, showing the port was released.
    EXPECT_EQ(holder.Open(second.Path(), {}, false), plat::SerialOpenResult::kOpenFailed);
    box->setChecked(false);
    EXPECT_FALSE(window_->rs485().IsOpen());
    EXPECT_TRUE(ports->isEnabled());
    EXPECT_EQ(holder.Open(second.Path(), {}, false), plat::SerialOpenResult::kOk);
    holder.Close();
    // Still one message: a successful open and close report nothing.
    EXPECT_EQ(g_messages.size(), 1u);

    // No ports at all: the empty port text is a wrong setting.
    window_->SetRs485Ports({});
    box->setChecked(true);
    EXPECT_EQ(g_messages.back(), "Corvane_Demo: Port setting of simulated RS485 is wrong!");
    EXPECT_FALSE(box->isChecked());
}

TEST_F(SimViewRs485, APortThatFailsUnchecksTheBox) {
    auto peer = std::make_unique<plat::PseudoTerminal>(plat::PseudoTerminal::Mode::kRaw);
    ASSERT_TRUE(peer->IsOpen());
    window_->SetRs485Ports({peer->Path()});
    window_->rs485_box()->setChecked(true);
    ASSERT_TRUE(window_->rs485().IsOpen());

    // Destroying the peer hangs up the port; the window must notice within a scaled 5 s, uncheck
    // the box, close the port and unlock the list without any message.
    peer.reset();  // the port hangs up
    EXPECT_TRUE(ProcessEventsUntil([&] { return !window_->rs485_box()->isChecked(); },
                                   test_support::Scaled(std::chrono::milliseconds(5s))));
    EXPECT_FALSE(window_->rs485().IsOpen());
    EXPECT_TRUE(window_->rs485_ports()->isEnabled());
    EXPECT_TRUE(g_messages.empty());
}

}  // namespace
