// The front panel window off screen, with the firmware and the built-in sensor board in this
// process: touches and keys reach the firmware's key state, the digital inputs' radio buttons the
// firmware's input levels, the analog input field and its spin buttons the firmware's input
// current, the screen shot reaches the clipboard, the window shows the painted display 1:1 and
// Enter does not close it. The firmware never returns, so the test ends the process itself (its
// exit status is the test's result).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app_ain.h"
#include "app_digin.h"
#include "app_touch.h"
#include "app_usbfs.h"
#include "corvane_demo_dlg.h"
#include "plat_file.h"
#include "plat_process.h"
#include "sim_catalogue.h"
#include "sim_editors.h"
#include "sim_page_analog.h"
#include "sim_resources.h"
#include "sim_sensor_view.h"
#include "sim_startup.h"
#include "time_scale.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <typename Condition>
bool ProcessEventsUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

TEST(SimView, WindowDrivesTheFirmwareOffScreen) {
    // No display needed: the test picks the off-screen platform itself.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "sim_view_test";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    const fs::path folder = plat::MakeUniqueTempFolder("sim_view_run_");
    ASSERT_FALSE(folder.empty());
    static SimStartOptions options;
    options.program_folder = folder.string();
    options.program_path = (folder / "Corvane_Demo").string();
    options.runtime_options = {"-sp:26453", "-r:n"};  // a front-end link port of its own

    SimRegisterFirmwareServices();
    ASSERT_EQ(SimPrepareLibrary(options, SimEmbeddedLibrary()), 0);
    ASSERT_TRUE(SimStartFirmware(options));

    CCorvane_DemoDlg::Hooks hooks;
    hooks.exit = [](int code) { ADD_FAILURE() << "start-up ended with " << code; };
    // The sensor pages' start and tick, as the program fills them.
    CCorvane_DemoDlg* dialog = nullptr;
    hooks.create_channel_controls = [](CCorvane_DemoDlg& made) { made.tabs()->StartPages(); };
    hooks.sensor_tick = [&dialog] { dialog->tabs()->TickPages(); };
    CCorvane_DemoDlg window(SimProductionPanelFirmware(), hooks);
    dialog = &window;
    window.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.panel().started(); },
                                   test_support::Scaled(std::chrono::milliseconds(30s))));

    // The planned sensor pages of the firmware's one-channel board, the first shown.
    ASSERT_EQ(window.tabs()->sheet().count(), 2);
    EXPECT_EQ(window.tabs()->sheet().page(0).caption, "Ch1 Analog");
    EXPECT_EQ(window.tabs()->sheet().page(1).caption, "Ch1 QDX");
    EXPECT_TRUE(window.tabs()->Page(0)->isVisible());

    // At start each page connected its first sensor: the analog input with its editors, and the
    // model the firmware's settings propose on the QDX page.
    SimSensorPage* analog = window.tabs()->Page(0);
    SimSensorPage* digital = window.tabs()->Page(1);
    EXPECT_EQ(SimPageSensorType[0], SIM_SENSOR_TYPE_ANALOG);
    EXPECT_EQ(analog->series()->currentText().toStdString(), SimAnalogKindName(0));
    const std::string proposed = SimDefaultDigitalModel(0);
    ASSERT_TRUE(SimFindDigitalModel(proposed).has_value()) << proposed;
    EXPECT_EQ(SimGetPageSelection(1), proposed);
    EXPECT_EQ(digital->series()->currentText().toStdString(), proposed);
    EXPECT_EQ(SimPageSensorType[1], SimFindDigitalModel(proposed)->sensor_type);
    EXPECT_NE(digital->Cell(EDITOR_KIND_EDIT, 1), nullptr);

    // The USB stick's boxes start unchecked and the firmware's stick flags with them; "Connect"
    // plugs the stick in.
    {
        QCheckBox* connect = nullptr;
        for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
            if (box->text() == "Connect") {
                connect = box;
            }
            if (box->text() == "Connect" || box->text() == "Full" || box->text() == "Damage") {
                EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
            }
        }
        ASSERT_NE(connect, nullptr);
        UsbStickSwitches& stick = APP_USBFS_GetStickSwitches();
        EXPECT_EQ(stick.connected.load(), 0);
        connect->click();
        EXPECT_EQ(stick.connected.load(), 1);
        connect->click();
        EXPECT_EQ(stick.connected.load(), 0);
    }

    // The digital inputs as their user clicks them: "Low" and "High" of DIn 1 and DIn 2 (the
    // others hidden) set that input's level in the firmware and leave the other's alone. The
    // buttons are found where the user sees them, by the point clicked.
    {
        const auto radio_at = [&window](QPoint point) {
            return qobject_cast<QRadioButton*>(window.childAt(point));
        };
        // Window points of the buttons: the group's left top (637, 290), rows 40 apart.
        const auto button_point = [](int input, bool high) {
            return QPoint(637 + (high ? 135 : 75), 290 + 35 + 40 * (input - 1));
        };
        const struct {
            int input;
            bool high;
            std::uint8_t din1;
            std::uint8_t din2;
        } clicks[] = {{1, true, 1, 0},  {2, true, 1, 1}, {1, false, 0, 1},
                      {2, false, 0, 0}, {2, true, 0, 1}, {2, true, 0, 1}};
        for (const auto& click : clicks) {
            SCOPED_TRACE(testing::Message()
                         << "DIn " << click.input << (click.high ? " High" : " Low"));
            const QPoint point = button_point(click.input, click.high);
            QRadioButton* button = radio_at(point);
            ASSERT_NE(button, nullptr) << "no radio button at the point";
            EXPECT_EQ(button->text().toStdString(), click.high ? "High" : "Low");
            QTest::mouseClick(button, Qt::LeftButton, {}, button->mapFrom(&window, point));
            EXPECT_TRUE(button->isChecked());
            EXPECT_EQ(APP_DIGIN_GetLevel(1), click.din1);
            EXPECT_EQ(APP_DIGIN_GetLevel(2), click.din2);
        }
        QRadioButton* first = radio_at(button_point(1, false));
        ASSERT_NE(first, nullptr);
        int shown = 0;
        for (QRadioButton* button : first->parentWidget()->findChildren<QRadioButton*>()) {
            shown += button->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(shown, 4) << "only DIn 1 and DIn 2 are shown";
    }

    // Enter and Escape close neither page.
    for (SimSensorPage* page : {analog, digital}) {
        window.tabs()->bar()->setCurrentIndex(page == analog ? 0 : 1);
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Return);
        QTest::keyClick(page, Qt::Key_Escape);
        QTest::keyClick(page->series(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(page->isVisible());
    }
    EXPECT_TRUE(window.isVisible());

    // "Disconnect" empties the QDX page's editor area.
    const int disconnect = digital->series()->findText("Disconnect");
    ASSERT_GE(disconnect, 0);
    digital->series()->setCurrentIndex(disconnect);
    emit digital->series()->activated(disconnect);
    EXPECT_EQ(SimEditorCount(1, EDITOR_KIND_EDIT), 0);
    EXPECT_EQ(digital->Cell(EDITOR_KIND_EDIT, 1), nullptr);
    EXPECT_EQ(digital->series()->currentText(), "Disconnect");
    window.tabs()->bar()->setCurrentIndex(0);

    TouchKeyState* keys = APP_TOUCH_GetKeyState();
    // The window's presses and releases reach the firmware as its key scanner can take them: a
    // release once the scanner has taken the press, a press once it has seen the key code
    // before it let go.
    const auto handed_over = [&] {
        return ProcessEventsUntil([&] { return window.panel().HeldKeyEvents() == 0; },
                                  test_support::Scaled(std::chrono::milliseconds(10s)));
    };
    // A touch on the display: the raw point is the client point.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(194, 202));
    ASSERT_TRUE(handed_over());
    EXPECT_EQ(keys->touch_x.load(), 194);
    EXPECT_EQ(keys->touch_y.load(), 202);
    EXPECT_EQ(keys->touch_flag.load(), 2);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(194, 202));
    ASSERT_TRUE(handed_over());
    EXPECT_EQ(keys->touch_flag.load(), 0);
    EXPECT_EQ(keys->release_x.load(), 194);
    EXPECT_EQ(keys->release_y.load(), 202);

    // A press inside the sensor pages is the pages' own: no touch.
    QTest::mousePress(window.tabs()->Page(0), Qt::LeftButton, {}, QPoint(5, 150));
    EXPECT_EQ(keys->touch_flag.load(), 0);
    QTest::mouseRelease(window.tabs()->Page(0), Qt::LeftButton, {}, QPoint(5, 150));
    ASSERT_TRUE(handed_over());

    // A press on key 1 stands for its soft key's point.
    QWidget* key = window.childAt(160, 440);
    ASSERT_NE(qobject_cast<QPushButton*>(key), nullptr);
    QTest::mousePress(key, Qt::LeftButton, {}, key->mapFrom(&window, QPoint(160, 440)));
    ASSERT_TRUE(handed_over());
    EXPECT_EQ(keys->touch_x.load(), 190);
    EXPECT_EQ(keys->touch_y.load(), 397);
    EXPECT_EQ(keys->touch_flag.load(), 2);
    QTest::mouseRelease(key, Qt::LeftButton, {}, key->mapFrom(&window, QPoint(160, 440)));
    ASSERT_TRUE(handed_over());
    EXPECT_EQ(keys->touch_flag.load(), 0);

    // The analog input as its user sets it: what is typed, read as a number and clamped to
    // 0..22 mA, is the current the firmware reads; an empty field changes nothing.
    QLineEdit* ain = window.analog_input_edit();
    const struct {
        const char* typed;
        float read;
    } typed_cases[] = {{"12.5", 12.5f},  {"25", 22.0f}, {"-1", 0.0f},
                       {"0.004K", 4.0f}, {"", 4.0f},    {"abc", 0.0f}};
    for (const auto& entry : typed_cases) {
        ain->selectAll();
        QTest::keyClick(ain, Qt::Key_Delete);
        QTest::keyClicks(ain, entry.typed);
        EXPECT_FLOAT_EQ(APP_AIN_GetInputCurrent(), entry.read) << '"' << entry.typed << '"';
    }
    // Its spin buttons step the field's value by one step, clamped, and write it back.
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    for (QToolButton* button : ain->parentWidget()->findChildren<QToolButton*>()) {
        (button->arrowType() == Qt::UpArrow ? up : down) = button;
    }
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    const struct {
        const char* before;
        bool up;
        const char* after;
        float read;
    } spin_cases[] = {{"12.50", true, "12.51", 12.51f},
                      {"12.50", false, "12.49", 12.49f},
                      {"21.995", true, "22.00", 22.0f},
                      {"0.00", false, "0.00", 0.0f}};
    for (const auto& entry : spin_cases) {
        ain->setText(entry.before);
        QTest::mouseClick(entry.up ? up : down, Qt::LeftButton);
        EXPECT_EQ(ain->text().toStdString(), entry.after) << entry.before;
        EXPECT_FLOAT_EQ(APP_AIN_GetInputCurrent(), entry.read) << entry.before;
    }

    // Let the firmware draw, then paint what it drew.
    ProcessEventsUntil([] { return false; }, 500ms);
    window.OnDisplayTimer();

    QTest::mouseClick(window.screen_shot_button(), Qt::LeftButton);
    QImage shot = QApplication::clipboard()->image();
    EXPECT_EQ(shot.size(), QSize(320, 240));
    window.popup_box()->setChecked(true);
    QTest::mouseClick(window.screen_shot_button(), Qt::LeftButton);
    shot = QApplication::clipboard()->image();
    EXPECT_EQ(shot.size(), QSize(221, 187));

    // The window as a PNG: its fixed size, and the display 1:1 at (154, 172).
    const QString png = QString::fromStdString((folder / "window.png").string());
    ASSERT_TRUE(window.grab().toImage().save(png, "PNG"));
    const QImage grabbed = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), QSize(SIM_WINDOW_WIDTH, SIM_WINDOW_HEIGHT));
    const std::uint32_t* painted = window.panel().image();
    int differences = 0;
    for (int y = 0; y < SIM_DISPLAY_HEIGHT; ++y) {
        for (int x = 0; x < SIM_DISPLAY_WIDTH; ++x) {
            if (grabbed.pixel(SIM_DISPLAY_X + x, SIM_DISPLAY_Y + y) !=
                painted[y * SIM_DISPLAY_WIDTH + x]) {
                ++differences;
            }
        }
    }
    EXPECT_EQ(differences, 0);

    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    // The firmware and the library's worker run on: end here, never through static destructors.
    plat::ExitProcess(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
