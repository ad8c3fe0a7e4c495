#pragma once
// The backup's progress window: the file being added with its gauge, the
// whole with its own, and "Abbrechen". Closing it cancels the backup and
// waits for the worker to stop; it never leaves the worker running.
#include "db/CKyrBBackupCtrl.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

class TBackupZipForm : public QDialog, public BackupProgressView {
    Q_OBJECT
public:
    explicit TBackupZipForm(QWidget* owner = nullptr);

    // BackupProgressView
    void SetFullRange(std::uint64_t total) override;
    void ShowFile(const std::string& name, std::uint64_t size) override;
    void SetFileProgress(std::uint64_t done) override;
    void SetFullProgress(std::uint64_t done) override;
    int RunModal(CKyrBBackupCtrl& ctrl) override;
    void Close(int result) override;

    QLabel* AddingFileLabel;
    QProgressBar* AddingFileCGauge;
    QProgressBar* FullSizeCGauge;
    QPushButton* Button1;

public slots:
    void Button1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape

private:
    CKyrBBackupCtrl* Ctrl = nullptr;
    QTimer PollTimer;
    std::uint64_t FileSize = 0, FullSize = 0;
    bool Closing = false;
};
