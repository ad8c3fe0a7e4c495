#pragma once
// "Wechsle Datenbank" with a web link, through the main controller against
// the local test service.
#include "WebCtrlFixture.h"

#include "app/AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/NoWindowView.h"
#include "db/DbTestSupport.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "model/CKyrGroup.h"
#include "platform/StringTable.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A main window that hands out the file to switch to, keeps the state of the
// link's tool button, and notes whom the measuring window was opened for.
class SwitchView : public NoWindowView {
public:
    std::string ChooseDatabaseFile(const std::string&) override { return next; }
    void ShowWebImportButton() override { webButton = true; }
    void HideWebImportButton() override { webButton = false; }
    CKyrCompleteVavovuTest* RunTestDialog(CKyrBDataManager& data, CKyrPerson& person, bool) override {
        measured.push_back(person.ID);
        if (!takenAt) return nullptr;
        CKyrCompleteVavovuTest test(&person);
        test.Created = takenAt();
        test.SetWeight(72.5);
        return data.AddTest(test);
    }
    std::string next;
    std::function<platform::TDateTime()> takenAt;  // when set, a measurement stores a test taken then
    bool webButton = false;
    std::vector<int> measured;
};

class DatabaseSwitchTest : public WebCtrlTest {
protected:
    DatabaseSwitchTest() {
        App();
        UseAccountIn(program);
        std::filesystem::create_directories(dir / "first");
        program.SetDatabasePath((dir / "first" / "kyr.s3db").string());
    }
    ~DatabaseSwitchTest() override { ctrl.reset(); }

    // The program starts on the first file; its link imports every member there.
    void Start() {
        ctrl = std::make_unique<CKyrBMainCtrl>(&view, program, passwords);
        ASSERT_NE(ctrl->GetBrowserCtrl(), nullptr);
        ASSERT_TRUE(view.webButton);
        Link().SetUtcClock([this] { return now; });
        ASSERT_TRUE(Serve(web, [&] { return Link().GetLastImportTime() != 0 && !Link().IsImporting(); }));
        ASSERT_EQ(ctrl->GetDataManager()->QuorvexLinks.size(), 5u);
        ASSERT_EQ(program.QuorvexJoinedCheckDate, "2024-03-10");
    }
    // "Wechsle Datenbank" to `file`; the new link runs on the same clock.
    void SwitchTo(const std::filesystem::path& file) {
        view.next = file.string();
        ASSERT_TRUE(ctrl->ChangeDatabase());
        Link().SetUtcClock([this] { return now; });
    }
    // The browser's trigger timer ticks on by a second of the test's clock at
    // a time, what arrives handled between the ticks, until `done` holds.
    bool Ticking(const std::function<bool()>& done) {
        return Serve(web, [&] {
            if (done()) return true;
            now += 1.0 / 86400;
            ctrl->GetBrowserCtrl()->OnTriggerTimer();
            return done();
        });
    }
    // What the trainer reads on leaving `file` with `waiting` writes kept in
    // it, `refused` of them refused by the service since the start.
    static std::string LeftWaiting(const std::filesystem::path& file, int waiting, int refused = 0) {
        std::string text =
            "In der bisherigen Datenbank\n" + file.string() +
            "\nwarten noch Daten für KYR Quorvex, die noch nicht gesendet sind (Anzahl: " + std::to_string(waiting) +
            ").\n\nSie bleiben in dieser Datenbank gespeichert und gehen erst hinaus, wenn sie wieder geöffnet ist: "
            "mit \"Wechsle Datenbank\" oder beim nächsten Start mit ihr. Das Programm sieht dann zuerst bei KYR "
            "Quorvex nach, was inzwischen angekommen ist: Eine Messung, die inzwischen aus einer anderen Datenbank "
            "gesendet wurde, wird nicht ersetzt, und kein Besuch wird ein zweites Mal beendet.";
        if (refused > 0)
            text += "\n\nDavon hat KYR Quorvex seit dem Start des Programms " + std::to_string(refused) +
                    " abgelehnt (die Daten selbst oder die Abfrage davor; die Meldung dazu nennt den Grund). Diese "
                    "gehen erst nach einem Neustart des Programms wieder hinaus, auch wenn Sie die Datenbank vorher "
                    "wieder öffnen.";
        return text;
    }
    CKyrQuorvexBrowserLink& Link() {
        return dynamic_cast<CKyrQuorvexBrowserLink&>(ctrl->GetBrowserCtrl()->WebLink());
    }
    CKyrPerson* PersonOf(int memberId) {
        CKyrBDataManager* data = ctrl->GetDataManager();
        const CKyrQuorvexLink* found = data->FindQuorvexLink(memberId);
        return found ? data->FindPerson(found->GetLocalId()) : nullptr;
    }

    // The test taken at `utc` as the service keeps it, counted by visit.
    std::map<int, int> VisitsHolding(platform::TDateTime utc) {
        const std::string start = DateTimeHelper::GetInstance().FormatIsoDateTime(utc);
        std::map<int, int> found;
        const nlohmann::json visit = VisitOnService(9005);
        for (const auto& activity : visit["activities"])
            if (activity["start_time"] == start) ++found[9005];
        const nlohmann::json last = Control("/mach-api/visits/?userid=5&last=1", user);
        if (!last.empty() && last[0]["id"] != 9005)
            for (const auto& activity : last[0]["activities"])
                if (activity["start_time"] == start) ++found[last[0]["id"].get<int>()];
        return found;
    }
    static std::string UtcIso(platform::TDateTime utc) { return DateTimeHelper::GetInstance().FormatIsoDateTime(utc); }
    nlohmann::json Activity8051() {
        const nlohmann::json visit = VisitOnService(9005);
        for (const auto& activity : visit["activities"])
            if (activity["id"] == 8051) return activity;
        return nullptr;
    }
    // Member 5 handed over with "Test durchführen"; measured once the visit is read.
    void HandOver() {
        const std::size_t before = view.measured.size();
        ASSERT_TRUE(ctrl->GetBrowserCtrl()->SelectPerson(PersonOf(5)->ID));
        ctrl->PerformTest();
        ASSERT_TRUE(Serve(web, [&] { return view.measured.size() == before + 1; }))
            << testing::PrintToString(messages.recorder->texts);
    }
    int Waiting(const std::filesystem::path& file) {
        std::vector<std::uint8_t> key;
        Settings::GetInstance().GetDatabaseKey(key);
        return OtherProgram(file.string(), &key).Count("NetworkSendCache");
    }

    // The program's own settings, which the web link reads its account from
    // (in the test's folder: ctest runs each test in a process of its own).
    Settings& program = Settings::GetInstance();
    CKyrWebCtrl& web = *CKyrWebCtrl::GetInstance();
    platform::TDateTime now = DateTimeHelper::GetInstance().LocalToUtc(platform::EncodeDateTime(2024, 3, 10, 10, 0, 0));
    SwitchView view;
    ScriptedPasswords passwords;
    std::unique_ptr<CKyrBMainCtrl> ctrl;
};

