#pragma once
// Folders that are there but take no new file, as root makes them: one of
// root's that another user may not write, a read-only bind mount, and a file
// system whose file entries (inodes) are all taken. Each case holds the
// string-table text of the system's reason for the first try to make a file
// there. What a case needs in its folder beforehand is put there while it
// still takes files. The mounts need a process that may mount (root, outside a confined
// container): where it may not, their cases are listed as not made.
#include "support/SmallFileSystem.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class FoldersTakingNoFile {
public:
    struct Case {
        const char* What;
        std::filesystem::path Folder;
        bool AsNobody;  // the case is one of another user ("nobody")
        int Reason;     // the string-table id of the system's reason
    };

    // Made below `base`, which is opened to every user; `fill` puts into
    // each folder what it is to hold.
    explicit FoldersTakingNoFile(const std::filesystem::path& base,
                                 const std::function<void(const std::filesystem::path&)>& fill = {})
        : readOnly(base / "Quelle", base / "Nurlesen"), noEntries(base / "voll", "size=1m,nr_inodes=64") {
        namespace fs = std::filesystem;
        fs::permissions(base, fs::perms::all);
        const fs::path ofRoot = base / "Freigabe";
        fs::create_directories(ofRoot);
        if (fill) {
            fill(ofRoot);
            if (readOnly.readOnly) fill(base / "Quelle");
            if (noEntries.mounted) fill(noEntries.path);
        }
        fs::permissions(ofRoot, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        Note({"a folder of root's, as another user", ofRoot, true, 9936}, true);
        Note({"a read-only bind mount", readOnly.path, false, 9937}, readOnly.readOnly);
        Note({"a file system with no free file entry", noEntries.path, false, 9886}, noEntries.UseEveryFileEntry());
    }

    std::vector<Case> Made;  // the cases made here
    std::string NotMade;     // the others, for the reason of a skip

private:
    void Note(Case c, bool made) {
        if (made) Made.push_back(std::move(c));
        else NotMade += std::string(NotMade.empty() ? "" : ", ") + c.What;
    }

    ReadOnlyView readOnly;
    SmallFileSystem noEntries;
};
