// Which other processes lock a file, as "/proc/locks" lists them: a lock on
// a file of another file system with the same inode number is not one on
// the file, also where both are tmpfs; where the list names another device
// than the file's status (a btrfs subvolume, whose device no mount has), the
// inode alone decides.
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

// The mounts as "/proc/self/mountinfo" lists them: a disk, two tmpfs, a
// second disk, and a btrfs subvolume, listed under the device of its file
// system (0:52), while its files have a device of their own (0:55).
const char kMounts[] =
    "27 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
    "45 27 0:45 / /run/studio rw,relatime - tmpfs tmpfs rw\n"
    "46 27 0:46 / /run/andere rw,relatime - tmpfs tmpfs rw\n"
    "47 27 8:17 / /mnt/daten rw,relatime - ext4 /dev/sdb1 rw\n"
    "48 27 0:52 /@home /home rw,relatime - btrfs /dev/vdb rw,subvol=/@home\n";

const db::FileId kOnDisk{makedev(0xfe, 0x01), 10953134};
const db::FileId kOnTmpfs{makedev(0, 45), 10953134};
const db::FileId kOnSubvolume{makedev(0, 55), 10953134};

const ListCase kListCases[] = {
    {"the same device and inode", kOnDisk, "1: POSIX  ADVISORY  READ 4711 fe:01:10953134 128 128\n", {4711}},
    {"the same inode on another disk", kOnDisk, "1: POSIX  ADVISORY  READ 4711 08:01:10953134 128 128\n", {}},
    {"the same inode on another device of the same kind", kOnDisk,
     "1: POSIX  ADVISORY  WRITE 4711 fe:00:10953134 0 EOF\n", {}},
    {"another inode on the same device", kOnDisk, "1: POSIX  ADVISORY  READ 4711 fe:01:10953135 128 128\n", {}},
    {"a tmpfs, listed under its own device", kOnTmpfs, "1: POSIX  ADVISORY  READ 4711 00:2d:10953134 128 128\n",
     {4711}},
    {"the same inode on another tmpfs", kOnTmpfs, "1: POSIX  ADVISORY  READ 4711 00:2e:10953134 128 128\n", {}},
    {"a btrfs subvolume, listed under the device of its file system", kOnSubvolume,
     "1: POSIX  ADVISORY  READ 4711 00:34:10953134 128 128\n", {4711}},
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
    EXPECT_EQ(db::ProcessesLocking(c.list, kMounts, c.file, kSelf), c.locking);
}

INSTANTIATE_TEST_SUITE_P(Lists, FileLocksListTest, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) { return std::to_string(info.index); });

// A real lock held by another process, as the system lists it: found on the
// file; not on a file of another mounted file system (here /proc) with that
// inode number.
TEST(FileLocksTest, ALockOfAnotherProcessIsFoundOnTheFileAndNotOnAnotherFileSystem) {
    TempDir dir;
    const std::string file = (dir.path() / "kyr.s3db-shm").string();
    TempDir::Write(file, std::string(1024, '\0'));
    const db::FileId id = db::FileAt(file);
    ASSERT_TRUE(id);
    killed::Child holder(killed::HoldingALock(file, F_RDLCK, 128));
    std::int32_t locked = 0;
    ASSERT_TRUE(holder.Next(locked) && locked);
    EXPECT_EQ(db::OtherProcessesLocking(id), std::set<pid_t>{holder.Pid()});
    const dev_t procfs = db::FileAt("/proc").Device;
    ASSERT_NE(procfs, id.Device);
    EXPECT_EQ(db::OtherProcessesLocking({procfs, id.Inode}), std::set<pid_t>{});
}

}  // namespace
