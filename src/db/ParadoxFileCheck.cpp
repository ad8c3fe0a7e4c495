#include "db/ParadoxFileCheck.h"

extern "C" {  // pxlib's header declares no C linkage itself
#include <paradox.h>
}

#include <cstdint>
#include <fstream>
#include <vector>

namespace {

// Where the header keeps what the chain is checked against (little-endian).
constexpr int kRecordSizeAt = 0x00, kHeaderSizeAt = 0x02, kFileTypeAt = 0x04, kBlockKbAt = 0x05,
              kRecordCountAt = 0x06, kFileBlocksAt = 0x0c, kFirstBlockAt = 0x0e, kFieldCountAt = 0x21;
constexpr int kHeadBytes = 0x58;  // the fixed part every table header has
constexpr int kFieldInfoAt = 0x78;  // two bytes (type, width) per field
constexpr int kBlockHeadBytes = 6;  // next block, previous block, offset of the last record

unsigned Le16(const unsigned char* p) { return p[0] | unsigned(p[1]) << 8; }
std::uint32_t Le32(const unsigned char* p) { return Le16(p) | std::uint32_t(Le16(p + 2)) << 16; }

bool ReadAt(std::ifstream& in, std::uint64_t offset, unsigned char* bytes, std::size_t size) {
    in.seekg(static_cast<std::streamoff>(offset));
    return bool(in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size)));
}

}  // namespace

bool ParadoxBlocksAreSound(const std::filesystem::path& table) {
    std::error_code ec;
    const std::uintmax_t fileSize = std::filesystem::file_size(table, ec);
    std::ifstream in(table, std::ios::binary);
    unsigned char head[kHeadBytes];
    if (ec || !in || fileSize < kHeadBytes || !ReadAt(in, 0, head, sizeof head)) return false;

    const unsigned recordSize = Le16(head + kRecordSizeAt), headerSize = Le16(head + kHeaderSizeAt);
    const unsigned blockKb = head[kBlockKbAt], fileBlocks = Le16(head + kFileBlocksAt);
    const unsigned fieldCount = Le16(head + kFieldCountAt);
    const std::uint32_t records = Le32(head + kRecordCountAt);
    const std::uint64_t blockSize = blockKb * 1024u;
    const bool dataTable = head[kFileTypeAt] == pxfFileTypIndexDB || head[kFileTypeAt] == pxfFileTypNonIndexDB;
    if (!dataTable || blockKb < 1 || blockKb > 32 || recordSize == 0 ||
        recordSize + kBlockHeadBytes > blockSize || fieldCount == 0 ||
        kFieldInfoAt + 2u * fieldCount > headerSize ||
        headerSize + fileBlocks * blockSize > fileSize)
        return false;

    std::vector<bool> met(fileBlocks + 1u, false);
    std::uint64_t counted = 0;
    for (unsigned block = Le16(head + kFirstBlockAt); block != 0;) {
        if (block > fileBlocks || met[block]) return false;
        met[block] = true;
        unsigned char blockHead[kBlockHeadBytes];
        if (!ReadAt(in, headerSize + (block - 1) * blockSize, blockHead, sizeof blockHead)) return false;
        // The offset of the block's last record; one record size less when it is empty.
        const int lastRecord = static_cast<std::int16_t>(Le16(blockHead + 4));
        const long used = long(lastRecord) + long(recordSize);
        if (used < 0 || used % recordSize != 0 || used + kBlockHeadBytes > long(blockSize)) return false;
        counted += std::uint64_t(used) / recordSize;
        block = Le16(blockHead);
    }
    return counted == records;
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
