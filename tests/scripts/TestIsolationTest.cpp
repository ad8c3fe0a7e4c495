// What a test run leaves on the machine: nothing outside the build folder.
// Tests run with a home and XDG folders of their own there, and a test's
// temporary folder goes away also when the test made parts of it read-only.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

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

}  // namespace
