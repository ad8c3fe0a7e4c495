// What a test run leaves on the machine: nothing outside the build folder.
// Tests run with a home and XDG folders of their own there, and a test's
// temporary folder goes away also when the test made parts of it read-only.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = NIMBARA_BUILD_DIR;

TEST(TestIsolationTest, HomeAndXdgFoldersLieInTheBuildFolder) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        const fs::path folder = fs::weakly_canonical(value);
        EXPECT_EQ(folder.string().rfind(fs::weakly_canonical(kBuild).string() + "/", 0), 0u)
            << name << "=" << value;
        EXPECT_TRUE(fs::is_directory(folder)) << name << "=" << value;
    }
    // Qt uses a runtime folder only when no one else may enter it.
    struct stat st {};
    ASSERT_EQ(stat(std::getenv("XDG_RUNTIME_DIR"), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nor the user's session bus (keyring, portals).
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

TEST(TestIsolationTest, ReadOnlyFoldersOfATestAreRemovedWithIt) {
    fs::path root;
    {
        TempDir dir;
        root = dir.path();
        TempDir::Write(dir / "ro" / "daten.xls", "alt");
        TempDir::Write(dir / "ro" / "tief" / "kyr.s3db", "alt");
        fs::permissions(dir / "ro" / "tief", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(root));
}

// The build runs every test program to list its tests (test discovery), in
// the user's own environment: where XDG_RUNTIME_DIR is unset (su, ssh, CI) a
// program that made a Qt application then would leave a runtime folder in
// /tmp. Listing writes nothing anywhere.
TEST(TestIsolationTest, ListingTheTestsWritesNothing) {
    std::vector<fs::path> programs;
    for (const auto& entry : fs::recursive_directory_iterator(kBuild / "tests")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.ends_with("_tests") &&
            access(entry.path().c_str(), X_OK) == 0)
            programs.push_back(entry.path());
    }
    ASSERT_GT(programs.size(), 10u);
    TempDir dir;
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    for (const fs::path& program : programs) {
        SCOPED_TRACE(program.string());
        const fs::path err = dir / "stderr";
        const std::string command = "cd '" + dir.path().string() + "' && env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM TMPDIR='" +
                                    tmp.string() + "' '" + program.string() + "' --gtest_list_tests >/dev/null 2>'" +
                                    err.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "");
        EXPECT_TRUE(fs::is_empty(tmp));
        fs::remove(err);
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.path()), {}), std::vector<fs::path>{tmp});
    }
}

}  // namespace
