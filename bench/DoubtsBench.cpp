// The start of the web link on a database file takes over the writes that
// other runs left on their way in the record of doubts beside the settings.
// That must cost about as much as reading the record once: the take-over of
// a record of 3,500 such lines (just under the 1 MB a record is read up to)
// is measured against a plain read of the same record as the baseline in
// the same run. One read and one rewrite give a ratio of a few (the rewrite
// waits for the disk); reading and rewriting the whole record for each line
// taken over gave thousands (2,000 lines took 183 s).
#include "db/CKyrBDataManager.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/Settings.h"
#include "platform/SecretStore.h"
#include "web/link/CKyrWebCtrl.h"
#include "web/link/DoubtRecord.h"
#include "web/model/DateTimeHelper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kGoal = 50;  // take-over / read

// A record of `lines` updates on their way from another file, sent ten
// seconds before `now` (09:00:00 UTC) by a run that ended.
void WriteRecord(const std::filesystem::path& path, int lines) {
    std::string text;
    for (int n = 0; n < lines; ++n) {
        const std::string id = std::to_string(10000 + n);
        text += R"({"file":"/elsewhere/kyr.s3db","key":"update_visit_activity:)" + id + R"(","write":"{\"id\":)" +
                id + R"(,\"visit\":9005,\"status\":\"F\"}","run":"an earlier run","sent_at":"2024-05-02T08:59:50.000Z",)" +
                R"("not_before":"2024-05-02T09:00:50.000Z","id":"a)" + id + "\"}\n";
    }
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "record not written\n");
        std::exit(2);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

double TakeOverSeconds(Settings& settings, CKyrBDataManager& data, int lines, platform::TDateTime now) {
    const std::filesystem::path path = settings.File().parent_path() / "writes-in-doubt";
    WriteRecord(path, lines);
    CKyrWebCtrl web(settings);
    web.SetUtcClock([now] { return now; });
    const auto start = std::chrono::steady_clock::now();
    web.SetDataManager(&data);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<DoubtRecord::Doubt> doubts;
    std::string error;
    const bool read = DoubtRecord(path).Read(doubts, error);
    const auto lost = std::count_if(doubts.begin(), doubts.end(), [](const auto& d) { return d.Hold.Lost; });
    if (!read || lost != lines) {
        std::fprintf(stderr, "%d lines: %ld taken over %s\n", lines, static_cast<long>(lost), error.c_str());
        std::exit(2);
    }
    web.SetDataManager(nullptr);
    return seconds;
}

double ReadSeconds(Settings& settings, int lines) {
    const std::filesystem::path path = settings.File().parent_path() / "writes-in-doubt";
    WriteRecord(path, lines);
    std::vector<DoubtRecord::Doubt> doubts;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool read = DoubtRecord(path).Read(doubts, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!read || doubts.size() != std::size_t(lines)) std::exit(2);
    return seconds;
}

}  // namespace

// doubts_bench [lines]: the record's lines (3,500 unless given: about as many
// as the 1 MB that a record is read up to holds).
int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3500;
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbara-bench-XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    setenv("NIMBARA_CONFIG_DIR", (folder / "config").c_str(), 1);
    std::filesystem::create_directories(folder / "config");
    std::filesystem::permissions(folder / "config", std::filesystem::perms::owner_all);
    Settings settings(folder / "config" / "settings.ini",
                      std::make_shared<platform::FileSecretStore>(folder / "config" / "secrets"));
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);
    auto database = std::make_unique<CKyrDatabase_BDE>("Kyr Database v.2.0");
    database->SetKey(key.data(), static_cast<int>(key.size()));
    if (!database->Open((folder / "kyr.s3db").string())) return 1;
    CKyrBDataManager data(nullptr, std::move(database));
    const platform::TDateTime now = DateTimeHelper::GetInstance().ParseIsoDateTime("2024-05-02T09:00:00");

    // The best of three runs each, so that another process's burst on a
    // shared machine does not count.
    double read = 1e9, takenOver = 1e9;
    for (int run = 0; run < 3; ++run) {
        read = std::min(read, ReadSeconds(settings, lines));
        takenOver = std::min(takenOver, TakeOverSeconds(settings, data, lines, now));
    }
    std::filesystem::remove_all(folder);
    const double ratio = takenOver / read;
    std::printf("%d writes on their way: read %.3f s; taken over at the start %.3f s; ratio %.1f (goal: < %.0f)\n",
                lines, read, takenOver, ratio, kGoal);
    return ratio < kGoal ? 0 : 1;
}
