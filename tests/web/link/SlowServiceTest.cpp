// "Send to KYR Quorvex" from the main window against a service that takes its
// time: the service holds the request until the test lets it go (no clock
// decides anything), and a timer of the window's own counts what the event
// loop does meanwhile.
#include "WebCtrlFixture.h"

#include "app/AppTestSupport.h"
#include "app/BrowserClicks.h"
#include "app/CKyrBMainCtrl.h"
#include "app/TMainForm.h"
#include "app/TMainStatusBar.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "browser/TBaseDBBrowserForm.h"
#include "platform/StringTable.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

#include <QMenu>
#include <QTimer>

using platform::FormatStr;
using platform::LoadStr;

class SlowServiceTest : public WebCtrlTest {
protected:
    SlowServiceTest() {
        App();
        UseAccountIn(program);
        own = SettingsForDatabase(dir, dir / "first" / "kyr.s3db");
    }
    ~SlowServiceTest() override { form.reset(); }

    // The window on the first file; its link imports every member there.
    // The stored test of member 3's person is selected in the list.
    void Open() {
        form = std::make_unique<TMainForm>(*own, passwords);
        ASSERT_FALSE(form->IsTerminated());
        form->show();
        ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
        ASSERT_TRUE(Serve(web, [&] { return web.GetEquipment()->GetMachine().GetAvailableActivities().size() == 1; }));
        CKyrBDataManager* data = Ctrl().GetDataManager();
        const CKyrQuorvexLink* member = data->FindQuorvexLink(3);
        ASSERT_NE(member, nullptr);
        CKyrCompleteVavovuTest made(data->FindPerson(member->GetLocalId()));
        made.Created = platform::EncodeDateTime(2024, 6, 1, 17, 45, 0);
        made.SetWeight(72.5);
        const CKyrCompleteVavovuTest* stored = data->AddTest(made);
        ASSERT_NE(stored, nullptr);
        login = stored->Created;
        browser_clicks::ClickNode(Browser(), *Ctrl().GetBrowserCtrl(), 2, member->GetLocalId());
        ASSERT_NO_FATAL_FAILURE(browser_clicks::ClickItem(Browser(), *Ctrl().GetBrowserCtrl(), 3, stored->ID));
        ASSERT_EQ(Ctrl().GetBrowserCtrl()->GetSelectedTest(), stored);
    }
    CKyrBMainCtrl& Ctrl() { return *form->MainCtrl(); }
    TBaseDBBrowserForm& Browser() { return *form->findChild<TBaseDBBrowserForm*>(); }
    CKyrQuorvexBrowserLink& Link() {
        return dynamic_cast<CKyrQuorvexBrowserLink&>(Ctrl().GetBrowserCtrl()->WebLink());
    }
    // The test's context menu as it opens: whether "Send to KYR Quorvex" can be chosen.
    bool SendCanBeChosen() {
        emit Browser().TestPopupMenu->aboutToShow();
        return Browser().SendToKyrQuorvexMenuItem->isEnabled();
    }
    std::string Waiting() const { return form->MainStatusBar->WaitingText().toStdString(); }

    Settings& program = Settings::GetInstance();
    CKyrWebCtrl& web = *CKyrWebCtrl::GetInstance();
    std::unique_ptr<Settings> own;
    ScriptedPasswords passwords;
    std::unique_ptr<TMainForm> form;
    platform::TDateTime login = 0;
};

// The service holds the visit the send makes. Meanwhile the window's own
// timer goes on ticking, the status bar names the service and the cursor
// shows the wait; a second send and another database file wait for this
// one, and the user is told so. Once the service answers, the send ends as
// usual and the window looks as before.
TEST_F(SlowServiceTest, ASendToASlowServiceShowsThatItWaitsWhileTheWindowAnswers) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(SendCanBeChosen());
    Fault("POST", "/mach-api/visits/", "hold=visit", 1);
    int ticks = 0, heldAt = -1, released = -1;
    std::string status;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    bool chosen = true, switched = true;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (heldAt < 0 && service.HeldFrom(user) > 0) {
            heldAt = ticks;
            status = Waiting();
            cursor = form->cursor().shape();
            chosen = SendCanBeChosen();
            Ctrl().GetBrowserCtrl()->SendTestToWebService();  // a second send, past the menu
            switched = Ctrl().ChangeDatabase();
        }
        if (heldAt >= 0 && released < 0 && ticks - heldAt >= 20) {
            released = ticks;
            Control("/control/release?gate=visit", user);
        }
    });
    timer.start();
    Browser().SendToKyrQuorvexMenuItem->trigger();
    timer.stop();

    ASSERT_GE(heldAt, 0) << "the window's timer did not tick while the service held the send";
    EXPECT_GE(released - heldAt, 20);
    EXPECT_EQ(status, FormatStr(LoadStr(9576), {"localhost:" + std::to_string(service.Port("good"))}));
    EXPECT_EQ(cursor, Qt::BusyCursor);
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(switched);
    EXPECT_EQ(messages.recorder->texts, (std::vector<std::string>{LoadStr(9578), LoadStr(9578)}));
    EXPECT_EQ(Waiting(), "");
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(SendCanBeChosen());
    EXPECT_EQ(Count("POST mach-api/visits/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 1u);
    EXPECT_EQ(BodyOf("POST mach-api/visits/")["login"], UtcText(login));
}

// The window closed while the service holds the send: the send ends at
// once, the user reads that it is not known whether the test arrived (the
// service may still make the visit), and the window closes after that. A
// later send looks for the visit first.
TEST_F(SlowServiceTest, ClosingTheWindowDuringASendEndsItAndClosesOnceTheUserIsTold) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Fault("POST", "/mach-api/visits/", "hold=visit", 1);
    bool closedAtOnce = true;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (service.HeldFrom(user) == 0 || !timer.isActive()) return;
        timer.stop();
        form->close();
        closedAtOnce = !form->isVisible();
    });
    timer.start();
    Browser().SendToKyrQuorvexMenuItem->trigger();
    timer.stop();

    EXPECT_FALSE(closedAtOnce);
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(messages.recorder->texts[0], FormatStr(LoadStr(9568), {LoadStr(9579)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000)) << "the window did not close after the send";
    Control("/control/release?gate=visit", user);
    WebVisit sent;
    sent.SetLogin(login);
    int visit = 0;
    EXPECT_TRUE(web.SentVisitOf(3, sent.GetLoginInstant(), visit));
    EXPECT_EQ(visit, -1);  // maybe made: looked for before it is sent again
}

// The window closed while the send's visit waits for a request of the link's
// own that the service holds (the connection is the link's one at a time):
// both end, and the visit never left. The user reads that the test was not
// sent, and nothing is kept as maybe made: no wait before it may be sent
// again, no look for a visit that cannot be there.
TEST_F(SlowServiceTest, ClosingTheWindowWhileTheSendWaitsForTheLinksOwnRequestTellsItWasNotSent) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Fault("GET", "/mach-api/visits/", "hold=look", 1);  // the send's look for its visit
    int phase = 0;
    bool linkHeld = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (phase == 0 && service.HeldFrom(user) == 1) {
            // While the look holds the connection, the link queues a request
            // of its own, which the service holds in turn once the look is
            // answered. The window's loop waits here until it does: the
            // send's visit then waits for it.
            phase = 1;
            Fault("GET", "/mach-api/version/", "hold=busy", 1);
            web.RequestVersion();
            Control("/control/release?gate=look", user);
            linkHeld = service.WaitForHeld(user, 2);
        } else if (phase == 1) {
            phase = 2;
            timer.stop();
            form->close();
        }
    });
    timer.start();
    Browser().SendToKyrQuorvexMenuItem->trigger();
    timer.stop();

    ASSERT_TRUE(linkHeld) << "the link's own request did not reach the service";
    EXPECT_EQ(phase, 2);
    ASSERT_EQ(messages.recorder->texts.size(), 1u) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(messages.recorder->texts[0], FormatStr(LoadStr(9563), {LoadStr(9579)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 5000)) << "the window did not close after the send";
    Control("/control/release?gate=busy", user);
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    WebVisit sent;
    sent.SetLogin(login);
    int visit = 0;
    EXPECT_FALSE(web.SentVisitOf(3, sent.GetLoginInstant(), visit)) << visit;
    for (const auto& [key, item] : Ctrl().GetDataManager()->NetworkCache)
        EXPECT_FALSE(key.starts_with("lost_answer:")) << key;
}
