#include "web/link/DoubtRecord.h"

#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <exception>
#include <map>
#include <utility>
#include <sstream>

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

bool ReadLine(const std::string& line, DoubtRecord::Doubt& doubt) {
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

}  // namespace

bool DoubtRecord::Read(std::vector<Doubt>& doubts, std::string& error) const {
    doubts.clear();
    std::string text;
    if (!platform::ReadPrivateFile(Path, text, error)) return false;
    std::istringstream in(text);
    std::string line, damaged;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        Doubt doubt;
        if (ReadLine(line, doubt))
            doubts.push_back(doubt);
        else
            damaged += (damaged.empty() ? "" : ", ") + std::to_string(number);
    }
    if (!damaged.empty()) error = platform::FormatStr(platform::LoadStr(9681), {Path.string(), damaged});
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
// when read. A line is replaced by a kept doubt of the same file, key and
// hold id; those are found by key and id first, so that a record of many
// lines costs one pass.
bool DoubtRecord::Change(const std::vector<Doubt>& kept, const Doubt* forgotten, platform::TDateTime now,
                         std::string& error) {
    std::vector<Doubt> doubts;
    std::string damaged;
    if (!Read(doubts, damaged)) {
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
    return platform::WriteFileAtomically(Path, text, error, 0600);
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
