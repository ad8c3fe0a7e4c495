#pragma once
// The browser's link to the local test service over a real database file:
// connected, with the equipment loaded and the first member import done.
#include "WebCtrlFixture.h"

#include "db/DbTestSupport.h"
#include "model/CKyrGroup.h"
#include "model/CKyrVavovuTest.h"
#include "platform/StringTable.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

// The login of every last visit the service keeps, in local time.
inline platform::TDateTime ServiceLogin() {
    auto& h = DateTimeHelper::GetInstance();
    return h.UtcToLocal(h.ParseIsoDateTime("2024-05-02T08:30:00"));
}

class LinkTest : public WebCtrlTest {
protected:
    LinkTest() : web(*settings), link(manager.get(), &web) {}
    ~LinkTest() override { link.Disconnect(); }

    // Connects; the equipment reply starts the first import, which ends here.
    // Callers check for a fatal failure (ASSERT_NO_FATAL_FAILURE): without
    // the service's replies nothing was imported.
    void ConnectAndImport() {
        ASSERT_TRUE(link.ConnectWebLink()) << web.GetConnectError();
        ASSERT_TRUE(Serve(web, [&] { return link.GetLastImportTime() != 0 && !link.IsImporting(); }))
            << (web.GetEquipment() ? "the first member import did not end" : "no equipment reply from the service")
            << "; shown: " << testing::PrintToString(messages.recorder->texts);
    }
    // Runs an import to its end (the updated members follow the new ones);
    // callers check as above.
    void Import() {
        link.ImportMembers();
        ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting(); })) << "the member import did not end";
    }
    // Handles whatever arrives for a while, for "nothing more happens".
    void Idle() {
        for (int i = 0; i < 6; ++i) web.WaitForReport(std::chrono::milliseconds(100));
    }

    OtherProgram Peer() {
        std::vector<std::uint8_t> key;
        Settings::GetInstance().GetDatabaseKey(key);
        return OtherProgram((dir / "kyr.s3db").string(), &key);
    }

    // A change of this test's account on the service ("/control/...").
    void Control(const std::string& path) { WebCtrlTest::Control(path, user); }

    CKyrWebCtrl web;
    CKyrQuorvexBrowserLink link;
};
