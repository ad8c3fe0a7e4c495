// The main controller's commands on a real database: the menu states, the
// comparison, the histories and the measurement through their hooks, and
// switching to another database file.
#include "AppTestSupport.h"
#include "analysis/CComparisonCtrl.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "browser/BrowserMenuStates.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "support/RecordingMessageBox.h"
#include "support/RegisterRecords.h"

#include <gtest/gtest.h>

namespace {

class CommandsView : public MainView {
public:
    void SetExportEnabled(bool) override {}
    void SetPrintEnabled(bool) override {}
    void InvalidateStatusBar() override {}
    void ShowWebImportButton() override {}
    void ShowClientForm(QWidget*) override {}
    void RunSettingsDialog(CaKyrDatabase*) override {}
    void SetMenuStates(const CKyrMenuStates& s) override { states = s; }
    std::optional<std::string> ChooseDatabaseFile(const std::string& folder) override {
        chooserFolder = folder;
        return chosenFile;
    }
    CKyrMenuStates states;
    std::optional<std::string> chosenFile;
    std::string chooserFolder;
};

// A dialog that "saves" a test for the person, as the measurement dialog does.
class FakeTestDialogs : public CKyrTestDialogs {
public:
    CKyrCompleteVavovuTest* PerformTest(CKyrBDataManager& data, CKyrPerson& person) override {
        ++measurements;
        heightSeen = person.Height;
        return save ? Store(data, person, "Gemessen") : nullptr;
    }
    CKyrCompleteVavovuTest* AddTestManually(CKyrBDataManager& data, CKyrPerson& person) override {
        ++manual;
        return save ? Store(data, person, "Von Hand") : nullptr;
    }
    static CKyrCompleteVavovuTest* Store(CKyrBDataManager& data, CKyrPerson& person, const std::string& name) {
        CKyrCompleteVavovuTest t(&person);
        t.SetName(name);
        t.SetModel("VM-870");
        t.SetWeight(70.0);
        return data.AddTest(t);
    }
    bool save = true;
    int measurements = 0, manual = 0, heightSeen = -1;
};

// A docked view that only tells what it was made of.
class ProbeView : public CKyrDockableCtrl {
public:
    explicit ProbeView(std::size_t tests) : Tests(tests) {}
    QWidget* GetForm() override { return nullptr; }
    QWidget* GetHeaderPanel() override { return nullptr; }
    bool CanExport() override { return false; }
    bool CanPrint() override { return false; }
    void Print(bool) override {}
    bool Export() override { return false; }
    std::size_t Tests;
};

}  // namespace

class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        std::filesystem::create_directories(dir / "db");
        TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + file.string() + "\n");
        settings = MakeSettings(dir);
        ctrl = std::make_unique<CKyrBMainCtrl>(&view, *settings, passwords);
        ASSERT_FALSE(ctrl->IsTerminated());
        browser()->EnableTriggerTimer(false);
        yoga = Group("Yoga");
        anna = Person(yoga, "Berg", "Anna");
        tom = Person(yoga, "Adler", "Tom");
        mai = Test(anna, "Mai", 45400);
        juni = Test(anna, "Juni", 45450);
        tomsTest = Test(tom, "Tom 1", 45420);
        browser()->BuildTree(-1);
    }
    void TearDown() override {
        ctrl.reset();
        CKyrBMainCtrl::TestDialogs.reset();
        CKyrBMainCtrl::TestHistoryView = nullptr;
        CKyrBMainCtrl::GroupHistoryView = nullptr;
    }

    CKyrBDBBrowserCtrl* browser() { return ctrl->GetBrowserCtrl(); }
    CKyrBDataManager* data() { return ctrl->GetDataManager(); }
    CKyrGroup* Group(const std::string& name) { return records::AddGroup(*data(), name); }
    CKyrPerson* Person(CKyrGroup* group, const std::string& last, const std::string& first) {
        return records::AddPerson(*data(), group, last, first);
    }
    CKyrCompleteVavovuTest* Test(CKyrPerson* person, const std::string& name, double created) {
        return records::AddTest(*data(), person, name, created);
    }
    // Selects the node in the tree, which has the focus.
    void Select(int kind, int id) {
        browser()->SelectTreeNode(browser()->TreeModel().FindTreeNode(kind, id)->index());
        browser()->SetTreeFocus(true);
    }
    const CComparisonCtrl* Docked() { return dynamic_cast<const CComparisonCtrl*>(browser()->DockedController()); }

    TempDir dir;
    const std::filesystem::path file = dir / "db" / "kyr.s3db";
    std::unique_ptr<Settings> settings;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    CommandsView view;
    std::unique_ptr<CKyrBMainCtrl> ctrl;
    CKyrGroup* yoga = nullptr;
    CKyrPerson *anna = nullptr, *tom = nullptr;
    CKyrCompleteVavovuTest *mai = nullptr, *juni = nullptr, *tomsTest = nullptr;
};

TEST(MenuStatesTest, CommandsFollowTheSelectionKindAndTheBasket) {
    struct Case {
        int kind, panel;
        bool del, down, test, trainer, compare, group, person;
    } cases[] = {
        {0, 0, false, true, false, false, false, false, false},  {1, 1, true, false, false, true, true, true, false},
        {2, 2, true, false, true, true, true, false, true},      {3, 2, true, false, true, true, true, false, false},
        {0, -2, false, true, false, true, false, false, false},  {3, -2, true, false, true, true, true, false, false},
        {0, -1, false, true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const CKyrMenuStates s = MenuStatesFor(c.kind, c.panel);
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.panel));
        EXPECT_EQ(s.DeleteEnabled, c.del);
        EXPECT_EQ(s.DeleteDown, c.down);
        EXPECT_EQ(s.PerformTest, c.test);
        EXPECT_EQ(s.Trainer, c.trainer);
        EXPECT_EQ(s.Compare, c.compare);
        EXPECT_TRUE(s.AddGroup);
        EXPECT_EQ(s.GroupCommands, c.group);
        EXPECT_EQ(s.PersonCommands, c.person);
    }
}

// The measurement's commands wait for the measurement dialog.
TEST_F(MainCommandsTest, MenusFollowTheSelectionAndTheMeasurementNeedsItsDialog) {
    Select(2, anna->ID);
    EXPECT_TRUE(view.states.PersonCommands);
    EXPECT_FALSE(view.states.PerformTest);
    EXPECT_FALSE(ctrl->PerformTest());
    CKyrBMainCtrl::TestDialogs = std::make_shared<FakeTestDialogs>();
    ctrl->UpdateMenus();
    EXPECT_TRUE(view.states.PerformTest);
    EXPECT_EQ(ctrl->GetSelectionKind(), 2);
    browser()->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true);
    Select(0, 0);
    EXPECT_TRUE(view.states.Trainer);
    EXPECT_FALSE(view.states.Compare);
}

TEST_F(MainCommandsTest, ComparisonOfAGroupTakesEveryPersonsTests) {
    Select(1, yoga->ID);
    ctrl->CompareTests();
    ASSERT_NE(Docked(), nullptr);
    EXPECT_EQ(Docked()->Tests.size(), 3u);
    EXPECT_EQ(Docked()->SourceName, "Yoga");
    ASSERT_NE(Docked()->Group, nullptr);
    EXPECT_EQ(Docked()->Group->Name, "Yoga");
    EXPECT_EQ(Docked()->Person, nullptr);

    Select(2, anna->ID);
    ctrl->CompareTests();
    EXPECT_EQ(Docked()->SourceName, "Berg Anna");
    EXPECT_EQ(Docked()->Tests.size(), 2u);
    EXPECT_EQ(Docked()->Group, nullptr);
    EXPECT_TRUE(box.recorder->texts.empty());

    // One test is not enough; the docked view stays.
    const CKyrDockableCtrl* before = browser()->DockedController();
    Select(2, tom->ID);
    ctrl->CompareTests();
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Nicht genügend Tests um zu vergleichen!"});
    EXPECT_EQ(browser()->DockedController(), before);
}

TEST_F(MainCommandsTest, ComparisonOfTheBasketTakesOnlyItsTests) {
    Select(1, yoga->ID);
    browser()->SetListFocus(true);
    browser()->AddAllToContainer();  // two persons
    browser()->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true);
    ctrl->CompareTests();
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Nicht genügend Tests um zu vergleichen!"});
    EXPECT_EQ(Docked(), nullptr);

    browser()->ShowDatabaseView();
    Select(2, anna->ID);
    browser()->AddAllToContainer();  // Anna's two tests
    browser()->OnModeButtonClick(CaKyrDBBrowserCtrl::ModeContainer, true);
    ctrl->CompareTests();
    ASSERT_NE(Docked(), nullptr);
    EXPECT_EQ(Docked()->SourceName, "Sammeltopf");
    EXPECT_EQ(Docked()->Tests.size(), 2u);
    EXPECT_EQ(Docked()->Group, nullptr);
    EXPECT_EQ(Docked()->Person, nullptr);
}

TEST_F(MainCommandsTest, HistoriesOpenThroughTheirHooksOnly) {
    Select(2, anna->ID);
    EXPECT_FALSE(ctrl->HasTestHistory());
    ctrl->ShowTestHistory(anna);
    EXPECT_EQ(browser()->DockedController(), nullptr);

    std::size_t detailsLoaded = 0;
    CKyrBMainCtrl::TestHistoryView = [&](const std::vector<CKyrCompleteVavovuTest*>& tests, CKyrPerson*,
                                         CBaseKyrDataManager*) {
        detailsLoaded = tests.size();
        return std::make_unique<ProbeView>(tests.size());
    };
    CKyrBMainCtrl::GroupHistoryView = [](CKyrGroup*, CBaseKyrDataManager*,
                                         const std::vector<CKyrCompleteVavovuTest*>& tests) {
        return std::make_unique<ProbeView>(tests.size());
    };
    EXPECT_TRUE(ctrl->HasTestHistory());
    browser()->ShowTestHistory();
    ASSERT_NE(browser()->DockedController(), nullptr);
    EXPECT_EQ(detailsLoaded, 2u);
    browser()->ShowGroupHistory();
    EXPECT_EQ(static_cast<ProbeView*>(browser()->DockedController())->Tests, 3u);  // Anna's group
    ctrl->ShowTestHistory(tom);
    EXPECT_EQ(box.recorder->texts, std::vector<std::string>{"Nicht genügend Tests um zu vergleichen!"});
}

TEST_F(MainCommandsTest, SavedMeasurementIsListedAndAnalysed) {
    auto dialogs = std::make_shared<FakeTestDialogs>();
    CKyrBMainCtrl::TestDialogs = dialogs;
    Select(2, anna->ID);
    browser()->EnableTriggerTimer(true);
    EXPECT_TRUE(ctrl->PerformTest());
    EXPECT_TRUE(browser()->TriggerTimerEnabled());
    ASSERT_NE(browser()->GetSelectedTest(), nullptr);
    EXPECT_EQ(browser()->GetSelectedTest()->Name, "Gemessen");
    EXPECT_NE(browser()->DockedController(), nullptr);  // the single-test view

    dialogs->save = false;
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_TRUE(browser()->TriggerTimerEnabled());

    dialogs->save = true;
    browser()->DockController(nullptr);
    EXPECT_TRUE(ctrl->AddTestManually());
    EXPECT_EQ(browser()->GetSelectedTest()->Name, "Von Hand");
    EXPECT_EQ(browser()->DockedController(), nullptr);  // manual entry opens no analysis
    EXPECT_EQ(data()->CountTests(nullptr, anna), 4);
}

TEST_F(MainCommandsTest, MissingHeightIsAskedForAndTheMeasurementGoesOn) {
    auto dialogs = std::make_shared<FakeTestDialogs>();
    CKyrBMainCtrl::TestDialogs = dialogs;
    CKyrPerson edited = *tom;
    edited.SetHeight(0);
    ASSERT_TRUE(data()->UpdatePerson(edited));
    tom->CopyValues(edited);
    Select(2, tom->ID);
    box.recorder->answers = {platform::MbResult::No};
    EXPECT_TRUE(ctrl->PerformTest());
    EXPECT_EQ(box.recorder->texts,
              std::vector<std::string>{"Es kann sein, dass die Größenangabe ungültig ist. Möchten Sie diese ändern?"});
    EXPECT_EQ(dialogs->heightSeen, 0);
}

// A member of the web service is measured from the member's visit; without
// the link the measurement is refused with the reason.
TEST_F(MainCommandsTest, WebMemberWithoutLinkIsNotMeasured) {
    auto dialogs = std::make_shared<FakeTestDialogs>();
    CKyrBMainCtrl::TestDialogs = dialogs;
    CKyrQuorvexLink link;
    link.SetLocalId(anna->ID);
    link.SetQuorvexId(4711);
    ASSERT_TRUE(data()->AddQuorvexLink(link));
    Select(2, anna->ID);
    EXPECT_FALSE(ctrl->PerformTest());
    EXPECT_EQ(dialogs->measurements, 0);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0].rfind("Dieser Nutzer ist mit der Quorvex Software verbunden", 0), 0u);
}

// --- Another database file ----------------------------------------------------------

namespace {

enum class Cipher { None, Standard, Password };

// A database file as the program makes it, with one group named after it.
void MakeFile(const std::filesystem::path& path, Cipher cipher, Settings& settings, const std::string& group) {
    auto db = std::make_unique<CKyrDatabase_BDE>("fixture");
    std::vector<std::uint8_t> key;
    if (cipher == Cipher::Standard) settings.GetDatabaseKey(key);
    const std::string password = PasswordKey("Geheimnis ß");
    if (cipher == Cipher::Password) key.assign(password.begin(), password.end());
    if (!key.empty()) db->SetKey(key.data(), static_cast<int>(key.size()));
    ASSERT_TRUE(db->Open(path.string()));
    CKyrBDataManager data(nullptr, std::move(db));
    CKyrGroup g;
    g.SetName(group);
    ASSERT_NE(data.AddGroup(g), nullptr);
}

}  // namespace

TEST_F(MainCommandsTest, SwitchingFilesTriesTheKeysAndEmptiesTheBasket) {
    const auto plain = dir / "db" / "plain.s3db", standard = dir / "db" / "standard.s3db",
               own = dir / "db" / "own.s3db";
    MakeFile(plain, Cipher::None, *settings, "Klartext");
    MakeFile(standard, Cipher::Standard, *settings, "Standard");
    MakeFile(own, Cipher::Password, *settings, "Eigenes");
    Select(2, anna->ID);
    browser()->AddAllToContainer();
    ASSERT_EQ(browser()->GetContainerCount(), 2);

    const struct {
        std::filesystem::path file;
        int prompts;
        const char* group;
    } steps[] = {{plain, 0, "Klartext"}, {own, 1, "Eigenes"}, {standard, 0, "Standard"}, {own, 1, "Eigenes"},
                 {own, 0, "Eigenes"}};  // the same password as the open file: no question
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file.string());
        passwords.asked = 0;
        passwords.passwords = {std::string("Geheimnis ß")};
        view.chosenFile = step.file.string();
        EXPECT_TRUE(ctrl->ChangeDatabase());
        EXPECT_EQ(view.chooserFolder, file.parent_path().string());
        EXPECT_EQ(passwords.asked, step.prompts);
        EXPECT_EQ(ctrl->Database()->GetPath(), step.file.string());
        ASSERT_EQ(data()->Groups().size(), 1u);
        EXPECT_EQ(data()->Groups().front().Name, step.group);
        EXPECT_EQ(browser()->GetContainerCount(), 0);
        EXPECT_EQ(browser()->GetSelectionKind(), 0);
        EXPECT_EQ(MakeSettings(dir)->GetDatabasePath(), step.file.string());  // written to settings.ini
        EXPECT_TRUE(box.recorder->texts.empty());
    }
}

TEST_F(MainCommandsTest, RefusedPasswordKeepsTheOpenFile) {
    const auto own = dir / "db" / "own.s3db";
    MakeFile(own, Cipher::Password, *settings, "Eigenes");
    Select(2, anna->ID);
    browser()->AddAllToContainer();
    for (std::optional<std::string> answer : {std::optional<std::string>("falsch"), std::optional<std::string>()}) {
        box.recorder->texts.clear();
        passwords.passwords = {answer};
        view.chosenFile = own.string();
        EXPECT_FALSE(ctrl->ChangeDatabase());
        EXPECT_EQ(box.recorder->texts,
                  std::vector<std::string>{"Falsches Passwort!\nDie bisherige Datenbank bleibt geöffnet."});
        EXPECT_EQ(ctrl->Database()->GetPath(), file.string());
        EXPECT_TRUE(ctrl->Database()->IsReadable());
        EXPECT_EQ(data()->Groups().front().Name, "Yoga");
        EXPECT_EQ(browser()->GetContainerCount(), 2);
        EXPECT_EQ(MakeSettings(dir)->GetDatabasePath(), file.string());
    }
    // The open file goes on working.
    EXPECT_NE(Test(anna, "Danach", 45500), nullptr);
    // A file no key can help is named with the engine's reason.
    box.recorder->texts.clear();
    view.chosenFile = (dir / "db").string();
    EXPECT_FALSE(ctrl->ChangeDatabase());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("kann nicht geöffnet werden"), std::string::npos);
    view.chosenFile.reset();  // cancelled
    EXPECT_FALSE(ctrl->ChangeDatabase());
    EXPECT_EQ(ctrl->Database()->GetPath(), file.string());
}

TEST_F(MainCommandsTest, NewFileIsCreatedWithTheKeyOfTheOpenOne) {
    const auto fresh = dir / "db" / "neu.s3db";
    view.chosenFile = fresh.string();
    EXPECT_TRUE(ctrl->ChangeDatabase());
    EXPECT_TRUE(data()->Groups().empty());
    CKyrDatabase_BDE plain("probe");
    ASSERT_TRUE(plain.Open(fresh.string()));
    EXPECT_FALSE(plain.IsReadable());  // enciphered, as the open file (standard key)
}
