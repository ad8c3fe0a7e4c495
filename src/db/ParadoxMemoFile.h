#pragma once
// The memo file (.MB) beside an old Paradox table. A memo column keeps the
// start of its text in the record and, when the text is longer, the rest of it
// here; the last 10 bytes of the record's field say where (block offset and
// slot, length, modification number). pxlib's own reader aborts the process on
// ordinary memo files, so this small reader does the job instead.
#include <filesystem>
#include <fstream>
#include <string>

class ParadoxMemoFile {
public:
    // Nothing is opened until a memo needs the file.
    explicit ParadoxMemoFile(std::filesystem::path file) : Path(std::move(file)) {}

    // The memo's bytes for a record's field of `length` bytes (at least 10).
    // Throws OldDataError when the memo file is missing or the memo's block
    // does not hold what the field says.
    std::string Read(const char* field, int length);

private:
    void Open();
    std::string ReadAt(std::uint64_t offset, std::uint64_t size);
    [[noreturn]] void Damaged() const;

    std::filesystem::path Path;
    std::ifstream File;
    std::uint64_t Size = 0;
    bool Opened = false;
};
