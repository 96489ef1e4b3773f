// The sensor pages in the window: the tab bar that paints each tab's band green when the page's
// kind is its channel's interface selector, the page shells of the analog (133) and digital
// (129) templates, and the raw-value editor cells (edit box, label, two-arrow spin) at the
// places the core gives. What the cells hold lives in the core (sim_editors.h): typing writes
// it there, and the core's writes come back through its listener.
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
#include "sim_pages.h"
#include "sim_picker.h"
#include "sim_tabs.h"

// The one font of every editor cell: DejaVu Sans, 12 pixels, normal weight.
const QFont& SimEditorFont();

// An editor's edit box: it takes typed text only while the text fits its width, and hands every
// typed change to the core.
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

// One sensor page: its template's controls and its editor cells.
class SimSensorPage : public QWidget {
    Q_OBJECT

  public:
    SimSensorPage(const SimPagePlanEntry& entry, QWidget* parent);

    int page_number() const { return page_number_; }
    std::uint8_t kind() const { return kind_; }
    // The "Sensor Series" list (1051); its model list on a digital page.
    QComboBox* series() const { return series_; }
    CColorPickerCB& picker() { return picker_; }
    // Loads the list's items and selection from the picker (digital pages).
    void ShowPickerList();
    // The cell window of kind and slot; null when none.
    QWidget* Cell(std::uint8_t kind, int slot) const;
    // The core's change to one of this page's cells.
    void OnEditorEvent(const SimEditorEvent& event);

  private:
    void BuildTemplate();

    int page_number_;
    std::uint8_t kind_;
    QComboBox* series_ = nullptr;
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

    const CTabSheet& sheet() const { return sheet_; }
    const SimSelectorCache& selectors() const { return selectors_; }
    SimTabBar* bar() const { return bar_; }
    // The page of page number; null when none.
    SimSensorPage* Page(int page_number) const;

  private:
    void OnCurrentChanged(int index);

    CTabSheet sheet_;
    SimSelectorCache selectors_;
    SimTabBar* bar_ = nullptr;
    std::vector<SimSensorPage*> pages_;  // by tab index
};
