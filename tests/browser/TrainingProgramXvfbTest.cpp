// Under a real X server (Xvfb): the choice among a member's training
// programmes, with its picture, chosen by a real double click (xdotool).
#include "browser/TTrainingProgramSelectionForm.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QStringList Point(const QPoint& p) { return {QString::number(p.x()), QString::number(p.y())}; }

// Runs xdotool while the dialog keeps handling its events.
void Xdotool(const QStringList& args) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(xdotool.waitForStarted());
    for (int i = 0; i < 400 && xdotool.state() != QProcess::NotRunning; ++i) QTest::qWait(25);
    EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

}  // namespace

// Several programmes for today: each row says whether this machine offers any
// of its activities, and a double click on a row chooses it.
TEST(TrainingProgramXvfb, AProgrammeIsChosenByARealDoubleClick) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb" || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs an X server and xdotool";
    const std::vector<TrainingProgramRow> programmes = {{"Kraft", "Ganzkörper, 3 Sätze", true},
                                                        {"Ausdauer", "Laufband und Rad", false},
                                                        {"Rücken", "Stabilisation", true}};
    bool shown = false;
    QTimer::singleShot(300, [&] {
        auto* dialog = qobject_cast<TTrainingProgramSelectionForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        QTimer::singleShot(5000, dialog, &QDialog::reject);  // never hangs when the click goes astray
        EXPECT_EQ(dialog->windowTitle(), "Auswahl Trainingsprogramm");
        QTreeWidget* list = dialog->TrainingProgramTree;
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(1)->text(1), "Laufband und Rad");
        EXPECT_EQ(list->topLevelItem(1)->text(2), "Nein");
        EXPECT_EQ(list->topLevelItem(2)->text(2), "Ja");
        const QString shot = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath());
        EXPECT_TRUE(dialog->grab().save(shot + "/training-programme-choice.png"));
        const QPoint row = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(1)).center());
        Xdotool(QStringList{"mousemove", "--sync"} + Point(row + QPoint(0, 1)) + QStringList{"mousemove", "--sync"} +
                Point(row) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"});
    });
    EXPECT_EQ(TTrainingProgramSelectionForm::Choose(nullptr, programmes), 1);
    EXPECT_TRUE(shown);
}
