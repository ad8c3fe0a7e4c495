#pragma once
// The checks an old Paradox table must pass before pxlib reads it. pxlib
// follows the table's chain of data blocks without looking where it leads: a
// block that names itself as the next one keeps it reading for ever, and a
// header that promises more than the file holds makes it read past the file,
// and a name without its ending zero past what it read.
#include <filesystem>

// True when the header fits the file (a version pxlib knows, no key, the
// table name ending within its area and every field name within the header)
// and the data blocks form one chain from
// the first block: every block inside the file and met once, every block's
// record count within the block, and all of them adding up to the header's
// number of records.
bool ParadoxBlocksAreSound(const std::filesystem::path& table);

// True when a field of this Paradox type may have this width in bytes: the
// fixed-size types their one size, texts 1 to 255, memos their 10-byte
// pointer and a leader of up to 240 bytes.
bool ParadoxFieldWidthFits(int type, int width);
