#include "db/LeftAside.h"

#include "db/DatabaseSideFiles.h"
#include "db/FileLocks.h"
#include "db/WalLayout.h"
#include "platform/NumberText.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace db {
namespace {

using namespace walfile;

bool ReadAt(int fd, unsigned char* bytes, std::size_t count, off_t offset) {
    return fd >= 0 && ::pread(fd, bytes, count, offset) == static_cast<ssize_t>(count);
}

// The index's header where both copies agree and the engine finished it.
std::optional<std::array<unsigned char, kIndexRead>> IndexHeader(int index) {
    std::array<unsigned char, kIndexRead> bytes{};
    if (!ReadAt(index, bytes.data(), bytes.size(), 0) ||
        std::memcmp(bytes.data(), bytes.data() + kIndexHeader, kIndexHeader) != 0 || bytes[kIndexIsInit] != 1 ||
        IndexWord(bytes.data(), 0) != kFormat)
        return std::nullopt;
    return bytes;
}

struct Frame {
    std::uint32_t Page;
    bool EndsSave;  // it ends a transaction
};

// The frames up to `to` whose salts are the header's, as far as a
// transaction ends with them.
std::vector<Frame> CommittedFrames(int wal, const unsigned char* salts, std::uint32_t pageSize, std::uint32_t to) {
    std::vector<Frame> frames;
    std::size_t committed = 0;
    unsigned char header[kFrameHeader];
    for (std::uint32_t i = 1; i <= to; ++i) {
        const off_t at = kHeader + off_t(i - 1) * (kFrameHeader + pageSize);
        if (!ReadAt(wal, header, sizeof header, at) || std::memcmp(header + 8, salts, 8) != 0 || BigEndian(header) == 0)
            break;
        frames.push_back({BigEndian(header), BigEndian(header + 4) != 0});
        if (frames.back().EndsSave) committed = frames.size();
    }
    frames.resize(committed);
    return frames;
}

// What of `frames` the file lacks once the first `from` were copied into
// it: the saves after them, and the pages whose newest version comes after
// them. A copy writes each page's newest version only, and passes over a
// page whose newest version it may not write yet, with the older versions
// the frames up to `from` hold for it: the file may then hold that page as
// an earlier copy left it, or as it was before.
WalBacklog Missing(const std::vector<Frame>& frames, std::uint32_t from, bool& earlier) {
    std::map<std::uint32_t, std::size_t> newest;
    for (std::size_t i = 0; i < frames.size(); ++i) newest[frames[i].Page] = i + 1;
    WalBacklog backlog;
    for (const auto& [page, frame] : newest) backlog.Pages += frame > from;
    earlier = false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i + 1 > from) backlog.Saves += frames[i].EndsSave;
        else earlier = earlier || newest[frames[i].Page] > from;
    }
    return backlog;
}

// A WAL emptied into its file and begun anew: its index has no frame and the
// first salt counted one on, while the WAL still holds the old frames (its
// truncation did not come).
bool BegunAnew(const unsigned char* index, const unsigned char* salts) {
    return IndexWord(index, kIndexFrames) == 0 && BigEndian(index + kIndexSalts) == BigEndian(salts) + 1;
}

}  // namespace

std::optional<WalBacklog> BacklogOf(int wal, int index) {
    unsigned char header[kHeader];
    if (!ReadAt(wal, header, sizeof header, 0) || (BigEndian(header) & ~1u) != kMagic ||
        BigEndian(header + 4) != kFormat)
        return std::nullopt;
    const std::uint32_t pageSize = BigEndian(header + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return std::nullopt;
    const unsigned char* salts = header + 16;
    std::uint32_t from = 0, to = UINT32_MAX;
    std::optional<bool> cutOff;  // nothing without an index that describes this WAL
    if (const auto shm = IndexHeader(index)) {
        if (std::memcmp(shm->data() + kIndexSalts, salts, 8) == 0) {
            from = IndexWord(shm->data(), kIndexCopied);
            to = IndexWord(shm->data(), kIndexFrames);
            cutOff = IndexWord(shm->data(), kIndexCopyBegun) > from;
        } else if (BegunAnew(shm->data(), salts)) {
            return std::nullopt;
        }
    }
    bool earlier = false;
    WalBacklog backlog = Missing(CommittedFrames(wal, salts, pageSize, to), from, earlier);
    if (backlog.Saves == 0) return std::nullopt;
    backlog.Copied = !cutOff ? WalBacklog::Copy::Unknown
                     : *cutOff ? WalBacklog::Copy::CutOff
                     : earlier ? WalBacklog::Copy::Earlier
                               : WalBacklog::Copy::NotBegun;
    return backlog;
}

namespace {

constexpr char kAside[] = ".ersetzt";

// The suffixes ".ersetzt", ".ersetzt2", ... under which WALs lie beside
// `database`, in the order of their numbers.
std::vector<std::string> SuffixesAside(const std::string& database) {
    const std::filesystem::path path(database);
    const std::string prefix = path.filename().string() + "-wal" + kAside;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string number = name.substr(prefix.size());
        if (number.empty()) {
            found.emplace_back(1, kAside);
        } else if (number.size() < 10 && number[0] != '0' &&
                   std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            found.emplace_back(std::stoul(number), kAside + number);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> suffixes;
    for (auto& [number, suffix] : found) suffixes.push_back(std::move(suffix));
    return suffixes;
}

// The file at `name` opened for reading, without waiting on it, while it is
// still the regular file `id`; -1 otherwise.
int OpenIf(const std::string& name, FileId id) {
    std::string reason;
    const int fd = id ? DatabaseSideFiles::OpenForReading(name, reason) : -1;
    struct stat st {};
    if (fd < 0 || (::fstat(fd, &st) == 0 && FileId{st.st_dev, st.st_ino} == id)) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

// A pair is in use while this process holds its WAL, or any process locks
// its index (every connection that maps an index locks it); an index in
// use is not even opened, since closing it would drop this process's locks.
std::vector<PairLeftAside> PairsLeftAside(const std::string& database,
                                          const std::function<bool(FileId wal)>& heldHere) {
    std::vector<PairLeftAside> pairs;
    for (const std::string& suffix : SuffixesAside(database)) {
        PairLeftAside pair{database + "-wal" + suffix, database + "-shm" + suffix, {}, {}};
        pair.WalId = FileAt(pair.Wal);
        const FileId indexId = FileAt(pair.Index);
        if (heldHere(pair.WalId) || Locked(indexId)) continue;
        const int wal = OpenIf(pair.Wal, pair.WalId);
        if (wal < 0) continue;
        const int index = OpenIf(pair.Index, indexId);
        const std::optional<WalBacklog> backlog = BacklogOf(wal, index);
        if (!IndexHeader(index)) pair.Index.clear();  // none, or another file under its name
        ::close(wal);
        if (index >= 0) ::close(index);
        if (!backlog) continue;
        pair.Backlog = *backlog;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::string LeftAsideNotice(const std::string& database, const PairLeftAside& pair) {
    const std::string files = pair.Index.empty() ? platform::FormatStr(platform::LoadStr(9862), {pair.Wal})
                                                 : platform::FormatStr(platform::LoadStr(9861), {pair.Wal, pair.Index});
    static const std::map<WalBacklog::Copy, int> kHowFar = {{WalBacklog::Copy::NotBegun, 9863},
                                                            {WalBacklog::Copy::CutOff, 9864},
                                                            {WalBacklog::Copy::Unknown, 9865},
                                                            {WalBacklog::Copy::Earlier, 9866}};
    const int copied = kHowFar.at(pair.Backlog.Copied);
    return platform::FormatStr(platform::LoadStr(9860),
                               {database, files, platform::CountText(pair.Backlog.Saves),
                                platform::CountText(pair.Backlog.Pages), platform::LoadStr(copied)});
}

}  // namespace db
