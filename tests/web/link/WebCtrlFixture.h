#pragma once
// The web controller against the local test service, over a real enciphered
// database file for its caches: each test logs in as the service's account
// with a suffix of its own, so it finds its own requests in the service's log.
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/Settings.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"
#include "web/link/CKyrHTTP.h"
#include "web/link/CKyrWebCtrl.h"
#include "web/model/DateTimeHelper.h"

#include "web/link/TestService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A visit's time as the service receives it.
inline std::string UtcText(platform::TDateTime local) {
    auto& h = DateTimeHelper::GetInstance();
    return h.FormatIsoDateTime(h.LocalToUtc(local));
}

// The minute of an instant of the service (ISO, UTC) as the program shows it
// on this desktop: in local time.
inline std::string LocalMinute(const std::string& utcIso) {
    auto& h = DateTimeHelper::GetInstance();
    return platform::FormatDateTime("dd.mm.yyyy hh:nn", h.UtcToLocal(h.ParseIsoDateTime(utcIso)));
}

// What the trainer reads of `what` (a write as the program names it) that
// the service refused as invalid: 400 with the test service's text "fault".
inline std::string RefusedAsInvalid(const std::string& what) {
    return "KYR Quorvex hat " + what +
           " als ungültig abgelehnt:\nDer Webdienst \"localhost\" antwortete mit dem Status 400 Bad Request "
           "(ungültige Anfrage): \"fault\"\n\nDie Daten bleiben im Programm gespeichert, werden aber erst nach "
           "einem Neustart des Programms noch einmal gesendet.";
}

// What the trainer reads of the waiting `what` whose look at its visit the
// service refused with `why`.
inline std::string LookRefused(const std::string& what, const std::string& why) {
    return "Noch nicht an KYR Quorvex gesendet: " + what +
           ". Bevor das Programm etwas sendet, das gewartet hat, sieht es bei KYR Quorvex nach, was der Besuch "
           "dort schon enthält; diese Abfrage hat KYR Quorvex abgelehnt:\n" + why +
           "\n\nOhne nachzusehen sendet das Programm nichts, damit es nichts ersetzt, was KYR Quorvex inzwischen "
           "bekommen hat. Die Daten bleiben im Programm gespeichert; nach einem Neustart des Programms sieht es "
           "noch einmal nach und sendet sie dann.";
}

// A steady clock that reads the test's own time `now` (days, as the faked
// wall clock), for tests that move time on by hand; one that steps the wall
// clock alone keeps a variable of its own for each.
inline CKyrWebCtrl::SteadyClock SteadyOn(const platform::TDateTime& now) {
    return [&now] {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(now * 86400.0)));
    };
}

// Member 5, in the open visit `visitId` logged in at `login`.
inline WebUser MemberInVisit(int visitId, platform::TDateTime login) {
    WebVisit visit;
    visit.FromJson(JSONNode::Parse(R"({"id":)" + std::to_string(visitId) +
                                   R"(,"user":5,"visit_type":1,"facility":7,"login":")" + UtcText(login) +
                                   R"(","logout":null,"comments":""})"));
    WebUser member;
    member.SetId(5);
    member.SetCurrentVisit(&visit);
    return member;
}

// Handles the controller's reports until `done` holds (or a generous limit passes).
inline bool ServeUntil(CKyrWebCtrl& web, const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) web.WaitForReport(std::chrono::milliseconds(50));
    return done();
}

class WebCtrlTest : public testing::Test {
protected:
    WebCtrlTest() {
        settings = std::make_unique<Settings>(dir / "config" / "settings.ini",
                                              std::make_shared<platform::FileSecretStore>(dir / "config" / "secrets"));
        UsePort(service.Port("good"));
        settings->QuorvexUsername = user;
        settings->QuorvexPassword = service.Password();
        settings->QuorvexCAFile = service.CAFile();
        manager = OpenManager();
    }

    void UsePort(int port) { settings->QuorvexAddress = "localhost:" + std::to_string(port); }

    // `program` (the settings the web link reads) takes this test's account,
    // with no import made yet and one every three minutes.
    void UseAccountIn(Settings& program) const {
        program.QuorvexAddress = settings->QuorvexAddress;
        program.QuorvexUsername = settings->QuorvexUsername;
        program.QuorvexPassword = settings->QuorvexPassword;
        program.QuorvexCAFile = settings->QuorvexCAFile;
        program.QuorvexJoinedCheckDate.clear();
        program.QuorvexImportInterval = 180;
    }

    std::unique_ptr<CKyrBDataManager> OpenManager() { return OpenManager(dir / "kyr.s3db"); }
    std::unique_ptr<CKyrBDataManager> OpenManager(const std::filesystem::path& file) {
        std::vector<std::uint8_t> key;
        Settings::GetInstance().GetDatabaseKey(key);
        auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
        database->SetKey(key.data(), static_cast<int>(key.size()));
        EXPECT_TRUE(database->Open(file.string()));
        return std::make_unique<CKyrBDataManager>(nullptr, std::move(database));
    }

    std::unique_ptr<CKyrWebCtrl> Connected() {
        auto web = std::make_unique<CKyrWebCtrl>(*settings);
        web->SetDataManager(manager.get());
        EXPECT_TRUE(web->Connect()) << web->GetConnectError();
        return web;
    }

    static bool Serve(CKyrWebCtrl& web, const std::function<bool()>& done) { return ServeUntil(web, done); }

    // Waits until every request queued by now has gone out: a version request
    // queued after them has reached the service.
    bool QueuedSent(CKyrWebCtrl& web) const {
        const std::size_t versions = Count("GET mach-api/version/");
        web.RequestVersion();
        return Serve(web, [&] { return Count("GET mach-api/version/") > versions; });
    }

    // Whether the answer to a write was lost (a time-out, a gateway's error):
    // its hold then keeps when the link stopped waiting for it.
    bool AnswerLost() const {
        for (const auto& [key, item] : manager->NetworkCache)
            if (key.starts_with("lost_answer:") && item.GetValue().find("lost_at") != std::string::npos) return true;
        return false;
    }

    // "METHOD path" of every request of this test that reached the service,
    // the path as the link names it (without the leading "/").
    std::vector<std::string> Wire() const {
        std::vector<std::string> lines;
        for (const auto& entry : service.ArrivedFrom(user)) lines.push_back(Line(entry));
        return lines;
    }
    // The PUTs of this test, in the order they reached the service.
    std::vector<std::string> Puts() const {
        std::vector<std::string> puts;
        for (const std::string& line : Wire())
            if (line.starts_with("PUT")) puts.push_back(line);
        return puts;
    }
    static std::string Line(const nlohmann::json& entry) {
        return entry["method"].get<std::string>() + " " + entry["path"].get<std::string>().substr(1);
    }
    std::size_t Count(const std::string& line) const {
        const auto lines = Wire();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }
    std::size_t CountStartingWith(const std::string& prefix) const {
        const auto lines = Wire();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
    }
    // The body of the first request of this test sent as `line`.
    nlohmann::json BodyOf(const std::string& line) const {
        for (const auto& entry : service.ArrivedFrom(user))
            if (Line(entry) == line)
                return nlohmann::json::parse(entry["body"].get<std::string>());
        return nullptr;
    }

    // A port that refuses connections until BringUp makes it answer like "good".
    int ParkedPort() { return Control("/control/listener")["port"]; }
    void BringUp(int port) { Control("/control/listener?up=" + std::to_string(port)); }

    // This test's requests `method` `path` meet `fault` on the service (see
    // quorvex_test_service.py), `times` times (0: always); with `when`, only
    // those whose query has that key.
    void Fault(const std::string& method, const std::string& path, const std::string& fault, int times = 0,
               const std::string& when = {}) {
        Control("/control/fault?method=" + method + "&path=" + path + "&fault=" + fault +
                    (times > 0 ? "&times=" + std::to_string(times) : "") + (when.empty() ? "" : "&when=" + when),
                user);
    }
    // Visit `id` as this test's account finds it on the service.
    nlohmann::json VisitOnService(int id) { return Control("/mach-api/visits/" + std::to_string(id) + "/", user); }
    // The service carries out this test's requests held by the fault "hold"
    // (their clients have given up on them by then).
    void Release() { Control("/control/release", user); }
    // Waits (up to a generous limit) until the service shows what `done` looks for.
    static bool OnService(const std::function<bool()>& done) { return TestService::WaitFor(done); }

    // The person the import made of member `memberId`, none when there is none.
    CKyrPerson* PersonOfMember(int memberId) {
        CKyrQuorvexLink* found = manager->FindQuorvexLink(memberId);
        return found ? manager->FindPerson(found->GetLocalId()) : nullptr;
    }
    // The same, where the test needs it: without it (the service gone, the
    // import stopped) the test fails by name instead of reading through null.
    CKyrPerson& ImportedPerson(int memberId) {
        CKyrPerson* person = PersonOfMember(memberId);
        if (!person) throw std::runtime_error("member " + std::to_string(memberId) + " was not imported");
        return *person;
    }

    const TestService& service = TestService::Get();
    const std::string user = service.User() + "+" + TestTag();
    TempDir dir;
    ScopedMessageBox messages;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<CKyrBDataManager> manager;

    // A request to the service outside the link, as `as` (the service's own
    // account unless said otherwise). Without an answer the test ends, naming
    // the request.
    nlohmann::json Control(const std::string& path, const std::string& as = {}) {
        CKyrHTTP http("control");
        http.SetServer(service.Host());
        http.SetPort(service.Port("good"));
        http.SetUser(as.empty() ? service.User() : as);
        http.SetPassword(service.Password());
        http.SetCAFile(service.CAFile());
        EXPECT_TRUE(http.Open());
        std::string error;
        const std::string reply = http.Get(path.substr(1), error);
        if (!error.empty()) throw std::runtime_error("the test service did not answer " + path + ": " + error);
        return nlohmann::json::parse(reply);
    }
};
