#pragma once
// The small folder chooser of the backup folder: a folder tree, the files of
// the chosen folder, and an edit into which any path may be typed. A typed
// folder that does not exist is created on request.
#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

class TFKyrSelectDirectoryForm : public QDialog {
    Q_OBJECT
public:
    TFKyrSelectDirectoryForm(QWidget* owner, const QString& folder);

    QString GetDirectory() const;

    QLineEdit* DirectoryEdit;
    QTreeView* DirectoryListBox1;
    QListView* x;  // the files of the chosen folder
    QPushButton* OkButton;
    QPushButton* BitBtn2;

public slots:
    void DirectoryListBox1Click();
    void OkButtonClick();

private:
    void ChangeTo(const QString& folder);

    QFileSystemModel* folders_;
    QFileSystemModel* files_;
};
