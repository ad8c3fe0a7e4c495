#pragma once
// The choice of a training programme when a member has several for today:
// one row per programme with whether this machine offers any of its
// activities; a double click on a row chooses it and closes the dialog.
#include "browser/CKyrBrowserWebLink.h"

#include <QDialog>
#include <vector>

class QTreeWidget;

class TTrainingProgramSelectionForm : public QDialog {
    Q_OBJECT
public:
    TTrainingProgramSelectionForm(QWidget* owner, const std::vector<TrainingProgramRow>& programmes);

    int GetSelectedIndex() const { return SelectedIndex; }
    // Runs the dialog modally: the chosen row, or -1 when it was closed.
    static int Choose(QWidget* owner, const std::vector<TrainingProgramRow>& programmes);

    QTreeWidget* TrainingProgramTree;

public slots:
    void TrainingProgramTreeDblClick();

private:
    void FillProgramList(const std::vector<TrainingProgramRow>& programmes);
    void AddProgramItem(const TrainingProgramRow& programme);

    int SelectedIndex = -1;
};
