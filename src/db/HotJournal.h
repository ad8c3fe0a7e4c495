#pragma once
// The rollback journal that a save cut off by a crash leaves beside its
// database file, read without touching it. It keeps the pages the save
// changed as they were before, page 1 among them, enciphered as the file held
// them: when power failed while the file's first sector was written, that copy
// is the only page 1 left that tells whether a key fits.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace HotJournal {

// The journal's copy of page 1 as its replay writes it back into the file
// (the first record of page 1 in the part of the journal a replay reads).
// Nothing when there is no journal, its header is damaged or the save had not
// come to page 1.
std::optional<std::string> CopyOfPageOne(const std::string& databasePath);

// Reads `count` bytes at `offset` of a journal; false when they are not there.
using ReadAt = std::function<bool(std::uint64_t offset, void* bytes, std::size_t count)>;

// The name a journal of `size` bytes gives in its last record as the
// super-journal of a transaction over several databases, up to its first zero
// byte, as the engine reads it before it plays the journal back: the record's
// length (below `longestPath`, the file system's), its checksum and the
// journal's magic must hold. Empty when it names none.
std::string NamedSuperJournal(std::uint64_t size, std::uint32_t longestPath, const ReadAt& read);

}  // namespace HotJournal

// A page held in memory, served to the engine as a read-only database file of
// that one page through the codec, for as long as this object lives: the key
// is judged on it as on a file, and nothing can be written.
class PageImageFile {
public:
    explicit PageImageFile(std::string bytes);
    ~PageImageFile();
    PageImageFile(const PageImageFile&) = delete;
    PageImageFile& operator=(const PageImageFile&) = delete;

    // The file's name and the codec's file system that serves it, for
    // sqlite3_open_v2.
    const std::string& Name() const { return Name_; }
    static const char* FileSystem();

private:
    std::string Name_;
    std::shared_ptr<const std::string> Bytes_;
};
