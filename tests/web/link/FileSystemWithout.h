#pragma once
// A file system that cannot rename without replacing (it answers EINVAL, as
// some network shares do), and one that cannot link either, for the record
// of writes in doubt, for as long as the guard lives.
#include "web/link/DoubtRecord.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class FileSystemWithout {
public:
    explicit FileSystemWithout(bool links) {
        DoubtRecord::RenameCall = &NoRenameWithoutReplacing;
        if (!links) DoubtRecord::LinkCall = &NoLink;
    }
    ~FileSystemWithout() {
        DoubtRecord::RenameCall = &::renameat2;
        DoubtRecord::LinkCall = &::linkat;
    }
    FileSystemWithout(const FileSystemWithout&) = delete;
    FileSystemWithout& operator=(const FileSystemWithout&) = delete;

private:
    static int NoRenameWithoutReplacing(int from, const char* name, int to, const char* newName, unsigned flags) {
        if (flags & RENAME_NOREPLACE) {
            errno = EINVAL;
            return -1;
        }
        return renameat2(from, name, to, newName, flags);
    }
    static int NoLink(int, const char*, int, const char*, int) {
        errno = EPERM;
        return -1;
    }
};
