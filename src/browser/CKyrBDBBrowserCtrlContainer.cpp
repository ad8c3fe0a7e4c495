// The collection basket of the browser controller: adding, removing, the
// filter, the duplicates and its listing in the content list.
#include "browser/BrowserText.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "platform/StringTable.h"

#include <QCursor>
#include <QGuiApplication>


using platform::LoadStr;

// Rows outside the list are ignored. A test row (kind 3) also records its owner's person ID, which
// lets person and group removals find the test and lets FindTest look it up; other rows record -1.
// A test that cannot be found adds nothing.
void CKyrBDBBrowserCtrl::AddToContainer(int row) {
    if (row < 0 || row >= List.rowCount()) return;
    const CKyrListItem& item = List.Item(row);
    int personId = -1;
    if (item.Kind == 3) {
        const CKyrCompleteVavovuTest* test = TestOfItem(item);
        if (!test) return;
        personId = test->PersonID;
    }
    Container.Add({item.Kind, item.ID}, personId);
}

// The item names its group or person by ID, so two groups of the same name
// made in the same second each give their own tests.
void CKyrBDBBrowserCtrl::AddTestsToContainer(int row) {
    if (row < 0 || row >= List.rowCount()) return;
    const CKyrListItem item = List.Item(row);
    // qGuiApp is null when no GUI application exists, so the wait cursor is set only then. Its
    // restore below is guarded the same way, which keeps the two paired.
    if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Kind 1 takes the tests of every member of the group and kind 2 takes the person's tests. Any
    // other kind adds nothing, and so does a group or person that is not found.
    if (item.Kind == 1) {
        if (CKyrGroup* group = DataManager->FindGroup(item.ID))
            for (CKyrPerson& person : group->Persons) AddPersonTestsToContainer(&person);
    } else if (item.Kind == 2) {
        AddPersonTestsToContainer(DataManager->FindPerson(item.ID));
    }
    if (qGuiApp) QGuiApplication::restoreOverrideCursor();
}

void CKyrBDBBrowserCtrl::AddPersonTestsToContainer(CKyrPerson* person) {
    // A null person skips the loop, so person->ID is read only for a real person. Each test goes
    // in as kind 3 with that person's ID.
    for (CKyrCompleteVavovuTest* test = person ? DataManager->FirstTest(person) : nullptr; test;
         test = DataManager->NextTest())
        Container.Add({3, test->ID}, person->ID);
}

void CKyrBDBBrowserCtrl::RemoveFromContainer(int row) {
    if (row >= 0 && row < List.rowCount()) Container.Remove({List.Item(row).Kind, List.Item(row).ID});
}

int CKyrBDBBrowserCtrl::AddAllToContainer() {
    for (int row = 0; row < List.rowCount(); ++row) AddToContainer(row);
    // The result is the number of rows tried, which also counts test rows that added nothing.
    return List.rowCount();
}

// Entries whose object is gone are dropped on the way, so the count names
// only what can still be listed.
void CKyrBDBBrowserCtrl::ShowContainer() {
    std::vector<CKyrListItem> items;
    // The predicate both builds the list item and decides removal: returning true drops an entry
    // whose group, person or test is gone.
    Container.RemoveIf([&](const CKyrContainerEntry& entry) {
        CKyrListItem item;
        item.Kind = entry.Ref.Kind;
        item.ID = entry.Ref.ID;
        if (entry.Ref.Kind == 1) {
            const CKyrGroup* group = DataManager->FindGroup(entry.Ref.ID);
            if (!group) return true;
            item.Caption = group->Name;
            item.Owner = "[" + LoadStr(7079) + "]";
            item.Type = LoadStr(7083);
            item.Created = group->Created;
        } else if (entry.Ref.Kind == 2) {
            const CKyrPerson* person = DataManager->FindPerson(entry.Ref.ID);
            if (!person) return true;
            item.Caption = person->FirstName + " " + person->LastName;
            item.Owner = person->Group ? person->Group->Name : "";
            item.Type = LoadStr(7082);
            item.Created = person->Created;
        } else {
            const CKyrCompleteVavovuTest* test = FindTest(entry.Ref.ID, entry.PersonID);
            if (!test) return true;
            const CKyrPerson* person = DataManager->FindPerson(test->PersonID);
            item.Caption = test->Name;
            // A test whose person is gone is still listed, with an empty owner.
            item.Owner = person ? person->FirstName + " " + person->LastName : "";
            item.Type = test->Model + " " + LoadStr(7080);
            item.Created = test->Created;
            item.OwnerID = test->PersonID;
        }
        // Entries of a kind the filter hides stay in the basket and in its count; they are only
        // left out of the list.
        if (Container.Shows(item.Kind)) items.push_back(item);
        return false;
    });
    RefillList([&] {
        List.Clear();
        for (const CKyrListItem& item : items) AddListItem(item);
    });
    PublishContainerCount();
}

// The label follows the basket at once, also when it was emptied.
void CKyrBDBBrowserCtrl::ClearContainer() {
    Container.Clear();
    List.Clear();
    PublishContainerCount();
}

void CKyrBDBBrowserCtrl::SetContainerFilter(int filter) {
    Container.Filter = filter;
    ShowContainer();
}

void CKyrBDBBrowserCtrl::RemoveDuplicatesFromContainer() {
    Container.RemoveDuplicates();
    ShowContainer();
}

int CKyrBDBBrowserCtrl::GetContainerCount() { return Container.Count(); }

void CKyrBDBBrowserCtrl::PublishContainerCount() {
    // With a count of 4, the label reads the text of string 7077 followed by ": 4".
    Info.ObjectsInContainer = LoadStr(7077) + ": " + std::to_string(GetContainerCount());
    PublishInfo();
}

void CKyrBDBBrowserCtrl::RemoveGroupFromContainer(const CKyrGroup& group) {
    // The member IDs are gathered once, before the walk. For group 5 with members 10 and 11, the
    // entries (1,5), (2,10) and any test entry owned by person 11 go, while (2,12) stays. The list
    // itself is not rebuilt here.
    const std::set<int> members = MemberIds(group);
    Container.RemoveIf([&](const CKyrContainerEntry& e) {
        return (e.Ref.Kind == 1 && e.Ref.ID == group.ID) || (e.Ref.Kind == 2 && members.contains(e.Ref.ID)) ||
               (e.Ref.Kind == 3 && members.contains(e.PersonID));
    });
    if (Mode_ == ModeContainer) PublishContainerCount();
}

void CKyrBDBBrowserCtrl::RemovePersonFromContainer(int personId) {
    Container.RemoveIf([&](const CKyrContainerEntry& e) {
        return (e.Ref.Kind == 2 && e.Ref.ID == personId) || (e.Ref.Kind == 3 && e.PersonID == personId);
    });
    if (Mode_ == ModeContainer) PublishContainerCount();
}

void CKyrBDBBrowserCtrl::RemoveSelectionFromContainer() { Container.Remove(Selection); }

void CKyrBDBBrowserCtrl::PruneContainer() {
    // In basket mode, ShowContainer drops the gone entries and refreshes the list and the count.
    // Otherwise the entries are pruned without touching the list or the label.
    if (Mode_ == ModeContainer) {
        ShowContainer();  // looks every entry up
        return;
    }
    Container.RemoveIf([&](const CKyrContainerEntry& e) {
        switch (e.Ref.Kind) {
        case 1: return DataManager->FindGroup(e.Ref.ID) == nullptr;
        case 2: return DataManager->FindPerson(e.Ref.ID) == nullptr;
        default: return FindTest(e.Ref.ID, e.PersonID) == nullptr;
        }
    });
}
