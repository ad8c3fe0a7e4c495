/*
 * Builds and runs the database browser window. A splitter holds the tree, search or container
 * panel on the left. On the right sit an info column, a stacked icon or details list, and a lower
 * panel where other forms are docked. The controller supplies the models and selection models and
 * receives the clicks, menu choices and keys, whose handlers check Controller first. The
 * controller calls back into this view (ShowInfo, ShowModePanel, DockForm, ShowSearching) to
 * change what is shown. The details list's column widths are refitted through ListChanged and
 * viewport resizes.
 */
#include "browser/TBaseDBBrowserForm.h"

#include "browser/BrowserIcons.h"
#include "browser/BrowserText.h"
#include "browser/CKyrBrowserTreeView.h"
#include "browser/CKyrEditGroupCtrl.h"
#include "browser/CKyrEditPersonCtrl.h"
#include "browser/CKyrSortHeaderView.h"
#include "browser/CaKyrDBBrowserCtrl.h"
#include "browser/ListColumnWidths.h"
#include "browser/QtText.h"
#include "browser/TContainerPanel.h"
#include "browser/TSearchPanel.h"
#include "app/CKyrMainCtrl.h"
#include "platform/StringTable.h"
#include "widgets/ElidedLabel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets the Qt object name and returns the same pointer, so a widget is named in the expression
// that creates it.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A column of the upper view beside the list; it scrolls where the panel is
// lower than its buttons, so that on a laptop screen it never holds the
// docked analysis down to a sliver.
QScrollArea* ScrollBox(const char* name, QWidget* contents) {
    auto* box = Named(new QScrollArea, name);
    // The width is fixed at 177 pixels and horizontal scrolling is off, so contents wider than
    // that are cut or wrapped, never scrolled sideways.
    box->setFixedWidth(177);
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A resizable widget lets the contents stretch to the box's height when there is room, so the
    // panels' stretches push their fields to the top.
    box->setWidgetResizable(true);
    box->setWidget(contents);
    // Neither the viewport nor the contents fill their background, so the upper panel's Base
    // colour shows through both.
    box->viewport()->setAutoFillBackground(false);
    contents->setAutoFillBackground(false);
    return box;
}

QLineEdit* ReadOnlyEdit(const char* name) {
    auto* edit = Named(new QLineEdit, name);
    edit->setReadOnly(true);
    return edit;
}

QLabel* CountLabel(const char* name) {
    // Shows 0 until ShowInfo writes the real count.
    auto* label = Named(new QLabel(QStringLiteral("0")), name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* Picture(const QPixmap& pixmap) {
    auto* label = new QLabel;
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Returns the panel and, through the reference, its layout with the picture already on top. The
// caller appends its fields below and reuses one variable for each panel.
QWidget* InfoPanel(const char* name, QVBoxLayout*& layout, const QPixmap& picture) {
    auto* panel = Named(new QWidget, name);
    layout = new QVBoxLayout(panel);
    layout->addWidget(Picture(picture));
    return panel;
}

QToolButton* CloseButton(QWidget* parent, const char* name) {
    // The parent owns the button and also supplies the style whose standard close icon is used.
    auto* b = Named(new QToolButton(parent), name);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    b->setIconSize(QSize(10, 10));
    return b;
}

// A read-only field shows the start of its text, the whole text as its tooltip.
void ShowText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->setToolTip(text);
}

// Walks the parent chain upward from widget. A widget counts as inside itself, and a null widget
// (nothing focused) is inside nothing.
bool IsInside(const QWidget* widget, const QWidget* container) {
    for (; widget; widget = widget->parentWidget())
        if (widget == container) return true;
    return false;
}

}  // namespace

TBaseDBBrowserForm::TBaseDBBrowserForm(CaKyrDBBrowserCtrl* controller, QWidget* owner)
    : QWidget(owner), OpenUrl(&QDesktopServices::openUrl), Controller(controller) {
    setObjectName(QStringLiteral("BaseDBBrowserForm"));
    setWindowTitle(QStringLiteral("Datenbankinhalte"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);

    // BuildMenus has to run before BuildListViews, whose SetViewStyle ticks the view actions that
    // BuildMenus collects in ViewStyleItems_.
    BuildMenus();
    BuildBrowserPanel();
    BuildViewPanel();

    ViewVerticalSplitter = Named(new QSplitter(Qt::Horizontal), "ViewVerticalSplitter");
    ViewVerticalSplitter->setHandleWidth(4);
    ViewVerticalSplitter->addWidget(BrowserPanel);
    ViewVerticalSplitter->addWidget(ViewPanel);
    // Only the right side takes extra width when the window grows; the browser panel keeps its
    // width.
    ViewVerticalSplitter->setStretchFactor(1, 1);
    // Wide enough for the search panel's longest line ("Groß u. Kleinschreibung
    // beachten"), which the 209 pixels the panel was laid out for cut off in
    // this system's font.
    const int browserWidth = std::max(209, SearchPanel->sizeHint().width() + 2);
    // With a search panel hint of 240, the left side gets 242 and the right side 696 of the
    // initial 938 pixels.
    ViewVerticalSplitter->setSizes({browserWidth, 938 - browserWidth});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ViewVerticalSplitter);
    resize(938, 723);

    // The tree view keeps its own controller pointer, which DetachController clears too. The
    // constructor dereferences controller here and in BuildListViews, so it must not be null.
    TreeView->Controller = controller;
    TreeView->setModel(&controller->TreeModel());
    TreeView->setSelectionModel(&controller->TreeSelection());
    controller->TreeModel().SetIconProvider([](int kind) { return QVariant(BrowserIcons::Icon(kind)); });
    // Normal icons are set before the list views are attached; SetListIcons dereferences
    // Controller.
    SetListIcons(false);
    BuildListViews();
    // The form filters the three views' focus and key events, to report focus to the controller
    // and to handle Delete, F2 and Enter.
    for (QWidget* w : {static_cast<QWidget*>(TreeView), static_cast<QWidget*>(ContentsDetailsView),
                       static_cast<QWidget*>(ContentsIconView)})
        w->installEventFilter(this);
    // Focus changes anywhere in the application are checked for entering or leaving the docked
    // lower view.
    connect(qApp, &QApplication::focusChanged, this, &TBaseDBBrowserForm::LowerViewFocusChanged);

    // Filtered only for double-clicks, which open the database's folder.
    DBLocationEdit->installEventFilter(this);

    // The root node is expanded so that the first level shows at once; a model without a root
    // skips this.
    if (QStandardItem* root = controller->TreeModel().RootNode()) TreeView->expand(root->index());
    ShowInfo(controller->GetInfo());
    // The view is registered last, once everything the controller may call back into exists.
    controller->SetView(this);
}

// The application's focus signal reaches this form while QWidget's destructor
// removes its children, after this part of it is gone: it is cut first.
TBaseDBBrowserForm::~TBaseDBBrowserForm() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The controller drops its pointer to this view, unless DetachController has already cleared
    // Controller.
    if (Controller) Controller->SetView(nullptr);
    Controller = nullptr;
}

void TBaseDBBrowserForm::DetachController() {
    // With Controller null, the guarded handlers do nothing. Unlike the destructor, this does not
    // call SetView.
    Controller = nullptr;
    TreeView->Controller = nullptr;
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// --- Layout -------------------------------------------------------------------

void TBaseDBBrowserForm::BuildBrowserPanel() {
    BrowserPanel = Named(new QFrame, "BrowserPanel");
    BrowserPanel->setFrameShape(QFrame::StyledPanel);
    BrowserPanel->setMinimumWidth(150);

    auto* header = Named(new QWidget, "ModeHeaderPanel");
    header->setFixedHeight(23);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 0, 2, 0);
    QFont bold = font();
    bold.setBold(true);
    BrowserLabel = Named(new QLabel(QStringLiteral("Datenbank")), "BrowserLabel");
    BrowserLabel->setFont(bold);
    MoreSpeedButton = Named(new QToolButton, "MoreSpeedButton");
    MoreSpeedButton->setText(QStringLiteral("Datenbank"));
    QFont link = bold;
    link.setUnderline(true);
    MoreSpeedButton->setFont(link);
    MoreSpeedButton->setAutoRaise(true);
    // The database menu opens just below the link-styled button, aligned with its left edge.
    connect(MoreSpeedButton, &QToolButton::clicked, this, [this] {
        DBOptionsPopupMenu->popup(MoreSpeedButton->mapToGlobal(QPoint(0, MoreSpeedButton->height())));
    });
    SpeedButton1 = CloseButton(header, "SpeedButton1");
    connect(SpeedButton1, &QToolButton::clicked, this, [this] {
        if (Controller) Controller->CloseBrowserPanel();
    });
    headerLayout->addWidget(BrowserLabel);
    headerLayout->addWidget(MoreSpeedButton);
    headerLayout->addStretch();
    headerLayout->addWidget(SpeedButton1);
    // The plain label replaces the link button in the search and container modes (see
    // ShowModePanel).
    BrowserLabel->hide();

    TreeView = new CKyrBrowserTreeView(BrowserPanel);

    SearchPanel = new TSearchPanel;
    // Search requests go through SearchNowButtonClick, which also switches the list to the search
    // column and the details style.
    connect(SearchPanel, &TSearchPanel::SearchRequested, this, &TBaseDBBrowserForm::SearchNowButtonClick);
    connect(SearchPanel, &TSearchPanel::StopRequested, this, [this] {
        if (Controller) Controller->StopSearch();
    });
    // Both panels stay hidden until ShowModePanel chooses mode 1 or 2; the tree shows first.
    SearchPanel->hide();
    ContainerPanel = new TContainerPanel;
    connect(ContainerPanel, &TContainerPanel::FilterChosen, this, [this](int filter) {
        if (Controller) Controller->SetContainerFilter(filter);
    });
    ContainerPanel->hide();

    auto* layout = new QVBoxLayout(BrowserPanel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(header);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    // The three panels share one stretch slot; ShowModePanel shows only the current mode's panel.
    layout->addWidget(TreeView, 1);
    layout->addWidget(SearchPanel, 1);
    layout->addWidget(ContainerPanel, 1);
}

void TBaseDBBrowserForm::BuildInfoPanels() {
    // Creates a named push button whose click runs action on the controller while one is attached;
    // action is captured by value.
    auto button = [this](const char* name, const char* text, auto action) {
        auto* b = Named(new QPushButton(QString::fromUtf8(text)), name);
        connect(b, &QPushButton::clicked, this, [this, action] {
            if (Controller) action(*Controller);
        });
        return b;
    };
    // Each InfoPanel call below reassigns this, so every block adds to the layout of the panel it
    // has just created.
    QVBoxLayout* layout = nullptr;

    // The picture kinds 0, 1, 2 and -2 are the same numbers ShowInfo uses to choose which of these
    // panels is visible.
    DatabaseViewPanel = InfoPanel("DatabaseViewPanel", layout, BrowserIcons::Picture(0, 48));
    auto* dbForm = new QFormLayout;
    DatabaseVersionEdit = ReadOnlyEdit("DatabaseVersionEdit");
    DBLocationEdit = ReadOnlyEdit("DBLocationEdit");
    GroupCountLabel = CountLabel("GroupCountLabel");
    PersonCountLabel = CountLabel("PersonCountLabel");
    TestCountLabel = CountLabel("TestCountLabel");
    layout->addWidget(new QLabel(QStringLiteral("Datenbank Version:")));
    layout->addWidget(DatabaseVersionEdit);
    layout->addWidget(new QLabel(QStringLiteral("Physischer Standort:")));
    layout->addWidget(DBLocationEdit);
    dbForm->addRow(QStringLiteral("Gruppen:"), GroupCountLabel);
    dbForm->addRow(QStringLiteral("Personen:"), PersonCountLabel);
    dbForm->addRow(QStringLiteral("Tests:"), TestCountLabel);
    layout->addLayout(dbForm);
    AddNewGroupButton = button("AddNewGroupButton", "Neue Gruppe hinzufügen", [](CaKyrDBBrowserCtrl& c) { c.AddGroup(); });
    layout->addWidget(AddNewGroupButton);
    layout->addStretch();

    GroupViewPanel = InfoPanel("GroupViewPanel", layout, BrowserIcons::Picture(1, 48));
    GroupNameEdit = ReadOnlyEdit("GroupNameEdit");
    GroupContactPersonEdit = ReadOnlyEdit("GroupContactPersonEdit");
    GroupsPersonCountLabel = CountLabel("GroupsPersonCountLabel");
    GroupsTestCountLabel = CountLabel("GroupsTestCountLabel");
    layout->addWidget(new QLabel(QStringLiteral("Gruppenname:")));
    layout->addWidget(GroupNameEdit);
    layout->addWidget(new QLabel(QStringLiteral("Kontaktperson:")));
    layout->addWidget(GroupContactPersonEdit);
    auto* groupForm = new QFormLayout;
    groupForm->addRow(QStringLiteral("Personen:"), GroupsPersonCountLabel);
    groupForm->addRow(QStringLiteral("Tests:"), GroupsTestCountLabel);
    layout->addLayout(groupForm);
    // Edit and remove act on the controller's current selection, not on the texts this panel
    // shows.
    EditGroupButton = button("EditGroupButton", "Gruppe bearbeiten", [](CaKyrDBBrowserCtrl& c) { c.EditSelected(); });
    RemoveGroupButton = button("RemoveGroupButton", "Gruppe entfernen", [](CaKyrDBBrowserCtrl& c) { c.DeleteSelected(); });
    AddPersonButton = button("AddPersonButton", "Person hinzufügen", [](CaKyrDBBrowserCtrl& c) { c.AddPerson(); });
    GroupHistoryButton = button("GroupHistoryButton", "Gruppenhistorie", [](CaKyrDBBrowserCtrl& c) { c.ShowGroupHistory(); });
    for (QPushButton* b : {EditGroupButton, RemoveGroupButton, AddPersonButton, GroupHistoryButton}) layout->addWidget(b);
    layout->addStretch();

    PersonViewPanel = InfoPanel("PersonViewPanel", layout, BrowserIcons::Picture(2, 48));
    PersonFullNameEdit = ReadOnlyEdit("PersonFullNameEdit");
    PersonPhoneEdit = ReadOnlyEdit("PersonPhoneEdit");
    // An address longer than the column is shortened, not laid out beyond the
    // column's edge (which cannot scroll sideways), where it would push the
    // count and the buttons out of sight; the whole address is its tooltip.
    PersonEmailLabel = Named(new ElidedLabel, "PersonEmailLabel");
    PersonEmailLabel->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    PersonsTestCountLabel = CountLabel("PersonsTestCountLabel");
    layout->addWidget(new QLabel(QStringLiteral("Name:")));
    layout->addWidget(PersonFullNameEdit);
    layout->addWidget(new QLabel(QStringLiteral("Tel. Nr.:")));
    layout->addWidget(PersonPhoneEdit);
    layout->addWidget(new QLabel(QStringLiteral("E-mail:")));
    layout->addWidget(PersonEmailLabel);
    auto* personForm = new QFormLayout;
    personForm->addRow(QStringLiteral("Tests:"), PersonsTestCountLabel);
    layout->addLayout(personForm);
    EditPersonButton = button("EditPersonButton", "Person bearbeiten", [](CaKyrDBBrowserCtrl& c) { c.EditSelected(); });
    RemovePersonButton = button("RemovePersonButton", "Person entfernen", [](CaKyrDBBrowserCtrl& c) { c.DeleteSelected(); });
    ViewAllButton = button("ViewAllButton", "Testhistorie", [](CaKyrDBBrowserCtrl& c) { c.ShowTestHistory(); });
    for (QPushButton* b : {EditPersonButton, RemovePersonButton, ViewAllButton}) layout->addWidget(b);
    layout->addStretch();

    ContainerViewPanel = InfoPanel("ContainerViewPanel", layout, BrowserIcons::Picture(-2, 48));
    ObjectsInContainerLabel = Named(new QLabel(QStringLiteral("Objekte im Sammeltopf:")), "ObjectsInContainerLabel");
    // The column is narrow and does not scroll sideways: a large count goes
    // onto a line of its own rather than beyond the column's edge.
    ObjectsInContainerLabel->setWordWrap(true);
    layout->addWidget(ObjectsInContainerLabel);
    ClearContainerButton = button("ClearContainerButton", "Liste löschen", [](CaKyrDBBrowserCtrl& c) { c.ClearContainer(); });
    RemoveDuplicatesButton = button("RemoveDuplicatesButton", "Duplikate entfernen",
                                    [](CaKyrDBBrowserCtrl& c) { c.RemoveDuplicatesFromContainer(); });
    layout->addWidget(ClearContainerButton);
    layout->addWidget(RemoveDuplicatesButton);
    layout->addStretch();

    auto* infoColumn = new QWidget;
    // All four info panels share one scroll box; ShowInfo makes one of them visible at a time.
    InfoViewScrollBox = ScrollBox("InfoViewScrollBox", infoColumn);
    auto* info = new QVBoxLayout(infoColumn);
    info->setContentsMargins(0, 0, 0, 0);
    for (QWidget* panel : {DatabaseViewPanel, GroupViewPanel, PersonViewPanel, ContainerViewPanel}) info->addWidget(panel);

    auto* resultsColumn = new QWidget;
    SearchResultScrollBox = ScrollBox("SearchResultScrollBox", resultsColumn);
    auto* results = new QVBoxLayout(resultsColumn);
    results->addWidget(Picture(BrowserIcons::SearchPicture(48)));
    // The search column offers only adding a group, below the search picture.
    Button1 = button("Button1", "Neue Gruppe hinzufügen", [](CaKyrDBBrowserCtrl& c) { c.AddGroup(); });
    results->addWidget(Button1);
    results->addStretch();
    // Hidden until ShowInfo receives kind -1, which swaps it with the info column.
    SearchResultScrollBox->hide();
}

void TBaseDBBrowserForm::BuildViewPanel() {
    BuildInfoPanels();
    // The icon view is page 0 and the details view page 1; SetViewStyle switches by widget, not by
    // index.
    ContentsListView = Named(new QStackedWidget, "ContentsListView");
    ContentsDetailsView = Named(new QTreeView, "ContentsDetailsView");
    ContentsIconView = Named(new QListView, "ContentsIconView");
    ContentsListView->addWidget(ContentsIconView);
    ContentsListView->addWidget(ContentsDetailsView);

    auto* upper = Named(new QFrame, "UpperViewPanel");
    upper->setFrameShape(QFrame::Box);
    upper->setAutoFillBackground(true);
    // Base is the lists' background role, so the upper view matches the list, and the unfilled
    // scroll boxes show it too.
    upper->setBackgroundRole(QPalette::Base);
    auto* upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(SearchResultScrollBox);
    upperLayout->addWidget(InfoViewScrollBox);
    // Only the list stretches; the two 177-pixel columns keep their width.
    upperLayout->addWidget(ContentsListView, 1);

    LowerViewPanel = Named(new QFrame, "LowerViewPanel");
    LowerViewPanel->setFrameShape(QFrame::Box);
    LowerViewPanel->setAutoFillBackground(true);
    auto* lower = new QVBoxLayout(LowerViewPanel);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(0);
    // A row with a right-aligned close button above any docked form; DockForm and RedockForm raise
    // it so that a form does not cover it.
    ClosePanel = Named(new QWidget, "ClosePanel");
    auto* close = new QHBoxLayout(ClosePanel);
    close->setContentsMargins(0, 0, 0, 0);
    close->addStretch();
    CloseLowerSpeedButton = CloseButton(ClosePanel, "CloseLowerSpeedButton");
    close->addWidget(CloseLowerSpeedButton);
    connect(CloseLowerSpeedButton, &QToolButton::clicked, this, [this] {
        if (Controller) Controller->HideLowerView();
    });
    lower->addWidget(ClosePanel);
    // Stays hidden until DockForm shows it; HideLowerView hides it again.
    LowerViewPanel->hide();

    HorizontalViewSplitter = Named(new QSplitter(Qt::Vertical), "HorizontalViewSplitter");
    HorizontalViewSplitter->setHandleWidth(4);
    HorizontalViewSplitter->addWidget(upper);
    HorizontalViewSplitter->addWidget(LowerViewPanel);
    // The upper part takes any extra height; DockForm sets both sizes explicitly when it docks a
    // form.
    HorizontalViewSplitter->setStretchFactor(0, 1);
    ViewPanel = Named(new QWidget, "ViewPanel");
    auto* view = new QVBoxLayout(ViewPanel);
    view->setContentsMargins(0, 0, 0, 0);
    view->addWidget(HorizontalViewSplitter);
}

void TBaseDBBrowserForm::BuildListViews() {
    // Both views share the controller's list model and selection model, so a row selected in one
    // is selected in the other when the style changes.
    CKyrContentListModel& list = Controller->ListModel();
    // The header is replaced before it is configured, because any setting on the old header would
    // be lost with it.
    ContentsDetailsView->setHeader(new CKyrSortHeaderView(&list, ContentsDetailsView));
    // The tree view makes its header unclickable while its own sorting is off;
    // this list sorts itself, so the header is made clickable again.
    ContentsDetailsView->header()->setSectionsClickable(true);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(ContentsDetailsView),
                                 static_cast<QAbstractItemView*>(ContentsIconView)}) {
        v->setModel(&list);
        v->setSelectionModel(&Controller->ListSelection());
        // Single row selection without editing in place: changes go through the edit commands and
        // editors.
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setFrameShape(QFrame::NoFrame);
        // The context menu depends on the selected item's kind and is chosen in
        // ContentsListViewContextMenu.
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, &TBaseDBBrowserForm::ContentsListViewContextMenu);
        connect(v, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            // The clicked index's row is passed as the controller's list row; invalid indexes
            // (empty space) are ignored.
            if (Controller && index.isValid()) Controller->OpenListItem(index.row());
        });
    }
    ContentsDetailsView->setRootIsDecorated(false);
    ContentsDetailsView->setUniformRowHeights(true);
    ContentsDetailsView->setAllColumnsShowFocus(true);
    // Starting widths for the first four columns only; the first FitListColumns replaces them.
    const int widths[] = {170, 100, 150, 150};
    for (int c = 0; c < 4; ++c) ContentsDetailsView->header()->resizeSection(c, widths[c]);
    // The columns share the list's width by what they hold, whenever the list
    // or its width changes: a long group name in "Besitzer" is not cut while
    // "Name" has room to spare, which takes what is left over.
    ContentsDetailsView->header()->setStretchLastSection(false);
    // Resizes of the viewport refit the columns (see eventFilter).
    ContentsDetailsView->viewport()->installEventFilter(this);
    // Any reset, reorder, insertion or removal of rows refits the columns, subject to the search
    // throttling in ListChanged.
    connect(&list, &QAbstractItemModel::modelReset, this, &TBaseDBBrowserForm::ListChanged);
    connect(&list, &QAbstractItemModel::layoutChanged, this, &TBaseDBBrowserForm::ListChanged);
    connect(&list, &QAbstractItemModel::rowsInserted, this, &TBaseDBBrowserForm::ListChanged);
    connect(&list, &QAbstractItemModel::rowsRemoved, this, &TBaseDBBrowserForm::ListChanged);
    // Icons of another set take the same room.
    connect(&list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // A dataChanged that names only the decoration role leaves the widths alone. Any
                // other change, including an empty role list, refits.
                if (roles != QList<int>{Qt::DecorationRole}) ListChanged();
            });
    connect(ContentsDetailsView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Header clicks sort through the list model rather than through the tree view's own
        // sorting.
        if (Controller) Controller->ListModel().ColumnClick(column);
    });
    // Details is the starting style; this also ticks the matching entries of the ticked view
    // menus.
    SetViewStyle(3);
}

// Fitting measures up to a thousand rows: while a search adds its results
// step by step, the columns are fitted once to its first results (after the
// step that found them) and at its end, not at every step.
void TBaseDBBrowserForm::ListChanged() {
    if (!Searching_) {
        FitListColumns();
        return;
    }
    // None schedules one fit. Due means a fit is pending, and Done means one has been made during
    // this search, so later steps add nothing until ShowSearching resets the state.
    if (SearchFit_ != SearchFit::None) return;
    SearchFit_ = SearchFit::Due;
    // The zero timer runs the fit after the current search step has returned to the event loop, so
    // it measures the rows that step added.
    QTimer::singleShot(0, this, [this] {
        if (SearchFit_ != SearchFit::Due) return;  // the search has ended meanwhile
        SearchFit_ = SearchFit::Done;
        FitListColumns();
    });
}

void TBaseDBBrowserForm::FitListColumns() {
    QHeaderView* header = ContentsDetailsView->header();
    const QAbstractItemView* list = ContentsDetailsView;  // the tree view hides its measure
    std::vector<int> wanted;
    for (int c = 0; c < header->count(); ++c)
        wanted.push_back(std::max(list->sizeHintForColumn(c), header->sectionSizeHint(c)));
    // Column 0 ("Name") takes any surplus. Wants 120, 300, 90, 200 in a 500-pixel viewport
    // overflow. Share 125 settles 120 and 90, and share 145 settles nothing. The result is 120,
    // 145, 90, 145.
    const std::vector<int> widths = ShareListRoom(wanted, ContentsDetailsView->viewport()->width(), 0);
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) != widths[c]) header->resizeSection(c, widths[c]);
}

QMenu* TBaseDBBrowserForm::BuildViewMenu(QMenu* menu, bool tick) {
    // Entries 0 to 3 are the style numbers SetViewStyle takes; 3 is details.
    static const char* const kStyles[] = {"Große Symbole", "Kleine Symbole", "Liste", "Details"};
    auto* group = new QActionGroup(menu);
    for (int style = 0; style < 4; ++style) {
        QAction* a = menu->addAction(QString::fromUtf8(kStyles[style]), this, [this, style] { SetViewStyle(style); });
        // Only ticked menus register in ViewStyleItems_, and SetViewStyle checks their actions by
        // the style stored in data. The action group makes the ticks in one menu exclusive.
        if (tick) {
            a->setCheckable(true);
            a->setActionGroup(group);
            a->setData(style);
            ViewStyleItems_.append(a);
        }
    }
    return menu;
}

QMenu* TBaseDBBrowserForm::BuildArrangeMenu(QMenu* menu, const char* byName) {
    // The menu order Name, Type, Owner, Date maps to sort columns 0, 2, 1 and 3. The name entry's
    // caption differs between the two list menus.
    const std::pair<const char*, int> items[] = {{byName, 0}, {"Nach Typ", 2}, {"Nach Besitzer", 1}, {"Nach Datum", 3}};
    for (const auto& [text, column] : items) {
        // "column = column" copies the structured binding into the lambda, since C++17 lambdas
        // cannot capture structured bindings.
        menu->addAction(QString::fromUtf8(text), this, [this, column = column] {
            if (Controller) Controller->ListModel().ArrangeBy(column);
        });
    }
    return menu;
}

void TBaseDBBrowserForm::BuildMenus() {
    // Adds an action that calls action with the controller and the row selected when it is
    // triggered, not when the menu is built; without a controller it does nothing.
    auto forward = [this](QMenu* menu, const char* text, auto action) {
        return menu->addAction(QString::fromUtf8(text), this, [this, action] {
            if (Controller) action(*Controller, SelectedRow());
        });
    };
    using C = CaKyrDBBrowserCtrl;
    auto open = [](C& c, int row) { c.OpenListItem(row); };
    auto edit = [](C& c, int) { c.EditSelected(); };
    auto remove = [](C& c, int) { c.DeleteSelected(); };
    auto addPerson = [](C& c, int) { c.AddPerson(); };
    // A negative row (no selection) is ignored, as is an empty list below.
    auto toContainer = [](C& c, int row) {
        if (row >= 0) c.AddToContainer(row);
    };
    auto allToContainer = [](C& c, int) {
        if (c.ListModel().rowCount() > 0) c.AddAllToContainer();
    };
    auto testsToContainer = [](C& c, int row) {
        if (row >= 0) c.AddTestsToContainer(row);
    };
    // The main window's comparison of the listed tests or of the selection.
    auto compare = [](C& c, int) {
        if (c.GetMainCtrl()) c.GetMainCtrl()->CompareTests();
    };

    // The view button's menu on the tool bar, ticked.
    ViewListViewPopupMenu = BuildViewMenu(Named(new QMenu(this), "ViewListViewPopupMenu"), true);

    ContentsListViewPopupMenu = Named(new QMenu(this), "ContentsListViewPopupMenu");
    // Also ticked, so both ticked menus append to ViewStyleItems_ and SetViewStyle keeps their
    // ticks in step.
    BuildViewMenu(ContentsListViewPopupMenu->addMenu(QStringLiteral("Ansicht")), true);
    ContentsListViewPopupMenu->addSeparator();
    BuildArrangeMenu(ContentsListViewPopupMenu->addMenu(QStringLiteral("Symbole sortieren")), "Nach Name");
    ContentsListViewPopupMenu->addSeparator();
    forward(ContentsListViewPopupMenu, "Alle in den Sammeltopf legen", allToContainer);

    GroupPopupMenu = Named(new QMenu(this), "GroupPopupMenu");
    forward(GroupPopupMenu, "Öffnen", open);
    forward(GroupPopupMenu, "Gruppe bearbeiten", edit);
    forward(GroupPopupMenu, "Entfernen", remove);
    GroupPopupMenu->addSeparator();
    forward(GroupPopupMenu, "Person hinzufügen", addPerson);
    GroupPopupMenu->addSeparator();
    forward(GroupPopupMenu, "In den Sammeltopf legen", toContainer);
    forward(GroupPopupMenu, "Alle in den Sammeltopf legen", allToContainer);
    forward(GroupPopupMenu, "Alle Tests in den Sammeltopf legen", testsToContainer);
    GroupPopupMenu->addSeparator();
    forward(GroupPopupMenu, "Tests der Gruppe exportieren", [](C& c, int) {
        // Exports only while the selection is a group (kind 1); the person menu below requires
        // kind 2.
        if (c.GetSelectionKind() == 1) c.ExportSelectedTests();
    });

    PersonPopupMenu = Named(new QMenu(this), "PersonPopupMenu");
    forward(PersonPopupMenu, "Öffnen", open);
    forward(PersonPopupMenu, "Person bearbeiten", edit);
    forward(PersonPopupMenu, "Entfernen", remove);
    PersonPopupMenu->addSeparator();
    forward(PersonPopupMenu, "In den Sammeltopf legen", toContainer);
    forward(PersonPopupMenu, "Alle in den Sammeltopf legen", allToContainer);
    forward(PersonPopupMenu, "Alle Tests in den Sammeltopf legen", testsToContainer);
    PersonPopupMenu->addSeparator();
    forward(PersonPopupMenu, "Personentests exportieren", [](C& c, int) {
        if (c.GetSelectionKind() == 2) c.ExportSelectedTests();
    });

    TestPopupMenu = Named(new QMenu(this), "TestPopupMenu");
    forward(TestPopupMenu, "Auswerten", open);
    forward(TestPopupMenu, "Ergebnisse vergleichen", compare);
    forward(TestPopupMenu, "Entfernen", remove);
    TestPopupMenu->addSeparator();
    forward(TestPopupMenu, "In den Sammeltopf legen", toContainer);
    forward(TestPopupMenu, "Alle in den Sammeltopf legen", allToContainer);
    TestPopupMenu->addSeparator();
    // Kept so that TestPopupMenuPopup can show, hide, enable or disable the web-service send entry
    // each time the menu opens.
    SendToKyrQuorvexMenuItem = forward(TestPopupMenu, "Send to KYR Quorvex", [](C& c, int) { c.SendTestToWebService(); });
    connect(TestPopupMenu, &QMenu::aboutToShow, this, &TBaseDBBrowserForm::TestPopupMenuPopup);

    // Each container menu starts with removing the item from the container, followed by a
    // separator.
    auto removeFromContainer = [this](QMenu* menu) {
        menu->addAction(QStringLiteral("&Aus dem Sammeltopf entfernen"), this, &TBaseDBBrowserForm::RemovefromContainerItemClick);
        menu->addSeparator();
    };
    GroupInContainerPopupMenu = Named(new QMenu(this), "GroupInContainerPopupMenu");
    removeFromContainer(GroupInContainerPopupMenu);
    forward(GroupInContainerPopupMenu, "Öffnen", open);
    forward(GroupInContainerPopupMenu, "Gruppe bearbeiten", edit);
    forward(GroupInContainerPopupMenu, "Entfernen", remove);
    GroupInContainerPopupMenu->addSeparator();
    forward(GroupInContainerPopupMenu, "Person hinzufügen", addPerson);

    PersonInContainerPopupMenu = Named(new QMenu(this), "PersonInContainerPopupMenu");
    removeFromContainer(PersonInContainerPopupMenu);
    forward(PersonInContainerPopupMenu, "Öffnen", open);
    forward(PersonInContainerPopupMenu, "Person bearbeiten", edit);
    forward(PersonInContainerPopupMenu, "Entfernen", remove);

    TestInContainerPopupMenu = Named(new QMenu(this), "TestInContainerPopupMenu");
    removeFromContainer(TestInContainerPopupMenu);
    forward(TestInContainerPopupMenu, "Auswerten", open);
    forward(TestInContainerPopupMenu, "Ergebnisse vergleichen", compare);
    forward(TestInContainerPopupMenu, "Entfernen", remove);

    ContentsListViewInContainerPopupMenu = Named(new QMenu(this), "ContentsListViewInContainerPopupMenu");
    BuildViewMenu(ContentsListViewInContainerPopupMenu->addMenu(QStringLiteral("Ansicht")), false);
    ContentsListViewInContainerPopupMenu->addSeparator();
    BuildArrangeMenu(ContentsListViewInContainerPopupMenu->addMenu(QStringLiteral("Symbole sortieren")), "Nach Namen");

    // The database actions of this menu (another file, refresh, import, the
    // folder) belong to the database tools; synchronising is the main window's.
    DBOptionsPopupMenu = Named(new QMenu(this), "DBOptionsPopupMenu");
    // Changing the database belongs to the main window and needs one; the action is kept in
    // ChangeDatabase1.
    ChangeDatabase1 = DBOptionsPopupMenu->addAction(QStringLiteral("Wechsle Datenbank"), this, [this] {
        if (Controller && Controller->GetMainCtrl()) Controller->GetMainCtrl()->ChangeDatabase();
    });
    forward(DBOptionsPopupMenu, "Erneuere", [](C& c, int) { c.RefreshDatabase(); });
    DBOptionsPopupMenu->addAction(QStringLiteral("Importiere Datenbank"), this, [this] {
        if (Controller && Controller->GetMainCtrl()) Controller->GetMainCtrl()->ImportOldDatabase();
    })->setObjectName("ImportParadoxDatabase1");
    DBOptionsPopupMenu->addAction(QStringLiteral("Datenbank syncronisieren"), this, [this] {
        if (Controller && Controller->GetMainCtrl()) Controller->GetMainCtrl()->SynchronizeDatabases();
    });
    QAction* import = forward(DBOptionsPopupMenu, "Import from KYR Quorvex", [](C& c, int) { c.ImportMembers(); });
    import->setVisible(false);
}

// --- Tool buttons ---------------------------------------------------------------

void TBaseDBBrowserForm::SetToolButtons(QToolButton* database, QToolButton* search, QToolButton* up,
                                        QToolButton* back, QToolButton* forward, QToolButton* views,
                                        QToolButton* container) {
    // The modes are 0 database, 1 search and 2 container; the container button is the last
    // parameter but takes mode 2.
    ModeButtons_[0] = database;
    ModeButtons_[1] = search;
    ModeButtons_[2] = container;
    for (int mode = 0; mode < 3; ++mode) {
        QToolButton* b = ModeButtons_[mode];
        if (!b) continue;
        auto click = [this, mode](bool down) {
            if (Controller) Controller->OnModeButtonClick(mode, down);
        };
        // A button with a default action is wired through that action, whose trigger carries the
        // new checked state. A plain button is wired through clicked. Either way, the controller
        // gets the mode and the state.
        if (QAction* a = b->defaultAction()) {
            a->setEnabled(true);
            a->setCheckable(true);
            connect(a, &QAction::triggered, this, click);
        } else {
            b->setEnabled(true);
            b->setCheckable(true);
            connect(b, &QToolButton::clicked, this, click);
        }
    }
    UpButton_ = up;
    BackButton_ = back;
    ForwardButton_ = forward;
    if (up) connect(up, &QToolButton::clicked, this, [this] {
            if (Controller) Controller->OnUpButtonClick();
        });
    if (back) {
        connect(back, &QToolButton::clicked, this, [this] {
            if (Controller) Controller->OnBackButtonClick();
        });
        // Disabled until SetHistoryButtons reports history in that direction.
        back->setEnabled(false);
    }
    if (forward) {
        connect(forward, &QToolButton::clicked, this, [this] {
            if (Controller) Controller->OnForwardButtonClick();
        });
        forward->setEnabled(false);
    }
    if (views) {
        // With an instant popup, a click opens the view menu directly instead of acting as a
        // button.
        views->setMenu(ViewListViewPopupMenu);
        views->setPopupMode(QToolButton::InstantPopup);
        views->setEnabled(true);
    }
}

void TBaseDBBrowserForm::SetModeButtons(int mode) {
    for (int m = 0; m < 3; ++m) {
        QToolButton* b = ModeButtons_[m];
        if (!b) continue;
        // Only the button of mode is checked; a mode outside 0 to 2 unchecks all three.
        if (QAction* a = b->defaultAction())
            a->setChecked(m == mode);
        else
            b->setChecked(m == mode);
    }
}

void TBaseDBBrowserForm::SetUpButtonEnabled(bool enabled) {
    if (UpButton_) UpButton_->setEnabled(enabled);
}

void TBaseDBBrowserForm::SetHistoryButtons(bool backEnabled, bool forwardEnabled) {
    if (BackButton_) BackButton_->setEnabled(backEnabled);
    if (ForwardButton_) ForwardButton_->setEnabled(forwardEnabled);
}

// The entries are chosen once the menu has closed: choosing one rebuilds the menu.
void TBaseDBBrowserForm::ShowHistory(const std::vector<std::string>& back, const std::vector<std::string>& forward) {
    FillHistoryMenu(BackButton_, back, true);
    FillHistoryMenu(ForwardButton_, forward, false);
}

void TBaseDBBrowserForm::FillHistoryMenu(QToolButton* button, const std::vector<std::string>& captions, bool back) {
    // Without a button, or a button without a menu, there is nothing to fill.
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu) return;
    menu->clear();
    for (int i = 0; i < static_cast<int>(captions.size()); ++i) {
        // i is the caption's position in the list the controller gave, and it is passed back
        // unchanged.
        menu->addAction(Q(captions[static_cast<size_t>(i)]), this, [this, i, back] {
            QMetaObject::invokeMethod(this, [this, i, back] {
                if (!Controller) return;
                if (back)
                    Controller->OnBackMenuItemClick(i);
                else
                    Controller->OnForwardMenuItemClick(i);
            }, Qt::QueuedConnection);
        });
    }
}

// The desktop's opener shows the folder; no shell sees the path. A location
// without a folder (no file is open) opens nothing.
void TBaseDBBrowserForm::OpenDatabaseFolder() {
    // The path is read back from the location field, that is, from what ShowInfo last wrote there.
    if (const auto folder = DatabaseFolderOf(S(DBLocationEdit->text())))
        OpenUrl(QUrl::fromLocalFile(Q(*folder)));
}

// --- Panels -----------------------------------------------------------------------

void TBaseDBBrowserForm::ShowInfo(const CKyrBrowserInfo& info) {
    const int kind = info.InfoPanelKind;
    // Kind -1 is the search result view: the whole info column gives way to the search column.
    if (kind == -1) {
        InfoViewScrollBox->hide();
        SearchResultScrollBox->show();
    } else {
        // Exactly one info panel is visible for kinds 0, 1, 2 and -2; any other kind hides all
        // four.
        DatabaseViewPanel->setVisible(kind == 0);
        GroupViewPanel->setVisible(kind == 1);
        PersonViewPanel->setVisible(kind == 2);
        ContainerViewPanel->setVisible(kind == -2);
        InfoViewScrollBox->show();
        SearchResultScrollBox->hide();
    }
    // Every field is filled whatever the kind, so a panel shown later already holds this info's
    // texts.
    ShowText(DatabaseVersionEdit, Q(info.DatabaseVersion));
    ShowText(DBLocationEdit, Q(info.DBLocation));
    GroupCountLabel->setText(Q(info.GroupCount));
    PersonCountLabel->setText(Q(info.PersonCount));
    TestCountLabel->setText(Q(info.TestCount));
    ShowText(GroupNameEdit, Q(info.GroupName));
    ShowText(GroupContactPersonEdit, Q(info.GroupContactPerson));
    GroupsPersonCountLabel->setText(Q(info.GroupsPersonCount));
    GroupsTestCountLabel->setText(Q(info.GroupsTestCount));
    ShowText(PersonFullNameEdit, Q(info.PersonFullName));
    ShowText(PersonPhoneEdit, Q(info.PersonPhone));
    PersonEmailLabel->SetFullText(Q(info.PersonEmail));
    PersonsTestCountLabel->setText(Q(info.PersonsTestCount));
    // An empty container text keeps the label's earlier text, such as the count
    // RemovefromContainerItemClick wrote.
    if (!info.ObjectsInContainer.empty()) ObjectsInContainerLabel->setText(Q(info.ObjectsInContainer));
}

void TBaseDBBrowserForm::ShowBrowserPanel(bool visible) { BrowserPanel->setVisible(visible); }

void TBaseDBBrowserForm::ShowModePanel(int mode) {
    // Mode 0 shows the tree under the database link; modes 1 and 2 show a plain label with the
    // mode's name instead.
    BrowserLabel->setVisible(mode != 0);
    MoreSpeedButton->setVisible(mode == 0);
    TreeView->setVisible(mode == 0);
    SearchPanel->setVisible(mode == 1);
    ContainerPanel->setVisible(mode == 2);
    if (mode == 1) {
        BrowserLabel->setText(QStringLiteral("Search"));
        // Reapplies the current style and its ticks; the results themselves come from
        // SearchNowButtonClick.
        SetViewStyle(ViewStyle_);
        SearchPanel->setFocus();
    } else if (mode == 2) {
        BrowserLabel->setText(QStringLiteral("Container"));
        // The container mode uses the container's icon set for the list; every other mode uses the
        // normal set.
        SetListIcons(true);
        ContainerPanel->setFocus();
    } else {
        SetListIcons(false);
    }
}

void TBaseDBBrowserForm::SetListIcons(bool container) {
    // Needs a controller. The provider captures the flag by value, so it keeps the set chosen at
    // this call.
    Controller->ListModel().SetIconProvider(
        [container](int kind) { return QVariant(BrowserIcons::Icon(kind, container)); });
}

void TBaseDBBrowserForm::SetViewStyle(int style) {
    ViewStyle_ = style;
    // Style 3 shows the details tree; styles 0, 1 and 2 reconfigure the one icon view they share.
    if (style == 3) {
        ContentsListView->setCurrentWidget(ContentsDetailsView);
    } else {
        // Style 0 gives 32-pixel icons in a 100x64 grid, 1 gives small icons in rows, and 2 gives
        // small icons in columns. All wrap and rearrange when resized.
        const bool large = style == 0;
        ContentsIconView->setViewMode(large ? QListView::IconMode : QListView::ListMode);
        ContentsIconView->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
        ContentsIconView->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
        ContentsIconView->setWrapping(true);
        ContentsIconView->setResizeMode(QListView::Adjust);
        ContentsIconView->setMovement(QListView::Static);
        ContentsIconView->setGridSize(large ? QSize(100, 64) : QSize());
        ContentsListView->setCurrentWidget(ContentsIconView);
    }
    // Ticks the entry for style in each ticked view menu and unticks the others.
    for (QAction* a : ViewStyleItems_) a->setChecked(a->data().toInt() == style);
}

QAbstractItemView* TBaseDBBrowserForm::CurrentListView() const {
    // Returns the view that is visible now, since styles 0 to 2 all use the icon view.
    return ViewStyle_ == 3 ? static_cast<QAbstractItemView*>(ContentsDetailsView) : ContentsIconView;
}

void TBaseDBBrowserForm::ExpandNode(const QModelIndex& node) { TreeView->expand(node); }

void TBaseDBBrowserForm::FocusTree() { TreeView->setFocus(); }

void TBaseDBBrowserForm::FocusList() { CurrentListView()->setFocus(); }

void TBaseDBBrowserForm::DockForm(QWidget* form) {
    // The panel is shown even without a form, so a null form reveals just the close row.
    LowerViewPanel->show();
    if (!form) return;
    // The controller's rule derives the docked height from the form's height, the view panel's
    // height and the form's minimum height.
    const int height =
        CaKyrDBBrowserCtrl::LowerPanelHeight(form->height(), ViewPanel->height(), form->minimumSizeHint().height());
    // Plain widget flags make the form a child inside the layout instead of a window of its own.
    form->setWindowFlags(Qt::Widget);
    LowerViewPanel->layout()->addWidget(form);
    // The upper part gets the rest, never below 0: a 700-pixel view and a height of 250 give 450
    // above and 250 below.
    HorizontalViewSplitter->setSizes({std::max(0, ViewPanel->height() - height), height});
    // The focus goes straight from the list or the tree to the form: passing
    // through the browser form would make them drop the selection that the
    // docked view belongs to.
    form->show();
    // Raised so the close row stays above the form in stacking order.
    ClosePanel->raise();
    form->setFocus();
}

void TBaseDBBrowserForm::RedockForm(QWidget* form) {
    if (!form) return;
    // Checked before the form moves. Focus is given back only when it was in the lower view, so
    // redocking does not take it from the tree or the list.
    const bool hadFocus = IsInside(QApplication::focusWidget(), LowerViewPanel);
    form->setWindowFlags(Qt::Widget);
    LowerViewPanel->layout()->addWidget(form);
    form->show();
    ClosePanel->raise();
    if (hadFocus) form->setFocus();
}

void TBaseDBBrowserForm::HideLowerView() { LowerViewPanel->hide(); }

void TBaseDBBrowserForm::HighlightLowerView(QWidget* headerPanel, bool active) {
    // Active uses the highlight colours; inactive uses the button colour with black text.
    const QColor back = active ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button);
    const QColor text = active ? palette().color(QPalette::HighlightedText) : QColor(Qt::black);
    for (QWidget* w : {headerPanel, static_cast<QWidget*>(LowerViewPanel)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, back);
        w->setPalette(p);
        // The Window colour is painted only when the widget fills its background.
        w->setAutoFillBackground(true);
    }
    // Only the header's direct QLabel children get the text colour.
    for (QObject* child : headerPanel->children()) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, text);
            label->setPalette(p);
        }
    }
}

void TBaseDBBrowserForm::LowerViewFocusChanged(QWidget* old, QWidget* now) {
    if (!Controller) return;
    const bool wasInside = IsInside(old, LowerViewPanel);
    const bool isInside = IsInside(now, LowerViewPanel);
    // Reports only crossings of the lower view's edge. Moves within it, or between two widgets
    // outside it, say nothing.
    if (isInside != wasInside) Controller->SetLowerViewActive(isInside);
}

bool TBaseDBBrowserForm::EditGroup(CKyrGroup& group) {
    // The editor lives only for this call, and its result is returned as it is.
    CKyrEditGroupCtrl editor;
    return editor.Edit(&group);
}

bool TBaseDBBrowserForm::EditPerson(CKyrPerson& person, bool isNew) {
    CKyrEditPersonCtrl editor;
    return editor.Edit(&person, isNew);
}

// --- Events ------------------------------------------------------------------------

// The controller hears which view has the focus. Popup menus and other windows
// take the focus only for a moment: losing it to them changes nothing. The
// focus that comes back with the window does tell: a click into the list of a
// window left inactive by a dialog gives the list the focus only so. Nor does
// the focus going into the docked analysis change the selection: the analysis
// is of what the list or the tree shows selected, which the commands go on
// acting on.
bool TBaseDBBrowserForm::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is handled before the controller check, since a resize only refits columns and
    // needs no controller.
    if (watched == ContentsDetailsView->viewport()) {
        if (event->type() == QEvent::Resize) FitListColumns();
        return QWidget::eventFilter(watched, event);
    }
    if (!Controller) return QWidget::eventFilter(watched, event);
    if (watched == DBLocationEdit) {
        if (event->type() == QEvent::MouseButtonDblClick) OpenDatabaseFolder();
        return QWidget::eventFilter(watched, event);
    }
    const bool tree = watched == TreeView;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool in = event->type() == QEvent::FocusIn;
        // A focus out toward the docked lower view does not count as this view losing focus, so
        // the selection it shows stays active.
        const bool toLowerView = !in && IsInside(QApplication::focusWidget(), LowerViewPanel);
        // Popup focus changes are ignored both ways; a window activation counts only when the
        // focus comes in.
        if (reason != Qt::PopupFocusReason && (in || reason != Qt::ActiveWindowFocusReason) && !toLowerView) {
            if (tree)
                Controller->SetTreeFocus(in);
            else
                Controller->SetListFocus(in);
        }
    } else if (event->type() == QEvent::KeyPress) {
        // The key is consumed only when ViewKeyPress used it; otherwise the view's own key
        // handling runs.
        return ViewKeyPress(tree, static_cast<QKeyEvent*>(event)->key()) || QWidget::eventFilter(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

// The keys of a file manager on the tree and the list: Delete deletes the
// selection (after its question), F2 edits it, Enter opens it: a list item is
// opened, a tree node is expanded or collapsed. True when the key was used.
bool TBaseDBBrowserForm::ViewKeyPress(bool tree, int key) {
    switch (key) {
    case Qt::Key_Delete:
        // Delete and F2 are always consumed, whether or not anything is selected.
        Controller->DeleteSelected();
        return true;
    case Qt::Key_F2:
        Controller->EditSelected();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (tree) {
            const QModelIndex node = Controller->SelectedNode();
            // Toggles the selected node's expansion; without a valid node, the key goes on to the
            // tree.
            if (node.isValid()) TreeView->setExpanded(node, !TreeView->isExpanded(node));
            return node.isValid();
        }
        if (SelectedRow() >= 0) Controller->OpenListItem(SelectedRow());
        return false;  // the list's own handling goes on
    default:
        return false;
    }
}

// Gives -1 without a controller; callers treat any negative row as no selection.
int TBaseDBBrowserForm::SelectedRow() const { return Controller ? Controller->SelectedRow() : -1; }

QMenu* TBaseDBBrowserForm::ListMenuFor(int infoPanelKind, int itemKind) const {
    // Info panel kind -2 means the list shows the container, whose menus begin with removal from
    // it.
    const bool container = infoPanelKind == -2;
    switch (itemKind) {
    case 1: return container ? GroupInContainerPopupMenu : GroupPopupMenu;
    case 2: return container ? PersonInContainerPopupMenu : PersonPopupMenu;
    case 3: return container ? TestInContainerPopupMenu : TestPopupMenu;
    // Any other kind, including -1 for no selection, gets the list's general menu.
    default: return container ? ContentsListViewInContainerPopupMenu : ContentsListViewPopupMenu;
    }
}

void TBaseDBBrowserForm::ContentsListViewContextMenu(const QPoint& pos) {
    if (!Controller) return;
    const int row = SelectedRow();
    // Uses the selected row's kind, not the item under the click, so a click on empty space still
    // offers the selected item's menu.
    const int kind = row >= 0 ? Controller->ListModel().Item(row).Kind : -1;
    // pos is in the viewport coordinates of the visible view, so it is mapped through that view to
    // the screen.
    ListMenuFor(Controller->InfoPanelKind(), kind)->popup(CurrentListView()->viewport()->mapToGlobal(pos));
}

void TBaseDBBrowserForm::TestPopupMenuPopup() {
    if (!Controller) return;
    // Visibility changes only while a person is selected in the tree; otherwise it keeps its
    // previous state.
    if (CKyrPerson* person = Controller->GetSelectedTreePerson())
        SendToKyrQuorvexMenuItem->setVisible(Controller->IsLinkedToWebService(person));
    SendToKyrQuorvexMenuItem->setEnabled(!Controller->IsWebSendRunning());  // one send at a time
}

void TBaseDBBrowserForm::RemovefromContainerItemClick() {
    const int row = SelectedRow();
    if (!Controller || row < 0) return;
    // The controller's container and the list model each drop the item at the same row index.
    Controller->RemoveFromContainer(row);
    Controller->ListModel().RemoveItemAt(row);
    // The label is rewritten from a loaded string resource followed by the controller's new count.
    ObjectsInContainerLabel->setText(
        Q(platform::LoadStr(7077) + ": " + std::to_string(Controller->GetContainerCount())));
}

// A search of the whole database may go on after the click, until the
// controller says it has ended (ShowSearching).
void TBaseDBBrowserForm::SearchNowButtonClick() {
    if (!Controller) return;
    // Kind -1 switches the info column to the search column (see ShowInfo) before searching.
    Controller->ShowInfoPanel(-1);
    SetListIcons(false);
    SetViewStyle(3);
    const TSearchPanel::Query q = SearchPanel->CurrentQuery();
    // A whole-database search returns here; its rows arrive through the list model, and its end
    // through ShowSearching.
    if (q.WholeDatabase) {
        Controller->SearchDatabase(q.Text, q.Kind, q.StartsWith, q.CaseSensitive);
        return;
    }
    Controller->SearchShownItems(q.Text, q.Kind, q.StartsWith, q.CaseSensitive);
    // A search of the shown items has finished when it returns, so the selection is refreshed at
    // once.
    Controller->SelectionChanged();
}

void TBaseDBBrowserForm::ShowSearching(bool searching) {
    SearchPanel->SetSearching(searching);
    Searching_ = searching;
    // Each start or end resets the fit state, so each search fits once to its first results, and a
    // fit still pending at the end is skipped.
    SearchFit_ = SearchFit::None;
    // The final fit at the end covers all the results.
    if (!searching) FitListColumns();
}
