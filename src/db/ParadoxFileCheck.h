#pragma once
// The checks an old Paradox table must pass before pxlib reads it. pxlib
// follows the table's chain of data blocks without looking where it leads: a
// block that names itself as the next one keeps it reading for ever, and a
// header that promises more than the file holds makes it read past the file,
// and a name without its ending zero past what it read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// A data block of a table: where its first record lies in the file, and how
// many records it holds.
struct ParadoxBlock {
    std::uint64_t RecordsAt = 0;
    int Records = 0;
};

// The table's data blocks in the order of their chain, when the header fits
// the file (a version pxlib knows, no key, the table name ending within its
// area and every field name within the header) and the blocks form one chain
// from the first block: every block inside the file and met once, every
// block's record count within the block, and all of them adding up to the
// header's number of records. Nothing otherwise.
std::optional<std::vector<ParadoxBlock>> ParadoxDataBlocks(const std::filesystem::path& table);

// True when a field of this Paradox type may have this width in bytes: the
// fixed-size types their one size, texts 1 to 255, memos their 10-byte
// pointer and a leader of up to 240 bytes.
bool ParadoxFieldWidthFits(int type, int width);
