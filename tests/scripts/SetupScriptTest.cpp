// The set-up scripts against a stand-in package manager, sudo, id, locale and
// sleep on the PATH: who gets root rights, when, and what the user reads while
// packages are installed, when sudo refuses, and when the package manager is
// busy or fails; and with a stand-in cmake and ctest, what the run command and
// the test command each install, build and start.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kScripts = NIMBARA_SCRIPTS_DIR;

// Each stand-in notes its call as one line in $STANDIN/calls.
const char* kStandIns[][2] = {
    {"dpkg-query",
     "[ -f \"$STANDIN/all-missing\" ] && exit 1\n"
     "for p; do :; done\n"
     "grep -qx \"$p\" \"$STANDIN/missing\" 2>/dev/null && exit 1\n"
     "printf 'install ok installed'\n"},
    {"apt-get",
     "echo \"apt-get $*\" >>\"$STANDIN/calls\"\n"
     "held=$(cat \"$STANDIN/held\" 2>/dev/null || echo 0)\n"
     "if [ \"$held\" -gt 0 ]; then\n"
     "  echo $((held - 1)) >\"$STANDIN/held\"\n"
     "  echo 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)' >&2\n"
     "  echo 'E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?' >&2\n"
     "  exit 100\n"
     "fi\n"
     "if [ \"$1\" = install ] && [ -f \"$STANDIN/broken\" ]; then\n"
     "  echo 'E: Unable to locate package pxlib-dev' >&2\n"
     "  exit 100\n"
     "fi\n"
     "if [ \"$1\" = update ]; then\n"
     "  echo 'Hit:1 http://deb.debian.org/debian bookworm InRelease'\n"
     "else\n"
     "  echo 'Get:1 http://deb.debian.org/debian bookworm/main amd64 cmake amd64 3.25.1-1 [5,607 kB]'\n"
     "  echo 'debconf: delaying package configuration, since apt-utils is not installed' >&2\n"
     "  echo 'Setting up cmake (3.25.1-1) ...'\n"
     "fi\n"},
    {"sudo",
     "echo \"sudo $*\" >>\"$STANDIN/calls\"\n"
     "if [ -f \"$STANDIN/refused\" ]; then\n"
     "  echo 'anna is not in the sudoers file.' >&2\n"
     "  exit 1\n"
     "fi\n"
     "[ \"$1\" = -v ] && exit 0\n"
     "[ \"$1\" = -- ] && shift\n"
     "exec \"$@\"\n"},
    {"id", "[ \"$1\" = -u ] && cat \"$STANDIN/uid\"\n"},
    {"locale", "[ -f \"$STANDIN/no-locale\" ] || echo de_DE.utf8\n"},
    {"localedef", "echo \"localedef $*\" >>\"$STANDIN/calls\"\n"},
    {"sleep", "echo \"sleep $*\" >>\"$STANDIN/calls\"\n"},
    {"npm", "echo \"npm $*\" >>\"$STANDIN/calls\"\n"},
};

struct ScriptRun {
    int status;
    std::string output;
};

class SetupScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(tmp_ / "bin");
        for (const auto& [name, body] : kStandIns)
            WriteCommand(tmp_ / "bin" / name, body);
        AsUid(0);
    }

    static void WriteCommand(const fs::path& file, const std::string& body) {
        TempDir::Write(file, "#!/bin/sh\n" + body);
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
    }

    void AsUid(int uid) { TempDir::Write(tmp_ / "uid", std::to_string(uid) + "\n"); }
    void Missing(const std::string& lines) { TempDir::Write(tmp_ / "missing", lines); }
    void LockHeldFor(int calls) { TempDir::Write(tmp_ / "held", std::to_string(calls) + "\n"); }

    // Runs a script with the stand-ins first on the PATH, as neither CI nor a
    // sudo session; `env` adds variables ("NAME=value ..."), `args` go to the
    // script.
    ScriptRun Script(const std::string& name, const std::string& env = "",
                     const std::string& path = "", const std::string& args = "") {
        const std::string command =
            "env -u CI -u SUDO_USER -u NIMBARA_COMMAND STANDIN='" + tmp_.path().string() + "' PATH='" +
            (path.empty() ? (tmp_ / "bin").string() + ":" + std::getenv("PATH") : path) +
            "' " + env + " bash '" + kScripts + "/" + name + "' " + args + " </dev/null 2>&1";
        ScriptRun run{-1, ""};
        FILE* out = popen(command.c_str(), "r");
        if (!out) return run;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, out)) run.output.append(buffer, n);
        const int status = pclose(out);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    std::vector<std::string> Calls(const std::string& command) const {
        std::vector<std::string> found;
        std::istringstream in(TempDir::Read(tmp_ / "calls"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(command + " ", 0) == 0) found.push_back(line);
        return found;
    }

    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    TempDir tmp_;
};

TEST_F(SetupScriptTest, NothingMissingAsksNobody) {
    for (const char* args : {"", "--tests"}) {
        for (int uid : {0, 1000}) {
            AsUid(uid);
            const ScriptRun run = Script("setup.sh", "", "", args);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_TRUE(Calls("sudo").empty()) << "uid " << uid << " " << args;
            EXPECT_TRUE(Calls("apt-get").empty()) << "uid " << uid << " " << args;
        }
    }
}

TEST_F(SetupScriptTest, RootInstallsWithoutSudo) {
    Missing("cmake\nqt6-charts-dev\n");
    const ScriptRun run = Script("setup.sh");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Calls("sudo").empty());
    EXPECT_EQ(Calls("apt-get"),
              (std::vector<std::string>{"apt-get update",
                                        "apt-get install -y --no-install-recommends cmake "
                                        "qt6-charts-dev"}));
}

TEST_F(SetupScriptTest, NormalAccountAsksSudoOnceForPackagesAndLocale) {
    AsUid(1000);
    Missing("cmake\n");
    TempDir::Write(tmp_ / "no-locale", "");
    const ScriptRun run = Script("setup.sh", "", "", "--tests");
    EXPECT_EQ(run.status, 0) << run.output;
    // The password is asked by `sudo -v`; the installation uses the rights it granted.
    EXPECT_EQ(Calls("sudo"),
              (std::vector<std::string>{
                  "sudo -v",
                  "sudo -- " + kScripts + "/install-packages.sh --locale de_DE.UTF-8 cmake"}))
        << run.output;
    EXPECT_EQ(Calls("apt-get").size(), 2u);
    EXPECT_EQ(Calls("localedef"),
              std::vector<std::string>{"localedef -i de_DE -f UTF-8 de_DE.UTF-8"});
}

TEST_F(SetupScriptTest, HeldLockIsWaitedForThenTheInstallGoesOn) {
    AsUid(1000);
    Missing("cmake\n");
    LockHeldFor(3);
    const ScriptRun run = Script("setup.sh");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Occurrences(run.output, "waiting up to ten minutes"), 1u) << run.output;
    EXPECT_NE(run.output.find("held by process 4242 (unattended-upgr)"), std::string::npos)
        << run.output;
    EXPECT_EQ(Calls("sleep").size(), 3u);
    EXPECT_EQ(Calls("sudo").size(), 2u);
    ASSERT_FALSE(Calls("apt-get").empty());
    EXPECT_EQ(Calls("apt-get").back().rfind("apt-get install", 0), 0u);
}

TEST_F(SetupScriptTest, LockHeldLongerThanTenMinutesFailsWithTheMessage) {
    Missing("cmake\n");
    LockHeldFor(1000);
    const ScriptRun run = Script("setup.sh");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(Calls("sleep").size(), 120u);  // 5 s each
    EXPECT_NE(run.output.find("still busy after ten minutes"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("E: Could not get lock /var/lib/dpkg/lock-frontend"),
              std::string::npos);
    EXPECT_NE(run.output.find("could not install these packages: cmake"), std::string::npos);
}

TEST_F(SetupScriptTest, FailedInstallShowsThePackageManagersMessageAndThePackages) {
    for (int uid : {0, 1000}) {
        AsUid(uid);
        Missing("cmake\npxlib-dev\n");
        TempDir::Write(tmp_ / "broken", "");
        const ScriptRun run = Script("setup.sh");
        EXPECT_NE(run.status, 0) << "uid " << uid;
        EXPECT_NE(run.output.find("E: Unable to locate package pxlib-dev"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("could not install these packages: cmake pxlib-dev"),
                  std::string::npos)
            << run.output;
        EXPECT_TRUE(Calls("sleep").empty());
    }
}

// Packages take minutes on a fresh machine: apt-get's own lines show how far
// it is, and its warnings are not swallowed.
TEST_F(SetupScriptTest, PackageInstallationShowsItsProgress) {
    for (int uid : {0, 1000}) {
        AsUid(uid);
        Missing("cmake\n");
        const ScriptRun run = Script("setup.sh");
        EXPECT_EQ(run.status, 0) << run.output;
        for (const char* line : {"setup: updating the package lists",
                                 "Hit:1 http://deb.debian.org/debian bookworm InRelease",
                                 "Get:1 http://deb.debian.org/debian bookworm/main amd64 cmake",
                                 "debconf: delaying package configuration",
                                 "Setting up cmake (3.25.1-1) ..."})
            EXPECT_NE(run.output.find(line), std::string::npos) << "uid " << uid << ": " << line
                                                                << "\n" << run.output;
    }
}

// The full test run fuzzes: a fresh machine gets clang with its sanitizer and
// libFuzzer runtimes, and gio for the menu entry's test.
TEST_F(SetupScriptTest, WhatTheTestRunNeedsIsInstalled) {
    Missing("clang\nlibclang-rt-dev\nlibglib2.0-bin\n");
    const ScriptRun run = Script("setup.sh", "", "", "--tests");
    EXPECT_EQ(run.status, 0) << run.output;
    ASSERT_FALSE(Calls("apt-get").empty()) << run.output;
    EXPECT_EQ(Calls("apt-get").back(),
              "apt-get install -y --no-install-recommends libglib2.0-bin clang libclang-rt-dev");
}

// The user's two commands, scripts/run.sh and scripts/test.sh, with a stand-in
// cmake that "builds" a program noting its start, and a stand-in ctest.
class SetupCommandsTest : public SetupScriptTest {
protected:
    void SetUp() override {
        SetupScriptTest::SetUp();
        WriteCommand(tmp_ / "bin" / "cmake",
                     "echo \"cmake $*\" >>\"$STANDIN/calls\"\n"
                     "if [ \"$1\" = -S ]; then\n"
                     "  for a; do case $a in -DNIMBARA_TESTS=*) tests=${a#*=} ;; esac; done\n"
                     "  mkdir -p \"$4\"\n"
                     "  [ -n \"$tests\" ] && echo \"NIMBARA_TESTS:BOOL=$tests\" >\"$4/CMakeCache.txt\"\n"
                     "elif [ \"$1\" = --build ]; then\n"
                     "  mkdir -p \"$2/src/app\"\n"
                     "  printf '#!/bin/sh\\necho \"nimbara $*\" >>\"$STANDIN/calls\"\\n' >\"$2/src/app/nimbara\"\n"
                     "  chmod +x \"$2/src/app/nimbara\"\n"
                     "fi\n"
                     "exit 0\n");
        WriteCommand(tmp_ / "bin" / "ctest", "echo \"ctest $*\" >>\"$STANDIN/calls\"\n");
    }

    // Runs one of the two commands on the stand-in build folder; arguments of
    // the test command keep it from fuzzing, which would build with clang.
    ScriptRun Command(const std::string& name) {
        return Script(name, "NIMBARA_BUILD_DIR='" + (tmp_ / "build").string() + "'", "",
                      name == "test.sh" ? "-L scripts" : "--an-argument");
    }

    // The steps of the last command, as words: how it configured (the tests'
    // option), what it built, each test pass, the program's start; then
    // forgets them for the next command.
    std::vector<std::string> Steps() {
        std::vector<std::string> steps;
        std::istringstream in(TempDir::Read(tmp_ / "calls"));
        for (std::string line; std::getline(in, line);) {
            const size_t option = line.find("-DNIMBARA_TESTS=");
            if (line.rfind("cmake -S ", 0) == 0)
                steps.push_back(std::string(line.find(" -G Ninja") != std::string::npos ? "configure "
                                                                                        : "reconfigure ") +
                                (option == std::string::npos ? "without the option"
                                                 : line.substr(option, line.find(' ', option) - option)));
            else if (line.rfind("cmake --build ", 0) == 0)
                steps.push_back(line.ends_with(" --target nimbara manual") ? "build the program"
                                                                           : "build everything");
            else if (line.rfind("ctest ", 0) == 0)
                steps.push_back("test");
            else if (line.rfind("nimbara ", 0) == 0)
                steps.push_back(line);
        }
        fs::remove(tmp_ / "calls");
        return steps;
    }

    // The packages of the last installation.
    std::set<std::string> Installed() const {
        std::set<std::string> packages;
        const std::vector<std::string> installs = Calls("apt-get install");
        if (installs.empty()) return packages;
        std::istringstream words(installs.back());
        for (std::string word; words >> word;)
            if (word != "apt-get" && word != "install" && word[0] != '-') packages.insert(word);
        return packages;
    }
};

// A trainer's desktop gets what the program's build and run need, and no test
// tool (no window manager adding a session to the login screen, no X server,
// no compiler runtimes, no German locale forced on it); the test command adds
// them.
TEST_F(SetupCommandsTest, TheRunCommandInstallsNoTestToolAndTheTestCommandAddsThem) {
    const std::vector<std::string> program = {
        "build-essential", "cmake",       "ninja-build",     "pkg-config",  "ca-certificates",
        "qt6-base-dev", "qt6-charts-dev", "qt6-svg-dev", "qt6-multimedia-dev",
        "qt6-translations-l10n", "libsecret-1-dev", "pxlib-dev", "libcurl4-openssl-dev",
        "fonts-liberation", "fonts-dejavu-core"};
    const std::vector<std::string> testTools = {
        "xvfb",    "xauth", "xdotool", "openbox", "libgtest-dev", "libgmock-dev", "clang",
        "libclang-rt-dev", "locales", "tzdata", "python3", "openssl", "sqlite3", "unzip",
        "poppler-utils", "desktop-file-utils", "libglib2.0-bin"};
    AsUid(1000);
    TempDir::Write(tmp_ / "all-missing", "");
    TempDir::Write(tmp_ / "no-locale", "");

    const ScriptRun run = Command("run.sh");
    EXPECT_EQ(run.status, 0) << run.output;
    std::set<std::string> installed = Installed();
    for (const std::string& p : program) EXPECT_TRUE(installed.contains(p)) << "run.sh: " << p;
    for (const std::string& p : testTools) EXPECT_FALSE(installed.contains(p)) << "run.sh: " << p;
    EXPECT_TRUE(Calls("localedef").empty());
    EXPECT_EQ(Steps().back(), "nimbara --an-argument") << run.output;

    const ScriptRun test = Command("test.sh");
    EXPECT_EQ(test.status, 0) << test.output;
    installed = Installed();
    for (const auto& list : {program, testTools})
        for (const std::string& p : list) EXPECT_TRUE(installed.contains(p)) << "test.sh: " << p;
    EXPECT_EQ(Calls("localedef"), std::vector<std::string>{"localedef -i de_DE -f UTF-8 de_DE.UTF-8"});
}

// The run command builds the program without the tests (which would need
// GoogleTest) and starts it; the test command builds everything in the same
// folder. Either may come first, and the run command after the tests neither
// drops them nor builds them again.
TEST_F(SetupCommandsTest, TheProgramIsBuiltWithoutTheTestsAndTheTestsAddThemInEitherOrder) {
    const std::vector<std::string> runFirst = {"configure -DNIMBARA_TESTS=OFF", "build the program",
                                               "nimbara --an-argument"};
    const std::vector<std::string> runAfterTests = {"build the program", "nimbara --an-argument"};
    const struct {
        std::string command;
        std::vector<std::string> steps;
    } orders[][3] = {
        {{"run.sh", runFirst},
         {"test.sh", {"reconfigure -DNIMBARA_TESTS=ON", "build everything", "test", "test"}},
         {"run.sh", runAfterTests}},
        {{"test.sh", {"configure -DNIMBARA_TESTS=ON", "build everything", "test", "test"}},
         {"run.sh", runAfterTests},
         {"test.sh", {"build everything", "test", "test"}}},
    };
    for (const auto& order : orders) {
        fs::remove_all(tmp_ / "build");
        for (const auto& [command, steps] : order) {
            const ScriptRun run = Command(command);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(Steps(), steps) << order[0].command << " first, then " << command;
        }
    }
}

// Without root rights from sudo, whether it is missing or refuses (no rule
// for the account, wrong password), the user reads sudo's own line and the
// command to type as root.
TEST_F(SetupScriptTest, NoRightsFromSudoNamesTheCommandToTypeAsRoot) {
    // A PATH of the stand-ins and links to every real command but sudo.
    const fs::path tools = tmp_ / "tools";
    fs::create_directories(tools);
    std::istringstream dirs(std::getenv("PATH"));
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            const fs::path link = tools / entry.path().filename();
            if (entry.path().filename() != "sudo" && !fs::exists(link, ec))
                fs::create_symlink(entry.path(), link, ec);
        }
    }
    const fs::path noSudo = tmp_ / "no-sudo";
    fs::create_directories(noSudo);
    for (const auto& [name, body] : kStandIns)
        if (std::string(name) != "sudo") WriteCommand(noSudo / name, body);
    TempDir::Write(tmp_ / "refused", "");

    const struct {
        std::string path, reason, sudoSays;
    } cases[] = {
        {noSudo.string() + ":" + tools.string(), "sudo is not installed", ""},
        {"", "sudo refused", "anna is not in the sudoers file."},
    };
    AsUid(1000);
    Missing("cmake\n");
    for (const auto& c : cases) {
        // The hint names the command the user typed, also when the set-up
        // was started by it.
        for (const char* name : {"setup.sh", "test.sh"}) {
            SCOPED_TRACE(name);
            const ScriptRun run = Script(name, "", c.path);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output.find(c.sudoSays), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("installing needs root rights, and " + c.reason +
                                      ". As root (su -), type:\n  " + kScripts +
                                      "/install-packages.sh cmake\nthen, as yourself again, run the same "
                                      "command once more:\n  " + kScripts + "/" + name + "\n"),
                      std::string::npos)
                << run.output;
        }
    }
    EXPECT_EQ(Calls("sudo"), (std::vector<std::string>{"sudo -v", "sudo -v"}));
    EXPECT_TRUE(Calls("apt-get").empty());
}

// Started through sudo, no script builds or starts anything; each says what to
// type instead. CI, which may run as root through sudo, goes on as before.
TEST_F(SetupScriptTest, ThroughSudoEachScriptRefusesAndNamesTheCommand) {
    Missing("cmake\n");
    for (const char* name : {"setup.sh", "build.sh", "run.sh", "test.sh"}) {
        const ScriptRun run = Script(name, "SUDO_USER=anna");
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.output.find("started through sudo"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("  " + kScripts + "/" + name), std::string::npos)
            << run.output;
    }
    EXPECT_TRUE(Calls("apt-get").empty());

    const ScriptRun ci = Script("setup.sh", "SUDO_USER=anna CI=true");
    EXPECT_EQ(ci.status, 0) << ci.output;
    EXPECT_EQ(Calls("apt-get").size(), 2u);
}

}  // namespace
