#pragma once
// A rollback journal whose last record names a super-journal, as the engine
// ends the journal of each file of a transaction over several databases: the
// record's page number, the name, its length, the checksum of its bytes and
// the journal's magic. Any program that may write into a shared folder can
// put such a journal beside a database; its name may be that of any file.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace superjournal {

inline void Put32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

// Appends to the journal at `journal` the record that names `named`; true
// when it was written. `pageSize` is that of the journal's database.
inline bool Name(const std::filesystem::path& journal, const std::string& named, std::uint32_t pageSize = 1024) {
    std::string record;
    Put32(record, 0x40000000u / pageSize + 1);  // the page of the lock bytes: no page of the file
    record += named;
    std::uint32_t checksum = 0;
    for (const char c : named) checksum += static_cast<std::uint32_t>(static_cast<std::int32_t>(c));
    Put32(record, static_cast<std::uint32_t>(named.size()));
    Put32(record, checksum);
    record += std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    std::ofstream out(journal, std::ios::binary | std::ios::app);
    return static_cast<bool>(out.write(record.data(), static_cast<std::streamsize>(record.size())));
}

}  // namespace superjournal
