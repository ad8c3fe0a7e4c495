// One copy only: a second start is refused while the first runs, and allowed
// again after the first was killed. The session's end quits the program.
#include "AppTestSupport.h"
#include "app/Startup.h"
#include "support/RecordingMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <poll.h>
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

// Starts the real program, with settings and its database folder in place so
// that it asks nothing, and returns once it holds the single-instance lock.
// Its runtime folder is one Qt accepts (no one else may enter it); a folder it
// made in place of a refused one would appear in dir/tmp.
pid_t StartProgram(const TempDir& dir) {
    const auto run = dir / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "programs" / "Common Files" / "KyrDB30");
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" +
                       (dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db").string() + "\n");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        execl(NIMBARA_BINARY, NIMBARA_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid <= 0) return pid;
    const auto lockFile = platform::SingleInstanceLock::LockFile(kInstanceLockName);
    for (int i = 0; i < 20000; ++i) {  // bounded wait for the start
        struct stat st {};
        if (stat(lockFile.c_str(), &st) == 0 && HoldsLock(pid, st.st_ino)) return pid;
        usleep(1000);
    }
    return pid;
}

// The process's end status, or -1 when it has not ended within the bound.
int WaitForEnd(pid_t pid, int seconds) {
    int status = 0;
    for (int i = 0; i < seconds * 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(10000);
    }
    return -1;
}

// The started program made nothing in the temporary folder it was given.
void ExpectNothingLeftInTmp(const TempDir& dir) {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp")) left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}

// Sends `signal` and expects the program to end the ordinary way, with exit
// code 0, within the bound; one that goes on is killed.
void ExpectEndsTheOrdinaryWayOn(int signal, pid_t pid, const std::string& otherwise) {
    kill(pid, signal);
    const int status = WaitForEnd(pid, 30);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ADD_FAILURE() << otherwise;
        return;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST(Startup, SecondStartIsRefusedWhileTheFirstRunsAndAllowedAfterItWasKilled) {
    TempDir dir;
    const pid_t first = StartProgram(dir);
    ASSERT_GT(first, 0);
    const auto lockFile = platform::SingleInstanceLock::LockFile(kInstanceLockName);
    struct stat st {};
    ASSERT_TRUE(stat(lockFile.c_str(), &st) == 0 && HoldsLock(first, st.st_ino)) << "the first copy did not take the lock";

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
    ExpectNothingLeftInTmp(dir);
}

// The session's end (SIGTERM, SIGHUP) and Ctrl+C end the program the ordinary
// way, with its clean-up, instead of killing it.
TEST(Startup, TheEndOfTheSessionEndsTheProgramTheOrdinaryWay) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const pid_t pid = StartProgram(dir);
        ASSERT_GT(pid, 0);
        usleep(300000);  // into the event loop, mostly; a signal before it counts as well
        ExpectEndsTheOrdinaryWayOn(signal, pid, "the program did not end");
        ExpectNothingLeftInTmp(dir);
    }
}

namespace {

// The write end of a pipe to the test: the started program notes there that
// its question is open.
int questionPipe = -1;

// Runs in the started program as its application is made: watches for the
// folder question and notes it once it waits for an answer.
void NoteTheFolderQuestion() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->text().contains("existiert nicht")) return;
        const char byte = 1;
        [[maybe_unused]] const auto written = write(questionPipe, &byte, 1);
        timer->stop();
    });
    timer->start(5);
}

}  // namespace

// The first start asks whether to make the database folder. A logout while
// that question waits (SIGTERM) ends the program as from the main window: the
// question gets its cancelling answer, nothing is made, the program exits.
TEST(Startup, TheEndOfTheSessionEndsTheFirstStartWhileItsQuestionWaits) {
    TempDir dir;
    const auto run = dir / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        questionPipe = fds[1];
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qAddPreRoutine(NoteTheFolderQuestion);
        static char name[] = "nimbara";
        static char* argv[] = {name, nullptr};
        _exit(RunNimbara(1, argv));
    }
    close(fds[1]);
    pollfd asked{fds[0], POLLIN, 0};
    const bool open = poll(&asked, 1, 60000) == 1;
    close(fds[0]);
    if (!open) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the folder question did not come";
    }
    ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end while its question waited");
    EXPECT_FALSE(std::filesystem::exists(dir / "programs" / "Common Files" / "KyrDB30"));
}
