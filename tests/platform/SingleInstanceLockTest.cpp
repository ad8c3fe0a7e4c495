#include "platform/SingleInstanceLock.h"
#include "support/TempDir.h"

#include <csignal>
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

class SingleInstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "run");
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    }
    TempDir dir;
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
    EXPECT_FALSE(SingleInstanceLock("Nimbara_Software_mutex").Acquired());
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

TEST_F(SingleInstanceLockTest, UnusableRuntimeFolderIsReportedNotIgnored) {
    // A file where the folder should be.
    TempDir::Write(dir / "notadir", "x");
    setenv("XDG_RUNTIME_DIR", (dir / "notadir").c_str(), 1);
    SingleInstanceLock lock("Nimbara_Software_mutex");
    EXPECT_FALSE(lock.Acquired());
    EXPECT_NE(lock.LastError().find("notadir"), std::string::npos);
}
