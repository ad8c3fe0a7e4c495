#include "web/link/DoubtRecord.h"

#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sstream>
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

// A count as a German reader writes it: "20.000".
std::string Grouped(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    return grouped;
}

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
    return FormatStr(LoadStr(9683), {file, Grouped(count), named, Grouped(count - first.size())});
}

}  // namespace

bool DoubtRecord::Read(std::vector<Doubt>& doubts, std::string& error) {
    bool setAside = false;
    return Read(doubts, error, setAside);
}

bool DoubtRecord::Read(std::vector<Doubt>& doubts, std::string& error, bool& setAside) {
    doubts.clear();
    std::string text;
    std::optional<platform::OversizedFile> oversized;
    if (!platform::ReadPrivateFile(Path, text, error, kLargest, oversized)) return false;
    if (oversized) return setAside = SetAside(*oversized, error);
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
    if (count) error = DamagedLines(Path.string(), first, count);
    return true;
}

// Renamed beside, under a name no other file has; and should another file
// have come to the path since this one was looked at, it goes back.
bool DoubtRecord::SetAside(const platform::OversizedFile& seen, std::string& error) {
    using platform::FormatStr;
    using platform::LoadStr;
    using platform::Megabytes;
    if (BeforeSetAside) BeforeSetAside(Path);
    const std::string size = Megabytes(seen.Size), largest = Megabytes(kLargest);
    std::filesystem::path aside;
    int why = EEXIST;
    for (int n = 1; why == EEXIST && n <= 1000; ++n) {
        aside = Path;
        aside += n == 1 ? ".zu-gross" : ".zu-gross-" + std::to_string(n);
        why = renameat2(AT_FDCWD, Path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    }
    if (why != 0) {
        error = FormatStr(LoadStr(9685), {Path.string(), size, largest, platform::FileErrorText(why)});
        return false;
    }
    struct stat st {};
    if (lstat(aside.c_str(), &st) != 0 || st.st_dev != seen.Device || st.st_ino != seen.Inode) {
        renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, Path.c_str(), RENAME_NOREPLACE);
        error = FormatStr(LoadStr(9685), {Path.string(), size, largest, LoadStr(9686)});
        return false;
    }
    error = FormatStr(LoadStr(9684), {Path.string(), size, largest, aside.string()});
    return true;
}

bool DoubtRecord::Keep(const Doubt& doubt, platform::TDateTime now, std::string& error) {
    return Change({doubt}, nullptr, now, error);
}

bool DoubtRecord::Keep(const std::vector<Doubt>& doubts, platform::TDateTime now, std::string& error) {
    return Change(doubts, nullptr, now, error);
}

bool DoubtRecord::Forget(const std::string& file, const std::string& key, const std::string& id,
                         platform::TDateTime now, std::string& error) {
    Doubt forgotten{file, key, {}, {}, {}};
    forgotten.Hold.Id = id;
    return Change({}, &forgotten, now, error);
}

// Lines that cannot be read are let go of with the change: they were named
// when read. A record set aside as too large is named now. A line is
// replaced by a kept doubt of the same file, key and hold id; those are
// found by key and id first, so that a record of many lines costs one pass.
bool DoubtRecord::Change(const std::vector<Doubt>& kept, const Doubt* forgotten, platform::TDateTime now,
                         std::string& error) {
    std::vector<Doubt> doubts;
    std::string damaged;
    bool setAside = false;
    if (!Read(doubts, damaged, setAside)) {
        error = damaged;
        return false;
    }
    std::multimap<std::pair<std::string, std::string>, const Doubt*> replaced;
    for (const Doubt& doubt : kept) replaced.emplace(std::pair(doubt.Key, doubt.Hold.Id), &doubt);
    if (forgotten) replaced.emplace(std::pair(forgotten->Key, forgotten->Hold.Id), forgotten);
    const auto goes = [&](const Doubt& doubt) {
        const auto [first, last] = replaced.equal_range(std::pair(doubt.Key, doubt.Hold.Id));
        for (auto it = first; it != last; ++it)
            if (SameFile(doubt.File, it->second->File)) return true;
        return Ended(doubt.Hold, now);
    };
    std::string text;
    bool changed = !kept.empty() || !damaged.empty();
    for (const Doubt& doubt : doubts) {
        if (goes(doubt)) {
            changed = true;
            continue;
        }
        text += LineOf(doubt) + "\n";
    }
    for (const Doubt& doubt : kept)
        if (!Ended(doubt.Hold, now)) text += LineOf(doubt) + "\n";
    if (!changed) return true;
    std::error_code ec;
    platform::CreatePrivateDirectories(Path.parent_path(), ec);
    if (!platform::WriteFileAtomically(Path, text, error, 0600)) return false;
    if (!setAside) return true;
    error = damaged;
    return false;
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
