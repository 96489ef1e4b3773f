/*
 * Builds the Qt widgets of the sensor tab sheet: a tab bar that paints a green band on the tabs
 * the selector cache marks, one page per planned page built from the kTemplates rows, and the
 * editor cells that each page creates or removes as the core reports them. SimTabSheetView
 * registers one editor listener with the core and passes each event to the page with that page
 * number. Build must run once before StartPages and TickPages. pages_ is kept in tab order, so the
 * sheet's visible index picks the page to show.
 */
#include "sim_sensor_view.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTextOption>
#include <QToolButton>
#include <QValidator>
#include <algorithm>

namespace {

// A pixel size, so the editor text does not grow with the screen's DPI.
constexpr int kEditorFontPixels = 12;
constexpr int kTabHeight = 24;  // leaves a band of 6 pixels below the first 18
// Tab characters in picker items advance to multiples of this many pixels, so their columns line
// up.
constexpr qreal kPickerTabStop = 50;
constexpr std::uint32_t kPickerGrey = SIM_PICKER_GREY;

// The controls of the page templates (positions and sizes in dialog units).
enum class Control : std::uint8_t { kStatic, kGroup, kCombo, kPicker, kMultiEdit };
struct TemplateRow {
    int template_id;  // 0: both templates
    Control control;
    int id;  // 0: none
    const char* text;
    int x, y, width, height;
    bool hidden;
};
// Rows are created in this order, so the combos and edits come after the group boxes that hold
// them and stack above them. A row for one template is skipped on the other.
constexpr TemplateRow kTemplates[] = {
    {0, Control::kStatic, 1058, "Ana Sensor", 25, 60, 39, 8, true},
    {0, Control::kGroup, 0, "Sensor Series", 7, 7, 91, 120, false},
    {0, Control::kGroup, 0, "Sensor Raw Data", 97, 7, 285, 120, false},
    {SIM_TEMPLATE_ANALOG_PAGE, Control::kCombo, 1051, "", 19, 33, 66, 88, false},
    {SIM_TEMPLATE_DIGITAL_PAGE, Control::kPicker, 1051, "", 19, 33, 66, 89, false},
    {0, Control::kCombo, 1053, "", 19, 73, 66, 35, true},
    {SIM_TEMPLATE_DIGITAL_PAGE, Control::kMultiEdit, 1003, "", 9, 50, 43, 72, false},
    {SIM_TEMPLATE_DIGITAL_PAGE, Control::kMultiEdit, 1005, "", 52, 50, 43, 72, false},
};

// Refuses a text wider than its edit box's text room.
class FitsBoxValidator : public QValidator {
  public:
    explicit FitsBoxValidator(SimEditBox* box) : QValidator(box), box_(box) {}
    // Invalid (not Intermediate) makes QLineEdit reject the keystroke or paste outright, so the
    // box never holds text wider than TextRoom, measured in the box's current font.
    State validate(QString& input, int&) const override {
        return box_->fontMetrics().horizontalAdvance(input) <= box_->TextRoom() ? Acceptable
                                                                                : Invalid;
    }

  private:
    SimEditBox* box_;
};

QRect ToQRect(const SimWindowRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// Two stacked arrows: the up arrow is a negative delta, the down arrow a positive one.
QWidget* MakeSpin(std::uint32_t id, QWidget* parent) {
    // A bare container; its arrows get their geometry from PlaceSpinArrows once the container's
    // size is set.
    auto* spin = new QWidget(parent);
    auto* up = new QToolButton(spin);
    auto* down = new QToolButton(spin);
    up->setObjectName("up");
    down->setObjectName("down");
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up, down}) {
        button->setAutoRaise(true);  // hot-tracked
        // A click on an arrow does not take the keyboard focus.
        button->setFocusPolicy(Qt::NoFocus);
    }
    // The id is captured by value; with the spin as context object, both connections end when the
    // spin is deleted.
    QObject::connect(up, &QToolButton::clicked, spin, [id] { SimSpinEditor(id, -1); });
    QObject::connect(down, &QToolButton::clicked, spin, [id] { SimSpinEditor(id, 1); });
    return spin;
}

void PlaceSpinArrows(QWidget* spin) {
    // An odd height gives the extra pixel to the down arrow: a height of 21 gives up 10 and down
    // 11.
    const int half = spin->height() / 2;
    spin->findChild<QToolButton*>("up")->setGeometry(0, 0, spin->width(), half);
    spin->findChild<QToolButton*>("down")->setGeometry(0, half, spin->width(),
                                                       spin->height() - half);
}

}  // namespace

const QFont& SimEditorFont() {
    // Built on the first call and shared by every later caller.
    static const QFont font = [] {
        QFont made("DejaVu Sans");
        made.setPixelSize(kEditorFontPixels);
        made.setWeight(QFont::Normal);
        return made;
    }();
    return font;
}

// ---- Edit box -------------------------------------------------------------------------------

SimEditBox::SimEditBox(int page, int slot, QWidget* parent) : QLineEdit(parent) {
    setFont(SimEditorFont());
    // The validator is parented to the box, which deletes it with itself.
    setValidator(new FitsBoxValidator(this));
    // textEdited fires only for the user's edits, not for setText, so text the core writes back in
    // OnEditorEvent is not sent to the core again.
    connect(this, &QLineEdit::textEdited, this, [page, slot](const QString& text) {
        SimSetEditorText(page, slot, text.toStdString());
    });
}

int SimEditBox::TextRoom() {
    QStyleOptionFrame option;
    // Starts from the style's contents rectangle and subtracts the text margins and 2 pixels on
    // each side: a contents width of 100 with no text margins leaves 96.
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    constexpr int kInnerMargin = 2;  // QLineEdit's own space on each side of the text
    return contents.width() - margins.left() - margins.right() - 2 * kInnerMargin;
}

// ---- Tab bar --------------------------------------------------------------------------------

SimTabBar::SimTabBar(std::function<bool(int)> is_green, QWidget* parent)
    : QTabBar(parent), is_green_(std::move(is_green)) {
    setDrawBase(false);
}

QSize SimTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    // Raises short tabs to kTabHeight so the band below SIM_TAB_BAND_TOP has room; a taller hint
    // from the style is kept.
    size.setHeight(std::max(size.height(), kTabHeight));
    return size;
}

// Replaces QTabBar's painting: for each tab it draws the style's shape, then the band, then the
// label, so the text lies on top of the green.
void SimTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    for (int index = 0; index < count(); ++index) {
        QStyleOptionTab option;
        initStyleOption(&option, index);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        // is_green_ may be empty; then no tab gets a band.
        if (is_green_ && is_green_(index)) {
            QRect band = option.rect;
            band.setTop(option.rect.top() + SIM_TAB_BAND_TOP);
            painter.fillRect(band, QColor::fromRgb(SIM_TAB_GREEN));
        }
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

// ---- Model list ---------------------------------------------------------------------------

SimPickerDelegate::SimPickerDelegate(CColorPickerCB& picker, QObject* parent)
    : QStyledItemDelegate(parent), picker_(picker) {}

void SimPickerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    // The picker chooses the fill, text colour and focus frame for the row and its state; this
    // delegate only maps those choices to palette colours.
    const SimPickerDraw draw = picker_.DrawItem(index.row(), selected, focused);
    const QPalette& palette = option.palette;
    // save and restore keep the pen set below from carrying over to the next item.
    painter->save();
    switch (draw.fill) {
        case SimPickerFill::kHighlight:
            painter->fillRect(option.rect, palette.highlight());
            break;
        case SimPickerFill::kWindow:
            painter->fillRect(option.rect, palette.base());
            break;
        case SimPickerFill::kNone:
            break;
    }
    QColor text;
    switch (draw.text) {
        case SimPickerText::kBlack:
            text = Qt::black;
            break;
        case SimPickerText::kGrey:
            text = QColor::fromRgb(kPickerGrey);
            break;
        case SimPickerText::kInverseWindowText:
            // Inverts each RGB channel of the palette's text colour and masks off the alpha byte,
            // and fromRgb then gives an opaque colour: black 0x000000 becomes white 0xFFFFFF.
            text = QColor::fromRgb(~palette.text().color().rgb() & 0xFFFFFFu);
            break;
    }
    // The focus frame is drawn over the fill and before the text.
    if (draw.focus_rect) {
        QStyleOptionFocusRect focus;
        focus.rect = option.rect;
        focus.palette = palette;
        const QStyle* style =
            option.widget != nullptr ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, option.widget);
    }
    painter->setPen(text);
    QTextOption layout(Qt::AlignLeft | Qt::AlignTop);
    layout.setTabStopDistance(kPickerTabStop);
    painter->drawText(option.rect, index.data(Qt::DisplayRole).toString(), layout);
    painter->restore();
}

// ---- Page ---------------------------------------------------------------------------------

SimSensorPage::SimSensorPage(const SimPagePlanEntry& entry, QWidget* parent,
                             CCDlg_SensorAnalog* analog, CCDlg_SensorQDX* digital)
    : QWidget(parent),
      page_number_(entry.page_number),
      kind_(entry.kind),
      analog_(analog),
      digital_(digital) {
    // BuildTemplate must run first: it creates series_, which the connection and ShowCorePage use.
    BuildTemplate();
    connect(series_, &QComboBox::activated, this, &SimSensorPage::OnSeriesActivated);
    if (analog_ != nullptr) {
        // A change in the core page refreshes this page's list and notes; the listener holds this
        // page's pointer.
        analog_->SetChangeListener([this] { ShowCorePage(); });
    }
    if (digital_ != nullptr) {
        digital_->SetChangeListener([this] { ShowCorePage(); });
    }
    // Shows the core page's state once, before any change arrives.
    ShowCorePage();
}

void SimSensorPage::ShowCorePage() {
    if (analog_ != nullptr) {
        // Blocks the combo's signals so that clearing and refilling it emits no index change.
        const QSignalBlocker quiet(series_);
        series_->clear();
        // An analog page's list holds a single item, the core's current one, shown selected.
        series_->addItem(QString::fromStdString(analog_->item()));
        series_->setCurrentIndex(0);
    }
    if (digital_ != nullptr) {
        ShowPickerList();
        for (QWidget* note : notes_) {
            note->setVisible(!digital_->notes_hidden());
        }
    }
}

void SimSensorPage::OnSeriesActivated(int index) {
    if (analog_ != nullptr) {
        // activated fires only for the user's choice. The analog core page is told only that the
        // series changed; the digital one gets the picked row.
        analog_->OnSensorSeriesChange();
    } else if (digital_ != nullptr) {
        digital_->Choose(index);
    }
}

bool SimSwallowDialogKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // The key is accepted and the caller does not pass it on, so it never reaches a parent
            // that would act on it.
            event->accept();
            return true;
        default:
            return false;
    }
}

void SimSensorPage::keyPressEvent(QKeyEvent* event) {
    // Every other key gets QWidget's default handling.
    if (!SimSwallowDialogKey(event)) {
        QWidget::keyPressEvent(event);
    }
}

void SimSensorPage::BuildTemplate() {
    // Any kind other than digital gets the analog template.
    const int template_id =
        kind_ == SIM_PAGE_KIND_DIGITAL ? SIM_TEMPLATE_DIGITAL_PAGE : SIM_TEMPLATE_ANALOG_PAGE;
    for (const TemplateRow& row : kTemplates) {
        if (row.template_id != 0 && row.template_id != template_id) {
            continue;
        }
        // SimDluRectToPixels turns the row's dialog units into pixels.
        const QRect place = ToQRect(SimDluRectToPixels(row.x, row.y, row.width, row.height));
        QWidget* control = nullptr;
        switch (row.control) {
            case Control::kStatic:
                control = new QLabel(row.text, this);
                break;
            case Control::kGroup:
                control = new QGroupBox(row.text, this);
                break;
            case Control::kCombo:
            case Control::kPicker: {
                // The template's height is the dropped list's; the closed box takes its own.
                auto* combo = new QComboBox(this);
                combo->setGeometry(place.x(), place.y(), place.width(), combo->sizeHint().height());
                if (row.control == Control::kPicker) {
                    combo->setItemDelegate(new SimPickerDelegate(picker(), combo));
                }
                // Both list rows carry id 1051, so series_ is the analog combo or the digital
                // picker, whichever the template has. The hidden 1053 combo is not kept.
                if (row.id == 1051) {
                    series_ = combo;
                }
                control = combo;
                break;
            }
            case Control::kMultiEdit: {
                auto* edit = new QPlainTextEdit(this);
                edit->setReadOnly(true);
                // notes_ keeps the multi-line edits in row order; ShowCorePage shows or hides them
                // together.
                notes_.push_back(edit);
                control = edit;
                break;
            }
        }
        // Combos have their geometry already, with their own closed height.
        if (row.control != Control::kCombo && row.control != Control::kPicker) {
            control->setGeometry(place);
        }
        if (row.id != 0) {
            // Template controls are named by their id in decimal; editor cells use hexadecimal.
            control->setObjectName(QString::number(row.id));
        }
        // Hidden rows are still created and named, only not shown.
        control->setVisible(!row.hidden);
    }
}

void SimSensorPage::ShowPickerList() {
    // The blocker stays in scope across the refill and setCurrentIndex, so neither emits an index
    // change.
    const QSignalBlocker quiet(series_);
    CColorPickerCB& list = picker();
    series_->clear();
    for (int index = 0; index < list.GetCount(); ++index) {
        series_->addItem(QString::fromStdString(list.GetText(index)));
    }
    // GetCurSel is used as the index directly; -1 leaves the list with no current item.
    series_->setCurrentIndex(list.GetCurSel());
}

QWidget* SimSensorPage::Cell(std::uint8_t kind, int slot) const {
    // Cells are keyed by (kind, slot), so one slot can hold an edit, a label and a spin at once.
    const auto found = cells_.find({kind, slot});
    return found == cells_.end() ? nullptr : found->second;
}

void SimSensorPage::OnEditorEvent(const SimEditorEvent& event) {
    const auto key = std::make_pair(event.kind, event.slot);
    switch (event.change) {
        case SimEditorChange::kCreated: {
            const DynCtrlSet* cell = SimEditorCell(page_number_, event.kind, event.slot);
            // The core may have no cell for this page, kind and slot; the event is then dropped.
            if (cell == nullptr) {
                return;
            }
            // The id names the window and, for a spin, is what its arrows pass to SimSpinEditor.
            const std::uint32_t id = SimEditorControlId(event.kind, page_number_, event.slot);
            QWidget* window = nullptr;
            if (event.kind == EDITOR_KIND_EDIT) {
                auto* edit = new SimEditBox(page_number_, event.slot, this);
                edit->setText(QString::fromStdString(cell->text));
                window = edit;
            } else if (event.kind == EDITOR_KIND_LABEL) {
                window = new QLabel(QString::fromStdString(cell->name), this);
            } else {
                // Any kind other than edit or label becomes a spin.
                window = MakeSpin(id, this);
            }
            window->setFont(SimEditorFont());
            window->setObjectName(QString::number(id, 16));
            // SimEditorWindowRect gives the window's place for its kind from the cell's rectangle.
            window->setGeometry(ToQRect(SimEditorWindowRect(event.kind, cell->rect)));
            if (event.kind == EDITOR_KIND_SPIN) {
                // The arrows are placed after setGeometry, since they split the container's final
                // height.
                PlaceSpinArrows(window);
            }
            // A child added to a page that is already shown stays hidden until show is called.
            window->show();
            // A second creation for the same kind and slot replaces the window, and the old one is
            // deleted later rather than at once.
            if (QWidget* old = Cell(event.kind, event.slot)) {
                old->deleteLater();
            }
            cells_[key] = window;
            return;
        }
        case SimEditorChange::kDestroyed: {
            const auto found = cells_.find(key);
            if (found != cells_.end()) {
                // Later: the change may come from inside one of the cell's own signals.
                found->second->hide();
                found->second->deleteLater();
                cells_.erase(found);
            }
            return;
        }
        case SimEditorChange::kText: {
            // Only the slot's edit cell takes text; a missing or non-edit widget makes
            // qobject_cast give null.
            auto* edit = qobject_cast<QLineEdit*>(Cell(EDITOR_KIND_EDIT, event.slot));
            const QString text = QString::fromStdString(SimGetEditorText(page_number_, event.slot));
            // Comparing first keeps an unchanged text from resetting the cursor.
            if (edit != nullptr && edit->text() != text) {
                edit->setText(text);
            }
            return;
        }
    }
}

// ---- Tab sheet ----------------------------------------------------------------------------

SimTabSheetView::SimTabSheetView(QWidget* parent, SimSelectorCache::Reader selector)
    : QWidget(parent), selectors_(std::move(selector)) {
    // The tab control and its pages are windows of their own: a press on them (a label, a page's
    // background) is theirs and never becomes a touch of the panel's surface behind them.
    setAttribute(Qt::WA_NoMousePropagation);
    // The green test reads the sheet and the selector cache each time a tab is painted, so
    // RefreshColours only has to repaint.
    bar_ = new SimTabBar(
        [this](int index) { return sheet_.IsGreen(index, selectors_.selectors()); }, this);
    SimSetEditorListener([this](const SimEditorEvent& event) {
        // Events for page numbers that have no page here are dropped.
        if (SimSensorPage* page = Page(event.page)) {
            page->OnEditorEvent(event);
        }
    });
}

SimTabSheetView::~SimTabSheetView() {
    // Cleared so that the core no longer calls the lambda that holds this view's pointer.
    SimSetEditorListener(nullptr);
}

void SimTabSheetView::Build(const std::vector<SimPagePlanEntry>& plan) {
    // Once pages exist, later calls return here, so Build runs once.
    if (sheet_.count() > 0) {
        return;
    }
    // Order matters: the sheet's pages come first, the core pages are made from them, and the
    // selectors load before any tab is painted.
    SimAddPlannedPages(plan, sheet_);
    core_pages_.Make(sheet_);
    selectors_.Load();
    for (int index = 0; index < sheet_.count(); ++index) {
        const SimTabPage& tab = sheet_.page(index);
        // Each tab finds its plan entry by page number, so the plan's order need not match the
        // tabs' order.
        const auto entry = std::find_if(plan.begin(), plan.end(), [&](const SimPagePlanEntry& e) {
            return e.page_number == tab.page_number;
        });
        // pages_ and the bar's tabs grow in the same loop, so index i in both is the same page.
        pages_.push_back(new SimSensorPage(*entry, this, core_pages_.Analog(tab.page_number),
                                           core_pages_.Digital(tab.page_number)));
        bar_->addTab(QString::fromStdString(tab.caption));
    }
    // The bar spans the view's width at the height its tabs ask for.
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    if (!pages_.empty()) {
        // The first tab's rectangle, moved into view coordinates and given as left, top, right and
        // bottom with right = left + width, lets SimTabPagePlace put the pages below the tab row.
        // Every page takes that same place.
        const QRect item = bar_->tabRect(0).translated(bar_->pos());
        const SimWindowRect place = SimTabPagePlace(
            {0, 0, width(), height()},
            {item.left(), item.top(), item.left() + item.width(), item.top() + item.height()});
        for (std::size_t index = 0; index < pages_.size(); ++index) {
            pages_[index]->setGeometry(ToQRect(place));
            // Only the page at the sheet's visible index is shown.
            pages_[index]->setVisible(static_cast<int>(index) == sheet_.visible());
        }
    }
    // Mouse and keyboard alike: the page shown always follows the selected tab.
    connect(bar_, &QTabBar::currentChanged, this, &SimTabSheetView::OnCurrentChanged);
}

void SimTabSheetView::OnCurrentChanged(int index) {
    // When the sheet refuses the index, the shown page stays as it was.
    if (!sheet_.Select(index)) {
        return;
    }
    for (std::size_t shown = 0; shown < pages_.size(); ++shown) {
        pages_[shown]->setVisible(static_cast<int>(shown) == sheet_.visible());
    }
}

bool SimTabSheetView::RefreshColours() {
    // Repaints only when the cache reports a change.
    if (!selectors_.Refresh()) {
        return false;
    }
    bar_->update();
    return true;
}

void SimTabSheetView::StartPages() {
    core_pages_.SelectAll();
}

void SimTabSheetView::TickPages() {
    core_pages_.Tick(sheet_);
}

SimSensorPage* SimTabSheetView::Page(int page_number) const {
    // Linear search by page number; the first match is returned.
    for (SimSensorPage* page : pages_) {
        if (page->page_number() == page_number) {
            return page;
        }
    }
    return nullptr;
}
