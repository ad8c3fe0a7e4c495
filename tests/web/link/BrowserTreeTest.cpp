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

// "Send to KYR Quorvex" (the browser's command behind the test's menu item)
// on the test selected in the browser, twice, while the service makes the
// visit but refuses its measurement (503): the user is told both times that
// the measurement waits, one create waits, and once the service takes writes
// again the visit holds the measurement once. (The form's menu item, a plain
// forward to the command, is covered by the browser's own tests; a window
// here would bring the font library's leaks into the sanitizer's run.)
TEST_F(BrowserTreeTest, TheSendCommandWithAFailingMeasurementMakesOneMeasurement) {
    ASSERT_TRUE(Serve(web, [&] {
        return ImportDone() && web.GetEquipment() && web.GetEquipment()->GetMachine().GetAvailableActivities().size() == 1;
    }));
    Control("/control/visit?userid=3&created=1", user);
    CKyrCompleteVavovuTest made(&ImportedPerson(3));
    made.Created = platform::EncodeDateTime(2024, 6, 1, 17, 45, 0);
    made.SetWeight(72.5);
    ASSERT_NE(manager->AddTest(made), nullptr);
    ASSERT_TRUE(browser->SelectPerson(ImportedPerson(3).ID));
    ASSERT_EQ(browser->ListModel().rowCount(), 1);
    browser->ListSelection().setCurrentIndex(browser->ListModel().index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_NE(browser->GetSelectedTest(), nullptr);
    ASSERT_TRUE(browser->IsLinkedToWebService(browser->GetSelectedTreePerson()));  // the item is shown
    Fault("POST", "/mach-api/visits_activities/", "status=503");

    const std::string waits = platform::LoadStr(9571).substr(0, platform::LoadStr(9571).find("%s"));
    for (std::size_t send = 1; send <= 2; ++send) {
        browser->SendTestToWebService();
        for (int i = 0; i < 6; ++i) web.WaitForReport(std::chrono::milliseconds(100));
        ASSERT_EQ(messages.recorder->texts.size(), send);
        EXPECT_TRUE(messages.recorder->texts.back().starts_with(waits) ||
                    messages.recorder->texts.back() == platform::LoadStr(9572))
            << messages.recorder->texts.back();
        EXPECT_EQ(manager->NetworkSendCache.size(), 1u);
    }

    Control("/control/fault?clear=1", user);
    web.ResendPending();  // as when the link is back online
    ASSERT_TRUE(Serve(web, [&] { return manager->NetworkSendCache.empty(); }));
    const nlohmann::json visits = Control("/mach-api/visits/?userid=3&last=1", user);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(VisitOnService(visits[0]["id"].get<int>())["activities"].size(), 1u);
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
}
