#include "db/ParadoxMemoFile.h"

#include "db/OldDataError.h"
#include "platform/StringTable.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kBlockSize = 4096;

std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

}  // namespace

void ParadoxMemoFile::Open() {
    if (Opened) return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(Path, ec);
    File.open(Path, std::ios::binary);
    if (ec || !File) throw OldDataError(platform::FormatStr(platform::LoadStr(9831), {Path.filename().string()}));
    Size = size;
    Opened = true;
}

// The size comes from the table or the memo file: it is checked against the
// file before anything is allocated for it, so that a damaged length never
// asks for gigabytes.
std::string ParadoxMemoFile::ReadAt(std::uint64_t offset, std::uint64_t size) {
    if (offset > Size || size > Size - offset) Damaged();
    std::string bytes(size, '\0');
    if (!File.seekg(static_cast<std::streamoff>(offset)) || !File.read(bytes.data(), static_cast<std::streamsize>(size))) {
        File.clear();
        Damaged();
    }
    return bytes;
}

void ParadoxMemoFile::Damaged() const {
    throw OldDataError(platform::FormatStr(platform::LoadStr(9832), {Path.filename().string()}));
}

// Two kinds of block hold memos: a block of its own (type 2: a 9-byte head
// with the length, then the text) for long ones, and a shared block (type 3)
// whose table of 64 five-byte slots gives each short memo's place in 16-byte
// steps. The lengths in the record and in the block must agree.
std::string ParadoxMemoFile::Read(const char* field, int length) {
    const int leader = length - 10;
    const auto* tail = reinterpret_cast<const unsigned char*>(field + leader);
    const std::uint32_t pointer = Le32(tail);
    const std::uint32_t size = Le32(tail + 4);
    if (size == 0) return {};
    if (size <= static_cast<std::uint32_t>(leader)) return std::string(field, size);
    Open();
    const std::uint64_t block = pointer & 0xffffff00u;
    const unsigned slot = pointer & 0xffu;
    const std::string head = block ? ReadAt(block, 12) : std::string();
    const auto* h = reinterpret_cast<const unsigned char*>(head.data());
    if (!head.empty() && h[0] == 2 && slot == 0xff && Le32(h + 3) == size) return ReadAt(block + 9, size);
    if (!head.empty() && h[0] == 3 && slot < 64) {
        const std::string entry = ReadAt(block + 12 + slot * 5, 5);
        const auto* e = reinterpret_cast<const unsigned char*>(entry.data());
        const std::uint64_t start = e[0] * 16u;
        if (e[1] > 0 && (e[1] - 1u) * 16u + e[4] == size && start + size <= kBlockSize)
            return ReadAt(block + start, size);
    }
    Damaged();
}
