#include "web/link/DoubtRecord.h"

#include "db/MoveAside.h"
#include "platform/NumberText.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace {

std::string LineOf(const DoubtRecord::Doubt& doubt) {
    JSONNode value = JSONNode::Object();
    value.PushBack(JSONNode::String("file", doubt.File));
    value.PushBack(JSONNode::String("key", doubt.Key));
    value.PushBack(JSONNode::String("write", doubt.Write));
    value.PushBack(JSONNode::String("run", doubt.Run));
    doubt.Hold.AddTo(value);
    return value.Write();
}

// Every line is written as one object; one that does not begin and end as
// an object is damaged without being parsed, so that a file of millions of
// such lines is read in a moment.
bool LooksLikeALine(std::string_view line) { return line.starts_with('{') && line.ends_with('}'); }

bool ReadLine(std::string_view line, DoubtRecord::Doubt& doubt) {
    if (!LooksLikeALine(line)) return false;
    try {
        const JSONNode value = JSONNode::Parse(line);
        const JSONNode* file = value.Find("file");
        const JSONNode* key = value.Find("key");
        const JSONNode* write = value.Find("write");
        const JSONNode* run = value.Find("run");
        if (!file || !key || !write || !run) return false;
        doubt.File = file->AsText();
        doubt.Key = key->AsText();
        doubt.Write = write->AsText();
        doubt.Run = run->AsText();
        return !doubt.File.empty() && !doubt.Key.empty() && doubt.Hold.ReadFrom(value);
    } catch (const std::exception&) {
        return false;
    }
}

// A hold that ended: its write can no longer be carried out. One still on
// its way when its program ended waits for the run that takes it over.
bool Ended(const WriteHold& hold, platform::TDateTime now) { return hold.Lost && hold.NotBefore < now; }

// The lines passed over as the notice names them: all of a few, else how
// many and the first few, so that the notice stays short whatever the file
// holds.
constexpr std::size_t kNamedLines = 5;

std::string DamagedLines(const std::string& file, const std::vector<std::size_t>& first, std::size_t count) {
    using platform::FormatStr;
    using platform::LoadStr;
    if (count == 1) return FormatStr(LoadStr(9681), {file, std::to_string(first[0])});
    std::string named;
    const std::size_t listed = count <= kNamedLines ? count - 1 : first.size();
    for (std::size_t i = 0; i < listed; ++i) named += (i ? ", " : "") + std::to_string(first[i]);
    if (count <= kNamedLines) return FormatStr(LoadStr(9682), {file, named, std::to_string(first[count - 1])});
    return FormatStr(LoadStr(9683), {file, platform::CountText(count), named, platform::CountText(count - first.size())});
}

// Two things to tell, one after the other.
std::string Joined(const std::string& first, const std::string& then) {
    return first.empty() ? then : then.empty() ? first : first + "\n" + then;
}

}  // namespace

bool DoubtRecord::Read(std::vector<Doubt>& doubts, std::string& error) {
    std::string told;
    Part record, continued;
    const bool read = Read(doubts, told, error, record, continued);
    error = Joined(told, error);
    return read;
}

std::filesystem::path DoubtRecord::Continuation() const {
    std::filesystem::path continued = Path;
    return continued += ".fortsetzung";
}

// The record, then what goes on beside it: `told` what was passed over,
// `error` why nothing could be read.
bool DoubtRecord::Read(std::vector<Doubt>& doubts, std::string& told, std::string& error, Part& record,
                       Part& continued) {
    doubts.clear();
    told.clear();
    error.clear();
    Refusal = false;
    record.File = Path;
    continued.File = Continuation();
    if (!ReadPart(record, doubts, told, error) || !ReadPart(continued, doubts, told, error)) return false;
    if (continued.Stays) {
        error = platform::FormatStr(platform::LoadStr(9685),
                                    {continued.File.string(), platform::Megabytes(continued.Size),
                                     platform::Megabytes(kLargest), platform::FileErrorText(continued.Unmoved)});
        return false;
    }
    return !record.Stays || GoOnBeside(record, continued, told, error);
}

bool DoubtRecord::ReadPart(Part& part, std::vector<Doubt>& doubts, std::string& told, std::string& error) {
    std::string text;
    std::optional<platform::OversizedFile> oversized;
    struct stat seen {};
    if (!platform::ReadPrivateFile(part.File, text, error, kLargest, oversized, &seen)) return Refuse();
    if (oversized) return SetAside(part, *oversized, told, error);
    part.Id = db::FileId{seen.st_dev, seen.st_ino};
    std::vector<std::size_t> first;
    std::size_t count = 0, number = 0;
    for (std::size_t at = 0; at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        Doubt doubt;
        if (ReadLine(line, doubt)) {
            doubts.push_back(std::move(doubt));
        } else if (++count <= kNamedLines) {
            first.push_back(number + 1);
        }
    }
    if (count) told = Joined(told, DamagedLines(part.File.string(), first, count));
    return true;
}

// Renamed beside, under a name no other file has, or given that name as a
// second one where the file system cannot rename without replacing; should
// another file have come to the path since this one was looked at, that one
// stays there. One that cannot be moved stays where it lies.
bool DoubtRecord::SetAside(Part& part, const platform::OversizedFile& seen, std::string& told, std::string& error) {
    using platform::FormatStr;
    using platform::LoadStr;
    using platform::Megabytes;
    if (BeforeSetAside) BeforeSetAside(part.File);
    const db::FileId ours{seen.Device, seen.Inode};
    int why = EEXIST;
    for (int n = 1; why == EEXIST && n <= 1000; ++n) {
        std::filesystem::path aside = part.File;
        aside += n == 1 ? ".zu-gross" : ".zu-gross-" + std::to_string(n);
        why = 0;
        if (db::MoveWithoutReplacing(part.File.string(), aside.string(), ours, why, {RenameCall, LinkCall})) {
            told = Joined(told, FormatStr(LoadStr(9684), {part.File.string(), Megabytes(seen.Size),
                                                          Megabytes(kLargest), aside.string()}));
            return true;
        }
    }
    const db::FileId there = db::FileAt(part.File.string());
    if (!there) return true;  // gone meanwhile: nothing is left to read
    if (there != ours) {
        error = FormatStr(LoadStr(9685),
                          {part.File.string(), Megabytes(seen.Size), Megabytes(kLargest), LoadStr(9686)});
        return false;
    }
    part.Stays = true;
    part.Size = seen.Size;
    part.Unmoved = why;
    return true;
}

// A record too large that stays where it lies: the doubts go on beside it,
// in a file begun now where there is none (never over one that came
// meanwhile), so that the user is told so only where they can be kept.
bool DoubtRecord::GoOnBeside(const Part& record, const Part& continued, std::string& told, std::string& error) {
    using platform::FormatStr;
    using platform::LoadStr;
    const std::string size = platform::Megabytes(record.Size), largest = platform::Megabytes(kLargest),
                      why = platform::FileErrorText(record.Unmoved);
    if (!continued.Id) {
        const int fd = open(continued.File.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const int refused = fd < 0 ? errno : 0;
        if (fd < 0 && refused != EEXIST) {
            error = Joined(FormatStr(LoadStr(9685), {record.File.string(), size, largest, why}),
                           FormatStr(LoadStr(9931), {continued.File.string(), platform::FileErrorText(refused)}));
            return Refuse();
        }
        if (fd >= 0) close(fd);
    }
    told = Joined(told, FormatStr(LoadStr(9688), {record.File.string(), size, largest, why, continued.File.string()}));
    return true;
}

bool DoubtRecord::Keep(const Doubt& doubt, platform::TDateTime now, std::string& error) {
    return Change({doubt}, nullptr, now, error);
}

bool DoubtRecord::Keep(const std::vector<Doubt>& doubts, platform::TDateTime now, std::string& error) {
    return Change(doubts, nullptr, now, error);
}

bool DoubtRecord::Forget(const std::string& file, const std::string& key, const WriteHold& hold,
                         platform::TDateTime now, std::string& error) {
    const Doubt forgotten{file, key, {}, {}, hold};
    return Change({}, &forgotten, now, error);
}

// Lines that cannot be read are let go of with the change: they were named
// when read. A line is replaced by a kept doubt of the same file, key and
// hold id; those are found by key and id first, so that a record of many
// lines costs one pass. The line let go of is the one of that very hold.
bool DoubtRecord::Change(const std::vector<Doubt>& kept, const Doubt* forgotten, platform::TDateTime now,
                         std::string& error) {
    std::vector<Doubt> doubts;
    std::string told;
    Part record, continued;
    if (!Read(doubts, told, error, record, continued)) {
        error = Joined(told, error);
        return false;
    }
    std::multimap<std::pair<std::string, std::string>, const Doubt*> replaced;
    for (const Doubt& doubt : kept) replaced.emplace(std::pair(doubt.Key, doubt.Hold.Id), &doubt);
    const auto goes = [&](const Doubt& doubt) {
        if (forgotten && doubt.Key == forgotten->Key && doubt.Hold.SameAs(forgotten->Hold) &&
            SameFile(doubt.File, forgotten->File))
            return true;
        const auto [first, last] = replaced.equal_range(std::pair(doubt.Key, doubt.Hold.Id));
        for (auto it = first; it != last; ++it)
            if (SameFile(doubt.File, it->second->File)) return true;
        return Ended(doubt.Hold, now);
    };
    std::vector<std::string> lines;
    bool changed = !kept.empty() || !told.empty();
    for (const Doubt& doubt : doubts) {
        if (goes(doubt)) {
            changed = true;
            continue;
        }
        lines.push_back(LineOf(doubt) + "\n");
    }
    for (const Doubt& doubt : kept)
        if (!Ended(doubt.Hold, now)) lines.push_back(LineOf(doubt) + "\n");
    error = told;
    std::string why;
    if (!changed || Write(lines, record, continued, why)) return true;
    error = Joined(told, why);
    return false;
}

// The lines as they are read back: the record up to kLargest and the rest
// beside it, all of them there while a file too large lies in the record's
// place. What would not be read back is not written. What goes on beside is
// written first: killed between the two, both are read, and no line is
// missing (some are there twice, until their hold ends).
bool DoubtRecord::Write(const std::vector<std::string>& lines, const Part& record, const Part& continued,
                        std::string& error) {
    std::size_t head = 0, size = 0, rest = 0;
    if (!record.Stays)
        for (; head < lines.size() && size + lines[head].size() <= kLargest; ++head) size += lines[head].size();
    for (std::size_t i = head; i < lines.size(); ++i) rest += lines[i].size();
    if (rest > kLargest) {
        error = platform::FormatStr(platform::LoadStr(9689), {continued.File.string(), platform::Megabytes(rest),
                                                              platform::Megabytes(kLargest)});
        return false;
    }
    std::error_code ec;
    platform::CreatePrivateDirectories(Path.parent_path(), ec);
    const std::vector<std::string_view> first(lines.begin(), lines.begin() + head),
        beyond(lines.begin() + head, lines.end());
    if ((rest || record.Stays) && !platform::WriteFileAtomically(continued.File, beyond, error, 0600))
        return Refuse();
    if (record.Stays) return true;
    if (!platform::WriteFileAtomically(Path, first, error, 0600)) return Refuse();
    // Taken back into the record: it goes, unless another file came there.
    if (!rest && continued.Id && db::FileAt(continued.File.string()) == continued.Id) ::unlink(continued.File.c_str());
    return true;
}

std::string DoubtRecord::FileName(const std::string& database) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(database, ec);
    return ec ? database : full.string();
}

bool DoubtRecord::SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return a == b || FileName(a) == FileName(b) || std::filesystem::equivalent(a, b, ec);
}
