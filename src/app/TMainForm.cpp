/*
 * The program's main window: it builds the menu bar, the toolbar, a stacked client area with an
 * empty placeholder, and the status bar, then creates the main controller that drives the program.
 * The window serves that controller in return, with the dialogs it opens (settings, backup,
 * synchronisation, tests, file choosers, progress) and the enable states it sets. Menus and
 * toolbar are built before the controller, because the later wiring connects their actions to the
 * controller and to the browser it provides. The status bar reads its texts from the controller
 * through a provider set once in the constructor.
 */
#include "app/TMainForm.h"

#include "app/AppPrinter.h"
#include "app/CKyrBMainCtrl.h"
#include "app/NimbaraApplication.h"
#include "app/TAboutForm.h"
#include "app/TBackupZipForm.h"
#include "app/TDBConvertForm.h"
#include "app/TDBSettingsForm.h"
#include "app/TMainStatusBar.h"
#include "app/TSplashForm.h"
#include "app/TSyncForm.h"
#include "app/UserManual.h"
#include "browser/BrowserMenuStates.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/TBaseDBBrowserForm.h"
#include "measure/TManualDataInputForm.h"
#include "measure/TTestForm.h"
#include "model/DBTools.h"
#include "model/Settings.h"
#include "platform/Paths.h"
#include "widgets/WorkProgress.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QIcon>
#include <QMenuBar>
#include <QPrintDialog>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// Icons are SVG resources named without a suffix: Icon("print") loads ":/icons/print.svg".
QIcon Icon(const QString& name) { return QIcon(QString(":/icons/%1.svg").arg(name)); }

// Shows the hourglass for its lifetime, also when an exception leaves the scope.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Each restore undoes one set, so nested WaitCursor scopes unwind in order.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TMainForm::TMainForm(Settings& settings, PasswordPrompt& passwords, TSplashForm* splash)
    : settings_(settings), passwords_(passwords) {
    setWindowTitle(QString::fromUtf8("KYR Labs Körperanalyse Software "));
    setWindowIcon(Icon("IDI_KYR_MAIN"));
    setMinimumSize(200, 320);
    BuildMenus();
    BuildToolBar();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    clientArea_ = new QStackedWidget(central);
    auto* placeholder = new QFrame(clientArea_);
    placeholder->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    BrowserPlaceholder = placeholder;
    clientArea_->addWidget(BrowserPlaceholder);
    layout->addWidget(clientArea_, 1);
    MainStatusBar = new TMainStatusBar(central);
    layout->addWidget(MainStatusBar);
    setCentralWidget(central);

    if (splash) splash->StartCloseTimer();
    // Set before the controller is created below.
    DBTools::SIPreferredFlag = true;

    bool firstRun = false;
    {
        // The hourglass covers the controller's creation and ends with this block, also when that
        // creation throws.
        WaitCursor wait;
        // The settings file the program really uses, wherever it was started
        // from. A link whose target is missing is no first run: the settings
        // named it at start.
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link still exists here; any other
        // error leaves an unknown status, which exists() reads as false, so it counts as a first
        // run.
        firstRun = !std::filesystem::exists(std::filesystem::symlink_status(settings_.File(), ec));
        mainCtrl_ = std::make_unique<CKyrBMainCtrl>(this, settings_, passwords_);
    }
    // Each field is filled only when its getter succeeds; the others keep the Content defaults.
    MainStatusBar->SetProvider([this] {
        TMainStatusBar::Content c;
        std::string name;
        if (mainCtrl_->GetSelectedGroupName(name)) c.group = name;
        if (mainCtrl_->GetSelectedPersonName(name)) c.person = name;
        if (mainCtrl_->GetSelectedTestName(name)) c.test = name;
        c.lastImportTime = mainCtrl_->GetLastImportTimeText();
        return c;
    });
    // A controller that is missing or has terminated while starting skips the browser, the
    // exception policy and the first-run settings.
    if (IsTerminated()) return;

    // The browser takes the placeholder's place and starts in the database view.
    if (CKyrBDBBrowserCtrl* browser = mainCtrl_->GetBrowserCtrl()) {
        auto* form = new TBaseDBBrowserForm(browser, clientArea_);
        form->SetToolButtons(DatabaseToolButton, SearchToolButton, UpToolButton, BackToolButton,
                             ForwardToolButton, ListViewsToolButton, ContainerToolButton);
        ConnectBrowserCommands();
        ConnectAnalysisCommands();
        // Triggering the checkable action checks it and emits triggered, as a click on the button
        // would.
        DatabaseToolButton->defaultAction()->trigger();
    }

    // The cast yields null for any other application object, and then no policy is set.
    if (auto* app = dynamic_cast<NimbaraApplication*>(QCoreApplication::instance()))
        app->SetTerminateOnException(true);
    // Runs before the window is shown, which is why RunSettingsDialog centres the dialog on the
    // screen.
    if (firstRun) mainCtrl_->ShowSettings();
}

TMainForm::~TMainForm() = default;

// A missing controller counts as terminated.
bool TMainForm::IsTerminated() const { return !mainCtrl_ || mainCtrl_->IsTerminated(); }

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Keeps the menu bar inside the window also where the desktop offers a global menu bar.
    bar->setNativeMenuBar(false);

    FilePopupMenu = bar->addMenu("Ordner");
    QMenu* base = FilePopupMenu->addMenu("Generelle DB Funktionen");
    AddGroupItem = base->addAction(QString::fromUtf8("Gruppe hinzufügen"));
    RemoveGroupItem = base->addAction("Gruppe entfernen");
    ViewEditGroupItem = base->addAction(QString::fromUtf8("Gruppe sehen/ändern"));
    base->addSeparator();
    AddPersonItem = base->addAction(QString::fromUtf8("Person hinzufügen"));
    RemovePersonItem = base->addAction("Person entfernen");
    ViewEditPersonItem = base->addAction(QString::fromUtf8("Person sehen/ändern"));
    Settings1 = FilePopupMenu->addAction("&Einstellungen");
    Backup1 = FilePopupMenu->addAction("&Sichern");
    FilePopupMenu->addSeparator();
    ExportDataItem = FilePopupMenu->addAction(Icon("export"), "Daten exportieren");
    ExportDataItem->setToolTip("Daten Exportieren");
    Printersetup1 = FilePopupMenu->addAction("Druckereinstellungen");
    PrintPreviewItem = FilePopupMenu->addAction(Icon("preview"), "Druck Vor&schau");
    PrintPreviewItem->setToolTip("Drucke Vorschau");
    PrintItem = FilePopupMenu->addAction(Icon("print"), "&Drucken");
    PrintItem->setToolTip("Drucken");
    FilePopupMenu->addSeparator();
    Exit1 = FilePopupMenu->addAction("&Bearbeiten");

    TestPopupMenu = bar->addMenu("Test");
    AddTestManuallyItem = TestPopupMenu->addAction(QString::fromUtf8("Test manuell hinzufügen"));
    PerformTestItem = TestPopupMenu->addAction(Icon("performtest"), QString::fromUtf8("Test durchführen"));

    AnalysisPopupMenu = bar->addMenu("Auswertung");
    ContainerAnalysis = AnalysisPopupMenu->addAction("Sammeltopf");
    AnalysisPopupMenu->addSeparator();
    TestAnalysis1 = AnalysisPopupMenu->addAction("Testanalyse");
    Compare1 = AnalysisPopupMenu->addAction(Icon("compare"), "Vergleiche");
    Compare1->setToolTip("Tests Vergleichen");

    HelpPopupMenu = bar->addMenu("Hilfe");
    MenuItem1 = HelpPopupMenu->addAction("Hilfe &Inhalte");
    MenuItem2 = HelpPopupMenu->addAction(QString::fromUtf8("Über"));

    // The database commands come with the browser and the measurement with
    // their own parts; until then they cannot be chosen.
    for (QAction* a : {AddGroupItem, RemoveGroupItem, ViewEditGroupItem, AddPersonItem,
                       RemovePersonItem, ViewEditPersonItem, ExportDataItem,
                       PrintPreviewItem, PrintItem, AddTestManuallyItem, PerformTestItem, Compare1})
        a->setEnabled(false);

    connect(Settings1, &QAction::triggered, this, &TMainForm::Settings1Click);
    connect(Backup1, &QAction::triggered, this, &TMainForm::Backup1Click);
    connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    connect(Printersetup1, &QAction::triggered, this, &TMainForm::Printersetup1Click);
    connect(MenuItem1, &QAction::triggered, this, &TMainForm::MenuItem1Click);
    connect(MenuItem2, &QAction::triggered, this, &TMainForm::MenuItem2Click);
}

// Buttons are appended in call order, so the order of the calls is the toolbar's order. An empty
// hint takes the caption as tooltip: AddButton("up", "Auf", "", false) shows only the icon with
// tooltip "Auf". Each button starts disabled.
QToolButton* TMainForm::AddButton(const QString& icon, const QString& caption, const QString& hint,
                                  bool showCaption) {
    auto* button = new QToolButton(ButtonsToolBar);
    button->setIcon(Icon(icon));
    button->setText(caption);
    button->setToolTip(hint.isEmpty() ? caption : hint);
    button->setAutoRaise(true);
    button->setToolButtonStyle(showCaption ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    button->setEnabled(false);
    ButtonsToolBar->addWidget(button);
    return button;
}

void TMainForm::BuildToolBar() {
    ButtonsToolBar = addToolBar("ButtonsToolBar");
    ButtonsToolBar->setMovable(false);
    ButtonsToolBar->setFloatable(false);
    ButtonsToolBar->setIconSize(QSize(24, 24));
    ButtonsToolBar->setFixedHeight(35);
    // No context menu, so the toolbar cannot be hidden from it.
    ButtonsToolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    BackPopupMenu = new QMenu(this);
    ForwardPopupMenu = new QMenu(this);
    BackToolButton = AddButton("back", QString::fromUtf8("Zurück"), "", false);
    BackToolButton->setMenu(BackPopupMenu);
    // The main part of the button acts on a click, while its arrow opens the menu.
    BackToolButton->setPopupMode(QToolButton::MenuButtonPopup);
    ForwardToolButton = AddButton("forward", QString::fromUtf8("Vorwärts"), "", false);
    ForwardToolButton->setMenu(ForwardPopupMenu);
    ForwardToolButton->setPopupMode(QToolButton::MenuButtonPopup);
    UpToolButton = AddButton("up", "Auf", "", false);
    ButtonsToolBar->addSeparator();

    DatabaseToolButton = AddButton("database", " Datenbank ", "Ansicht Datenbankpfad", true);
    SearchToolButton = AddButton("search", "Suche", "Suchen die Database durch", true);
    ContainerToolButton = AddButton("container", "Sammeltopf", "Datenbank Verknüpfungen' Sammeltopf", true);
    // One view at a time, and all may be up.
    viewGroup_ = new QActionGroup(this);
    viewGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QToolButton* b : {DatabaseToolButton, SearchToolButton, ContainerToolButton}) {
        // setDefaultAction makes the button show the action's icon, text and tooltip, so these are
        // copied from the button first.
        auto* action = new QAction(b->icon(), b->text(), viewGroup_);
        action->setIconText(b->text());  // keeps the blanks around " Datenbank "
        action->setToolTip(b->toolTip());
        action->setCheckable(true);
        // The view actions start disabled until something else enables them.
        action->setEnabled(false);
        b->setDefaultAction(action);
    }
    // Not tied to Compare1: in the basket it compares with nothing selected,
    // while the menu item follows the selection.
    TrainerToolButton = AddButton("compare", "Vergleiche", "Tests Vergleichen", true);
    ButtonsToolBar->addSeparator();

    ExportDataToolButton = AddButton("export", "", "", false);
    // With a default action the button triggers the menu action and follows its enabled state, so
    // one setEnabled covers menu and button.
    ExportDataToolButton->setDefaultAction(ExportDataItem);
    PrintToolButton = AddButton("print", "", "", false);
    PrintToolButton->setDefaultAction(PrintItem);
    PrintPreviewToolButton = AddButton("preview", "", "", false);
    PrintPreviewToolButton->setDefaultAction(PrintPreviewItem);
    ButtonsToolBar->addSeparator();

    DeleteToolButton = AddButton("delete", "", QString::fromUtf8("Lösche ausgewähltes Element"), false);
    ButtonsToolBar->addSeparator();
    // The caption comes from the default action's text, since the button's own caption is empty.
    PerformTestToolButton = AddButton("performtest", "", "", true);
    PerformTestToolButton->setDefaultAction(PerformTestItem);
    ButtonsToolBar->addSeparator();
    ListViewsToolButton = AddButton("listviews", "Ansichten", "", false);
    ListViewsToolButton->setIconSize(QSize(31, 24));

    // Made without AddButton, so it is not disabled; it is hidden instead through the action
    // addWidget returns, until ShowWebImportButton.
    ImportKyrQuorvexToolButton = new QToolButton(ButtonsToolBar);
    ImportKyrQuorvexToolButton->setIcon(Icon("quorvex"));
    ImportKyrQuorvexToolButton->setText("KYR Quorvex");
    ImportKyrQuorvexToolButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ImportKyrQuorvexToolButton->setAutoRaise(true);
    ImportKyrQuorvexAction = ButtonsToolBar->addWidget(ImportKyrQuorvexToolButton);
    ImportKyrQuorvexAction->setVisible(false);
}

// The database commands act on the browser's selection.
void TMainForm::ConnectBrowserCommands() {
    CKyrBDBBrowserCtrl* browser = mainCtrl_->GetBrowserCtrl();
    // Connects an action to a member function that is called on the browser each time the action
    // triggers.
    const auto to = [this, browser](QAction* action, void (CaKyrDBBrowserCtrl::*command)()) {
        connect(action, &QAction::triggered, this, [browser, command] { (browser->*command)(); });
    };
    to(RemoveGroupItem, &CaKyrDBBrowserCtrl::DeleteSelected);
    to(RemovePersonItem, &CaKyrDBBrowserCtrl::DeleteSelected);
    to(ViewEditGroupItem, &CaKyrDBBrowserCtrl::EditSelected);
    to(ViewEditPersonItem, &CaKyrDBBrowserCtrl::EditSelected);
    to(AddPersonItem, &CaKyrDBBrowserCtrl::AddPerson);
    connect(AddGroupItem, &QAction::triggered, this, [browser] { browser->AddGroup(); });
    connect(DeleteToolButton, &QToolButton::clicked, this, [browser] { browser->DeleteSelected(); });
    connect(PerformTestItem, &QAction::triggered, this, [this] { mainCtrl_->PerformTest(); });
    connect(AddTestManuallyItem, &QAction::triggered, this, [this] { mainCtrl_->AddTestManually(); });
    connect(Compare1, &QAction::triggered, this, [this] { mainCtrl_->CompareTests(); });
    connect(TrainerToolButton, &QToolButton::clicked, this, [this] { mainCtrl_->CompareTests(); });
    // The first states come from the selection the browser already has.
    SetMenuStates(MenuStatesFor(browser->GetSelectionKind(), browser->InfoPanelKind()));
}

// Only the commands that work follow the selection; the others stay
// disabled until their part exists.
void TMainForm::SetMenuStates(const CKyrMenuStates& s) {
    DeleteToolButton->setEnabled(s.DeleteEnabled);
    DeleteToolButton->setDown(s.DeleteDown);  // pressed while nothing can be deleted
    AddGroupItem->setEnabled(s.AddGroup);
    for (QAction* a : {RemoveGroupItem, ViewEditGroupItem, AddPersonItem}) a->setEnabled(s.GroupCommands);
    for (QAction* a : {RemovePersonItem, ViewEditPersonItem}) a->setEnabled(s.PersonCommands);
    for (QAction* a : {PerformTestItem, AddTestManuallyItem}) a->setEnabled(s.PerformTest);
    Compare1->setEnabled(s.Compare);
    TrainerToolButton->setEnabled(s.Trainer);
}

// Also enables or disables the export toolbar button, which uses this action as its default.
void TMainForm::SetExportEnabled(bool enable) { ExportDataItem->setEnabled(enable); }

void TMainForm::SetPrintEnabled(bool enable) {
    PrintItem->setEnabled(enable);
    PrintPreviewItem->setEnabled(enable);
}

// update only schedules a repaint; ShowWaiting below repaints at once.
void TMainForm::InvalidateStatusBar() { MainStatusBar->update(); }

// The hourglass with the arrow. The text is drawn at once: where the window
// cannot answer while it waits (one request inside a reply's handling), it
// has said on what before.
void TMainForm::ShowWaiting(const std::string& text) {
    MainStatusBar->SetWaitingText(QString::fromStdString(text));
    MainStatusBar->repaint();
    // An empty text also restores the window's normal cursor; any other text shows the busy
    // cursor.
    if (text.empty())
        unsetCursor();
    else
        setCursor(Qt::BusyCursor);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // While a web send runs, closing is refused: the send is cancelled and close is retried every
    // 100 ms, cancelling again on each retry until no send is running.
    if (mainCtrl_ && mainCtrl_->IsSendingToWebService()) {
        mainCtrl_->CancelWebSend();
        event->ignore();
        QTimer::singleShot(100, this, [this] { close(); });  // once the send has ended
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::ShowWebImportButton() { ImportKyrQuorvexAction->setVisible(true); }

void TMainForm::HideWebImportButton() { ImportKyrQuorvexAction->setVisible(false); }

void TMainForm::ShowClientForm(QWidget* form) {
    QWidget* shown = clientArea_->currentWidget();
    // The previous form is hidden unless it is the placeholder or the form about to be shown.
    if (shown && shown != form && shown != BrowserPlaceholder) shown->hide();
    // A null form only hides the shown one; the stack's current page does not change.
    if (!form) return;
    // A form is added to the stack once; later calls only switch to it.
    if (clientArea_->indexOf(form) < 0) clientArea_->addWidget(form);
    clientArea_->setCurrentWidget(form);
    form->show();
}

// The old program kept its tables in "Common Files/KyrDB20" beside the
// present database's "KyrDB30".
std::string TMainForm::ChooseOldDatabaseFile() {
    const auto folder = platform::ProgramFilesDir() / "Common Files" / "KyrDB20";
    // Cancelling returns an empty string.
    return QFileDialog::getOpenFileName(this, "Select Old(BDE/Paradox) Database", QString::fromStdString(folder.string()),
                                        "Database files (*.db *.DB)")
        .toStdString();
}

std::unique_ptr<DBConvertView> TMainForm::CreateConvertView() { return std::make_unique<TDBConvertForm>(this); }

void TMainForm::RunSettingsDialog(CaKyrDatabase* database) {
    // The dialog lives on the stack and exec blocks until it is closed.
    TDBSettingsForm dialog(settings_, database, passwords_, this);
    // On a first start the window is not shown yet: centre on the screen.
    if (!isVisible())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
}

std::unique_ptr<BackupProgressView> TMainForm::CreateBackupView() {
    return std::make_unique<TBackupZipForm>(this);
}

std::unique_ptr<WorkProgress> TMainForm::StartWork(const std::string& text, int steps) {
    return std::make_unique<WorkProgress>(QString::fromStdString(text), steps, this);
}

// Returns exec's result, Accepted or Rejected.
int TMainForm::RunSyncDialog(CKyrSyncCtrl& sync) {
    TSyncForm dialog(this, sync);
    return dialog.exec();
}

// A test comes back only when the dialog reports it saved; otherwise the result is null.
CKyrCompleteVavovuTest* TMainForm::RunTestDialog(CKyrBDataManager& dataManager, CKyrPerson& person, bool manual) {
    if (manual) {
        TManualDataInputForm dialog(&dataManager, &person, this);
        dialog.exec();
        return dialog.Saved() ? dialog.Test() : nullptr;
    }
    TTestForm dialog(&dataManager, &person, this);
    dialog.exec();
    return dialog.Saved() ? dialog.Test() : nullptr;
}

void TMainForm::Settings1Click() { mainCtrl_->ShowSettings(); }

void TMainForm::Backup1Click() { mainCtrl_->BackupDatabase(); }

// Goes through closeEvent, so a running web send delays the close.
void TMainForm::Exit1Click() { close(); }

void TMainForm::Printersetup1Click() {
    // The dialog edits the application's printer object itself, so the choices remain after it
    // closes.
    QPrintDialog dialog(&AppPrinter(), this);
    dialog.setWindowTitle("Druckereinstellungen");
    dialog.exec();
}

void TMainForm::MenuItem1Click() { UserManual::Open(); }

void TMainForm::MenuItem2Click() {
    TAboutForm about;
    about.exec();
}

// The analysis menu and the docked view's print, preview and export.
void TMainForm::ConnectAnalysisCommands() {
    // The lambdas keep a plain pointer to the controller the window owns.
    CKyrBMainCtrl* ctrl = mainCtrl_.get();
    connect(PrintItem, &QAction::triggered, this, [ctrl] { ctrl->Print(); });
    connect(PrintPreviewItem, &QAction::triggered, this, [ctrl] { ctrl->PrintPreview(); });
    connect(ExportDataItem, &QAction::triggered, this, [ctrl] { ctrl->ExportData(); });
    connect(TestAnalysis1, &QAction::triggered, this, [ctrl] { ctrl->AnalyseSelectedTest(); });
    // Pressed first, so the browser always hears the click of a pressed button.
    connect(ContainerAnalysis, &QAction::triggered, this, [this] {
        QAction* basket = ContainerToolButton->defaultAction();
        basket->setChecked(false);
        // Trigger toggles a checkable action, so unchecking first means the menu item always
        // leaves the basket checked and emits triggered.
        basket->trigger();
    });
}

// The file need not exist: a new name makes a new database.
std::string TMainForm::ChooseDatabaseFile(const std::string& folder) {
    // AnyFile lets a name that does not exist yet be chosen; without a suffix ".s3db" is added, so
    // "kunden" becomes "kunden.s3db".
    QFileDialog dialog(this, "Load database", QString::fromStdString(folder), "SQLite-database files (*.s3db)");
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix("s3db");
    // Cancelling, or a dialog with no selection, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}
