/*
 * Builds the sync dialog: on the left the target's place and contents with a hidden busy panel, on
 * the right the instructions and the four action buttons. Every decision goes through Ctrl. The
 * combo box is filled from RecentFiles and SelectedIndex, and the tree from TargetTree, but only
 * while HasTarget is true. Browsing or picking an entry calls Browse or Select and then refills
 * both from Ctrl. An action button goes through RunAction, which locks the controls, shows the
 * busy panel, calls Run with a progress callback and closes the dialog with result 1. Closing
 * gives result 2.
 */
#include "app/TSyncForm.h"

#include "app/CKyrSyncCtrl.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using platform::LoadStr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Builds the whole subtree depth-first before it is attached. Each item keeps the node's
// ImageIndex under Qt::UserRole in column 0. The returned root has no parent until the caller adds
// it to the tree.
QTreeWidgetItem* TreeItem(const CKyrSyncCtrl::TreeNode& node) {
    auto* item = new QTreeWidgetItem(QStringList{Q(node.Text)});
    item->setData(0, Qt::UserRole, node.ImageIndex);
    for (const auto& child : node.Children) item->addChild(TreeItem(child));
    return item;
}

QLabel* Instruction(const char* action, const char* text, QWidget* parent) {
    // The action is shown in bold, with the text on the next line; the tags make the label show
    // rich text.
    auto* label = new QLabel(QString::fromUtf8("<b>%1</b><br>%2").arg(QString::fromUtf8(action), QString::fromUtf8(text)), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TSyncForm::TSyncForm(QWidget* owner, CKyrSyncCtrl& ctrl) : QDialog(owner), Ctrl(ctrl) {
    setWindowTitle("Synchrosisiere Datenbanken");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    // BrowseButtonClick calls only through this member, so replacing it changes how the file is
    // picked and nothing else.
    ChooseFile = [this] { return DefaultChooser(); };

    auto* target = new QGroupBox("Zieldatenbank", this);
    DBComboBox = new QComboBox(target);
    DBComboBox->setMinimumWidth(260);
    BrowseButton = new QPushButton("...", target);
    BrowseButton->setFixedWidth(30);
    DBTreeView = new QTreeWidget(target);
    DBTreeView->setHeaderHidden(true);
    DBTreeView->setMinimumHeight(220);
    AnimationPanel = new QWidget(target);
    AnimationPanel->setAutoFillBackground(true);
    AnimationPanel->setStyleSheet("background: white;");
    LoadAnimate = new QProgressBar(AnimationPanel);
    LoadAnimate->setRange(0, 0);  // runs while an action runs
    InfoLabel = new QLabel("Starte", AnimationPanel);
    auto* panel = new QVBoxLayout(AnimationPanel);
    panel->addWidget(LoadAnimate);
    panel->addWidget(new QLabel("Synchronisiere...", AnimationPanel));
    panel->addWidget(InfoLabel);
    // The busy panel stays hidden until RunAction shows it, and RunAction hides it again when it
    // is done.
    AnimationPanel->hide();

    auto* place = new QHBoxLayout;
    place->addWidget(DBComboBox, 1);
    place->addWidget(BrowseButton);
    auto* left = new QVBoxLayout(target);
    left->addWidget(new QLabel("Speicherort:", target));
    left->addLayout(place);
    left->addWidget(new QLabel("Inhalte:", target));
    left->addWidget(DBTreeView, 1);
    left->addWidget(AnimationPanel);

    auto* help = new QGroupBox("Anleitungen", this);
    auto* right = new QVBoxLayout(help);
    right->addWidget(Instruction("Synchronisiere", "Beide Datenbanken werden vereint", help));
    right->addWidget(Instruction("Exportiere", "Daten der derzeitigen Datenbank warden in Zieldatenbank exportiert", help));
    right->addWidget(Instruction("Importiere", "Daten der Zieldatenbank warden in die bestehende Datenbank importiert", help));
    right->addStretch();
    SyncSpeedButton = new QPushButton("Synchronisiere", help);
    ExportSpeedButton = new QPushButton("Exportiere", help);
    ImportSpeedButton = new QPushButton("Importieren", help);
    CloseSpeedButton = new QPushButton(QString::fromUtf8("Schließe"), help);
    for (QPushButton* b : {SyncSpeedButton, ExportSpeedButton, ImportSpeedButton, CloseSpeedButton}) {
        b->setAutoDefault(false);
        right->addWidget(b);
    }

    auto* layout = new QHBoxLayout(this);
    // The target box and the instruction box share the width in a ratio of 3 to 2.
    layout->addWidget(target, 3);
    layout->addWidget(help, 2);

    // activated fires only when the user picks an entry, so setting the index while filling the
    // combo box never calls DBComboBoxChange.
    FillComboBox();
    ShowTargetTree();
    connect(BrowseButton, &QPushButton::clicked, this, &TSyncForm::BrowseButtonClick);
    // activated also fires when the user picks the entry that is already current, so Select runs
    // again even then.
    connect(DBComboBox, &QComboBox::activated, this, &TSyncForm::DBComboBoxChange);
    connect(SyncSpeedButton, &QPushButton::clicked, this, &TSyncForm::SyncSpeedButtonClick);
    connect(ExportSpeedButton, &QPushButton::clicked, this, &TSyncForm::ExportSpeedButtonClick);
    connect(ImportSpeedButton, &QPushButton::clicked, this, &TSyncForm::ImportSpeedButtonClick);
    connect(CloseSpeedButton, &QPushButton::clicked, this, &TSyncForm::CloseSpeedButtonClick);
}

QString TSyncForm::DefaultChooser() {
    QFileDialog dialog(this, Q(LoadStr(7210)));
    dialog.setNameFilter(Q(LoadStr(7211)) + " (*.s3db)");
    dialog.setDefaultSuffix("s3db");
    dialog.setFileMode(QFileDialog::AnyFile);  // a new file becomes an empty database
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(Q(Ctrl.BrowseFolder()));
    // An empty string means nothing was chosen, and BrowseButtonClick then returns without a
    // change.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

void TSyncForm::FillComboBox() {
    DBComboBox->clear();
    for (const std::string& file : Ctrl.RecentFiles()) DBComboBox->addItem(Q(file));
    // The shown entry comes from Ctrl, not from what the combo box showed before it was cleared.
    DBComboBox->setCurrentIndex(Ctrl.SelectedIndex());
}

void TSyncForm::ShowTargetTree() {
    DBTreeView->clear();
    // Without a target the tree is left empty.
    if (!Ctrl.HasTarget()) return;
    QTreeWidgetItem* root = TreeItem(Ctrl.TargetTree());
    DBTreeView->addTopLevelItem(root);
    // The root is expanded so its first level shows at once, and it becomes the current item.
    root->setExpanded(true);
    DBTreeView->setCurrentItem(root);
}

void TSyncForm::BrowseButtonClick() {
    const QString file = ChooseFile();
    if (file.isEmpty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Ctrl.Browse(file.toStdString());
    QApplication::restoreOverrideCursor();
    // The combo box and tree are both refilled from Ctrl after Browse, so they show whatever
    // target and list Ctrl now holds.
    FillComboBox();
    ShowTargetTree();
}

// A refused file gives the choice back to the open target.
void TSyncForm::DBComboBoxChange(int index) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Ctrl.Select(index);
    QApplication::restoreOverrideCursor();
    // The index is read back from Ctrl rather than kept from the user's pick.
    DBComboBox->setCurrentIndex(Ctrl.SelectedIndex());
    ShowTargetTree();
}

void TSyncForm::SyncSpeedButtonClick() { RunAction(static_cast<int>(CKyrSyncCtrl::Action::Synchronise)); }
void TSyncForm::ExportSpeedButtonClick() { RunAction(static_cast<int>(CKyrSyncCtrl::Action::Export)); }
void TSyncForm::ImportSpeedButtonClick() { RunAction(static_cast<int>(CKyrSyncCtrl::Action::Import)); }
// Result 2 tells a plain close apart from result 1, which follows an action that ran.
void TSyncForm::CloseSpeedButtonClick() { done(2); }

void TSyncForm::reject() {
    // processEvents runs during an action, so Escape or the close box can arrive mid-run; they are
    // ignored until Run has returned.
    if (!Ctrl.Running()) done(2);
}

void TSyncForm::SetButtonsEnabled(bool enabled) {
    // The combo box and the browse button are locked as well, so the target cannot change during a
    // run.
    for (QWidget* w : std::initializer_list<QWidget*>{SyncSpeedButton, ExportSpeedButton, ImportSpeedButton,
                                                     CloseSpeedButton, BrowseButton, DBComboBox})
        w->setEnabled(enabled);
}

// Window messages are processed once per person; the buttons stay disabled
// meanwhile, so no second action starts inside a running one.
void TSyncForm::RunAction(int action) {
    // Without a target, no busy panel appears, the callback is null and the dialog stays open.
    if (!Ctrl.HasTarget()) {
        Ctrl.Run(static_cast<CKyrSyncCtrl::Action>(action), nullptr);  // tells the user
        return;
    }
    SetButtonsEnabled(false);
    InfoLabel->setText("Starte");
    AnimationPanel->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Ctrl.Run(static_cast<CKyrSyncCtrl::Action>(action), [this](const std::string& text) {
        QCoreApplication::processEvents();
        InfoLabel->setText(Q(text));
        // repaint paints the new text at once instead of waiting for the next pass of the event
        // loop.
        AnimationPanel->repaint();
    });
    QApplication::restoreOverrideCursor();
    AnimationPanel->hide();
    SetButtonsEnabled(true);
    ShowTargetTree();
    // After any action that had a target, the dialog closes with 1, whatever the action's outcome.
    done(1);
}
