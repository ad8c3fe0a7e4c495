#pragma once
// All configuration of the program, held in memory and kept in "settings.ini".
// Loaded once when first used; changes reach the file only through Save.
#include "platform/IniFile.h"
#include "platform/SecretStore.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class Settings {
public:
    // The process-wide object over the user's "settings.ini", loaded on first use.
    static Settings& GetInstance();

    // A separate object over another file (tests, and the copy of the settings
    // that a dialog edits).
    Settings(std::filesystem::path file, std::shared_ptr<platform::SecretStore> secrets);

    // Reads every key; false when the file could not be read or was garbled, in
    // which case the defaults stand (for a garbled file: where its readable
    // lines give no value) and LastError tells the user why.
    bool Load();
    // Writes every key back; false with LastError when the file could not be
    // written. A file that could not be read is never overwritten, and a
    // garbled one only once a whole copy of it is kept as "settings.ini.broken".
    // A path the file cannot hold is never written as another: the save is
    // refused, naming it, except for the default database path (not written)
    // and a recent file of the copying dialog (left out of the list). Any
    // other text it cannot hold (a character, a line break or a NUL) refuses
    // the save too, naming its key. True once the file is written; LastError
    // then tells what was left out (a recent file, the password the secret
    // store would not take, a clear copy that could not be blanked), or is
    // empty. The password goes to the secret store only once the file is
    // written (a save that writes no file leaves the stored one as it was),
    // and a clear copy an older version left in the file is blanked then; a
    // password removed leaves the store only once the written file holds no
    // clear copy either, so no start takes that copy up again. While the
    // store could not be read at the start, only a password typed since goes
    // there. A new password holding a NUL is refused (the web link could
    // send only the part before it). A file that would grow beyond what Load
    // reads is not written, and said.
    bool Save();
    // After Load: why the file could not be used as it was; after Save: why
    // it was not written, or what was left out.
    const std::string& LastError() const { return error_; }
    const std::filesystem::path& File() const { return file_; }

    bool LoadReportItems(const std::string& section);
    bool SaveReportItems(const std::string& section);

    const std::string& GetBackupPath() const { return BackupPath; }
    const std::string& GetCountry() const { return Country; }
    bool GetSIUnits() const { return SIUnits; }
    const std::string& GetDefaultModel() const { return DefaultModel; }
    const std::string& GetComPort() const { return ComPort; }
    const std::string& GetDatabasePath() const { return DatabasePath; }
    std::string GetModelAt(std::size_t index) const;

    void SetCountry(const std::string& v) { Country = v; }
    void SetSIUnits(bool v) { SIUnits = v; }
    void SetBackupPath(const std::string& v) { BackupPath = v; }
    void SetDefaultModel(const std::string& v) { DefaultModel = v; }
    void SetComPort(const std::string& v) { ComPort = v; }
    void SetDatabasePath(const std::string& v) { DatabasePath = v; }
    void SetCompanyName(const std::string& v) { CompanyName = v; }
    void SetCompanyAddress(const std::string& v) { CompanyAddress = v; }
    void SetCompanyPhone(const std::string& v) { CompanyPhone = v; }
    void SetCompanyPostal(const std::string& v) { CompanyPostal = v; }
    void SetCompanyCity(const std::string& v) { CompanyCity = v; }
    void SetCompanyCountry(const std::string& v) { CompanyCountry = v; }
    void SetCompanyWebpage(const std::string& v) { CompanyWebpage = v; }
    void SetCompanyEmail(const std::string& v) { CompanyEmail = v; }

    void GetSyncDatabases(std::string& db1, std::string& db2, std::string& db3, std::string& db4,
                          std::string& db5) const;
    void SetSyncDatabases(const std::string& db1, const std::string& db2, const std::string& db3,
                          const std::string& db4, const std::string& db5);

    // The standard database key: the site's own (32 hex digits under
    // "Database"/"Standard Key") or else the program's built-in one. It is never
    // written to the file, logged or shown. False, with no key, while the
    // site's value is not 32 hex digits: a database made or rekeyed with the
    // built-in key instead would ask for a password nobody knows.
    bool GetDatabaseKey(std::vector<std::uint8_t>& key) const;
    // The message naming a "Standard Key" that cannot be read; empty when it can.
    std::string DatabaseKeyError() const;

    // The first character of `text` that "settings.ini", as it lies on disk
    // now, cannot hold (as UTF-8): one Windows-1252 lacks, unless the file is
    // kept in UTF-8 behind its byte-order mark. Empty when it holds them all.
    std::string CharacterNotHeld(const std::string& text) const;

    // The message refusing a path that the file, written in Windows-1252,
    // cannot hold (it names the first such character, or a line break, which
    // would end its line, or a NUL, which would end the file); empty when it
    // can.
    static std::string PathRefusal(const std::string& path);
    // The same for a database file, but none for the default one, which is
    // not written when the file cannot hold it: each start finds it without.
    static std::string DatabasePathRefusal(const std::string& path);
    static bool IsDefaultDatabase(const std::string& path);

    // The brand is read from "general.ini" once, when first asked for (a
    // start asks several times), and answered from that reading until
    // ReadBrand reads the file again or it lies elsewhere.
    static std::string GetBrandResourceName(const std::string& name);
    static bool IsAlternativeBrand();
    // Why "general.ini" could not be read (no regular file, no right to read
    // it, far too large), naming it; empty when it was read or is missing.
    // The standard brand stands then.
    static std::string BrandFileError();
    static void ReadBrand();

    static const std::vector<std::string>& BuiltInModels();

    std::string BackupPath;
    std::string DatabaseAlias = "KyrDB30";
    std::string Country = "Finland";
    std::string DefaultModel = "VM-870";
    bool SIUnits = true;
    std::vector<std::string> Models;
    std::string ComPort = "COM1";
    std::string DatabasePath;
    std::string CompanyName, CompanyAddress, CompanyPostal, CompanyPhone, CompanyCity,
        CompanyCountry, CompanyWebpage, CompanyEmail, CompanyLogo;
    std::string SyncDB1, SyncDB2, SyncDB3, SyncDB4, SyncDB5;
    bool PrintECWTBW = true;
    bool PrintSegmentals = true;
    std::string QuorvexAddress;
    std::string QuorvexUsername;
    std::string QuorvexPassword;  // kept in the secret store, never in the file
    std::string QuorvexJoinedCheckDate;
    std::string QuorvexUpdatedCheckDate;
    int QuorvexImportInterval = 180;
    // A PEM file of further CA certificates that the web service's certificate
    // may chain to (a site's own CA); empty for the system's alone.
    std::string QuorvexCAFile;
    bool ReportHeight = false, ReportWeight = false, ReportFat = false, ReportFMFFM = false,
         ReportImpedance = false, ReportFM = false, ReportFFM = false, ReportBodyWater = false,
         ReportBMI = false, ReportBMR = false, ReportHydration = false, ReportVisceral = false,
         ReportWHR = false, ReportMetabolic = false, ReportECWICW = false,
         ReportMuscleMass = false, ReportSegmentalMuscle = false, ReportSegmentalFat = false;
    bool PrintWeight = true, PrintBodyFat = true, PrintFatMass = true, PrintFatFreeMass = true,
         PrintTBW = true, PrintBMI = true, PrintBMR = true, PrintImpedance = true,
         PrintVisceralFat = true, PrintMetabolicAge = true, PrintBoneMass = true,
         PrintWaistHipRatio = true, PrintECWICW = true, PrintMuscleMass = true,
         PrintRohrersIndex = true, PrintVM810PreparedReport = false, PrintOnPaper = true;
    bool SmartFilter = false;
    // The site's own standard key as 32 hex digits; empty for the built-in one.
    std::string StandardKeyHex;

private:
    void ReadModels(const platform::IniFile& ini);
    void LoadPassword(platform::IniFile& ini);
    enum class PasswordSaved { Kept, Left, Failed };
    PasswordSaved SavePassword(std::string& reason);
    // True while the store keeps what it held: it could not be read at the
    // start, and the user typed no new password since.
    bool LeavesStoredPassword() const;
    // True when a save takes the password out of the store.
    bool RemovesPassword() const;
    bool PathsStorable();
    bool TextsHeld(const platform::IniFile& ini);
    void WriteKeys(platform::IniFile& ini) const;
    void Note(const std::string& text);
    std::filesystem::path DamagedCopy() const;
    bool KeepDamagedCopy(const std::string& bytes, std::string& reason);
    bool LoadForWriting(platform::IniFile& ini);

    std::filesystem::path file_;
    std::shared_ptr<platform::SecretStore> secrets_;
    bool unreadable_ = false;  // never overwrite a file we could not read
    std::string unreadableReason_;
    bool damagedKept_ = false;  // the garbled file on disk has its whole copy
    // The store could not be read at the start (a locked keyring): what it
    // holds stays there unless the user types a new password, also while a
    // clear copy from the file serves the session.
    bool passwordUnread_ = false;
    std::string loadedPassword_;  // as Load or the last Save left it
    std::string error_;
};
