// One copy only: a second start is refused while the first runs, and allowed
// again after the first was killed.
#include "AppTestSupport.h"
#include "app/Startup.h"
#include "support/RecordingMessageBox.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// True when process `pid` holds an flock on the file with inode `inode`.
bool HoldsLock(pid_t pid, ino_t inode) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string who = " " + std::to_string(pid) + " ";
    const std::string what = ":" + std::to_string(inode) + " ";
    while (std::getline(locks, line))
        if (line.find("FLOCK") != std::string::npos && line.find(who) != std::string::npos &&
            line.find(what) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(Startup, SecondStartIsRefusedWhileTheFirstRunsAndAllowedAfterItWasKilled) {
    TempDir dir;
    const auto run = dir / "run";
    std::filesystem::create_directories(run);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    // The first copy: the real program, with settings and its database folder
    // in place so that it asks nothing.
    std::filesystem::create_directories(dir / "programs" / "Common Files" / "KyrDB30");
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" +
                       (dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db").string() + "\n");
    const pid_t first = fork();
    if (first == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(NIMBARA_BINARY, NIMBARA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(first, 0);
    const auto lockFile = platform::SingleInstanceLock::LockFile(kInstanceLockName);
    bool held = false;
    for (int i = 0; i < 20000 && !held; ++i) {  // bounded wait for the start
        struct stat st {};
        held = stat(lockFile.c_str(), &st) == 0 && HoldsLock(first, st.st_ino);
        if (!held) usleep(1000);
    }
    ASSERT_TRUE(held) << "the first copy did not take the lock";

    {
        ScopedMessageBox box;
        EXPECT_EQ(AcquireInstance(), nullptr);
        ASSERT_EQ(box.recorder->texts.size(), 1u);
        EXPECT_EQ(box.recorder->texts[0],
                  "Nimbara software is already running. You can only start it once.");
    }
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first copy must go on running";

    kill(first, SIGKILL);
    waitpid(first, &status, 0);
    ScopedMessageBox box;
    EXPECT_NE(AcquireInstance(), nullptr);
    EXPECT_TRUE(box.recorder->texts.empty());
}
