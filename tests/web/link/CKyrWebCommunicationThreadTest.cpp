// The request queue and its worker against the local test service: order, one
// request at a time, reports through the mailbox, failures, and teardown.
#include "web/link/CKyrWebCommunicationThread.h"

#include "platform/StringTable.h"

#include "web/link/TestService.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using platform::LoadStr;

namespace {

// How long the service keeps a stalled request before it answers.
constexpr std::chrono::seconds kStall{20};

// What the test's receiver kept of one report.
struct Report {
    unsigned message;
    int type;
    std::string path;
    std::string body;
    std::string response;
    std::string error;
    std::size_t answeredWhenHandled;  // requests of this test the service had seen by then
    std::size_t doneWhenHandled;      // and had answered
};

// A client that fails the way no service can make it fail.
class ThrowingHTTP : public CKyrHTTP {
public:
    using CKyrHTTP::CKyrHTTP;
    std::string Request(const std::string& method, const std::string& path,
                        const std::string& body, std::string& error) override {
        if (path.find("explode") != std::string::npos) throw std::runtime_error("client broke");
        return CKyrHTTP::Request(method, path, body, error);
    }
};

class CKyrWebCommunicationThreadTest : public testing::Test {
protected:
    CKyrWebCommunicationThreadTest() {
        http->SetServer(service.Host());
        http->SetUser(service.User());
        http->SetPassword(service.Password());
        http->SetCAFile(service.CAFile());
        http->SetPort(service.Port("good"));
        EXPECT_TRUE(http->Open());
    }

    void OnReport(const CKyrWebReport& report) {
        if (report.Message == WM_WEB_SENDING && !withhold.empty() &&
            report.Request.GetPath().find(withhold) != std::string::npos)
            *report.Withheld = true;
        std::size_t done = 0;
        for (const auto& entry : service.Requests(tag)) done += entry["event"] == "done";
        reports.push_back({report.Message, report.Request.GetType(), report.Request.GetPath(),
                           report.Request.GetBody(), report.Request.GetResponse(),
                           std::string(report.Error), service.Answered(tag).size(), done});
        nestedDrain = mailbox.Drain();  // a nested event loop must not handle it again
    }

    // Handles reports on this thread until `count` have arrived. Callers
    // check for a fatal failure before they read the reports by index.
    void DrainUntil(std::size_t count) {
        for (int i = 0; i < 100 && reports.size() < count; ++i)
            mailbox.WaitAndDrain(std::chrono::milliseconds(200));
        ASSERT_EQ(reports.size(), count) << "the worker's reports did not all come";
    }

    std::string Tagged(const std::string& path) const {
        return path + (path.find('?') == std::string::npos ? "?" : "&") + "tag=" + tag;
    }

    // What the service saw of this test, in order, authentication challenges
    // left out: "request" (arrivals) and "done" (answers written), each with a name for its
    // path: the first of `names` that the path contains.
    std::vector<std::string> Wire(const std::vector<std::string>& names) const {
        std::vector<std::string> events;
        for (const auto& entry : service.Requests(tag)) {
            const bool challenge = entry["event"] == "done" ? entry["status"] == 401
                                                            : entry["authorised"] != true;
            if (challenge) continue;
            const std::string path = entry["path"];
            std::string name = "?";
            for (const auto& n : names)
                if (path.find(n) != std::string::npos) {
                    name = n;
                    break;
                }
            events.push_back(entry["event"].get<std::string>() + " " + name);
        }
        return events;
    }

    const TestService& service = TestService::Get();
    const std::string tag = TestTag();
    std::unique_ptr<CKyrHTTP> http = std::make_unique<ThrowingHTTP>("Nimbara Quorvex Software");
    CKyrWebMailbox mailbox{[this](const CKyrWebReport& r) { OnReport(r); }};
    std::vector<Report> reports;
    bool nestedDrain = false;
    std::string withhold;  // the owner keeps requests whose path holds it from going out
};

// The second request is sent only after the first one's report was handled.
TEST_F(CKyrWebCommunicationThreadTest, QueuedRequestsAreSentInOrderOneAtATime) {
    CKyrWebCommunicationThread worker(false, mailbox, http.get());
    worker.Enqueue({7, "GET", Tagged("mach-api/version/?delay=1"), ""});
    CKyrWebCommunicationMessage equipment(1, "GET", Tagged("mach-api/equipments/?aslogged=1"), "");
    equipment.SetResponse("not sent along");
    worker.Enqueue(equipment);
    ASSERT_NO_FATAL_FAILURE(DrainUntil(2));

    EXPECT_EQ(reports[0].message, WM_WEB_SUCCESS);
    EXPECT_EQ(reports[0].type, 7);
    EXPECT_EQ(nlohmann::json::parse(reports[0].response)["version"], "2.4.1");
    EXPECT_EQ(reports[0].error, "");
    EXPECT_EQ(reports[0].answeredWhenHandled, 1u);
    EXPECT_EQ(reports[1].message, WM_WEB_SUCCESS);
    EXPECT_EQ(reports[1].type, 1);
    EXPECT_EQ(nlohmann::json::parse(reports[1].response)[0]["id"], 12);
    EXPECT_EQ(reports[1].answeredWhenHandled, 2u);
    EXPECT_FALSE(nestedDrain);

    // On the wire too: the second arrived only after the first was answered.
    EXPECT_EQ(Wire({"version", "equipments"}),
              (std::vector<std::string>{"request version", "done version", "request equipments",
                                        "done equipments"}));
}

// The owner, told just before a request goes out, keeps it from going (it
// could not note the moment): it is neither sent nor reported, and the next
// request goes as usual.
TEST_F(CKyrWebCommunicationThreadTest, ARequestTheOwnerWithholdsBeforeItGoesIsNeitherSentNorReported) {
    withhold = "visits_activities";
    CKyrWebCommunicationThread worker(false, mailbox, http.get());
    CKyrWebCommunicationMessage create(8, "POST", Tagged("mach-api/visits_activities/"), R"({"visit":1})");
    create.SetToldBeforeSending(true);
    worker.Enqueue(create);
    CKyrWebCommunicationMessage version(7, "GET", Tagged("mach-api/version/"), "");
    version.SetToldBeforeSending(true);
    worker.Enqueue(version);
    ASSERT_NO_FATAL_FAILURE(DrainUntil(3));
    EXPECT_EQ(reports[0].message, WM_WEB_SENDING);
    EXPECT_EQ(reports[0].type, 8);
    EXPECT_EQ(reports[1].message, WM_WEB_SENDING);
    EXPECT_EQ(reports[1].type, 7);
    EXPECT_EQ(reports[2].message, WM_WEB_SUCCESS);
    EXPECT_EQ(reports[2].type, 7);
    EXPECT_EQ(Wire({"visits_activities", "version"}), (std::vector<std::string>{"request version", "done version"}));
}

TEST_F(CKyrWebCommunicationThreadTest, AFailureIsReportedWithItsErrorTextAndNoReply) {
    CKyrWebCommunicationThread worker(false, mailbox, http.get());
    worker.Enqueue({5, "GET", Tagged("mach-api/visits/?userid=1&last=1&status=404"), ""});
    worker.Enqueue({4, "DELETE", Tagged("mach-api/visits_activities/3/"), "{}"});
    worker.Enqueue({8, "POST", Tagged("mach-api/visits_activities/?status=500"), R"({"visit":1})"});
    ASSERT_NO_FATAL_FAILURE(DrainUntil(3));

    EXPECT_EQ(reports[0].message, WM_WEB_FAILURE);
    EXPECT_EQ(reports[0].response, "");
    EXPECT_EQ(reports[0].error, platform::FormatStr(LoadStr(9580), {service.Host(), "404 Not Found (" + LoadStr(9586) + ")", "fault"}));
    EXPECT_EQ(reports[1].message, WM_WEB_FAILURE);  // a method the link does not speak
    EXPECT_EQ(reports[1].error, platform::FormatStr(LoadStr(9509), {"DELETE"}));
    EXPECT_EQ(reports[2].message, WM_WEB_FAILURE);
    EXPECT_EQ(reports[2].type, 8);
    EXPECT_EQ(reports[2].body, R"({"visit":1})");  // what the owner keeps for a later resend
    EXPECT_EQ(reports[2].error,
              platform::FormatStr(LoadStr(9580), {service.Host(), "500 Internal Server Error (" + LoadStr(9592) + ")", "fault"}));
}

// An exception in the client fails only its own request: the HTTP lock is
// free again and the worker sends the next request.
TEST_F(CKyrWebCommunicationThreadTest, AnExceptionFailsItsRequestAndTheWorkerGoesOn) {
    CKyrWebCommunicationThread worker(false, mailbox, http.get());
    worker.Enqueue({7, "GET", Tagged("mach-api/version/?explode=1"), ""});
    worker.Enqueue({7, "GET", Tagged("mach-api/version/"), ""});
    ASSERT_NO_FATAL_FAILURE(DrainUntil(2));

    EXPECT_EQ(reports[0].message, WM_WEB_FAILURE);
    EXPECT_EQ(reports[0].error, platform::FormatStr(LoadStr(9511), {"client broke"}));
    EXPECT_EQ(reports[1].message, WM_WEB_SUCCESS);

    // A synchronous request of the owner's thread, as the web controller makes.
    worker.LockHttp();
    std::string error;
    const std::string reply = worker.GetHttp()->Get(Tagged("mach-api/trainings/?userid=1&fortoday=1"), error);
    worker.UnlockHttp();
    EXPECT_EQ(error, "");
    EXPECT_EQ(nlohmann::json::parse(reply)[0]["name"], "Kraft");
}

// A synchronous request waits for the worker's request in flight: they never
// share the client.
TEST_F(CKyrWebCommunicationThreadTest, ASynchronousRequestWaitsForTheWorkersRequest) {
    CKyrWebCommunicationThread worker(false, mailbox, http.get());
    worker.Enqueue({7, "GET", Tagged("mach-api/version/?delay=1"), ""});
    ASSERT_TRUE(service.WaitForAnswered(tag, 1));  // the worker is inside its request

    worker.LockHttp();
    std::string error;
    worker.GetHttp()->Get(Tagged("mach-api/version/?sync=1"), error);
    worker.UnlockHttp();
    EXPECT_EQ(error, "");
    ASSERT_NO_FATAL_FAILURE(DrainUntil(1));
    EXPECT_EQ(reports[0].message, WM_WEB_SUCCESS);

    EXPECT_EQ(Wire({"sync", "version"}), (std::vector<std::string>{"request version", "done version",
                                                                  "request sync", "done sync"}));
}

// Teardown during a stalled request does not wait it out: the request is
// aborted and reported as failed while the owner waits; the requests still
// queued are handed back as failures, never sent.
TEST_F(CKyrWebCommunicationThreadTest, TeardownAbortsTheRequestInFlightAndHandsBackTheRest) {
    auto worker = std::make_unique<CKyrWebCommunicationThread>(false, mailbox, http.get());
    worker->Enqueue({7, "GET", Tagged("mach-api/version/?delay=" + std::to_string(kStall.count())), ""});
    worker->Enqueue({8, "POST", Tagged("mach-api/visits_activities/"), R"({"visit":9001})"});
    worker->Enqueue({6, "PUT", Tagged("mach-api/visits/9001/"), R"({"id":9001})"});
    ASSERT_TRUE(service.WaitForAnswered(tag, 1));

    const auto start = std::chrono::steady_clock::now();
    worker.reset();  // on this thread, which serves the report in flight meanwhile
    // Not waited out: over before the service would have answered, however
    // busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kStall);

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].message, WM_WEB_FAILURE);
    EXPECT_EQ(reports[0].type, 7);
    EXPECT_EQ(reports[0].error, platform::FormatStr(LoadStr(9513), {service.Host()}));
    EXPECT_EQ(reports[0].response, "");
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(reports[i].message, WM_WEB_FAILURE);
        EXPECT_EQ(reports[i].error, LoadStr(9510));
        EXPECT_EQ(reports[i].response, "");
    }
    EXPECT_EQ(reports[1].type, 8);
    EXPECT_EQ(reports[1].body, R"({"visit":9001})");
    EXPECT_EQ(reports[2].type, 6);
    EXPECT_EQ(service.Answered(tag).size(), 1u);
}

// The owner's own stop, Terminate and then WaitFor, ends a stalled POST just
// as quickly, and the client works again once it is opened anew.
TEST_F(CKyrWebCommunicationThreadTest, TerminateAndWaitForEndAStalledRequestAtOnce) {
    CKyrWebCommunicationThread worker(false, mailbox, http.get());
    worker.Enqueue({8, "POST", Tagged("mach-api/visits_activities/?delay=" + std::to_string(kStall.count())), R"({"visit":9001})"});
    ASSERT_TRUE(service.WaitForAnswered(tag, 1));

    const auto start = std::chrono::steady_clock::now();
    worker.Terminate();
    worker.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kStall);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, WM_WEB_FAILURE);
    EXPECT_EQ(reports[0].error, platform::FormatStr(LoadStr(9513), {service.Host()}));
    EXPECT_EQ(reports[0].body, R"({"visit":9001})");  // kept by the owner for a later resend

    ASSERT_TRUE(http->Open());
    std::string error;
    EXPECT_EQ(nlohmann::json::parse(http->Get(Tagged("mach-api/version/"), error))["version"], "2.4.1");
    EXPECT_EQ(error, "");
}

TEST_F(CKyrWebCommunicationThreadTest, ASuspendedWorkerSendsNothingUntilResumed) {
    CKyrWebCommunicationThread worker(true, mailbox, http.get());
    worker.Enqueue({7, "GET", Tagged("mach-api/version/"), ""});
    EXPECT_FALSE(mailbox.WaitAndDrain(std::chrono::milliseconds(300)));
    worker.Resume();
    ASSERT_NO_FATAL_FAILURE(DrainUntil(1));
    EXPECT_EQ(reports[0].message, WM_WEB_SUCCESS);
}

}  // namespace
