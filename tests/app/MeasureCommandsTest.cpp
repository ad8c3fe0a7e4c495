// "Test durchführen" and "Test manuell hinzufügen" of the main controller: the
// trigger timer, the missing height, a person linked to the web service, and
// the saved test listed under its person.
#include "MainCtrlFixture.h"
#include "browser/BrowserFixture.h"
#include "platform/StringTable.h"
#include "support/NotAFile.h"
#include "web/model/WebVisit.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using platform::LoadStr;

namespace {

// Plays the dialogs: a measurement stores a test of 72 kg unless told otherwise.
class DialogView : public NoWindowView {
public:
    CKyrCompleteVavovuTest* RunTestDialog(CKyrBDataManager& data, CKyrPerson& p, bool manual) override {
        ++dialogs;
        wasManual = manual;
        heightInDialog = p.Height;
        timerDuringDialog = browser && browser->TriggerTimerEnabled();
        if (duringDialog) duringDialog();
        if (!save) return nullptr;
        CKyrCompleteVavovuTest t(&p);
        t.SetName(manual ? "Handmessung" : "Messung");
        t.SetModel(manual ? "Manual" : "VM-890");
        t.SetWeight(72.0);
        return data.AddTest(t);
    }
    CKyrBDBBrowserCtrl* browser = nullptr;
    std::function<void()> duringDialog;
    bool save = true, wasManual = false, timerDuringDialog = true;
    int dialogs = 0, heightInDialog = 0;
};

// Stands in for the web link: records the hand-over and what is recorded.
class RecordingWebLink : public CKyrBrowserWebLink {
public:
    bool MeasureInVisit(int personId, int memberId) override {
        handedOver = {personId, memberId};
        return true;
    }
    void RecordTestInVisit(WebVisit* visit, CKyrCompleteVavovuTest* test) override {
        recordedIn = visit;
        recordedPersons.push_back(test->PersonID);
    }
    void CheckVisitEnd(WebVisit* visit) override { endsChecked += visit == recordedIn ? 1 : 100; }
    std::pair<int, int> handedOver{-1, -1};
    WebVisit* recordedIn = nullptr;
    std::vector<int> recordedPersons;
    int endsChecked = 0;
};

class MeasureCommandsTest : public MainCtrlWithPerson {
protected:
    void SetUp() override {
        Start(dialogs);
        dialogs.browser = browser;
        browser->SetView(&browserView);
        browser->EnableTriggerTimer(true);
    }
    void TearDown() override {
        if (browser) browser->SetView(nullptr);
        MainCtrlWithPerson::TearDown();
    }

    void LinkPerson(int memberId) {
        CKyrQuorvexLink link;
        link.SetLocalId(person->ID);
        link.SetQuorvexId(memberId);
        ASSERT_TRUE(ctrl->GetDataManager()->AddQuorvexLink(link));
    }
    RecordingWebLink* UseRecordingLink() {
        auto link = std::make_unique<RecordingWebLink>();
        RecordingWebLink* recording = link.get();
        browser->SetWebLink(std::move(link));
        return recording;
    }

    DialogView dialogs;
    RecordingView browserView;
};

TEST_F(MeasureCommandsTest, WithoutAPersonNothingOpens) {
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_FALSE(ctrl->AddTestManually());
    EXPECT_EQ(dialogs.dialogs, 0);
    EXPECT_TRUE(browser->TriggerTimerEnabled());
}

TEST_F(MeasureCommandsTest, ASavedMeasurementIsListedAndSelected) {
    SelectPerson();
    EXPECT_TRUE(ctrl->PerformTest());
    EXPECT_FALSE(dialogs.wasManual);
    EXPECT_FALSE(dialogs.timerDuringDialog) << "nothing reloads the model under the dialog";
    EXPECT_TRUE(browser->TriggerTimerEnabled());
    EXPECT_TRUE(Listed("Messung"));
    ASSERT_NE(browser->GetSelectedTest(), nullptr);
    EXPECT_EQ(browser->GetSelectedTest()->Name, "Messung");

    dialogs.save = false;
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_TRUE(browser->TriggerTimerEnabled());
}

TEST_F(MeasureCommandsTest, ManualEntryStopsTheTimerForItsDialog) {
    SelectPerson();
    EXPECT_TRUE(ctrl->AddTestManually());
    EXPECT_TRUE(dialogs.wasManual);
    EXPECT_FALSE(dialogs.timerDuringDialog);
    EXPECT_TRUE(browser->TriggerTimerEnabled());
    ASSERT_NE(browser->GetSelectedTest(), nullptr);
    EXPECT_EQ(browser->GetSelectedTest()->Model, "Manual");
}

// Another program deletes the person while a dialog is open and the timer's
// second passes: the person stays in the model until the dialog has saved or
// not, which then learns of the deletion itself.
TEST_F(MeasureCommandsTest, APersonDeletedMeanwhileStaysInTheModelWhileADialogIsOpen) {
    SelectPerson();
    const int id = person->ID;
    std::vector<std::uint8_t> key;
    settings->GetDatabaseKey(key);
    std::vector<bool> foundAfterPoll;
    dialogs.save = false;
    dialogs.duringDialog = [&] {
        OtherProgram peer(File(), &key);
        ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(id)));
        // More than the trigger timer's second: that no tick polls meanwhile
        // is what is tested, so this wait is a time.
        QTest::qWait(1500);
        foundAfterPoll.push_back(ctrl->GetDataManager()->FindPerson(id) == person);
    };
    EXPECT_FALSE(ctrl->AddTestManually());
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_EQ(foundAfterPoll, (std::vector<bool>{true, true}));
}

// The height is edited on a copy, which is written before the model takes it.
TEST_F(MeasureCommandsTest, AMissingHeightIsOfferedForEditingFirst) {
    person->SetHeight(0);
    SelectPerson();
    int heightWhileEditing = -1;
    browserView.editPerson = [&](CKyrPerson& edited, bool isNew) {
        EXPECT_FALSE(isNew);
        EXPECT_NE(&edited, person);
        edited.SetHeight(181);
        heightWhileEditing = person->Height;
        return true;
    };
    box.recorder->answers = {platform::MbResult::Yes};
    EXPECT_TRUE(ctrl->PerformTest());
    EXPECT_EQ(box.recorder->texts.front(), LoadStr(7240));
    EXPECT_EQ(heightWhileEditing, 0);
    EXPECT_EQ(dialogs.heightInDialog, 181);
    EXPECT_EQ(person->Height, 181);
    std::vector<std::uint8_t> key;
    settings->GetDatabaseKey(key);
    OtherProgram keyed(File(), &key);
    EXPECT_EQ(keyed.Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(person->ID)), "181");

    // Answered No: the measurement goes on with the height missing.
    person->SetHeight(0);
    box.recorder->answers = {platform::MbResult::No};
    EXPECT_TRUE(ctrl->PerformTest());
    EXPECT_EQ(dialogs.heightInDialog, 0);
}

TEST_F(MeasureCommandsTest, APersonLinkedToTheWebServiceIsRefusedWhileTheLinkIsDown) {
    LinkPerson(4711);
    SelectPerson();
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_EQ(dialogs.dialogs, 0);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{LoadStr(7241)});
    EXPECT_TRUE(browser->TriggerTimerEnabled());
}

// A linked person goes to the web link, which asks for the member's visit.
TEST_F(MeasureCommandsTest, APersonLinkedToTheWebServiceIsHandedToTheLink) {
    RecordingWebLink* link = UseRecordingLink();
    LinkPerson(4711);
    SelectPerson();
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_EQ(link->handedOver, std::make_pair(person->ID, 4711));
    EXPECT_EQ(dialogs.dialogs, 0);
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_TRUE(browser->TriggerTimerEnabled());
}

// When the member's visit cannot be opened and the user measures anyway, the
// linked person is measured at once, without a hand-over and without a
// visit: the test is kept here and nothing is recorded in a visit.
TEST_F(MeasureCommandsTest, APersonMeasuredWithoutTheVisitIsNotHandedOverAgain) {
    RecordingWebLink* link = UseRecordingLink();
    LinkPerson(4711);
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(1, person->Group->ID)->index());
    EXPECT_TRUE(ctrl->PerformTestWithoutVisit(person->ID));
    EXPECT_EQ(dialogs.dialogs, 1);
    EXPECT_EQ(link->handedOver, std::make_pair(-1, -1));
    EXPECT_TRUE(link->recordedPersons.empty());
    ASSERT_NE(browser->GetSelectedTest(), nullptr);
    EXPECT_EQ(browser->GetSelectedTest()->PersonID, person->ID);
    EXPECT_TRUE(browser->TriggerTimerEnabled());
}

// The visit's reply measures the person of the hand-over, even when the
// browser shows something else by then, and records that person's test.
TEST_F(MeasureCommandsTest, AVisitMeasuresThePersonOfTheHandOverWhateverIsSelected) {
    RecordingWebLink* link = UseRecordingLink();
    // Meanwhile the user has selected the group.
    browser->SelectTreeNode(browser->TreeModel().FindTreeNode(1, person->Group->ID)->index());
    ASSERT_EQ(browser->CurrentPerson(), nullptr);

    WebVisit visit;
    EXPECT_TRUE(ctrl->PerformTestInVisit(visit, person->ID));
    EXPECT_EQ(dialogs.dialogs, 1);
    EXPECT_EQ(link->recordedIn, &visit);
    EXPECT_EQ(link->recordedPersons, std::vector<int>{person->ID});
    EXPECT_EQ(link->endsChecked, 1);
    ASSERT_NE(browser->GetSelectedTest(), nullptr);
    EXPECT_EQ(browser->GetSelectedTest()->PersonID, person->ID);

    // No test saved: nothing is recorded and the visit stays open.
    dialogs.save = false;
    EXPECT_FALSE(ctrl->PerformTestInVisit(visit, person->ID));
    EXPECT_EQ(link->recordedPersons.size(), 1u);
    EXPECT_EQ(link->endsChecked, 1);
}

}  // namespace

// A FIFO or a folder made at "-journal" or "-wal" while the program runs (by
// anyone who may write into the database's folder) failed the saving of a
// measurement with the engine's "unable to open database file". The message
// names it with its kind, as the start does, and so does the reading of the
// person's tests before; once it is gone the test saves.
TEST_F(MeasureCommandsTest, ASaveMeetingAFifoOrFolderAtASideNameNamesIt) {
    namespace fs = std::filesystem;
    SelectPerson();
    for (const char* side : {"-journal", "-wal"})
        for (const NotAFile& k : FifoAndFolder()) {
            const std::string path = File() + side;
            SCOPED_TRACE(std::string(k.What) + " at " + path);
            ASSERT_TRUE(k.Make(path));
            box.recorder->texts.clear();
            EXPECT_FALSE(ctrl->PerformTest());
            // The person's tests are read for the dialog first, and fail the same way.
            const std::string named = platform::FormatStr(LoadStr(9871), {path, LoadStr(k.Kind)});
            EXPECT_EQ(box.recorder->texts,
                      (std::vector<std::string>{platform::FormatStr(LoadStr(9207), {"Tom", "Adler", named}),
                                                platform::FormatStr(LoadStr(9201), {named})}));
            fs::remove(path);
        }
    box.recorder->texts.clear();
    EXPECT_TRUE(ctrl->PerformTest());
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_TRUE(Listed("Messung"));
}
