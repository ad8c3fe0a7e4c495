#include "platform/SecretStore.h"

#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::FileSecretStore;

TEST(FileSecretStore, KeepsSecretsInAFileOnlyTheOwnerReads) {
    TempDir dir;
    FileSecretStore store(dir / "cfg" / "secrets");
    EXPECT_FALSE(store.Get("pw").has_value());
    ASSERT_TRUE(store.Set("pw", "se=cr\\et\nline"));
    ASSERT_TRUE(store.Set("other", "x"));
    EXPECT_EQ(store.Get("pw").value(), "se=cr\\et\nline");
    struct stat st {};
    ASSERT_EQ(stat((dir / "cfg" / "secrets").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(store.Remove("pw"));
    EXPECT_FALSE(store.Get("pw").has_value());
    EXPECT_EQ(store.Get("other").value(), "x");
}

namespace {

namespace fs = std::filesystem;

// What stands at `path`, down to the bytes of the file it is or names.
std::string Snapshot(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "nothing";
    std::string state = std::to_string(st.st_mode) + " of " + std::to_string(st.st_uid);
    if (S_ISLNK(st.st_mode)) {
        const fs::path target = fs::read_symlink(path);
        state += " -> " + target.string() + ": " + (fs::exists(path) ? TempDir::Read(path) : "nothing");
    } else if (S_ISREG(st.st_mode)) {
        state += ": " + TempDir::Read(path);
    }
    return state;
}

// The store neither reads what stands at `file` nor writes through it, says
// so naming it, and leaves it as it was.
void ExpectRefusedAndKept(const fs::path& file) {
    const std::string before = Snapshot(file);
    FileSecretStore store(file);
    EXPECT_FALSE(store.Get("pw").has_value());
    EXPECT_NE(store.LastError().find(file.string()), std::string::npos) << store.LastError();
    store.ClearLastError();
    EXPECT_FALSE(store.Set("pw", "geheim"));
    EXPECT_NE(store.LastError().find(file.string()), std::string::npos) << store.LastError();
    EXPECT_FALSE(store.Remove("pw"));
    EXPECT_EQ(Snapshot(file), before);
}

}  // namespace

// A link in the place of the password file (to another user's file in a
// shared folder, or to /etc/passwd for root) would have the password written
// into the file it names; a FIFO would hang the start.
TEST(FileSecretStore, WhatIsNotARegularFileIsNeitherReadNorWrittenThrough) {
    const struct {
        const char* what;
        std::function<void(const TempDir&, const fs::path&)> make;
    } cases[] = {
        {"a link to a file",
         [](const TempDir& dir, const fs::path& file) {
             TempDir::Write(dir / "shared" / "passwd", "pw=alt\nroot:x:0:0:root:/root:/bin/bash\n");
             fs::create_symlink(dir / "shared" / "passwd", file);
         }},
        {"a link to no file", [](const TempDir& dir, const fs::path& file) {
             fs::create_directories(dir / "shared");
             fs::create_symlink(dir / "shared" / "new", file);
         }},
        {"a folder", [](const TempDir&, const fs::path& file) { fs::create_directories(file); }},
        {"a FIFO", [](const TempDir&, const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "cfg" / "secrets";
        fs::create_directories(file.parent_path());
        c.make(dir, file);
        ExpectRefusedAndKept(file);
        EXPECT_FALSE(fs::exists(dir / "shared" / "new"));
    }
}

TEST(FileSecretStore, AnotherUsersFileIsNeitherReadNorReplaced) {
    TempDir dir;
    const fs::path file = dir / "cfg" / "secrets";
    TempDir::Write(file, "pw=theirs\n");
    if (!GiveToNobody(file)) GTEST_SKIP() << kNeedsRootToGiveAway;
    ExpectRefusedAndKept(file);
}

// Nothing tells what else the file holds, so it is not replaced either.
TEST(FileSecretStore, AFileItCannotReadIsNamedAndKept) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
    TempDir dir;
    const fs::path file = dir / "cfg" / "secrets";
    TempDir::Write(file, "pw=alt\n");
    fs::permissions(file, fs::perms::none);
    ExpectRefusedAndKept(file);
}

// Under a permissive umask the folders it makes would be open to everyone,
// who could then put a file of their own in the password's place.
TEST(FileSecretStore, FoldersItMakesAreTheOwnersAloneWhateverTheUmask) {
    TempDir dir;
    fs::create_directories(dir / "home");
    fs::permissions(dir / "home", fs::perms(0755));
    const mode_t old = umask(0);
    FileSecretStore store(dir / "home" / ".config" / "nimbara" / "secrets");
    const bool kept = store.Set("pw", "geheim");
    umask(old);
    ASSERT_TRUE(kept) << store.LastError();
    for (const auto& [folder, mode] : {std::pair{dir / "home", 0755}, {dir / "home" / ".config", 0700},
                                       {dir / "home" / ".config" / "nimbara", 0700}}) {
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(mode)) << folder;
    }
}

// A folder left open to everyone (an earlier version under umask 000, or by
// hand) held the password file where another account could swap or read it.
// The user's own folder is made 0700 again before the file is used; another's
// is named, and the file there is neither read nor written.
TEST(FileSecretStore, AFolderOthersMayWriteIsMadeTheOwnersAloneOrNamed) {
    TempDir dir;
    const fs::path folder = dir / "cfg";
    FileSecretStore store(folder / "secrets");
    ASSERT_TRUE(store.Set("pw", "alt"));
    for (const auto mode : {fs::perms(0777), fs::perms(0770), fs::perms(0755) | fs::perms::others_write}) {
        fs::permissions(folder, mode);
        EXPECT_EQ(store.Get("pw").value_or("<none>"), "alt") << store.LastError();
        struct stat st {};
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }

    fs::permissions(folder, fs::perms(0777));
    if (!GiveToNobody(folder)) GTEST_SKIP() << kNeedsRootToGiveAway;
    const std::string named = "\"" + folder.string() + "\" gehört nicht diesem Benutzer, sondern \"nobody\".";
    EXPECT_FALSE(store.Get("pw").has_value());
    EXPECT_EQ(store.LastError(), named);
    EXPECT_FALSE(store.Set("pw", "neu"));
    EXPECT_EQ(store.LastError(), named);
    EXPECT_FALSE(store.Remove("pw"));
    EXPECT_EQ(TempDir::Read(folder / "secrets"), "pw=alt\n");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
}

// A password file others may read (copied in with mode 0644, or left so by
// hand) was read and left as it was at every start. It is made the owner's
// alone through the descriptor it is read by, and the password is read.
TEST(FileSecretStore, APasswordFileOthersMayReadIsMadeTheOwnersAlone) {
    for (const auto& [mode, after] : {std::pair{0644, 0600}, {0640, 0600}, {0604, 0600}, {0666, 0600}, {0444, 0400}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const fs::path file = dir / "cfg" / "secrets";
        TempDir::Write(file, "pw=alt\n");
        fs::permissions(file.parent_path(), fs::perms(0755));
        fs::permissions(file, fs::perms(mode));
        FileSecretStore store(file);
        EXPECT_EQ(store.Get("pw").value_or("<none>"), "alt") << store.LastError();
        struct stat st {};
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(after));
        EXPECT_EQ(TempDir::Read(file), "pw=alt\n");
    }
}

namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string OthersMayWrite(const fs::path& folder) {
    return "In den Ordner \"" + folder.string() + "\" dürfen auch andere Benutzer schreiben.";
}
std::string Nobodys(const fs::path& folder) {
    return "\"" + folder.string() + "\" gehört nicht diesem Benutzer, sondern \"nobody\".";
}
std::string LinkTo(const fs::path& link, const fs::path& target, const std::string& problem) {
    return "\"" + link.string() + "\" ist eine symbolische Verknüpfung auf \"" + target.string() +
           "\"; Nimbara ändert dort nichts. " + problem;
}

}  // namespace

// The password file's folder was checked by its path and then changed by it:
// a link there to a folder of the user's that everyone may write into had
// that folder made 0700 without a word; a folder shared by everyone (sticky,
// 1777 as /tmp is) lost its sticky bit when root ran the program, since root
// owns it; a link to another's folder was named as if the link were theirs.
// Each is now named as what it is and left as it was, and no password is read
// from or written into it. A link to a folder of the user's alone is used.
TEST(FileSecretStore, WhatStandsInTheFoldersPlaceIsNamedAndLeftAsItIs) {
    const struct {
        const char* what;
        bool needsRoot;
        mode_t mode;  // of the folder that holds the file
        bool linked;  // the store's folder is a link to it
        std::function<std::string(const fs::path& place, const fs::path& folder)> named;  // "" for none
    } cases[] = {
        {"a link to the user's folder open to all", false, 0777, true,
         [](const fs::path& place, const fs::path& folder) { return LinkTo(place, folder, OthersMayWrite(folder)); }},
        {"a folder shared by everyone (1777)", false, 01777, false,
         [](const fs::path& place, const fs::path&) { return OthersMayWrite(place); }},
        {"a link to the user's folder open to all (1777)", false, 01777, true,
         [](const fs::path& place, const fs::path& folder) { return LinkTo(place, folder, OthersMayWrite(folder)); }},
        {"a link to the user's own private folder", false, 0700, true,
         [](const fs::path&, const fs::path&) { return std::string(); }},
        {"another's folder", true, 0755, false,
         [](const fs::path& place, const fs::path&) { return Nobodys(place); }},
        {"a link to another's folder", true, 0755, true,
         [](const fs::path& place, const fs::path& folder) { return LinkTo(place, folder, Nobodys(folder)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path folder = dir / (c.linked ? "elsewhere" : "cfg");
        const fs::path place = dir / "cfg";
        TempDir::Write(folder / "secrets", "pw=alt\n");
        fs::permissions(folder / "secrets", fs::perms(0600));
        if (c.linked) fs::create_symlink(folder, place);
        if (c.needsRoot && !GiveToNobody(folder)) GTEST_SKIP() << kNeedsRootToGiveAway;
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        const std::string named = c.named(place, fs::canonical(folder));

        FileSecretStore store(place / "secrets");
        const auto read = store.Get("pw");
        EXPECT_EQ(store.LastError(), named);
        EXPECT_EQ(read.value_or("<none>"), named.empty() ? "alt" : "<none>");
        EXPECT_EQ(store.Set("pw", "neu"), named.empty());
        EXPECT_EQ(TempDir::Read(folder / "secrets"), named.empty() ? "pw=neu\n" : "pw=alt\n");
        EXPECT_EQ(ModeOf(folder), c.mode);
        EXPECT_EQ(fs::is_symlink(place), c.linked);
    }
}
