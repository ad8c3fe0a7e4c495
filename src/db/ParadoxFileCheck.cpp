#include "db/ParadoxFileCheck.h"

extern "C" {  // pxlib's header declares no C linkage itself
#include <paradox.h>
}

#include <algorithm>
#include <cstdint>
#include <fstream>

namespace {

// Where the header keeps what the chain is checked against (little-endian).
constexpr int kRecordSizeAt = 0x00, kHeaderSizeAt = 0x02, kFileTypeAt = 0x04, kBlockKbAt = 0x05,
              kRecordCountAt = 0x06, kFileBlocksAt = 0x0c, kFirstBlockAt = 0x0e, kFieldCountAt = 0x21;
constexpr int kEncryptionAt = 0x25, kVersionAt = 0x39;
constexpr int kHeadBytes = 0x60;  // the fixed part, and of the data header what pxlib reads here
constexpr int kDataEncryptionAt = 0x5c;  // where the key stands from version 4.0 on
constexpr std::uint32_t kKeyInDataHeader = 0xff00ff00;
constexpr int kFieldInfoAt = 0x78;  // two bytes (type, width) per field
constexpr int kOldFieldInfoAt = 0x58;  // before version 4.0, which has no data header
constexpr int kDataHeaderVersion = 5;  // 4.0
constexpr int kLongNameVersion = 12;  // 7.0: a table name of 261 bytes, before of 79
constexpr int kBlockHeadBytes = 6;  // next block, previous block, offset of the last record

unsigned Le16(const unsigned char* p) { return p[0] | unsigned(p[1]) << 8; }
std::uint32_t Le32(const unsigned char* p) { return Le16(p) | std::uint32_t(Le16(p + 2)) << 16; }

bool ReadAt(std::ifstream& in, std::uint64_t offset, unsigned char* bytes, std::size_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    return bool(in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size)));
}

// pxlib copies the table name with strlen from a buffer it does not clear,
// and reads each field name after it byte by byte up to its zero: a name
// without its zero in the header has it read what the file does not hold.
// The table name's area follows the field infos, the pointer to the name and
// one pointer per field; the field names follow the area.
bool NamesEnd(std::ifstream& in, unsigned version, unsigned fieldCount, unsigned headerSize) {
    const unsigned at = (version >= kDataHeaderVersion ? kFieldInfoAt : kOldFieldInfoAt) + 6u * fieldCount + 4u;
    const unsigned tableName = version >= kLongNameVersion ? 261 : 79;
    if (at + tableName > headerSize) return false;
    std::vector<unsigned char> names(headerSize - at);
    if (!ReadAt(in, at, names.data(), names.size())) return false;
    const auto fieldNames = names.begin() + tableName;
    return std::find(names.begin(), fieldNames, 0) != fieldNames &&
           std::count(fieldNames, names.end(), 0) >= std::ptrdiff_t(fieldCount);
}

}  // namespace

std::optional<std::vector<ParadoxBlock>> ParadoxDataBlocks(const std::filesystem::path& table) {
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(table, ec);
    std::ifstream in(table, std::ios::binary);
    unsigned char head[kHeadBytes];
    if (ec || !in || fileSize < kHeadBytes || !ReadAt(in, 0, head, sizeof head)) return std::nullopt;

    const unsigned recordSize = Le16(head + kRecordSizeAt), headerSize = Le16(head + kHeaderSizeAt);
    const unsigned blockKb = head[kBlockKbAt], fileBlocks = Le16(head + kFileBlocksAt);
    const unsigned fieldCount = Le16(head + kFieldCountAt);
    const std::uint32_t records = Le32(head + kRecordCountAt);
    const std::uint64_t blockSize = blockKb * 1024u;
    const bool dataTable = head[kFileTypeAt] == pxfFileTypIndexDB || head[kFileTypeAt] == pxfFileTypNonIndexDB;
    // pxlib reads an enciphered table in whole blocks from elsewhere, and the
    // key of a version it does not know from memory it never filled.
    const unsigned version = head[kVersionAt];
    std::uint32_t key = Le32(head + kEncryptionAt);
    if (key == kKeyInDataHeader && version >= 5) key = Le32(head + kDataEncryptionAt);
    if (version < 3 || version > 12 || key != 0 || !dataTable || blockKb < 1 || blockKb > 32 || recordSize == 0 ||
        recordSize + kBlockHeadBytes > blockSize || fieldCount == 0 ||
        kFieldInfoAt + 2u * fieldCount > headerSize ||
        headerSize + fileBlocks * blockSize > fileSize || !NamesEnd(in, version, fieldCount, headerSize))
        return std::nullopt;

    std::vector<bool> met(fileBlocks + 1u, false);
    std::vector<ParadoxBlock> blocks;
    std::uint64_t counted = 0;
    for (unsigned block = Le16(head + kFirstBlockAt); block != 0;) {
        if (block > fileBlocks || met[block]) return std::nullopt;
        met[block] = true;
        const std::uint64_t at = headerSize + (block - 1) * blockSize;
        unsigned char blockHead[kBlockHeadBytes];
        if (!ReadAt(in, at, blockHead, sizeof blockHead)) return std::nullopt;
        // The offset of the block's last record; one record size less when it is empty.
        const int lastRecord = static_cast<std::int16_t>(Le16(blockHead + 4));
        const long used = long(lastRecord) + long(recordSize);
        if (used < 0 || used % recordSize != 0 || used + kBlockHeadBytes > long(blockSize)) return std::nullopt;
        counted += std::uint64_t(used) / recordSize;
        if (used > 0) blocks.push_back({at + kBlockHeadBytes, int(used / long(recordSize))});
        block = Le16(blockHead);
    }
    if (counted != records) return std::nullopt;
    return blocks;
}

bool ParadoxFieldWidthFits(int type, int width) {
    switch (type) {
    case pxfAlpha:
    case pxfBytes: return width >= 1 && width <= 255;
    case pxfShort: return width == 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc: return width == 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp: return width == 8;
    case pxfLogical: return width == 1;
    case pxfBCD: return width == 17;
    case pxfMemoBLOb:
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic: return width >= 10 && width <= 250;
    default: return false;
    }
}
