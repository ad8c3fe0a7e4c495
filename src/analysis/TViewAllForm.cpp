/*
 * Shows one person's test history: a tab per quantity, a chart of the tests over time and a
 * three-column table of number, date and value. The grid model Grid links table rows to tests, so
 * the selection is carried as tests, through TestsOfRows and RowsOfTests, across tab changes that
 * refill the table. Clicks in the chart select rows, row selections mark tests in the chart, and
 * removing rows replaces the controller's test list. The value column narrows by the scroll bar
 * width when the rows no longer fit.
 */
#include "analysis/TViewAllForm.h"

#include "analysis/CAnalyzeCtrl.h"
#include "analysis/PageTabs.h"
#include "analysis/CChartCursors.h"
#include "analysis/HistoryChartView.h"
#include "analysis/SingleTestCharts.h"
#include "analysis/ViewWidgets.h"
#include "model/DBTools.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using platform::LoadStr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Used both as the table row height and to count how many rows fit in AdjustValueColumnWidth.
constexpr int kRowHeight = 19;

// The widths of 29, 128 and 72 pixels the columns were laid out for, grown
// where this system's font needs more for a date with its time or a value.
int DateWidth(const QFontMetrics& fm) { return std::max(128, fm.horizontalAdvance("88.88.8888 88:88:88") + 10); }
// As with DateWidth, 72 pixels is the minimum and the sample value text can widen it.
int ValueWidth(const QFontMetrics& fm) { return std::max(72, fm.horizontalAdvance("8888.8 kg/m²") + 10); }

}  // namespace

TViewAllForm::TViewAllForm(QWidget* owner, CAnalyzeCtrl* controller) : QWidget(owner), Controller(controller) {
    setObjectName("ViewAllForm");
    TestCount = int(Controller->Tests.size());
    // Pages and Header must exist before BuildHeader and BuildPages, which read them.
    Pages = HistoryPages(Controller->Tests);
    Header = MakeHistoryHeader(Controller->Person, TestCount);

    BuildHeader();
    BuildPages();
    auto* layout = StackHeaderAndPages(this, HeaderPanel, ViewPC);

    auto* body = new QHBoxLayout;
    auto* chartSide = new QVBoxLayout;
    analysisComboBox = new QComboBox;
    analysisComboBox->setObjectName("analysisComboBox");
    // The combo's items follow kSegmentQuantities, so its index is the segment quantity passed to
    // the grid and chart builders.
    for (const char* item : kSegmentQuantities) analysisComboBox->addItem(QString::fromUtf8(item));
    analysisComboBox->setCurrentIndex(kSegFatPercent);
    analysisComboBox->hide();
    connect(analysisComboBox, &QComboBox::currentIndexChanged, this, [this] { analysisComboBoxChange(); });
    chartSide->addWidget(analysisComboBox, 0, Qt::AlignRight);
    ViewChart = new HistoryChartView;
    ViewChart->setObjectName("ViewChart");
    ViewChart->setMinimumHeight(kReadableChartHeight);
    connect(ViewChart, &HistoryChartView::PointClicked, this, &TViewAllForm::TestsClick);
    chartSide->addWidget(ViewChart, 1);
    body->addLayout(chartSide, 1);
    BuildGrid();
    body->addWidget(StringGrid);
    layout->addLayout(body, 1);

    setWindowTitle(Q(Header.Caption));
    resize(871, 481);
    {
        // The blocker stops the index change from filling the view twice; ViewPCChange below fills
        // it once, explicitly.
        const QSignalBlocker quiet(ViewPC);
        ViewPC->setCurrentIndex(kHistFatPercentPage);
    }
    ViewPCChange();  // the first test selected
    // Runs after the first fill because the width depends on the row count.
    AdjustValueColumnWidth();
    CChartCursors::Instance().Attach(ViewChart);
}

void TViewAllForm::BuildHeader() {
    HeaderPanel = new QFrame;
    HeaderPanel->setObjectName("HeaderPanel");
    HeaderPanel->setAutoFillBackground(true);
    HeaderPanel->setFixedHeight(37);
    auto* row = new QHBoxLayout(HeaderPanel);
    row->setContentsMargins(8, 2, 8, 2);
    auto pair = [&](const char* caption, const std::string& text, const char* name) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        auto* value = new QLabel(Q(text));
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(label);
        row->addWidget(value);
        row->addSpacing(24);
        return value;
    };
    PersonTestedLabel = pair("Getestete Person:", Header.PersonTested, "PersonTestedLabel");
    DateBirthLabel = pair("Geburtsdatum:", Header.DateBirth, "DateBirthLabel");
    SexLabel = pair("Geschlecht:", Header.Sex, "SexLabel");
    CountLabel = pair("Anzahl der Tests:", Header.Count, "CountLabel");
    row->addStretch(1);
}

void TViewAllForm::BuildPages() {
    ViewPC = new PageTabs;
    ViewPC->setObjectName("ViewPC");
    for (int i = 0; i < kHistoryPageCount; ++i) {
        ViewPC->addTab(Q(Pages[i].Caption));
        ViewPC->setTabVisible(i, Pages[i].Visible);
    }
    connect(ViewPC, &PageTabs::currentChanged, this, [this] { ViewPCChange(); });
}

void TViewAllForm::BuildGrid() {
    // Columns have fixed widths, and the table's own width is set to their sum below, so no
    // horizontal scroll bar is needed.
    StringGrid = new QTableWidget(0, 3);
    StringGrid->setObjectName("StringGrid");
    StringGrid->verticalHeader()->hide();
    StringGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const QFontMetrics fm = StringGrid->fontMetrics();
    StringGrid->setColumnWidth(0, std::max(29, fm.horizontalAdvance("888") + 8));
    StringGrid->setColumnWidth(1, DateWidth(fm));
    StringGrid->setColumnWidth(2, ValueWidth(fm));
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Selected rows keep black text on the selection colour.
    StringGrid->setStyleSheet("QTableWidget { selection-color: black; }");
    // Two frame widths plus 2 pixels fit the three columns exactly inside the border.
    StringGrid->setFixedWidth(StringGrid->columnWidth(0) + StringGrid->columnWidth(1) + StringGrid->columnWidth(2) +
                              2 * StringGrid->frameWidth() + 2);
    Remove = new QAction(QString::fromUtf8("Ausgewählter Test entfernen"), StringGrid);
    Remove->setObjectName("Remove");
    StringGrid->addAction(Remove);
    StringGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(Remove, &QAction::triggered, this, [this] { RemoveClick(); });
    // Every selection change marks the chosen tests in the chart; SelectRows and ShowGrid block
    // this while they edit.
    connect(StringGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { StringGridClick(); });
}

HistoryCharts TViewAllForm::Charts() const {
    return HistoryCharts(Controller->Tests, Controller->Person, DBTools::SIPreferredFlag);
}

// Rows are 1-based, and {0, 0} means nothing is selected. Several ranges merge into one span.
// Example: table rows 2..3 and 5 give {3, 6}.
std::pair<int, int> TViewAllForm::Selection() const {
    const QList<QTableWidgetSelectionRange> ranges = StringGrid->selectedRanges();
    if (ranges.isEmpty()) return {0, 0};
    int top = ranges.front().topRow(), bottom = ranges.front().bottomRow();
    for (const QTableWidgetSelectionRange& r : ranges) {
        top = std::min(top, r.topRow());
        bottom = std::max(bottom, r.bottomRow());
    }
    return {top + 1, bottom + 1};
}

// Takes 1-based rows, and a top of 0 only clears the selection. The current index is moved with
// NoUpdate so that it does not change the selection, and the chart is marked once after the
// signals are unblocked.
void TViewAllForm::SelectRows(int top, int bottom) {
    {
        const QSignalBlocker quiet(StringGrid->selectionModel());
        StringGrid->clearSelection();
        if (top > 0 && bottom >= top)
            StringGrid->setRangeSelected(QTableWidgetSelectionRange(top - 1, 0, bottom - 1, 2), true);
        if (top > 0)
            StringGrid->selectionModel()->setCurrentIndex(StringGrid->model()->index(top - 1, 0),
                                                          QItemSelectionModel::NoUpdate);
    }
    MarkSelectedTests();
}

void TViewAllForm::MarkSelectedTests() {
    const auto [top, bottom] = Selection();
    const auto [first, last] = TestsOfRows(Grid, top, bottom);
    ViewChart->MarkTests(first, last);
}

// Every cell is written on each fill, so no row keeps an earlier tab's text.
void TViewAllForm::ShowGrid() {
    const QSignalBlocker quiet(StringGrid->selectionModel());
    // Grid[0] holds the headers, so Grid row r goes to table row r - 1.
    StringGrid->setRowCount(int(Grid.size()) - 1);
    StringGrid->setHorizontalHeaderLabels({Q(Grid[0].Number), Q(Grid[0].Date), Q(Grid[0].Value)});
    for (int r = 1; r < int(Grid.size()); ++r) {
        const HistoryGridRow& row = Grid[r];
        const std::string* cells[] = {&row.Number, &row.Date, &row.Value};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(Q(*cells[c]));
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(Qt::black);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StringGrid->setItem(r - 1, c, item);
        }
    }
}

void TViewAllForm::FillGridAndSeries() {
    const int page = ViewPC->currentIndex();
    // The combo index only matters on the segmental tab, but it is passed for every page.
    Grid = FillHistoryGrid(Controller->Tests, page, analysisComboBox->currentIndex(), DBTools::SIPreferredFlag);
    ShowGrid();
    ViewChart->Show(Charts().ForPage(page, analysisComboBox->currentIndex()));
}

void TViewAllForm::ViewPCChange() {
    // The selected tests are read before the refill, since the same tests sit in other rows on
    // another tab.
    const auto [top, bottom] = Selection();
    const auto [first, last] = TestsOfRows(Grid, top, bottom);
    analysisComboBox->setVisible(ViewPC->currentIndex() == kHistSegmentalPage);
    FillGridAndSeries();
    // Maps the remembered tests back to this tab's rows, and a first row of 0 means none of them
    // is shown.
    auto rows = RowsOfTests(Grid, first, last);
    // None of the selected tests is on this tab: its first test is.
    if (rows.first == 0 && Grid.size() > 1 && Grid[1].Test >= 0) rows = {1, 1};
    SelectRows(rows.first, rows.second);
}

void TViewAllForm::analysisComboBoxChange() {
    // On other tabs the combo is hidden and its index does not affect the view.
    if (ViewPC->currentIndex() == kHistSegmentalPage) ViewPCChange();
}

void TViewAllForm::StringGridClick() { MarkSelectedTests(); }

void TViewAllForm::TestsClick(int index, bool shift) {
    const std::vector<HistoryPoint>& points = ViewChart->Shown().Points;
    if (index < 0 || index >= int(points.size())) return;
    // The point's test is mapped to its row; a row of 0 means that test has no row on this tab.
    const int row = RowsOfTests(Grid, points[index].Test, points[index].Test).first;
    if (row == 0) return;
    auto [top, bottom] = Selection();
    // Shift extends an existing selection to cover the clicked row, and without shift or a
    // selection only that row is selected.
    if (shift && top > 0)
        SelectRows(std::min(top, row), std::max(bottom, row));
    else
        SelectRows(row, row);
    const int shownTop = Selection().first;
    const QRect view = StringGrid->viewport()->rect();
    // Scrolls only when the top selected row's cell is not fully inside the viewport.
    const QRect cell = StringGrid->visualRect(StringGrid->model()->index(shownTop - 1, 0));
    if (!view.contains(cell))
        StringGrid->scrollTo(StringGrid->model()->index(shownTop - 1, 0), QAbstractItemView::PositionAtTop);
}

// Removing every test closes the view after a warning; the tests stay stored.
void TViewAllForm::RemoveClick() {
    const auto [top, bottom] = Selection();
    if (top == 0) return;
    std::vector<CKyrCompleteVavovuTest*> left = TestsLeftAfterRemoval(Controller->Tests, Grid, top, bottom);
    // Selected rows that map to no test leave the list unchanged, and nothing else happens.
    if (left.size() == Controller->Tests.size()) return;  // the rows show no test
    if (left.empty()) {
        // The controller is held busy while the warning is open, and Cancel keeps every test.
        const CKyrDockableCtrl::Busy busy(*Controller);
        const platform::MbResult answer =
            platform::MessageBox(LoadStr(7158) + " " + LoadStr(7159), LoadStr(7160), platform::MbButtons::OkCancel,
                                 platform::MbIcon::Warning);
        if (answer != platform::MbResult::Ok) return;
        // After Ok the view closes, but the empty list is still passed to the controller below.
        close();
    }
    Controller->SetTests(left);
    TestCount = int(Controller->Tests.size());
    // With no tests left the grid and chart are not refilled.
    if (TestCount > 0) FillGridAndSeries();
    // The removed rows no longer exist, so the selection is cleared and the chart marks no test.
    SelectRows(0, 0);
    AdjustValueColumnWidth();
}

void TViewAllForm::AdjustValueColumnWidth() {
    // Example: a 190-pixel viewport holds 10 rows; with 11 rows the scroll bar appears and the
    // value column gives up its width, so the fixed table width still fits.
    const int visible = StringGrid->viewport()->height() / kRowHeight;
    const int full = ValueWidth(StringGrid->fontMetrics());
    const int bar = StringGrid->verticalScrollBar()->sizeHint().width();
    StringGrid->setColumnWidth(2, StringGrid->rowCount() <= visible ? full : full - bar);
}

void TViewAllForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The viewport height, and with it the number of rows that fit, changes with the view's size.
    AdjustValueColumnWidth();
}
