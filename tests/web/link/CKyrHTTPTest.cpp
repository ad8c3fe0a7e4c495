// The HTTPS client against the local test service: replies, bodies, the
// account, the status rule, and every way a request can fail.
#include "web/link/CKyrHTTP.h"

#include "platform/StringTable.h"

#include "web/link/AllocationLimit.h"
#include "web/link/TestService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

using platform::FormatStr;
using platform::LoadStr;

namespace {

class CKyrHTTPTest : public testing::Test {
protected:
    std::unique_ptr<CKyrHTTP> Client(const std::string& listener = "good") {
        auto http = std::make_unique<CKyrHTTP>("Nimbara Quorvex Software");
        http->SetServer(service.Host());
        http->SetUser(service.User());
        http->SetPassword(service.Password());
        http->SetCAFile(service.CAFile());
        http->SetPort(service.Port(listener));
        return http;
    }
    std::unique_ptr<CKyrHTTP> OpenClient(const std::string& listener = "good") {
        auto http = Client(listener);
        EXPECT_TRUE(http->Open());
        return http;
    }
    // The path with this test's tag in its query.
    std::string Tagged(const std::string& path) const {
        return path + (path.find('?') == std::string::npos ? "?" : "&") + "tag=" + tag;
    }
    // Every arrival of this test's requests at the service, authorised or not.
    std::vector<nlohmann::json> Arrivals() const {
        std::vector<nlohmann::json> found;
        for (auto& entry : service.Requests(tag))
            if (entry["event"] == "request") found.push_back(entry);
        return found;
    }
    // The beginning of a message whose last argument is the detail.
    static std::string Prefix(int id, const std::string& host) {
        return FormatStr(LoadStr(id), {host, ""});
    }

    const TestService& service = TestService::Get();
    const std::string tag = TestTag();
};

// The account goes with the first request already: no request waits for the
// service's challenge, so none is ever sent twice to answer it.
TEST_F(CKyrHTTPTest, GetReturnsTheReplyAndSendsTheAccountWithTheFirstRequest) {
    auto http = OpenClient();
    std::string error;
    const std::string reply = http->Get(Tagged("mach-api/version/"), error);

    EXPECT_EQ(error, "");
    EXPECT_EQ(nlohmann::json::parse(reply)["version"], "2.4.1");
    EXPECT_EQ(Arrivals().size(), 1u);
    const auto answered = service.Answered(tag);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0]["user"], service.User());
    EXPECT_EQ(answered[0]["method"], "GET");
    EXPECT_EQ(answered[0]["content_type"], "application/json");  // sent with GET too
    EXPECT_EQ(answered[0]["body"], "");
    EXPECT_EQ(answered[0]["user_agent"], "Nimbara Quorvex Software");
}

TEST_F(CKyrHTTPTest, PostAndPutSendTheBodyAsItIsAndReturnLongRepliesWhole) {
    auto http = OpenClient();
    nlohmann::json activity = {{"activity", 501}, {"visit", 9001}, {"status", "F"},
                               {"comments", "M\\u00fcller"},
                               {"results", {{"segments", std::string(5000, 'x')}}}};
    const std::string body = activity.dump();
    std::string error;
    const std::string reply = http->Post(Tagged("mach-api/visits_activities/"), body, error);

    EXPECT_EQ(error, "");
    ASSERT_GT(reply.size(), 4096u);  // more than two read blocks of the original client
    auto created = nlohmann::json::parse(reply);
    EXPECT_TRUE(created.contains("id"));
    created.erase("id");
    EXPECT_EQ(created, activity);

    const std::string visit = R"({"id":9001,"user":1,"comments":"Visit ended"})";
    EXPECT_EQ(nlohmann::json::parse(http->Put(Tagged("mach-api/visits/9001/"), visit, error)),
              nlohmann::json::parse(visit));
    EXPECT_EQ(error, "");
    http->Post(Tagged("mach-api/visits/"), "", error);  // an empty body is sent as one
    EXPECT_EQ(error, "");

    const auto answered = service.Answered(tag);
    ASSERT_EQ(answered.size(), 3u);
    EXPECT_EQ(answered[0]["method"], "POST");
    EXPECT_EQ(answered[0]["body"], body);
    EXPECT_EQ(answered[0]["content_type"], "application/json");
    EXPECT_EQ(answered[1]["method"], "PUT");
    EXPECT_EQ(answered[1]["body"], visit);
    EXPECT_EQ(answered[2]["content_length"], "0");
}

TEST_F(CKyrHTTPTest, ThePagesOfAMemberListAreFollowedWithTheirQueryUnchanged) {
    auto http = OpenClient();
    std::string path = Tagged("mach-api/v1/users/?date_joined__gt=2024-01-11&membership__facility=7");
    std::vector<int> ids;
    for (int page = 0; page < 10 && !path.empty(); ++page) {
        std::string error;
        const auto reply = nlohmann::json::parse(http->Get(path, error));
        ASSERT_EQ(error, "");
        for (const auto& m : reply["results"]) ids.push_back(m["id"]);
        path.clear();
        if (!reply["next"].is_null()) {
            const std::string next = reply["next"];
            path = next.substr(next.find("mach-api/"));
        }
    }
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 5}));  // joined after the date, in facility 7
}

struct StatusCase {
    int status;
    const char* words;  // code and reason phrase
    int meaning;        // the string table's text of what it means
};

class CKyrHTTPStatusTest : public CKyrHTTPTest, public testing::WithParamInterface<StatusCase> {};

// Only 200 and 201 succeed; every other answer is a failure whose text the
// user can read: the status with its reason phrase and what it means, and the
// service's own message ("fault"), never the raw response header. A redirect
// is not followed.
TEST_P(CKyrHTTPStatusTest, AnyOtherStatusIsAFailureInWords) {
    auto http = OpenClient();
    std::string error;
    const std::string reply =
        http->Get(Tagged("mach-api/version/?status=" + std::to_string(GetParam().status)), error);

    EXPECT_EQ(reply, "");
    const std::string words = std::string(GetParam().words) + " (" + LoadStr(GetParam().meaning) + ")";
    const std::string expected = GetParam().status == 204
                                     ? FormatStr(LoadStr(9512), {"localhost", words})
                                     : FormatStr(LoadStr(9580), {"localhost", words, "fault"});
    EXPECT_EQ(error, expected);
    EXPECT_EQ(error.find("HTTP/1.1"), std::string::npos) << error;
    EXPECT_EQ(error.find("Server:"), std::string::npos) << error;
    EXPECT_EQ(error.find('\r'), std::string::npos) << error;
    EXPECT_EQ(service.Answered(tag).size(), 1u);  // no redirect followed, nothing retried
}

INSTANTIATE_TEST_SUITE_P(Statuses, CKyrHTTPStatusTest,
                         testing::Values(StatusCase{204, "204 No Content", 9581},
                                         StatusCase{301, "301 Moved Permanently", 9582},
                                         StatusCase{401, "401 Unauthorized", 9584},
                                         StatusCase{404, "404 Not Found", 9586},
                                         StatusCase{500, "500 Internal Server Error", 9592}),
                         [](const auto& info) { return std::to_string(info.param.status); });

// A wrong password: the service's challenge in words, with its own message.
TEST_F(CKyrHTTPTest, AWrongPasswordGivesTheChallengesFailure) {
    auto http = Client();
    http->SetPassword("not the password");
    ASSERT_TRUE(http->Open());
    std::string error;
    EXPECT_EQ(http->Get(Tagged("mach-api/version/"), error), "");
    EXPECT_EQ(error, FormatStr(LoadStr(9580), {"localhost", "401 Unauthorized (" + LoadStr(9584) + ")",
                                               "Authentication credentials were not provided."}));
    EXPECT_TRUE(service.Answered(tag).empty());
}

// libcurl takes the account as C strings: a password or user name holding a
// NUL would go out cut there, and the service would be asked with another
// account than the one kept (with the right password even, when only what
// follows the NUL is wrong). Such a client opens nothing and sends nothing,
// saying why; the same client with the account mended works.
TEST_F(CKyrHTTPTest, AnAccountHoldingANulIsNeverSentCutShort) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string user, password;
        int message;
    } cases[] = {{"password", service.User(), service.Password() + "\0cd"s, 9038},
                 {"password starting with NUL", service.User(), "\0"s + service.Password(), 9038},
                 {"user name", service.User() + "\0x"s, service.Password(), 9039}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = Arrivals().size();
        auto http = Client();
        http->SetUser(c.user);
        http->SetPassword(c.password);
        EXPECT_FALSE(http->Open());
        EXPECT_EQ(http->GetOpenError(), LoadStr(c.message));
        std::string error;
        EXPECT_EQ(http->Get(Tagged("mach-api/version/"), error), "");
        EXPECT_EQ(error, LoadStr(c.message));
        EXPECT_EQ(Arrivals().size(), before) << testing::PrintToString(Arrivals());
        http->SetUser(service.User());
        http->SetPassword(service.Password());
        EXPECT_TRUE(http->Open());
        EXPECT_NE(http->Get(Tagged("mach-api/version/"), error), "");
        EXPECT_EQ(error, "");
        const auto arrived = Arrivals();
        ASSERT_EQ(arrived.size(), before + 1);
        EXPECT_EQ(arrived.back()["password_bytes"], service.Password().size());
        EXPECT_TRUE(arrived.back()["authorised"].get<bool>());
    }
}

class CKyrHTTPCertificateTest : public CKyrHTTPTest,
                                public testing::WithParamInterface<const char*> {};

// A certificate that cannot be trusted ends the request before anything is
// sent: the service never sees a request, let alone the account. It is not
// tried again with the checks switched off.
TEST_P(CKyrHTTPCertificateTest, AnUntrustworthyCertificateFailsBeforeAnythingIsSent) {
    auto http = OpenClient(GetParam());
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        EXPECT_EQ(http->Post(Tagged("mach-api/visits/"), R"({"user":1})", error), "");
        EXPECT_TRUE(error.starts_with(Prefix(9502, "localhost"))) << error;
        EXPECT_GT(error.size(), Prefix(9502, "localhost").size());  // with the reason
    }
    EXPECT_TRUE(service.Requests(tag).empty());
}

INSTANTIATE_TEST_SUITE_P(Certificates, CKyrHTTPCertificateTest,
                         testing::Values("expired", "wrong_name", "untrusted"));

TEST_F(CKyrHTTPTest, TheTestCAIsTrustedOnlyThroughTheCAFileSetting) {
    auto http = Client();
    http->SetCAFile("");
    ASSERT_TRUE(http->Open());
    std::string error;
    EXPECT_EQ(http->Get(Tagged("mach-api/version/"), error), "");
    EXPECT_TRUE(error.starts_with(Prefix(9502, "localhost"))) << error;
    EXPECT_TRUE(service.Requests(tag).empty());

    auto missing = Client();
    missing->SetCAFile("/nonexistent/quorvex-ca.pem");
    ASSERT_TRUE(missing->Open());
    missing->Get(Tagged("mach-api/version/"), error);
    EXPECT_EQ(error, FormatStr(LoadStr(9506), {"/nonexistent/quorvex-ca.pem"}));
}

TEST_F(CKyrHTTPTest, AServiceDemandingAClientCertificateIsAFailure) {
    auto http = OpenClient("client_cert");
    std::string error;
    EXPECT_EQ(http->Get(Tagged("mach-api/version/"), error), "");
    EXPECT_NE(error, "");
    EXPECT_NE(error.find("\"localhost\""), std::string::npos) << error;
    EXPECT_TRUE(service.Requests(tag).empty());
}

TEST_F(CKyrHTTPTest, AServiceThatIsDownGivesAnErrorText) {
    auto http = OpenClient("refused");
    std::string error;
    EXPECT_EQ(http->Get(Tagged("mach-api/version/"), error), "");
    EXPECT_TRUE(error.starts_with(Prefix(9501, "localhost"))) << error;
}

// When the service closes a reused connection without answering, a POST may
// already have created its record: it fails instead of being sent again. A GET
// changes nothing and may still be sent again on a fresh connection.
TEST_F(CKyrHTTPTest, APostWhoseAnswerIsDroppedFailsAndIsNeverSentTwice) {
    auto http = OpenClient();
    std::string error;
    http->Get(Tagged("mach-api/version/"), error);  // leaves a connection to reuse
    ASSERT_EQ(error, "");

    EXPECT_EQ(http->Post(Tagged("mach-api/visits/?drop=once"), R"({"user":1})", error), "");
    EXPECT_TRUE(error.starts_with(Prefix(9514, "localhost"))) << error;
    const auto posts = [&] {
        std::size_t count = 0;
        for (const auto& entry : service.Answered(tag)) count += entry["method"] == "POST";
        return count;
    };
    EXPECT_EQ(posts(), 1u);

    EXPECT_EQ(nlohmann::json::parse(http->Get(Tagged("mach-api/version/?drop=once"), error))["version"],
              "2.4.1");
    EXPECT_EQ(error, "");

    // The next POST goes out as usual, and the GET after it is not held to a
    // fresh connection: it reuses one that is kept open.
    EXPECT_NE(http->Post(Tagged("mach-api/visits/?next=1"), R"({"user":1})", error), "");
    EXPECT_EQ(error, "");
    http->Get(Tagged("mach-api/version/?after=1"), error);
    EXPECT_EQ(error, "");
    const auto answered = service.Answered(tag);
    ASSERT_GE(answered.size(), 2u);
    const auto port = answered.back()["client_port"];
    const auto samePort = [&](const nlohmann::json& e) { return e["client_port"] == port; };
    EXPECT_TRUE(std::any_of(answered.begin(), answered.end() - 1, samePort)) << testing::PrintToString(answered);
    EXPECT_EQ(posts(), 2u);
}

// A new handle's first request is a POST that the service carries out (the
// visit is stored) before it closes the connection without an answer: the
// visit is stored once and the caller learns that the answer was lost.
// Sent first without the account, the POST met the challenge, went again on
// the challenge's connection, and libcurl sent it a third time when that
// connection closed: two visits, and the caller saw a plain answer.
TEST_F(CKyrHTTPTest, APostAsTheFirstRequestOfANewHandleIsStoredOnceWhenItsAnswerIsDropped) {
    auto http = OpenClient();
    std::string error;
    EXPECT_EQ(http->Post(Tagged("mach-api/visits/?drop=once"), R"({"user":1})", error), "");
    EXPECT_TRUE(error.starts_with(Prefix(9514, "localhost"))) << error;
    EXPECT_EQ(http->GetOutcome(), WebOutcome::Unknown);
    const auto arrivals = Arrivals();
    ASSERT_EQ(arrivals.size(), 1u) << testing::PrintToString(arrivals);
    EXPECT_EQ(arrivals[0]["method"], "POST");
    EXPECT_TRUE(arrivals[0]["authorised"].get<bool>());
    EXPECT_EQ(service.Answered(tag).size(), 1u);  // the service stored one visit
}

TEST_F(CKyrHTTPTest, AServiceThatStallsTimesOut) {
    auto http = Client();
    http->SetTimeout(std::chrono::seconds(1));
    ASSERT_TRUE(http->Open());
    std::string error;
    EXPECT_EQ(http->Get(Tagged("mach-api/version/?delay=4"), error), "");
    EXPECT_TRUE(error.starts_with(Prefix(9504, "localhost"))) << error;
}

// Abort from another thread ends a request that waits for a stalled service
// at once, and every request after it, until the client is opened again. The
// stalled one may have been carried out; a later one never left, whatever
// the one before it sent.
TEST_F(CKyrHTTPTest, AbortEndsAStalledRequestAtOnceAndFailsLaterOnes) {
    auto http = OpenClient();
    std::string error;
    std::string reply = "unset";
    const auto stall = std::chrono::seconds(20);
    std::thread request([&] {
        reply = http->Get(Tagged("mach-api/version/?delay=" + std::to_string(stall.count())), error);
    });
    const bool arrived = service.WaitForAnswered(tag, 1);
    const auto start = std::chrono::steady_clock::now();
    http->Abort();
    request.join();  // before any assertion can end the test: a thread left running ends the process
    ASSERT_TRUE(arrived) << "the stalled request did not reach the service";
    // Not waited out: over before the service would have answered, however
    // busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, stall);
    const std::string aborted = FormatStr(LoadStr(9513), {"localhost"});
    EXPECT_EQ(reply, "");
    EXPECT_EQ(error, aborted);
    EXPECT_EQ(http->GetOutcome(), WebOutcome::Unknown);

    EXPECT_EQ(http->Post(Tagged("mach-api/visits/"), R"({"user":1})", error), "");
    EXPECT_EQ(error, aborted);
    EXPECT_EQ(http->GetOutcome(), WebOutcome::NotSent);
    EXPECT_EQ(http->GetStatus(), 0);
    EXPECT_EQ(service.Answered(tag).size(), 1u);  // nothing more was sent

    ASSERT_TRUE(http->Open());
    EXPECT_EQ(nlohmann::json::parse(http->Get(Tagged("mach-api/version/"), error))["version"], "2.4.1");
    EXPECT_EQ(error, "");
}

// A reply that cannot be held fails its own request with an error text; the
// client stays usable for the next one.
TEST_F(CKyrHTTPTest, AReplyTooLargeForMemoryFailsOnlyItsRequest) {
    auto http = OpenClient();
    const std::string body = R"({"comments":")" + std::string(256 << 10, 'x') + R"("})";
    std::string error;
    std::string reply;
    {
        const ScopedAllocationLimit limit(64 << 10);
        reply = http->Post(Tagged("mach-api/visits/"), body, error);
    }
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(error.starts_with(FormatStr(LoadStr(9505), {"localhost", "23", ""}))) << error;

    EXPECT_EQ(nlohmann::json::parse(http->Get(Tagged("mach-api/version/"), error))["version"], "2.4.1");
    EXPECT_EQ(error, "");
}

// Whether a body is JSON is for the caller to judge; a zero byte ends the text.
TEST_F(CKyrHTTPTest, BodiesComeBackAsSentUpToAZeroByte) {
    auto http = OpenClient();
    std::string error = "left from before";
    EXPECT_EQ(http->Get(Tagged("mach-api/version/?body=empty"), error), "");
    EXPECT_EQ(error, "");
    EXPECT_EQ(http->Get(Tagged("mach-api/version/?body=nonjson"), error),
              "<html>Service unavailable</html>");
    EXPECT_EQ(error, "");
    EXPECT_EQ(http->Get(Tagged("mach-api/version/?body=zero"), error), R"({"a": 1})");
    EXPECT_EQ(error, "");
}

TEST_F(CKyrHTTPTest, AnAddressThatIsNoHostNameIsRefused) {
    for (const char* host : {"", "https://quorvex.example", "quorvex.example/api", "a b",
                             "user@quorvex.example", "quorvex.example:8443"}) {
        CKyrHTTP http("Nimbara Quorvex");
        http.SetServer(host);
        EXPECT_FALSE(http.Open()) << host;
        std::string error;
        EXPECT_EQ(http.Get("mach-api/version/", error), "");
        EXPECT_EQ(error, FormatStr(LoadStr(9500), {host}));
    }
    CKyrHTTP unopened("Nimbara Quorvex");
    std::string error;
    unopened.Get("mach-api/version/", error);
    EXPECT_EQ(error, LoadStr(9507));
}

// A path from a reply ("next" of a page) cannot smuggle lines into the request.
TEST_F(CKyrHTTPTest, APathWithControlCharactersIsNotSent) {
    auto http = OpenClient();
    for (const std::string& bad : {Tagged("mach-api/version/?a=1\r\nX-Injected: 1"),
                                   Tagged("mach-api/version/?a=1 HTTP/1.0")}) {
        std::string error;
        EXPECT_EQ(http->Get(bad, error), "");
        EXPECT_EQ(error, FormatStr(LoadStr(9508), {bad}));
    }
    EXPECT_TRUE(service.Requests(tag).empty());
}

}  // namespace

// How a request ended tells whether the service may have carried it out: a
// refused connection never reached it, a dropped answer may have, and a
// reply that keeps coming is refused at the limit while it arrives (the
// service sees the client hang up long before its 400 MB are out).
TEST_F(CKyrHTTPTest, TheOutcomeSaysWhetherTheServiceMayHaveCarriedTheRequestOut) {
    const struct {
        const char* listener;
        std::string path;
        WebOutcome outcome;
        long status;
    } cases[] = {
        {"good", Tagged("mach-api/version/"), WebOutcome::Answered, 200},
        {"good", Tagged("mach-api/version/?status=400"), WebOutcome::Refused, 400},
        {"refused", Tagged("mach-api/version/"), WebOutcome::NotSent, 0},
        {"untrusted", Tagged("mach-api/version/"), WebOutcome::NotSent, 0},
        {"good", Tagged("mach-api/visits/?drop=once&case=dropped"), WebOutcome::Unknown, 0},
        {"good", Tagged("mach-api/version/?body=cut"), WebOutcome::Unknown, 200},
        {"good", Tagged("mach-api/version/?body=endless"), WebOutcome::TooLarge, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " on " + c.listener);
        auto http = OpenClient(c.listener);
        std::string error;
        // As in the program, a read comes first and leaves a connection to reuse.
        if (c.listener == std::string("good")) http->Get(Tagged("mach-api/version/?first=1"), error);
        if (c.path.find("visits") != std::string::npos)
            http->Post(c.path, "{}", error);
        else
            http->Get(c.path, error);
        EXPECT_EQ(http->GetOutcome(), c.outcome) << error;
        EXPECT_EQ(http->GetStatus(), c.status);
        EXPECT_EQ(error.empty(), c.outcome == WebOutcome::Answered) << error;
    }
    std::string error;
    auto http = OpenClient();
    http->Get(Tagged("mach-api/version/?body=endless&again=1"), error);
    EXPECT_EQ(error, FormatStr(LoadStr(9524), {"mach-api/version/", FormatStr(LoadStr(9529), {"32"})}));
    EXPECT_EQ(nlohmann::json::parse(http->Get(Tagged("mach-api/version/"), error))["version"], "2.4.1");
    EXPECT_EQ(error, "");
    std::vector<long long> sent;  // by the service before the client hung up
    for (int i = 0; i < 250 && sent.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sent.clear();
        for (const auto& entry : service.Requests(tag))
            if (entry["event"] == "hung_up") sent.push_back(entry["sent"].get<long long>());
    }
    ASSERT_EQ(sent.size(), 2u);
    for (const long long bytes : sent) EXPECT_LT(bytes, 100LL << 20);
}

// A 502 or 504 comes from a gateway in front of the service that passed the
// request on and gave up waiting: the service may still carry it out, so its
// outcome is not known. Any other refusal was the service's own answer.
TEST_F(CKyrHTTPTest, AGatewaysErrorLeavesTheOutcomeUnknown) {
    const struct {
        long status;
        WebOutcome outcome;
    } cases[] = {{502, WebOutcome::Unknown}, {504, WebOutcome::Unknown}, {500, WebOutcome::Refused},
                 {503, WebOutcome::Refused}, {400, WebOutcome::Refused}};
    auto http = OpenClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        std::string error;
        http->Post(Tagged("mach-api/visits_activities/?status=" + std::to_string(c.status)), "{}", error);
        EXPECT_EQ(http->GetOutcome(), c.outcome);
        EXPECT_EQ(http->GetStatus(), c.status);
        EXPECT_TRUE(error.starts_with(FormatStr(LoadStr(9512), {"localhost", std::to_string(c.status)}).substr(0, 40)))
            << error;
        EXPECT_NE(error.find(std::to_string(c.status)), std::string::npos) << error;
    }
}
