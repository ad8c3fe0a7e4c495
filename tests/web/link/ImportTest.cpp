// The member import against the local test service: members become persons
// of "KYR Quorvex" with links, heights follow the service, and an import that
// fails or cannot store a member is tried again.
#include "LinkFixture.h"

using platform::FormatStr;
using platform::LoadStr;

namespace {

std::string Today() { return DateTimeHelper::GetInstance().FormatIsoDate(platform::Now()); }
std::string Yesterday() { return DateTimeHelper::GetInstance().FormatIsoDate(platform::Now() - 1.0); }

}  // namespace

TEST_F(LinkTest, AFreshDatabaseImportsEveryMemberOnceIntoKyrQuorvex) {
    EXPECT_EQ(link.GetLastImportTimeText(), "00:00:00");
    ConnectAndImport();
    EXPECT_NE(link.GetLastImportTimeText(), "00:00:00");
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

    Import();  // a second import adds nothing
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
    ConnectAndImport();
    Control("/control/member?id=5&height=1859");
    Control("/control/member?id=4&height=0");
    Import();
    ASSERT_TRUE(Serve(web, [&] { return PersonOfMember(5)->Height == 185; }));
    Idle();
    EXPECT_EQ(PersonOfMember(4)->Height, 180);
    EXPECT_EQ(PersonOfMember(1)->Height, 180);
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(PersonOfMember(5)->ID)), "185");
    EXPECT_EQ(Peer().Query("SELECT Height FROM Persons WHERE ID=" + std::to_string(PersonOfMember(4)->ID)), "180");
    EXPECT_EQ(Peer().Count("Persons"), 5);
}

// An unreadable member list ends the import: the check date stays, and the
// next interval starts another import.
TEST_F(LinkTest, AFailedImportIsTriedAgainAtTheNextInterval) {
    Control("/control/users?garbled=1");
    ConnectAndImport();
    ASSERT_EQ(messages.recorder->texts.size(), 1u);
    EXPECT_NE(messages.recorder->texts[0].find("mach-api/v1/users/"), std::string::npos);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "");
    EXPECT_EQ(Peer().Count("Persons"), 0);

    const platform::TDateTime started = link.GetLastImportTime();
    link.SetClock([&] { return started + 180.0 / 86400; });
    link.OnTriggerTimer();
    EXPECT_FALSE(link.IsImporting());  // 180 s are not enough
    link.SetClock([&] { return started + 181.5 / 86400; });
    link.OnTriggerTimer();
    EXPECT_TRUE(link.IsImporting());
    EXPECT_DOUBLE_EQ(link.GetLastImportTime(), started + 181.5 / 86400);
    ASSERT_TRUE(Serve(web, [&] { return !link.IsImporting(); }));
    EXPECT_EQ(Count("GET mach-api/v1/users/"), 2u);
}

// A member whose link cannot be stored is not left behind: the check date
// stays, so the next import asks for it again, and no person is doubled.
TEST_F(LinkTest, AMemberThatCannotBeStoredIsImportedByTheNextImport) {
    ASSERT_TRUE(Peer().Exec("CREATE TRIGGER refuse AFTER INSERT ON KyrQuorvexLinks WHEN NEW.QuorvexID = 4 "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ConnectAndImport();
    EXPECT_FALSE(messages.recorder->texts.empty());
    EXPECT_EQ(PersonOfMember(4), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 4);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "");

    ASSERT_TRUE(Peer().Exec("DROP TRIGGER refuse"));
    Import();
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
    ConnectAndImport();
    EXPECT_EQ(PersonOfMember(1)->Group, target);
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
    ConnectAndImport();
    EXPECT_EQ(messages.recorder->texts,
              std::vector<std::string>{platform::FormatStr(platform::LoadStr(9209), {"KYR Quorvex"})});
    EXPECT_EQ(PersonOfMember(1), nullptr);
    EXPECT_EQ(PersonOfMember(2), nullptr);
    EXPECT_EQ(Peer().Count("Persons"), 3);
    EXPECT_EQ(Peer().Count("Groups"), 1);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, "");

    DatabaseEvents::GetInstance().Poll();
    Import();
    EXPECT_EQ(Peer().Count("Groups"), 1);
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(Peer().Count("KyrQuorvexLinks"), 5);
    ASSERT_NE(PersonOfMember(1), nullptr);
    EXPECT_EQ(PersonOfMember(1)->Group, manager->FirstGroup());
    EXPECT_EQ(manager->Groups().size(), 1u);
    EXPECT_EQ(settings->QuorvexJoinedCheckDate, Today());
}

// An equipment reply that cannot be read (HTML, then empty) does not end the
// link for the session: the equipment is asked for again at the next import
// interval, and once it is read the import runs.
TEST_F(LinkTest, AnUnreadableEquipmentReplyIsAskedForAgainAtTheNextInterval) {
    Fault("GET", "/mach-api/equipments/", "html", 1);
    // Minutes before midnight: the check date is the link's day when it imports.
    platform::TDateTime now = platform::EncodeDateTime(2027, 1, 31, 23, 57, 0);
    link.SetClock([&] { return now; });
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
    ConnectAndImport();
    EXPECT_TRUE(link.HasCurrentEquipment());
    EXPECT_EQ(Count("GET mach-api/equipments/?aslogged=1"), 2u);
    EXPECT_EQ(Count("GET mach-api/version/"), 1u);
    EXPECT_EQ(Peer().Count("Persons"), 5);
}
