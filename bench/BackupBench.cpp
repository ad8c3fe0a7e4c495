// Backing up a database folder of about 200 MB (the live file enciphered with
// the standard key, a second plain one) through the backup controller, against
// Debian's `zip -1` of the same folder in the same run. Prints both times and
// their ratio beside the goal.
#include "BenchRegister.h"
#include "db/CKyrBBackupCtrl.h"
#include "db/CKyrDatabase_BDE.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr double kGoal = 1.5;  // backup / zip -1
constexpr int kRounds = 3;
constexpr std::uintmax_t kFileBytes = 100u << 20;

// A register of groups, persons and tests, then notes text until the file
// holds about `bytes`.
void FillDatabase(CKyrDatabase_BDE& db, std::uintmax_t bytes) {
    bench::FillRegister(db, 100, 10000, 10);
    db::ExecSql(db.GetHandle(), "CREATE TABLE IF NOT EXISTS Notes(ID INTEGER PRIMARY KEY, Text TEXT);");
    while (fs::file_size(db.GetPath()) < bytes) {
        db::SqlTransaction tx(db.GetHandle());
        db::ExecSql(db.GetHandle(),
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                    "INSERT INTO Notes(Text) SELECT 'Messung ' || i || ' Gewicht ' || (60 + i % 40) || "
                    "' kg, Fett ' || (i % 35) || ' %, ' || hex(randomblob(40)) FROM n;");
        tx.Commit();
    }
}

// The success message of each round is not part of the measurement.
class Silent : public platform::MessageBoxService {
public:
    platform::MbResult Show(const std::string&, const std::string&, platform::MbButtons, platform::MbIcon) override {
        return platform::MbResult::Ok;
    }
};

bool Open(CKyrDatabase_BDE& db, const std::string& file, const std::vector<std::uint8_t>* key) {
    if (key) db.SetKey(key->data(), static_cast<int>(key->size()));
    return db.Open(file) && db.IsReadable();
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / "nimbara-backup-bench";
    fs::remove_all(dir);
    const fs::path folder = dir / "KyrDB30", out = dir / "out";
    fs::create_directories(folder);
    fs::create_directories(out);
    setenv("NIMBARA_CONFIG_DIR", dir.c_str(), 1);
    platform::SetMessageBoxService(std::make_shared<Silent>());
    std::vector<std::uint8_t> key;
    Settings::GetInstance().GetDatabaseKey(key);

    auto start = std::chrono::steady_clock::now();
    CKyrDatabase_BDE live("Kyr Database v.2.0");
    CKyrDatabase_BDE other("other");
    if (!Open(live, (folder / "kyr.s3db").string(), &key) || !Open(other, (folder / "alt.s3db").string(), nullptr))
        return 1;
    FillDatabase(live, kFileBytes);
    FillDatabase(other, kFileBytes);
    other.Close();
    std::uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(folder)) total += e.file_size();
    std::printf("made a folder of %.1f MB in %.1f s\n", total / 1048576.0, bench::Seconds(start));

    double ours = 1e9, zip = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(out);
        fs::create_directories(out);
        start = std::chrono::steady_clock::now();
        const std::string cmd = "cd '" + folder.string() + "' && zip -1 -q '" + (out / "zip1.zip").string() + "' *.s3db";
        if (std::system(cmd.c_str()) != 0) return 1;
        zip = std::min(zip, bench::Seconds(start));

        start = std::chrono::steady_clock::now();
        WaitingBackupView view;
        CKyrBBackupCtrl backup(view);
        backup.SetLiveDatabase(live.GetPath(), live.CopyKey());
        if (!backup.Backup(folder, out.string())) return 1;
        ours = std::min(ours, bench::Seconds(start));
        if (round == kRounds - 1)
            std::printf("archive %.1f MB, zip -1 %.1f MB\n", fs::file_size(backup.ArchiveName()) / 1048576.0,
                        fs::file_size(out / "zip1.zip") / 1048576.0);
    }
    std::printf("backup: %.3f s\nzip -1: %.3f s\nratio %.2f (goal at most %.1f)\n", ours, zip, ours / zip, kGoal);
    fs::remove_all(dir);
    return ours / zip <= kGoal ? 0 : 2;
}
