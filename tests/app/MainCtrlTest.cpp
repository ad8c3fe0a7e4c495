// The main controller without a display: the database folder and the start
// ending early.
#include "AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "app/MainView.h"
#include "platform/Paths.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

namespace {

class RecordingView : public MainView {
public:
    void SetExportEnabled(bool e) override { exportEnabled = e; }
    void SetPrintEnabled(bool e) override { printEnabled = e; }
    void InvalidateStatusBar() override { ++statusBarRedraws; }
    void ShowWebImportButton() override { webButton = true; }
    void ShowClientForm(QWidget*) override {}
    void RunSettingsDialog(CaKyrDatabase*) override { ++settingsDialogs; }
    bool exportEnabled = false, printEnabled = false, webButton = false;
    int statusBarRedraws = 0, settingsDialogs = 0;
};

}  // namespace

class MainCtrlTest : public ::testing::Test {
protected:
    void UseDatabasePath(const std::filesystem::path& path) {
        TempDir::Write(dir / "config" / "settings.ini",
                       "[Database]\nOptional Path=" + path.string() + "\n");
        settings = MakeSettings(dir);
    }
    TempDir dir;
    std::unique_ptr<Settings> settings;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    RecordingView view;
};

TEST_F(MainCtrlTest, MissingFolderIsCreatedAfterYesWithAllItsLevels) {
    const auto folder = dir / "programs" / "Common Files" / "KyrDB30";
    UseDatabasePath(folder / "kyr.s3db");
    box.recorder->answers = {platform::MbResult::Yes};
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0],
              "Verzeichnis:\n" + (folder / "").string() + "\nexistiert nicht. Möchte Sie es erstellen?");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST_F(MainCtrlTest, MissingFolderDeclinedEndsTheStartQuietly) {
    const auto folder = dir / "nowhere";
    UseDatabasePath(folder / "kyr.s3db");
    box.recorder->answers = {platform::MbResult::No};
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.IsTerminated());
    EXPECT_EQ(box.recorder->texts.size(), 1u);  // the question, nothing after it
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(ctrl.Database(), nullptr);
}

TEST_F(MainCtrlTest, FolderThatCannotBeMadeGivesTheMessageAsException) {
    TempDir::Write(dir / "afile", "x");  // a file where a folder should be
    const auto folder = dir / "afile" / "db";
    UseDatabasePath(folder / "kyr.s3db");
    box.recorder->answers = {platform::MbResult::Yes};
    try {
        CKyrBMainCtrl ctrl(&view, *settings, passwords);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erstellung nicht möglich " + (folder / "").string() + " Verzeichnis.");
    }
}

TEST_F(MainCtrlTest, ExistingFolderAsksNothing) {
    std::filesystem::create_directories(dir / "db");
    UseDatabasePath(dir / "db" / "other.s3db");
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_FALSE(ctrl.IsTerminated());
    EXPECT_TRUE(box.recorder->texts.empty());
}

TEST_F(MainCtrlTest, EmptyPathInTheFileFallsBackToTheDefaultAndIsSaved) {
    TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=\n");
    settings = MakeSettings(dir);
    ASSERT_EQ(settings->GetDatabasePath(), "");
    box.recorder->answers = {platform::MbResult::No};
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    const std::string expected = platform::DefaultDatabasePath().string();
    EXPECT_EQ(settings->GetDatabasePath(), expected);
    EXPECT_NE(TempDir::Read(dir / "config" / "settings.ini").find("Optional Path=" + expected),
              std::string::npos);
}

TEST_F(MainCtrlTest, WindowServicesReachTheView) {
    std::filesystem::create_directories(dir / "db");
    UseDatabasePath(dir / "db" / "kyr.s3db");
    CKyrBMainCtrl ctrl(&view, *settings, passwords);
    EXPECT_TRUE(ctrl.EnableExport(true));
    EXPECT_TRUE(ctrl.EnablePrint(true));
    ctrl.RefreshStatusBar();
    ctrl.ShowWebImportButton();
    ctrl.ShowSettings();
    EXPECT_TRUE(view.exportEnabled);
    EXPECT_TRUE(view.printEnabled);
    EXPECT_TRUE(view.webButton);
    EXPECT_EQ(view.statusBarRedraws, 1);
    EXPECT_EQ(view.settingsDialogs, 1);
    EXPECT_EQ(ctrl.GetLastImportTimeText(), "00:00:00");
}
