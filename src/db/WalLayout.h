#pragma once
// Where the engine keeps what the file layer reads in a WAL and its index.
// A WAL begins with a header: magic, format, page size, checkpoint number,
// two salts (they change whenever it is begun anew) and a checksum, all big
// endian; each frame has a header (page number, the database's size in
// pages when it ends a transaction, the salts, a checksum), then the page.
// The index begins with two copies of its header, in the machine's own byte
// order, then the checkpoint's record: how many frames were copied into the
// database file, and how many a copy began with.
#include <cstdint>
#include <cstring>

namespace db::walfile {

constexpr int kHeader = 32;
constexpr int kFrameHeader = 24;
constexpr std::uint32_t kMagic = 0x377f0682;  // the lowest bit tells the checksums' byte order
constexpr std::uint32_t kFormat = 3007000;

constexpr int kIndexHeader = 48;
constexpr int kIndexFrames = 16;  // in the index's header: the frames of the WAL in use
constexpr int kIndexIsInit = 12;
constexpr int kIndexSalts = 32;
constexpr int kIndexCopied = 2 * kIndexHeader;  // the frames copied into the database file
constexpr int kIndexCopyBegun = 128;            // the frames a copy began with
constexpr int kIndexRead = 136;                 // the headers and the checkpoint's record

// A number of the WAL.
inline std::uint32_t BigEndian(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// A number of the index; also read from the engine's mapping of it.
template <class Byte>
std::uint32_t IndexWord(const Byte* index, int at) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(index[at + i]);
    std::uint32_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace db::walfile
