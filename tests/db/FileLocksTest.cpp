// Which other processes lock a file, as "/proc/locks" lists them: a lock on
// a file of another file system with the same inode number is not one on
// the file; where the list may name another device than the file's status
// (a layered file system), the inode alone decides.
#include "db/FileLocks.h"

#include "support/KilledWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct ListCase {
    const char* what;
    db::FileId file;
    const char* list;
    std::set<pid_t> locking;
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.what; }

class FileLocksListTest : public testing::TestWithParam<ListCase> {};

constexpr pid_t kSelf = 300;

const db::FileId kOnDisk{makedev(0xfe, 0x01), 10953134};
const db::FileId kOnOverlay{makedev(0, 0x2d), 10953134};

const ListCase kListCases[] = {
    {"the same device and inode", kOnDisk, "1: POSIX  ADVISORY  READ 4711 fe:01:10953134 128 128\n", {4711}},
    {"the same inode on another disk", kOnDisk, "1: POSIX  ADVISORY  READ 4711 08:01:10953134 128 128\n", {}},
    {"the same inode on another device of the same kind", kOnDisk,
     "1: POSIX  ADVISORY  WRITE 4711 fe:00:10953134 0 EOF\n", {}},
    {"another inode on the same device", kOnDisk, "1: POSIX  ADVISORY  READ 4711 fe:01:10953135 128 128\n", {}},
    {"a layered file system, listed under the disk beneath it", kOnOverlay,
     "1: POSIX  ADVISORY  READ 4711 fe:01:10953134 128 128\n", {4711}},
    {"a layered file system, listed under its own device", kOnOverlay,
     "1: POSIX  ADVISORY  READ 4711 00:2d:10953134 128 128\n", {4711}},
    {"a waiting lock, this process and an open file description's lock", kOnDisk,
     "1: POSIX  ADVISORY  WRITE 4711 fe:01:10953134 120 120\n"
     "1: -> POSIX  ADVISORY  WRITE 4712 fe:01:10953134 120 120\n"
     "2: POSIX  ADVISORY  READ 300 fe:01:10953134 128 128\n"
     "3: OFDLCK ADVISORY  READ  -1 fe:01:10953134 0 EOF\n"
     "4: FLOCK  ADVISORY  WRITE 4713 08:01:10953134 0 EOF\n",
     {4711, 4712}},
    {"a minor number over 9, in hexadecimal", db::FileId{makedev(8, 0x11), 77},
     "1: POSIX  ADVISORY  READ 4711 08:11:77 0 EOF\n2: POSIX  ADVISORY  READ 4712 08:17:77 0 EOF\n", {4711}},
};

TEST_P(FileLocksListTest, ALockCountsOnlyOnTheFileItself) {
    const ListCase& c = GetParam();
    EXPECT_EQ(db::ProcessesLocking(c.list, c.file, kSelf), c.locking);
}

INSTANTIATE_TEST_SUITE_P(Lists, FileLocksListTest, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) { return std::to_string(info.index); });

// A real lock held by another process, as the system lists it: found on the
// file; not on a file of another disk with that inode number.
TEST(FileLocksTest, ALockOfAnotherProcessIsFoundOnTheFileAndNotOnAnotherDisk) {
    TempDir dir;
    const std::string file = (dir.path() / "kyr.s3db-shm").string();
    TempDir::Write(file, std::string(1024, '\0'));
    const db::FileId id = db::FileAt(file);
    ASSERT_TRUE(id);
    killed::Child holder([&](int out) {
        const int fd = open(file.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 128;
        lock.l_len = 1;
        killed::Child::Report(out, fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0);
        pause();
    });
    std::int32_t locked = 0;
    ASSERT_TRUE(holder.Next(locked) && locked);
    EXPECT_EQ(db::OtherProcessesLocking(id), std::set<pid_t>{holder.Pid()});
    if (major(id.Device) != 0) {
        EXPECT_EQ(db::OtherProcessesLocking({makedev(major(id.Device) + 1, minor(id.Device)), id.Inode}),
                  std::set<pid_t>{});
    }
}

}  // namespace
