#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <sstream>

namespace platform {
namespace {

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The profile functions drop one pair of matching quotes around a value.
std::string Unquote(const std::string& s) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Whole numbers as the original read them: decimal, or hex after "$" or "0x".
bool ParseInteger(std::string s, int& out) {
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    int base = 10;
    if (s.size() > 1 && s[0] == '$') {
        base = 16;
        s.erase(0, 1);
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.erase(0, 2);
    }
    long long v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    v = negative ? -v : v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    sections_.push_back({});
}

bool IniFile::Load() {
    sections_.assign(1, Section{});
    exists_ = garbled_ = false;
    error_.clear();
    // A link whose target is missing is no missing file: the file is elsewhere
    // (a share not mounted), and a save must not put a plain file in its place.
    error_ = DanglingLinkReason(path_);
    if (!error_.empty()) {
        exists_ = true;
        return false;
    }
    std::string bytes;
    if (!ReadRegularFile(path_, bytes, error_)) {
        if (errno == ENOENT || errno == ENOTDIR) {
            error_.clear();
            return true;
        }
        exists_ = true;
        return false;
    }
    exists_ = true;
    // A file cut by a power failure ends in NUL bytes where its last blocks
    // never reached the disk: the whole lines before them still hold.
    const std::size_t damage = bytes.find('\0');
    garbled_ = damage != std::string::npos;
    Parse(Cp1252ToUtf8(garbled_ ? bytes.substr(0, bytes.rfind('\n', damage) + 1) : bytes));
    // Text without any section is no initialisation file at all.
    if (sections_.size() == 1 &&
        std::any_of(sections_[0].lines.begin(), sections_[0].lines.end(),
                    [](const Line& l) { return !Trim(l.raw).empty() || !l.key.empty(); })) {
        garbled_ = true;
        sections_.assign(1, Section{});
    }
    return true;
}

void IniFile::Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string t = Trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
            sections_.push_back({Trim(t.substr(1, t.find(']') - 1)), {}});
            continue;
        }
        const auto eq = t.find('=');
        if (t.empty() || t[0] == ';' || eq == std::string::npos || eq == 0)
            sections_.back().lines.push_back({"", "", raw});
        else
            sections_.back().lines.push_back({Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)), ""});
    }
}

bool IniFile::Save() {
    std::string text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) text += "[" + sections_[i].name + "]\r\n";
        for (const Line& l : sections_[i].lines)
            text += (l.key.empty() ? l.raw : l.key + "=" + l.value) + "\r\n";
    }
    std::string error;
    if (!WriteFileAtomically(path_, Utf8ToCp1252(text), error)) {
        error_ = error;
        return false;
    }
    exists_ = true;
    return true;
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    for (std::size_t i = 1; i < sections_.size(); ++i)
        if (SameText(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

const IniFile::Line* IniFile::FindLine(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    for (const Line& l : s->lines)
        if (!l.key.empty() && SameText(l.key, key)) return &l;
    return nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const Line* l = FindLine(section, key);
    return l ? Unquote(l->value) : def;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    int v = def;
    const Line* l = FindLine(section, key);
    return l && ParseInteger(Unquote(l->value), v) ? v : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines)
        if (!l.key.empty() && SameText(l.key, key)) {
            l.value = value;
            return;
        }
    // New keys go after the last key of the section, before trailing blank lines.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && std::prev(pos)->key.empty() && Trim(std::prev(pos)->raw).empty())
        --pos;
    s->lines.insert(pos, {key, value, ""});
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FindLine(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.empty()) keys.push_back(l.key);
    return keys;
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    if (Section* s = FindSection(section))
        std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && SameText(l.key, key); });
}

void IniFile::EraseSection(const std::string& section) {
    sections_.erase(std::remove_if(sections_.begin() + 1, sections_.end(),
                                   [&](const Section& s) { return SameText(s.name, section); }),
                    sections_.end());
}

}  // namespace platform
