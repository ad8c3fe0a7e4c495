/*
 * Shows backup progress and keeps the dialog open until the controller closes it. RunModal stores
 * the controller and starts a 50 ms timer that calls its Poll during exec(); the controller
 * reports files and byte counts through the view methods and ends the wait with Close. The cancel
 * button, Escape and the window's close button all ask the controller to cancel instead of
 * closing, until Close has set the closing flag.
 */
#include "app/TBackupZipForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// The gauges count in thousandths, so that files over 2 GiB fit.
int Permille(std::uint64_t done, std::uint64_t total) {
    // A total of zero, as for an empty file, gives 0 instead of dividing by zero; otherwise done
    // is capped at total, so 3 GiB of 4 GiB gives 750 and the gauge never passes 1000.
    if (total == 0) return 0;
    return static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total);
}

QProgressBar* Gauge(QWidget* parent) {
    auto* gauge = new QProgressBar(parent);
    gauge->setRange(0, 1000);
    gauge->setValue(0);
    gauge->setFixedSize(233, 25);
    gauge->setAlignment(Qt::AlignCenter);
    gauge->setStyleSheet("QProgressBar::chunk { background: blue; }");
    return gauge;
}

}  // namespace

TBackupZipForm::TBackupZipForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Sicherungsfortschritt");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    AddingFileLabel = new QLabel("...", this);
    AddingFileCGauge = Gauge(this);
    FullSizeCGauge = Gauge(this);
    Button1 = new QPushButton("&Abbrechen", this);
    connect(Button1, &QPushButton::clicked, this, &TBackupZipForm::Button1Click);

    auto* grid = new QGridLayout(this);
    auto* adding = new QHBoxLayout;
    adding->addWidget(new QLabel(QString::fromUtf8("Hinzufügen:"), this));
    adding->addWidget(AddingFileLabel, 1);
    grid->addLayout(adding, 0, 0);
    grid->addWidget(AddingFileCGauge, 1, 0);
    grid->addWidget(new QLabel("Voller Fortschritt", this), 2, 0);
    grid->addWidget(FullSizeCGauge, 3, 0);
    grid->addWidget(Button1, 4, 0, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    PollTimer.setInterval(50);
    connect(&PollTimer, &QTimer::timeout, this, [this] {
        if (Ctrl) Ctrl->Poll();
    });
}

void TBackupZipForm::SetFullRange(std::uint64_t total) { FullSize = total; }

void TBackupZipForm::ShowFile(const std::string& name, std::uint64_t size) {
    AddingFileLabel->setText(QString::fromStdString(name));
    FileSize = size;
    AddingFileCGauge->setValue(0);
}

void TBackupZipForm::SetFileProgress(std::uint64_t done) { AddingFileCGauge->setValue(Permille(done, FileSize)); }

void TBackupZipForm::SetFullProgress(std::uint64_t done) { FullSizeCGauge->setValue(Permille(done, FullSize)); }

int TBackupZipForm::RunModal(CKyrBBackupCtrl& ctrl) {
    // Ctrl is set before exec() so that polls and cancels during the loop reach the controller,
    // and it is cleared afterwards so that later clicks or closes leave it alone.
    Ctrl = &ctrl;
    Closing = false;
    PollTimer.start();
    const int result = exec();
    PollTimer.stop();
    Ctrl = nullptr;
    // Only result 1 is passed through; every other exec() outcome, including 0 from a plain
    // reject, is reported as 2.
    return result == 1 ? 1 : 2;
}

void TBackupZipForm::Close(int result) {
    Closing = true;
    done(result);
}

void TBackupZipForm::Button1Click() {
    if (Ctrl) Ctrl->Cancel();
}

// The window goes only when the controller ends the wait; a close request
// stops the worker, whose end then closes it.
void TBackupZipForm::closeEvent(QCloseEvent* event) {
    if (Closing || !Ctrl) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    Button1Click();
}

void TBackupZipForm::reject() {
    if (Closing || !Ctrl)
        QDialog::reject();
    else
        Button1Click();
}
