// The sensor pages in the window: the tab bar that paints each tab's band green when the page's
// kind is its channel's interface selector, the page shells of the analog (133) and digital
// (129) templates, and the raw-value editor cells (edit box, label, two-arrow spin) at the
// places the core gives. What the cells hold lives in the core (sim_editors.h): typing writes
// it there, and the core's writes come back through its listener. Each page's "Sensor Series"
// list drives its core page (sim_page_set.h), whose changes come back the same way.
//
// Thread: the GUI thread only.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "sim_editors.h"
#include "sim_page_set.h"
#include "sim_pages.h"
#include "sim_picker.h"
#include "sim_tabs.h"

// The one font of every editor cell: DejaVu Sans, 12 pixels, normal weight.
const QFont& SimEditorFont();

// An editor's edit box: it takes typed text only while the text fits its width, and hands every
// typed change to the core.
class QKeyEvent;

// Enter, Return and Escape would close a dialog or its pages: the window and every sensor page
// take them here. True (event accepted) for those keys; false for every other key.
bool SimSwallowDialogKey(QKeyEvent* event);

class SimEditBox : public QLineEdit {
    Q_OBJECT

  public:
    SimEditBox(int page, int slot, QWidget* parent);
    // The width the text may take (pixels).
    int TextRoom();
};

// The tab bar: style-drawn tabs with the band below their first 18 pixels filled green for
// matching tabs.
class SimTabBar : public QTabBar {
    Q_OBJECT

  public:
    explicit SimTabBar(std::function<bool(int)> is_green, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;

  private:
    std::function<bool(int)> is_green_;
};

// Draws the items of a digital page's model list in the states its CColorPickerCB gives. Grey
// items stay selectable.
class SimPickerDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    SimPickerDelegate(CColorPickerCB& picker, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    CColorPickerCB& picker_;
};

// One sensor page: its template's controls and its editor cells. It is a plain child widget, not
// a dialog: Enter and Escape never close it (it takes both keys itself). With its core page
// (analog or digital) the "Sensor Series" list drives that page and shows what it holds.
class SimSensorPage : public QWidget {
    Q_OBJECT

  public:
    SimSensorPage(const SimPagePlanEntry& entry, QWidget* parent,
                  CCDlg_SensorAnalog* analog = nullptr, CCDlg_SensorQDX* digital = nullptr);

    int page_number() const { return page_number_; }
    std::uint8_t kind() const { return kind_; }
    // The "Sensor Series" list (1051); its model list on a digital page.
    QComboBox* series() const { return series_; }
    // The digital core page's model list; the page's own one without a core page.
    CColorPickerCB& picker() { return digital_ != nullptr ? digital_->list() : picker_; }
    // Loads the list's items and selection from the picker (digital pages).
    void ShowPickerList();
    // Shows what the core page holds now: its list (enabled or not) and the notes 1003 and 1005.
    void ShowCorePage();
    // The cell window of kind and slot; null when none.
    QWidget* Cell(std::uint8_t kind, int slot) const;
    // The core's change to one of this page's cells.
    void OnEditorEvent(const SimEditorEvent& event);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildTemplate();
    // The user picked item index of the list.
    void OnSeriesActivated(int index);

    int page_number_;
    std::uint8_t kind_;
    CCDlg_SensorAnalog* analog_;
    CCDlg_SensorQDX* digital_;
    QComboBox* series_ = nullptr;
    std::vector<QWidget*> notes_;  // edits 1003 and 1005
    CColorPickerCB picker_;
    std::map<std::pair<std::uint8_t, int>, QWidget*> cells_;
};

// The tab control with its pages.
class SimTabSheetView : public QWidget {
    Q_OBJECT

  public:
    // selector: a channel's interface selector (none: the firmware's).
    explicit SimTabSheetView(QWidget* parent = nullptr, SimSelectorCache::Reader selector = {});
    ~SimTabSheetView() override;

    // Makes the plan's pages (once): tabs in page-number order, each page placed below the tab
    // row, the first shown. Loads the selector cache.
    void Build(const std::vector<SimPagePlanEntry>& plan);
    // The 500 ms tick: a changed selector repaints the tabs. True when it did.
    bool RefreshColours();
    // Once after Build: every page's list gets its selection change, so each channel connects
    // its first sensor.
    void StartPages();
    // The 500 ms tick of the pages: the kind follow-up, the pushes and the list enabling.
    void TickPages();
    SimSensorPageSet& core_pages() { return core_pages_; }

    const CTabSheet& sheet() const { return sheet_; }
    const SimSelectorCache& selectors() const { return selectors_; }
    SimTabBar* bar() const { return bar_; }
    // The page of page number; null when none.
    SimSensorPage* Page(int page_number) const;

  private:
    void OnCurrentChanged(int index);

    CTabSheet sheet_;
    SimSensorPageSet core_pages_;
    SimSelectorCache selectors_;
    SimTabBar* bar_ = nullptr;
    std::vector<SimSensorPage*> pages_;  // by tab index
};
