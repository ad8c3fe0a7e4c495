#include "web/link/DoubtRecord.h"

#include "db/MoveAside.h"
#include "platform/NumberText.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>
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
    const std::size_t before = doubts.size();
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
    part.Lines = doubts.size() - before;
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
// when read. A line is replaced, where it stands, by a kept doubt of the same
// file, key and hold id; those are found by key and id first, so that a
// record of many lines costs one pass. The line let go of is the one of that
// very hold. A line that stands twice (a change cut off between the two
// files leaves it so) is written once.
bool DoubtRecord::Change(const std::vector<Doubt>& kept, const Doubt* forgotten, platform::TDateTime now,
                         std::string& error) {
    std::vector<Doubt> doubts;
    std::string told;
    Part record, continued;
    if (!Read(doubts, told, error, record, continued)) {
        error = Joined(told, error);
        return false;
    }
    std::multimap<std::pair<std::string, std::string>, std::size_t> replaced;
    for (std::size_t k = 0; k < kept.size(); ++k) replaced.emplace(std::pair(kept[k].Key, kept[k].Hold.Id), k);
    const auto keptAnew = [&](const Doubt& doubt) -> std::optional<std::size_t> {
        const auto [first, last] = replaced.equal_range(std::pair(doubt.Key, doubt.Hold.Id));
        for (auto it = first; it != last; ++it)
            if (SameFile(doubt.File, kept[it->second].File)) return it->second;
        return std::nullopt;
    };
    std::vector<bool> placed(kept.size());
    std::vector<Line> lines;
    std::vector<const Part*> gone;  // where lines the change lets go of were read
    std::unordered_set<std::string> written;
    bool changed = !kept.empty() || !told.empty();
    for (std::size_t i = 0; i < doubts.size(); ++i) {
        const Doubt& doubt = doubts[i];
        const Part* from = i < record.Lines ? &record : &continued;
        std::string text = LineOf(doubt) + "\n";
        const std::optional<std::size_t> anew = keptAnew(doubt);
        if ((forgotten && doubt.Key == forgotten->Key && doubt.Hold.SameAs(forgotten->Hold) &&
             SameFile(doubt.File, forgotten->File)) ||
            (anew && (placed[*anew] || Ended(kept[*anew].Hold, now)))) {
            changed = true;
            gone.push_back(from);
        } else if (anew) {
            placed[*anew] = true;
            lines.push_back({LineOf(kept[*anew]) + "\n", std::move(text), from});
        } else if (Ended(doubt.Hold, now) || !written.insert(text).second) {
            changed = true;
        } else {
            lines.push_back({std::move(text), {}, from});
        }
    }
    for (std::size_t k = 0; k < kept.size(); ++k)
        if (!placed[k] && !Ended(kept[k].Hold, now)) lines.push_back({LineOf(kept[k]) + "\n", {}, nullptr});
    error = told;
    if (!changed) return true;
    std::size_t head = 0;
    std::string why;
    if (Place(lines, record.Stays, head, why) && Write(lines, head, gone, record, continued, why)) return true;
    error = Joined(told, why);
    return false;
}

// The record takes the lines from the first on up to kLargest (none while a
// file too large stays in its place), the continuation the rest: what would
// not be read back is not written. Lines kept anew in place of lines read
// (a start's take-over adds to each the moment its program stopped waiting)
// may outgrow both: then as many as fit, from the first on, are written
// anew and the others as they were read, so that the program's rewrite of
// its own lines is never refused; the rest waits for a change that finds
// room. False, with `error`, where the lines do not fit even so: nothing is
// written then.
bool DoubtRecord::Place(std::vector<Line>& lines, bool stays, std::size_t& head, std::string& error) const {
    std::vector<std::size_t> anew;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].Before.empty() && lines[i].Before != lines[i].Text) anew.push_back(i);
    // Whether they fit with only the first `n` of those written anew.
    const auto fits = [&](std::size_t n, std::size_t& rest) {
        const std::size_t asRead = n < anew.size() ? anew[n] : lines.size();
        std::size_t size = 0;
        bool inRecord = !stays;
        head = rest = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t bytes = (i >= asRead && !lines[i].Before.empty() ? lines[i].Before : lines[i].Text).size();
            inRecord = inRecord && size + bytes <= kLargest;
            (inRecord ? size : rest) += bytes;
            if (inRecord) head = i + 1;
        }
        return rest <= kLargest;
    };
    std::size_t rest = 0;
    if (fits(anew.size(), rest)) return true;
    const std::size_t wanted = rest;
    if (!fits(0, rest)) {
        error = platform::FormatStr(platform::LoadStr(9689), {Continuation().string(), platform::Megabytes(wanted),
                                                              platform::Megabytes(kLargest)});
        return false;
    }
    std::size_t fitting = 0, tooMany = anew.size();
    while (tooMany - fitting > 1) {
        const std::size_t n = fitting + (tooMany - fitting) / 2;
        (fits(n, rest) ? fitting : tooMany) = n;
    }
    fits(fitting, rest);
    for (std::size_t k = fitting; k < anew.size(); ++k) lines[anew[k]].Text = lines[anew[k]].Before;
    return true;
}

// The file that gains lines is written before the one that loses them: the
// record first where lines come back into it from the continuation, else
// the continuation. Killed between the two, or with the second refused,
// every doubt stands in one of them at least (a line in both ends with its
// twin). An emptied continuation is removed only while it is the file read:
// another that came to its place meanwhile holds doubts of its own.
bool DoubtRecord::Write(const std::vector<Line>& lines, std::size_t head, const std::vector<const Part*>& gone,
                        const Part& record, const Part& continued, std::string& error) {
    std::vector<std::string_view> first, beyond;
    bool intoRecord = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        (i < head ? first : beyond).push_back(lines[i].Text);
        intoRecord = intoRecord || (i < head && lines[i].From == &continued);
    }
    std::error_code ec;
    platform::CreatePrivateDirectories(Path.parent_path(), ec);
    const auto replace = [&](const Part& part) {
        if (&part == &record) return platform::WriteFileAtomically(Path, first, error, 0600, Replacing);
        if (!beyond.empty() || record.Stays)
            return platform::WriteFileAtomically(continued.File, beyond, error, 0600, Replacing);
        if (!continued.Id || db::FileAt(continued.File.string()) != continued.Id ||
            ::unlink(continued.File.c_str()) == 0)
            return true;
        error = platform::FormatStr(platform::LoadStr(9931), {continued.File.string(), platform::FileErrorText(errno)});
        return false;
    };
    if (record.Stays) return replace(continued) || Refuse();
    const Part& gains = intoRecord ? record : continued;
    const Part& loses = intoRecord ? continued : record;
    if (!replace(gains)) return Refuse();
    if (replace(loses) || HoldsWithout(loses, lines, head, gone, record)) {
        error.clear();
        return true;
    }
    return Refuse();
}

// Whether the change stands with `part` left as it was read: it was to take
// none of the doubts kept anew, and to let go of none of its lines (a line
// kept anew beside the one read there stands as well: the two end together).
bool DoubtRecord::HoldsWithout(const Part& part, const std::vector<Line>& lines, std::size_t head,
                               const std::vector<const Part*>& gone, const Part& record) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool anew = !lines[i].From || (!lines[i].Before.empty() && lines[i].Before != lines[i].Text);
        if (anew && (i < head) == (&part == &record)) return false;
    }
    return std::find(gone.begin(), gone.end(), &part) == gone.end();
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
