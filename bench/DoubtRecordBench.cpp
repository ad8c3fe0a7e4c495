// The web link's start reads the record of writes in doubt beside the
// settings ("writes-in-doubt") before the main window shows. Whatever lies
// there, the read is capped at the record's limit (1 MB), so the start must
// cost time in proportion to the file up to that limit, and no more beyond
// it. A record at the limit is timed against one a tenth as large as the
// baseline in the same run, for three kinds of lines: the shortest damaged
// lines (half a million of them at the limit; named in short, passed over and let
// go of), damaged lines that look like a doubt's until they are parsed, and
// doubts of another file whose hold ended long ago (read, let go of, the
// record written once). Linear work gives a ratio of about 10; a
// rewrite of the record per line, or a notice naming every line, gives far
// more. A record above the limit is set aside unread.
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/Settings.h"
#include "web/link/CKyrWebCtrl.h"
#include "web/link/DoubtRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// The record's lines repeated until it holds `bytes`.
void WriteRecord(const std::filesystem::path& file, const std::string& line, std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + line.size() <= bytes) text += line;
    text.resize(bytes, '\n');
    std::ofstream(file, std::ios::binary) << text;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

double StartSeconds(CKyrWebCtrl& web, CKyrBDataManager& data) {
    const auto start = std::chrono::steady_clock::now();
    web.SetDataManager(&data);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    web.SetDataManager(nullptr);
    return seconds;
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbara-bench-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    const std::filesystem::path config = folder / "config";
    std::filesystem::create_directories(config);
    std::filesystem::permissions(config, std::filesystem::perms::owner_all);
    setenv("NIMBARA_CONFIG_DIR", config.c_str(), 1);
    setenv("NIMBARA_PROGRAMFILES", (folder / "programs").c_str(), 1);
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    database->SetKey(key.data(), static_cast<int>(key.size()));
    if (!database->Open((folder / "kyr.s3db").string())) {
        std::fprintf(stderr, "the database could not be opened\n");
        return 2;
    }
    CKyrBDataManager data(nullptr, std::move(database));
    Settings settings(config / "settings.ini", nullptr);
    CKyrWebCtrl web(settings);
    const std::filesystem::path record = config / "writes-in-doubt";
    const std::string ended =
        R"({"file":"/elsewhere/kyr.s3db","key":"update_visit_activity:8051","write":"{\"id\":8051,\"visit\":9005,)"
        R"(\"status\":\"F\"}","run":"an earlier run","sent_at":"2024-05-02T09:00:00.000Z",)"
        R"("lost_at":"2024-05-02T09:00:30.000Z","lost":true,"not_before":"2024-05-02T09:01:00.000Z"})"
        "\n";
    const std::size_t limit = DoubtRecord::kLargest;
    int failed = 0;
    for (const auto& [kind, line] :
         {std::pair<const char*, std::string>{"the shortest damaged lines", "x\n"},
          std::pair<const char*, std::string>{"damaged lines that begin and end as a doubt's",
                                              R"({"file":"/x/kyr.s3db","key":})" "\n"},
          std::pair<const char*, std::string>{"ended doubts", ended}}) {
        // The best of three runs each, so that another process's burst on a
        // shared machine does not count.
        double base = 1e9, atLimit = 1e9;
        for (int run = 0; run < 3; ++run) {
            WriteRecord(record, line, limit / 10);
            base = std::min(base, StartSeconds(web, data));
            WriteRecord(record, line, limit);
            atLimit = std::min(atLimit, StartSeconds(web, data));
        }
        const double ratio = atLimit / base;
        std::printf("start over a record of %s: %.1f MB %.3f s, %.1f MB %.3f s; ratio %.1f (linear: about 10)\n",
                    kind, limit / 10 / 1048576.0, base, limit / 1048576.0, atLimit, ratio);
        if (ratio >= 40) ++failed;
    }
    WriteRecord(record, "x\n", 40 * limit);
    const double above = StartSeconds(web, data);
    std::printf("start over a record of %.0f MB (set aside unread): %.3f s\n", 40 * limit / 1048576.0, above);
    std::filesystem::remove_all(folder);
    return failed ? 1 : 0;
}
