// Members with their membership, profile, body data, cards and groups; the
// member's current visit and training programmes.
#include "WebModelTestSupport.h"
#include "web/model/WebUser.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <utility>

namespace {

// Reads one member from a fixture into a fresh WebUser.
WebUser ReadMember(const std::string& fixture) {
    WebUser user;
    user.FromJson(ParseFixture(fixture));
    return user;
}

// The full member fixture with one member's text replaced.
JSONNode MemberWith(const std::string& from, const std::string& to) {
    std::string text = ReadFixture("member_full.json");
    const auto at = text.find(from);
    // This flags a fixture text that is absent. With npos, the replace below throws
    // std::out_of_range.
    EXPECT_NE(at, std::string::npos) << from;
    return Json(text.replace(at, from.size(), to));
}

}  // namespace

TEST(WebUser, ReadsAMemberWithEveryNestedRecord) {
    const WebUser user = ReadMember("member_full.json");
    EXPECT_EQ(user.GetId(), 4711);
    EXPECT_EQ(user.GetUsername(), "jmueller");
    EXPECT_EQ(user.GetFirstName(), "J\xC3\xBCrgen");
    EXPECT_EQ(user.GetLastName(), "M\xC3\xBCller");
    EXPECT_FALSE(user.GetIsStaff());
    EXPECT_TRUE(user.GetIsActive());
    // A member's date-times are kept as sent, without conversion to local time.
    EXPECT_EQ(Show(user.GetLastLogin()), Show(At(2021, 6, 7, 8)));
    EXPECT_EQ(Show(user.GetDateJoined()), Show(At(2019, 1, 15, 9, 30)));
    EXPECT_EQ(user.GetInboxUnreadCount(), 3);

    const WebMembership& m = user.GetMembership();
    EXPECT_EQ(m.GetId(), 12);
    EXPECT_EQ(m.GetFacility(), 3);
    EXPECT_EQ(m.GetPersonalTrainer(), 0);  // null
    EXPECT_EQ(m.GetVisitCount(), 57);
    EXPECT_EQ(m.GetPrice(), "39.90");      // the number as written
    EXPECT_EQ(m.GetPaymentPeriod(), 1);
    // Dates and visits left are read only from non-empty containers.
    for (platform::TDateTime d : {m.GetStartDate(), m.GetEndDate(), m.GetStartTime(), m.GetEndTime(),
                                  m.GetLastPaymentDate()})
        EXPECT_EQ(d, 0.0);
    EXPECT_EQ(m.GetVisitsLeft(), 0);
    EXPECT_FALSE(m.GetHasVisitsLeft());

    const WebProfile& p = user.GetProfile();
    EXPECT_EQ(p.GetId(), 88);
    // A text field given JSON null holds the word "null".
    EXPECT_EQ(p.GetMugshot(), "null");
    EXPECT_EQ(p.GetGender(), "M");
    EXPECT_EQ(Show(p.GetDateOfBirth()), Show(At(1980, 2, 29)));

    const WebPhysicalAttributes& b = user.GetPhysicalAttributes();
    EXPECT_EQ(b.GetHeight(), 180);  // 180.7 cut by the int kind
    // The int kind keeps the value as sent here, with no scaling.
    EXPECT_EQ(b.GetWeight(), 82500);
    EXPECT_DOUBLE_EQ(b.GetBodyFat(), 23.4);
    EXPECT_EQ(b.GetBloodPressureSys(), 125);
    EXPECT_EQ(Show(b.GetUpdated()), Show(At(2021, 5, 30, 17, 45, 10)));

    ASSERT_EQ(user.GetCards().size(), 2u);
    EXPECT_EQ(user.GetCards()[0].GetRfidNumber(), "04A2B3C4");
    EXPECT_EQ(user.GetCards()[0].GetExpiryDate(), 0.0);  // a date text is no container
    EXPECT_EQ(user.GetCards()[1].GetRfidNumber(), "4455");
    EXPECT_EQ(user.GetCards()[1].GetCardType(), 2);

    ASSERT_EQ(user.GetGroups().size(), 2u);
    EXPECT_EQ(user.GetGroups()[0].GetName(), "Fr\xC3\xBChsport");
    EXPECT_EQ(user.GetGroups()[1].GetName(), "Reha / \xC5\x81\xC3\xB3\x64\xC5\xBA");  // beyond Latin-1 too

    // Neither the current visit nor the programmes come from the member reply.
    EXPECT_EQ(user.GetCurrentVisit(), nullptr);
    EXPECT_TRUE(user.GetTrainingPrograms().empty());
}

TEST(WebUser, NullsAndMissingKeysFollowTheirPresenceRules) {
    const WebUser user = ReadMember("member_sparse.json");
    EXPECT_EQ(user.GetId(), 4712);
    EXPECT_TRUE(user.GetIsActive());
    EXPECT_EQ(user.GetLastLogin(), 0.0);        // null: skipped
    EXPECT_EQ(user.GetEmail(), "null");         // a text reads null as "null"
    EXPECT_EQ(user.GetInboxUnreadCount(), 0);   // missing
    EXPECT_EQ(user.GetMembership(), WebMembership());
    EXPECT_EQ(user.GetProfile(), WebProfile());  // the text "null" is skipped too
    EXPECT_EQ(user.GetPhysicalAttributes(), WebPhysicalAttributes());
    EXPECT_TRUE(user.GetCards().empty());

    // "last_login": "null" is skipped; "inbox_unread_count": null reads 0.
    WebUser other = ReadMember("member_full.json");
    // Records are not reset before a read, so a skipped key keeps its earlier value.
    other.FromJson(MemberWith(R"("last_login": "2021-06-07T08:00:00Z")", R"("last_login": "null")"));
    EXPECT_EQ(Show(other.GetLastLogin()), Show(At(2021, 6, 7, 8)));  // kept from before
    // Unlike the date, an int given null reads 0.
    other.FromJson(MemberWith(R"("inbox_unread_count": 3)", R"("inbox_unread_count": null)"));
    EXPECT_EQ(other.GetInboxUnreadCount(), 0);
    // "card": null empties the list; a missing "card" leaves it.
    other = ReadMember("member_full.json");
    // A member without a "card" key: the two cards read before are kept.
    other.FromJson(Json(R"({"id":1,"username":"","first_name":"","last_name":"","is_staff":false,)"
                        R"("is_active":true,"date_joined":"2020-01-01","email":""})"));
    EXPECT_EQ(other.GetCards().size(), 2u);
    // The old array moves under the unknown key "x", which is ignored, so the text stays valid
    // JSON while "card" becomes null.
    other.FromJson(MemberWith(R"("card": [)", R"("card": null, "x": [)"));
    EXPECT_TRUE(other.GetCards().empty());
}

TEST(WebUser, FaultyMembersFailWithThePathOfTheFault) {
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {R"("date_joined": "2019-01-15T09:30:00Z")", R"("date_joined": null)",
         "'null' is not a valid date and time"},
        {R"("email": "j.mueller@example.org",)", "",
         "In der Antwort des Webdienstes fehlt der Eintrag \"email\"."},
        {R"("end_time": "2022-01-14T23:59:59Z",)", "",
         "In der Antwort des Webdienstes fehlt der Eintrag \"membership.end_time\"."},
        {R"("membership": {)", R"("membership": 5, "m": {)",
         "In der Antwort des Webdienstes ist \"membership\" kein JSON-Objekt."},
        {R"("profile": {)", R"("profile": [1], "p": {)",
         "In der Antwort des Webdienstes ist \"profile\" kein JSON-Objekt."},
        {R"("date_of_birth": "1980-02-29")", R"("date_of_birth": null)",
         "'null' is not a valid date and time"},
        {R"("updated": "2021-05-30T17:45:10.123456Z",)", R"("updated": null,)",
         "'null' is not a valid date and time"},
        {R"({"id": 2, "user": 4711,)", R"({"id": 2,)",
         "In der Antwort des Webdienstes fehlt der Eintrag \"card[1].user\"."},
        {R"("expiry_date": null)", R"("expiry_date": {"a": 1})", "'' is not a valid date and time"},
        {R"(, "expiry_date": null)", "",
         "In der Antwort des Webdienstes fehlt der Eintrag \"card[1].expiry_date\"."},
        {R"({"id": 6, "name": "Reha / Ł\u00f3d\u017a"})", "7",
         "In der Antwort des Webdienstes ist \"groups[1]\" kein JSON-Objekt."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WebUser user;
        try {
            user.FromJson(MemberWith(c.from, c.to));
            ADD_FAILURE() << "read without failure";
        } catch (const WebModelError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // "id" is read before every fault, so it survives each failure.
        EXPECT_EQ(user.GetId(), 4711);  // the keys before the fault stay read
    }
}

TEST(WebUser, MembershipEdgeCases) {
    const std::string base =
        R"({"id":1,"facility":2,"membership_type":3,"start_date":"2021-01-01","end_date":[],)"
        R"("on_hold":null,"personal_trainer":null,"start_time":null,"end_time":"2021-01-01",)"
        R"("visit_count":4,"price":null,"payment_period":1,"last_payment_date":{},"visits_left":)";
    WebMembership m;
    // A non-empty object for "visits_left" sets the flag, but its int value reads 0.
    m.FromJson(Json(base + R"({"n":12}})"));
    EXPECT_EQ(m.GetUser(), 0);                // missing
    EXPECT_FALSE(m.GetOnHold());
    EXPECT_EQ(m.GetPrice(), "null");
    EXPECT_TRUE(m.GetHasVisitsLeft());        // a container, read as an int
    EXPECT_EQ(m.GetVisitsLeft(), 0);
    EXPECT_EQ(m.GetStartDate(), 0.0);
    EXPECT_EQ(m.GetEndTime(), 0.0);
    // The same record is reused: the flag goes back to false on each read, so it is set anew every
    // time. A plain number, null and a numeric string are not containers, so visits left stay 0.
    for (const char* left : {"12", "null", R"("12")"}) {
        SCOPED_TRACE(left);
        m.FromJson(Json(base + left + "}"));
        EXPECT_EQ(m.GetVisitsLeft(), 0);
        EXPECT_FALSE(m.GetHasVisitsLeft());
    }
    // A non-empty container where a date belongs has the empty text: no date.
    EXPECT_THROW(m.FromJson(Json(R"({"id":1,"facility":2,"membership_type":3,"start_date":{"x":1}})")),
                 EConvertError);
    // "end_time" must be there, although a date text would not fill it.
    const std::string noEndTime = R"({"id":1,"facility":2,"membership_type":3,"start_date":"","end_date":"",)"
                                  R"("on_hold":false,"personal_trainer":1,"start_time":"","visit_count":4,)"
                                  R"("visits_left":1,"price":"","payment_period":1,"last_payment_date":""})";
    EXPECT_THROW(m.FromJson(Json(noEndTime)), WebRecordError);
}

TEST(WebUser, DetailRecordsEdgeCases) {
    WebProfile profile;
    profile.FromJson(Json(R"({"id":1,"mugshot":12.50,"privacy":"","language":"de","welcome_name":"",)"
                          R"("gender":"F","date_of_birth":"1990-12-31"})"));
    EXPECT_EQ(profile.GetUser(), 0);
    // A number read into a text keeps its written form, trailing zero included.
    EXPECT_EQ(profile.GetMugshot(), "12.50");

    WebPhysicalAttributes body;
    body.FromJson(Json(R"({"id":1,"updated":"2021-01-01","height":1805,"weight":"80kg","max_hr":0,)"
                       R"("rest_hr":0,"body_fat":"23.4","waist":0,"hip":0,"blood_pressure_dia":0,)"
                       R"("blood_pressure_sys":0})"));
    EXPECT_EQ(body.GetHeight(), 1805);
    // "80kg" reads its leading number 80, and the string "23.4" reads as a double.
    EXPECT_EQ(body.GetWeight(), 80);
    EXPECT_DOUBLE_EQ(body.GetBodyFat(), 23.4);

    std::vector<WebCard> cards;
    // A date text, null and empty containers all leave the expiry date at 0. The same vector is
    // refilled each time and holds one card.
    for (const char* expiry : {R"("2023-12-31T00:00:00Z")", "null", "{}", "[]"}) {
        SCOPED_TRACE(expiry);
        WebCard::ParseList(Json(std::string(R"([{"id":1,"user":2,"rfid_number":"A","card_type":3,"expiry_date":)") +
                                expiry + "}]"),
                           cards);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(cards[0].GetExpiryDate(), 0.0);
        EXPECT_EQ(cards[0].GetCardType(), 3);
    }
    const WebCard copy = cards[0];
    EXPECT_EQ(copy, cards[0]);
}

// One number out of a double's range does not cost the whole member: it reads
// as the largest value of its sign, and the numbers after it stay in place.
TEST(WebUser, ANumberBeyondTheRangeOfADoubleReadsAsTheLargestOne) {
    for (const auto& [bodyFat, expected] : {std::pair{"1e400", DBL_MAX}, std::pair{"-1e400", -DBL_MAX},
                                            std::pair{"1e-400", 0.0}}) {
        SCOPED_TRACE(bodyFat);
        WebUser user;
        user.FromJson(MemberWith(R"("body_fat": 23.4)", std::string(R"("body_fat": )") + bodyFat));
        EXPECT_EQ(user.GetPhysicalAttributes().GetBodyFat(), expected);
        // The waist comes after body_fat and is still read, as is the id.
        EXPECT_EQ(user.GetPhysicalAttributes().GetWaist(), 90);
        EXPECT_EQ(user.GetId(), 4711);
    }
}

TEST(WebUser, CopiesOwnTheirVisitsAndProgrammes) {
    WebUser user = ReadMember("member_full.json");
    WebVisit visit;
    visit.FromJson(ParseFixture("visit_open.json"));
    // The member stores its own copy: the pointer differs, and the later change to the caller's
    // visit does not show.
    user.SetCurrentVisit(&visit);
    visit.SetComments("changed by the caller");
    ASSERT_NE(user.GetCurrentVisit(), nullptr);
    EXPECT_NE(user.GetCurrentVisit(), &visit);
    EXPECT_EQ(user.GetCurrentVisit()->GetComments(), "Fr\xC3\xBChschicht");

    WebTrainingProgram::ParseList(ParseFixture("trainings.json"), user.GetTrainingPrograms());
    {
        // Copying a member copies its visit as well, so the two pointers differ while the visits
        // compare equal.
        WebUser copy = user;
        ASSERT_NE(copy.GetCurrentVisit(), nullptr);
        EXPECT_NE(copy.GetCurrentVisit(), user.GetCurrentVisit());
        EXPECT_EQ(*copy.GetCurrentVisit(), *user.GetCurrentVisit());
        // This change reaches only the copy, as the check after the block shows.
        copy.GetCurrentVisit()->GetActivities()[0].SetStatus("F");
        EXPECT_EQ(copy.GetTrainingPrograms(), user.GetTrainingPrograms());
        EXPECT_EQ(copy.GetLastName(), user.GetLastName());

        WebUser assigned;
        assigned = copy;
        // Self-assignment must keep the visit valid.
        assigned = assigned;
        EXPECT_EQ(assigned.GetCurrentVisit()->GetActivities()[0].GetStatus(), "F");
    }  // the copies go with their own visits
    EXPECT_EQ(user.GetCurrentVisit()->GetActivities()[0].GetStatus(), "S");

    // Passing the member's own visit keeps it valid and unchanged.
    user.SetCurrentVisit(user.GetCurrentVisit());  // its own visit: still valid
    ASSERT_NE(user.GetCurrentVisit(), nullptr);
    EXPECT_EQ(user.GetCurrentVisit()->GetId(), 501);
    user.SetCurrentVisit(nullptr);
    EXPECT_EQ(user.GetCurrentVisit(), nullptr);

    // Reading a member leaves the visit and the programmes alone.
    user.SetCurrentVisit(&visit);
    // Reading the member again leaves the visit and the programmes as they were.
    user.FromJson(ParseFixture("member_full.json"));
    EXPECT_NE(user.GetCurrentVisit(), nullptr);
    EXPECT_EQ(user.GetTrainingPrograms().size(), 2u);
}

TEST(WebTrainingProgram, ReadsTodaysProgrammes) {
    WebUser user;
    // With no programmes there is no current one.
    EXPECT_EQ(user.GetCurrentTrainingProgram(), nullptr);
    std::vector<WebTrainingProgram>& programs = user.GetTrainingPrograms();
    EXPECT_EQ(WebTrainingProgram::ParseList(ParseFixture("trainings.json"), programs), 2u);
    EXPECT_EQ(WebTrainingProgram::ParseList(ParseFixture("trainings.json"), programs), 2u);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].GetName(), "Kraft");
    EXPECT_EQ(programs[0].GetTrainingPicture(), "1234");
    EXPECT_EQ(programs[1].GetTrainingPicture(), "-5");
    EXPECT_TRUE(programs[1].GetFastMode());
    EXPECT_EQ(programs[0].GetActivities().size(), 2u);
    EXPECT_TRUE(programs[1].GetActivityList().empty());
    // Only the second programme is flagged current.
    EXPECT_EQ(user.GetCurrentTrainingProgram(), &programs[1]);

    // Two flagged current: the first in list order.
    programs.push_back(programs[1]);
    programs.erase(programs.begin());
    programs.push_back(programs[0]);
    EXPECT_EQ(user.GetCurrentTrainingProgram(), &programs[0]);

    WebTrainingProgram copy = programs[0];
    // A copied programme owns its activities: adding to the copy leaves the original empty.
    copy.GetActivities().push_back(WebActivity());
    EXPECT_TRUE(programs[0].GetActivities().empty());

    WebTrainingProgram p;
    // "training_picture" keeps only the numeric start of "7x". It comes before the missing
    // "activities", so it stays read after the throw.
    EXPECT_THROW(p.FromJson(Json(R"({"id":1,"user":2,"facility":3,"name":"","fast_mode":0,"description":"",)"
                                 R"("update_1rm_values":0,"training_category":0,"training_picture":"7x",)"
                                 R"("active":1,"current":1})")),
                 WebRecordError);  // "activities" is required here
    EXPECT_EQ(p.GetTrainingPicture(), "7");
    // An empty array empties the programmes.
    EXPECT_EQ(WebTrainingProgram::ParseList(Json("[]"), programs), 0u);
    EXPECT_TRUE(programs.empty());
}
