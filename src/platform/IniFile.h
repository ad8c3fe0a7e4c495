#pragma once
// An initialisation file read and written the way the Windows profile functions
// do it: sections and keys match without regard to case, a missing value yields
// the caller's default, and lines the program does not know (other sections,
// other keys, comments) are kept when the file is written back.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class IniFile {
public:
    // A site's settings file holds a few kilobytes, a list of 100,000 models
    // under 2 MB; a file beyond this is no settings file: it is neither read
    // nor written.
    static constexpr std::size_t kMaxBytes = std::size_t(4) << 20;

    explicit IniFile(std::filesystem::path path);

    // Reads the file; a missing file is an empty one. Lines may end in CR LF,
    // LF or CR alone; a UTF-8 byte-order mark makes the text UTF-8, else it
    // is Windows-1252. Returns false, with LastError set and no values
    // loaded, when the file exists but cannot be read, is no regular file (a
    // FIFO, a folder, a device: these are not opened for reading), is larger
    // than kMaxBytes (refused from its size, unread), or is a symbolic link
    // whose target is missing.
    bool Load();
    // Writes every line back, each ended by CR LF, in Windows-1252; a file
    // read as UTF-8 that holds characters Windows-1252 lacks is written as
    // UTF-8 behind its mark again, so that none is lost. The old file is
    // replaced only once the new one is complete on disk. Returns false with
    // LastError on failure, and without writing anything when the file would
    // grow beyond kMaxBytes (Load would refuse it), or when a section, key
    // or value holds a byte no line can hold (LineRefusal).
    bool Save();

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // A value that is not a whole number yields the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSection(const std::string& section) const;
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    const std::filesystem::path& Path() const { return path_; }
    bool Exists() const { return exists_; }
    // True when the file was read as UTF-8 behind its byte-order mark: a save
    // keeps every character then, also one Windows-1252 lacks. A file in
    // Windows-1252, and a new one, holds only the characters it has.
    bool HoldsAnyCharacter() const { return utf8_; }
    // The first value that a save would have to change: one with a character
    // Windows-1252 lacks, in a file it writes in Windows-1252. False when the
    // file holds every value as it is.
    bool FirstValueNotHeld(std::string& section, std::string& key, std::string& character) const;
    // The bytes no line of the file can hold: CR and LF end it (the rest
    // would be read back as lines of their own: another key, another
    // section), and Load takes a NUL for the end of what a power failure
    // left, dropping every line from there on.
    static constexpr std::string_view kNotOnALine{"\r\n\0", 3};
    // The first of them in `text`; none when it stays on its line.
    static std::optional<char> FirstNotOnALine(std::string_view text);
    // The refusal naming the first section, key or value that does not fit
    // on a line, and what it holds (a line break, a NUL); empty when there
    // is none.
    std::string LineRefusal() const;
    // True when the file held bytes that no initialisation file holds (NUL
    // bytes, text without any section, or text of which no line gives a
    // key). Only the whole lines before the first NUL byte were read; text
    // without any section or key gives nothing.
    bool Garbled() const { return garbled_; }
    // The bytes of a garbled file as they were read, for a copy of it; empty
    // otherwise.
    const std::string& GarbledBytes() const { return garbledBytes_; }
    const std::string& LastError() const { return error_; }

private:
    struct Line {
        std::string key;    // empty for comments and lines without "="
        std::string value;  // for those: the line as read
    };
    // Keys are found through an index of their case-folded names, so that a
    // file is read and written in time proportional to its size.
    using Index = std::unordered_map<std::string, std::size_t>;
    struct Section {
        std::string name;
        std::vector<Line> lines;
        Index keys;  // the first line of each key
    };

    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    const Line* FindLine(const std::string& section, const std::string& key) const;
    Section& AddSection(const std::string& name);
    void IndexKeys(Section& section);
    void IndexSections();
    void Parse(const std::string& text);
    bool YieldsNothing() const;

    std::filesystem::path path_;
    std::vector<Section> sections_;  // sections_[0] holds lines before the first header
    Index sectionIndex_;             // the first section of each name
    bool exists_ = false;
    bool garbled_ = false;
    bool utf8_ = false;  // read behind a UTF-8 byte-order mark
    std::string garbledBytes_;
    std::string error_;
};

}  // namespace platform
