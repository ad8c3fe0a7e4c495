#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>

namespace platform {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Sections and keys match as the profile functions match them, without
// regard to the case of ASCII letters.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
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

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {
    sections_.push_back({});
}

bool IniFile::Load() {
    sections_.assign(1, Section{});
    sectionIndex_.clear();
    exists_ = garbled_ = utf8_ = false;
    garbledBytes_.clear();
    error_.clear();
    // A link whose target is missing is no missing file: the file is elsewhere
    // (a share not mounted), and a save must not put a plain file in its place.
    error_ = DanglingLinkReason(path_);
    if (!error_.empty()) {
        exists_ = true;
        return false;
    }
    std::string bytes;
    if (!ReadRegularFile(path_, bytes, error_, kMaxBytes)) {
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
    std::string_view text = bytes;
    if (garbled_) {
        const std::size_t lineEnd = text.find_last_of("\r\n", damage);
        text = text.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd + 1);
    }
    // An editor's byte-order mark says the text is UTF-8; where it is not
    // valid UTF-8 after all, it is read byte for byte as Windows-1252.
    utf8_ = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (utf8_) text.remove_prefix(kByteOrderMark.size());
    Parse(utf8_ ? StoredBytesToUtf8(text) : Cp1252ToUtf8(text));
    // Text without any section, or of which no line gives a key, is no
    // initialisation file at all.
    if (YieldsNothing()) {
        garbled_ = true;
        sections_.assign(1, Section{});
        sectionIndex_.clear();
    }
    if (garbled_) garbledBytes_ = std::move(bytes);
    return true;
}

bool IniFile::YieldsNothing() const {
    const auto anyText = [](const Line& l) { return !l.key.empty() || !IsBlank(l.value); };
    if (sections_.size() == 1) return std::any_of(sections_[0].lines.begin(), sections_[0].lines.end(), anyText);
    bool key = false, other = false;
    for (const Section& s : sections_)
        for (const Line& l : s.lines) {
            key = key || !l.key.empty();
            other = other || (l.key.empty() && !IsBlank(l.value) && Trim(l.value).front() != ';');
        }
    return other && !key;
}

// Lines end in CR LF, LF or CR alone, as the editor that wrote them chose.
void IniFile::Parse(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string_view raw(text.data() + at, end - at);
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const std::string t = Trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
            AddSection(Trim(std::string_view(t).substr(1, t.find(']') - 1)));
            continue;
        }
        Section& s = sections_.back();
        const auto eq = t.find('=');
        if (t.empty() || t[0] == ';' || eq == std::string::npos || eq == 0) {
            s.lines.push_back({"", std::string(raw)});
            continue;
        }
        s.lines.push_back({Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1))});
        s.keys.emplace(Folded(s.lines.back().key), s.lines.size() - 1);
    }
}

bool IniFile::Save() {
    if (std::string refusal = LineRefusal(); !refusal.empty()) {
        error_ = std::move(refusal);
        return false;
    }
    std::size_t size = 0;
    for (const Section& s : sections_) {
        size += s.name.size() + 4;
        for (const Line& l : s.lines) size += l.key.size() + l.value.size() + 3;
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) text.append("[").append(sections_[i].name).append("]\r\n");
        for (const Line& l : sections_[i].lines) {
            if (!l.key.empty()) text.append(l.key).append("=");
            text.append(l.value).append("\r\n");
        }
    }
    // Windows-1252, which the other programs read, unless the file came as
    // UTF-8 with characters Windows-1252 lacks: those stay UTF-8.
    const bool utf8 = utf8_ && !FirstCharacterOutsideCp1252(text).empty();
    if (!utf8) text = Utf8ToCp1252(text);
    const std::vector<std::string_view> pieces = utf8 ? std::vector<std::string_view>{kByteOrderMark, text}
                                                      : std::vector<std::string_view>{text};
    // What Load would refuse is not written: the next start would drop every
    // setting, and every later save would fail. The file stays as it was.
    std::size_t bytes = 0;
    for (const std::string_view piece : pieces) bytes += piece.size();
    if (bytes > kMaxBytes) {
        error_ = FormatStr(LoadStr(9062), {path_.string(), Megabytes(bytes), Megabytes(kMaxBytes)});
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(path_, pieces, error)) {
        error_ = error;
        return false;
    }
    exists_ = true;
    return true;
}

bool IniFile::FirstValueNotHeld(std::string& section, std::string& key, std::string& character) const {
    if (utf8_) return false;
    for (const Section& s : sections_)
        for (const Line& l : s.lines) {
            if (l.key.empty()) continue;  // a line as read from the file holds
            character = FirstCharacterOutsideCp1252(l.value);
            if (character.empty()) continue;
            section = s.name;
            key = l.key;
            return true;
        }
    return false;
}

std::optional<char> IniFile::FirstNotOnALine(std::string_view text) {
    const std::size_t at = text.find_first_of(kNotOnALine);
    return at == std::string_view::npos ? std::nullopt : std::optional<char>(text[at]);
}

// Lines as read from the file hold none; a section is named with its first
// key, as it was made with it.
std::string IniFile::LineRefusal() const {
    const auto refusal = [&](const std::string& key, const std::string& section, char unfit) {
        return FormatStr(LoadStr(unfit == '\0' ? 9032 : 9047), {key, section, path_.string()});
    };
    for (const Section& s : sections_) {
        const std::optional<char> inName = FirstNotOnALine(s.name);
        for (const Line& l : s.lines) {
            if (l.key.empty()) continue;
            std::optional<char> unfit = inName;
            if (!unfit) unfit = FirstNotOnALine(l.key);
            if (!unfit) unfit = FirstNotOnALine(l.value);
            if (unfit) return refusal(l.key, s.name, *unfit);
        }
        if (inName) return refusal("", s.name, *inName);
    }
    return {};
}

IniFile::Section& IniFile::AddSection(const std::string& name) {
    sections_.push_back({name, {}, {}});
    sectionIndex_.emplace(Folded(name), sections_.size() - 1);
    return sections_.back();
}

void IniFile::IndexKeys(Section& section) {
    section.keys.clear();
    for (std::size_t i = 0; i < section.lines.size(); ++i)
        if (!section.lines[i].key.empty()) section.keys.emplace(Folded(section.lines[i].key), i);
}

void IniFile::IndexSections() {
    sectionIndex_.clear();
    for (std::size_t i = 1; i < sections_.size(); ++i) sectionIndex_.emplace(Folded(sections_[i].name), i);
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    const auto it = sectionIndex_.find(Folded(name));
    return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

const IniFile::Line* IniFile::FindLine(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const auto it = s->keys.find(Folded(key));
    return it == s->keys.end() ? nullptr : &s->lines[it->second];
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
    if (!s) s = &AddSection(section);
    if (const auto it = s->keys.find(Folded(key)); it != s->keys.end()) {
        s->lines[it->second].value = value;
        return;
    }
    // New keys go after the last key of the section, before trailing blank
    // lines (which hold no key, so no index moves).
    std::size_t pos = s->lines.size();
    while (pos > 0 && s->lines[pos - 1].key.empty() && IsBlank(s->lines[pos - 1].value)) --pos;
    s->lines.insert(s->lines.begin() + std::ptrdiff_t(pos), {key, value});
    s->keys.emplace(Folded(key), pos);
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
    Section* s = FindSection(section);
    if (!s || !s->keys.count(Folded(key))) return;
    const std::string folded = Folded(key);
    std::erase_if(s->lines, [&](const Line& l) { return !l.key.empty() && Folded(l.key) == folded; });
    IndexKeys(*s);
}

void IniFile::EraseSection(const std::string& section) {
    const std::string folded = Folded(section);
    sections_.erase(std::remove_if(sections_.begin() + 1, sections_.end(),
                                   [&](const Section& s) { return Folded(s.name) == folded; }),
                    sections_.end());
    IndexSections();
}

}  // namespace platform
