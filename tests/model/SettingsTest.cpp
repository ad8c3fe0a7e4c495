#include "model/Settings.h"

#include "platform/Paths.h"
#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "support/BoundedChild.h"
#include "support/OtherUser.h"
#include "support/FileSizeLimit.h"
#include "support/PasswordFileBlocks.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iostream>
#include <map>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

struct SettingsTest : ::testing::Test {
    TempDir dir;
    std::filesystem::path file = dir / "config" / "settings.ini";
    std::shared_ptr<platform::FileSecretStore> secrets =
        std::make_shared<platform::FileSecretStore>(dir / "config" / "secrets");

    Settings Loaded() {
        Settings s(file, secrets);
        s.Load();
        return s;
    }
};

}  // namespace

TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    Settings s(file, secrets);
    EXPECT_TRUE(s.Load());
    EXPECT_EQ(s.Country, "Finland");
    EXPECT_EQ(s.DefaultModel, "VM-870");
    EXPECT_TRUE(s.SIUnits);
    EXPECT_EQ(s.ComPort, "COM1");
    EXPECT_EQ(s.DatabaseAlias, "KyrDB30");
    EXPECT_EQ(s.DatabasePath, (dir / "programs" / "Common Files" / "KyrDB30" / "kyr.s3db").string());
    EXPECT_EQ(s.QuorvexImportInterval, 180);
    EXPECT_EQ(s.QuorvexCAFile, "");
    EXPECT_FALSE(s.PrintVM810PreparedReport);
    EXPECT_TRUE(s.PrintOnPaper);
    EXPECT_FALSE(s.SmartFilter);
    EXPECT_EQ(s.Models, Settings::BuiltInModels());
    EXPECT_EQ(s.Models.size(), 15u);
    EXPECT_EQ(s.GetModelAt(14), "VM-850");
    EXPECT_EQ(s.GetModelAt(15), "");
}

TEST_F(SettingsTest, ModelListStopsAtEmptyAndAddsMissingBuiltIns) {
    TempDir::Write(file, "[Model]\n1=vm-870\n2=Custom-1\n3=Empty\n4=Never-Read\n");
    Settings s = Loaded();
    ASSERT_EQ(s.Models.size(), 16u);
    EXPECT_EQ(s.Models[0], "vm-870");
    EXPECT_EQ(s.Models[1], "Custom-1");
    EXPECT_EQ(s.Models[2], "VX-210");
    EXPECT_EQ(std::count(s.Models.begin(), s.Models.end(), "VM-870"), 0);
    EXPECT_EQ(std::count(s.Models.begin(), s.Models.end(), "Never-Read"), 0);
}

TEST_F(SettingsTest, EveryKeySurvivesARoundTripThroughTheFile) {
    Settings s = Loaded();
    s.BackupPath = "/backups";
    s.DatabaseAlias = "Alias2";
    s.SetCountry("Germany");
    s.SetSIUnits(false);
    s.SetDefaultModel("VS-440");
    s.SetComPort("/dev/ttyUSB0");
    s.SetDatabasePath("/data/kyr.s3db");
    s.SetCompanyName("Müller GmbH");
    s.SetCompanyAddress("Hauptstraße 1");
    s.SetCompanyPostal("12345");
    s.SetCompanyCity("Köln");
    s.SetCompanyCountry("Germany");
    s.SetCompanyPhone("+49 1");
    s.SetCompanyWebpage("example.org");
    s.SetCompanyEmail("a@example.org");
    s.CompanyLogo = "logo.png";
    s.SetSyncDatabases("a", "b", "c", "d", "e");
    s.PrintECWTBW = false;
    s.PrintSegmentals = false;
    s.PrintWeight = s.PrintBodyFat = s.PrintFatMass = s.PrintFatFreeMass = s.PrintTBW = false;
    s.PrintBMI = s.PrintBMR = s.PrintImpedance = s.PrintVisceralFat = s.PrintMetabolicAge = false;
    s.PrintBoneMass = s.PrintWaistHipRatio = s.PrintECWICW = s.PrintMuscleMass = false;
    s.PrintRohrersIndex = s.PrintOnPaper = false;
    s.PrintVM810PreparedReport = true;
    s.SmartFilter = true;
    s.QuorvexAddress = "https://gym.example";
    s.QuorvexUsername = "coach";
    s.QuorvexPassword = "geheim";
    s.QuorvexJoinedCheckDate = "2024-01-01T00:00:00";
    s.QuorvexUpdatedCheckDate = "2024-01-02T00:00:00";
    s.QuorvexImportInterval = 600;
    s.QuorvexCAFile = "/etc/nimbara/gym-ca.pem";
    s.Models = {"VM-850", "X"};
    ASSERT_TRUE(s.Save()) << s.LastError();

    Settings r = Loaded();
    EXPECT_EQ(r.BackupPath, "/backups");
    EXPECT_EQ(r.DatabaseAlias, "Alias2");
    EXPECT_EQ(r.Country, "Germany");
    EXPECT_FALSE(r.SIUnits);
    EXPECT_EQ(r.DefaultModel, "VS-440");
    EXPECT_EQ(r.ComPort, "/dev/ttyUSB0");
    EXPECT_EQ(r.DatabasePath, "/data/kyr.s3db");
    EXPECT_EQ(r.CompanyName, "Müller GmbH");
    EXPECT_EQ(r.CompanyAddress, "Hauptstraße 1");
    EXPECT_EQ(r.CompanyCity, "Köln");
    EXPECT_EQ(r.CompanyLogo, "logo.png");
    std::string db[5];
    r.GetSyncDatabases(db[0], db[1], db[2], db[3], db[4]);
    EXPECT_EQ(db[4], "e");
    EXPECT_FALSE(r.PrintECWTBW || r.PrintSegmentals || r.PrintWeight || r.PrintRohrersIndex ||
                 r.PrintOnPaper || r.PrintMuscleMass);
    EXPECT_TRUE(r.PrintVM810PreparedReport);
    EXPECT_TRUE(r.SmartFilter);
    EXPECT_EQ(r.QuorvexAddress, "https://gym.example");
    EXPECT_EQ(r.QuorvexUsername, "coach");
    EXPECT_EQ(r.QuorvexPassword, "geheim");
    EXPECT_EQ(r.QuorvexJoinedCheckDate, "2024-01-01T00:00:00");
    EXPECT_EQ(r.QuorvexUpdatedCheckDate, "2024-01-02T00:00:00");
    EXPECT_EQ(r.QuorvexImportInterval, 600);
    EXPECT_EQ(r.QuorvexCAFile, "/etc/nimbara/gym-ca.pem");
    EXPECT_EQ(r.Models[0], "VM-850");
    EXPECT_EQ(r.Models[1], "X");

    // Loading and saving again changes nothing more.
    const std::string first = TempDir::Read(file);
    ASSERT_TRUE(r.Save());
    const std::string second = TempDir::Read(file);
    ASSERT_TRUE(Loaded().Save());
    EXPECT_EQ(TempDir::Read(file), second);
    EXPECT_NE(first.find("SI Units=0\r\n"), std::string::npos);
    EXPECT_NE(first.find("Name=M\xFCller GmbH\r\n"), std::string::npos);  // Windows-1252 on disk
    EXPECT_NE(first.find("[Model]\r\n1=VM-850\r\n2=X\r\n"), std::string::npos);
}

TEST_F(SettingsTest, SaveKeepsModelKeysBeyondTheListAndUnknownSections) {
    TempDir::Write(file, "[Mine]\nx=1\n[Model]\n1=A\n2=B\n3=Empty\n");
    Settings s = Loaded();
    s.Models = {"Z"};
    ASSERT_TRUE(s.Save());
    platform::IniFile ini(file);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadString("Model", "1", ""), "Z");
    EXPECT_EQ(ini.ReadString("Model", "2", ""), "B");
    EXPECT_EQ(ini.ReadString("Mine", "x", ""), "1");
}

TEST_F(SettingsTest, GarbageNumbersGiveTheirDefaults) {
    TempDir::Write(file, "[General]\nSI Units=yes\n[Quorvex]\nImportInterval=soon\n[Printout]\nWeight=0\n");
    Settings s = Loaded();
    EXPECT_TRUE(s.SIUnits);
    EXPECT_EQ(s.QuorvexImportInterval, 180);
    EXPECT_FALSE(s.PrintWeight);
}

TEST_F(SettingsTest, GarbledFileGivesDefaultsAMessageAndIsKept) {
    const std::string junk("\x7f" "ELF\x02\x01\x00\x00[General]\nCountry=Spain\n", 30);
    TempDir::Write(file, junk);
    Settings s(file, secrets);
    EXPECT_FALSE(s.Load());
    EXPECT_NE(s.LastError().find("beschädigt"), std::string::npos);
    EXPECT_EQ(s.Country, "Finland");
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), junk);
    EXPECT_EQ(TempDir::Read(file), junk);  // untouched until the user saves
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), junk);
}

// A file cut by a power failure keeps every whole line before the damage:
// the database path above all, or the start would offer an empty database in
// the default place. The damaged file is kept, and the user told so.
TEST_F(SettingsTest, APowerCutFileKeepsItsReadableLines) {
    const std::string cut = "[Database]\r\nOptional Path=/daten/studio/kyr.s3db\r\n[General]\r\nCountry=Germany\r\n"
                            "[Company]\r\nName=Fitness N" + std::string(8192, '\0');
    TempDir::Write(file, cut);
    Settings s(file, secrets);
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(s.LastError(), "Die Einstellungsdatei \"" + file.string() +
                                 "\" ist beschädigt. Es werden die lesbaren Zeilen vor der beschädigten Stelle "
                                 "verwendet, für alles Übrige die Standardeinstellungen; die Datei bleibt als \"" +
                                 file.string() + ".broken\" erhalten.");
    EXPECT_EQ(s.GetDatabasePath(), "/daten/studio/kyr.s3db");
    EXPECT_EQ(s.GetCountry(), "Germany");
    EXPECT_EQ(s.CompanyName, "");  // the line the damage cut into
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), cut);
    EXPECT_EQ(TempDir::Read(file), cut);  // untouched until the user saves
    ASSERT_TRUE(s.Save()) << s.LastError();
    const std::string saved = TempDir::Read(file);
    EXPECT_EQ(saved.find('\0'), std::string::npos);
    EXPECT_NE(saved.find("Optional Path=/daten/studio/kyr.s3db\r\n"), std::string::npos);
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), cut);
    EXPECT_TRUE(Loaded().LastError().empty());
}

// When the copy of a damaged file cannot be made whole (a full disk cuts it
// short; a folder stands in its place), the message says so and the only
// whole copy, the damaged file itself, is not overwritten until it can be.
TEST_F(SettingsTest, AFailedCopyOfADamagedFileIsSaidAndTheFileKept) {
    const std::string damaged = "[Database]\r\nOptional Path=/daten/kyr.s3db\r\n[Mine]\r\n" +
                                std::string(16 * 1024, 'x') + "\r\n" + std::string(64, '\0');
    const std::filesystem::path copy = file.string() + ".broken";
    enum class Block { FullDisk, Folder };
    for (const Block block : {Block::FullDisk, Block::Folder}) {
        SCOPED_TRACE(block == Block::FullDisk ? "full disk" : "folder");
        std::filesystem::remove_all(copy);
        TempDir::Write(file, damaged);
        if (block == Block::Folder) std::filesystem::create_directories(copy);
        Settings s(file, secrets);
        {
            std::optional<FileSizeLimit> full;
            if (block == Block::FullDisk) full.emplace(4096);
            EXPECT_FALSE(s.Load());
            EXPECT_NE(s.LastError().find("Eine Kopie \"" + copy.string() + "\" der beschädigten Datei konnte nicht "
                                         "angelegt werden: "),
                      std::string::npos)
                << s.LastError();
            EXPECT_EQ(s.LastError().find("bleibt als"), std::string::npos) << s.LastError();
            EXPECT_EQ(s.GetDatabasePath(), "/daten/kyr.s3db");
            // Saving now would overwrite the only whole copy.
            s.SetCountry("Germany");
            EXPECT_FALSE(s.Save());
            EXPECT_NE(s.LastError().find("wird nicht überschrieben, solange keine Kopie"), std::string::npos)
                << s.LastError();
            EXPECT_FALSE(s.SaveReportItems("Single Report"));
            EXPECT_EQ(TempDir::Read(file), damaged);
        }
        if (block == Block::Folder) std::filesystem::remove(copy);
        // Once there is room, the copy is made whole and then the file written.
        ASSERT_TRUE(s.Save()) << s.LastError();
        EXPECT_EQ(TempDir::Read(copy), damaged);
        EXPECT_EQ(Loaded().GetCountry(), "Germany");
    }
}

// A link in the place of the settings file whose target is missing (a share
// not mounted) is no first run: it is named, and no save replaces it.
TEST_F(SettingsTest, ALinkWhoseTargetIsMissingIsNamedAndKept) {
    const auto shared = dir / "share" / "settings.ini";
    std::filesystem::create_directories(shared.parent_path());
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(shared, file);
    Settings s(file, secrets);
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(s.LastError(), "Die Einstellungsdatei \"" + file.string() + "\" konnte nicht gelesen werden: Die "
                             "Verknüpfung \"" + file.string() + "\" zeigt auf \"" + shared.string() +
                             "\"; dieses Ziel fehlt.\nEs werden die Standardeinstellungen verwendet.");
    s.SetCountry("Germany");
    EXPECT_FALSE(s.Save());
    EXPECT_NE(s.LastError().find("dieses Ziel fehlt"), std::string::npos) << s.LastError();
    EXPECT_FALSE(s.SaveReportItems("Single Report"));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(std::filesystem::read_symlink(file), shared);
    EXPECT_FALSE(std::filesystem::exists(shared));
    // Once the share is back, the link is written through.
    TempDir::Write(shared, "[General]\r\nCountry=Spain\r\n");
    Settings back(file, secrets);
    ASSERT_TRUE(back.Load()) << back.LastError();
    EXPECT_EQ(back.GetCountry(), "Spain");
    back.SetCountry("Germany");
    ASSERT_TRUE(back.Save()) << back.LastError();
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_NE(TempDir::Read(shared).find("Country=Germany"), std::string::npos);
}

TEST_F(SettingsTest, UnreadableFileGivesDefaultsAndIsNeverOverwritten) {
    std::filesystem::create_directories(file);  // a folder where the file should be
    Settings s(file, secrets);
    EXPECT_FALSE(s.Load());
    EXPECT_NE(s.LastError().find("nicht gelesen"), std::string::npos) << s.LastError();
    EXPECT_EQ(s.DefaultModel, "VM-870");
    EXPECT_FALSE(s.Save());
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(SettingsTest, UnwritableConfigFolderGivesAClearError) {
    TempDir::Write(dir / "blocker", "not a folder");
    Settings s(dir / "blocker" / "settings.ini", secrets);
    s.Load();
    EXPECT_FALSE(s.Save());
    EXPECT_NE(s.LastError().find("nicht gespeichert"), std::string::npos);
    EXPECT_NE(s.LastError().find("settings.ini"), std::string::npos) << s.LastError();
}

TEST_F(SettingsTest, ClearPasswordMovesToTheSecretStore) {
    TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
    Settings s = Loaded();
    EXPECT_EQ(s.QuorvexPassword, "alt");
    EXPECT_EQ(secrets->Get("quorvex-password").value(), "alt");
    EXPECT_EQ(TempDir::Read(file).find("alt"), std::string::npos);
    s.QuorvexPassword = "neu";
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(TempDir::Read(file).find("neu"), std::string::npos);
    EXPECT_EQ(Loaded().QuorvexPassword, "neu");
}

// A password that the secret store cannot take is not thrown away: one kept in
// clear by an older version stays where it was (a store that could not be
// read at the start is not given it: it may hold a newer one), and a new one
// that the store refuses is reported.
TEST_F(SettingsTest, PasswordTheStoreCannotTakeIsNotLost) {
    TempDir::Write(dir / "blocker", "not a folder");
    auto broken = std::make_shared<platform::FileSecretStore>(dir / "blocker" / "secrets");
    TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
    Settings s(file, broken);
    s.Load();
    EXPECT_EQ(s.QuorvexPassword, "alt");
    const std::string notKept = "Die Einstellungen wurden gespeichert, das Kennwort für den Webdienst aber nicht: ";
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(s.LastError(), "");  // no password was typed, none was to be kept
    EXPECT_NE(TempDir::Read(file).find("Password=alt\r\n"), std::string::npos);
    Settings again(file, broken);
    again.Load();
    EXPECT_EQ(again.QuorvexPassword, "alt");

    // A new password never goes into the file in clear, even then.
    again.QuorvexPassword = "neu";
    EXPECT_TRUE(again.Save());
    EXPECT_EQ(again.LastError().rfind(notKept, 0), 0u) << again.LastError();
    EXPECT_EQ(TempDir::Read(file).find("neu"), std::string::npos);
}

// A keyring in memory that can be told to refuse, and that runs `onSet` as it
// takes a password (here: the disk fills up right after).
class MemoryStore : public platform::SecretStore {
public:
    std::optional<std::string> Get(const std::string& name) override {
        const auto it = kept.find(name);
        return it == kept.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Set(const std::string& name, const std::string& value) override {
        if (refuse) {
            error_ = "keyring refuses";
            return false;
        }
        kept[name] = value;
        if (onSet) onSet();
        return true;
    }
    bool Remove(const std::string& name) override {
        kept.erase(name);
        return true;
    }
    std::map<std::string, std::string> kept;
    bool refuse = false;
    std::function<void()> onSet;
};

// A password kept in clear by an older version stayed in the file (the store
// refused it then); the user typed a new one. The file is written first, the
// store takes the new one after it, and the write that blanks the clear one
// fails (the disk filled up meanwhile). The settings and the new password are
// saved, and the message says the clear one is still there; the next start
// keeps the new password and names the old clear one, which the next save
// removes: the clear one never replaces the new one.
TEST_F(SettingsTest, ANewPasswordIsNeverReplacedByAnOlderClearOne) {
    TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
    auto store = std::make_shared<MemoryStore>();
    store->refuse = true;
    Settings s(file, store);
    s.Load();
    ASSERT_EQ(s.QuorvexPassword, "alt");
    ASSERT_NE(TempDir::Read(file).find("Password=alt"), std::string::npos);

    store->refuse = false;
    std::optional<FileSizeLimit> fullDisk;
    store->onSet = [&] { fullDisk.emplace(16); };
    s.QuorvexPassword = "neu";
    s.QuorvexUsername = "trainer";
    const bool saved = s.Save();
    fullDisk.reset();
    store->onSet = nullptr;
    EXPECT_TRUE(saved) << s.LastError();
    EXPECT_EQ(s.LastError(), "Die Einstellungen wurden gespeichert, aber das Kennwort für den Webdienst, das noch im "
                             "Klartext in der Einstellungsdatei steht, ließ sich dort nicht entfernen: \"" +
                                 file.string() + "\" kann nicht geschrieben werden: " + platform::FileErrorText(EFBIG) +
                                 "\nEs gilt das in Nimbara gespeicherte; das im Klartext wird beim nächsten "
                                 "Speichern der Einstellungen entfernt.");
    EXPECT_EQ(store->kept["quorvex-password"], "neu");
    EXPECT_NE(TempDir::Read(file).find("Username=trainer\r\nPassword=alt\r\n"), std::string::npos);

    Settings next(file, store);
    EXPECT_FALSE(next.Load());
    EXPECT_EQ(next.QuorvexPassword, "neu");
    EXPECT_EQ(store->kept["quorvex-password"], "neu");
    EXPECT_EQ(next.LastError(), "In der Einstellungsdatei \"" + file.string() +
                                    "\" steht unter [Quorvex] ein anderes Kennwort für den Webdienst im Klartext als "
                                    "das zuletzt in Nimbara gespeicherte. Es gilt das gespeicherte; das im Klartext "
                                    "wird beim nächsten Speichern der Einstellungen entfernt.");
    ASSERT_TRUE(next.Save()) << next.LastError();
    EXPECT_EQ(next.LastError(), "");
    EXPECT_EQ(TempDir::Read(file).find("alt"), std::string::npos);
    Settings after(file, store);
    EXPECT_TRUE(after.Load()) << after.LastError();
    EXPECT_EQ(after.QuorvexPassword, "neu");
}

// The real password file, with a moment right after the store dropped the
// password: `afterRemove` runs there (the disk fills up, the program is
// killed).
class FileStoreThatStops : public platform::SecretStore {
public:
    FileStoreThatStops(const std::filesystem::path& file, std::function<void()> afterRemove)
        : file_(file), afterRemove_(std::move(afterRemove)) {}
    std::optional<std::string> Get(const std::string& name) override { return Told(file_.Get(name)); }
    bool Set(const std::string& name, const std::string& value) override { return Told(file_.Set(name, value)); }
    bool Remove(const std::string& name) override {
        const bool removed = Told(file_.Remove(name));
        if (removed) afterRemove_();
        return removed;
    }

private:
    template <typename T>
    T Told(T result) {
        error_ = file_.LastError();
        return result;
    }
    platform::FileSecretStore file_;
    std::function<void()> afterRemove_;
};

// An older version's clear password "alt" still in the file, the store
// holding the one saved since ("neu"); the user removes the password. The
// store dropped its password, then the write that blanked "alt" failed (the
// disk full from that moment, or the program killed there) without a word:
// the next start found the store empty and took "alt" back into use and into
// the store. The clear copy goes with the save's first write now, before the
// store drops its password, so whatever fails after, no start takes it.
TEST_F(SettingsTest, ARemovedPasswordNeverComesBackFromAnOlderClearCopy) {
    namespace fs = std::filesystem;
    const fs::path storeFile = dir / "keyring" / "secrets";
    const auto fullFrom = [](const fs::path& folder) {
        return [folder] {
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'f');
            while (filler.write(block.data(), std::streamsize(block.size()))) filler.flush();
        };
    };
    const struct {
        const char* what;
        bool ownFileSystem;                 // the settings folder a small tmpfs
        std::function<void()> afterRemove;  // in the child
        const char* said;                   // what the child told
    } cases[] = {
        {"the disk full by the file size limit", false,
         [] {
             signal(SIGXFSZ, SIG_IGN);
             const rlimit small{8192, 8192};
             setrlimit(RLIMIT_FSIZE, &small);
         },
         "saved: "},
        {"a full file system", true, fullFrom(file.parent_path()), "saved: "},
        {"killed there", false, [] { raise(SIGKILL); }, "child ended without an answer: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "keyring");
        fs::remove_all(dir / "config");
        std::optional<SmallFileSystem> small;
        if (c.ownFileSystem) {
            small.emplace(file.parent_path(), "size=128k,mode=0700");
            if (!small->mounted) {
                std::cout << "no file system of its own here: " << c.what << "\n";
                continue;
            }
        }
        // A whole file, as a save writes it, with the clear copy put back and
        // notes beyond the size limit of the first case.
        {
            Settings first(file, std::make_shared<platform::FileSecretStore>(storeFile));
            first.Load();
            first.CompanyName = "Studio Nord";
            first.QuorvexUsername = "coach";
            ASSERT_TRUE(first.Save()) << first.LastError();
        }
        std::string text = TempDir::Read(file);
        const auto at = text.find("\r\nPassword=\r\n");
        ASSERT_NE(at, std::string::npos) << text;
        text.insert(at + 11, "alt");
        text += "[Studio]\r\n";
        for (int n = 1; text.size() < 16384; ++n)
            text += "Notiz" + std::to_string(n) + "=" + std::string(100, 'n') + "\r\n";
        TempDir::Write(file, text);
        ASSERT_TRUE(platform::FileSecretStore(storeFile).Set("quorvex-password", "neu"));
        std::string expected = text;
        expected.erase(at + 11, 3);

        const std::string said = InChild([&] {
            Settings s(file, std::make_shared<FileStoreThatStops>(storeFile, c.afterRemove));
            s.Load();
            if (s.QuorvexPassword != "neu") return "loaded \"" + s.QuorvexPassword + "\": " + s.LastError();
            s.QuorvexPassword.clear();
            const bool saved = s.Save();
            return (saved ? "saved: " : "") + s.LastError();
        });
        EXPECT_EQ(said, c.said);
        std::error_code ec;
        fs::remove(file.parent_path() / "filler", ec);
        EXPECT_TRUE(TempDir::Read(file) == expected) << "the settings file as the save left it";
        EXPECT_EQ(TempDir::Read(storeFile), "");

        // The next start: no password, none put back into the store, the
        // file as it was.
        Settings next(file, std::make_shared<platform::FileSecretStore>(storeFile));
        EXPECT_TRUE(next.Load()) << next.LastError();
        EXPECT_EQ(next.QuorvexPassword, "");
        EXPECT_EQ(TempDir::Read(storeFile), "");
        EXPECT_TRUE(TempDir::Read(file) == expected) << "the settings file after the start";
    }
}

// A site moving from an older version: the clear password goes into the
// store once, in the one write of the start, and a store that already holds
// the same one (its blank was lost before) only blanks it.
TEST_F(SettingsTest, AClearPasswordMovesOnceAndTheSameOneOnlyGoes) {
    for (const bool storedBefore : {false, true}) {
        SCOPED_TRACE(storedBefore ? "stored before" : "not stored yet");
        TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
        auto store = std::make_shared<MemoryStore>();
        if (storedBefore) store->kept["quorvex-password"] = "alt";
        Settings s(file, store);
        EXPECT_TRUE(s.Load()) << s.LastError();
        EXPECT_EQ(s.QuorvexPassword, "alt");
        EXPECT_EQ(store->kept["quorvex-password"], "alt");
        EXPECT_EQ(TempDir::Read(file).find("alt"), std::string::npos);
        EXPECT_NE(TempDir::Read(file).find("Username=coach"), std::string::npos);
    }
}

// A keyring that holds the password but cannot hand it out (locked).
class LockedStore : public platform::SecretStore {
public:
    std::optional<std::string> Get(const std::string&) override {
        error_ = "keyring is locked";
        return std::nullopt;
    }
    bool Set(const std::string& name, const std::string& value) override {
        sets.push_back(name + "=" + value);
        return true;
    }
    bool Remove(const std::string& name) override {
        removed.push_back(name);
        return true;
    }
    std::vector<std::string> sets, removed;
};

TEST_F(SettingsTest, APasswordThatCannotBeReadIsNeitherLostNorDeleted) {
    auto locked = std::make_shared<LockedStore>();
    Settings s(file, locked);
    EXPECT_FALSE(s.Load());
    EXPECT_NE(s.LastError().find("keyring is locked"), std::string::npos) << s.LastError();
    EXPECT_EQ(s.QuorvexPassword, "");
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_TRUE(locked->removed.empty());  // the stored password stays
    s.QuorvexPassword = "neu";
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(locked->sets, std::vector<std::string>{"quorvex-password=neu"});
}

// The state a save that failed half-way leaves: the store holds the password
// saved last ("neu"), the file still an older one in clear ("alt"). With the
// store unreadable at the start, the clear one served the session, and the
// next save of any setting (here the check date of the web import) put it
// into the store over "neu". Only a password the user types replaces the
// stored one now; the clear one, all this session could read, stays in the
// file until a start that reads the store names it, and the save after that
// removes it.
TEST_F(SettingsTest, AStoreUnreadableAtTheStartKeepsItsPasswordThroughASave) {
    const auto storeFile = dir / "config" / "secrets";
    const auto stored = [&] { return platform::FileSecretStore(storeFile).Get("quorvex-password").value_or("-"); };
    for (const PasswordFileBlock& cause : PasswordFileBlocks()) {
        SCOPED_TRACE(cause.what);
        std::filesystem::remove_all(dir / "config");
        TempDir::Write(file, "[Quorvex]\r\nUsername=coach\r\nPassword=alt\r\n");
        ASSERT_TRUE(secrets->Set("quorvex-password", "neu")) << secrets->LastError();
        ASSERT_TRUE(cause.block(storeFile));
        Settings s(file, secrets);
        s.Load();
        EXPECT_EQ(s.QuorvexPassword, "alt");  // the clear one serves meanwhile
        cause.mend(storeFile);

        s.QuorvexJoinedCheckDate = "2024-05-02T10:00:00";
        ASSERT_TRUE(s.Save()) << s.LastError();
        EXPECT_EQ(s.LastError(), "");
        EXPECT_EQ(stored(), "neu");
        EXPECT_NE(TempDir::Read(file).find("Password=alt\r\n"), std::string::npos);
        EXPECT_NE(TempDir::Read(file).find("JoinedCheckDate=2024-05-02T10:00:00"), std::string::npos);

        Settings next(file, secrets);
        EXPECT_FALSE(next.Load());
        EXPECT_EQ(next.QuorvexPassword, "neu");
        EXPECT_NE(next.LastError().find("ein anderes Kennwort für den Webdienst im Klartext"), std::string::npos)
            << next.LastError();
        ASSERT_TRUE(next.Save()) << next.LastError();
        EXPECT_EQ(TempDir::Read(file).find("alt"), std::string::npos);
        EXPECT_EQ(stored(), "neu");
    }
}

// "neu2" typed over the stored "alt", and "settings.ini" could not be written:
// the store held "neu2" all the same, so the next start used a password the
// message had just said was not saved. The store is changed only once the
// file is written now; a refused save leaves it, and the file, as they were.
// The store lies apart from the settings folder, as a keyring does; each
// case runs in a child, the read-only folder as another user (root writes
// into any folder).
TEST_F(SettingsTest, ASaveThatWritesNoFileLeavesTheStoredPasswordAsItWas) {
    namespace fs = std::filesystem;
    const fs::path storeFile = dir / "keyring" / "secrets";
    const std::string head = "[Company]\r\nName=Studio Nord\r\nCity=Nord\r\n[Quorvex]\r\nUsername=coach\r\n";
    const auto notes = [](std::string text, std::size_t size, const char* end) {
        text += std::string("[Studio]") + end;
        for (int n = 1; text.size() < size; ++n) text += "Notiz" + std::to_string(n) + "=" + std::string(100, 'n') + end;
        return text;
    };
    const bool root = geteuid() == 0;
    const auto fullDisk = [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{8192, 8192};
        setrlimit(RLIMIT_FSIZE, &small);
    };
    const struct {
        const char* what;
        std::function<std::string()> file;       // as it lies before the save
        std::function<bool()> make;               // false when it cannot be made here
        bool asOtherUser;                         // the child runs as "nobody", who owns the files
        std::function<void()> beforeSave;         // in the child
        std::function<void(Settings&)> change;    // besides the password
        std::string said;                         // how the refusal begins
    } cases[] = {
        {"a file that would grow beyond what is read",
         [&] {
             // LF alone just under the limit: CR LF line ends take it beyond.
             std::string text = notes("[Company]\nName=Studio Nord\nCity=Nord\n[Quorvex]\nUsername=coach\n",
                                      platform::IniFile::kMaxBytes - 4096, "\n");
             return text + std::string(platform::IniFile::kMaxBytes - 100 - text.size(), ';') + "\n";
         },
         [] { return true; }, false, [] {}, [](Settings&) {},
         "Die Einstellungen konnten nicht gespeichert werden: Die Einstellungsdatei \"" + file.string() + "\" wäre mit"},
        {"a text the file cannot hold", [&] { return head; }, [] { return true; }, false, [] {},
         [](Settings& s) { s.CompanyCity = "Łódź"; },
         "Der Eintrag \"City\" im Abschnitt [Company] enthält das Zeichen \"Ł\""},
        {"a full disk", [&] { return notes(head, 16384, "\r\n"); }, [] { return true; }, false, fullDisk,
         [](Settings&) {}, "Die Einstellungen konnten nicht gespeichert werden: "},
        {"a full disk as the password is removed", [&] { return notes(head, 16384, "\r\n"); },
         [] { return true; }, false, fullDisk, [](Settings& s) { s.QuorvexPassword.clear(); },
         "Die Einstellungen konnten nicht gespeichert werden: "},
        {"a read-only settings folder", [&] { return head; },
         [&] {
             fs::permissions(dir.path(), fs::perms(0755));  // the other user reaches the folders in it
             if (root)
                 for (const fs::path& p : {file.parent_path(), file, storeFile.parent_path(), storeFile})
                     if (!GiveToNobody(p)) return false;
             return chmod(file.parent_path().c_str(), 0500) == 0;
         },
         root, [] {}, [](Settings&) {}, "Die Einstellungen konnten nicht gespeichert werden: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "config");
        fs::remove_all(dir / "keyring");
        TempDir::Write(file, c.file());
        ASSERT_TRUE(platform::FileSecretStore(storeFile).Set("quorvex-password", "alt"));
        const std::string before = TempDir::Read(file), storedBefore = TempDir::Read(storeFile);
        if (!c.make()) {
            std::cout << "not as this user: " << c.what << "\n";
            continue;
        }
        const std::string said = InChild([&] {
            if (c.asOtherUser && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                return std::string("no other user");
            Settings s(file, std::make_shared<platform::FileSecretStore>(storeFile));
            s.Load();
            if (s.QuorvexPassword != "alt") return "loaded \"" + s.QuorvexPassword + "\": " + s.LastError();
            s.QuorvexPassword = "neu2";
            c.change(s);
            c.beforeSave();
            const bool saved = s.Save();
            return (saved ? "saved: " : "") + s.LastError();
        });
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
        EXPECT_TRUE(TempDir::Read(file) == before) << "the settings file changed";
        EXPECT_EQ(TempDir::Read(storeFile), storedBefore);
        chmod(file.parent_path().c_str(), 0700);
    }
}

TEST_F(SettingsTest, StandardKeyIsBuiltInUnlessTheSiteSetsOne) {
    Settings s = Loaded();
    std::vector<std::uint8_t> key;
    ASSERT_TRUE(s.GetDatabaseKey(key));
    ASSERT_EQ(key.size(), 16u);
    const auto builtIn = key;
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(TempDir::Read(file).find("Key"), std::string::npos);

    TempDir::Write(file, "[Database]\nStandard Key=00112233445566778899aabbccddeeff\n");
    Loaded().GetDatabaseKey(key);
    EXPECT_EQ(key[1], 0x11);
    EXPECT_EQ(key[15], 0xff);
    // A key that cannot be read is never taken for the built-in one.
    for (const std::string& bad : {std::string(31, 'a'), std::string(33, 'a'), "0011223344556677889g" + std::string(12, '0'),
                                  std::string("not-hex")}) {
        SCOPED_TRACE(bad);
        TempDir::Write(file, "[Database]\nStandard Key=" + bad + "\n");
        const Settings site = Loaded();
        EXPECT_FALSE(site.GetDatabaseKey(key));
        EXPECT_TRUE(key.empty());
        EXPECT_EQ(site.DatabaseKeyError(),
                  "Der Eintrag \"Standard Key\" im Abschnitt [Database] der Einstellungsdatei \"" + file.string() +
                      "\" besteht nicht aus 32 Hexadezimalziffern (0-9, A-F). Solange er nicht berichtigt ist, wird "
                      "keine Datenbank geöffnet, angelegt oder umgeschlüsselt.");
    }
    EXPECT_EQ(s.DatabaseKeyError(), "");
}

// A path with a character Windows-1252 has no byte for would be saved as
// another path ("Daten ?ód?").
TEST_F(SettingsTest, APathTheFileCannotHoldIsRefusedWithItsCharacter) {
    EXPECT_EQ(Settings::PathRefusal("/home/trainer/Daten Köln/kyr.s3db"), "");
    EXPECT_EQ(Settings::PathRefusal("/home/trainer/Daten Łódź"),
              "Der Pfad \"/home/trainer/Daten Łódź\" enthält das Zeichen \"Ł\", das die Einstellungsdatei nicht "
              "speichern kann. Bitte wählen Sie einen Pfad ohne dieses Zeichen; der bisherige bleibt eingestellt.");
    EXPECT_NE(Settings::PathRefusal("/daten/€uro/ü/ž/😀").find("\"😀\""), std::string::npos);
    // A line break would end the path's line in the file.
    EXPECT_EQ(Settings::PathRefusal("/home/trainer/Daten\nNeu"),
              "Der Pfad \"/home/trainer/Daten\nNeu\" enthält einen Zeilenumbruch, den die Einstellungsdatei nicht "
              "speichern kann. Bitte wählen Sie einen Pfad ohne Zeilenumbruch; der bisherige bleibt eingestellt.");
    EXPECT_NE(Settings::PathRefusal("/daten/a\rb").find("Zeilenumbruch"), std::string::npos);
    // A NUL would make the next start take the rest of the file for damage:
    // refused, and a recent file holding one is left out of the list.
    const std::string nul = std::string("/home/trainer/Daten") + '\0' + "Neu";
    EXPECT_EQ(Settings::PathRefusal(nul),
              "Der Pfad \"" + nul + "\" enthält ein unsichtbares Steuerzeichen (NUL), das die Einstellungsdatei "
              "nicht speichern kann. Bitte wählen Sie einen Pfad ohne dieses Zeichen; der bisherige bleibt "
              "eingestellt.");
    Settings s = Loaded();
    s.SetSyncDatabases("/daten/a.s3db", nul + "/kyr.s3db", "", "", "");
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_EQ(s.LastError(), "Die Datenbank \"" + nul + "/kyr.s3db\" wird nicht in die Liste der zuletzt benutzten "
                             "Dateien aufgenommen: Ihr Pfad enthält ein unsichtbares Steuerzeichen (NUL), das die "
                             "Einstellungsdatei nicht speichern kann.");
    EXPECT_EQ(TempDir::Read(file).find('\0'), std::string::npos);
    const Settings reread = Loaded();
    EXPECT_EQ(reread.LastError(), "");
    EXPECT_EQ(reread.SyncDB1, "/daten/a.s3db");
    EXPECT_EQ(reread.SyncDB2, "");
}

// Paths that Windows-1252 cannot hold went into the file as "?" ("Optional
// Path=…/?ukasz/…", "DB1=…/Daten ?ód?/…"), one holding a line break over two
// lines, and the next start looked for another database. Every save now
// writes a path as itself or not at all.
TEST_F(SettingsTest, APathTheFileCannotHoldIsNeverWrittenAsAnother) {
    const struct {
        const char* folder;
        std::string reason;  // what the path holds, as the refusal says it
    } cases[] = {{"łukasz", "das Zeichen \"ł\", das"},      {"Daten Łódź", "das Zeichen \"Ł\", das"},
                 {"Данные", "das Zeichen \"Д\", das"},      {"数据", "das Zeichen \"数\", das"},
                 {"Δεδομένα", "das Zeichen \"Δ\", das"},    {"📁", "das Zeichen \"📁\", das"},
                 {"Daten\nNeu", "einen Zeilenumbruch, den"}, {"Daten\r\n[Quorvex]", "einen Zeilenumbruch, den"}};
    const std::string good = (dir / "Köln" / "kyr.s3db").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::filesystem::remove(file);
        const std::string programs = (dir / c.folder).string();
        setenv("NIMBARA_PROGRAMFILES", programs.c_str(), 1);
        const std::string bad = (dir / c.folder / "kyr.s3db").string();

        // The default database path is not written; the next load finds it by default.
        Settings first = Loaded();
        ASSERT_EQ(first.GetDatabasePath(), platform::DefaultDatabasePath().string());
        first.SetCountry("Germany");
        ASSERT_TRUE(first.Save()) << first.LastError();
        EXPECT_EQ(first.LastError(), "");
        EXPECT_EQ(TempDir::Read(file).find("Optional Path"), std::string::npos);
        EXPECT_EQ(Loaded().GetDatabasePath(), platform::DefaultDatabasePath().string());
        EXPECT_EQ(Loaded().GetCountry(), "Germany");

        // A recent file of the copying dialog is left out of the list, with a message.
        first.SetSyncDatabases(good, bad, good + "2", "", "");
        ASSERT_TRUE(first.Save());
        EXPECT_EQ(first.LastError(), "Die Datenbank \"" + bad + "\" wird nicht in die Liste der zuletzt benutzten "
                                     "Dateien aufgenommen: Ihr Pfad enthält " + c.reason +
                                     " die Einstellungsdatei nicht speichern kann.");
        std::string f[5];
        Loaded().GetSyncDatabases(f[0], f[1], f[2], f[3], f[4]);
        EXPECT_EQ(std::vector<std::string>(f, f + 5), (std::vector<std::string>{good, good + "2", "", "", ""}));

        // Any other path is refused whole, naming it, and the file stays as it was.
        const std::string before = TempDir::Read(file);
        const std::function<void(Settings&)> setters[] = {
            [&](Settings& s) { s.SetDatabasePath(bad + "-anders"); },
            [&](Settings& s) { s.SetBackupPath(bad); },
            [&](Settings& s) { s.CompanyLogo = std::string(c.folder) + ".png"; },
            [&](Settings& s) { s.QuorvexCAFile = bad; },
        };
        for (const auto& set : setters) {
            Settings s = Loaded();
            set(s);
            EXPECT_FALSE(s.Save());
            EXPECT_NE(s.LastError().find("enthält " + c.reason), std::string::npos) << s.LastError();
            EXPECT_EQ(TempDir::Read(file), before);
        }
        EXPECT_EQ(TempDir::Read(file).find('?'), std::string::npos);
    }
}

// Text Windows-1252 has no byte for went into the file as "?" without a word
// ("Name=?ód? Studio"), and every report printed it so. A text holding a line
// break went in over two lines: a pasted "Musterstraße 1⏎10115 Berlin" came
// back as "Musterstraße 1", and a name whose next lines read "[Quorvex]" and
// "Address=other.example:443" emptied the company's address and sent the web
// link to the pasted host. A NUL ("Stu\0dio") went in as it was, and the next
// start read the file as cut short there, dropping every setting after it. A
// save now refuses such a text, naming its key (and the character), and
// writes nothing: neither the file nor the password.
TEST_F(SettingsTest, ATextTheFileCannotHoldIsRefusedNamingItsKey) {
    {
        Settings s = Loaded();
        EXPECT_EQ(s.CharacterNotHeld("Łódź Studio"), "Ł");  // a new file is Windows-1252
        s.SetCompanyName("Studio Nord");
        s.SetCompanyAddress("Hauptstr. 1");
        s.QuorvexAddress = "quorvex.example";
        s.QuorvexUsername = "trainer";
        s.QuorvexPassword = "alt";
        ASSERT_TRUE(s.Save()) << s.LastError();
    }
    const std::string before = TempDir::Read(file);
    const char* const nul = "ein unsichtbares Steuerzeichen (NUL), das";
    const struct {
        const char* section;
        const char* key;
        std::function<void(Settings&)> set;
        const char* character;  // none: what keeps it off its line
        const char* offItsLine = "einen Zeilenumbruch, den";
    } cases[] = {
        {"Company", "Name", [](Settings& s) { s.SetCompanyName("Łódź Studio"); }, "Ł"},
        {"Company", "Address", [](Settings& s) { s.SetCompanyAddress("ul. Żeromskiego 5"); }, "Ż"},
        {"Company", "City", [](Settings& s) { s.SetCompanyCity("Kraków Śródmieście"); }, "Ś"},
        {"Company", "Email", [](Settings& s) { s.SetCompanyEmail("biuro@łódź.example"); }, "ł"},
        {"Connection", "Com-port", [](Settings& s) { s.SetComPort("/dev/serial/by-id/usb-Łącze"); }, "Ł"},
        {"Default", "Model", [](Settings& s) { s.SetDefaultModel("VM-870 Ω"); }, "Ω"},
        {"Quorvex", "Address", [](Settings& s) { s.QuorvexAddress = "studio-łódź.example"; }, "ł"},
        {"Quorvex", "Username", [](Settings& s) { s.QuorvexUsername = "Тренер"; }, "Т"},
        {"Model", "2", [](Settings& s) { s.Models[1] = "VX-2€0 ✓"; }, "✓"},
        {"Company", "Address", [](Settings& s) { s.SetCompanyAddress("Musterstraße 1\n10115 Berlin"); }, nullptr},
        {"Company", "Name",
         [](Settings& s) { s.SetCompanyName("Studio Nord\r\n[Quorvex]\r\nAddress=other.example:443"); }, nullptr},
        {"Connection", "Com-port", [](Settings& s) { s.SetComPort("/dev/ttyUSB0\n"); }, nullptr},
        {"Quorvex", "Username", [](Settings& s) { s.QuorvexUsername = "trainer\rUsername=other"; }, nullptr},
        {"Model", "16", [](Settings& s) { s.Models.push_back("VM-870\n2=VX-210"); }, nullptr},
        {"Company", "Name", [](Settings& s) { s.SetCompanyName(std::string("Stu") + '\0' + "dio"); }, nullptr, nul},
        {"Company", "City", [](Settings& s) { s.SetCompanyCity(std::string("Nord") + '\0'); }, nullptr, nul},
        {"Quorvex", "Username", [](Settings& s) { s.QuorvexUsername = std::string("trainer") + '\0' + "\nx=y"; },
         nullptr, nul},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        Settings s = Loaded();
        s.QuorvexPassword = "neu";
        c.set(s);
        EXPECT_FALSE(s.Save());
        const std::string entry = std::string("Der Eintrag \"") + c.key + "\" im Abschnitt [" + c.section + "]";
        EXPECT_EQ(s.LastError(), c.character ? entry + " enthält das Zeichen \"" + c.character +
                                                   "\", das die Einstellungsdatei nicht speichern kann. Die "
                                                   "Einstellungen wurden nicht gespeichert."
                                             : "Die Einstellungen konnten nicht gespeichert werden: " + entry +
                                                   " enthält " + c.offItsLine + " die Einstellungsdatei \"" +
                                                   file.string() + "\" nicht speichern kann; sie wird nicht "
                                                   "geschrieben und bleibt, wie sie war.");
        EXPECT_EQ(TempDir::Read(file), before);
        EXPECT_EQ(secrets->Get("quorvex-password"), "alt");
        const Settings reread = Loaded();
        EXPECT_EQ(reread.CompanyName, "Studio Nord");
        EXPECT_EQ(reread.CompanyAddress, "Hauptstr. 1");
        EXPECT_EQ(reread.QuorvexAddress, "quorvex.example");
        EXPECT_EQ(reread.QuorvexUsername, "trainer");
    }
    // Whatever Windows-1252 holds, beyond Latin-1 too, is saved as itself.
    const std::string held = "Müller & Söhne – Œuvre €";
    Settings s = Loaded();
    EXPECT_EQ(s.CharacterNotHeld(held), "");
    s.SetCompanyName(held);
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_NE(TempDir::Read(file).find("Name=" + platform::Utf8ToCp1252(held) + "\r\n"), std::string::npos);
    EXPECT_EQ(Loaded().CompanyName, held);
}

// A file that came as UTF-8 behind its byte-order mark holds every character
// and stays UTF-8 while it holds one Windows-1252 lacks: there such a text is
// kept, not refused. Saved back into Windows-1252 once no such character is
// left, the file holds those of Windows-1252 alone again.
TEST_F(SettingsTest, AFileKeptInUtf8HoldsATextWindows1252Lacks) {
    const std::string mark = "\xEF\xBB\xBF";
    TempDir::Write(file, mark + "[Company]\r\nName=Studio Nord\r\n");
    Settings s = Loaded();
    EXPECT_EQ(s.CharacterNotHeld("Łódź Studio"), "");
    s.SetCompanyName("Łódź Studio");
    s.QuorvexUsername = "łukasz";
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_EQ(s.LastError(), "");
    const std::string written = TempDir::Read(file);
    EXPECT_EQ(written.substr(0, 3), mark);
    EXPECT_NE(written.find("\r\nName=Łódź Studio\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\r\nUsername=łukasz\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find('?'), std::string::npos) << written;
    EXPECT_EQ(Loaded().CompanyName, "Łódź Studio");
    EXPECT_EQ(Loaded().QuorvexUsername, "łukasz");

    s.SetCompanyName("Studio Nord");
    s.QuorvexUsername = "lukasz";
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_NE(TempDir::Read(file).substr(0, 3), mark);
    EXPECT_EQ(s.CharacterNotHeld("Łódź Studio"), "Ł");
    s.SetCompanyName("Łódź Studio");
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(Loaded().CompanyName, "Studio Nord");
}

// With "settings.ini.broken" a link to another file, a damaged settings file
// was copied through the link over that file, while the message said the
// copy was kept. The copy is written only as a new file of the program's own.
TEST_F(SettingsTest, TheDamagedCopyIsNeverWrittenThroughALink) {
    const std::string damaged = "[Database]\r\nOptional Path=/daten/kyr.s3db\r\n" + std::string(64, '\0');
    const std::filesystem::path copy = file.string() + ".broken";
    const std::string theirs = "[Kasse]\nBetrag=12\n";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string named;
    } cases[] = {
        {"a link to another file",
         [&] { TempDir::Write(dir / "kasse.ini", theirs); std::filesystem::create_symlink(dir / "kasse.ini", copy); },
         "\"" + copy.string() + "\" ist eine symbolische Verknüpfung; Nimbara folgt ihr hier nicht und ändert nichts daran."},
        {"a link to a missing file", [&] { std::filesystem::create_symlink(dir / "neu.ini", copy); },
         "\"" + copy.string() + "\" ist eine symbolische Verknüpfung; Nimbara folgt ihr hier nicht und ändert nichts daran."},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(copy.c_str(), 0600), 0); },
         "\"" + copy.string() + "\" ist keine gewöhnliche Datei."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir / "config");
        std::filesystem::remove(dir / "kasse.ini");
        TempDir::Write(file, damaged);
        c.make();
        const auto type = std::filesystem::symlink_status(copy).type();
        Settings s(file, secrets);
        EXPECT_FALSE(s.Load());
        EXPECT_EQ(s.LastError(), "Die Einstellungsdatei \"" + file.string() + "\" ist beschädigt. Es werden die "
                                 "lesbaren Zeilen vor der beschädigten Stelle verwendet, für alles Übrige die "
                                 "Standardeinstellungen. Eine Kopie \"" + copy.string() + "\" der beschädigten Datei "
                                 "konnte nicht angelegt werden: " + c.named + "\nDie Datei wird erst überschrieben, "
                                 "wenn diese Kopie angelegt werden kann.");
        EXPECT_EQ(s.GetDatabasePath(), "/daten/kyr.s3db");
        s.SetCountry("Germany");
        EXPECT_FALSE(s.Save());
        EXPECT_EQ(TempDir::Read(file), damaged);  // the only whole copy
        EXPECT_EQ(std::filesystem::symlink_status(copy).type(), type);
        if (std::filesystem::exists(dir / "kasse.ini")) {
            EXPECT_EQ(TempDir::Read(dir / "kasse.ini"), theirs);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "neu.ini"));
    }
}

TEST_F(SettingsTest, ReportItemsHaveDefaultsPerSection) {
    Settings s = Loaded();
    ASSERT_TRUE(s.LoadReportItems("Comparison Report"));
    EXPECT_TRUE(s.ReportImpedance && s.ReportHydration);
    EXPECT_FALSE(s.ReportFMFFM);
    ASSERT_TRUE(s.LoadReportItems("Single Report"));
    EXPECT_TRUE(s.ReportFMFFM);
    EXPECT_FALSE(s.ReportImpedance);
    EXPECT_TRUE(s.LoadReportItems("Unknown"));
    EXPECT_TRUE(s.ReportFMFFM);  // unchanged
    s.ReportHeight = true;
    ASSERT_TRUE(s.SaveReportItems("All Report"));
    s.ReportHeight = false;
    ASSERT_TRUE(s.LoadReportItems("All Report"));
    EXPECT_TRUE(s.ReportHeight);
}

// The file is read once and every later question answered from that reading
// (a start asks several times); ReadBrand reads it again.
TEST_F(SettingsTest, BrandComesFromGeneralIni) {
    EXPECT_EQ(Settings::GetBrandResourceName("IDI_LOGO"), "IDI_KYR_LOGO");
    TempDir::Write(platform::BrandFile(), "[Body Composition Software]\nVersion=MORVENTALIS\n");
    Settings::ReadBrand();
    EXPECT_TRUE(Settings::IsAlternativeBrand());
    EXPECT_EQ(Settings::GetBrandResourceName("IDI_LOGO"), "IDI_EXT_LOGO");
    TempDir::Write(platform::BrandFile(), "[Body Composition Software]\nVersion=morventalis\n");
    Settings::ReadBrand();
    EXPECT_FALSE(Settings::IsAlternativeBrand());
    // A brand file far beyond its kind is named, and the standard brand stands.
    TempDir::Write(platform::BrandFile(), "");
    std::filesystem::resize_file(platform::BrandFile(), 100u << 20);
    Settings::ReadBrand();
    EXPECT_FALSE(Settings::IsAlternativeBrand());
    EXPECT_NE(Settings::BrandFileError().find("ist mit 100 MB zu groß"), std::string::npos) << Settings::BrandFileError();
}

namespace {

// Every setting the file holds, as text, for comparing two loads.
std::vector<std::string> Values(const Settings& s) {
    std::vector<std::string> v = {s.BackupPath, s.DatabaseAlias, s.Country, s.DefaultModel, s.ComPort,
                                  s.DatabasePath, s.CompanyName, s.CompanyAddress, s.CompanyPostal,
                                  s.CompanyPhone, s.CompanyCity, s.CompanyCountry, s.CompanyWebpage,
                                  s.CompanyEmail, s.CompanyLogo, s.SyncDB1, s.SyncDB5, s.QuorvexAddress,
                                  s.QuorvexUsername, s.QuorvexJoinedCheckDate, s.QuorvexUpdatedCheckDate,
                                  std::to_string(s.QuorvexImportInterval), s.QuorvexCAFile, s.StandardKeyHex};
    for (const bool b : {s.SIUnits, s.PrintECWTBW, s.PrintSegmentals, s.PrintWeight, s.PrintRohrersIndex,
                         s.PrintVM810PreparedReport, s.PrintOnPaper, s.SmartFilter})
        v.push_back(b ? "1" : "0");
    v.insert(v.end(), s.Models.begin(), s.Models.end());
    return v;
}

}  // namespace

// Files that other editors wrote: with old Mac line ends (CR alone) only the
// first section's name was read and every key took its default without a
// word (the start offered a new empty database; the next save wrote the
// defaults over the site's settings). A UTF-8 byte-order mark hid the first
// section ("Country" became "Finland", a save appended a second [General]).
// Each of them now gives every key, and a save writes back all of it.
TEST_F(SettingsTest, FilesFromOtherEditorsGiveEveryKeyAndSaveWithoutLoss) {
    Settings made = Loaded();
    made.BackupPath = "/sicherung";
    made.SetCountry("Germany");
    made.SetSIUnits(false);
    made.SetDefaultModel("VS-440");
    made.SetComPort("/dev/ttyUSB0");
    made.SetDatabasePath("/daten/studio/kyr.s3db");
    made.SetCompanyName("Fitness Nord Müller");
    made.SetCompanyCity("Köln");
    made.SetSyncDatabases("/daten/a.s3db", "", "", "", "/daten/e.s3db");
    made.PrintOnPaper = made.PrintSegmentals = false;
    made.PrintVM810PreparedReport = made.SmartFilter = true;
    made.QuorvexAddress = "https://gym.example";
    made.QuorvexUsername = "coach";
    made.QuorvexImportInterval = 600;
    made.StandardKeyHex = "00112233445566778899aabbccddeeff";
    made.Models = Settings::BuiltInModels();
    made.Models.insert(made.Models.begin() + 1, "Studio-1");
    ASSERT_TRUE(made.Save()) << made.LastError();
    const std::string written = "; von Hand\r\n" + TempDir::Read(file) + "[Mine]\r\nx=1\r\n";
    TempDir::Write(file, written);
    const std::vector<std::string> expected = Values(Loaded());
    ASSERT_EQ(expected[2], "Germany");

    const auto lineEnds = [](std::string text, const std::string& end) {
        std::string out;
        for (std::size_t at = 0, next; at < text.size(); at = next + 2) {
            next = text.find("\r\n", at);
            out += text.substr(at, next - at) + end;
        }
        return out;
    };
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string bytes;
        std::string saved;
    } cases[] = {
        {"CR alone (old Mac)", lineEnds(written, "\r"), written},
        {"LF alone", lineEnds(written, "\n"), written},
        {"byte-order mark before [General]", mark + platform::Cp1252ToUtf8(written), written},
        {"byte-order mark, CR alone", mark + platform::Cp1252ToUtf8(lineEnds(written, "\r")), written},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file.string() + ".broken");
        TempDir::Write(file, c.bytes);
        Settings s(file, secrets);
        EXPECT_TRUE(s.Load()) << s.LastError();
        EXPECT_EQ(Values(s), expected);
        ASSERT_TRUE(s.Save()) << s.LastError();
        EXPECT_EQ(TempDir::Read(file), c.saved);
        EXPECT_EQ(Values(Loaded()), expected);
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".broken"));
    }
}

// A file from which not a single setting can be read was taken for an empty
// one without a word, and the next save put the defaults in its place. It is
// kept whole as damaged now, and the user is told.
TEST_F(SettingsTest, AFileThatYieldsNoSettingIsKeptAndSaid) {
    const std::string foreign = "[General]\r\nCountry: Germany\r\n[Database]\r\nOptional Path: /daten/kyr.s3db\r\n";
    TempDir::Write(file, foreign);
    Settings s(file, secrets);
    EXPECT_FALSE(s.Load());
    EXPECT_EQ(s.LastError(), "Die Einstellungsdatei \"" + file.string() +
                                 "\" ist beschädigt. Es werden die lesbaren Zeilen vor der beschädigten Stelle "
                                 "verwendet, für alles Übrige die Standardeinstellungen; die Datei bleibt als \"" +
                                 file.string() + ".broken\" erhalten.");
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), foreign);
    EXPECT_EQ(TempDir::Read(file), foreign);  // untouched until the user saves
    ASSERT_TRUE(s.Save()) << s.LastError();
    EXPECT_EQ(TempDir::Read(file.string() + ".broken"), foreign);
}

// A settings file of 100 MB was read whole, once more for its damaged copy,
// and left a copy of its size beside it. One far beyond any real settings
// file is refused from its size now, in a process that may take only a few
// megabytes more: named, the defaults in use, nothing copied, and no save
// goes over it.
TEST_F(SettingsTest, ASettingsFileFarBeyondAnyRealOneIsRefusedAndNotSavedOver) {
    TempDir::Write(file, "");
    std::filesystem::resize_file(file, 100u << 20);  // sparse: takes no room on the disk
    const std::string answer = RunWithBoundedMemory(32u << 20, [&] {
        Settings s(file, secrets);
        std::string out = s.Load() ? "loaded\n" : "refused\n";
        out += s.LastError() + "\n" + s.GetCountry() + "\n";
        s.SetCountry("Germany");
        return out + (s.Save() ? std::string("saved") : "not saved: " + s.LastError());
    });
    const std::string tooBig = "\"" + file.string() + "\" ist mit 100 MB zu groß für eine Einstellungsdatei "
                               "(höchstens 4 MB); Nimbara liest sie nicht und ändert nichts daran.";
    EXPECT_EQ(answer, "refused\nDie Einstellungsdatei \"" + file.string() + "\" konnte nicht gelesen werden: " +
                          tooBig + "\nEs werden die Standardeinstellungen verwendet.\nFinland\n"
                          "not saved: Die Einstellungen konnten nicht gespeichert werden: " + tooBig);
    EXPECT_EQ(std::filesystem::file_size(file), 100u << 20);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_LT(st.st_blocks * 512, 1 << 20);  // still the sparse file, not written over
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".broken"));
}

// A list of 100,000 models (1.9 MB) took 34 s to load, as every key was
// looked for line by line. It is read and written whole now (that this is
// linear in the file, bench/SettingsBench measures).
TEST_F(SettingsTest, AHundredThousandModelsAreReadAndWrittenWhole) {
    std::string text = "[General]\r\nCountry=Germany\r\n[Model]\r\n";
    for (int n = 1; n <= 100000; ++n) text += std::to_string(n) + "=Studio-Modell-" + std::to_string(n) + "\r\n";
    TempDir::Write(file, text);
    Settings s = Loaded();
    ASSERT_EQ(s.Models.size(), 100000u + Settings::BuiltInModels().size());
    EXPECT_EQ(s.Models[99999], "Studio-Modell-100000");
    s.Models[0] = "Erstes";
    ASSERT_TRUE(s.Save()) << s.LastError();
    Settings again = Loaded();
    EXPECT_EQ(again.Models.size(), s.Models.size());
    EXPECT_EQ(again.Models[0], "Erstes");
    EXPECT_EQ(again.Models[100014], "VM-850");
    EXPECT_EQ(again.GetCountry(), "Germany");
}
