// Imported members in the browser against the local test service: the tree
// lists each member as the import stores it, so that a member can be selected
// and measured at once, not only after a restart.
#include "LinkFixture.h"

#include "browser/BrowserFixture.h"

class BrowserTreeTest : public WebCtrlTest {
protected:
    BrowserTreeTest() : web(*settings) {
        auto owned = std::make_unique<CKyrQuorvexBrowserLink>(manager.get(), &web);
        link = owned.get();
        WebLinkHost host;
        host.PerformTest = [this](WebVisit&, int personId) {
            measured = browser->SelectPerson(personId) ? personId : -1;
            return true;
        };
        link->SetHost(host);
        browser = std::make_unique<CKyrBDBBrowserCtrl>(manager.get(), &mainCtrl, std::move(owned));
        browser->BuildTree(-1);
    }
    ~BrowserTreeTest() override { browser.reset(); }

    bool Listed(int memberId) {
        const CKyrPerson* person = PersonOfMember(memberId);
        return person && browser->TreeModel().FindTreeNode(2, person->ID);
    }
    bool ImportDone() { return link->GetLastImportTime() != 0 && !link->IsImporting(); }

    RecordingMainCtrl mainCtrl;
    CKyrWebCtrl web;
    CKyrQuorvexBrowserLink* link = nullptr;
    std::unique_ptr<CKyrBDBBrowserCtrl> browser;
    int measured = -1;
};

TEST_F(BrowserTreeTest, ImportedMembersAreListedAtOnceAndCanBeMeasured) {
    ASSERT_TRUE(browser->IsWebLinkActive());
    ASSERT_TRUE(Serve(web, [&] { return ImportDone(); }));
    const CKyrGroup* group = manager->FirstGroup();
    ASSERT_NE(group, nullptr);
    const QStandardItem* groupNode = browser->TreeModel().FindTreeNode(1, group->ID);
    ASSERT_NE(groupNode, nullptr);
    EXPECT_EQ(CKyrBrowserTreeModel::Text(groupNode), "KYR Quorvex");
    EXPECT_EQ(groupNode->rowCount(), 5);
    for (int member = 1; member <= 5; ++member) EXPECT_TRUE(Listed(member)) << member;

    // A member that comes again later (the user deleted its person here) is listed again.
    ASSERT_TRUE(browser->SelectPerson(ImportedPerson(3).ID));
    browser->DeleteSelected();  // the question is answered "Yes"
    ASSERT_EQ(PersonOfMember(3), nullptr);
    EXPECT_EQ(browser->TreeModel().FindTreeNode(1, group->ID)->rowCount(), 4);
    settings->QuorvexJoinedCheckDate.clear();  // all members asked for again
    link->ImportMembers();
    ASSERT_TRUE(Serve(web, [&] { return ImportDone() && Listed(3); }));
    EXPECT_EQ(browser->TreeModel().FindTreeNode(1, group->ID)->rowCount(), 5);

    // Measured at once: the hand-over selects the member's person in the tree.
    const int person = ImportedPerson(5).ID;
    ASSERT_TRUE(link->MeasureInVisit(person, 5));
    ASSERT_TRUE(Serve(web, [&] { return measured != -1; }));
    EXPECT_EQ(measured, person);
    ASSERT_NE(browser->CurrentPerson(), nullptr);
    EXPECT_EQ(browser->CurrentPerson()->ID, person);
}
