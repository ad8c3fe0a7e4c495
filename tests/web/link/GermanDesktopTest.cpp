// The link on a German desktop: the program runs with the desktop's locale
// (QApplication sets it from the environment at start), whose decimal
// separator is ","; what the service sends and receives must not notice.
#include "LinkFixture.h"

#include <clocale>
#include <cstdlib>
#include <optional>

namespace {

const platform::TDateTime kMinute = 1.0 / (24 * 60);

// LC_ALL=de_DE.UTF-8 in the environment and the process locale taken from it
// with setlocale(LC_ALL, ""), as QApplication does; both undone at the end.
class GermanDesktop {
public:
    GermanDesktop() : locale_(std::setlocale(LC_ALL, nullptr)) {
        if (const char* value = std::getenv("LC_ALL")) environment_ = value;
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        german_ = std::setlocale(LC_ALL, "") != nullptr;
    }
    ~GermanDesktop() {
        if (environment_) setenv("LC_ALL", environment_->c_str(), 1);
        else unsetenv("LC_ALL");
        std::setlocale(LC_ALL, locale_.c_str());
    }
    bool IsGerman() const { return german_ && std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string locale_;
    std::optional<std::string> environment_;
    bool german_ = false;
};

}  // namespace

// GermanDesktop comes first, so the locale is set before the link exists.
class GermanDesktopTest : private GermanDesktop, public LinkTest {
protected:
    void SetUp() override { ASSERT_TRUE(IsGerman()) << "locale de_DE.UTF-8 missing: run scripts/setup.sh"; }
};

// Every member page holds decimals ("body_fat": 21.5); the import reads each
// page's list from the text the link writes of it.
TEST_F(GermanDesktopTest, TheImportBringsEveryMember) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
    EXPECT_EQ(Peer().Count("Persons"), 5);
    EXPECT_EQ(Peer().Count("KyrQuorvexLinks"), 5);
    ASSERT_NE(PersonOfMember(5), nullptr);
    EXPECT_EQ(ImportedPerson(5).Height, 172);
}

// Member 5's open activity carries settings with decimals from the service;
// the update that records the test sends them back as they came, and the
// service accepts it (no resend as a create).
TEST_F(GermanDesktopTest, AVisitUpdateSendsTheServicesDecimalsWithAPoint) {
    platform::TDateTime now = 0;
    CKyrCompleteVavovuTest test;
    WebLinkHost host;
    host.PerformTest = [&](WebVisit& visit, int personId) {
        test = CKyrCompleteVavovuTest(manager->FindPerson(personId));
        test.Created = now - 5 * kMinute;
        test.SetWeight(72.5);
        link.RecordTestInVisit(&visit, &test);
        link.CheckVisitEnd(&visit);
        return true;
    };
    link.SetHost(host);
    auto& h = DateTimeHelper::GetInstance();
    const platform::TDateTime utcNow = h.ParseIsoDateTime("2024-05-02T09:00:00");
    now = h.UtcToLocal(utcNow);
    web.SetUtcClock([utcNow] { return utcNow; });
    link.SetUtcClock([utcNow] { return utcNow; });
    ASSERT_NO_FATAL_FAILURE(ConnectAndImport());
    ASSERT_NE(PersonOfMember(5), nullptr) << testing::PrintToString(messages.recorder->texts);
    ASSERT_TRUE(link.MeasureInVisit(ImportedPerson(5).ID, 5));
    ASSERT_TRUE(Serve(web, [&] { return Count("PUT mach-api/visits/9005/") == 1; }))
        << testing::PrintToString(messages.recorder->texts);

    const nlohmann::json activity = BodyOf("PUT mach-api/visits_activities/8051/");
    ASSERT_FALSE(activity.is_null()) << "the update is not JSON";
    EXPECT_EQ(activity["settings"], nlohmann::json::parse(R"({"target_kg": 72.5, "zones": [1.5, 82.35]})"));
    EXPECT_EQ(activity["results"]["weight_in_test"], 72.5);
    Idle();
    EXPECT_EQ(Count("PUT mach-api/visits_activities/8051/"), 1u);
    EXPECT_EQ(Count("POST mach-api/visits_activities/"), 0u);
    EXPECT_TRUE(messages.recorder->texts.empty()) << testing::PrintToString(messages.recorder->texts);
}
