// The measurement dialog driven through the main controller's "Test
// durchführen", offscreen, against the simulated analyser on a pseudo-terminal:
// one model of each result-record family, from the first "Fortfahren" to the
// test stored with its details and listed under its person; and a measurement
// cancelled while the analyser is waiting.
#include "DialogScript.h"
#include "../app/MainCtrlFixture.h"
#include "../devices/AnalyserSimulator.h"
#include "../devices/ResultLineSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/DbTestSupport.h"
#include "measure/BeepPlayer.h"
#include "measure/TSaveTestForm.h"
#include "measure/TTestForm.h"
#include "model/DBTools.h"
#include "platform/StringTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

using platform::LoadStr;

namespace {

// The main window's part: the real dialog, set up by the test before its run.
class FormView : public NoWindowView {
public:
    // Builds the real TTestForm on the stack for the given person, then lets the test's drive hook
    // add its script before exec() blocks in the modal loop. It returns the form's test only when
    // Saved() is true, so a closed or cancelled dialog yields nullptr. The bool parameter is
    // ignored.
    CKyrCompleteVavovuTest* RunTestDialog(CKyrBDataManager& data, CKyrPerson& person, bool) override {
        TTestForm form(&data, &person);
        if (drive) drive(form);
        form.exec();
        return form.Saved() ? form.Test() : nullptr;
    }
    // Each test sets this before calling ctrl->PerformTest(). It is called once per dialog with
    // the fresh form, so it must add every script step and call Start before exec() runs. When it
    // is empty, the dialog runs with nothing driving it.
    std::function<void(TTestForm&)> drive;
};

// ---- result lines ----------------------------------------------------------------

const std::string kPositionalLine = "0,1,175.0,70.5,500,20.1,14.2,56.3,41.2,35,23.0,1650\r\n";

// The weight "70.5" here is the fourth field of kPositionalLine, so every family in the first test
// expects the same stored weight.
KeyedItems WholeBody() {
    return {{"Bt", "0"}, {"GE", "1"},  {"AG", "35"},   {"Hm", "175.0"}, {"Pt", "1.5"}, {"Wk", "70.5"},
            {"FW", "20.1"}, {"fW", "14.2"}, {"MW", "56.3"}, {"wW", "41.2"}, {"MI", "23.0"}, {"IF", "7"},
            {"rb", "6900"}, {"rA", "30"}, {"ZF", "500"}};
}

// Segment values of the five segments, resistance and reactance of the six
// paths at the given frequency letters, and, when asked, the phase angles.
KeyedItems Segmental(const std::string& resistanceLetters, const std::string& reactanceLetters, bool phases) {
    // Starts from the whole-body items, so segmental lines still carry weight, height and the
    // other whole-body values.
    KeyedItems items = WholeBody();
    // Each of the five segment letters adds six keys, each a prefix letter followed by the segment
    // letter, for 30 extra items. For example, 'F' with 'R' gives {"FR", "20.5"}.
    for (const char s : std::string("RLrlT")) {
        const std::string seg(1, s);
        items.insert(items.end(), {{"F" + seg, "20.5"}, {"f" + seg, "2.5"}, {"M" + seg, "9.5"},
                                   {"m" + seg, "8.5"}, {"S" + seg, "1"}, {"s" + seg, "2"}});
    }
    // For each of the six paths, frequency index f adds a resistance key (letter f + path) worth
    // 300 + 10f and a reactance key worth 20 + f. With "GRJL"/"HXKQ", f = 2 on path 'H' gives
    // {"JH", "320"} and {"KH", "22"}. reactanceLetters must be at least as long as
    // resistanceLetters, because both are indexed by the same f.
    for (const char path : std::string("HLRlrF")) {
        for (std::size_t f = 0; f < resistanceLetters.size(); ++f) {
            items.push_back({{resistanceLetters[f], path}, std::to_string(300 + 10 * f)});
            items.push_back({{reactanceLetters[f], path}, std::to_string(20 + f)});
        }
        if (phases) items.push_back({{'p', path}, "6.5"});
    }
    return items;
}

// One model with its result line and the row counts expected in the three detail tables for the
// test stored from that line.
struct Family {
    const char* model;
    std::string line;
    int segments, resistances, phases;
};

class MeasureEndToEndTest : public MainCtrlWithPerson {
protected:
    // sim.Run() comes before SetComPort because the pseudo-terminal's path exists only once the
    // simulator runs. The static SI preference flag is set again for every test, so no earlier
    // test's value carries over.
    void SetUp() override {
        Start(view);
        SelectPerson();
        sim.Run();
        Settings::GetInstance().SetComPort(sim.PortPath());
        DBTools::SIPreferredFlag = true;
    }

    // Up to the running measurement: the settings page, then the start.
    void ToMeasuring(Script& script, TTestForm& form) {
        // Replaces the port search, so the settings page offers only the simulator's
        // pseudo-terminal whatever serial ports the machine has.
        form.Controller().SetPortLister([this] { return std::vector<std::string>{sim.PortPath()}; });
        // Script steps run in the order they are added: each waits until its condition holds, then
        // runs its action. Stuck() names the step it stopped at. This first step waits for exec()
        // to show the form.
        script.Add("guidelines", [&form] { return form.isVisible(); }, [&form] { form.ContinueBitBtn->click(); });
        script.Add("settings page", [&form] { return form.Controller().Step() == 1; },
                   [&form] { form.ContinueBitBtn->click(); });
        // The action is empty: this step only holds back later steps until the protocol exists and
        // waits for a result. The protocol is null before the start, hence the check.
        script.Add("analyser set up", [&form] {
            const CKyrBaseProtocol* p = form.Controller().Protocol();
            return p && p->State == ProtocolState::WaitingForResult;
        }, [] {});
    }
    // From the result to the stored test: a click on "Sichern", or Return
    // wherever the focus is.
    void Save(Script& script, TTestForm& form, const std::string& name, bool byReturn = false) {
        // Both the enabled state and the caption are checked, so the click never lands on a button
        // that still shows "Sichern" but is disabled.
        script.Add("result shown", [&form] { return form.ContinueBitBtn->isEnabled() && form.ContinueBitBtn->text() == "Sichern"; },
                   [&form, byReturn] {
                       // Without byReturn, the button is clicked. With it, Return goes to
                       // whichever widget has focus, or to the form itself if none does, to show
                       // that Return saves from anywhere on the result page.
                       if (!byReturn) return form.ContinueBitBtn->click();
                       QWidget* focus = form.focusWidget();
                       QTest::keyClick(focus ? focus : &form, Qt::Key_Return);
                   });
        // The save dialog opens inside the form's modal loop, so it is found as the active modal
        // widget rather than through the form.
        script.Add("save dialog", [] { return qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget()) != nullptr; },
                   [name] {
                       auto* dialog = qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget());
                       dialog->EditTestName->setText(QString::fromStdString(name));
                       dialog->SaveTestBitBtn->click();
                   });
    }
    // Counts rows through a second connection, opened on the same file with the key from the
    // settings. The count therefore reflects what was written to the file.
    int Rows(const std::string& table, int testId) {
        std::vector<std::uint8_t> key;
        settings->GetDatabaseKey(key);
        OtherProgram peer(File(), &key);
        return peer.Count(table + " WHERE TestID=" + std::to_string(testId));
    }
    FormView view;
    AnalyserSimulator sim;
};

TEST_F(MeasureEndToEndTest, OneModelOfEachResultFamilyIsStoredAndListed) {
    // The VX-250 sends the comma-separated positional line. The VB-620 keyed line has "junk" in
    // front, yet the test must still be stored. The VM-810MF segmental line (four frequencies, no
    // phases) expects 6 segment rows, 6 resistance rows and no phase rows.
    const Family families[] = {
        {"VX-250", kPositionalLine, 0, 0, 0},
        {"VB-620", "junk" + KeyedLine(WholeBody(), "VB-620"), 0, 0, 0},
        {"VM-810MF", KeyedLine(Segmental("GRJL", "HXKQ", false), "VM-810MF"), 6, 6, 0},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.model);
        // Set on each pass before PerformTest, so the dialog measures with this family's model.
        Settings::GetInstance().SetDefaultModel(f.model);
        // A fresh script each pass. drive captures it and f by reference, which holds because
        // PerformTest returns within the same pass.
        Script script;
        view.drive = [&](TTestForm& form) {
            ToMeasuring(script, form);
            // The condition is always true, so the line is sent as soon as the previous step saw
            // the analyser waiting.
            script.Add("result line", [] { return true; }, [&] { sim.Send(f.line); });
            Save(script, form, std::string("Messung ") + f.model);
            script.Start();
        };
        ASSERT_TRUE(ctrl->PerformTest()) << "stuck at: " << script.Stuck() << " "
                                         << ::testing::PrintToString(box.recorder->texts);
        // After a save, the browser's selection is the new test, which is what the checks below
        // read.
        CKyrCompleteVavovuTest* test = browser->GetSelectedTest();
        ASSERT_NE(test, nullptr);
        EXPECT_EQ(test->Name, std::string("Messung ") + f.model);
        EXPECT_TRUE(Listed(test->Name)) << "under its person";
        EXPECT_EQ(test->Model, f.model);
        EXPECT_DOUBLE_EQ(test->Weight, 70.5);
        EXPECT_EQ(Rows("VavovuTestSegments", test->ID), f.segments);
        EXPECT_EQ(Rows("VavovuTestResistances", test->ID), f.resistances);
        EXPECT_EQ(Rows("VavovuTestPhaseAngles", test->ID), f.phases);
        // A successful measurement must raise no message box at all.
        EXPECT_TRUE(box.recorder->texts.empty()) << ::testing::PrintToString(box.recorder->texts);
    }
}

// The VM-890 leads the person through its stages: each prompt shows its text
// and beeps; the segments, resistances and phase angles arrive in the file.
TEST_F(MeasureEndToEndTest, TheVM890PromptsItsStagesAndStoresItsPhaseAngles) {
    Settings::GetInstance().SetDefaultModel("VM-890");
    // Each pair is a line the simulator sends and the stage whose text should then show. The order
    // is not the stage order ("ZI2" is stage 4, "ZI3" is stage 3), so the text must follow the
    // received line. "ZI7" has stage 8.
    const std::pair<const char*, int> prompts[] = {{"72.5kg\n", 0}, {"ZI0\n", 1}, {"ZI1\n", 2},
                                                   {"ZI2\n", 4},    {"ZI3\n", 3}, {"ZI4\n", 6},
                                                   {"ZI5\n", 5},    {"ZI6\n", 7}, {"ZI7\n", 8}};
    Script script;
    std::vector<std::string> shown;
    int beeps = 0;
    view.drive = [&](TTestForm& form) {
        ToMeasuring(script, form);
        script.Add("asked to step on", [&form] { return form.Label26->text() == "AUF DIE wAAGE STEHEN"; }, [] {});
        for (const auto& [line, stage] : prompts) {
            // Stages 0 to 7 expect string-table entry 7230 + stage; for example, "ZI2" expects
            // LoadStr(7234). Stage 8 expects the step-on text again.
            const std::string text = stage <= 7 ? LoadStr(7230 + stage) : "AUF DIE wAAGE STEHEN";
            // The structured binding is copied into l, because a lambda cannot capture a
            // structured binding directly before C++20.
            script.Add(std::string("prompt ") + line, [] { return true; }, [this, l = line] { sim.Send(l); });
            // Records the label only once it shows the expected text, so shown gets one entry per
            // prompt, nine in all, when nothing stalls.
            script.Add("text of " + std::string(line), [&form, text] { return form.Label26->text().toStdString() == text; },
                       [&form, &shown] { shown.push_back(form.Label26->text().toStdString()); });
        }
        // Six frequencies with phase angles, ended by "\n" instead of the default ending.
        script.Add("result line", [] { return true; },
                   [this] { sim.Send(KeyedLine(Segmental("aGRJLi", "cHXKQj", true), "VM-890", "\n")); });
        // Beeps are read when the result page appears, before the save adds anything.
        script.Add("beeps counted", [&form] { return form.ContinueBitBtn->text() == "Sichern"; },
                   [&form, &beeps] { beeps = form.Beeps->Requested(); });
        Save(script, form, "Segmentmessung");
        script.Start();
    };
    ASSERT_TRUE(ctrl->PerformTest()) << "stuck at: " << script.Stuck() << " "
                                     << ::testing::PrintToString(box.recorder->texts);
    EXPECT_EQ(shown.size(), std::size(prompts));
    // shown[0] is the text for "72.5kg" (stage 0), and shown[2] is the text for "ZI1" (stage 2).
    EXPECT_EQ(shown.front(), "GRIFFE UMFASSEN");
    EXPECT_EQ(shown[2], "MESSE RUMPF");
    EXPECT_EQ(beeps, 1 + 9) << "the long tone once, a short one with each prompt";
    CKyrCompleteVavovuTest* test = browser->GetSelectedTest();
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->Name, "Segmentmessung");
    EXPECT_TRUE(Listed("Segmentmessung"));
    EXPECT_EQ(Rows("VavovuTestSegments", test->ID), 6);
    EXPECT_EQ(Rows("VavovuTestResistances", test->ID), 6);
    EXPECT_EQ(Rows("VavovuTestPhaseAngles", test->ID), 6);
    // The simulator keeps every command it received; the last must be the reset that follows the
    // result.
    EXPECT_EQ(sim.Commands().back(), "Q\n") << "the reset after the result";
}

// An analyser that never answers: after the failed step's message the page
// says that the measurement failed, its busy bar stops, and it offers
// "Erneut versuchen" beside "Schließen". Once the analyser answers, the next
// try measures and saves.
TEST_F(MeasureEndToEndTest, ASilentAnalyserEndsOnAFailedPageThatOffersAnotherTry) {
    Settings::GetInstance().SetDefaultModel("VM-870");
    // A second simulator whose answer function returns nothing until answering is set, so the
    // first attempt fails.
    AnalyserSimulator silent;  // the fixture's one answers everything
    // Atomic because the script step writes it while the simulator's callback reads it.
    std::atomic<bool> answering{false};
    silent.Run([&answering](const std::string&) { return answering ? Answer::Ok() : Answer::Nothing(); });
    Settings::GetInstance().SetComPort(silent.PortPath());
    Script script;
    QString statusAfterFailure;
    // These start at values the checks below reject (busy true, zero messages), so a failure step
    // that never ran cannot pass.
    bool busyAfterFailure = true;
    std::size_t messagesOfTheFailure = 0;
    view.drive = [&](TTestForm& form) {
        form.Controller().SetPortLister([&silent] { return std::vector<std::string>{silent.PortPath()}; });
        script.Add("guidelines", [&form] { return form.isVisible(); }, [&form] { form.ContinueBitBtn->click(); });
        script.Add("settings page", [&form] { return form.Controller().Step() == 1; },
                   [&form] { form.ContinueBitBtn->click(); });
        // The page is painted (events run) before "Fortfahren" goes grey: wait
        // for the offer itself.
        script.Add("failure shown", [&form] {
            return form.ContinueBitBtn->isEnabled() && form.ContinueBitBtn->text() == "Erneut versuchen";
        }, [&] {
            // Captured at the moment the retry is offered, before the click changes the page.
            statusAfterFailure = form.Label26->text();
            busyAfterFailure = form.MeasureAnimate->isVisible();
            messagesOfTheFailure = box.recorder->texts.size();
            EXPECT_TRUE(form.CloseBitBtn->isEnabled());
            EXPECT_EQ(form.Controller().Step(), 2);
            // Set before the click, so every command of the second attempt is answered.
            answering = true;
            QTest::mouseClick(form.ContinueBitBtn, Qt::LeftButton);
        });
        script.Add("analyser set up", [&form] {
            const CKyrBaseProtocol* p = form.Controller().Protocol();
            return p && p->State == ProtocolState::WaitingForResult;
        }, [] {});
        // The result goes through the silent simulator, the port the form is now using.
        script.Add("result line", [] { return true; }, [&] { silent.Send(KeyedLine(WholeBody(), "VM-870", "\n")); });
        Save(script, form, "Zweiter Versuch");
        script.Start();
    };
    ASSERT_TRUE(ctrl->PerformTest()) << "stuck at: " << script.Stuck() << " "
                                     << ::testing::PrintToString(box.recorder->texts);
    EXPECT_EQ(statusAfterFailure.toStdString(), LoadStr(6505));
    EXPECT_FALSE(busyAfterFailure);
    ASSERT_GE(messagesOfTheFailure, 1u) << "the failed step's own message";
    // The last message recorded up to the failure must be the failed step's own, containing
    // "fehlgeschlagen".
    EXPECT_NE(box.recorder->texts[messagesOfTheFailure - 1].find("fehlgeschlagen"), std::string::npos)
        << ::testing::PrintToString(box.recorder->texts);
    // The message count is unchanged from the failure, so the retry raised no box.
    EXPECT_EQ(box.recorder->texts.size(), messagesOfTheFailure) << "nothing more on the next try";
    EXPECT_TRUE(Listed("Zweiter Versuch"));
}

// "Schließen" while the analyser waits: the thread ends within a second, the
// port is closed, and the next measurement on the same port succeeds.
TEST_F(MeasureEndToEndTest, CancellingEndsTheThreadAndFreesThePort) {
    Settings::GetInstance().SetDefaultModel("VM-870");
    Script script;
    // Starts at -1, so EXPECT_GE fails if the cancel step never ran.
    qint64 closeMs = -1;
    view.drive = [&](TTestForm& form) {
        ToMeasuring(script, form);
        // Fires as soon as ToMeasuring's last step sees the analyser waiting.
        script.Add("cancel", [] { return true; }, [&] {
            // Queues "Yes" for the confirmation box that closing raises. That box's text,
            // LoadStr(7102), must be the only message.
            box.recorder->answers = {platform::MbResult::Yes};
            QElapsedTimer clock;
            clock.start();
            // click() returns only after the close handling has run, so the elapsed time covers
            // ending the thread; it must stay under 1000 ms.
            form.CloseBitBtn->click();
            closeMs = clock.elapsed();
        });
        script.Start();
    };
    // Nothing was saved, so PerformTest reports false; an empty Stuck() shows every step ran.
    EXPECT_FALSE(ctrl->PerformTest()) << script.Stuck();
    EXPECT_TRUE(script.Stuck().empty()) << script.Stuck();
    EXPECT_GE(closeMs, 0);
    EXPECT_LT(closeMs, 1000);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{LoadStr(7102)});

    // A second measurement on the fixture's same port must reach the save. That can only happen if
    // the cancelled attempt released the port.
    Script again;
    view.drive = [&](TTestForm& form) {
        ToMeasuring(again, form);
        again.Add("result line", [] { return true; }, [&] { sim.Send(KeyedLine(WholeBody(), "VM-870", "\n")); });
        Save(again, form, "Zweiter Anlauf");
        again.Start();
    };
    ASSERT_TRUE(ctrl->PerformTest()) << "stuck at: " << again.Stuck() << " "
                                     << ::testing::PrintToString(box.recorder->texts);
    EXPECT_TRUE(Listed("Zweiter Anlauf"));
}

// The search finds only the machine's first serial port; the analyser hangs on
// a port it does not know (here the simulator's pseudo-terminal, as a
// Bluetooth or vendor port would). The configured port is offered, chosen and
// used; a typed one is used and kept. Return on the result page saves.
TEST_F(MeasureEndToEndTest, TheConfiguredOrATypedPortIsUsedAndReturnSaves) {
    Settings::GetInstance().SetDefaultModel("VM-870");
    const QString simPort = QString::fromStdString(sim.PortPath());
    const struct {
        const char* what;
        std::string configured;
        bool typed;
    } cases[] = {{"configured", sim.PortPath(), false}, {"typed", "/dev/ttyS0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings::GetInstance().SetComPort(c.configured);
        Script script;
        QString shownPort;
        view.drive = [&](TTestForm& form) {
            // The search finds only "/dev/ttyS0", so the simulator's port can appear only through
            // the settings or by typing.
            form.Controller().SetPortLister([] { return std::vector<std::string>{"/dev/ttyS0"}; });
            script.Add("guidelines", [&form] { return form.isVisible(); }, [&form] { form.ContinueBitBtn->click(); });
            script.Add("settings page", [&form] { return form.Controller().Step() == 1; }, [&] {
                // Read before any typing, so it must equal the configured port in both cases.
                shownPort = form.COMComboBox->currentText();
                if (c.typed) {
                    QLineEdit* edit = form.COMComboBox->lineEdit();
                    // An ASSERT in this lambda returns only from the lambda. The click is then
                    // skipped, the script stalls, and the PerformTest assertion fails.
                    ASSERT_NE(edit, nullptr) << "a port can be typed";
                    // Selecting all first makes the typed path replace the shown one instead of
                    // being appended.
                    edit->selectAll();
                    QTest::keyClicks(edit, simPort);
                }
                form.ContinueBitBtn->click();
            });
            script.Add("analyser set up", [&form] {
                const CKyrBaseProtocol* p = form.Controller().Protocol();
                return p && p->State == ProtocolState::WaitingForResult;
            }, [] {});
            script.Add("result line", [] { return true; }, [&] { sim.Send(KeyedLine(WholeBody(), "VM-870", "\n")); });
            Save(script, form, std::string("Anschluss ") + c.what, true);
            script.Start();
        };
        ASSERT_TRUE(ctrl->PerformTest()) << "stuck at: " << script.Stuck() << " "
                                         << ::testing::PrintToString(box.recorder->texts);
        EXPECT_EQ(shownPort.toStdString(), c.configured);
        EXPECT_TRUE(Listed(std::string("Anschluss ") + c.what));
        // Both cases end with the simulator's path in the settings: the typed port is kept after
        // use.
        EXPECT_EQ(Settings::GetInstance().GetComPort(), sim.PortPath());
        EXPECT_TRUE(box.recorder->texts.empty()) << ::testing::PrintToString(box.recorder->texts);
    }
}

}  // namespace
