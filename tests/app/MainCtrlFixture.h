/*
 * Gives each test a main controller on its own database file in a temporary folder. Start must run
 * first: it writes the settings, opens the controller on the given view, adds one group and one
 * person through the data manager, and rebuilds the browser tree so both appear in it.
 * SelectPerson and Listed then work on that browser.
 */
#pragma once
// The main controller on a fresh file of its own with one person, Tom Adler
// (M, 175 cm, 70 kg), in the group "Yoga", and a window that shows no window.
#include "AppTestSupport.h"
#include "app/CKyrBMainCtrl.h"
#include "NoWindowView.h"
#include "app/MainView.h"
#include "browser/CKyrBDBBrowserCtrl.h"
#include "db/CKyrBDataManager.h"
#include "support/RecordingMessageBox.h"

#include <gtest/gtest.h>

class MainCtrlWithPerson : public ::testing::Test {
protected:
    void Start(MainView& view) {
        App();
        std::filesystem::create_directories(dir / "db");
        // The db folder already exists, so the controller asks no question about a missing folder.
        TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + File() + "\n");
        settings = MakeSettings(dir);
        ctrl = std::make_unique<CKyrBMainCtrl>(&view, *settings, passwords);
        browser = ctrl->GetBrowserCtrl();
        ASSERT_NE(browser, nullptr);
        CKyrGroup g;
        g.SetName("Yoga");
        CKyrPerson p(ctrl->GetDataManager()->AddGroup(g));
        p.SetLastName("Adler");
        p.SetFirstName("Tom");
        p.SetSex("M");
        p.SetDateOfBirth(platform::EncodeDate(1989, 2, 3));
        p.SetHeight(175);
        // 70000 for the 70 kg of the header comment, so weight is in grams.
        p.SetWeight(70000);
        person = ctrl->GetDataManager()->AddPerson(p);
        // Without this rebuild the tree would not hold the records just added.
        browser->BuildTree(-1);
    }
    void TearDown() override { ctrl.reset(); }
    // Works only after Start has built the tree with the person in it.
    void SelectPerson() { browser->SelectTreeNode(browser->TreeModel().FindTreeNode(2, person->ID)->index()); }
    // Scans the browser's current list items and returns true at the first caption that matches
    // exactly.
    bool Listed(const std::string& caption) {
        for (const auto& item : browser->ListModel().Items())
            if (item.Caption == caption) return true;
        return false;
    }
    std::string File() const { return (dir / "db" / "kyr.s3db").string(); }

    TempDir dir;
    std::unique_ptr<Settings> settings;
    ScopedMessageBox box;
    ScriptedPasswords passwords;
    std::unique_ptr<CKyrBMainCtrl> ctrl;
    CKyrBDBBrowserCtrl* browser = nullptr;
    CKyrPerson* person = nullptr;
};
