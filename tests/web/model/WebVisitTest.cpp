// Visits and their activities: readers, the two writers, copies.
#include "WebModelTestSupport.h"
#include "web/model/WebActivity.h"
#include "web/model/WebVisit.h"

#include <gtest/gtest.h>

// A new activity with only activity and visit set writes its keys in a fixed order. Unset times
// are left out entirely, training_activity, settings and results come out as null, and texts come
// out as empty strings.
TEST(WebActivity, NewActivityIsWrittenExactly) {
    WebActivity activity;
    activity.SetActivity(7);
    activity.SetVisit(9);
    EXPECT_EQ(activity.ToJson().Write(),
              R"({"activity":7,"activity_name":"","visit":9,"training_activity":null,)"
              R"("status":"","settings":null,"comments":"","supervisor_comments":"",)"
              R"("user_comments":"","results":null})");
}

TEST(WebActivity, FilledActivityIsWrittenWithUtcTimesAndEscapedTexts) {
    WebActivity activity;
    activity.SetActivity(31);
    activity.SetActivityName("K\xC3\xB6rperanalyse");
    activity.SetVisit(501);
    activity.SetStatus("F");
    // Times are written in UTC with three millisecond digits. At the offsets these tests expect,
    // 10:05:00.250 local in June becomes 08:05:00.250Z (+2), and 09:00 local in January becomes
    // 08:00Z (+1).
    activity.SetStartTime(At(2021, 6, 7, 10, 5, 0, 250));  // local summer time
    activity.SetEndTime(At(2021, 1, 15, 9, 0));            // local winter time
    activity.SetComments("\xC5\x81ukasz: 1/2 \"gut\"\n");
    // On a new activity, added results form an object in the order they were added, each value
    // keeping its JSON type.
    activity.AddResult(JSONNode::Number("weight", 82.5));
    activity.AddResult(JSONNode::String("model", "VM-810"));
    EXPECT_EQ(activity.ToJson().Write(),
              R"({"activity":31,"activity_name":"K\u00F6rperanalyse","visit":501,)"
              R"("training_activity":null,"start_time":"2021-06-07T08:05:00.250Z",)"
              R"("end_time":"2021-01-15T08:00:00.000Z","status":"F","settings":null,)"
              R"("comments":"\u0141ukasz: 1\/2 \"gut\"\n","supervisor_comments":"",)"
              R"("user_comments":"","results":{"weight":82.5,"model":"VM-810"}})");
}

TEST(WebActivity, ReadsInLocalTimeAndWritesBackWhatItRead) {
    WebActivity activity;
    // The id is written back only because it was read here; the new activity above writes no id
    // key.
    activity.FromJson(Json(R"({"id":5,"activity":31,"visit":501,"supervised_by":null,)"
                           R"("start_time":"2021-06-07T08:00:00Z","end_time":"2021-01-15T08:00:00Z",)"
                           R"("training_activity":null,"settings":{"a":1.50},"results":"{}"})"));
    // Reading converts UTC to local time: 08:00Z in June gives 10:00, and 08:00Z in January gives
    // 09:00. Writing turns them back into the same instants.
    EXPECT_EQ(Show(activity.GetStartTime()), Show(At(2021, 6, 7, 10)));
    EXPECT_EQ(Show(activity.GetEndTime()), Show(At(2021, 1, 15, 9)));
    EXPECT_EQ(activity.GetTrainingActivity(), 0);  // null reads 0, not -1
    // A JSON null supervisor is kept as the text "null" and written back as a JSON null, not as a
    // string.
    EXPECT_EQ(activity.GetSupervisedBy(), "null");
    EXPECT_TRUE(activity.GetResults().IsObject());
    // The read training_activity of 0 is written as 0, not null. Settings keep their number text
    // 1.50 as read. Results write null even though GetResults reads an object, because reading the
    // string "{}" does not make results writable until something is added.
    EXPECT_EQ(activity.ToJson().Write(),
              R"({"id":5,"activity":31,"activity_name":"","visit":501,"training_activity":0,)"
              R"("start_time":"2021-06-07T08:00:00.000Z","end_time":"2021-01-15T08:00:00.000Z",)"
              R"("status":"","supervised_by":null,"settings":{"a":1.50},"comments":"",)"
              R"("supervisor_comments":"","user_comments":"","results":null})");
}

TEST(WebActivity, NullTimesAndEmptySupervisorAreLeftOut) {
    WebActivity activity;
    // A JSON null and the string "null" both read as no time (0.0). An empty supervised_by is
    // treated the same way, so all three keys are then left out of the output.
    activity.FromJson(Json(R"({"start_time":null,"end_time":"null","supervised_by":""})"));
    EXPECT_EQ(activity.GetStartTime(), 0.0);
    const std::string written = activity.ToJson().Write();
    EXPECT_EQ(written.find("start_time"), std::string::npos);
    EXPECT_EQ(written.find("end_time"), std::string::npos);
    EXPECT_EQ(written.find("supervised_by"), std::string::npos);

    // "NULL" is no null: it goes to the date parse and fails there.
    EXPECT_THROW(activity.FromJson(Json(R"({"start_time":"NULL"})")), EConvertError);
}

// Each case pairs a results value as read with what results writes after one member "x":1 is
// added.
TEST(WebActivity, ResultsThatAreNoContainerTakeNoAdditions) {
    const struct {
        const char* results;
        const char* written;
    } cases[] = {
        {R"("{}")", R"({"x":1})"},
        {"{}", R"({"x":1})"},
        {"[]", R"([1])"},
        {R"("abc")", "null"},
        {"null", "null"},
        {"5", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.results);
        WebActivity activity;
        activity.FromJson(Json(std::string(R"({"results":)") + c.results + "}"));
        // Straight after reading, results write null for every case in the table.
        EXPECT_EQ(activity.ToJson().Find("results")->Write(), "null");
        // The string "{}" and the object {} both become an object that takes the member. An array
        // takes the value without its name, giving [1]. Other strings, null and numbers stay null.
        activity.AddResult(JSONNode::Number("x", 1));
        EXPECT_EQ(activity.ToJson().Find("results")->Write(), c.written);
    }
}

TEST(WebActivity, CopiesKeepTheirOwnResults) {
    WebActivity activity;
    // The copy is taken before any result is added, so it keeps the empty object of a new
    // activity.
    const WebActivity before = activity;
    JSONNode value = JSONNode::Object("first");
    activity.AddResult(value);
    value.PushBack(JSONNode::Number("late", 1));  // the caller's value stays its own
    activity.AddResult(JSONNode::Number("second", 2));
    // GetResults of a new activity is an empty object. The first addition keeps the value as it
    // was at the call, an empty object named "first".
    EXPECT_EQ(activity.GetResults().Write(), R"({"first":{},"second":2})");
    EXPECT_EQ(before.GetResults().Write(), "{}");

    // Reading an object without any of the keys changes nothing.
    WebActivity fresh;
    fresh.FromJson(Json(R"({"other":1})"));
    // Equality compares the whole activity with a default one, so every field must still hold its
    // default.
    EXPECT_EQ(fresh, WebActivity());
}

TEST(WebVisit, NewVisitIsWrittenExactly) {
    // User, visit_type and facility default to -1. Id, training_program, login, logout and
    // activities are absent from the output until set.
    EXPECT_EQ(WebVisit().ToJson().Write(), R"({"user":-1,"visit_type":-1,"facility":-1,"comments":""})");
}

TEST(WebVisit, VisitToStartAndToEndAreWrittenInUtc) {
    WebVisit visit;
    visit.SetUser(4711);
    visit.SetVisitType(1);
    visit.SetFacility(3);
    visit.SetTrainingProgram(-1);  // only 0 is left out
    // On this night the clocks go back. Login at 01:30 local is still +2 and gives 23:30Z on the
    // day before; logout at 03:30 local is +1 and gives 02:30Z.
    visit.SetLogin(At(2021, 10, 31, 1, 30));   // before the change back: +2
    visit.SetLogout(At(2021, 10, 31, 3, 30));  // after it: +1
    visit.SetComments("M\xC3\xBCller");
    EXPECT_EQ(visit.ToJson().Write(),
              R"({"user":4711,"visit_type":1,"facility":3,"training_program":-1,)"
              R"("login":"2021-10-30T23:30:00.000Z","logout":"2021-10-31T02:30:00.000Z",)"
              R"("comments":"M\u00FCller"})");
}

// 02:30 on 31 October 2021 comes twice. A visit read from the service, or
// given its times as instants, writes back the instant it was; only a local
// time set on its own (a stored one) goes out as the earlier instant.
TEST(WebVisit, TimesInTheRepeatedHourGoBackAsTheInstantsTheyWere) {
    WebVisit read;
    read.FromJson(Json(R"({"id":9005,"user":5,"visit_type":1,"facility":7,"comments":"",)"
                       R"("login":"2021-10-31T01:30:00.000Z","logout":"2021-10-31T01:45:00.000Z"})"));
    // The read login 01:30Z falls at +1 and so shows as the second 02:30 locally. The instant
    // itself is kept, and writing uses it unchanged.
    EXPECT_EQ(Show(read.GetLogin()), Show(At(2021, 10, 31, 2, 30)));  // local, second time round
    EXPECT_EQ(Show(read.GetLoginInstant()), Show(At(2021, 10, 31, 1, 30)));
    EXPECT_EQ(read.ToJson().Write(),
              R"({"id":9005,"user":5,"visit_type":1,"facility":7,"login":"2021-10-31T01:30:00.000Z",)"
              R"("logout":"2021-10-31T01:45:00.000Z","comments":""})");

    WebVisit clocked;
    clocked.SetLoginInstant(At(2021, 10, 31, 1, 30));
    clocked.SetLogoutInstant(At(2021, 10, 31, 0, 45));  // 02:45 the first time round
    // Both instants show as local 02:30 and 02:45. The logout instant 00:45Z lies at +2, so its
    // local time is later than the login's even though the instant is earlier.
    EXPECT_EQ(Show(clocked.GetLogin()), Show(At(2021, 10, 31, 2, 30)));
    EXPECT_EQ(Show(clocked.GetLogout()), Show(At(2021, 10, 31, 2, 45)));
    const std::string written = clocked.ToJson().Write();
    EXPECT_NE(written.find(R"("login":"2021-10-31T01:30:00.000Z","logout":"2021-10-31T00:45:00.000Z")"),
              std::string::npos) << written;

    // The copy starts with the read instants. Setting a local 02:30 on it resolves to +2, giving
    // 00:30Z, not the 01:30Z that was read.
    WebVisit stored = read;
    stored.SetLogin(At(2021, 10, 31, 2, 30));
    EXPECT_EQ(Show(stored.GetLoginInstant()), Show(At(2021, 10, 31, 0, 30)));
    EXPECT_NE(stored.ToJson().Write().find(R"("login":"2021-10-31T00:30:00.000Z")"), std::string::npos);
}

TEST(WebVisit, OnlyIdMinusOneAndProgrammeZeroAreLeftOut) {
    WebVisit visit;
    // The id 0 is written, since only -1 is left out. Null user reads as 0. The string "2" reads
    // as visit_type 2. A null training_program gives 0 and is left out. Times without milliseconds
    // are still accepted.
    visit.FromJson(Json(R"({"id":0,"user":null,"visit_type":"2","facility":3,"training_program":null,)"
                        R"("login":"2021-01-15T08:00:00Z","logout":"2021-01-15T09:30:00Z","comments":null})"));
    EXPECT_EQ(visit.GetUser(), 0);
    // A null comment becomes the text "null" and is then written as that string, not as a JSON
    // null.
    EXPECT_EQ(visit.GetComments(), "null");
    EXPECT_EQ(visit.ToJson().Write(),
              R"({"id":0,"user":0,"visit_type":2,"facility":3,"login":"2021-01-15T08:00:00.000Z",)"
              R"("logout":"2021-01-15T09:30:00.000Z","comments":"null"})");
}

TEST(WebVisit, ReadsAnOpenVisitWithItsActivities) {
    WebVisit visit;
    visit.FromJson(ParseFixture("visit_open.json"));
    EXPECT_EQ(visit.GetId(), 501);
    EXPECT_EQ(visit.GetUser(), 4711);
    EXPECT_EQ(visit.GetTrainingProgram(), 0);
    EXPECT_EQ(Show(visit.GetLogin()), Show(At(2021, 6, 7, 10)));
    EXPECT_EQ(visit.GetLogout(), 0.0);  // open
    EXPECT_EQ(visit.GetComments(), "Fr\xC3\xBChschicht");
    // The fixture yields two activities. The first is asserted to have status "S" and empty
    // results in the copy test below.
    ASSERT_EQ(visit.GetActivities().size(), 2u);
    EXPECT_EQ(visit.GetActivities()[0].GetId(), 901);
    EXPECT_EQ(Show(visit.GetActivities()[0].GetStartTime()), Show(At(2021, 6, 7, 10, 5)));
    // Activity settings keep their number text 12.50 as read.
    EXPECT_EQ(visit.GetActivities()[1].GetSettings().Write(), R"({"speed":12.50})");

    // Written back: id kept, no training programme, no logout, no activities.
    EXPECT_EQ(visit.ToJson().Write(),
              R"({"id":501,"user":4711,"visit_type":1,"facility":3,)"
              R"("login":"2021-06-07T08:00:00.000Z","comments":"Fr\u00FChschicht"})");

    // The same reply twice gives the same activities, not twice as many.
    visit.FromJson(ParseFixture("visit_open.json"));
    // Reading again replaces the activity list instead of adding to it.
    EXPECT_EQ(visit.GetActivities().size(), 2u);
}

TEST(WebVisit, ActivitiesFollowTheListRules) {
    // This head has a null logout, which is allowed, and no activities key.
    const std::string head = R"({"id":1,"user":2,"visit_type":1,"facility":3,"login":"2021-06-07T08:00:00Z","logout":null,"comments":"")";
    WebVisit visit;
    visit.FromJson(ParseFixture("visit_open.json"));
    visit.FromJson(Json(head + "}"));  // absent: the list stays
    EXPECT_EQ(visit.GetActivities().size(), 2u);
    // An activities value that is not an array, such as this string, empties the list just as an
    // empty array does.
    visit.FromJson(Json(head + R"(,"activities":"none"})"));
    EXPECT_TRUE(visit.GetActivities().empty());
    visit.FromJson(ParseFixture("visit_open.json"));
    visit.FromJson(Json(head + R"(,"activities":[]})"));
    EXPECT_TRUE(visit.GetActivities().empty());
}

TEST(WebVisit, RequiredKeysAndLoginMustBeThere) {
    const std::string full = R"({"id":1,"user":2,"visit_type":1,"facility":3,"login":"2021-06-07T08:00:00Z","logout":"2021-06-07T09:00:00Z","comments":"x"})";
    WebVisit visit;
    visit.FromJson(Json(full));
    // Logout 09:00Z in June reads as 11:00 local (+2).
    EXPECT_EQ(Show(visit.GetLogout()), Show(At(2021, 6, 7, 11)));

    WebVisit missing;
    try {
        // Facility is missing here, so reading throws WebRecordError with a message naming that
        // key.
        missing.FromJson(Json(R"({"id":7,"user":2,"visit_type":1,"login":"2021-06-07T08:00:00Z"})"));
        FAIL();
    } catch (const WebRecordError& e) {
        EXPECT_STREQ(e.what(), "In der Antwort des Webdienstes fehlt der Eintrag \"facility\".");
    }
    EXPECT_EQ(missing.GetId(), 7);  // read before the failure
    // Login stays 0, so the reader checks facility before it reads login, even though login
    // appears in the input.
    EXPECT_EQ(missing.GetLogin(), 0.0);

    // Login is required as a full date. Null, the empty string and a date cut off after the hour
    // all throw EConvertError.
    for (const char* login : {R"(null)", R"("")", R"("2021-06-07T10")"}) {
        SCOPED_TRACE(login);
        WebVisit v;
        EXPECT_THROW(v.FromJson(Json(std::string(R"({"id":1,"user":2,"visit_type":1,"facility":3,"login":)") +
                                     login + R"(,"logout":null,"comments":""})")),
                     EConvertError);
    }
    // Logout may be a JSON null, but the string "NULL" and the empty string go to the date parse
    // and throw.
    for (const char* logout : {R"("NULL")", R"("")"}) {
        SCOPED_TRACE(logout);
        WebVisit v;
        EXPECT_THROW(v.FromJson(Json(std::string(R"({"id":1,"user":2,"visit_type":1,"facility":3,"login":"2021-06-07T08:00:00Z","logout":)") +
                                     logout + R"(,"comments":""})")),
                     EConvertError);
    }
    WebVisit notObject;
    try {
        // A root that is not an object throws WebRecordError before any field is read.
        notObject.FromJson(Json("[1,2]"));
        FAIL();
    } catch (const WebRecordError& e) {
        EXPECT_STREQ(e.what(), "Die Antwort des Webdienstes ist kein JSON-Objekt.");
    }
}

TEST(WebVisit, CopiesAreEqualAndIndependent) {
    WebVisit visit;
    visit.FromJson(ParseFixture("visit_open.json"));
    WebVisit copy = visit;
    EXPECT_EQ(copy, visit);
    // GetActivities gives write access. The copy's activities are separate objects, so changing
    // them leaves the original's status "S" and its empty results.
    copy.GetActivities()[0].SetStatus("F");
    copy.GetActivities()[0].AddResult(JSONNode::Number("x", 1));
    EXPECT_EQ(visit.GetActivities()[0].GetStatus(), "S");
    EXPECT_EQ(visit.GetActivities()[0].GetResults().Write(), "{}");

    // GetActivitiesCopy hands out a separate list, so edits to it never reach the visit.
    std::vector<WebActivity> list = visit.GetActivitiesCopy();
    list[1].SetComments("changed");
    EXPECT_EQ(visit.GetActivities()[1].GetComments(), "");
}
