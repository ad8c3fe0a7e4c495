// The member import against the local test service: members become persons
// of "KYR Quorvex" with links, heights follow the service, and an import that
// fails or cannot store a member is tried again.
#include "LinkFixture.h"

using platform::FormatStr;
using platform::LoadStr;

namespace {

std::string Today() { return DateTimeHelper::GetInstance().FormatIsoDate(platform::Now()); }
std::string Yesterday() { return DateTimeHelper::GetInstance().FormatIsoDate(platform::Now() - 1.0); }

// The first text shown that begins with `prefix`, or none.
std::string Shown(const RecordingMessageBox& messages, const std::string& prefix) {
    for (const std::string& text : messages.texts)
        if (text.starts_with(prefix)) return text;
    return {};
}

}  // namespace

TEST_F(LinkTest, AFreshDatabaseImportsEveryMemberOnceIntoKyrQuorvex) {
    EXPECT_EQ(link.GetLastImportTimeText(), "00:00:00");
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    // The time of the import, whatever the hour (at midnight it reads "00:00:00").
    EXPECT_GT(link.GetLastImportTime(), 0.0);
    EXPECT_EQ(link.GetLastImportTimeText(), platform::FormatDateTime("hh:nn:ss", link.GetLastImportTime()));
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, Today());
    // The equipment allows every facility: no filter, no date on the first import.
    EXPECT_EQ(Count("GET mach-api/v1/users/"), 1u);

    CKyrGroup* group = manager->FirstGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Name, "KYR Quorvex");
    EXPECT_EQ(group->ContactFirstName, "[KYRQV]");
    EXPECT_EQ(group->ContactLastName, "[KYRQV]");
    EXPECT_EQ(manager->NextGroup(), nullptr);
    struct Expected {
        int member;
        const char* last;
        const char* first;
        const char* sex;
        int height;
    } expected[] = {{1, "Müller", "Jürgen", "F", 180}, {2, "Åberg", "Zoë", "M", 180}, {3, "Lima", "Ana", "F", 180},
                    {4, "Ode", "Ben", "M", 180},       {5, "Kaya", "Cem", "F", 172}};
    for (const auto& e : expected) {
        CKyrPerson* person = PersonOfMember(e.member);
        ASSERT_NE(person, nullptr) << e.member;
        EXPECT_EQ(person->LastName, e.last);
        EXPECT_EQ(person->FirstName, e.first);
        EXPECT_EQ(person->Sex, e.sex);
        EXPECT_EQ(person->Height, e.height);  // millimetres on the service, whole centimetres here
        EXPECT_EQ(person->Weight, 72000);
        EXPECT_EQ(person->Group, group);
        EXPECT_EQ(platform::DateToStr(person->DateOfBirth), "17.05.1990");
    }
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(Peer().Count("KyrQuorvexLinks"), 5);

    ASSERT_NO_FATAL_FAILURE(Import());  // a second import adds nothing
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(Peer().Count("Groups"), 1);
    EXPECT_EQ(Count("GET mach-api/v1/users/?date_joined__gt=" + Yesterday()), 1u);
    EXPECT_TRUE(Serve(web, [&] {
        return Count("GET mach-api/v1/users/?physical_attributes__updated__gt=" + Yesterday()) == 1;
    }));
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// A height of 0 on the service means no height: it never replaces one stored.
TEST_F(LinkTest, AHeightChangeOnTheServiceUpdatesThatPersonOnly) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    Control("/control/member?id=5&height=1859");
    Control("/control/member?id=4&height=0");
    ASSERT_NO_FATAL_FAILURE(Import());
    ASSERT_TRUE(Serve(web, [&] { return ImportedPerson(5).Height == 185; }));
    Idle();
    EXPECT_EQ(ImportedPerson(4).Height, 180);
    EXPECT_EQ(ImportedPerson(1).Height, 180);
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(ImportedPerson(5).ID)), "185");
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(ImportedPerson(4).ID)), "180");
    EXPECT_EQ(Peer().Count("Persons"), 5);
}

// Another program deletes the newest member's person; it does not know the link
// table, so the member's link stays under the freed ID. The person added next
// is not that member: the member's new height reaches no one, and the person
// has no link to send results along.
TEST_F(LinkTest, ALinkAnotherProgramLeftBehindReachesNoNewPerson) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    const std::string freed = std::to_string(ImportedPerson(5).ID);
    ASSERT_EQ(Peer().Query("SELECT MAX(ID) FROM Persons"), freed);
    ASSERT_TRUE(Peer().Exec("DELETE FROM Persons WHERE ID = " + freed));
    DatabaseEvents::GetInstance().Poll();
    CKyrPerson walkIn(manager->FirstGroup());
    walkIn.SetLastName("Neu");
    walkIn.SetHeight(170);
    CKyrPerson* added = manager->AddPerson(walkIn);
    ASSERT_NE(added, nullptr);
    const std::string addedId = std::to_string(added->ID);
    EXPECT_NE(addedId, freed);
    CKyrQuorvexLink linked;
    EXPECT_FALSE(manager->FindQuorvexLinkByLocalId(added->ID, linked));

    Control("/control/member?id=4&height=1901");
    Control("/control/member?id=5&height=1859");
    ASSERT_NO_FATAL_FAILURE(Import());
    // Both members come in one page: once member 4 has its height, member 5 was read too.
    ASSERT_TRUE(Serve(web, [&] { return ImportedPerson(4).Height == 190; }));
    EXPECT_EQ(manager->FindPerson(added->ID)->Height, 170);
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID = " + addedId), "170");
    EXPECT_EQ(PersonOfMember(5), nullptr);
    EXPECT_EQ(Peer().Query("SELECT LocalID FROM KyrQuorvexLinks WHERE QuorvexID = 5"), freed);
}

// An unreadable member list ends the import: the check date stays, and the
// next interval starts another import.
TEST_F(LinkTest, AFailedImportIsTriedAgainAtTheNextInterval) {
    Control("/control/users?garbled=1");
    platform::TDateTime now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T08:00:00");
    link.SetUtcClock([&] { return now; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("mach-api/v1/users/"), std::string::npos);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "");
    EXPECT_EQ(Peer().Count("Persons"), 0);

    const platform::TDateTime started = link.GetLastImportTime();
    now += 180.0 / 86400;
    link.OnTriggerTimer();
    EXPECT_FALSE(link.IsImporting());  // 180 s are not enough
    now += 1.5 / 86400;
    link.OnTriggerTimer();
    EXPECT_TRUE(link.IsImporting());
    EXPECT_NEAR(link.GetLastImportTime(), started + 181.5 / 86400, 0.001 / 86400);
    ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting(); }));
    EXPECT_EQ(Count("GET mach-api/v1/users/"), 2u);
}

// A station off for some days asks for the heights changed since its check
// date. When that list fails, the check date stays, and the next interval
// asks from it again: the change made while the station was off arrives.
TEST_F(LinkTest, AFailedListOfChangedHeightsKeepsTheCheckDateForTheNextInterval) {
    platform::TDateTime now = DateTimeHelper::GetInstance().LocalToUtc(platform::EncodeDateTime(2027, 3, 1, 10, 0, 0));
    link.SetUtcClock([&] { return now; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    ASSERT_EQ(settings->QuorvexJoinedCheckDate, "2027-03-01");
    Control("/control/member?id=5&height=1859&updated=2027-03-02T09:00:00.000Z");
    const std::string changedSince = "GET mach-api/v1/users/?physical_attributes__updated__gt=2027-02-28";

    now += 4.0;
    Fault("GET", "/mach-api/v1/users/", "status=503", 1, "physical_attributes__updated__gt");
    link.OnTriggerTimer();
    ASSERT_TRUE(link.IsImporting());
    ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting(); }));
    EXPECT_EQ(Count(changedSince), 1u);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "2027-03-01");
    EXPECT_EQ(ImportedPerson(5).Height, 172);

    now += 181.5 / 86400;
    link.OnTriggerTimer();
    ASSERT_TRUE(link.IsImporting());
    ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting(); }));
    EXPECT_EQ(Count(changedSince), 2u);
    EXPECT_EQ(ImportedPerson(5).Height, 185);
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(ImportedPerson(5).ID)), "185");
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "2027-03-05");
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}

// A changed height that cannot be stored keeps the check date as well: the
// next import asks for it again.
TEST_F(LinkTest, AChangedHeightThatCannotBeStoredIsImportedByTheNextImport) {
    platform::TDateTime now = DateTimeHelper::GetInstance().LocalToUtc(platform::EncodeDateTime(2027, 3, 1, 10, 0, 0));
    link.SetUtcClock([&] { return now; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    Control("/control/member?id=5&height=1859&updated=2027-03-02T09:00:00.000Z");
    ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse BEFORE UPDATE ON Persons WHEN NEW.Height = 185 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    now += 4.0;
    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(ImportedPerson(5).Height, 172);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "2027-03-01");

    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse"));
    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(ImportedPerson(5).Height, 185);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "2027-03-05");
}

// A member whose link cannot be stored is not left behind: the check date
// stays, so the next import asks for it again, and no person is doubled.
TEST_F(LinkTest, AMemberThatCannotBeStoredIsImportedByTheNextImport) {
    ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse AFTER INSERT ON KyrQuorvexLinks WHEN NEW.QuorvexID = 4 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    EXPECT_FALSE(messages.recorder->texts.empty());
    EXPECT_EQ(PersonOfMember(4), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 4);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "");

    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse"));
    ASSERT_NO_FATAL_FAILURE(Import());
    ASSERT_NE(PersonOfMember(4), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, Today());
}

// An existing group marked in both contact names takes the members; one that
// only bears the name does not.
TEST_F(LinkTest, MembersGoIntoTheGroupMarkedAsImportGroup) {
    CKyrGroup named;
    named.SetName("KYR Quorvex");
    ASSERT_NE(manager->AddGroup(named), nullptr);
    CKyrGroup marked;
    marked.SetName("Studio");
    marked.SetContactFirstName("[KYRQV]");
    marked.SetContactLastName("[KYRQV]");
    CKyrGroup* target = manager->AddGroup(marked);
    ASSERT_NE(target, nullptr);
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    EXPECT_EQ(ImportedPerson(1).Group, target);
    EXPECT_EQ(Peer().Count("Groups"), 2);
}

// Without this station's equipment there is no facility to import for: the
// import command says so and nothing is asked.
TEST_F(LinkTest, AnImportWithoutEquipmentIsRefusedWithItsMessage) {
    link.ImportMembers();
    EXPECT_EQ(messages.recorder->texts, std::vector<std::string>{platform::LoadStr(9560)});
    EXPECT_FALSE(link.IsImporting());
    link.OnTriggerTimer();  // nor does the timer start one
    EXPECT_FALSE(link.IsImporting());
}

// Another program deletes the import group between two polls: the members of
// the first page are refused with one message (the group is held, not freed,
// while the page is stored), the next pages make the group anew, and the next
// import brings the first page's members, since the check date stayed.
TEST_F(LinkTest, AnImportGroupAnotherProgramDeletedIsMadeAnew) {
    CKyrGroup marked;
    marked.SetName("KYR Quorvex");
    marked.SetContactFirstName("[KYRQV]");
    marked.SetContactLastName("[KYRQV]");
    ASSERT_NE(manager->AddGroup(marked), nullptr);
    ASSERT_TRUE(Peer().Exec("DELETE FROM Groups"));
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{platform::FormatStr(platform::LoadStr(9209), {"KYR Quorvex"})});
    EXPECT_EQ(PersonOfMember(1), nullptr);
    EXPECT_EQ(PersonOfMember(2), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 3);
    EXPECT_EQ(Peer().Count("Groups"), 1);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "");

    DatabaseEvents::GetInstance().Poll();
    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(Peer().Count("Groups"), 1);
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(Peer().Count("KyrQuorvexLinks"), 5);
    ASSERT_NE(PersonOfMember(1), nullptr);
    EXPECT_EQ(ImportedPerson(1).Group, manager->FirstGroup());
    EXPECT_EQ(manager->Groups().size(), 1u);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, Today());
}

// An equipment reply that cannot be read (HTML, then empty) does not end the
// link for the session: the equipment is asked for again at the next import
// interval, and once it is read the import runs.
TEST_F(LinkTest, AnUnreadableEquipmentReplyIsAskedForAgainAtTheNextInterval) {
    Fault("GET", "/mach-api/equipments/", "html", 1);
    // Minutes before midnight: the check date is the link's day when it imports.
    platform::TDateTime now = DateTimeHelper::GetInstance().LocalToUtc(platform::EncodeDateTime(2027, 1, 31, 23, 57, 0));
    link.SetUtcClock([&] { return now; });
    ASSERT_TRUE(link.ConnectWebLink());
    ASSERT_TRUE(Serve(web, [&] { return messages.recorder->texts.size() == 1; }));
    EXPECT_EQ(web.GetEquipment(), nullptr);
    EXPECT_FALSE(link.HasCurrentEquipment());

    Fault("GET", "/mach-api/equipments/", "empty", 1);
    now += 180.0 / 86400;
    link.OnTriggerTimer();  // 180 s are not enough
    Idle();
    EXPECT_EQ(Count("GET mach-api/equipments/?aslogged=1"), 1u);
    now += 1.5 / 86400;
    link.OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return messages.recorder->texts.size() == 2; }));
    for (const std::string& text : messages.recorder->texts)
        EXPECT_TRUE(text.starts_with(FormatStr(LoadStr(9524), {"mach-api/equipments/", ""}))) << text;

    now += 181.5 / 86400;
    link.OnTriggerTimer();
    ASSERT_TRUE(Serve(web, [&] { return settings->QuorvexJoinedCheckDate == "2027-02-01"; }));
    EXPECT_TRUE(link.HasCurrentEquipment());
    EXPECT_EQ(Count("GET mach-api/equipments/?aslogged=1"), 3u);
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(messages.recorder->texts.size(), 2u);
}

// An equipment reply cut short fails like an unreachable service: the probe
// finds the service again and the equipment is asked for at once.
TEST_F(LinkTest, AnEquipmentReplyCutShortIsAskedForAgainWhenTheProbeFindsTheService) {
    Fault("GET", "/mach-api/equipments/", "cut", 1);
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    EXPECT_TRUE(link.HasCurrentEquipment());
    EXPECT_EQ(Count("GET mach-api/equipments/?aslogged=1"), 2u);
    EXPECT_EQ(Count("GET mach-api/version/"), 1u);
    EXPECT_EQ(Peer().Count("Persons"), 5);
}

// A message that a reply brings does not stop the link until someone clicks
// OK: while it is still open (at an unattended counter, for hours) the next
// import runs at its interval. The messages of a member list whose next page
// points back, of a write the service refuses as invalid and of an equipment
// reply that cannot be read.
TEST_F(LinkTest, AnOpenMessageOfTheLinkDoesNotStopTheNextImport) {
    platform::TDateTime now = platform::EncodeDateTime(2027, 3, 1, 10, 0, 0);
    link.SetUtcClock([&] { return now; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    const auto importsAsked = [&] { return CountStartingWith("GET mach-api/v1/users/?date_joined__gt="); };
    bool imported = false;
    const auto nextImport = [&] {
        const std::size_t asked = importsAsked();
        now += 181.5 / 86400;
        link.OnTriggerTimer();
        imported = Serve(web, [&] { return importsAsked() > asked && !link.IsImporting(); });
    };
    WebActivity refused;
    refused.FromJson(JSONNode::Parse(R"({"id":44,"activity":501,"visit":9001,"status":"F"})"));
    const struct {
        const char* what;
        std::function<void()> provoke;
        std::string prefix;
    } cases[] = {
        {"a page already read",
         [&] { web.Enqueue({GET_NEW_USERS, "GET", "mach-api/v1/users/?tag=loop", ""}); },
         FormatStr(LoadStr(9531), {"https://localhost:" + std::to_string(service.Port("good")) +
                                       "/mach-api/v1/users/?tag=loop"})},
        {"a write refused as invalid",
         [&] {
             Fault("PUT", "/mach-api/visits_activities/44/", "status=400");
             web.UpdateVisitActivity(refused);
         },
         FormatStr(LoadStr(9530).substr(0, LoadStr(9530).rfind("%s")), {LoadStr(9599)})},
        {"an unreadable equipment reply",
         [&] {
             Fault("GET", "/mach-api/equipments/", "html", 1);
             web.RequestEquipment();
         },
         FormatStr(LoadStr(9524), {"mach-api/equipments/", ""})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imported = false;
        // A box that waits for its OK runs the next tick inside it, as its own
        // event loop would; one that does not wait leaves it to the caller.
        messages.recorder->onShow = nextImport;
        c.provoke();
        ASSERT_TRUE(Serve(web, [&] { return !Shown(*messages.recorder, c.prefix).empty(); }));
        if (messages.recorder->onShow) {
            messages.recorder->onShow = nullptr;
            nextImport();
        }
        EXPECT_TRUE(imported) << "no import while the message was open";
        EXPECT_TRUE(messages.recorder->IsOpen(Shown(*messages.recorder, c.prefix)));
    }
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, DateTimeHelper::GetInstance().FormatIsoDate(now));
}

// A check date edited by hand into something that is no date, or emptied,
// while persons are linked: all members are asked for, and every change of
// body data too, so the height changed meanwhile arrives. While the list of
// changes fails the check date stays as it is, and a date that is no date is
// named once, not at each import.
class UnreadableCheckDateTest : public LinkTest, public testing::WithParamInterface<const char*> {};

TEST_P(UnreadableCheckDateTest, TheChangedHeightArrivesAndTheDateIsNamedOnce) {
    platform::TDateTime now = DateTimeHelper::GetInstance().LocalToUtc(platform::EncodeDateTime(2027, 3, 1, 10, 0, 0));
    link.SetUtcClock([&] { return now; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    ASSERT_EQ(ImportedPerson(1).Height, 180);
    const std::string checked = GetParam();
    settings->QuorvexJoinedCheckDate = checked;
    Control("/control/member?id=1&height=1815&updated=2027-03-02T09:00:00.000Z");
    const std::string everyChange = "GET mach-api/v1/users/?physical_attributes__updated__gt=1970-01-01";

    now += 4.0;
    Fault("GET", "/mach-api/v1/users/", "status=503", 1, "physical_attributes__updated__gt");
    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(Count(everyChange), 1u);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, checked);
    EXPECT_EQ(ImportedPerson(1).Height, 180);

    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(Count(everyChange), 2u);
    EXPECT_EQ(ImportedPerson(1).Height, 181);
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(ImportedPerson(1).ID)), "181");
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "2027-03-05");
    EXPECT_EQ(Count("GET mach-api/v1/users/"), 3u);  // the first import and both of these, without a date
    EXPECT_EQ(Peer().Count("Persons"), 5);

    const std::vector<std::string> named =
        checked[0] ? std::vector<std::string>{FormatStr(LoadStr(9515), {checked})} : std::vector<std::string>{};
    EXPECT_EQ(messages.recorder->texts, named);
}

INSTANTIATE_TEST_SUITE_P(CheckDates, UnreadableCheckDateTest, testing::Values("garbage", "09.12.2026", ""));

// A link disconnected in the middle of an import (its database file gives
// way to another) is no longer importing, and connects and imports again.
TEST_F(LinkTest, ALinkDisconnectedDuringAnImportConnectsAndImportsAgain) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    Control("/control/member?id=5&height=1859");
    link.ImportMembers();
    ASSERT_TRUE(link.IsImporting());
    link.Disconnect();
    EXPECT_FALSE(web.IsConnected());
    EXPECT_FALSE(link.IsImporting());

    const std::size_t asked = Count("GET mach-api/equipments/?aslogged=1");
    ASSERT_TRUE(link.ConnectWebLink()) << web.GetConnectError();
    EXPECT_TRUE(web.IsConnected());
    ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting() && ImportedPerson(5).Height == 185; }))
        << testing::PrintToString(Wire());
    EXPECT_EQ(Count("GET mach-api/equipments/?aslogged=1"), asked + 1);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}
