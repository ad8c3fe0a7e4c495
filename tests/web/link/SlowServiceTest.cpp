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
#include "support/StateWait.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// The seconds a status line says the program has waited for `waiting`: 0
// for the text alone (the first second), N for the text with "(seit N s)",
// -1 for any other text.
int SecondsWaited(const std::string& shown, const std::string& waiting) {
    if (shown == waiting) return 0;
    const std::string marker = "\x01";
    const std::string pattern = FormatStr(LoadStr(9577), {waiting, marker});
    const std::size_t at = pattern.find(marker);
    const std::string before = pattern.substr(0, at), after = pattern.substr(at + marker.size());
    if (shown.size() <= before.size() + after.size() || !shown.starts_with(before) || !shown.ends_with(after))
        return -1;
    const std::string number = shown.substr(before.size(), shown.size() - before.size() - after.size());
    if (number.size() > 6 || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(number);
}

}  // namespace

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
// timer goes on ticking, the status bar names the service and, from its
// first second on, the seconds waited, and the cursor shows the wait; a
// second send and another database file wait for this one, and the user is
// told so. The service is let go once the seconds have counted up, whatever
// second the window first shows. Once the service answers, the send ends as
// usual and the window looks as before.
TEST_F(SlowServiceTest, ASendToASlowServiceShowsThatItWaitsWhileTheWindowAnswers) {
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(SendCanBeChosen());
    Fault("POST", "/mach-api/visits/", "hold=visit", 1);
    const std::string waiting = FormatStr(LoadStr(9576), {"localhost:" + std::to_string(service.Port("good"))});
    int ticks = 0, heldAt = -1, released = -1;
    std::vector<std::string> shown;  // the status line at every tick while the service holds the send
    std::vector<int> seconds;        // the seconds it shows, -1 where it shows something else
    Qt::CursorShape cursor = Qt::ArrowCursor;
    bool chosen = true, switched = true;
    QElapsedTimer held;  // only a bound for a window whose seconds never count
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (heldAt < 0 && service.HeldFrom(user) > 0) {
            heldAt = ticks;
            held.start();
            cursor = form->cursor().shape();
            chosen = SendCanBeChosen();
            Ctrl().GetBrowserCtrl()->SendTestToWebService();  // a second send, past the menu
            switched = Ctrl().ChangeDatabase();
        }
        if (heldAt < 0 || released >= 0) return;
        shown.push_back(Waiting());
        seconds.push_back(SecondsWaited(shown.back(), waiting));
        const bool countedUp = seconds.back() > seconds.front() && seconds.front() >= 0;
        if ((ticks - heldAt >= 20 && countedUp) || held.elapsed() > 60'000) {
            released = ticks;
            Control("/control/release?gate=visit", user);
        }
    });
    timer.start();
    Browser().SendToKyrQuorvexMenuItem->trigger();
    timer.stop();

    ASSERT_GE(heldAt, 0) << "the window's timer did not tick while the service held the send";
    EXPECT_GE(released - heldAt, 20);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i) + ": " + shown[i]);
        EXPECT_GE(seconds[i], 0) << "the status line does not say that the program waits for " << waiting;
        if (i > 0) EXPECT_GE(seconds[i], seconds[i - 1]) << "the seconds went back";
    }
    ASSERT_FALSE(seconds.empty());
    EXPECT_GT(seconds.back(), seconds.front()) << "the seconds did not count up: " << testing::PrintToString(shown);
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
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); })) << "the window did not close after the send";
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
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); })) << "the window did not close after the send";
    Control("/control/release?gate=busy", user);
    EXPECT_EQ(Count("POST mach-api/visits/"), 0u);
    WebVisit sent;
    sent.SetLogin(login);
    int visit = 0;
    EXPECT_FALSE(web.SentVisitOf(3, sent.GetLoginInstant(), visit)) << visit;
    for (const auto& [key, item] : Ctrl().GetDataManager()->NetworkCache)
        EXPECT_FALSE(key.starts_with("lost_answer:")) << key;
}
