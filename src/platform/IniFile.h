#pragma once
// An initialisation file read and written the way the Windows profile functions
// do it: sections and keys match without regard to case, a missing value yields
// the caller's default, and lines the program does not know (other sections,
// other keys, comments) are kept when the file is written back.
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path);

    // Reads the file; a missing file is an empty one. Returns false, with
    // LastError set and no values loaded, when the file exists but cannot be
    // read, is no regular file (a FIFO, a folder, a device: these are not
    // opened for reading), or is a symbolic link whose target is missing.
    bool Load();
    // Writes every line back in Windows-1252; the old file is replaced only once
    // the new one is complete on disk. Returns false with LastError on failure.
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
    // True when the file held bytes that no initialisation file holds (NUL
    // bytes, or text without any section). Only the whole lines before the
    // first NUL byte were read; text without any section gives nothing.
    bool Garbled() const { return garbled_; }
    const std::string& LastError() const { return error_; }

private:
    struct Line {
        std::string key;    // empty for comments and lines without "="
        std::string value;
        std::string raw;    // the line as read, for lines that are not key=value
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    const Line* FindLine(const std::string& section, const std::string& key) const;
    void Parse(const std::string& text);

    std::filesystem::path path_;
    std::vector<Section> sections_;  // sections_[0] holds lines before the first header
    bool exists_ = false;
    bool garbled_ = false;
    std::string error_;
};

}  // namespace platform
