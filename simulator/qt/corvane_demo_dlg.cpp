/*
 * Builds and drives the front panel window. The constructor lays out fixed-position Qt controls
 * over the panel art and starts only the start-up poll timer. Once the poll reports the firmware
 * started or running, the probes' picture gives way to the sensor tabs, and the display and sensor
 * timers begin. Each tick hands the work to the SimPanel model, which decides what to repaint and
 * which output texts and relay colours to show; the window copies its answers into widgets. Mouse
 * buttons reach the model through the application event filter, and the RS485 check box drives
 * rs485_, whose bridge thread reports failures by queuing a call onto this thread.
 */
#include "corvane_demo_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "sim_pages.h"
#include "sim_sensor_view.h"
#include "sim_tabs.h"

namespace {

// Top-left of the housing picture drawn by paintEvent; the live display is drawn separately at
// SIM_DISPLAY_X/Y.
constexpr int kPictureX = 20;
constexpr int kPictureY = 20;
// Tab control 1056 of the dialog template (dialog units).
const SimWindowRect kTabPlace = SimDluRectToPixels(425, 22, 391, 146);
// The tab view and the probes' picture both take this rectangle, so the picture covers the tabs
// exactly until start-up.
const QRect kTabRect(kTabPlace.x, kTabPlace.y, kTabPlace.width, kTabPlace.height);
// Eight rows are built for relays and analog outputs, matching the header's eight-element arrays;
// only the first kShownRelays and kShownAouts are shown and updated by UpdateRelayFaces and
// UpdateValueLabels.
constexpr int kRelayCount = 8;
constexpr int kAoutCount = 8;
constexpr int kShownRelays = SIM_RELAYS;
constexpr int kShownAouts = SIM_AOUTS;

// Makes a label of fixed height 20 at (x, y) inside parent; the Qt parent owns it, so it is never
// deleted here.
QLabel* Label(const QString& text, QWidget* parent, int x, int y, int width = 60) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 20);
    return label;
}

// Sets only the palette's Window role, which shows only on a widget that fills its background;
// that is why the relay boxes turn on auto-fill before their first colour.
void Colour(QWidget* box, std::uint32_t rgb) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(rgb));
    box->setPalette(palette);
}

}  // namespace

void SimShowErrorBox(const char* caption, const char* text) {
    QMessageBox::critical(nullptr, caption, text);
}

// BuildControls must run before the two updates, which read the widgets it stores. The filter is
// installed on the whole application so presses on child controls reach eventFilter.
CCorvane_DemoDlg::CCorvane_DemoDlg(const FrontPanelFirmware& firmware, Hooks hooks, QWidget* parent)
    : QWidget(parent), panel_(firmware), hooks_(std::move(hooks)) {
    // Registers the panel_art resources; it must run before the first ":/panel/" path is loaded
    // below.
    Q_INIT_RESOURCE(panel_art);
    setWindowTitle("K720");
    setWindowIcon(QIcon(":/panel/icon.png"));
    setFixedSize(SIM_WINDOW_WIDTH, SIM_WINDOW_HEIGHT);
    BuildControls();
    UpdateValueLabels();
    UpdateRelayFaces();
    qApp->installEventFilter(this);
    // The id is kept so timerEvent can route its ticks and OnStartupPoll can stop it.
    timer_poll_ = startTimer(static_cast<int>(SIM_STARTUP_POLL_MS));
}

CCorvane_DemoDlg::~CCorvane_DemoDlg() {
    qApp->removeEventFilter(this);
    // The bridge thread may queue calls to this window: it ends first.
    rs485_.Uncheck();
}

void CCorvane_DemoDlg::BuildControls() {
    // Sensor tabs, covered by the probes' picture until the firmware has started.
    tabs_ = new SimTabSheetView(this);
    tabs_->setGeometry(kTabRect);
    photo_ = new QLabel(this);
    photo_->setGeometry(kTabRect);
    photo_->setPixmap(QPixmap(":/panel/probes.png"));
    // Raised above the tabs so they stay hidden until OnStartupPoll hides the picture.
    photo_->raise();

    // Each key is a flat, unfocusable button with three icon states; key 0, for example, loads
    // key1.png, key1D.png (disabled) and key1U.png (active). No click signal is connected: presses
    // reach the model through eventFilter.
    for (int key = 0; key < SIM_PANEL_KEYS; ++key) {
        const SimRect rect = SimKeyRect(key);
        auto* button = new QPushButton(this);
        button->setGeometry(rect.x, rect.y, rect.width, rect.height);
        QIcon face;
        const QString base = QString(":/panel/key%1").arg(key + 1);
        face.addPixmap(QPixmap(base + ".png"), QIcon::Normal);
        face.addPixmap(QPixmap(base + "D.png"), QIcon::Disabled);
        face.addPixmap(QPixmap(base + "U.png"), QIcon::Active);
        button->setIcon(face);
        button->setIconSize(QSize(rect.width, rect.height));
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        keys_[static_cast<std::size_t>(key)] = button;
    }

    // Digital inputs: 1 and 2 shown, 3-6 kept hidden.
    auto* din = new QGroupBox("Digital Input", this);
    din->setGeometry(637, 290, 180, 110);
    for (int input = 1; input <= SIM_DIGITAL_INPUTS; ++input) {
        // Rows are 40 px apart: input 1 at y 25, input 2 at y 65; inputs above 2 are still built,
        // each with its handler, but hidden.
        const int y = 25 + 40 * (input - 1);
        QLabel* label = Label(QString("DIn %1").arg(input), din, 10, y, 40);
        auto* group = new QButtonGroup(din);
        auto* low = new QRadioButton("Low", din);
        auto* high = new QRadioButton("High", din);
        low->setGeometry(55, y, 55, 20);
        high->setGeometry(115, y, 60, 20);
        low->setChecked(true);
        group->addButton(low, 0);
        group->addButton(high, 1);
        // idClicked passes the id given in addButton, so Low sends level 0 and High sends level 1.
        connect(group, &QButtonGroup::idClicked, this, [this, input](int level) {
            panel_.SetDigitalInput(input, static_cast<std::uint8_t>(level));
        });
        const bool shown = input <= 2;
        label->setVisible(shown);
        low->setVisible(shown);
        high->setVisible(shown);
    }

    auto* ain = new QGroupBox("Analog Input", this);
    ain->setGeometry(637, 410, 180, 70);
    Label("AIn1", ain, 10, 30, 35);
    // The text is set before the textChanged connection below, so "0.00" is not sent to the model.
    ain_edit_ = new QLineEdit("0.00", ain);
    ain_edit_->setGeometry(50, 30, 70, 22);
    auto* up = new QToolButton(ain);
    up->setArrowType(Qt::UpArrow);
    up->setGeometry(122, 28, 18, 13);
    auto* down = new QToolButton(ain);
    down->setArrowType(Qt::DownArrow);
    down->setGeometry(122, 41, 18, 13);
    Label("mA", ain, 145, 30, 30);
    connect(ain_edit_, &QLineEdit::textChanged, this, &CCorvane_DemoDlg::OnAnalogInputChange);
    connect(up, &QToolButton::clicked, this, [this] { OnAnalogInputSpin(true); });
    connect(down, &QToolButton::clicked, this, [this] { OnAnalogInputSpin(false); });

    // The stick switches start unchecked (no stick plugged in) and the firmware's flags follow
    // the boxes from the start; the headless firmware, without the window, keeps its stick.
    auto* usb = new QGroupBox("USB Stick", this);
    usb->setGeometry(637, 490, 180, 110);
    const struct {
        const char* text;
        SimUsbSwitch which;
        bool on;
    } switches[] = {{"Connect", SimUsbSwitch::kConnect, false},
                    {"Full", SimUsbSwitch::kFull, false},
                    {"Damage", SimUsbSwitch::kDamage, false}};
    int y = 25;
    for (const auto& entry : switches) {
        auto* box = new QCheckBox(entry.text, usb);
        box->setGeometry(10, y, 150, 22);
        box->setChecked(entry.on);
        // Copied out of the loop's element so the lambda captures the value and not a reference
        // into the local table.
        const SimUsbSwitch which = entry.which;
        panel_.SetUsbSwitch(which, entry.on);
        connect(box, &QCheckBox::toggled, this,
                [this, which](bool on) { panel_.SetUsbSwitch(which, on); });
        // Rows 27 px apart: Connect at y 25, Full at 52, Damage at 79.
        y += 27;
    }

    relay_group_ = new QGroupBox("Relay", this);
    relay_group_->setGeometry(830, 290, 200, 175);
    Label("Off", relay_group_, 85, 18, 30);
    Label("On", relay_group_, 140, 18, 30);
    for (int relay = 0; relay < kRelayCount; ++relay) {
        // Rows 32 px apart under the Off/On headings at y 18: Relay1 at y 40, Relay2 at 72.
        const int row_y = 40 + 32 * relay;
        QLabel* name = Label(QString("Relay%1").arg(relay + 1), relay_group_, 10, row_y, 60);
        auto* off = new QLabel(relay_group_);
        auto* on = new QLabel(relay_group_);
        // Both boxes are framed and filled white with auto-fill on, so later Colour calls in
        // UpdateRelayFaces show.
        for (QLabel* box : {off, on}) {
            box->setFrameStyle(QFrame::Box | QFrame::Plain);
            box->setAutoFillBackground(true);
            Colour(box, SIM_RELAY_WHITE);
        }
        off->setGeometry(80, row_y, 40, 20);
        on->setGeometry(135, row_y, 40, 20);
        const bool shown = relay < kShownRelays;
        name->setVisible(shown);
        off->setVisible(shown);
        on->setVisible(shown);
        relay_off_[static_cast<std::size_t>(relay)] = off;
        relay_on_[static_cast<std::size_t>(relay)] = on;
    }

    auto* aout = new QGroupBox("Analog Output", this);
    aout->setGeometry(830, 475, 200, 160);
    for (int output = 0; output < kAoutCount; ++output) {
        const int row_y = 25 + 32 * output;
        QLabel* name = Label(QString("AOut%1").arg(output + 1), aout, 10, row_y, 50);
        auto* edit = new QLineEdit("N/A", aout);
        // Read-only: only UpdateValueLabels writes these, with the model's texts.
        edit->setReadOnly(true);
        edit->setGeometry(65, row_y, 80, 22);
        QLabel* unit = Label("mA", aout, 150, row_y, 30);
        const bool shown = output < kShownAouts;
        name->setVisible(shown);
        edit->setVisible(shown);
        unit->setVisible(shown);
        aout_[static_cast<std::size_t>(output)] = edit;
    }

    screen_shot_ = new QPushButton("Screen Shot", this);
    screen_shot_->setGeometry(1050, 300, 120, 30);
    screen_shot_->setAutoDefault(false);
    connect(screen_shot_, &QPushButton::clicked, this, &CCorvane_DemoDlg::OnScreenShot);
    popup_ = new QCheckBox("Popup", this);
    popup_->setGeometry(1050, 340, 120, 22);

    // The simulated RS485 sensor port, hidden unless offered.
    rs485_box_ = new QCheckBox("Simulate RS485 Sensor", this);
    rs485_box_->setGeometry(1050, 390, 180, 22);
    rs485_ports_ = new QComboBox(this);
    rs485_ports_->setGeometry(1050, 418, 120, 24);
    rs485_box_->hide();
    rs485_ports_->hide();
    // The list is filled from the host's ports before the toggle handler is connected; the box and
    // list stay hidden until OfferRs485.
    SetRs485Ports(SimRs485ListPorts());
    connect(rs485_box_, &QCheckBox::toggled, this, &CCorvane_DemoDlg::OnSimulateRs485);
}

void CCorvane_DemoDlg::OfferRs485() {
    rs485_box_->show();
    rs485_ports_->show();
}

// List item i shows SimRs485PortText(i), with nodes[i] as its tooltip; the same vector is then
// moved into rs485_, so list index and rs485_'s port index agree.
void CCorvane_DemoDlg::SetRs485Ports(std::vector<std::string> nodes) {
    rs485_ports_->clear();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        rs485_ports_->addItem(QString::fromStdString(SimRs485PortText(i)));
        rs485_ports_->setItemData(static_cast<int>(i), QString::fromStdString(nodes[i]),
                                  Qt::ToolTipRole);
    }
    rs485_.SetPorts(std::move(nodes));
}

// Unchecking stops the port and frees the list. Checking tries to open the port named by the
// list's current text; the failure callback runs on the bridge thread, so it only queues
// OnRs485Failed onto this thread.
void CCorvane_DemoDlg::OnSimulateRs485(bool checked) {
    if (!checked) {
        rs485_.Uncheck();
        rs485_ports_->setEnabled(true);
        return;
    }
    const SimRs485CheckResult result =
        rs485_.Check(rs485_ports_->currentText().toStdString(), [this] {
            QMetaObject::invokeMethod(this, &CCorvane_DemoDlg::OnRs485Failed, Qt::QueuedConnection);
        });
    if (result == SimRs485CheckResult::kOpened) {
        // The list is locked while the port is open, so the port cannot change under the bridge.
        rs485_ports_->setEnabled(false);
        return;
    }
    SimShowMessage(SIM_CAPTION_RS485, SimRs485MessageOf(result));
    // Blocks toggled so unchecking does not run this handler again with false and call Uncheck on
    // a port that never opened.
    const QSignalBlocker blocker(rs485_box_);
    rs485_box_->setChecked(false);
}

void CCorvane_DemoDlg::OnRs485Failed() {
    // A failure of an earlier opening that the user has closed already changes nothing.
    if (rs485_.bridge().HasFailed() && rs485_box_->isChecked()) {
        rs485_box_->setChecked(false);  // closes the port through the box's handler
    }
}

void CCorvane_DemoDlg::OnStartupPoll() {
    // A poll that shows an error box waits in the box's own event loop; the toolkit does not
    // deliver this timer again while its event is being handled.
    const SimPollResult result = hooks_.poll ? hooks_.poll() : SimStartupPoll();
    // kWaiting keeps the timer for the next tick; kExit stops it and passes SimPollExitCode to the
    // exit hook; started and running both go on to the one-time switch below.
    switch (result) {
        case SimPollResult::kWaiting:
            return;
        case SimPollResult::kExit:
            killTimer(timer_poll_);
            timer_poll_ = 0;
            if (hooks_.exit) {
                hooks_.exit(SimPollExitCode());
            }
            return;
        case SimPollResult::kStarted:
        case SimPollResult::kRunning:
            break;
    }
    // The order matters: the timer stops so this runs once; the tabs are built before the hook
    // that starts their channel controls; the sensor timer starts last, so sensor_tick never runs
    // before the pages exist.
    killTimer(timer_poll_);
    timer_poll_ = 0;
    panel_.SetStarted();
    photo_->hide();
    tabs_->Build(SimPlanFirmwarePages());
    if (hooks_.create_channel_controls) {
        hooks_.create_channel_controls(*this);
    }
    timer_display_ = startTimer(SIM_TIMER_DISPLAY_MS);
    timer_sensors_ = startTimer(SIM_TIMER_SENSORS_MS);
}

// A tick whose id matches no timer does no work here, but every tick tells the model whether any
// application window is active.
void CCorvane_DemoDlg::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == timer_display_) {
        OnDisplayTimer();
    } else if (id == timer_poll_) {
        OnStartupPoll();
    } else if (id == timer_sensors_) {
        if (hooks_.sensor_tick) {
            hooks_.sensor_tick();
        }
        tabs_->RefreshColours();
    }
    panel_.NoteTimer(QApplication::activeWindow() != nullptr);
}

void CCorvane_DemoDlg::OnDisplayTimer() {
    const SimRepaintRule::Decision decision = panel_.Tick(QApplication::activeWindow() != nullptr);
    // Only the rows the model painted: what the window shows elsewhere is what it shows already
    // (an exposed part is repainted by the toolkit on its own).
    const SimRowSpan rows = panel_.PaintedRows();
    // Example: with rows.first 10 and rows.count 4, only the strip from SIM_DISPLAY_Y + 10 to +
    // 13, across the display's width, is repainted at once through paintEvent.
    if (decision.paint && rows.count > 0) {
        repaint(SIM_DISPLAY_X, SIM_DISPLAY_Y + rows.first, SIM_DISPLAY_WIDTH, rows.count);
    }
    UpdateValueLabels();
    // Output texts are checked every tick, but the relay boxes are recoloured only when the model
    // reports a change.
    if (decision.relays_changed) {
        UpdateRelayFaces();
    }
}

void CCorvane_DemoDlg::UpdateValueLabels() {
    const auto texts = panel_.OutputTexts();
    for (int output = 0; output < kShownAouts; ++output) {
        QLineEdit* edit = aout_[static_cast<std::size_t>(output)];
        const QString text = QString::fromStdString(texts[static_cast<std::size_t>(output)]);
        // Writing only changed texts avoids a textChanged signal and a repaint of every edit each
        // 50 ms tick.
        if (edit->text() != text) {
            edit->setText(text);
        }
    }
}

void CCorvane_DemoDlg::UpdateRelayFaces() {
    const auto words = panel_.RelayWords();
    for (int relay = 0; relay < kShownRelays; ++relay) {
        // SimRelayFacesOf turns the relay's word into a colour and an enabled state for both its
        // Off and On boxes.
        const SimRelayFaces faces = SimRelayFacesOf(words[static_cast<std::size_t>(relay)]);
        QLabel* off = relay_off_[static_cast<std::size_t>(relay)];
        QLabel* on = relay_on_[static_cast<std::size_t>(relay)];
        Colour(off, faces.off_colour);
        off->setEnabled(faces.off_enabled);
        Colour(on, faces.on_colour);
        on->setEnabled(faces.on_enabled);
    }
}

void CCorvane_DemoDlg::OnAnalogInputChange(const QString& text) {
    // Set only by OnAnalogInputSpin, whose value the model holds already, so the echo of its
    // setText is not sent back.
    if (writing_ain_) {
        return;
    }
    panel_.SetAnalogInputText(text.toStdString());
}

void CCorvane_DemoDlg::OnAnalogInputSpin(bool up) {
    const std::string text = panel_.SpinAnalogInput(ain_edit_->text().toStdString(), up);
    // The model stored the value already; the edit only shows it.
    writing_ain_ = true;
    ain_edit_->setText(QString::fromStdString(text));
    writing_ain_ = false;
}

void CCorvane_DemoDlg::OnScreenShot() {
    const bool popup = popup_->isChecked();
    const SimRect rect = SimScreenShotRect(popup);
    const std::vector<std::uint32_t> pixels = SimCropDisplay(panel_.image(), popup);
    // The image wraps the cropped pixels without copying them, 4 bytes per pixel (a 320-wide crop
    // is 1280 bytes per line); pixels dies when this method returns.
    QImage image(reinterpret_cast<const uchar*>(pixels.data()), rect.width, rect.height,
                 rect.width * 4, QImage::Format_RGB32);
    // The clipboard keeps its own copy.
    QApplication::clipboard()->setImage(image.copy());
}

void CCorvane_DemoDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Loaded on the first paint and kept for the program's life.
    static const QPixmap housing(":/panel/housing.png");
    painter.drawPixmap(kPictureX, kPictureY, housing);
    // The model's display buffer is wrapped without copying, so the image is valid only during
    // this paint.
    const QImage display(reinterpret_cast<const uchar*>(panel_.image()), SIM_DISPLAY_WIDTH,
                         SIM_DISPLAY_HEIGHT, SIM_DISPLAY_WIDTH * 4, QImage::Format_RGB32);
    painter.drawImage(SIM_DISPLAY_X, SIM_DISPLAY_Y, display);
}

// A press on the window's own surface (background, panel picture, display).
void CCorvane_DemoDlg::mousePressEvent(QMouseEvent* event) {
    // The left button goes to the model in window coordinates; the base handler still runs either
    // way.
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        panel_.Press(point.x(), point.y());
    }
    QWidget::mousePressEvent(event);
}

void CCorvane_DemoDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        panel_.Release(point.x(), point.y());
    }
    QWidget::mouseReleaseEvent(event);
}

// Enter and Escape never close the window.
void CCorvane_DemoDlg::keyPressEvent(QKeyEvent* event) {
    // SimSwallowDialogKey decides which keys stop here; the others keep QWidget's handling.
    if (!SimSwallowDialogKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

void CCorvane_DemoDlg::closeEvent(QCloseEvent* event) {
    // The hook runs first; the event is accepted only if it returns, and the window then closes.
    if (hooks_.close) {
        hooks_.close();
    }
    event->accept();
}

// Every left-button press or release in the window, before its control sees it: the keys.
bool CCorvane_DemoDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only left-button presses and releases on this window or its descendants go to the model.
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) ||
        !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != this && !isAncestorOf(widget)) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    const FilteredEvent seen{static_cast<int>(type), mouse->timestamp(), mouse->globalPosition()};
    // The same type, timestamp and global position mean Qt is delivering an ignored press again to
    // a parent, so the model sees each press once.
    if (seen.type == last_filtered_.type && seen.timestamp == last_filtered_.timestamp &&
        seen.global == last_filtered_.global) {
        return false;
    }
    last_filtered_ = seen;
    // Converted from the child's own coordinates: a click at (5, 5) in the digital input group,
    // placed at (637, 290), reaches the model as (642, 295).
    const QPoint point = widget->mapTo(this, mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress) {
        panel_.FilterPress(point.x(), point.y());
    } else {
        panel_.Release(point.x(), point.y());
    }
    // Always false, so the control under the pointer still receives the event.
    return false;
}
