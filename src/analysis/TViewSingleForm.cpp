/*
 * Builds the window for one test from the controller's test. The constructor first derives status,
 * page list, value grid and header with the plain builders, then makes the widgets from them. One
 * stacked area holds the chart, the body picture and the balance panel; ViewPCChange picks which
 * one shows from the active tab and the segmental choices, and the radio buttons route back
 * through it. Every widget ViewPCChange touches must exist before its first call at the end of the
 * constructor.
 */
#include "analysis/TViewSingleForm.h"

#include "analysis/AnalysisChartView.h"
#include "analysis/PageTabs.h"
#include "analysis/BodyPicture.h"
#include "analysis/CAnalyzeCtrl.h"
#include "analysis/CChartCursors.h"
#include "analysis/StatusImageList.h"
#include "analysis/ViewText.h"
#include "analysis/ViewWidgets.h"
#include "browser/QtText.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TViewSingleForm::TViewSingleForm(QWidget* owner, CAnalyzeCtrl* ctrl) : QWidget(owner), Ctrl(ctrl) {
    setObjectName("ViewSingleForm");
    const CKyrCompleteVavovuTest& test = *Ctrl->Test;
    // Status comes first because SingleTestPages reads it for each tab's icon and visibility.
    Status = ClassifyAll(test);
    Pages = SingleTestPages(test, Status);
    Grid = FillAttributeGrid(test, DBTools::SIPreferredFlag);
    Header = MakeSingleTestHeader(test);

    BuildHeader();
    BuildPages();
    auto* layout = StackHeaderAndPages(this, HeaderPanel, ViewPC);

    auto* body = new QHBoxLayout;
    chartArea_ = new QStackedWidget;
    chartArea_->setMinimumHeight(kReadableChartHeight);
    ViewChart = new AnalysisChartView;
    ViewChart->setObjectName("ViewChart");
    picturePanel = new BodyPicture;
    chartArea_->addWidget(ViewChart);
    chartArea_->addWidget(picturePanel);
    chartArea_->addWidget(BuildBalancePanel());
    body->addWidget(chartArea_, 1);

    auto* side = new QVBoxLayout;
    VSingleSG = new QTableWidget;
    VSingleSG->setObjectName("VSingleSG");
    FillGridWidget();
    side->addWidget(VSingleSG, 1);
    side->addWidget(BuildSegmentalChoice());
    auto* sidePanel = new QWidget;
    sidePanel->setLayout(side);
    sidePanel->setFixedWidth(300);
    side->setContentsMargins(0, 0, 0, 0);
    body->addWidget(sidePanel);
    layout->addLayout(body, 1);

    noteLabel_ = new QLabel;
    noteLabel_->setWordWrap(true);
    layout->addWidget(noteLabel_);

    setWindowTitle(Q(Header.Caption));
    resize(980, 520);
    {
        // With signals blocked, moving to the start page runs no slot, so the chart is drawn once,
        // by the explicit ViewPCChange call that follows.
        const QSignalBlocker quiet(ViewPC);
        ViewPC->setCurrentIndex(kFatPercentPage);
    }
    ViewPCChange();
    CChartCursors::Instance().Attach(ViewChart);
}

void TViewSingleForm::BuildHeader() {
    HeaderPanel = MakeHeaderPanel();
    auto* grid = new QGridLayout(HeaderPanel);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(2);
    auto value = [](const std::string& text, const char* name) {
        auto* label = new QLabel(Q(text));
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    TestNameLabel = value(Header.TestName, "TestNameLabel");
    DateLabel = value(Header.Date, "DateLabel");
    SupervisorLabel = value(Header.Supervisor, "SupervisorLabel");
    PersonTestedLabel = value(Header.PersonTested, "PersonTestedLabel");
    DateBirthLabel = value(Header.DateBirth, "DateBirthLabel");
    SexLabel = value(Header.Sex, "SexLabel");
    const std::pair<const char*, QLabel*> cells[] = {
        {"Testname:", TestNameLabel},          {"Person getested:", PersonTestedLabel},
        {"Testdatum:", DateLabel},             {"Geburtsdatum:", DateBirthLabel},
        {"Trainer:", SupervisorLabel},         {"Geschlecht:", SexLabel}};
    for (int i = 0; i < 6; ++i) {
        // Captions and values fill two column pairs, three rows deep: i = 3 gives row 1, caption
        // in column 2 and value in column 3.
        grid->addWidget(HeaderCaption(cells[i].first), i / 2, (i % 2) * 2);
        grid->addWidget(cells[i].second, i / 2, (i % 2) * 2 + 1);
    }
    grid->addWidget(HeaderCaption("Zusätzliche Info:"), 0, 4, Qt::AlignTop);
    InfoMemo = new QPlainTextEdit;
    InfoMemo->setObjectName("InfoMemo");
    InfoMemo->setReadOnly(true);
    InfoMemo->setPlainText(Q(Header.Info));
    // Room for three lines of text plus a few pixels of frame; the memo spans the three header
    // rows in column 5.
    InfoMemo->setFixedHeight(3 * fontMetrics().lineSpacing() + 8);
    grid->addWidget(InfoMemo, 0, 5, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 2);
}

void TViewSingleForm::BuildPages() {
    ViewPC = new PageTabs;
    ViewPC->setObjectName("ViewPC");
    for (int i = 0; i < kSingleTestPageCount; ++i) {
        ViewPC->addTab(StatusIcon(Pages[i].ImageIndex), Q(Pages[i].Caption));
        ViewPC->setTabVisible(i, Pages[i].Visible);
    }
    // The connection is made after the loop, so any currentChanged raised while tabs are added
    // reaches no slot while the chart area does not exist yet.
    connect(ViewPC, &PageTabs::currentChanged, this, [this] { ViewPCChange(); });
}

QWidget* TViewSingleForm::BuildSegmentalChoice() {
    segmentalChoice_ = new QWidget;
    auto* layout = new QVBoxLayout(segmentalChoice_);
    layout->setContentsMargins(0, 0, 0, 0);
    graphRadioButton = new QRadioButton("Zeige Graphik");
    pictureRadioButton = new QRadioButton("Zeige Bild");
    graphRadioButton->setChecked(true);
    layout->addWidget(graphRadioButton);
    layout->addWidget(pictureRadioButton);
    // The two buttons exclude each other, so each switch between them toggles the graph button,
    // and this one handler covers both choices.
    connect(graphRadioButton, &QRadioButton::toggled, this, [this] { pictureRadioButtonMouseUp(); });

    analysisItems_ = new QButtonGroup(this);
    // RadioGroup checks id 0; the next line overrides that with the fat-percent quantity.
    analysisRadioGroup = RadioGroup(" Zeige ", "analysisRadioGroup", kSegmentQuantities, analysisItems_);
    analysisItems_->button(kSegFatPercent)->setChecked(true);
    // idClicked fires only on user clicks, not on setChecked, which is why SetAnalysisItem calls
    // analysisRadioGroupClick itself.
    connect(analysisItems_, &QButtonGroup::idClicked, this, [this] { analysisRadioGroupClick(); });
    layout->addWidget(analysisRadioGroup);
    // Hidden until ViewPCChange finds the segmental page active.
    segmentalChoice_->hide();
    return segmentalChoice_;
}

QWidget* TViewSingleForm::BuildBalancePanel() {
    const CKyrCompleteVavovuTest& test = *Ctrl->Test;
    balancePanel_ = new QWidget;
    auto* layout = new QGridLayout(balancePanel_);
    // The values are read once, at construction; a missing value shows as a dash.
    armsBalance = new QLabel(Q(IntegerText(test.MuscleMassBalanceA)));
    legsBalance = new QLabel(Q(IntegerText(test.MuscleMassBalanceL)));
    armsBalance->setObjectName("armsBalance");
    legsBalance->setObjectName("legsBalance");
    layout->addWidget(new QLabel(Q(platform::LoadStr(9901))), 0, 0);
    layout->addWidget(armsBalance, 0, 1);
    layout->addWidget(new QLabel(Q(platform::LoadStr(9902))), 1, 0);
    layout->addWidget(legsBalance, 1, 1);
    // The empty third column and row take the spare space, keeping the labels in the top left
    // corner.
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
    return balancePanel_;
}

void TViewSingleForm::FillGridWidget() {
    VSingleSG->setColumnCount(2);
    // Grid[0] holds the column titles, so Grid must not be empty, and Grid row r becomes table row
    // r - 1: a Grid of 5 entries gives 4 table rows.
    VSingleSG->setRowCount(int(Grid.size()) - 1);
    VSingleSG->setHorizontalHeaderLabels({Q(Grid[0].Label), Q(Grid[0].Value)});
    for (size_t r = 1; r < Grid.size(); ++r)
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(Q(c == 0 ? Grid[r].Label : Grid[r].Value));
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            VSingleSG->setItem(int(r) - 1, c, item);
        }
    // The rows the test leaves empty stay in the grid's data, not on screen.
    for (size_t r = 1; r < Grid.size(); ++r)
        if (Grid[r].Label.empty()) VSingleSG->setRowHidden(int(r) - 1, true);
    VSingleSG->verticalHeader()->hide();
    VSingleSG->verticalHeader()->setDefaultSectionSize(19);
    VSingleSG->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    VSingleSG->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    VSingleSG->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSingleSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VSingleSG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// A fresh set of charts is built from the test on each call.
SingleTestCharts TViewSingleForm::Charts() const { return SingleTestCharts(*Ctrl->Test, DBTools::SIPreferredFlag); }

int TViewSingleForm::AnalysisItem() const { return analysisItems_->checkedId(); }

void TViewSingleForm::SetAnalysisItem(int item) {
    // An id with no button leaves the current check as it is, but the chart is redrawn all the
    // same.
    if (QAbstractButton* button = analysisItems_->button(item)) button->setChecked(true);
    analysisRadioGroupClick();
}

// The page without a chart shows the muscle-mass balance in place of the chart.
void TViewSingleForm::ViewPCChange() {
    const int page = ViewPC->currentIndex();
    const bool segmental = page == kSegmentalPage;
    segmentalChoice_->setVisible(segmental);
    noteLabel_->setText(Q(PageNote(page)));
    noteLabel_->setVisible(!PageNote(page).empty());
    // This returns before drawing, so ViewChart keeps the chart it showed last.
    if (page == kMuscleMassBalancePage) {
        chartArea_->setCurrentWidget(balancePanel_);
        return;
    }
    ViewChart->Show(Charts().ForPage(page, AnalysisItem()));
    // The body picture takes its labels from the chart just drawn, so it always matches the chosen
    // quantity.
    if (segmental) picturePanel->SetLabels(ViewChart->Shown().Labels);
    // The cast gives both branches of the conditional one common type.
    chartArea_->setCurrentWidget(segmental && pictureRadioButton->isChecked() ? static_cast<QWidget*>(picturePanel)
                                                                            : ViewChart);
}

void TViewSingleForm::analysisRadioGroupClick() {
    // On the segmental page ViewPCChange also honours the picture choice.
    if (ViewPC->currentIndex() == kSegmentalPage) {
        ViewPCChange();
        return;
    }
    // Reports draw the segmental chart while another page is active.
    ViewChart->Show(Charts().ShowSegmental(AnalysisItem()));
    picturePanel->SetLabels(ViewChart->Shown().Labels);
}

void TViewSingleForm::pictureRadioButtonMouseUp() {
    if (ViewPC->currentIndex() == kSegmentalPage) ViewPCChange();
}
