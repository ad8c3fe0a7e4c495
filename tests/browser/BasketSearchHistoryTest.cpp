// The collection basket, the search and the back/forward history of the
// browser controller, on the browser fixture's real database file.
#include "BrowserFixture.h"
#include "browser/SearchText.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

class BasketTest : public BrowserTest {
protected:
    // Lists the node's children (database mode) and puts the item of `caption` into the basket.
    void AddFromList(int kind, int id, const std::string& caption) {
        // Select lists the node's children. If the caption is missing, the ASSERT ends only this
        // helper and the calling test goes on, so AddToContainer is never reached with row -1.
        Select(kind, id);
        const int row = Row(caption);
        ASSERT_GE(row, 0) << caption;
        ctrl->AddToContainer(row);
    }
    // The caption's position in ListCaptions is used as the list row. It is -1 when no item has
    // that caption, and the first one when two items share it.
    int Row(const std::string& caption) {
        const auto captions = ListCaptions();
        const auto it = std::find(captions.begin(), captions.end(), caption);
        return it == captions.end() ? -1 : static_cast<int>(it - captions.begin());
    }
    // Switches to basket mode, which lists the basket's entries instead of the selected node's
    // children.
    void ShowBasket() { ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true); }
};

// Two adds of one person make two entries, because the label counts entries, not distinct objects.
// The basket names persons first name first ("Anna Berg"), where the database list had "Berg
// Anna".
TEST_F(BasketTest, SamePersonTwiceCountsTwiceUntilDuplicatesAreRemoved) {
    AddFromList(1, yoga->ID, "Berg Anna");
    AddFromList(1, yoga->ID, "Berg Anna");
    ShowBasket();
    EXPECT_EQ(view.info.ObjectsInContainer, "Objekte im Sammeltopf: 2");
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Anna Berg", "Anna Berg"}));
    EXPECT_EQ(ctrl->ListModel().Item(0).Owner, "Yoga");
    EXPECT_EQ(ctrl->ListModel().Item(0).Type, "Person");
    // Info panel kind -2 is the one shown together with the basket.
    EXPECT_EQ(view.info.InfoPanelKind, -2);

    // One of the two equal entries is kept, and the label is written again with the new count.
    ctrl->RemoveDuplicatesFromContainer();
    EXPECT_EQ(ctrl->GetContainerCount(), 1);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Anna Berg"});
    EXPECT_EQ(view.info.ObjectsInContainer, "Objekte im Sammeltopf: 1");
}

// A group and a person of the same ID are different objects: only real
// repeats go, wherever they stood.
TEST_F(BasketTest, DuplicatesAreFoundByKindAndIdApart) {
    // Group 900 and person 900 share an ID. Poll reads the peer's inserts so that both can be
    // listed and added.
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (900, 'Zwilling');"
                          "INSERT INTO Persons (ID, LastName, FirstName, GroupID) VALUES (900, 'Abel', 'Ida', " +
                          std::to_string(yoga->ID) + ")"))
        << peer.error;
    Poll();
    // Three entries, with the group twice and not next to each other. Removing duplicates leaves
    // 2: the second group entry goes, and the person with the same ID stays because its kind
    // differs.
    AddFromList(0, 0, "Zwilling");
    AddFromList(1, yoga->ID, "Abel Ida");
    AddFromList(0, 0, "Zwilling");
    ctrl->RemoveDuplicatesFromContainer();
    EXPECT_EQ(ctrl->GetContainerCount(), 2);
}

TEST_F(BasketTest, FilterListsOneKindAndTheLabelCountsAll) {
    // Eva gets a third test so that filter 3 lists tests of two different persons.
    CKyrCompleteVavovuTest* july = Test(eva, "Juli", platform::EncodeDateTime(2024, 7, 1, 8, 0, 0));
    ASSERT_NE(july, nullptr);
    AddFromList(0, 0, "Yoga");
    AddFromList(2, anna->ID, "Mai");
    AddFromList(2, anna->ID, "Juni");
    AddFromList(2, eva->ID, "Juli");
    ShowBasket();
    // Filter 0 lists all entries, 1 groups, 2 persons (none were added) and 3 tests. Captions are
    // sorted because only the set is checked. The label reads 4 under every filter since it counts
    // the whole basket.
    const struct {
        int filter;
        std::vector<std::string> listed;
    } cases[] = {{0, {"Juli", "Juni", "Mai", "Yoga"}}, {1, {"Yoga"}}, {2, {}}, {3, {"Juli", "Juni", "Mai"}}};
    for (const auto& c : cases) {
        ctrl->SetContainerFilter(c.filter);
        auto listed = ListCaptions();
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.listed) << c.filter;
        EXPECT_EQ(view.info.ObjectsInContainer, "Objekte im Sammeltopf: 4");
    }
    // In the basket a test's owner is its person, first name first. A group's owner reads
    // [Datenbank] and its type Gruppe.
    ctrl->SetContainerFilter(3);
    const int row = Row("Juli");
    EXPECT_EQ(ctrl->ListModel().Item(row).Owner, "Eva Weber");
    EXPECT_EQ(ctrl->ListModel().Item(row).Type, "VM-870 Test");
    ctrl->SetContainerFilter(1);
    EXPECT_EQ(ctrl->ListModel().Item(0).Owner, "[Datenbank]");
    EXPECT_EQ(ctrl->ListModel().Item(0).Type, "Gruppe");

    // ClearContainer empties the entries, the list and the label's count alike.
    ctrl->ClearContainer();
    EXPECT_EQ(ctrl->GetContainerCount(), 0);
    EXPECT_TRUE(ListCaptions().empty());
    EXPECT_EQ(view.info.ObjectsInContainer, "Objekte im Sammeltopf: 0");
}

TEST_F(BasketTest, AllTestsOfAGroupOrPersonGoInByTheirId) {
    Test(eva, "Juli", platform::EncodeDateTime(2024, 7, 1, 8, 0, 0));
    // AddTestsToContainer adds the tests of the row's object. Yoga gives Anna's two (Tom has
    // none), so the count is 2; Eva then gives Juli, making 3; a test row adds nothing.
    Select(0, 0);
    ctrl->AddTestsToContainer(Row("Yoga"));
    EXPECT_EQ(ctrl->GetContainerCount(), 2);  // Anna's two; Tom has none
    Select(1, back->ID);
    ctrl->AddTestsToContainer(Row("Weber Eva"));
    EXPECT_EQ(ctrl->GetContainerCount(), 3);
    Select(2, anna->ID);
    ctrl->AddTestsToContainer(Row("Mai"));  // a test item has no tests of its own
    EXPECT_EQ(ctrl->GetContainerCount(), 3);
    // Anna's Mai and Juni are listed, and both are added although they are already in the basket.
    // The call returns how many it added: 3 + 2 = 5.
    EXPECT_EQ(ctrl->AddAllToContainer(), 2);
    EXPECT_EQ(ctrl->GetContainerCount(), 5);
}

// Entries name their objects by ID: another program's delete takes them out,
// a reload keeps the others, and nothing listed points at a freed record.
TEST_F(BasketTest, ObjectsDeletedByAnotherProgramLeaveTheBasket) {
    // IDs are copied first, because after the deletes and the reload the fixture's pointers no
    // longer name live records.
    const int annaId = anna->ID, evaId = eva->ID;
    AddFromList(1, yoga->ID, "Berg Anna");
    AddFromList(2, anna->ID, "Mai");
    AddFromList(1, back->ID, "Weber Eva");
    AddFromList(2, anna->ID, "Juni");
    ShowBasket();
    ASSERT_EQ(ctrl->GetContainerCount(), 4);

    OtherProgram peer = Peer();
    // Deleting Juni drops its entry at the next poll, from 4 to 3, and the label follows.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(june->ID))) << peer.error;
    Poll();
    EXPECT_EQ(ctrl->GetContainerCount(), 3);
    EXPECT_EQ(view.info.ObjectsInContainer, "Objekte im Sammeltopf: 3");

    // Anna's tests and Anna herself go, so her person entry and Mai leave: 3 → 1, and only Eva
    // Weber stays.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(annaId) +
                          "; DELETE FROM Persons WHERE ID = " + std::to_string(annaId)))
        << peer.error;
    Poll();
    EXPECT_EQ(ctrl->GetContainerCount(), 1);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Eva Weber"});

    // The register read afresh: the remaining entry finds its new object.
    ctrl->GetDataManager()->ReloadRegister();
    // ShowContainer relists the basket after the reload; the entry is matched by ID to Eva's
    // record in the new register.
    ctrl->ShowContainer();
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Eva Weber"});
    EXPECT_EQ(ctrl->ListModel().Item(0).ID, evaId);
}

// Tests in the basket survive a reload that empties the test cache.
TEST_F(BasketTest, TestsAreFoundAgainAfterAReload) {
    // Mai is added before the reload and listed after it, with its owner resolved again.
    AddFromList(2, anna->ID, "Mai");
    ctrl->GetDataManager()->ReloadRegister();
    ShowBasket();
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Mai"});
    EXPECT_EQ(ctrl->ListModel().Item(0).Owner, "Anna Berg");
}

TEST_F(BasketTest, DeletingThroughTheBrowserTakesTheEntriesOutAlsoWhenRefused) {
    // The basket holds three entries: Anna, her test Mai and Tom.
    AddFromList(1, yoga->ID, "Berg Anna");
    AddFromList(2, anna->ID, "Mai");
    AddFromList(1, yoga->ID, "Adler Tom");
    ScopedMessageBox box;
    box.recorder->answers = {platform::MbResult::No};
    // Deleting group Yoga is answered No and leaves all three entries.
    Select(1, yoga->ID);
    ctrl->SetTreeFocus(true);
    ctrl->DeleteSelected();  // No: nothing changes
    EXPECT_EQ(ctrl->GetContainerCount(), 3);
    // Deleting Anna takes her own entry and Mai's, leaving only Tom's: 3 → 1.
    Select(2, anna->ID);
    ctrl->DeleteSelected();  // Yes
    EXPECT_EQ(ctrl->GetContainerCount(), 1);
}

// --- Search --------------------------------------------------------------------------

TEST(SearchTextTest, UpperCaseFollowsTheAnsiCodePage) {
    // Windows-1252 lower-case letters map to their upper forms, while ß and µ keep theirs.
    // Characters outside the code page pass through unchanged.
    EXPECT_EQ(AnsiUpperCase("müller straße é ÿ œ š ž µ 1a"), "MÜLLER STRAßE É Ÿ Œ Š Ž µ 1A");
    EXPECT_EQ(AnsiUpperCase("Ω ж"), "Ω ж");  // outside Windows-1252: unchanged
    // Each row gives the candidate, the search text, startsWith, caseSensitive and the expected
    // match. An empty text or candidate never matches. 'SS' does not match 'ß' and 'u' does not
    // match 'ü', because only case is folded.
    const struct {
        const char *candidate, *text;
        bool startsWith, caseSensitive, matches;
    } cases[] = {
        {"Müller Anna", "mü", false, false, true},   {"MÜLLER ANNA", "mü", false, true, false},
        {"Müller Anna", "mü", true, false, true},    {"Anna Müller", "mü", true, false, false},
        {"Anna Müller", "mü", false, false, true},   {"Müller", "", false, false, false},
        {"", "a", false, false, false},              {"Straße", "SS", false, false, false},
        {"Éva", "é", true, false, true},              {"Müller", "u", false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchTextMatches(c.candidate, c.text, c.startsWith, c.caseSensitive), c.matches)
            << c.candidate << " / " << c.text << " " << c.startsWith << c.caseSensitive;
    // SearchKindTakes(index, kind): indices -1 and 4 take no kind, index 0 takes tests (kind 3),
    // and index 1 does not take persons (kind 2).
    for (int index : {-1, 4}) EXPECT_FALSE(SearchKindTakes(index, 2));
    EXPECT_TRUE(SearchKindTakes(0, 3));
    EXPECT_FALSE(SearchKindTakes(1, 2));
}

class SearchTest : public BrowserTest {
protected:
    // Two persons whose last names differ only in case, plus a test named Mühle, give the search
    // its cases. BuildTree(-1) puts the additions into the tree with no node selected.
    void SetUp() override {
        BrowserTest::SetUp();
        mueller = Person(back, "Müller", "Jörg");
        shouting = Person(yoga, "MÜLLER", "Lena");
        Test(mueller, "Mühle", platform::EncodeDateTime(2024, 8, 1, 8, 0, 0));
        ctrl->BuildTree(-1);
    }
    // Captions are sorted so results compare without regard to list order.
    std::vector<std::string> Search(const std::string& text, int kind, bool startsWith, bool caseSensitive) {
        ctrl->SearchDatabase(text, kind, startsWith, caseSensitive);
        auto found = ListCaptions();
        std::sort(found.begin(), found.end());
        return found;
    }
    CKyrPerson *mueller = nullptr, *shouting = nullptr;
};

TEST_F(SearchTest, WholeDatabaseByTextKindAndCase) {
    // Index 0 searches every kind, 1 groups, 2 persons, 3 tests. Case-sensitive 'mü' finds nothing
    // because both Müller names start with a capital. 'ber' with startsWith finds only Berg;
    // searched anywhere it finds Weber too. Empty text and index 7 list nothing.
    EXPECT_EQ(Search("mü", 0, false, false), (std::vector<std::string>{"MÜLLER Lena", "Mühle", "Müller Jörg"}));
    EXPECT_EQ(Search("mü", 0, false, true), std::vector<std::string>{});
    EXPECT_EQ(Search("Mü", 0, false, true), (std::vector<std::string>{"Mühle", "Müller Jörg"}));
    EXPECT_EQ(Search("mü", 2, false, false), (std::vector<std::string>{"MÜLLER Lena", "Müller Jörg"}));
    EXPECT_EQ(Search("mü", 3, false, false), std::vector<std::string>{"Mühle"});
    EXPECT_EQ(Search("ber", 2, true, false), std::vector<std::string>{"Berg Anna"});
    EXPECT_EQ(Search("ber", 2, false, false), (std::vector<std::string>{"Berg Anna", "Weber Eva"}));
    EXPECT_EQ(Search("ga", 1, false, false), std::vector<std::string>{"Yoga"});
    EXPECT_EQ(Search("", 0, false, false), std::vector<std::string>{});
    EXPECT_EQ(Search("Berg", 7, false, false), std::vector<std::string>{});
    EXPECT_EQ(Search("KyrDB30", 0, false, false), std::vector<std::string>{});  // the root is never listed
    // The test's owner is its person, last name first.
    Search("Mühle", 3, true, true);
    EXPECT_EQ(ctrl->ListModel().Item(0).Owner, "Müller Jörg");
}

TEST_F(SearchTest, ShownItemsAreNarrowedDown) {
    // SearchShownItems narrows what is listed now, here Anna's Mai and Juni, rather than searching
    // the database.
    Select(2, anna->ID);
    ctrl->SearchShownItems("Mai", 3, false, false);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Mai"});
    Select(2, anna->ID);
    ctrl->SearchShownItems("Mai", 2, false, false);  // persons only: every test goes
    EXPECT_TRUE(ListCaptions().empty());
    // After a whole-database search, narrowing with case-sensitive 'MÜ' at the start keeps only
    // the all-capital name.
    Search("mü", 0, false, false);
    ctrl->SearchShownItems("MÜ", 0, true, true);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"MÜLLER Lena"});
}

// --- History -------------------------------------------------------------------------

class HistoryTest : public BrowserTest {
protected:
    // Back and Forward list their captions nearest step first. Selected is the caption of the
    // selected tree node.
    std::vector<std::string> Back() { return ctrl->GetHistory().BackCaptions(); }
    std::vector<std::string> Forward() { return ctrl->GetHistory().ForwardCaptions(); }
    std::string Selected() { return ctrl->SelectedNode().data().toString().toStdString(); }
};

TEST_F(HistoryTest, GoingBackSeveralStepsMovesTheStepsToForward) {
    // After D, Back holds C, B, A with the current node excluded.
    Select(1, yoga->ID);     // A
    Select(2, anna->ID);     // B
    Select(1, back->ID);     // C
    Select(2, eva->ID);      // D
    EXPECT_EQ(Back(), (std::vector<std::string>{"Rücken", "Berg Anna", "Yoga"}));
    // Back menu item 2 jumps to A. B, C and D move to Forward, nearest first, and Back is left
    // empty.
    ctrl->OnBackMenuItemClick(2);
    EXPECT_EQ(Selected(), "Yoga");
    EXPECT_EQ(Forward(), (std::vector<std::string>{"Berg Anna", "Rücken", "Weber Eva"}));
    EXPECT_TRUE(Back().empty());

    // One step forward puts A back into Back and leaves C and D ahead.
    ctrl->OnForwardButtonClick();  // one step
    EXPECT_EQ(Selected(), "Berg Anna");
    EXPECT_EQ(Back(), std::vector<std::string>{"Yoga"});
    EXPECT_EQ(Forward(), (std::vector<std::string>{"Rücken", "Weber Eva"}));

    ctrl->OnBackButtonClick();
    EXPECT_EQ(Selected(), "Yoga");
    // Yoga, current before this selection, becomes the only Back entry.
    Select(2, tom->ID);  // an ordinary selection ends the way forward
    EXPECT_TRUE(Forward().empty());
    EXPECT_EQ(Back(), std::vector<std::string>{"Yoga"});
}

// A rebuilt tree keeps the history: its entries find the new nodes.
TEST_F(HistoryTest, EntriesSurviveARebuildAndADeletedNodeLeavesThem) {
    // The reload replaces the tree, yet both earlier entries keep their captions.
    const int evaId = eva->ID;
    Select(2, anna->ID);
    Select(2, eva->ID);
    Select(1, yoga->ID);
    ctrl->GetDataManager()->ReloadRegister();
    EXPECT_EQ(Back(), (std::vector<std::string>{"Weber Eva", "Berg Anna"}));

    OtherProgram peer = Peer();
    // Eva's deletion removes her entry at the poll. The Back button then goes straight to Berg
    // Anna with no message, and Yoga moves to Forward.
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(evaId))) << peer.error;
    Poll();
    EXPECT_EQ(Back(), std::vector<std::string>{"Berg Anna"});
    ScopedMessageBox box;
    ctrl->OnBackButtonClick();
    EXPECT_EQ(Selected(), "Berg Anna");
    EXPECT_TRUE(box.recorder->texts.empty());
    EXPECT_EQ(Forward(), std::vector<std::string>{"Yoga"});
}

// Listed results name their tests with their person: a person deleted here or
// by another program takes its tests out of the result list, and a reload
// that emptied the test cache leaves the others usable.
TEST_F(SearchTest, ResultsLoseTheTestsOfDeletedPersons) {
    // The reload frees the fixture's records: what the test needs after it
    // is found by ID in the reloaded register.
    const int muellerId = mueller->ID, mayId = may->ID;
    // Search mode is shown with info panel -1, the panel of search results. A case-sensitive 'M'
    // finds the four captions that start with a capital M.
    ctrl->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeSearch, true);
    ctrl->ShowInfoPanel(-1);
    Search("M", 0, false, true);
    ASSERT_EQ(ListCaptions().size(), 4u);  // Mai, Mühle, Müller Jörg, MÜLLER Lena
    ctrl->GetDataManager()->ReloadRegister();
    // FindItem(3, mayId) finds Mai's row by kind and ID in the list kept through the reload. With
    // list focus, the selected test is the reloaded record.
    SelectRow(ctrl->ListModel().FindItem(3, mayId));
    ctrl->SetListFocus(true);
    ASSERT_NE(ctrl->GetSelectedTest(), nullptr);
    EXPECT_EQ(ctrl->GetSelectedTest()->Name, "Mai");

    // Müller Jörg and his test Mühle leave the results at the poll, while Mai and the other Müller
    // stay.
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(muellerId) +
                          "; DELETE FROM Persons WHERE ID = " + std::to_string(muellerId)))
        << peer.error;
    Poll();
    auto left = ListCaptions();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Mai", "MÜLLER Lena"}));
}
