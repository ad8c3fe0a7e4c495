/*
 * Drives the browser controller on the fixture's database file and checks what it shows: the tree
 * and its counts, reselection after rebuilds, the selection's kind, the mode buttons, moving
 * persons by drop, and editing, adding and deleting. A second connection, Peer, writes as another
 * program. Poll reads those writes back from the change log, and the trigger timer does the same
 * by itself while questions and editors wait for the user. Each test acts on ctrl and reads the
 * view and main-window recorders, the models and the database, while the recorded message box
 * answers the questions. Docking of lower views and the table of menu states close the file.
 */
#include "BrowserFixture.h"

#include "browser/BrowserMenuStates.h"
#include "browser/BrowserText.h"
#include "support/StateWait.h"

#include <QTest>

#include <algorithm>
#include <iterator>

namespace {

using platform::MbResult;

}  // namespace

// The fixture's groups come in the model's order, Yoga before Rücken, not alphabetically, and only
// the root is expanded. The counts are 2 groups, 3 persons and 2 tests.
TEST_F(BrowserTest, TreeShowsGroupsAndPersonsInTheModelsOrder) {
    QStandardItem* root = ctrl->TreeModel().RootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text().toStdString(), "[KyrDB30]");
    EXPECT_EQ(Children(root), (std::vector<std::string>{"Yoga", "Rücken"}));
    EXPECT_EQ(Children(Node(1, yoga->ID)), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva"}));
    EXPECT_EQ(view.expanded, std::vector<std::string>{"[KyrDB30]"});
    EXPECT_FALSE(ctrl->SelectedNode().isValid());  // -1 selects nothing
    EXPECT_EQ(view.info.DBLocation, File());
    EXPECT_EQ(view.info.DatabaseVersion, sqlite3_libversion());  // shown before any selection too
    EXPECT_EQ(view.info.GroupCount, "2");
    EXPECT_EQ(view.info.PersonCount, "3");
    EXPECT_EQ(view.info.TestCount, "2");
}

// BuildTree(id) rebuilds the tree and selects again what was selected. That is Anna with her group
// expanded, then group Rücken with its panel, then the root for 0, and nothing for -1.
TEST_F(BrowserTest, BuildTreeSelectsTheSamePersonGroupOrRootAgain) {
    Select(2, anna->ID);
    ctrl->BuildTree(anna->ID);
    ASSERT_TRUE(ctrl->SelectedNode().isValid());
    EXPECT_EQ(ctrl->SelectedNode().data().toString().toStdString(), "Berg Anna");
    EXPECT_EQ(view.expanded.back(), "Yoga");  // the person's group is opened
    EXPECT_EQ(ctrl->GetSelectionKind(), 2);

    Select(1, back->ID);
    ctrl->BuildTree(back->ID);
    EXPECT_EQ(ctrl->SelectedNode().data().toString().toStdString(), "Rücken");
    EXPECT_EQ(view.info.InfoPanelKind, 1);
    EXPECT_EQ(view.info.GroupName, "Rücken");

    ctrl->SelectTreeNode(ctrl->TreeModel().RootNode()->index());
    ctrl->BuildTree(0);
    EXPECT_EQ(ctrl->SelectedNode().data().toString().toStdString(), "[KyrDB30]");

    Select(2, tom->ID);
    ctrl->BuildTree(-1);
    EXPECT_FALSE(ctrl->SelectedNode().isValid());
}

TEST_F(BrowserTest, EmptyDatabaseGivesTheRootAloneAndZeroCounts) {
    // ctrl goes before data because it was made with data.get(). The file is removed so Open
    // starts from no file and the tree has no groups.
    ctrl.reset();
    data.reset();
    std::filesystem::remove(File());
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    ASSERT_TRUE(database->Open(File()));
    data = std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    ctrl = std::make_unique<CKyrBDBBrowserCtrl>(data.get(), &main);
    ctrl->SetView(&view);
    ctrl->BuildTree(-1);
    EXPECT_EQ(ctrl->TreeModel().RootNode()->rowCount(), 0);
    EXPECT_EQ(view.info.GroupCount, "0");
    EXPECT_EQ(view.info.PersonCount, "0");
    EXPECT_EQ(view.info.TestCount, "0");
}

// Another program inserts, renames, moves and deletes a person; each shows
// after one poll of the change log.
TEST_F(BrowserTest, ChangesOfAnotherProgramAppearAfterOnePoll) {
    // After changes read by Poll, a group's persons are sorted by caption. Abel Ida comes before
    // Adler Tom and Berg Anna, unlike the model order of the first build.
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO Persons (ID, LastName, FirstName, GroupID, Sex, Height, Weight) VALUES (900, "
                          "'Abel', 'Ida', " + std::to_string(yoga->ID) + ", 'F', 160, 55000)")) << peer.error;
    Poll();
    EXPECT_EQ(Children(Node(1, yoga->ID)), (std::vector<std::string>{"Abel Ida", "Adler Tom", "Berg Anna"}));

    // A rename changes the node's caption in place. A move takes the node from Yoga to Rücken, and
    // a delete leaves Node(2, 900) null.
    ASSERT_TRUE(peer.Exec("UPDATE Persons SET LastName = 'Zander' WHERE ID = 900"));
    Poll();
    EXPECT_EQ(Node(2, 900)->text().toStdString(), "Zander Ida");

    ASSERT_TRUE(peer.Exec("UPDATE Persons SET GroupID = " + std::to_string(back->ID) + " WHERE ID = 900"));
    Poll();
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva", "Zander Ida"}));
    EXPECT_EQ(Children(Node(1, yoga->ID)), (std::vector<std::string>{"Adler Tom", "Berg Anna"}));

    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = 900"));
    Poll();
    EXPECT_EQ(Node(2, 900), nullptr);
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva"}));

    // Groups follow the same rules under the root: Aqua is sorted first, renamed to Zumba, then
    // removed.
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (700, 'Aqua')"));
    Poll();
    EXPECT_EQ(Children(ctrl->TreeModel().RootNode()), (std::vector<std::string>{"Aqua", "Rücken", "Yoga"}));
    ASSERT_TRUE(peer.Exec("UPDATE Groups SET Name = 'Zumba' WHERE ID = 700"));
    Poll();
    EXPECT_EQ(Node(1, 700)->text().toStdString(), "Zumba");
    ASSERT_TRUE(peer.Exec("DELETE FROM Groups WHERE ID = 700"));
    Poll();
    EXPECT_EQ(Node(1, 700), nullptr);
}

// The counts beside the list follow every change event, whoever wrote it:
// the database's with the root selected, a group's with that group selected.
TEST_F(BrowserTest, CountsFollowChangesOfAnotherProgram) {
    // With the root selected, the panel shows the database's totals.
    const std::string yogaId = std::to_string(yoga->ID), annaId = std::to_string(anna->ID);
    ctrl->SelectTreeNode(ctrl->TreeModel().RootNode()->index());
    EXPECT_EQ(view.info.GroupCount, "2");
    EXPECT_EQ(view.info.PersonCount, "3");
    EXPECT_EQ(view.info.TestCount, "2");
    OtherProgram peer = Peer();
    struct Step {
        std::string sql;
        const char *groups, *persons, *tests;
    };
    // Each step runs one statement, polls and expects the group, person and test counts. Inserting
    // Aqua, Ida and her test raises them one at a time, and the deletes bring them back to 2, 3
    // and 2.
    const Step steps[] = {
        {"INSERT INTO Groups (ID, Name) VALUES (700, 'Aqua')", "3", "3", "2"},
        {"INSERT INTO Persons (ID, LastName, FirstName, GroupID) VALUES (900, 'Abel', 'Ida', 700)", "3", "4", "2"},
        {"INSERT INTO VavovuTests (ID, PersonID, Name, Created) VALUES (800, 900, 'Juli', 45000)", "3", "4", "3"},
        {"DELETE FROM VavovuTests WHERE ID = 800", "3", "4", "2"},
        {"DELETE FROM Persons WHERE ID = 900", "3", "3", "2"},
        {"DELETE FROM Groups WHERE ID = 700", "2", "3", "2"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(peer.Exec(step.sql)) << peer.error;
        Poll();
        EXPECT_EQ(view.info.GroupCount, step.groups) << step.sql;
        EXPECT_EQ(view.info.PersonCount, step.persons) << step.sql;
        EXPECT_EQ(view.info.TestCount, step.tests) << step.sql;
    }

    // With Yoga selected the group's own counts follow as well. One person inserted raises 2 to 3,
    // and deleting Anna's tests leaves the group's test count at 0.
    Select(1, yoga->ID);
    EXPECT_EQ(view.info.GroupsPersonCount, "2");
    ASSERT_TRUE(peer.Exec("INSERT INTO Persons (ID, LastName, FirstName, GroupID) VALUES (901, 'Abel', 'Ida', " +
                          yogaId + ")"));
    Poll();
    EXPECT_EQ(view.info.GroupsPersonCount, "3");
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + annaId));
    Poll();
    EXPECT_EQ(view.info.GroupsTestCount, "0");
}

// The log's clean-up dropped rows the poll never read: the tree is built
// afresh from the reloaded register, with the selected person selected again.
TEST_F(BrowserTest, LogRowsDroppedUnreadRebuildTheTree) {
    const int annaId = anna->ID, tomId = tom->ID, yogaId = yoga->ID;
    Select(2, annaId);
    ctrl->SetTreeFocus(true);
    Poll();
    OtherProgram peer = Peer();
    // The peer deletes Tom, inserts Ida, backdates every log row by two days and inserts Aqua.
    // Only one Change_Log row is left afterwards, so the earlier rows were gone before Poll could
    // read them.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE PersonID = " + std::to_string(tomId) +
                          "; DELETE FROM Persons WHERE ID = " + std::to_string(tomId) +
                          "; INSERT INTO Persons (ID, LastName, FirstName, GroupID) VALUES (900, 'Abel', 'Ida', " +
                          std::to_string(yogaId) + ");"
                          "UPDATE Change_Log SET TimeStamp = julianday('now', '-2 days');"
                          "INSERT INTO Groups (ID, Name) VALUES (700, 'Aqua')"));
    ASSERT_EQ(peer.Count("Change_Log"), 1);
    // Poll rebuilds everything: Tom is gone, Ida and Aqua are in, and Anna is selected again as
    // the record in the reloaded register. Her tests Juni and Mai are listed, and the persons are
    // Anna, Eva and Ida, which makes 3.
    Poll();
    EXPECT_EQ(Children(ctrl->TreeModel().RootNode()), (std::vector<std::string>{"Aqua", "Rücken", "Yoga"}));
    EXPECT_EQ(Children(Node(1, yogaId)), (std::vector<std::string>{"Abel Ida", "Berg Anna"}));
    EXPECT_EQ(ctrl->GetSelectionKind(), 2);
    EXPECT_EQ(ctrl->CurrentPerson(), data->FindPerson(annaId));
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Juni", "Mai"}));
    EXPECT_EQ(view.info.PersonCount, "3");
}

// Another program deletes what is selected: the parent takes the selection
// over, as after a delete of our own, instead of a panel about a person gone.
TEST_F(BrowserTest, SelectedNodeDeletedElsewhereHandsTheSelectionToItsParent) {
    // Tom deleted by the peer hands the selection and the panel to Yoga.
    const int tomId = tom->ID, yogaId = yoga->ID;
    Select(2, tomId);
    ctrl->SetTreeFocus(true);
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(tomId)));
    Poll();
    EXPECT_EQ(ctrl->GetSelectionKind(), 1);
    EXPECT_EQ(view.info.InfoPanelKind, 1);
    EXPECT_EQ(view.info.GroupName, "Yoga");

    // Every test, Yoga's persons and Yoga itself go, so the root takes over with kind 0.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests; DELETE FROM Persons WHERE GroupID = " + std::to_string(yogaId) +
                          "; DELETE FROM Groups WHERE ID = " + std::to_string(yogaId)));
    Poll();
    EXPECT_EQ(Node(1, yogaId), nullptr);
    EXPECT_EQ(ctrl->GetSelectionKind(), 0);
    EXPECT_EQ(view.info.InfoPanelKind, 0);
}

// Anna's tests are sorted by column 3, descending. In this list the owner reads last name first.
TEST_F(BrowserTest, ListedTestsFollowChangesAndNeverDangle) {
    Select(2, anna->ID);
    EXPECT_EQ(ListCaptions(), (std::vector<std::string>{"Juni", "Mai"}));  // newest first
    EXPECT_EQ(ctrl->ListModel().SortState().SortColumn, 3);
    EXPECT_EQ(ctrl->ListModel().SortState().SortDescending, 1);
    EXPECT_EQ(ctrl->ListModel().Item(0).Owner, "Berg Anna");
    EXPECT_EQ(ctrl->ListModel().Item(0).Type, "VM-870 Testi");
    EXPECT_EQ(view.info.PersonFullName, "Anna Berg");
    EXPECT_EQ(view.info.PersonsTestCount, "2");

    const int mayId = may->ID;
    OtherProgram peer = Peer();
    // Mai's deletion leaves only Juni. Juni is then selected, and Anna and every test are deleted
    // before one poll.
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(mayId)));
    Poll();
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Juni"});
    SelectRow(0);
    ASSERT_TRUE(peer.Exec("DELETE FROM Persons WHERE ID = " + std::to_string(anna->ID)));
    ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests"));
    Poll();
    // The list item of the test is gone or names nothing: looked up, it is null.
    EXPECT_EQ(ctrl->GetSelectedTest(), nullptr);
    ctrl->SelectionChanged();
    EXPECT_EQ(ctrl->CurrentPerson(), nullptr);
}

// The selection by focus, mode, selected node and selected list item.
TEST_F(BrowserTest, SelectionRuleTable) {
    // Each case sets a tree node, perhaps the first list row, a mode and a focus. It then checks
    // the kind SelectionChanged derives and that the menus were updated. Kinds are 0 for root or
    // nothing, 1 group, 2 person and 3 test.
    struct Case {
        const char* what;
        bool treeFocus, listFocus;
        int mode;           // 0 database, 1 search, 2 basket
        int node;           // 0 none, 1 root, 2 group Yoga, 3 person Anna
        bool listRow;       // the first list item selected
        int expectedKind;
    };
    const Case cases[] = {
        {"tree focus, group", true, false, 0, 2, false, 1},
        {"tree focus, nothing selected: the root", true, false, 0, 0, false, 0},
        {"tree focus, person", true, false, 0, 3, false, 2},
        {"list focus, test item", false, true, 0, 3, true, 3},
        {"list focus, person item", false, true, 0, 2, true, 2},
        {"list focus, no item, database mode", false, true, 0, 2, false, 1},
        {"list focus, no item, search mode", false, true, 1, 2, false, 0},
        {"no focus, database mode", false, false, 0, 3, false, 2},
        {"no focus, search mode", false, false, 1, 3, false, 0},
        {"no focus, basket mode", false, false, 2, 2, false, 0},
    };
    // Each case starts in database mode, and tree focus is dropped before the mode changes so that
    // only the case's focus applies. List focus is cleared at the end for the next case.
    for (const Case& c : cases) {
        ctrl->OnModeButtonClick(0, true);
        if (c.node == 0) ctrl->TreeSelection().clear();
        if (c.node == 1) ctrl->SelectTreeNode(ctrl->TreeModel().RootNode()->index());
        if (c.node == 2) Select(1, yoga->ID);
        if (c.node == 3) Select(2, anna->ID);
        if (c.listRow) SelectRow(0);
        ctrl->SetTreeFocus(false);
        if (c.mode != 0) ctrl->OnModeButtonClick(c.mode, true);
        // Menu updates counted from here cover the focus calls and SelectionChanged; each case
        // needs at least one.
        const int updates = main.menuUpdates;
        if (c.treeFocus) ctrl->SetTreeFocus(true);
        if (c.listFocus) ctrl->SetListFocus(true);
        ctrl->SelectionChanged();
        EXPECT_EQ(ctrl->GetSelectionKind(), c.expectedKind) << c.what;
        EXPECT_GT(main.menuUpdates, updates) << c.what;
        if (c.expectedKind == 0) {
            EXPECT_EQ(ctrl->CurrentGroup(), nullptr) << c.what;
            EXPECT_EQ(ctrl->CurrentPerson(), nullptr) << c.what;
        }
        ctrl->SetListFocus(false);
    }
    // A test item gives its test, person and group.
    ctrl->OnModeButtonClick(0, true);
    // Row 0 of Anna's list is Juni, the newest. A test item gives its test, its person and that
    // person's group.
    Select(2, anna->ID);
    SelectRow(0);
    ctrl->SetListFocus(true);
    EXPECT_EQ(ctrl->CurrentTest(), june);
    EXPECT_EQ(ctrl->CurrentPerson(), anna);
    EXPECT_EQ(ctrl->CurrentGroup(), yoga);
}

// Search mode shows panel and button 1 and calls the main window's client form once. Clicking the
// pressed button again (false) hides the panel but keeps the mode.
TEST_F(BrowserTest, ModeButtons) {
    ctrl->OnModeButtonClick(1, true);
    EXPECT_EQ(ctrl->Mode(), CaKyrDBBrowserCtrl::ModeSearch);
    EXPECT_EQ(view.modePanel, 1);
    EXPECT_EQ(view.modeButton, 1);
    EXPECT_TRUE(view.browserPanelVisible);
    EXPECT_EQ(main.clientFormCalls, 1);
    ctrl->OnModeButtonClick(1, false);  // the pressed "Suche" clicked again
    EXPECT_FALSE(view.browserPanelVisible);
    EXPECT_EQ(ctrl->Mode(), CaKyrDBBrowserCtrl::ModeSearch);
    // Basket mode shows info panel -2 with the empty basket's label. CloseBrowserPanel leaves no
    // button pressed (-1), and ShowDatabaseView presses button 0.
    ctrl->OnModeButtonClick(2, true);
    EXPECT_EQ(view.info.InfoPanelKind, -2);
    EXPECT_EQ(view.info.ObjectsInContainer, "Objekte im Sammeltopf: 0");
    ctrl->CloseBrowserPanel();
    EXPECT_EQ(view.modeButton, -1);
    EXPECT_FALSE(view.browserPanelVisible);
    ctrl->ShowDatabaseView();
    EXPECT_EQ(view.modeButton, 0);
    EXPECT_EQ(ctrl->Mode(), CaKyrDBBrowserCtrl::ModeDatabase);

    // Up is enabled below the root. From Yoga it selects the root, and then Up is disabled.
    Select(1, yoga->ID);
    EXPECT_TRUE(view.upEnabled);
    ctrl->OnUpButtonClick();
    EXPECT_EQ(ctrl->SelectedNode().data().toString().toStdString(), "[KyrDB30]");
    EXPECT_FALSE(view.upEnabled);
}

// A person may be dropped only onto another group. Drops onto the root or onto a person are
// refused, and a group cannot be dragged at all.
TEST_F(BrowserTest, DropMovesThePersonInTheDatabaseTheModelAndTheTree) {
    const QModelIndex dragged = Node(2, anna->ID)->index();
    const QModelIndex target = Node(1, back->ID)->index();
    EXPECT_TRUE(ctrl->CanDropPerson(dragged, target));
    EXPECT_FALSE(ctrl->CanDropPerson(dragged, ctrl->TreeModel().RootNode()->index()));
    EXPECT_FALSE(ctrl->CanDropPerson(dragged, Node(2, eva->ID)->index()));
    EXPECT_FALSE(ctrl->CanDropPerson(target, Node(1, yoga->ID)->index()));  // groups do not move

    // Onto its own group: nothing, no question.
    ctrl->DropPerson(dragged, Node(1, yoga->ID)->index());
    EXPECT_TRUE(messages.recorder->texts.empty());

    // Answered No: the question names the person, the old group and the new group, and Anna stays
    // in Yoga.
    messages.recorder->answers = {MbResult::No};
    ctrl->DropPerson(dragged, target);
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              "Person wirklich 'Berg Anna' aus der Gruppe entfernen? 'Yoga' zur Gruppe hinzufügen? 'Rücken'");
    EXPECT_EQ(anna->Group, yoga);

    // The move shows in the database row, in the register's record through Group and GroupID, and
    // in the tree, where Berg Anna is appended after Weber Eva.
    ctrl->DropPerson(Node(2, anna->ID)->index(), Node(1, back->ID)->index());  // Yes
    EXPECT_EQ(Peer().Query("SELECT GroupID FROM Persons WHERE ID = " + std::to_string(anna->ID)),
              std::to_string(back->ID));
    CKyrPerson* moved = data->FindPerson(anna->ID);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Group, back);
    EXPECT_EQ(moved->GroupID, back->ID);
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva", "Berg Anna"}));
    EXPECT_EQ(Children(Node(1, yoga->ID)), std::vector<std::string>{"Adler Tom"});
    Poll();  // our own write comes back as a change event and changes nothing more
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva", "Berg Anna"}));
    EXPECT_EQ(data->FindPerson(anna->ID)->Group, back);
}

// A trigger aborts every update of Persons, so the write fails after the question. Record, tree
// and row keep Yoga, and a second message carries the trigger's text.
TEST_F(BrowserTest, DropWhoseWriteFailsChangesNothing) {
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON Persons BEGIN SELECT RAISE(ABORT, 'locked by "
                          "the front desk'); END;"));
    ctrl->DropPerson(Node(2, anna->ID)->index(), Node(1, back->ID)->index());
    EXPECT_EQ(anna->Group, yoga);
    EXPECT_EQ(anna->GroupID, yoga->ID);
    EXPECT_EQ(Children(Node(1, yoga->ID)), (std::vector<std::string>{"Berg Anna", "Adler Tom"}));
    EXPECT_EQ(Children(Node(1, back->ID)), std::vector<std::string>{"Weber Eva"});
    EXPECT_EQ(peer.Query("SELECT GroupID FROM Persons WHERE ID = " + std::to_string(anna->ID)), std::to_string(yoga->ID));
    ASSERT_EQ(messages.recorder->texts.size(), 2u);  // the question, then why the write failed
    EXPECT_NE(messages.recorder->texts[1].find("locked by the front desk"), std::string::npos);
}

// The trigger makes the write fail. Although the editor callback set Bergmann, Anna's record and
// node still read Berg.
TEST_F(BrowserTest, EditorsChangeTheModelOnlyAfterTheWrite) {
    Select(2, anna->ID);
    ctrl->SetTreeFocus(true);
    view.editPerson = [](CKyrPerson& p, bool isNew) {
        EXPECT_FALSE(isNew);
        p.SetLastName("Bergmann");
        return true;
    };
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON Persons BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    ctrl->EditSelected();
    EXPECT_EQ(anna->LastName, "Berg");
    EXPECT_EQ(Node(2, anna->ID)->text().toStdString(), "Berg Anna");

    // With the trigger dropped the write succeeds. Then record, node caption, panel, status bar
    // and database all show Bergmann.
    ASSERT_TRUE(peer.Exec("DROP TRIGGER refuse"));
    const int refreshes = main.statusRefreshes;
    ctrl->EditSelected();
    EXPECT_EQ(anna->LastName, "Bergmann");
    EXPECT_GT(main.statusRefreshes, refreshes);  // the status bar names the selection
    EXPECT_EQ(Node(2, anna->ID)->text().toStdString(), "Bergmann Anna");
    EXPECT_EQ(view.info.PersonFullName, "Anna Bergmann");
    EXPECT_EQ(peer.Query("SELECT LastName FROM Persons WHERE ID = " + std::to_string(anna->ID)), "Bergmann");

    // A cancelled dialog changes nothing.
    view.editGroup = [](CKyrGroup& g) {
        g.SetName("Verworfen");
        return false;
    };
    // The group editor returning false leaves Yoga's name even though it set another. Returning
    // true renames both the record and the node.
    Select(1, yoga->ID);
    ctrl->EditSelected();
    EXPECT_EQ(yoga->Name, "Yoga");
    view.editGroup = [](CKyrGroup& g) {
        g.SetName("Yoga am Morgen");
        return true;
    };
    ctrl->EditSelected();
    EXPECT_EQ(yoga->Name, "Yoga am Morgen");
    EXPECT_EQ(Node(1, yoga->ID)->text().toStdString(), "Yoga am Morgen");
}

// AddGroup appends the new group after the others and raises both the shown count and the table to
// 3.
TEST_F(BrowserTest, AddGroupAndPerson) {
    view.editGroup = [](CKyrGroup& g) {
        g.SetName("Aqua");
        return true;
    };
    EXPECT_TRUE(ctrl->AddGroup());
    EXPECT_EQ(Children(ctrl->TreeModel().RootNode()), (std::vector<std::string>{"Yoga", "Rücken", "Aqua"}));
    EXPECT_EQ(view.info.GroupCount, "3");
    EXPECT_EQ(Peer().Count("Groups"), 3);

    // With Rücken selected, AddPerson creates the person in that group. ORDER BY ID DESC reads the
    // newest row, and the group's count becomes 2.
    Select(1, back->ID);
    ctrl->SetTreeFocus(true);
    view.editPerson = [](CKyrPerson& p, bool isNew) {
        EXPECT_TRUE(isNew);
        p.SetLastName("Neu");
        p.SetFirstName("Nina");
        return true;
    };
    ctrl->AddPerson();
    EXPECT_EQ(Children(Node(1, back->ID)), (std::vector<std::string>{"Weber Eva", "Neu Nina"}));
    EXPECT_EQ(Peer().Query("SELECT LastName FROM Persons WHERE GroupID = " + std::to_string(back->ID) +
                           " ORDER BY ID DESC"),
              "Neu");
    EXPECT_EQ(view.info.GroupsPersonCount, "2");

    view.editPerson = [](CKyrPerson&, bool) { return false; };  // cancelled
    // A cancelled editor adds no node, so Rücken keeps its 2 children.
    ctrl->AddPerson();
    EXPECT_EQ(Node(1, back->ID)->rowCount(), 2);
}

// Mai is selected in the list with list focus, kind 3. Answered No, both rows stay, and the
// question names the test and its person. The second call deletes Mai from the table and the list.
TEST_F(BrowserTest, DeleteAsksFirstAndRemovesFromDatabaseAndTree) {
    Select(2, anna->ID);
    SelectRow(ctrl->ListModel().FindItem(3, may->ID));
    ctrl->SetListFocus(true);
    ASSERT_EQ(ctrl->GetSelectionKind(), 3);
    messages.recorder->answers = {MbResult::No};
    ctrl->DeleteSelected();
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_EQ(messages.recorder->texts[0],
              "Möchten Sie folgendes dauerhaft aus der Datenbank entfernen?:\nTest: \"Mai\" erledigt durch Berg Anna?");
    EXPECT_EQ(Peer().Count("VavovuTests"), 2);

    ctrl->DeleteSelected();  // Yes
    EXPECT_EQ(Peer().Count("VavovuTests"), 1);
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Juni"});

    // Deleting Yoga from the tree asks about the group and its persons. It then removes the node,
    // the record and both persons, leaving 1 person and 1 group.
    ctrl->SetListFocus(false);
    const int yogaId = yoga->ID;
    Select(1, yogaId);
    ctrl->SetTreeFocus(true);
    ctrl->DeleteSelected();
    EXPECT_EQ(messages.recorder->texts.back(),
              "Möchten Sie folgendes dauerhaft aus der Datenbank entfernen?:\nGruppe: Yoga\n and all related persons?");
    EXPECT_EQ(Node(1, yogaId), nullptr);
    EXPECT_EQ(data->FindGroup(yogaId), nullptr);
    EXPECT_EQ(Children(ctrl->TreeModel().RootNode()), std::vector<std::string>{"Rücken"});
    EXPECT_EQ(Peer().Count("Persons"), 1);
    EXPECT_EQ(view.info.GroupCount, "1");
}

// A group delete that stops at a person the file refuses has deleted the
// persons before it: their nodes go, the rest of the group stays.
TEST_F(BrowserTest, GroupDeleteStoppedHalfWayShowsWhatIsLeft) {
    // The trigger refuses only Tom's row. Anna, deleted before him, is gone. Tom, the group node
    // and the group's selection stay, and the list shows him alone.
    const int annaId = anna->ID, tomId = tom->ID, yogaId = yoga->ID;
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("CREATE TRIGGER refuse BEFORE DELETE ON Persons WHEN OLD.ID = " + std::to_string(tomId) +
                          " BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    Select(1, yogaId);
    ctrl->SetTreeFocus(true);
    ctrl->DeleteSelected();  // Yes
    ASSERT_EQ(data->FindPerson(annaId), nullptr);
    ASSERT_NE(data->FindPerson(tomId), nullptr);
    EXPECT_EQ(Node(2, annaId), nullptr);
    EXPECT_EQ(Children(Node(1, yogaId)), std::vector<std::string>{"Adler Tom"});
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Adler Tom"});
    EXPECT_EQ(ctrl->GetSelectionKind(), 1);
}

// Removing the selected node leaves the tree without a selection; its parent
// takes it over, so that the panel and the commands never show what is gone.
TEST_F(BrowserTest, DeletingTheSelectedNodeSelectsItsParent) {
    // Deleting Tom hands the selection to Yoga, and the panel, the count of 1 and the list follow.
    // Deleting Yoga then hands it to the root, with one group left and Rücken listed.
    const int tomId = tom->ID, yogaId = yoga->ID;
    Select(2, tomId);
    ctrl->SetTreeFocus(true);
    ASSERT_EQ(view.info.InfoPanelKind, 2);
    ctrl->DeleteSelected();  // Yes
    ASSERT_EQ(Node(2, tomId), nullptr);
    EXPECT_EQ(ctrl->GetSelectionKind(), 1);
    EXPECT_EQ(ctrl->GetSelection().ID, yogaId);
    EXPECT_EQ(view.info.InfoPanelKind, 1);
    EXPECT_EQ(view.info.GroupName, "Yoga");
    EXPECT_EQ(view.info.GroupsPersonCount, "1");
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Berg Anna"});

    ctrl->DeleteSelected();  // the group, Yes
    ASSERT_EQ(Node(1, yogaId), nullptr);
    EXPECT_EQ(ctrl->GetSelectionKind(), 0);
    EXPECT_EQ(view.info.InfoPanelKind, 0);
    EXPECT_EQ(view.info.GroupCount, "1");
    EXPECT_EQ(ListCaptions(), std::vector<std::string>{"Rücken"});
}

// While a question or an editor waits for the user, the trigger timer goes on
// ticking in the dialog's event loop. Another program that deletes the person
// meanwhile must not leave the open command working on freed objects.
class BrowserDialogTest : public BrowserTest {
protected:
    // What a dialog open for a little over one tick of the trigger timer sees:
    // the other program's statement, then the timer's second. The second
    // passing is what is tested (no tick may free what the command holds), so
    // this wait is a time.
    void MeanwhileElsewhere(const std::string& sql) {
        ASSERT_TRUE(Peer().Exec(sql));
        QTest::qWait(1100);
    }
    // SQL that deletes one person by ID, run through MeanwhileElsewhere.
    std::string DeletePerson(int id) { return "DELETE FROM Persons WHERE ID = " + std::to_string(id); }
};

// onShow runs while the question is open: Tom is deleted elsewhere and a tick passes. The delete,
// answered Yes afterwards, finds him gone. Record and node are removed by the next tick, and two
// persons remain in the table.
TEST_F(BrowserDialogTest, DeleteQuestion) {
    ctrl->EnableTriggerTimer(true);
    const int tomId = tom->ID;
    Select(2, tomId);
    ctrl->SetTreeFocus(true);
    messages.recorder->onShow = [&] { MeanwhileElsewhere(DeletePerson(tomId)); };
    ctrl->DeleteSelected();  // Yes
    EXPECT_TRUE(WaitUntil([&] { return !data->FindPerson(tomId) && !Node(2, tomId); }));  // at the next tick
    EXPECT_EQ(data->FindPerson(tomId), nullptr);
    EXPECT_EQ(Node(2, tomId), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 2);
}

// The editor deletes Tom elsewhere before returning true with a new name. The save does not bring
// him back, neither into the register nor into the tree.
TEST_F(BrowserDialogTest, PersonEditor) {
    ctrl->EnableTriggerTimer(true);
    const int tomId = tom->ID;
    Select(2, tomId);
    ctrl->SetTreeFocus(true);
    view.editPerson = [&](CKyrPerson& p, bool) {
        MeanwhileElsewhere(DeletePerson(tomId));
        p.SetLastName("Adler-Neu");
        return true;
    };
    ctrl->EditSelected();
    EXPECT_TRUE(WaitUntil([&] { return !data->FindPerson(tomId) && !Node(2, tomId); }));
    EXPECT_EQ(Node(2, tomId), nullptr);
    EXPECT_EQ(data->FindPerson(tomId), nullptr);
}

// Rücken and Eva are deleted while the new person's editor is open. Accepting it afterwards leaves
// both the group and its node gone.
TEST_F(BrowserDialogTest, NewPersonOfAGroupDeletedMeanwhile) {
    ctrl->EnableTriggerTimer(true);
    const int backId = back->ID, evaId = eva->ID;
    Select(1, backId);
    ctrl->SetTreeFocus(true);
    view.editPerson = [&](CKyrPerson& p, bool) {
        MeanwhileElsewhere(DeletePerson(evaId) + "; DELETE FROM Groups WHERE ID = " + std::to_string(backId));
        p.SetLastName("Neu");
        p.SetFirstName("Nina");
        return true;
    };
    ctrl->AddPerson();
    EXPECT_TRUE(WaitUntil([&] { return !data->FindGroup(backId) && !Node(1, backId); }));
    EXPECT_EQ(Node(1, backId), nullptr);
    EXPECT_EQ(data->FindGroup(backId), nullptr);
}

// Tom is deleted while the drop's question is open. After Yes, Rücken still holds only Weber Eva.
TEST_F(BrowserDialogTest, DropQuestion) {
    ctrl->EnableTriggerTimer(true);
    const int tomId = tom->ID;
    messages.recorder->onShow = [&] { MeanwhileElsewhere(DeletePerson(tomId)); };
    ctrl->DropPerson(Node(2, tomId)->index(), Node(1, back->ID)->index());  // Yes
    EXPECT_TRUE(WaitUntil([&] { return !data->FindPerson(tomId) && !Node(2, tomId); }));
    EXPECT_EQ(Node(2, tomId), nullptr);
    EXPECT_EQ(data->FindPerson(tomId), nullptr);
    EXPECT_EQ(Children(Node(1, back->ID)), std::vector<std::string>{"Weber Eva"});
}

TEST_F(BrowserTest, DockingReplacesTheDockedControllerAndSizesThePanel) {
    // With 723, the values 300 and 712 come out 5 higher (305 and 717), while 713 gives 361, half
    // of 723 rounded down.
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(300, 723), 305);
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(713, 723), 361);
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(712, 723), 717);
    // A laptop's low panel: half is less than the view needs, so it takes
    // what it needs, keeping room for the list above.
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(620, 540, 400), 400);
    // With 540 the half is 270. A need of 500 is held to 430, and a need of 200 gets the half,
    // 270. With 713 and 723, a need of 300 gives the same 361 as the two-value form.
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(620, 540, 500), 430);
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(620, 540, 200), 270);
    EXPECT_EQ(CaKyrDBBrowserCtrl::LowerPanelHeight(713, 723, 300), 361);

    // Docked sets *gone in its destructor to show when the controller frees it. Print records 2
    // for a preview and 1 otherwise.
    struct Docked : CKyrDockableCtrl {
        explicit Docked(bool* gone) : gone(gone) {}
        ~Docked() override { *gone = true; }
        QWidget* GetForm() override { return nullptr; }
        QWidget* GetHeaderPanel() override { return nullptr; }
        bool CanExport() override { return true; }
        bool CanPrint() override { return false; }
        void Print(bool preview) override { printed = preview ? 2 : 1; }
        bool Export() override { return true; }
        bool* gone;
        int printed = 0;
    };
    bool firstGone = false, secondGone = false;
    // Docking shows the lower view. Activating it passes CanExport true and CanPrint false to the
    // main window, and PreviewAnalysis calls Print as a preview.
    ctrl->DockController(std::make_unique<Docked>(&firstGone));
    EXPECT_TRUE(view.lowerVisible);
    ctrl->SetLowerViewActive(true);
    EXPECT_TRUE(main.analysisActive);
    EXPECT_TRUE(main.exportEnabled);
    EXPECT_FALSE(main.printEnabled);
    ctrl->PreviewAnalysis();
    EXPECT_EQ(static_cast<Docked*>(ctrl->DockedController())->printed, 2);
    // A second DockController destroys the first controller and keeps the new one. Hiding the view
    // keeps it docked; only resetting ctrl destroys it and detaches the view.
    ctrl->DockController(std::make_unique<Docked>(&secondGone));
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    ctrl->SetLowerViewActive(false);
    EXPECT_FALSE(main.exportEnabled);
    ctrl->HideLowerView();
    EXPECT_FALSE(view.lowerVisible);
    EXPECT_FALSE(secondGone);  // hidden, still docked
    ctrl.reset();
    EXPECT_TRUE(secondGone);
    EXPECT_TRUE(view.detached);
}

// A docked view of tests, as the analysis views are: after a deletion it is
// replaced by the view of the tests left, or closed when fewer than two are;
// while it waits for the user it is only marked.
TEST_F(BrowserTest, DeletedTestsLeaveTheDockedView) {
    // Docked holds its tests by value. RemainingView builds a new view of those still in the
    // stored register, or returns null when fewer than two are left.
    struct Docked : CKyrDockableCtrl {
        explicit Docked(std::vector<CKyrCompleteVavovuTest> shown) : shown(std::move(shown)) {}
        QWidget* GetForm() override { return nullptr; }
        QWidget* GetHeaderPanel() override { return nullptr; }
        bool CanExport() override { return true; }
        bool CanPrint() override { return true; }
        void Print(bool) override {}
        bool Export() override { return true; }
        ShownRecords Shown() const override {
            ShownRecords records;
            for (const CKyrCompleteVavovuTest& test : shown) records.Add(test);
            return records;
        }
        std::unique_ptr<CKyrDockableCtrl> RemainingView(const Register& stored) const override {
            std::vector<CKyrCompleteVavovuTest> left;
            std::copy_if(shown.begin(), shown.end(), std::back_inserter(left), [&](const auto& t) { return stored.HasTest(t); });
            return left.size() < 2 ? nullptr : std::make_unique<Docked>(left);
        }
        std::vector<CKyrCompleteVavovuTest> shown;
    };
    // The cast assumes a Docked is docked, so shown is called only while one is.
    const auto shown = [this] { return static_cast<Docked*>(ctrl->DockedController())->shown.size(); };
    // Juli makes three tests, so that one deletion still leaves a view of two.
    CKyrCompleteVavovuTest* july = Test(anna, "Juli", platform::EncodeDateTime(2024, 7, 1, 9, 0, 0));
    ctrl->DockController(std::make_unique<Docked>(std::vector{*may, *june, *july}));
    ctrl->SetLowerViewActive(true);
    ASSERT_TRUE(main.printEnabled);

    // Deleted here, from the list: the view shows the two left.
    Select(2, anna->ID);
    ctrl->SetListFocus(true);
    SelectRow(ctrl->ListModel().FindItem(3, june->ID));
    ctrl->DeleteSelected();
    ASSERT_NE(ctrl->DockedController(), nullptr);
    EXPECT_EQ(shown(), 2u);

    // Deleted by another program while the view waits for the user: marked,
    // replaced after its wait.
    CKyrDockableCtrl* waiting = ctrl->DockedController();
    {
        // While Busy is held, the poll only marks the view outdated and keeps it. The poll after
        // the scope replaces it: Mai alone is fewer than two, so the view closes and printing is
        // disabled.
        const CKyrDockableCtrl::Busy busy(*waiting);
        OtherProgram peer = Peer();
        ASSERT_TRUE(peer.Exec("DELETE FROM VavovuTests WHERE ID = " + std::to_string(july->ID)));
        Poll();
        EXPECT_EQ(ctrl->DockedController(), waiting);
        EXPECT_TRUE(waiting->IsOutdated());
    }
    Poll();
    EXPECT_EQ(ctrl->DockedController(), nullptr);  // one test is no view
    EXPECT_FALSE(view.lowerVisible);
    EXPECT_FALSE(main.printEnabled);
}

// The group is inserted before the timer starts. Waiting for a tick and for node 701 shows that
// the timer called the web link and polled. Turning the timer off also leaves the web link
// inactive and the import time at 00:00:00.
TEST_F(BrowserTest, TriggerTimerRunsTheWebCheckThenThePoll) {
    struct CountingLink : CKyrBrowserWebLink {
        explicit CountingLink(int* ticks) : ticks(ticks) {}
        void OnTriggerTimer() override { ++*ticks; }
        int* ticks;
    };
    int ticks = 0;
    ctrl->SetWebLink(std::make_unique<CountingLink>(&ticks));
    OtherProgram peer = Peer();
    ASSERT_TRUE(peer.Exec("INSERT INTO Groups (ID, Name) VALUES (701, 'Pilates')"));
    ctrl->EnableTriggerTimer(true);
    EXPECT_TRUE(ctrl->TriggerTimerEnabled());
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 1 && Node(1, 701); }));
    EXPECT_GE(ticks, 1);
    EXPECT_NE(Node(1, 701), nullptr);
    ctrl->EnableTriggerTimer(false);
    EXPECT_FALSE(ctrl->TriggerTimerEnabled());
    EXPECT_FALSE(ctrl->IsWebLinkActive());
    EXPECT_EQ(ctrl->GetLastImportTimeText(), "00:00:00");
}

// The main window's commands by the selection's kind and the panel shown.
TEST(BrowserMenuStates, Table) {
    // Each row gives the selection kind and the panel shown, then the expected flags; AddGroup is
    // expected in every row. Panel -2 is the basket and -1 the search results.
    struct Case {
        int kind, panel;
        bool deleteEnabled, deleteDown, performTest, trainer, compare, groupCommands, personCommands;
    };
    const Case cases[] = {
        {0, 0, false, true, false, false, false, false, false},   // database root
        {1, 1, true, false, false, true, true, true, false},      // group
        {2, 2, true, false, true, true, true, false, true},       // person
        {3, 2, true, false, true, true, true, false, false},      // test
        {0, -2, false, true, false, true, false, false, false},   // nothing, basket shown
        {0, -1, false, true, false, true, false, false, false},   // nothing, search results: all listed compared
    };
    for (const Case& c : cases) {
        const CKyrMenuStates s = MenuStatesFor(c.kind, c.panel);
        EXPECT_EQ(s.DeleteEnabled, c.deleteEnabled) << c.kind << " " << c.panel;
        EXPECT_EQ(s.DeleteDown, c.deleteDown) << c.kind << " " << c.panel;
        EXPECT_EQ(s.PerformTest, c.performTest) << c.kind << " " << c.panel;
        EXPECT_EQ(s.Trainer, c.trainer) << c.kind << " " << c.panel;
        EXPECT_EQ(s.Compare, c.compare) << c.kind << " " << c.panel;
        EXPECT_TRUE(s.AddGroup);
        EXPECT_EQ(s.GroupCommands, c.groupCommands) << c.kind << " " << c.panel;
        EXPECT_EQ(s.PersonCommands, c.personCommands) << c.kind << " " << c.panel;
    }
}
