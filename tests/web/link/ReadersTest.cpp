// The web controller's reply readers and activity queries, and the reading of
// the service's address as people type it. No service needed.
#include "model/Settings.h"
#include "platform/StringTable.h"
#include "support/TempDir.h"
#include "web/link/CKyrHTTP.h"
#include "web/link/CKyrWebCtrl.h"
#include "web/link/ServiceAddress.h"
#include "web/model/WebModelError.h"

#include <gtest/gtest.h>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// One equipment record, id 12, on machine 31 at facility 7. The offers below name equipment 12 and
// machine 31, so once both are parsed they count as on this machine.
const char* kEquipment =
    R"([{"id":12,"name":"x","install_date":"2023-02-01T00:00:00.000Z","picture":"","animation":"",)"
    R"("description":"","comments":"","machine":{"id":31,"manufacturer":{"manufacturer_id":3,"name":"K",)"
    R"("description":""},"machine_id":310,"name":"VM","product":"p","body":"b","description":"",)"
    R"("parameters":{},"picture":"","animation":"","has_modes":false,"modes":{}},"facility":{"id":7,)"
    R"("slug":"s","name":"n","address":"","web_site":"","contact_name":"","contact_email":"",)"
    R"("contact_phone":"","activation_date":"2023-01-02T08:00:00.000Z","time_zone":"Europe/Berlin"},)"
    R"("location":{"id":4,"facility":7,"name":"c","description":"","slug":"c"},"parameters":{}}])";

// Offers 501 (a measurement, type 38) and 502 (type 5) on this machine.
const char* kOffers =
    R"([{"id":501,"facility":7,"limit_to_equipment":12,"active":true,"use_in_training":true,"name":"Body",)"
    R"("picture":"","animation":"","description":"","comments":"","all_activity":{"id":90,"activity_type":38,)"
    R"("name":"M","machine":31,"machine_mode":0,"description":"","picture":"","animation":""}},)"
    R"({"id":502,"facility":7,"limit_to_equipment":12,"active":true,"use_in_training":true,"name":"Bike",)"
    R"("picture":"","animation":"","description":"","comments":"","all_activity":{"id":91,"activity_type":5,)"
    R"("name":"B","machine":31,"machine_mode":0,"description":"","picture":"","animation":""}}])";

// Each test gets a fresh controller whose settings and secrets live in its own temporary
// directory, so no test sees what another one stored.
class ReadersTest : public testing::Test {
protected:
    // Builds visit 9 of user 1 at facility 7, with the given activity objects spliced into its
    // activities array; callers join several with commas.
    WebVisit VisitWith(const std::string& activities) {
        return web.ParseVisit(R"({"id":9,"user":1,"visit_type":1,"facility":7,"login":"2024-05-02T08:30:00.000Z",)"
                              R"("logout":null,"comments":"","activities":[)" + activities + "]}");
    }
    // One visit activity with its own id, the offer it belongs to and a status letter, which the
    // queries below filter on.
    static std::string Activity(int id, int offer, const char* status) {
        return R"({"id":)" + std::to_string(id) + R"(,"activity":)" + std::to_string(offer) + R"(,"status":")" +
               status + R"("})";
    }
    // Keeps list order, so comparing against an expected vector checks order as well as content.
    static std::vector<int> Ids(const std::vector<WebActivity>& list) {
        std::vector<int> ids;
        for (const auto& a : list) ids.push_back(a.GetId());
        return ids;
    }

    // Declared before `settings` and `web` because members are built in declaration order: the
    // settings paths come from `dir`, and the controller is built from `settings`.
    TempDir dir;
    Settings settings{dir / "settings.ini", std::make_shared<platform::FileSecretStore>(dir / "secrets")};
    CKyrWebCtrl web{settings};
};

}  // namespace

// Empty arrays find nothing: `found` starts true to show the reader clears it. A null from
// ParseEquipment still leaves a placeholder record with id -1, and offers can be attached to it.
TEST_F(ReadersTest, EmptyRepliesGiveNothingFoundButAnEquipmentRecord) {
    bool found = true;
    EXPECT_EQ(web.ParseFirstVisit("[]", found), WebVisit());
    EXPECT_FALSE(found);
    EXPECT_TRUE(web.ParseUsers("[]").empty());
    EXPECT_EQ(web.ParseEquipment("[]"), nullptr);
    ASSERT_NE(web.GetEquipment(), nullptr);
    EXPECT_EQ(web.GetEquipment()->GetId(), -1);
    web.ParseAvailableActivities(kOffers);  // on the empty record
    EXPECT_EQ(web.GetEquipment()->GetMachine().GetAvailableActivities().size(), 2u);
}

// After a good record is parsed, the empty text, the HTML page and the JSON lacking the record's
// fields each throw WebModelError, and record 12 stays in use.
TEST_F(ReadersTest, NotJsonThrowsAndKeepsTheRecordInUse) {
    ASSERT_NE(web.ParseEquipment(kEquipment), nullptr);
    for (const char* text : {"", "<html>", "[{\"id\":1}]"})
        EXPECT_THROW(web.ParseEquipment(text), WebModelError) << text;
    EXPECT_EQ(web.GetEquipment()->GetId(), 12);
    bool found = false;
    EXPECT_THROW(web.ParseFirstVisit("nope", found), WebModelError);
    EXPECT_THROW(web.ParseAvailableActivities("nope"), WebModelError);
}

// With no equipment record yet, the offers are dropped rather than creating a record to hold them.
TEST_F(ReadersTest, ParseAvailableActivitiesBeforeAnyEquipmentChangesNothing) {
    web.ParseAvailableActivities(kOffers);
    EXPECT_EQ(web.GetEquipment(), nullptr);
}

// Activities: 1 (offer 501, N), 2 (offer 777, which this machine does not have, N), 3 (offer 502,
// S), 4 (offer 501, F), 5 (offer 501, N).
TEST_F(ReadersTest, ActivityQueriesGoByStatusAndThisMachinesOffers) {
    const WebVisit visit = VisitWith(Activity(1, 501, "N") + "," + Activity(2, 777, "N") + "," +
                                     Activity(3, 502, "S") + "," + Activity(4, 501, "F") + "," +
                                     Activity(5, 501, "N"));
    // Without the equipment record nothing is on this machine.
    EXPECT_TRUE(web.GetOpenActivitiesHere(visit).empty());
    EXPECT_FALSE(web.HasActivitiesOnThisMachine(visit.GetActivities()));
    WebActivity found;
    EXPECT_FALSE(web.FindOpenActivityByType(visit.GetActivities(), 38, found));
    WebAvailableActivity offer;
    EXPECT_FALSE(web.FindAvailableActivityByType(38, offer));
    // Open ignores the machine and leaves out only the F activity, so the started one, 3, is kept.
    EXPECT_EQ(Ids(web.GetOpenActivities(visit)), (std::vector<int>{1, 2, 3, 5}));

    web.ParseEquipment(kEquipment);
    web.ParseAvailableActivities(kOffers);
    // Here also needs an open status and an offer of this machine: 2 has an unknown offer and 3 is
    // started, leaving 1 and 5.
    EXPECT_EQ(Ids(web.GetOpenActivitiesHere(visit)), (std::vector<int>{1, 5}));
    // Index 3 is activity 4, finished but on offer 501, so the machine test ignores status; index
    // 1 is activity 2 with offer 777.
    EXPECT_TRUE(web.IsActivityOnThisMachine(visit.GetActivities()[3]));
    EXPECT_FALSE(web.IsActivityOnThisMachine(visit.GetActivities()[1]));
    EXPECT_TRUE(web.HasActivitiesOnThisMachine(visit.GetActivities()));
    // Type 38 is the activity type of offer 501, so both 1 and 5 match and list order decides.
    ASSERT_TRUE(web.FindOpenActivityByType(visit.GetActivities(), 38, found));
    EXPECT_EQ(found.GetId(), 1);  // the first of two
    EXPECT_FALSE(web.FindOpenActivityByType(visit.GetActivities(), 5, found));  // 3 is started, not open
    // Offers are looked up by their activity type, so type 5 gives offer 502.
    ASSERT_TRUE(web.FindAvailableActivityByType(5, offer));
    EXPECT_EQ(offer.GetId(), 502);
}

// What people type into the settings: taken as host and port, or refused with
// a message that says what to type.
TEST(ServiceAddressTest, TypedAddressesAreNormalisedOrRefused) {
    // One typed address with either the host and port it should give or the exact refusal message.
    struct Case {
        const char* typed;
        const char* host;  // nullptr: refused with `message`
        int port;
        std::string message;
    };
    const Case cases[] = {
        {"quorvex.example.com", "quorvex.example.com", 443, ""},
        {"  quorvex.example.com  ", "quorvex.example.com", 443, ""},
        {"https://quorvex.example.com/", "quorvex.example.com", 443, ""},
        {"HTTPS://quorvex.example.com:8443//", "quorvex.example.com", 8443, ""},
        {"[::1]:8443", "[::1]", 8443, ""},
        {"", nullptr, 0, LoadStr(9520)},
        {"http://quorvex.example.com", nullptr, 0, FormatStr(LoadStr(9521), {"http://quorvex.example.com"})},
        {"quorvex.example.com/mach-api/", nullptr, 0, FormatStr(LoadStr(9522), {"quorvex.example.com/mach-api/"})},
        {"quorvex.example.com:http", nullptr, 0, FormatStr(LoadStr(9523), {"quorvex.example.com:http"})},
        {"quorvex.example.com:70000", nullptr, 0, FormatStr(LoadStr(9523), {"quorvex.example.com:70000"})},
    };
    // A fresh address and error per case, so nothing from an earlier case can make a later one
    // pass.
    for (const Case& c : cases) {
        ServiceAddress address;
        std::string error;
        const bool ok = ServiceAddress::Parse(c.typed, address, error);
        EXPECT_EQ(ok, c.host != nullptr) << c.typed;
        if (c.host) {
            EXPECT_EQ(address.Host, c.host) << c.typed;
            EXPECT_EQ(address.Port, c.port) << c.typed;
        } else {
            EXPECT_EQ(error, c.message) << c.typed;
        }
    }
    // Text form leaves out port 443 and writes any other port after a colon.
    EXPECT_EQ((ServiceAddress{"h", 443}).ToText(), "h");
    EXPECT_EQ((ServiceAddress{"h", 8443}).ToText(), "h:8443");
}

// A host name that cannot be one is refused when the client is set up, with
// the reason, and the controller does not connect to it.
TEST(ServiceAddressTest, AnUnusableHostIsRefusedAtSetUp) {
    CKyrHTTP http("test");
    std::string error;
    // The space and the exclamation mark make the name unusable as a host, so set-up fails and
    // reports the name in its message.
    EXPECT_FALSE(SetUpServiceClient(http, "kein host!", "u", "p", "", error));
    EXPECT_EQ(error, FormatStr(LoadStr(9500), {"kein host!"}));

    TempDir dir;
    Settings settings(dir / "settings.ini", std::make_shared<platform::FileSecretStore>(dir / "secrets"));
    // The address carries a path, so Connect refuses it with the same path message the address
    // reader gives, and the controller stays unconnected.
    settings.QuorvexAddress = "https://quorvex.example.com/mach-api/";
    settings.QuorvexUsername = "u";
    settings.QuorvexPassword = "p";
    CKyrWebCtrl web(settings);
    EXPECT_FALSE(web.Connect());
    EXPECT_FALSE(web.IsConnected());
    EXPECT_EQ(web.GetConnectError(), FormatStr(LoadStr(9522), {settings.QuorvexAddress}));
}
