// The front panel window: the firmware's display, the four keys, the simulated process I/O and
// the sensor tabs. What it shows and writes is decided by the panel model (sim_panel.h); this
// class only lays out the controls, forwards their events and draws.
//
// Thread: the GUI thread only. Timers: 1 (50 ms, display, outputs and relays), 3 (the start-up
// poll, until started), 4 (500 ms, the sensor pages).
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "sim_panel.h"
#include "sim_rs485.h"
#include "sim_startup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QPushButton;
class SimTabSheetView;
class QGroupBox;

inline constexpr int SIM_WINDOW_WIDTH = 1246;
inline constexpr int SIM_WINDOW_HEIGHT = 661;
inline constexpr int SIM_TIMER_DISPLAY_MS = 50;
inline constexpr int SIM_TIMER_SENSORS_MS = 500;

// The window program's message sink (SimSetMessageSink): a modal error box with the caption and
// the text, "OK" to close it. Dialog thread.
void SimShowErrorBox(const char* caption, const char* text);

class CCorvane_DemoDlg : public QWidget {
    Q_OBJECT

  public:
    struct Hooks {
        // The start-up poll (timer 3); none: SimStartupPoll.
        std::function<SimPollResult()> poll;
        // The start-up cannot go on (the poll's exit): the program ends with the code.
        std::function<void(int code)> exit;
        // The window is being closed: the program stops the firmware and ends.
        std::function<void()> close;
        // Timer 4, after start-up: the sensor pages' push (filled by the sensor pages); the tab
        // colours are refreshed after it.
        std::function<void()> sensor_tick;
        // Once at start-up, after the window has made the planned sensor pages and shown the
        // first: the pages' own start (filled by the sensor pages).
        std::function<void(CCorvane_DemoDlg&)> create_channel_controls;
    };

    CCorvane_DemoDlg(const FrontPanelFirmware& firmware, Hooks hooks, QWidget* parent = nullptr);
    ~CCorvane_DemoDlg() override;

    SimPanel& panel() { return panel_; }
    SimTabSheetView* tabs() const { return tabs_; }
    // Timer 1's work, also for tests.
    void OnDisplayTimer();
    // Screen Shot: the display (or the pop-up area) to the clipboard.
    void OnScreenShot();
    QPushButton* screen_shot_button() const { return screen_shot_; }
    QCheckBox* popup_box() const { return popup_; }
    QLineEdit* analog_input_edit() const { return ain_edit_; }

    // The simulated RS485 sensor port: its check box and port list are hidden until offered.
    void OfferRs485();
    // Fills the port list: "COM<n>" for nodes[n - 1], the node as its tooltip. The window fills it
    // from the host's serial ports when it opens.
    void SetRs485Ports(std::vector<std::string> nodes);
    QCheckBox* rs485_box() const { return rs485_box_; }
    QComboBox* rs485_ports() const { return rs485_ports_; }
    const SimRs485Control& rs485() const { return rs485_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void OnStartupPoll();
    void UpdateValueLabels();
    void UpdateRelayFaces();
    void OnAnalogInputChange(const QString& text);
    void OnAnalogInputSpin(bool up);
    void OnSimulateRs485(bool checked);
    // Queued from the bridge thread when the port failed: unchecks the box.
    void OnRs485Failed();

    SimPanel panel_;
    Hooks hooks_;
    int timer_display_ = 0;
    int timer_poll_ = 0;
    int timer_sensors_ = 0;
    // The last press or release the application filter handled: Qt hands a press that a child
    // ignores on to its parent through the filter again.
    struct FilteredEvent {
        int type = 0;
        unsigned long long timestamp = 0;
        QPointF global;
    } last_filtered_;
    bool writing_ain_ = false;

    QLabel* photo_ = nullptr;
    SimTabSheetView* tabs_ = nullptr;
    std::array<QPushButton*, SIM_PANEL_KEYS> keys_{};
    std::array<QLineEdit*, 8> aout_{};
    std::array<QLabel*, 8> relay_off_{};
    std::array<QLabel*, 8> relay_on_{};
    QGroupBox* relay_group_ = nullptr;
    QLineEdit* ain_edit_ = nullptr;
    QPushButton* screen_shot_ = nullptr;
    QCheckBox* popup_ = nullptr;
    QCheckBox* rs485_box_ = nullptr;
    QComboBox* rs485_ports_ = nullptr;
    SimRs485Control rs485_;
};
