// Under a real X server (Xvfb): the choice among a member's training
// programmes, with its picture, chosen by a real double click (xdotool).
#include "browser/TTrainingProgramSelectionForm.h"
#include "support/ModalAnswer.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Several programmes for today: each row says whether this machine offers any
// of its activities, and a double click on a row chooses it.
TEST(TrainingProgramXvfb, AProgrammeIsChosenByARealDoubleClick) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    const std::vector<TrainingProgramRow> programmes = {{"Kraft", "Ganzkörper, 3 Sätze", true},
                                                        {"Ausdauer", "Laufband und Rad", false},
                                                        {"Rücken", "Stabilisation", true}};
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TTrainingProgramSelectionForm*>(modal);
        ASSERT_NE(dialog, nullptr);
        shown = true;
        QTimer::singleShot(kStateWaitMs, dialog, &QDialog::reject);  // never hangs when the click goes astray
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        LayoutAndPaint();
        EXPECT_EQ(dialog->windowTitle(), "Auswahl Trainingsprogramm");
        QTreeWidget* list = dialog->TrainingProgramTree;
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Laufband und Rad");
        EXPECT_EQ(list->topLevelItem(1)->text(2), "Nein");
        EXPECT_EQ(list->topLevelItem(2)->text(2), "Ja");
        const QString shot = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath());
        EXPECT_TRUE(dialog->grab().save(shot + "/training-programme-choice.png"));
        const QPoint row = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(1)).center());
        Xdotool(QStringList{"mousemove", "--sync"} + XPoint(row + QPoint(0, 1)) + QStringList{"mousemove", "--sync"} +
                XPoint(row) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    });
    EXPECT_EQ(TTrainingProgramSelectionForm::Choose(nullptr, programmes), 1);
    EXPECT_TRUE(shown);
}
