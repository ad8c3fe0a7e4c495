/*
 * Lists training programmes in a three-column tree, one top-level row for each input row and in
 * the same order, and reports the position of the row that was double-clicked. Choose builds the
 * dialog, runs it modally and returns SelectedIndex when it was accepted, otherwise -1. Because
 * rows are added in input order, the index is the programme's position in the vector that was
 * passed in.
 */
#include "browser/TTrainingProgramSelectionForm.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TTrainingProgramSelectionForm::TTrainingProgramSelectionForm(QWidget* owner,
                                                             const std::vector<TrainingProgramRow>& programmes)
    : QDialog(owner) {
    setWindowTitle("Auswahl Trainingsprogramm");
    // No close box: the choice is made by a double click (Escape still closes).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    resize(523, 248);

    auto* title = new QLabel("Verfügbare Trainingsprogramme für Nutzer", this);
    QFont titleFont("Tahoma");
    titleFont.setPixelSize(13);
    title->setFont(titleFont);
    auto* hint = new QLabel("Zur Auswahl des Trainingsprogramms bitte Doppelklick", this);
    QFont hintFont("Tahoma");
    hintFont.setBold(true);
    hint->setFont(hintFont);

    TrainingProgramTree = new QTreeWidget(this);
    TrainingProgramTree->setFont(QFont("Tahoma"));
    TrainingProgramTree->setRootIsDecorated(false);
    TrainingProgramTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    TrainingProgramTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TrainingProgramTree->setFrameShape(QFrame::NoFrame);
    // The three columns fill the dialog's width; none is hidden behind a scroll bar.
    TrainingProgramTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TrainingProgramTree->setHeaderLabels({"Name", "Beschreibung", "Aktivitäten für dieses Gerät"});
    // The column widths add up to 525 pixels, about the dialog's starting width of 523.
    TrainingProgramTree->header()->resizeSection(0, 200);
    TrainingProgramTree->header()->resizeSection(1, 150);
    TrainingProgramTree->header()->resizeSection(2, 175);
    connect(TrainingProgramTree, &QTreeWidget::itemDoubleClicked, this,
            &TTrainingProgramSelectionForm::TrainingProgramTreeDblClick);

    auto* layout = new QVBoxLayout(this);
    // Only the top has a margin; the 8-pixel label indents keep the text off the edge while the
    // tree spans the full width.
    layout->setContentsMargins(0, 6, 0, 0);
    title->setIndent(8);
    hint->setIndent(8);
    layout->addWidget(title);
    layout->addWidget(hint);
    // Stretch factor 1 gives all extra height to the tree.
    layout->addWidget(TrainingProgramTree, 1);
    FillProgramList(programmes);
}

int TTrainingProgramSelectionForm::Choose(QWidget* owner, const std::vector<TrainingProgramRow>& programmes) {
    TTrainingProgramSelectionForm dialog(owner, programmes);
    return dialog.exec() == QDialog::Accepted ? dialog.GetSelectedIndex() : -1;
}

void TTrainingProgramSelectionForm::FillProgramList(const std::vector<TrainingProgramRow>& programmes) {
    // Painting is turned off while the rows are added, so the tree repaints only once.
    TrainingProgramTree->setUpdatesEnabled(false);
    TrainingProgramTree->clear();
    for (const TrainingProgramRow& programme : programmes) AddProgramItem(programme);
    TrainingProgramTree->setUpdatesEnabled(true);
}

void TTrainingProgramSelectionForm::AddProgramItem(const TrainingProgramRow& programme) {
    // An item built with the tree as parent is appended as a top-level row and owned by the tree.
    new QTreeWidgetItem(TrainingProgramTree, {QString::fromStdString(programme.Name),
                                              QString::fromStdString(programme.Description),
                                              programme.OfferedHere ? "Ja" : "Nein"});
}

void TTrainingProgramSelectionForm::TrainingProgramTreeDblClick() {
    QTreeWidgetItem* item = TrainingProgramTree->currentItem();
    // Without a selected current item, for example after a double click on empty space, the dialog
    // stays open.
    if (!item || !item->isSelected()) return;
    // The top-level position is the index into the programmes vector that the list was filled
    // from.
    SelectedIndex = TrainingProgramTree->indexOfTopLevelItem(item);
    accept();
}
