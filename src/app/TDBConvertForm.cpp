/*
 * Asks which parts of an old database to convert, then serves as the conversion's progress window.
 * Execute runs the dialog modally; the caller then calls ShowRunning, feeds UpdateProgressText and
 * UpdateProgress while it works, and ends with Finish, which closes the window and restores the
 * wait cursor.
 */
#include "app/TDBConvertForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TDBConvertForm::TDBConvertForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Konvertierung Datenbank");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    Label2 = new QLabel(
        QString::fromUtf8("Die Konvertierung kann, je nach Größe der Datenbank, einigen Minuten  dauern."), this);
    Label1 = new QLabel(
        QString::fromUtf8("Bitte wählen Sie, was aus der alten Datenbank konvertiert werden soll:"), this);
    GroupsCheckBox = new QCheckBox("Gruppen und Personen", this);
    GroupsCheckBox->setChecked(true);
    OtherCheckBox = new QCheckBox("Tests", this);
    OtherCheckBox->setChecked(true);
    ConvertButton = new QPushButton("Konvertiere", this);
    ProgressLabel = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    connect(GroupsCheckBox, &QCheckBox::clicked, this, &TDBConvertForm::GroupsCheckBoxClick);
    connect(OtherCheckBox, &QCheckBox::clicked, this, &TDBConvertForm::OtherCheckBoxClick);
    connect(ConvertButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    layout->addWidget(GroupsCheckBox);
    layout->addWidget(OtherCheckBox);
    layout->addWidget(ConvertButton, 0, Qt::AlignRight);
    layout->addWidget(ProgressLabel);
    layout->addWidget(ProgressBar);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Centred on the primary screen's available area; without a screen the position is left as it
    // is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Groups and persons are always taken over: the tests need their persons.
void TDBConvertForm::GroupsCheckBoxClick() { GroupsCheckBox->setChecked(true); }

void TDBConvertForm::OtherCheckBoxClick() {
    // Choosing tests forces groups on, since tests need their persons; clearing tests leaves
    // groups as they are.
    if (OtherCheckBox->isChecked()) GroupsCheckBox->setChecked(true);
}

bool TDBConvertForm::Execute(bool& tests) {
    // The groups box is checked again after each click, so this is true whenever Convert was
    // pressed; closing the window or Escape gives false, and tests is filled either way.
    const bool convert = exec() == QDialog::Accepted && GroupsCheckBox->isChecked();
    tests = OtherCheckBox->isChecked();
    return convert;
}

// The import runs on the GUI thread without an event loop; one round of
// events puts the dialog on screen, and each callback repaints at once.
void TDBConvertForm::ShowRunning() {
    ConvertButton->setEnabled(false);
    GroupsCheckBox->setEnabled(false);
    OtherCheckBox->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Busy = true;
    show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

void TDBConvertForm::UpdateProgressText(const std::string& text) {
    ProgressLabel->setText(QString::fromStdString(text));
    ProgressLabel->repaint();
}

// The bar never holds a position beyond its maximum on the way.
void TDBConvertForm::UpdateProgress(int position, int maximum) {
    // setValue ignores a value above the current maximum, so when the new position exceeds the old
    // maximum (position 150, maximum going from 100 to 200) the maximum is raised first; otherwise
    // the value is set first.
    if (position > ProgressBar->maximum()) {
        ProgressBar->setMaximum(maximum);
        ProgressBar->setValue(position);
    } else {
        ProgressBar->setValue(position);
        ProgressBar->setMaximum(maximum);
    }
    ProgressBar->repaint();
}

void TDBConvertForm::Finish() {
    close();
    // The exchange makes Finish safe to repeat: the cursor set by ShowRunning is restored once,
    // and not at all if ShowRunning never ran.
    if (std::exchange(Busy, false)) QApplication::restoreOverrideCursor();
}
