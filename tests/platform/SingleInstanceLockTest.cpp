#include "platform/SingleInstanceLock.h"
#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <csignal>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SingleInstanceLock;

namespace {

// A child process that takes the lock, tells the parent through a pipe and then
// waits to be killed.
pid_t HoldLockInChild(const std::string& name) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        SingleInstanceLock lock(name);
        const char ok = lock.Acquired() ? '1' : '0';
        if (write(ready[1], &ok, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    const bool got = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
    return got ? pid : -1;
}

}  // namespace

// The runtime folder and the temporary folder (for the one made when there is
// no runtime folder of the user's own) lie in the test's folder.
class SingleInstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        std::filesystem::create_directories(dir / "tmp");
        if (const char* tmp = std::getenv("TMPDIR")) oldTmp = tmp;
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp) setenv("TMPDIR", oldTmp->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    // The folder under /tmp that stands in for a missing runtime folder.
    std::filesystem::path Private() const { return dir / "tmp" / ("nimbara-" + std::to_string(geteuid())); }
    TempDir dir;
    std::optional<std::string> oldTmp;
};

TEST_F(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstReleases) {
    SingleInstanceLock first("Nimbara_Software_mutex");
    ASSERT_TRUE(first.Acquired()) << first.LastError();
    EXPECT_EQ(SingleInstanceLock::LockFile("Nimbara_Software_mutex"),
              dir / "run" / "Nimbara_Software_mutex.lock");
    {
        SingleInstanceLock second("Nimbara_Software_mutex");
        EXPECT_FALSE(second.Acquired());
        SingleInstanceLock other("Another_mutex");
        EXPECT_TRUE(other.Acquired());
    }
    first.Release();
    SingleInstanceLock third("Nimbara_Software_mutex");
    EXPECT_TRUE(third.Acquired());
}

TEST_F(SingleInstanceLockTest, LockOfAKilledProcessIsFreed) {
    const pid_t child = HoldLockInChild("Nimbara_Software_mutex");
    ASSERT_GT(child, 0);
    {
        SingleInstanceLock second("Nimbara_Software_mutex");
        EXPECT_FALSE(second.Acquired());
        EXPECT_TRUE(second.HeldByAnother()) << second.LastError();
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(SingleInstanceLock("Nimbara_Software_mutex").Acquired());
}

TEST_F(SingleInstanceLockTest, ProgramsStartedByTheHolderDoNotInheritTheLock) {
    SingleInstanceLock lock("Nimbara_Software_mutex");
    ASSERT_TRUE(lock.Acquired());
    // A program we start keeps running after we let go; it must not hold the lock.
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the child runs the new program (its descriptors are settled then).
    const auto comm = "/proc/" + std::to_string(child) + "/comm";
    for (int i = 0; i < 100000 && TempDir::Read(comm) != "sleep\n"; ++i) usleep(100);
    ASSERT_EQ(TempDir::Read(comm), "sleep\n");
    lock.Release();
    EXPECT_TRUE(SingleInstanceLock("Nimbara_Software_mutex").Acquired());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// A runtime folder that is not the user's alone (one of the account that ran
// `su`, one that others may write, none at all) must neither keep the program
// from starting nor hold the lock: a private folder under /tmp takes its place,
// made for the user alone whatever the umask.
TEST_F(SingleInstanceLockTest, RuntimeFolderNotTheUsersAloneGivesWayToAPrivateOne) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::function<fs::path()> make;  // the runtime folder
    } cases[] = {
        {"a file", [&] { TempDir::Write(dir / "file", "x"); return dir / "file"; }},
        {"a missing folder", [&] { return dir / "gone"; }},
        {"a folder others may write into",
         [&] {
             fs::create_directories(dir / "open");
             fs::permissions(dir / "open", fs::perms::all);
             return dir / "open";
         }},
        {"another user's folder",
         [&] {
             fs::create_directories(dir / "theirs");
             fs::permissions(dir / "theirs", fs::perms::owner_all);
             return GiveToNobody(dir / "theirs") ? dir / "theirs" : fs::path("/");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Private());
        const fs::path runtime = c.make();
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        const mode_t old = umask(0);
        SingleInstanceLock lock("Nimbara_Software_mutex");
        umask(old);
        ASSERT_TRUE(lock.Acquired()) << lock.LastError();
        EXPECT_EQ(SingleInstanceLock::LockFile("Nimbara_Software_mutex"), Private() / "Nimbara_Software_mutex.lock");
        struct stat st {};
        ASSERT_EQ(stat(Private().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_FALSE(fs::exists(runtime / "Nimbara_Software_mutex.lock"));
    }
}

// Without a runtime folder of its own the lock lies in /tmp, where any user
// can make the folder "nimbara-<uid>" first. One that another user owns or may
// write into, or a link, is not used: the reason is told, not "another copy
// runs", and nothing is put there.
TEST_F(SingleInstanceLockTest, PrivateFolderUnderTmpThatOthersCouldUseIsRefusedWithItsReason) {
    namespace fs = std::filesystem;
    unsetenv("XDG_RUNTIME_DIR");
    const struct {
        const char* what;
        std::function<bool(const fs::path&)> make;  // false when it cannot be made here
        std::string reason;
    } cases[] = {
        {"a folder others may write into",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             fs::permissions(folder, fs::perms::all);
             return true;
         },
         "andere Benutzer"},
        {"another user's folder",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             fs::permissions(folder, fs::perms::owner_all);
             return GiveToNobody(folder);
         },
         "nobody"},
        {"a link to a folder of the user's own",
         [&](const fs::path& folder) {
             fs::create_directories(dir / "elsewhere");
             fs::permissions(dir / "elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(dir / "elsewhere", folder);
             return true;
         },
         "symbolische Verknüpfung"},
        {"a file", [](const fs::path& folder) { TempDir::Write(folder, "x"); return true; }, "kein Ordner"},
        {"a folder the user cannot write",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
             return geteuid() != 0;  // root writes it all the same
         },
         "Keine Berechtigung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "elsewhere");
        fs::remove_all(Private());
        if (!c.make(Private())) {  // only root can make it, or root is not kept out
            std::cout << "not as this user: " << c.what << "\n";
            continue;
        }
        SingleInstanceLock lock("Nimbara_Software_mutex");
        EXPECT_FALSE(lock.Acquired());
        EXPECT_FALSE(lock.HeldByAnother());
        EXPECT_NE(lock.LastError().find(Private().string()), std::string::npos) << lock.LastError();
        EXPECT_NE(lock.LastError().find(c.reason), std::string::npos) << lock.LastError();
        EXPECT_FALSE(fs::exists(Private() / "Nimbara_Software_mutex.lock"));
        EXPECT_FALSE(fs::exists(dir / "elsewhere" / "Nimbara_Software_mutex.lock"));
    }
}
