// Every temporary file of the program follows one rule: $TMPDIR when it names
// a folder the user may write in, else /tmp, never the current folder; the
// lock folder too, which reads neither TMP nor TEMP. A temporary file has no
// name, so a kill leaves nothing behind.
#include "platform/SingleInstanceLock.h"
#include "platform/TemporaryFiles.h"
#include "support/OpenFiles.h"
#include "support/TempDir.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for one scope, or removes it (nullopt).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

}  // namespace

// TMPDIR naming a missing folder or a file made the backup's copy in the
// current folder, and the lock folder took TMP or TEMP, which nobody names.
TEST(TemporaryFiles, TmpdirIsFollowedOnlyWhenItNamesAFolderTheUserMayWriteIn) {
    TempDir dir;
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "other");
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    TempDir::Write(dir / "file", "not a folder");
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv tmp("TMP", (dir / "other").string());
    const ScopedEnv temp("TEMP", (dir / "other").string());
    const ScopedEnv tempdir("TEMPDIR", (dir / "other").string());
    const std::string lockFolder = "nimbara-" + std::to_string(geteuid());
    const struct {
        const char* what;
        std::optional<std::string> tmpdir;
        fs::path expected;
    } cases[] = {
        {"a folder", (dir / "tmp").string(), dir / "tmp"},
        {"not set", std::nullopt, "/tmp"},
        {"empty", "", "/tmp"},
        {"a missing folder", (dir / "missing").string(), "/tmp"},
        {"a file", (dir / "file").string(), "/tmp"},
        {"a relative name", "tmp", "/tmp"},
        {"a folder the user may not write in", (dir / "locked").string(), geteuid() == 0 ? dir / "locked" : "/tmp"},
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::TemporaryFolder(), c.expected);
        EXPECT_EQ(platform::SingleInstanceLock::LockFile("Nimbara_Software_mutex"),
                  c.expected / lockFolder / "Nimbara_Software_mutex.lock");
    }
    fs::current_path(cwd);
}

// The file is made in the temporary folder and written and read like any
// file, but no name shows in the folder, while the file is open nor after
// the program holding it was killed.
TEST(TemporaryFiles, ATemporaryFileHasNoNameAndIsGoneWithAKilledProgram) {
    TempDir dir;
    fs::create_directories(dir / "tmp");
    const ScopedEnv tmpdir("TMPDIR", (dir / "tmp").string());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int fd = platform::OpenTemporaryFile();
        const std::string bytes(1 << 20, 'x');
        char back[4] = {};
        const bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                        pread(fd, back, sizeof back, 4096) == ssize_t(sizeof back) && back[3] == 'x';
        const char answer = ok ? '1' : '0';
        if (write(ready[1], &answer, 1) != 1) _exit(2);
        for (;;) pause();
    }
    close(ready[1]);
    char answer = 0;
    const bool told = read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    ASSERT_TRUE(told);
    EXPECT_EQ(answer, '1');
    std::vector<openfiles::OpenFile> inTmp;
    for (const auto& file : openfiles::Held(pid))
        if (file.Path.parent_path() == dir / "tmp") inTmp.push_back(file);
    ASSERT_EQ(inTmp.size(), 1u);
    EXPECT_EQ(inTmp[0].Size, 1 << 20);
    EXPECT_EQ(Names(dir / "tmp"), std::vector<std::string>{});
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(Names(dir / "tmp"), std::vector<std::string>{});
}
