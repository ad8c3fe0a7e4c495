// The settings' own folders and the password file, as a site's administrator
// may find them: made under a permissive umask, a link or a folder in the
// password file's place, a password file that cannot be read.
#include "model/Settings.h"

#include "platform/SafeFile.h"
#include "platform/StringTable.h"
#include "support/InChild.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <cerrno>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kUnread = "Das Kennwort für den Webdienst konnte nicht gelesen werden: ";
const std::string kSavedWithoutPassword =
    "Die Einstellungen wurden gespeichert, das Kennwort für den Webdienst aber nicht: ";

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct SettingsFilesTest : ::testing::Test {
    TempDir dir;
    fs::path folder = dir / "home" / ".config" / "nimbara";
    fs::path file = folder / "settings.ini";
    fs::path secretsFile = folder / "secrets";

    Settings Loaded() {
        Settings s(file, std::make_shared<platform::FileSecretStore>(secretsFile));
        s.Load();
        return s;
    }
};

}  // namespace

// With umask 000 the folders were made open to everyone, who could then put a
// settings file of their own in place (sending the password to another address).
TEST_F(SettingsFilesTest, FoldersItMakesAreTheOwnersAloneUnderAnyUmask) {
    fs::create_directories(dir / "home");
    fs::permissions(dir / "home", fs::perms(0755));
    const mode_t old = umask(0);
    Settings s = Loaded();
    s.QuorvexPassword = "geheim";
    const bool saved = s.Save();
    umask(old);
    ASSERT_TRUE(saved) << s.LastError();
    EXPECT_EQ(ModeOf(dir / "home"), 0755u);  // the user's own folder stays as it was
    EXPECT_EQ(ModeOf(dir / "home" / ".config"), 0700u);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(Loaded().QuorvexPassword, "geheim");
}

// A link in the password file's place, to a file of another's in a shared
// folder: saving wrote the password line into that file.
TEST_F(SettingsFilesTest, PasswordFileThatIsALinkIsNamedAndWhatItNamesKept) {
    const std::string theirs = "[Kasse]\nKennwort=ihres\n";
    TempDir::Write(dir / "shared" / "notes.ini", theirs);
    fs::create_directories(folder);
    fs::create_symlink(dir / "shared" / "notes.ini", secretsFile);

    Settings s = Loaded();
    EXPECT_EQ(s.LastError().rfind(kUnread, 0), 0u) << s.LastError();
    EXPECT_NE(s.LastError().find(secretsFile.string()), std::string::npos) << s.LastError();
    ASSERT_TRUE(s.Save()) << s.LastError();  // the other settings are still saved

    s.QuorvexPassword = "geheim";
    s.QuorvexUsername = "coach";
    ASSERT_TRUE(s.Save()) << s.LastError();  // the settings are written, the password is not
    EXPECT_EQ(s.LastError(), kSavedWithoutPassword + "\"" + secretsFile.string() +
                                 "\" ist eine symbolische Verknüpfung; Nimbara folgt ihr hier nicht und ändert "
                                 "nichts daran.\nEs gilt nur, bis Nimbara beendet wird.");
    EXPECT_NE(TempDir::Read(file).find("Username=coach"), std::string::npos);
    EXPECT_EQ(TempDir::Read(dir / "shared" / "notes.ini"), theirs);
    EXPECT_EQ(fs::read_symlink(secretsFile), dir / "shared" / "notes.ini");
    EXPECT_EQ(TempDir::Read(file).find("geheim"), std::string::npos);
}

// A password file that cannot be read left the password field empty without a
// word. It is named at the start, and kept until a new password is typed.
TEST_F(SettingsFilesTest, PasswordFileThatCannotBeReadIsNamedAndKept) {
    const struct {
        const char* what;
        std::function<bool()> make;  // false when it cannot be made here
    } cases[] = {
        {"a folder in its place", [&] { return fs::create_directories(secretsFile); }},
        {"a file without read permission",
         [&] {
             TempDir::Write(secretsFile, "quorvex-password=alt\n");
             fs::permissions(secretsFile, fs::perms::none);
             return geteuid() != 0;  // root reads it all the same
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        TempDir::Write(file, "[Quorvex]\nUsername=coach\n");
        if (!c.make()) {
            std::cout << "not as this user: " << c.what << "\n";
            continue;
        }
        const std::string before = fs::is_regular_file(secretsFile) ? "file" : "folder";
        Settings s = Loaded();
        EXPECT_EQ(s.QuorvexPassword, "");
        EXPECT_EQ(s.LastError().rfind(kUnread, 0), 0u) << s.LastError();
        EXPECT_NE(s.LastError().find(secretsFile.string()), std::string::npos) << s.LastError();
        ASSERT_TRUE(s.Save()) << s.LastError();
        EXPECT_EQ(fs::is_regular_file(secretsFile) ? "file" : "folder", before);
        fs::permissions(secretsFile, fs::perms::owner_all);
        if (before == "file") {
            EXPECT_EQ(TempDir::Read(secretsFile), "quorvex-password=alt\n");
        }
    }
}

// A settings folder left open to everyone (by an earlier version under umask
// 000, or by hand) was used as it was: another account could swap the
// password file or "settings.ini" in it. The user's own is made 0700 again at
// the start; another's is named, and no password is read from or written
// into it.
TEST_F(SettingsFilesTest, ASettingsFolderOthersMayWriteIsMadeTheOwnersAloneOrNamed) {
    TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\n");
    TempDir::Write(secretsFile, "quorvex-password=alt\n");
    fs::permissions(secretsFile, fs::perms(0600));
    fs::permissions(folder, fs::perms(0777));
    {
        Settings s = Loaded();
        EXPECT_EQ(s.LastError(), "");
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(s.QuorvexPassword, "alt");
    }

    fs::permissions(folder, fs::perms(0777));
    if (!GiveToNobody(folder)) GTEST_SKIP() << kNeedsRootToGiveAway;
    const std::string named = "Der Einstellungsordner ist nicht vor anderen Benutzern geschützt: \"" +
                              folder.string() + "\" gehört nicht diesem Benutzer, sondern \"nobody\".";
    Settings s = Loaded();
    EXPECT_EQ(s.LastError(), named + "\nNimbara speichert dort kein Kennwort für den Webdienst.");
    EXPECT_EQ(ModeOf(folder), 0777u);  // not ours to change
    EXPECT_EQ(s.QuorvexPassword, "");  // not read from where it may have been swapped
    s.QuorvexPassword = "geheim";
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_EQ(s.LastError().rfind(kSavedWithoutPassword, 0), 0u) << s.LastError();
    EXPECT_EQ(TempDir::Read(secretsFile), "quorvex-password=alt\n");
    EXPECT_EQ(TempDir::Read(file).find("geheim"), std::string::npos);
}

// Where the password file cannot be used (a link, a folder, another user's
// file), "could not be saved" was said although "settings.ini" was written.
// What is said now matches the files: the settings are saved, the password
// is not, and the file in its place is as it was.
TEST_F(SettingsFilesTest, ARefusedPasswordFileIsSaidOnlyOfThePassword) {
    const std::string theirs = "quorvex-password=ihres\n";
    const struct {
        const char* what;
        std::function<bool()> make;
        std::string reason;
    } cases[] = {
        {"a link", [&] { TempDir::Write(dir / "shared", theirs); fs::create_symlink(dir / "shared", secretsFile); return true; },
         "\"" + secretsFile.string() + "\" ist eine symbolische Verknüpfung; Nimbara folgt ihr hier nicht und ändert "
         "nichts daran."},
        {"a folder", [&] { return fs::create_directories(secretsFile); },
         "\"" + secretsFile.string() + "\" ist keine gewöhnliche Datei."},
        {"another user's file", [&] { TempDir::Write(secretsFile, theirs); return GiveToNobody(secretsFile); },
         "\"" + secretsFile.string() + "\" gehört nicht diesem Benutzer, sondern \"nobody\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::remove_all(dir / "shared");
        TempDir::Write(file, "[Quorvex]\r\nUsername=alt\r\n");
        if (!c.make()) {
            std::cout << "not as this user: " << c.what << "\n";
            continue;
        }
        Settings s = Loaded();
        s.QuorvexUsername = "coach";
        s.QuorvexPassword = "geheim";
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(s.LastError(), kSavedWithoutPassword + c.reason + "\nEs gilt nur, bis Nimbara beendet wird.");
        EXPECT_EQ(Loaded().QuorvexUsername, "coach");
        EXPECT_EQ(TempDir::Read(file).find("geheim"), std::string::npos);
        if (!fs::is_directory(secretsFile)) {
            EXPECT_EQ(TempDir::Read(secretsFile), theirs);
        }
    }
}

// "settings.ini" still holds an older password in clear, and the store with
// the one saved last cannot be read at the start. The session uses the clear
// one; only a settings folder shared like /tmp said anything (that the
// folder is open), the other ways said nothing. Each now says once which
// file could not be read and that the older password serves for now.
TEST_F(SettingsFilesTest, AStoreUnreadableAtTheStartBesideAClearPasswordIsNamedOnce) {
    const bool root = geteuid() == 0;
    const auto older = [&](const std::string& reason) {
        return "Das zuletzt gespeicherte Kennwort für den Webdienst konnte nicht gelesen werden: " + reason +
               "\nBis es wieder gelesen werden kann, gilt das ältere, das noch im Klartext in der Einstellungsdatei \"" +
               file.string() + "\" steht; das gespeicherte bleibt erhalten, bis Sie ein neues eingeben.";
    };
    const std::string sharedFolder = "In den Ordner \"" + folder.string() + "\" dürfen auch andere Benutzer schreiben.";
    const struct {
        const char* what;
        std::function<bool()> make;  // false when it cannot be made here
        bool asNobody;               // read as the other user, who owns every file
        std::string said;
    } cases[] = {
        {"a store of another owner", [&] { return GiveToNobody(secretsFile); }, false,
         older("\"" + secretsFile.string() + "\" gehört nicht diesem Benutzer, sondern \"nobody\".")},
        {"a store of mode 000",
         [&] {
             if (root)
                 for (const fs::path& p : {folder, file, secretsFile})
                     if (!GiveToNobody(p)) return false;
             return chmod(secretsFile.c_str(), 0) == 0;
         },
         root, older(secretsFile.string() + ": " + platform::FileErrorText(EACCES))},
        {"a folder in the store's place",
         [&] { return fs::remove(secretsFile) && fs::create_directories(secretsFile); }, false,
         older("\"" + secretsFile.string() + "\" ist keine gewöhnliche Datei.")},
        {"a settings folder shared by everyone (1777)", [&] { return chmod(folder.c_str(), 01777) == 0; }, false,
         "Der Einstellungsordner ist nicht vor anderen Benutzern geschützt: " + sharedFolder +
             "\nNimbara speichert dort kein Kennwort für den Webdienst.\n\n" + older(sharedFolder)},
    };
    fs::permissions(dir.path(), fs::perms(0755));  // the other user reaches the folders in it
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
        ASSERT_TRUE(platform::FileSecretStore(secretsFile).Set("quorvex-password", "neu"));
        if (!c.make()) {
            std::cout << "not as this user: " << c.what << "\n";
            continue;
        }
        const std::string said = InChild([&] {
            if (c.asNobody && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return std::string("no other user");
            Settings s = Loaded();
            return s.QuorvexPassword + "\n" + s.LastError();
        });
        EXPECT_EQ(said, "alt\n" + c.said);
        chmod(folder.c_str(), 0700);
    }
}
