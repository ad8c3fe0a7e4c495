// The settings' own folders and the password file, as a site's administrator
// may find them: made under a permissive umask, a link or a folder in the
// password file's place, a password file that cannot be read.
#include "model/Settings.h"

#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kUnread = "Das Kennwort für den Webdienst konnte nicht gelesen werden: ";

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
    EXPECT_FALSE(s.Save());
    EXPECT_NE(s.LastError().find("nicht gespeichert"), std::string::npos) << s.LastError();
    EXPECT_NE(s.LastError().find(secretsFile.string()), std::string::npos) << s.LastError();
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
