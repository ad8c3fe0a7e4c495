/*
 * A folder chooser built on two file system models, one holding only folders for the tree and one
 * holding only files for the list beside it. ChangeTo is the single place that keeps the tree's
 * selection, the list's root folder and the edit's text in step, and both the constructor and a
 * click in the tree go through it. OK accepts a folder that exists, or one it creates after
 * asking, and GetDirectory then hands back the edit's text.
 */
#include "app/TFKyrSelectDirectoryForm.h"

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <filesystem>

TFKyrSelectDirectoryForm::TFKyrSelectDirectoryForm(QWidget* owner, const QString& folder)
    : QDialog(owner) {
    setWindowTitle(QString::fromUtf8("Wähle Sicherungspfad"));
    resize(372, 340);
    QFont tahoma("DejaVu Sans");
    tahoma.setPointSize(8);
    setFont(tahoma);

    DirectoryEdit = new QLineEdit(this);
    folders_ = new QFileSystemModel(this);
    // The tree shows folders only, without the "." and ".." entries.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Rooted at "/" so that any absolute folder given to ChangeTo lies inside the model and can be
    // found by path.
    folders_->setRootPath("/");
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setModel(folders_);
    DirectoryListBox1->setHeaderHidden(true);
    // Only the name column stays; the model's size, type and date columns are hidden.
    for (int c = 1; c < folders_->columnCount(); ++c) DirectoryListBox1->hideColumn(c);
    files_ = new QFileSystemModel(this);
    // No folders here, so the list shows only the files of the chosen folder.
    files_->setFilter(QDir::Files);
    x = new QListView(this);
    x->setModel(files_);
    OkButton = new QPushButton("OK", this);
    OkButton->setDefault(true);
    BitBtn2 = new QPushButton("Abbrechen", this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Pfade:", this), 0, 0, 1, 2);
    grid->addWidget(DirectoryEdit, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Pfade:", this), 2, 0);
    grid->addWidget(new QLabel("Ordner: (*.*)", this), 2, 1);
    grid->addWidget(DirectoryListBox1, 3, 0);
    grid->addWidget(x, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(DirectoryListBox1, &QTreeView::clicked, this, &TFKyrSelectDirectoryForm::DirectoryListBox1Click);
    connect(OkButton, &QPushButton::clicked, this, &TFKyrSelectDirectoryForm::OkButtonClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // An empty name, a missing path or a plain file falls back to the home folder.
    ChangeTo(QFileInfo(folder).isDir() ? folder : QDir::homePath());
}

void TFKyrSelectDirectoryForm::ChangeTo(const QString& folder) {
    // A relative path is resolved against the working folder, so the edit always shows the
    // absolute form.
    const QString path = QDir(folder).absolutePath();
    const QModelIndex index = folders_->index(path);
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
    // setRootPath returns the folder's index in the file model, which becomes the list's root.
    x->setRootIndex(files_->setRootPath(path));
    DirectoryEdit->setText(path);
}

// The text as it stands, typed paths included; after an accepted OK it names an existing or newly
// made folder.
QString TFKyrSelectDirectoryForm::GetDirectory() const { return DirectoryEdit->text(); }

void TFKyrSelectDirectoryForm::DirectoryListBox1Click() {
    ChangeTo(folders_->filePath(DirectoryListBox1->currentIndex()));
}

void TFKyrSelectDirectoryForm::OkButtonClick() {
    const std::filesystem::path folder = DirectoryEdit->text().toStdString();
    std::error_code ec;
    // The error_code overload makes any failure count as "not a folder" instead of throwing.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) {
        accept();
        return;
    }
    // Any answer but Yes leaves the dialog open for another path.
    if (platform::MessageBox(platform::LoadStr(6526), "Nimbara", platform::MbButtons::YesNo,
                             platform::MbIcon::Question) != platform::MbResult::Yes)
        return;
    // One level, as before: a mistyped parent is not created by accident.
    if (!folder.empty() && std::filesystem::create_directory(folder, ec) && !ec) {
        accept();
        return;
    }
    // The dialog stays open after the error, so another path can be tried.
    platform::MessageBox(platform::LoadStr(6527), "Nimbara", platform::MbButtons::Ok,
                         platform::MbIcon::Error);
}
