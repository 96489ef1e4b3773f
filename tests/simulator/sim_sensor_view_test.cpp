// The sensor pages in the window, off screen and without the firmware running: the planned pages
// of the one-channel board, editor cells at the core's places, spin and typing through the core,
// the page shown following the selected tab, and the tab band following the selector.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QtTest/QTest>
#include <string>

#include "app_topology.h"
#include "sim_editors.h"
#include "sim_pages.h"
#include "sim_sensor_view.h"

// The font library keeps a cache it never frees; the leak check looks at our code, not at it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// One application for the process, off screen; it lives until the process ends.
void UseApplication() {
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "sim_sensor_view_test";
        static char* argv[] = {name, nullptr};
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
}

QRect WindowRect(int page, std::uint8_t kind, int slot) {
    const SimWindowRect rect = SimEditorWindowRect(kind, SimEditorCell(page, kind, slot)->rect);
    return {rect.x, rect.y, rect.width, rect.height};
}

void SetSelector(std::uint8_t mode) {
    ChannelConfig config{.label = "Ch1",
                         .sensor_type_analog = 0,
                         .sensor_type_digital = 0,
                         .sensor_mode = mode,
                         .option = 0};
    ASSERT_EQ(APP_CHANNEL_SetConfig(0, config), 1);
}

// The colour in the band of tab index, left of its caption.
QColor BandColour(SimTabBar* bar, int index) {
    const QImage image = bar->grab().toImage();
    const QRect tab = bar->tabRect(index);
    return image.pixelColor(tab.left() + 4, tab.top() + SIM_TAB_BAND_TOP + 2);
}

TEST(SimSensorView, PagesShowAndDriveTheCoresEditors) {
    UseApplication();

    ASSERT_EQ(APP_CHANNEL_SetBoardType(BOARD_TYPE_SENSOR, 0), 1);
    ASSERT_EQ(APP_CHANNEL_SetupBoard(), 1);
    SetSelector(0);
    SimResetEditorsForTest();

    QWidget window;
    window.resize(700, 300);
    SimTabSheetView view(&window);
    const SimWindowRect place = SimDluRectToPixels(0, 0, 391, 146);
    view.setGeometry(0, 0, place.width, place.height);
    view.Build(SimPlanFirmwarePages());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Two pages: "Ch1 Analog" (page 0, shown) and "Ch1 QDX" (page 1).
    SimTabBar* bar = view.bar();
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(0), "Ch1 Analog");
    EXPECT_EQ(bar->tabText(1), "Ch1 QDX");
    ASSERT_NE(view.Page(0), nullptr);
    ASSERT_NE(view.Page(1), nullptr);
    EXPECT_TRUE(view.Page(0)->isVisible());
    EXPECT_FALSE(view.Page(1)->isVisible());
    EXPECT_NE(view.Page(1)->findChild<QComboBox*>("1051"), nullptr);

    // The keyboard moves the selection, and the page shown moves with it; so does the mouse.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(bar->currentIndex(), 1);
    EXPECT_EQ(view.sheet().visible(), 1);
    EXPECT_TRUE(view.Page(1)->isVisible());
    EXPECT_FALSE(view.Page(0)->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(view.sheet().visible(), 0);
    EXPECT_TRUE(view.Page(0)->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    ASSERT_TRUE(view.Page(1)->isVisible());

    // Page 1 as type 0 "zOZOR97": seven editors, each cell at the core's place.
    ASSERT_TRUE(SimBuildEditors(0, "zOZOR97", 1));
    SimSensorPage* page = view.Page(1);
    for (int slot = 1; slot <= 7; ++slot) {
        SCOPED_TRACE(slot);
        for (const std::uint8_t kind : {EDITOR_KIND_EDIT, EDITOR_KIND_LABEL, EDITOR_KIND_SPIN}) {
            QWidget* cell = page->Cell(kind, slot);
            ASSERT_NE(cell, nullptr) << int{kind};
            EXPECT_EQ(cell->geometry(), WindowRect(1, kind, slot)) << int{kind};
            EXPECT_TRUE(cell->isVisible()) << int{kind};
            EXPECT_EQ(cell->font().pixelSize(), 12);
        }
        EXPECT_EQ(qobject_cast<QLabel*>(page->Cell(EDITOR_KIND_LABEL, slot))->text().toStdString(),
                  SimEditorCell(1, EDITOR_KIND_LABEL, slot)->name);
    }
    EXPECT_EQ(page->Cell(EDITOR_KIND_EDIT, 8), nullptr);
    EXPECT_EQ(page->Cell(EDITOR_KIND_EDIT, 4)->geometry(), QRect(188, 88, 74, 19));

    // A click on editor 1's up arrow writes "0.01" into the core, and the edit box shows it.
    auto* edit1 = qobject_cast<QLineEdit*>(page->Cell(EDITOR_KIND_EDIT, 1));
    auto* up = page->Cell(EDITOR_KIND_SPIN, 1)->findChild<QToolButton*>("up");
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(SimGetEditorText(1, 1), "0.01");
    EXPECT_EQ(edit1->text(), "0.01");
    auto* down = page->Cell(EDITOR_KIND_SPIN, 1)->findChild<QToolButton*>("down");
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(SimGetEditorText(1, 1), "-0.01");

    // Typed text reaches the core; a core write reaches the box.
    auto* edit2 = qobject_cast<QLineEdit*>(page->Cell(EDITOR_KIND_EDIT, 2));
    QTest::keyClicks(edit2, "1.5K");
    EXPECT_EQ(SimGetEditorText(1, 2), "1.5K");
    ASSERT_TRUE(SimSetEditorText(1, 2, "25.00"));
    EXPECT_EQ(edit2->text(), "25.00");

    // The box takes only what fits its width.
    auto* edit3 = qobject_cast<QLineEdit*>(page->Cell(EDITOR_KIND_EDIT, 3));
    QTest::keyClicks(edit3, QString(40, '8'));
    const std::string kept = SimGetEditorText(1, 3);
    EXPECT_GT(kept.size(), 3u);
    EXPECT_LT(kept.size(), 40u);
    EXPECT_EQ(edit3->text().toStdString(), kept);
    EXPECT_LE(edit3->fontMetrics().horizontalAdvance(edit3->text()),
              static_cast<SimEditBox*>(edit3)->TextRoom());

    // Clearing removes the cells.
    ASSERT_EQ(SimClearEditors(1), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->Cell(EDITOR_KIND_EDIT, 1), nullptr);
    EXPECT_TRUE(page->findChildren<SimEditBox*>().isEmpty());

    // Selector 0 (analog): the analog tab's band is green. The firmware selects digital: the
    // next tick swaps the colours.
    const QColor green = QColor::fromRgb(SIM_TAB_GREEN);
    EXPECT_EQ(BandColour(bar, 0), green);
    EXPECT_NE(BandColour(bar, 1), green);
    SetSelector(1);
    EXPECT_TRUE(view.RefreshColours());
    EXPECT_NE(BandColour(bar, 0), green);
    EXPECT_EQ(BandColour(bar, 1), green);
    EXPECT_FALSE(view.RefreshColours());
}

TEST(SimSensorView, PickerDrawsGreyItemsYetKeepsThemSelectable) {
    UseApplication();
    SimPagePlanEntry entry;
    entry.exists = true;
    entry.kind = SIM_PAGE_KIND_DIGITAL;
    entry.page_number = 1;
    SimSensorPage page(entry, nullptr);
    page.picker().AddString("Disconnect");
    page.picker().AddString("KWV");
    page.picker().SetState("Disconnect", 1);
    page.picker().SetCurSel(0);
    page.ShowPickerList();
    QComboBox* series = page.series();
    ASSERT_EQ(series->count(), 2);
    EXPECT_EQ(series->currentText(), "Disconnect");
    // The grey item is an ordinary, selectable item of the list.
    EXPECT_TRUE(series->model()->flags(series->model()->index(1, 0)) & Qt::ItemIsEnabled);
    series->setCurrentIndex(1);
    EXPECT_EQ(series->currentText(), "KWV");

    // Each row drawn by the list's delegate, without antialiasing: its text colours and fill.
    const auto draw = [&](int row, bool selected) {
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        QFont font = SimEditorFont();
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 20);
        option.palette = series->palette();
        option.state =
            QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        series->itemDelegate()->paint(&painter, option, series->model()->index(row, 0));
        return image;
    };
    const auto has = [](const QImage& image, QColor colour) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    };
    const QColor grey(150, 150, 150);
    const QImage enabled = draw(0, false);
    EXPECT_TRUE(has(enabled, Qt::black));
    EXPECT_FALSE(has(enabled, grey));
    EXPECT_FALSE(has(enabled, Qt::magenta));  // filled with the window colour
    const QImage unknown = draw(1, false);
    EXPECT_TRUE(has(unknown, grey));
    EXPECT_FALSE(has(unknown, Qt::black));
    // A grey selected item is not filled; an enabled one gets the highlight.
    EXPECT_TRUE(has(draw(1, true), Qt::magenta));
    EXPECT_TRUE(has(draw(0, true), series->palette().highlight().color()));

    page.picker().EnableAllItems(1);
    EXPECT_TRUE(has(draw(1, false), Qt::black));
}

}  // namespace
