// One copy only: a second start is refused while the first runs, and allowed
// again after the first was killed. The session's end quits the program.
#include "AppTestSupport.h"
#include "app/Startup.h"
#include "db/DatabaseOpener.h"
#include "model/Settings.h"
#include "platform/StringTable.h"
#include "support/InChild.h"
#include "support/OtherUser.h"
#include "support/KilledWriter.h"
#include "support/RecordingMessageBox.h"
#include "support/SuperJournal.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <functional>
#include <poll.h>
#include <gtest/gtest.h>
#include <sstream>
#include <map>
#include <optional>
#include <sys/inotify.h>
#include <sys/resource.h>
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

// Settings and the database folder in place, so that a start asks nothing.
// The runtime folder is one Qt accepts (no one else may enter it); a folder
// the program made in place of a refused one would appear in dir/tmp.
void PrepareQuietStart(const TempDir& dir) {
    const auto run = dir / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "programs" / "Common Files" / "KyrDB30");
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" +
                       (dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db").string() + "\n");
}

// Starts the real program so that it asks nothing, and returns once it holds
// the single-instance lock.
pid_t StartProgram(const TempDir& dir) {
    PrepareQuietStart(dir);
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

namespace {

// The write end of a pipe to the test: the started program notes there that
// it has come to the state the test waits for.
int notePipe = -1;

// Runs in the started program as its application is made: watches for the
// state, and notes it once it holds.
void NoteWhen(std::function<bool()> state) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, state] {
        if (!state()) return;
        const char byte = 1;
        [[maybe_unused]] const auto written = write(notePipe, &byte, 1);
        timer->stop();
    });
    timer->start(5);
}

// The main window waits for the user in the program's event loop.
void NoteTheMainLoop() {
    NoteWhen([] { return QThread::currentThread()->loopLevel() == 1 && !QApplication::activeModalWidget(); });
}

// The folder question waits for an answer.
void NoteTheFolderQuestion() {
    NoteWhen([] {
        const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->text().contains("existiert nicht");
    });
}

// Starts the program in a child of this process, `inChild` run there first
// and `note` as its application is made; true once the state was noted
// (within a generous limit: a start that hangs or dies never notes it). A
// program that did not get there is killed; `status` tells how it ended.
bool StartUntilNoted(pid_t& pid, void (*note)(), void (*inChild)() = nullptr, int* status = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        notePipe = fds[1];
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (inChild) inChild();
        qAddPreRoutine(note);
        static char name[] = "nimbara";
        static char* argv[] = {name, nullptr};
        _exit(RunNimbara(1, argv));
    }
    close(fds[1]);
    pollfd noted{fds[0], POLLIN, 0};
    char byte = 0;
    const bool came = poll(&noted, 1, 60000) == 1 && read(fds[0], &byte, 1) == 1;
    close(fds[0]);
    if (!came) {
        kill(pid, SIGKILL);
        waitpid(pid, status, 0);
    }
    return came;
}

}  // namespace

// The session's end (SIGTERM, SIGHUP) and Ctrl+C end the program the ordinary
// way, with its clean-up, instead of killing it.
TEST(Startup, TheEndOfTheSessionEndsTheProgramTheOrdinaryWay) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        PrepareQuietStart(dir);
        pid_t pid = 0;
        ASSERT_TRUE(StartUntilNoted(pid, NoteTheMainLoop)) << "the program did not come to its event loop";
        ExpectEndsTheOrdinaryWayOn(signal, pid, "the program did not end");
        ExpectNothingLeftInTmp(dir);
    }
}

// The first start asks whether to make the database folder. A logout while
// that question waits (SIGTERM) ends the program as from the main window: the
// question gets its cancelling answer, nothing is made, the program exits.
TEST(Startup, TheEndOfTheSessionEndsTheFirstStartWhileItsQuestionWaits) {
    TempDir dir;
    const auto run = dir / "run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    pid_t pid = 0;
    ASSERT_TRUE(StartUntilNoted(pid, NoteTheFolderQuestion)) << "the folder question did not come";
    ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end while its question waited");
    EXPECT_FALSE(std::filesystem::exists(dir / "programs" / "Common Files" / "KyrDB30"));
}

// Without a runtime folder of its own the lock lies in a folder "nimbara-<uid>"
// under /tmp. When another user made that folder first, or opened it to
// everyone, the program said "already running" although no copy ran; now it
// says what is wrong with the folder, and does not start.
TEST(Startup, ALockFolderThatCannotBeUsedIsNamedNotTakenForARunningCopy) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    const fs::path folder = dir / "tmp" / ("nimbara-" + std::to_string(geteuid()));
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all);

    ScopedMessageBox box;
    EXPECT_EQ(AcquireInstance(), nullptr);
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_EQ(box.recorder->texts[0],
              platform::FormatStr(platform::LoadStr(9025),
                                  {platform::FormatStr(platform::LoadStr(9024), {folder.string()})}));
    EXPECT_TRUE(fs::is_empty(folder));

    if (runtime.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    if (tmp.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", tmp.c_str(), 1);
}

namespace {

// Where the started program writes the texts of its message boxes.
std::filesystem::path boxesFile;

// Runs in the started program: each message box is written down and answered
// with OK, as a user at the screen would; once the main window waits in the
// event loop, that is noted.
void AnswerBoxesAndNoteTheMainLoop() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::ofstream(boxesFile, std::ios::app) << box->text().toStdString() << "\n--\n";
            box->accept();
            return;
        }
        if (QThread::currentThread()->loopLevel() != 1 || QApplication::activeModalWidget()) return;
        const char byte = 1;
        [[maybe_unused]] const auto written = write(notePipe, &byte, 1);
        timer->stop();
    });
    timer->start(5);
}

// The started program's temporary folder, beside the texts of its boxes.
void UseTheTestsTmp() { setenv("TMPDIR", (boxesFile.parent_path() / "tmp").c_str(), 1); }

std::string How(int status) {
    return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                               : "exit code " + std::to_string(WEXITSTATUS(status));
}

// Runs the real start in a child that answers its boxes into "boxes.txt" of
// `dir`, and waits for its end: a start that waits for good never comes back
// from here. The child's status; nothing when there was no child.
std::optional<int> StartToItsEnd(const TempDir& dir) {
    boxesFile = dir / "boxes.txt";
    const pid_t pid = fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        UseTheTestsTmp();
        qAddPreRoutine(AnswerBoxesAndNoteTheMainLoop);
        static char name[] = "nimbara";
        static char* argv[] = {name, nullptr};
        _exit(RunNimbara(1, argv));
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return std::nullopt;
    return status;
}

}  // namespace

// "settings.ini" as a FIFO hung the start before any window (the read waited
// for a writer), and SIGTERM did not end it; "general.ini" likewise. Only a
// regular file is read now: a FIFO, a link to one or a folder is named, the
// start goes on with the defaults, and the thing in the file's place is left
// as it is.
TEST(Startup, ASettingsFileThatIsNoRegularFileIsNamedAndTheStartGoesOn) {
    namespace fs = std::filesystem;
    const auto fifo = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        mkfifo(file.c_str(), 0600);
    };
    const auto linkToFifo = [](const fs::path& file) {
        mkfifo((file.parent_path() / "fifo").c_str(), 0600);
        fs::create_symlink(file.parent_path() / "fifo", file);
    };
    const auto folder = [](const fs::path& file) { fs::create_directories(file); };
    const auto unreadSettings = [](const fs::path& file, const std::string& why) {
        return "Die Einstellungsdatei \"" + file.string() + "\" konnte nicht gelesen werden: \"" + file.string() +
               why + "\nEs werden die Standardeinstellungen verwendet.\n--\n";
    };
    const std::string notAFile = "\" ist keine gewöhnliche Datei.";
    const struct {
        const char* what;
        fs::path file;  // below the test's folder
        std::function<void(const fs::path&)> make;
        std::function<std::string(const fs::path&)> named;
    } cases[] = {
        {"settings.ini as a FIFO", "config/settings.ini", fifo,
         [&](const fs::path& f) { return unreadSettings(f, notAFile); }},
        {"settings.ini as a link to a FIFO", "config/settings.ini", linkToFifo,
         [&](const fs::path& f) { return unreadSettings(f, notAFile); }},
        {"settings.ini as a folder", "config/settings.ini", folder,
         [&](const fs::path& f) { return unreadSettings(f, "\" ist ein Ordner, keine Datei."); }},
        {"general.ini as a FIFO", "programs/KYR Labs/general.ini", fifo,
         [&](const fs::path& f) {
             return "Die Datei, die die Marke des Programms wählt, konnte nicht gelesen werden: \"" + f.string() +
                    notAFile + "\nEs wird die gewöhnliche Marke verwendet.\n--\n";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PrepareQuietStart(dir);
        const fs::path file = dir / c.file.string();
        if (c.file.filename() == "settings.ini") fs::remove(file);
        c.make(file);
        const auto type = fs::symlink_status(file).type();
        boxesFile = dir / "boxes.txt";
        pid_t pid = 0;
        int status = 0;
        ASSERT_TRUE(StartUntilNoted(pid, AnswerBoxesAndNoteTheMainLoop, UseTheTestsTmp, &status))
            << "the start did not come to its window: " << How(status);
        EXPECT_EQ(TempDir::Read(dir / "boxes.txt"), c.named(file));
        ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end");
        EXPECT_EQ(fs::symlink_status(file).type(), type);
        ExpectNothingLeftInTmp(dir);
    }
}

// The settings folder check of the start changed by path what it had checked
// by path: a link there to a folder of the user's open to all had its target
// made 0700 without a word; run as root, a folder everyone shares (1777, as
// /tmp is) lost its sticky bit, and a link to another's folder was named as
// belonging to them. Each is now named at the start as what it is and left
// as it was; a password file others may read is made the owner's alone.
TEST(Startup, WhatStandsInTheSettingsFoldersPlaceIsNamedAndLeftAsItIs) {
    namespace fs = std::filesystem;
    const auto openFolder = [](const fs::path& place) {
        return "In den Ordner \"" + place.string() + "\" dürfen auch andere Benutzer schreiben.";
    };
    const auto nobodys = [](const fs::path& place) {
        return "\"" + place.string() + "\" gehört nicht diesem Benutzer, sondern \"nobody\".";
    };
    const struct {
        const char* what;
        bool needsRoot;
        mode_t mode;  // of the folder that holds "settings.ini"
        bool linked;  // the settings folder is a link to it
        std::function<std::string(const fs::path&)> problem;  // of that folder; none: no message
    } cases[] = {
        {"a link to the user's folder open to all", false, 0777, true, openFolder},
        {"a folder shared by everyone (1777)", false, 01777, false, openFolder},
        {"a password file others may read", false, 0755, false, nullptr},
        {"another's folder", true, 0755, false, nobodys},
        {"a link to another's folder", true, 0755, true, nobodys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        PrepareQuietStart(dir);
        const fs::path place = dir / "config";
        TempDir::Write(place / "secrets", "quorvex-password=alt\n");
        fs::permissions(place / "secrets", fs::perms(0644));
        fs::path folder = place;
        if (c.linked) {
            folder = dir / "shared";
            fs::rename(place, folder);
            fs::create_symlink(folder, place);
        }
        if (c.needsRoot && !GiveToNobody(folder)) GTEST_SKIP() << kNeedsRootToGiveAway;
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(stat(folder.c_str(), &before), 0);

        boxesFile = dir / "boxes.txt";
        pid_t pid = 0;
        int status = 0;
        ASSERT_TRUE(StartUntilNoted(pid, AnswerBoxesAndNoteTheMainLoop, UseTheTestsTmp, &status))
            << "the start did not come to its window: " << How(status);
        ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end");
        std::string named;
        if (c.problem) {
            const fs::path target = fs::canonical(folder);
            named = c.linked ? "\"" + place.string() + "\" ist eine symbolische Verknüpfung auf \"" + target.string() +
                                   "\"; Nimbara ändert dort nichts. " + c.problem(target)
                             : c.problem(place);
            named = "Der Einstellungsordner ist nicht vor anderen Benutzern geschützt: " + named +
                    "\nNimbara speichert dort kein Kennwort für den Webdienst.\n--\n";
        }
        EXPECT_EQ(TempDir::Read(dir / "boxes.txt"), named);
        struct stat after {};
        ASSERT_EQ(stat(folder.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(fs::is_symlink(place), c.linked);
        // The password file is the owner's alone once the program could use
        // it; where it could not, it is left as it was.
        struct stat secrets {};
        ASSERT_EQ(stat((folder / "secrets").c_str(), &secrets), 0);
        EXPECT_EQ(secrets.st_mode & 0777, c.problem ? 0644u : 0600u);
        EXPECT_EQ(TempDir::Read(folder / "secrets"), "quorvex-password=alt\n");
        ExpectNothingLeftInTmp(dir);
    }
}

namespace {

// As AnswerBoxesAndNoteTheMainLoop, but the file-size limit of the started
// program is lifted as soon as a box shows, so that its text can be noted.
void LiftTheLimitAndAnswerBoxes() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::ofstream(boxesFile, std::ios::app) << box->text().toStdString() << "\n--\n";
        box->accept();
    });
    timer->start(5);
}

}  // namespace

// A first start under "ulimit -f 0" said the database "kann nicht geöffnet
// werden: disk I/O error" and left an empty "kyr.s3db", which the next start
// took for a database. The message names the file that could not be written
// and why, the program ends, and no database file is left.
TEST(Startup, AFirstStartThatCannotWriteTheDatabaseNamesTheFileAndLeavesNone) {
    namespace fs = std::filesystem;
    TempDir dir;
    PrepareQuietStart(dir);
    const fs::path file = dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db";
    boxesFile = dir / "boxes.txt";
    pid_t pid = 0;
    int status = 0;
    const bool came = StartUntilNoted(pid, LiftTheLimitAndAnswerBoxes, [] {
        UseTheTestsTmp();
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
    }, &status);
    EXPECT_FALSE(came);
    EXPECT_TRUE(WIFEXITED(status)) << How(status);
    const auto told = [&](const std::string& written) {
        return platform::FormatStr(platform::LoadStr(9603),
                                   {file.string(), platform::FormatStr(platform::LoadStr(9931),
                                                                       {written, platform::LoadStr(9943)})}) +
               "\n--\n";
    };
    const std::string boxes = TempDir::Read(dir / "boxes.txt");
    EXPECT_TRUE(boxes == told(file.string()) || boxes == told(file.string() + "-journal")) << boxes;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
    ExpectNothingLeftInTmp(dir);
}

// Under a file-size limit (ulimit -f 64), the copy of a damaged settings file
// of 100 KB ended the program with SIGXFSZ at once, without a window, and left
// a 64 KiB temporary file at every start. The write now fails as a write, is
// told like a full disk, leaves nothing behind, and the start goes on.
TEST(Startup, AWritePastTheFileSizeLimitIsToldAndLeavesNothing) {
    namespace fs = std::filesystem;
    TempDir dir;
    PrepareQuietStart(dir);
    const fs::path file = dir / "config" / "settings.ini";
    const std::string damaged = TempDir::Read(file) + "[Mine]\r\n" + std::string(100 * 1024, 'x') + "\r\n" +
                                std::string(64, '\0');
    TempDir::Write(file, damaged);
    boxesFile = dir / "boxes.txt";
    pid_t pid = 0;
    int status = 0;
    const bool came = StartUntilNoted(pid, AnswerBoxesAndNoteTheMainLoop, [] {
        UseTheTestsTmp();
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    }, &status);
    ASSERT_TRUE(came) << "the start did not come to its window: " << How(status);
    const fs::path copy = file.string() + ".broken";
    EXPECT_EQ(TempDir::Read(dir / "boxes.txt"),
              "Die Einstellungsdatei \"" + file.string() + "\" ist beschädigt. Es werden die lesbaren Zeilen vor der "
              "beschädigten Stelle verwendet, für alles Übrige die Standardeinstellungen. Eine Kopie \"" +
                  copy.string() + "\" der beschädigten Datei konnte nicht angelegt werden: \"" + copy.string() +
                  "\" kann nicht geschrieben werden: Die Datei ist zu groß.\nDie Datei wird erst überschrieben, wenn "
                  "diese Kopie angelegt werden kann.\n--\n");
    ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "config")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(TempDir::Read(file), damaged);
    ExpectNothingLeftInTmp(dir);
}

// A FIFO named "kyr.s3db-journal" beside the database (anyone who may write
// into a shared folder can make one) kept the start from ever showing a
// window: the engine's check for a leftover journal opened it for reading and
// waited for a writer, and SIGTERM could not end it; a "kyr.s3db-wal" the
// same. The start now names it and ends, and the test waits for that end.
TEST(Startup, AFifoBesideTheDatabaseIsNamedAndTheStartEnds) {
    namespace fs = std::filesystem;
    for (const char* side : {"-journal", "-wal"}) {
        SCOPED_TRACE(side);
        TempDir dir;
        PrepareQuietStart(dir);
        const fs::path database = dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db";
        // Made in a child: the settings it reads must not stay with this process.
        ASSERT_EQ(InChild([&] {
                      std::vector<std::uint8_t> key;
                      Settings::GetInstance().GetDatabaseKey(key);
                      DatabaseOpener opener("Kyr Database v.2.0", key, nullptr);
                      return opener.Open(database.string()) ? std::string("made") : opener.ErrorText();
                  }),
                  "made");
        const std::string bytes = TempDir::Read(database);
        const fs::path fifo = database.string() + side;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::optional<int> status = StartToItsEnd(dir);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status)) << How(*status);
        EXPECT_EQ(TempDir::Read(dir / "boxes.txt"),
                  platform::FormatStr(platform::LoadStr(9603),
                                      {database.string(), platform::FormatStr(platform::LoadStr(9871),
                                                                              {fifo.string(), platform::LoadStr(9872)})}) +
                      "\n--\n");
        EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
        EXPECT_EQ(TempDir::Read(database), bytes);
        ExpectNothingLeftInTmp(dir);
    }
}

// A journal beside "kyr.s3db" whose last record names a super-journal (only a
// transaction over several databases, which this program never makes, writes
// one; a shared folder is where such a journal comes from): its playback
// opened that name and deleted it. A FIFO of that name kept the start from
// ever showing a window; a document beside the database was deleted and the
// start went on as usual. Naming the database's own "-shm" (not there), the
// start deleted the journal unplayed and went on with a half-written file.
// The start now names the journal and ends, for a plain file and an
// enciphered one; file, journal and document stay.
TEST(Startup, AJournalNamingASuperJournalIsNamedAndTheStartEndsDeletingNothing) {
    namespace fs = std::filesystem;
    for (const bool enciphered : {false, true})
        for (const char* name : {"Leitung", "Notizen.txt", "kyr.s3db-shm"}) {
            SCOPED_TRACE(std::string(enciphered ? "enciphered, " : "plain, ") + name);
            TempDir dir;
            PrepareQuietStart(dir);
            const fs::path folder = dir / "programs" / "Common Files" / "KyrDB30";
            const fs::path database = folder / "kyr.s3db", named = folder / name;
            // Made in a child: the settings it reads must not stay with this process.
            ASSERT_EQ(InChild([&] {
                          std::vector<std::uint8_t> key;
                          if (enciphered) Settings::GetInstance().GetDatabaseKey(key);
                          const bool made = killed::Exec(database, key,
                                                         "CREATE TABLE Persons (ID integer primary key, LastName "
                                                         "text);" + killed::InsertPersons(500)) &&
                                            killed::LeaveCutOffSave(database, key);
                          return std::string(made ? "made" : "not made");
                      }),
                      "made");
            ASSERT_TRUE(superjournal::Name(killed::Journal(database), named.string()));
            if (named.extension() == ".txt") {
                TempDir::Write(named, "Trainingsplan\n");
            } else if (named.filename() == "Leitung") {
                ASSERT_EQ(mkfifo(named.c_str(), 0600), 0);
            }
            const std::string bytes = TempDir::Read(database), journal = TempDir::Read(killed::Journal(database));
            const std::optional<int> status = StartToItsEnd(dir);
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFEXITED(*status)) << How(*status);
            EXPECT_EQ(TempDir::Read(dir / "boxes.txt"),
                      platform::FormatStr(platform::LoadStr(9603),
                                          {database.string(),
                                           platform::FormatStr(platform::LoadStr(9880),
                                                               {killed::Journal(database), named.string()})}) +
                          "\n--\n");
            EXPECT_TRUE(TempDir::Read(database) == bytes) << "the file changed";
            EXPECT_TRUE(TempDir::Read(killed::Journal(database)) == journal) << "the journal changed";
            if (named.extension() == ".txt") EXPECT_EQ(TempDir::Read(named), "Trainingsplan\n");
            else if (named.filename() == "Leitung") EXPECT_EQ(fs::symlink_status(named).type(), fs::file_type::fifo);
            else EXPECT_FALSE(fs::exists(named));
            ExpectNothingLeftInTmp(dir);
        }
}

namespace {

// Starts the real program on `settings` (the default database's folder in
// place), answers its boxes, and returns their texts once the main window
// waits; the program is ended the ordinary way. "<no window>" when the start
// did not come to its window.
std::string StartOn(const TempDir& dir, const std::string& settings) {
    PrepareQuietStart(dir);
    TempDir::Write(dir / "config" / "settings.ini", settings);
    boxesFile = dir / "boxes.txt";
    pid_t pid = 0;
    int status = 0;
    if (!StartUntilNoted(pid, AnswerBoxesAndNoteTheMainLoop, UseTheTestsTmp, &status))
        return "<no window: " + How(status) + ">";
    ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end");
    ExpectNothingLeftInTmp(dir);
    return TempDir::Read(boxesFile);
}

}  // namespace

// A site's settings.ini with old Mac line ends (CR alone), or with a UTF-8
// byte-order mark before its first section: the start read no key of it (or
// none of that section), ignored the site's database and offered to make a
// new empty one in the default place. It opens the site's database now, and
// asks nothing.
TEST(Startup, SettingsFromAnotherEditorOpenTheSitesDatabase) {
    namespace fs = std::filesystem;
    const struct {
        const char* what;
        std::string first, end;
    } cases[] = {{"CR alone", "", "\r"}, {"byte-order mark", "\xEF\xBB\xBF", "\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path site = dir / "studio" / "kyr.s3db";
        fs::create_directories(site.parent_path());
        const std::string settings = c.first + "[Database]" + c.end + "Optional Path=" + site.string() + c.end +
                                     "[General]" + c.end + "Country=Germany" + c.end;
        EXPECT_EQ(StartOn(dir, settings), "");
        EXPECT_TRUE(fs::exists(site));
        EXPECT_FALSE(fs::exists(dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db"));
    }
}

// A settings file from which nothing can be read (another program's format)
// started with the defaults without a word, and the next OK of the settings
// dialog wrote them over it. The start names it now and keeps it whole.
TEST(Startup, ASettingsFileThatYieldsNothingIsKeptAndSaid) {
    TempDir dir;
    const auto file = dir / "config" / "settings.ini";
    const std::string foreign = "[Database]\r\nOptional Path: /daten/kyr.s3db\r\n";
    EXPECT_EQ(StartOn(dir, foreign),
              "Die Einstellungsdatei \"" + file.string() + "\" ist beschädigt. Es werden die lesbaren Zeilen vor der "
              "beschädigten Stelle verwendet, für alles Übrige die Standardeinstellungen; die Datei bleibt als \"" +
                  file.string() + ".broken\" erhalten.\n--\n");
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), foreign);
    EXPECT_EQ(TempDir::Read(file), foreign);
}

// A settings.ini of 100 MB was read whole at the start, twice, and left a
// copy of 100 MB beside it. It is named from its size now; nothing is read,
// copied or written.
TEST(Startup, ASettingsFileFarBeyondAnyRealOneIsNamedAndLeftAsItIs) {
    namespace fs = std::filesystem;
    TempDir dir;
    const auto file = dir / "config" / "settings.ini";
    PrepareQuietStart(dir);
    boxesFile = dir / "boxes.txt";
    fs::resize_file(file, 100u << 20);  // sparse
    pid_t pid = 0;
    int status = 0;
    ASSERT_TRUE(StartUntilNoted(pid, AnswerBoxesAndNoteTheMainLoop, UseTheTestsTmp, &status))
        << "the start did not come to its window: " << How(status);
    ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end");
    EXPECT_EQ(TempDir::Read(boxesFile),
              "Die Einstellungsdatei \"" + file.string() + "\" konnte nicht gelesen werden: \"" + file.string() +
                  "\" ist mit 100 MB zu groß für eine Einstellungsdatei (höchstens 4 MB); Nimbara liest sie nicht "
                  "und ändert nichts daran.\nEs werden die Standardeinstellungen verwendet.\n--\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "config")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(fs::file_size(file), 100u << 20);
    ExpectNothingLeftInTmp(dir);
}

// The start read "general.ini" once for every question about the brand (109
// MB: 40.8 s) and a damaged "settings.ini" twice (once more for its copy).
// Counted through inotify as the real program starts: each is opened once.
TEST(Startup, EachSettingsFileIsReadOncePerStart) {
    TempDir dir;
    PrepareQuietStart(dir);
    const auto file = dir / "config" / "settings.ini";
    TempDir::Write(file, TempDir::Read(file) + "[Company]\r\nName=Fitn" + std::string(64, '\0'));
    const auto brand = dir / "programs" / "KYR Labs" / "general.ini";
    TempDir::Write(brand, "[Body Composition Software]\r\nVersion=KYR Labs\r\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closing after each open keeps two opens from merging into one event.
    const int config = inotify_add_watch(watch, file.parent_path().c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    const int programs = inotify_add_watch(watch, brand.parent_path().c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    ASSERT_TRUE(config >= 0 && programs >= 0);
    boxesFile = dir / "boxes.txt";
    pid_t pid = 0;
    int status = 0;
    ASSERT_TRUE(StartUntilNoted(pid, AnswerBoxesAndNoteTheMainLoop, UseTheTestsTmp, &status))
        << "the start did not come to its window: " << How(status);
    std::map<std::string, int> opened;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_OPEN) && event->len > 0) ++opened[event->name];
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    ExpectEndsTheOrdinaryWayOn(SIGTERM, pid, "the program did not end");
    EXPECT_EQ(opened["settings.ini"], 1);
    EXPECT_EQ(opened["general.ini"], 1);
    EXPECT_NE(TempDir::Read(boxesFile).find("beschädigt"), std::string::npos);  // the damage is still said
}
