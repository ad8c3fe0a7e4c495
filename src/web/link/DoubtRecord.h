#pragma once
// The writes to the service that are in doubt, kept beside the settings, so
// that every run of the program for this user finds them, whichever database
// file it opens: a write whose answer did not come may still be carried out
// by the service until its hold ends, also after the program ended, was
// killed or went on with another file, and a hand-over from any file must
// count it as landed until then.
//
// One line per doubt, a JSON object: "file" (the database file that keeps
// the write), "key" (as the link holds it: a pending write's key, or
// "start_visit:" and the member for a visit start), "write" (the write as
// that file keeps it, none for a visit start), "run" (which run of the
// program kept it) and the hold's times ("sent_at", "lost_at",
// "not_before", UTC) with its "id", which the file keeps with the write (a
// line of the version before has none). The file is replaced as a whole (a
// temporary file beside it, then renamed), in a folder of this user's alone;
// never through a link, never another user's file. A line that cannot be
// read is named and passed over; the others count. A file larger than any
// record of ours is not read but set aside, and a new record begun; where it
// cannot be set aside, it stays where it lies and the record goes on in a
// file beside it. No file is written larger than it is read: the lines
// beyond go on there too. A change that moves lines between the two files
// writes the one that gains them first, so that no doubt is ever in neither.
#include "db/WatchedFiles.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "web/link/WriteHold.h"

#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class DoubtRecord {
public:
    struct Doubt {
        std::string File;
        std::string Key;
        std::string Write;
        std::string Run;
        WriteHold Hold;
    };

    // A line holds one write in doubt: the path of its database file, its
    // key, the write as kept there (a measurement with its results, a few
    // kilobytes) and its times. A write is in doubt only while on its way
    // and for two answer time-outs after, and the link sends one write at a
    // time and falls back after a failure, so a record holds a handful of
    // lines; two hundred of the largest still fit in 1 MB. A larger file is
    // no record of ours (damage, or another file put in its place), and
    // reading it would hold up the start: a megabyte of lines that fail to
    // parse takes about a second.
    static constexpr std::size_t kLargest = std::size_t(1) << 20;

    explicit DoubtRecord(std::filesystem::path file) : Path(std::move(file)) {}

    // The doubts kept, in the order they were kept. False, with `error`
    // naming the file, when it cannot be read (nothing is then read); true
    // with `error` naming what was passed over: lines that cannot be read,
    // or a file above kLargest, which is not read but set aside beside, or
    // else left where it lies while the record goes on in Continuation().
    bool Read(std::vector<Doubt>& doubts, std::string& error);
    // Keeps `doubt` in place of one of the same file, key and hold id, and
    // lets go of those whose hold ended before `now`. False, with `error`,
    // when the change could not be kept: the files could not be read or
    // replaced, or would grow beyond what is read; every doubt they held is
    // still there then (a line may stand in both files until its hold ends).
    // True when it was kept, with `error` saying what the read passed over.
    bool Keep(const Doubt& doubt, platform::TDateTime now, std::string& error);
    // The same for many doubts, with one read and one rewrite.
    bool Keep(const std::vector<Doubt>& doubts, platform::TDateTime now, std::string& error);
    // Lets go of the doubt of `file` and `key` whose hold is `hold` (by its
    // id; one of the version before by the moment it went out), so that the
    // other files' and other holds' of the same key stay, and of those whose
    // hold ended before `now`.
    bool Forget(const std::string& file, const std::string& key, const WriteHold& hold, platform::TDateTime now,
                std::string& error);

    // Whether the last read or change failed as the files or their folder
    // refused it (their rights, a link in their place, a full disk), not for
    // what they hold.
    bool Refused() const { return Refusal; }

    // The name of a database file as kept here: its full path, links and
    // "." resolved, so that two spellings of one file are one.
    static std::string FileName(const std::string& database);
    // Whether two names kept here name one file.
    static bool SameFile(const std::string& a, const std::string& b);

    const std::filesystem::path& GetPath() const { return Path; }
    // Where the record goes on: while a file too large lies in its place and
    // cannot be set aside, and with the lines beyond kLargest.
    std::filesystem::path Continuation() const;

    // Runs, when set, after a file too large was looked at and before it is
    // set aside: a test puts another file in its place there.
    static inline void (*BeforeSetAside)(const std::filesystem::path& record) = nullptr;
    // The system's calls that give a file another name: a test refuses them,
    // as file systems that cannot rename without replacing (or link) do.
    static inline int (*RenameCall)(int, const char*, int, const char*, unsigned) = &::renameat2;
    static inline int (*LinkCall)(int, const char*, int, const char*, int) = &::linkat;
    // How its files are replaced: a test cuts a change off there.
    static inline platform::ReplaceCalls Replacing{};

private:
    // One of the record's two files, as read.
    struct Part {
        std::filesystem::path File;
        db::FileId Id;            // the file read; none when there was none
        bool Stays = false;       // too large, and it could not be set aside:
        std::uintmax_t Size = 0;  // its size,
        int Unmoved = 0;          // and why
        std::size_t Lines = 0;    // the doubts read from it
    };
    // A line as a change writes it.
    struct Line {
        std::string Text;
        std::string Before;  // one kept anew in place of a line read: that line
        const Part* From;    // the file it was read from; none for a doubt new to the record
    };
    bool Read(std::vector<Doubt>& doubts, std::string& told, std::string& error, Part& record, Part& continued);
    bool ReadPart(Part& part, std::vector<Doubt>& doubts, std::string& told, std::string& error);
    bool SetAside(Part& part, const platform::OversizedFile& seen, std::string& told, std::string& error);
    bool GoOnBeside(const Part& record, const Part& continued, std::string& told, std::string& error);
    bool Change(const std::vector<Doubt>& kept, const Doubt* forgotten, platform::TDateTime now,
                std::string& error);
    bool Place(std::vector<Line>& lines, bool stays, std::size_t& head, std::string& error) const;
    bool Write(const std::vector<Line>& lines, std::size_t head, const std::vector<const Part*>& gone,
               const Part& record, const Part& continued, std::string& error);
    static bool HoldsWithout(const Part& part, const std::vector<Line>& lines, std::size_t head,
                             const std::vector<const Part*>& gone, const Part& record);
    bool Refuse() { return !(Refusal = true); }

    std::filesystem::path Path;
    bool Refusal = false;
};
