#include "model/Settings.h"

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <optional>
#include <sys/stat.h>

using platform::IniFile;

namespace {

// The program's built-in standard database key. Files enciphered with it must
// stay readable, so it never changes.
constexpr std::uint8_t kBuiltInKey[16] = {0xbb, 0xe9, 0x51, 0x25, 0x70, 0x13, 0xb5, 0xed,
                                          0xd7, 0x95, 0xb2, 0xe9, 0x88, 0x69, 0x60, 0xc3};
constexpr const char* kPasswordSecret = "quorvex-password";

// One engine reads and writes every plain key; the tables hold the differences.
struct TextKey {
    const char* section;
    const char* key;
    std::string Settings::*field;
};
struct BoolKey {
    const char* section;
    const char* key;
    bool Settings::*field;
    bool def;
};

const TextKey kCompanyKeys[] = {
    {"Company", "Name", &Settings::CompanyName},       {"Company", "Address", &Settings::CompanyAddress},
    {"Company", "Postal", &Settings::CompanyPostal},   {"Company", "City", &Settings::CompanyCity},
    {"Company", "Country", &Settings::CompanyCountry}, {"Company", "Phone", &Settings::CompanyPhone},
    {"Company", "Webpage", &Settings::CompanyWebpage}, {"Company", "Email", &Settings::CompanyEmail},
    {"Company", "Logo", &Settings::CompanyLogo}};

const BoolKey kPrintoutKeys[] = {
    {"Printout", "Weight", &Settings::PrintWeight, true},
    {"Printout", "BodyFat", &Settings::PrintBodyFat, true},
    {"Printout", "FatMass", &Settings::PrintFatMass, true},
    {"Printout", "FatFreeMass", &Settings::PrintFatFreeMass, true},
    {"Printout", "TBW", &Settings::PrintTBW, true},
    {"Printout", "BMI", &Settings::PrintBMI, true},
    {"Printout", "BMR", &Settings::PrintBMR, true},
    {"Printout", "Impedance", &Settings::PrintImpedance, true},
    {"Printout", "VisceralFat", &Settings::PrintVisceralFat, true},
    {"Printout", "MetabolicAge", &Settings::PrintMetabolicAge, true},
    {"Printout", "BoneMass", &Settings::PrintBoneMass, true},
    {"Printout", "WaistHipRatio", &Settings::PrintWaistHipRatio, true},
    {"Printout", "ECWICW", &Settings::PrintECWICW, true},
    {"Printout", "MuscleMass", &Settings::PrintMuscleMass, true},
    {"Printout", "RohrersIndex", &Settings::PrintRohrersIndex, true},
    {"Printout", "VM810PreparedReport", &Settings::PrintVM810PreparedReport, false},
    {"Printout", "PrintOnPaper", &Settings::PrintOnPaper, true},
    {"Printout", "ECWTBW", &Settings::PrintECWTBW, true},
    {"Printout", "Segmentals", &Settings::PrintSegmentals, true}};

const TextKey kSyncKeys[] = {{"Sync", "DB1", &Settings::SyncDB1}, {"Sync", "DB2", &Settings::SyncDB2},
                             {"Sync", "DB3", &Settings::SyncDB3}, {"Sync", "DB4", &Settings::SyncDB4},
                             {"Sync", "DB5", &Settings::SyncDB5}};

// Report items: key, field and the defaults of "Single Report", "All Report"
// and "Comparison Report".
struct ReportKey {
    const char* key;
    bool Settings::*field;
    bool def[3];
};
const ReportKey kReportKeys[] = {
    {"Height", &Settings::ReportHeight, {false, false, false}},
    {"Weight", &Settings::ReportWeight, {true, true, true}},
    {"Fat", &Settings::ReportFat, {true, true, true}},
    {"FMFFM", &Settings::ReportFMFFM, {true, false, false}},
    {"Impedance", &Settings::ReportImpedance, {false, true, true}},
    {"FM", &Settings::ReportFM, {false, true, true}},
    {"FFM", &Settings::ReportFFM, {false, true, true}},
    {"Body Water", &Settings::ReportBodyWater, {false, false, false}},
    {"BMI", &Settings::ReportBMI, {true, true, true}},
    {"BMR", &Settings::ReportBMR, {true, true, true}},
    {"Hydration", &Settings::ReportHydration, {true, true, true}},
    {"Visceral", &Settings::ReportVisceral, {false, false, false}},
    {"WHR", &Settings::ReportWHR, {false, false, false}},
    {"Metabolic", &Settings::ReportMetabolic, {false, false, false}},
    {"ECWICW", &Settings::ReportECWICW, {false, false, false}},
    {"Muscle Mass", &Settings::ReportMuscleMass, {false, false, false}},
    {"Segmental Muscle", &Settings::ReportSegmentalMuscle, {false, false, false}},
    {"Segmental Fat", &Settings::ReportSegmentalFat, {false, false, false}}};
const char* const kReportSections[] = {"Single Report", "All Report", "Comparison Report"};

int ReportSectionIndex(const std::string& section) {
    for (int i = 0; i < 3; ++i)
        if (section == kReportSections[i]) return i;
    return -1;
}

bool SameTextAscii(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

bool ParseHexKey(const std::string& hex, std::vector<std::uint8_t>& key) {
    if (hex.size() != 32) return false;
    std::vector<std::uint8_t> bytes(16);
    for (std::size_t i = 0; i < 16; ++i) {
        const auto r = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, bytes[i], 16);
        if (r.ec != std::errc() || r.ptr != hex.data() + 2 * i + 2) return false;
    }
    key = std::move(bytes);
    return true;
}

// The messages that refuse a path, naming it: for a line break, for a NUL
// byte, and (naming the character too) for one Windows-1252 lacks.
struct PathMessages {
    int lineBreak, nul, character;
};
constexpr PathMessages kPathRefused{9048, 9033, 9043};
constexpr PathMessages kRecentFileLeftOut{9049, 9034, 9044};

// Why `path` cannot go into the file as itself, in the words of `said`;
// empty when it can.
std::string PathNotHeld(const std::string& path, const PathMessages& said) {
    if (const auto unfit = IniFile::FirstNotOnALine(path))
        return platform::FormatStr(platform::LoadStr(*unfit == '\0' ? said.nul : said.lineBreak), {path});
    const std::string lacked = platform::FirstCharacterOutsideCp1252(path);
    return lacked.empty() ? std::string() : platform::FormatStr(platform::LoadStr(said.character), {path, lacked});
}

}  // namespace

const std::vector<std::string>& Settings::BuiltInModels() {
    static const std::vector<std::string> models = {
        "VX-210", "VX-250", "VB-610MF", "VB-610", "VB-620", "VM-810MF", "VM-810ST", "VS-430",
        "VM-890", "VM-890MF-PLUS", "VM-870", "VS-440", "VD-530MF", "VD-560", "VM-850"};
    return models;
}

Settings& Settings::GetInstance() {
    static Settings instance(platform::SettingsFile(), platform::DefaultSecretStore());
    static const bool loaded = instance.Load();
    (void)loaded;
    return instance;
}

Settings::Settings(std::filesystem::path file, std::shared_ptr<platform::SecretStore> secrets)
    : file_(std::move(file)), secrets_(std::move(secrets)) {}

bool Settings::Load() {
    error_.clear();
    damagedKept_ = false;
    // A settings folder that another account may change is made the user's
    // alone again where it can be; else the user is told.
    if (const std::string open = platform::KeepFolderPrivate(file_.parent_path()); !open.empty())
        Note(platform::FormatStr(platform::LoadStr(9026), {open}));
    IniFile ini(file_);
    unreadable_ = !ini.Load();
    if (unreadable_) {
        unreadableReason_ = ini.LastError();
        Note(platform::FormatStr(platform::LoadStr(9001), {file_.string(), ini.LastError()}));
        ini = IniFile(file_);  // read nothing, so every default stands
    } else if (ini.Garbled()) {
        // The readable lines before the damage are used; the damaged file is
        // kept whole for whoever wants to look at what was lost.
        std::string reason;
        Note(KeepDamagedCopy(ini.GarbledBytes(), reason)
                 ? platform::FormatStr(platform::LoadStr(9002), {file_.string(), DamagedCopy().string()})
                 : platform::FormatStr(platform::LoadStr(9040), {file_.string(), DamagedCopy().string(), reason}));
    }

    BackupPath = ini.ReadString("Path", "BackupPath", "");
    DatabaseAlias = ini.ReadString("Database", "Alias", "KyrDB30");
    Country = ini.ReadString("General", "Country", "Finland");
    SIUnits = ini.ReadBool("General", "SI Units", true);
    DefaultModel = ini.ReadString("Default", "Model", "VM-870");
    ComPort = ini.ReadString("Connection", "Com-port", "COM1");
    DatabasePath = ini.ReadString("Database", "Optional Path", platform::DefaultDatabasePath().string());
    for (const auto& k : kCompanyKeys) this->*k.field = ini.ReadString(k.section, k.key, "");
    for (const auto& k : kPrintoutKeys) this->*k.field = ini.ReadBool(k.section, k.key, k.def);
    for (const auto& k : kSyncKeys) this->*k.field = ini.ReadString(k.section, k.key, "");
    SmartFilter = ini.ReadBool("General", "SmartFilter", false);
    QuorvexAddress = ini.ReadString("Quorvex", "Address", "");
    QuorvexUsername = ini.ReadString("Quorvex", "Username", "");
    LoadPassword(ini);
    QuorvexJoinedCheckDate = ini.ReadString("Quorvex", "JoinedCheckDate", "");
    QuorvexUpdatedCheckDate = ini.ReadString("Quorvex", "UpdatedCheckDate", "");
    QuorvexImportInterval = ini.ReadInteger("Quorvex", "ImportInterval", 180);
    QuorvexCAFile = ini.ReadString("Quorvex", "CAFile", "");
    StandardKeyHex = ini.ReadString("Database", "Standard Key", "");
    ReadModels(ini);
    return error_.empty();
}

// The model list: keys "1", "2", ... up to the first missing or "Empty" one,
// then every built-in model that the list lacks.
void Settings::ReadModels(const IniFile& ini) {
    Models.clear();
    for (int n = 1;; ++n) {
        const std::string name = ini.ReadString("Model", std::to_string(n), "Empty");
        if (name == "Empty") break;
        Models.push_back(name);
    }
    for (const std::string& builtIn : BuiltInModels())
        if (std::none_of(Models.begin(), Models.end(),
                         [&](const std::string& m) { return SameTextAscii(m, builtIn); }))
            Models.push_back(builtIn);
}

// The password lives in the secret store. One found in clear in an older file
// moves there and is blanked in the file. A clear one beside another stored
// password never replaces it: the stored one is the one the user saved last
// (a save keeps it once the file is written, and blanks the clear one after
// that); the clear one is named and goes with the next save. While the store
// cannot be read, neither is told from the other: the store keeps what it
// holds until the user types a password, and the user learns that the clear
// one serves meanwhile.
void Settings::LoadPassword(IniFile& ini) {
    passwordUnread_ = false;
    const std::string inFile = unreadable_ ? std::string() : ini.ReadString("Quorvex", "Password", "");
    std::optional<std::string> stored;
    std::string unread;
    if (secrets_) {
        secrets_->ClearLastError();
        stored = secrets_->Get(kPasswordSecret);
        if (!stored) unread = secrets_->LastError();
    }
    loadedPassword_ = QuorvexPassword = stored.value_or(inFile);
    // Kept as it is (the store changes only when the user types a new one),
    // but the web link never sends it cut at its NUL.
    if (QuorvexPassword.find('\0') != std::string::npos) Note(platform::LoadStr(9037));
    if (!unread.empty()) {
        // A clear copy serves meanwhile and stays in the file, the user's only
        // copy as far as this session can tell; the store may hold a newer one,
        // which a save must not replace with it. The next start that reads the
        // store settles the two.
        passwordUnread_ = true;
        if (!inFile.empty()) Note(platform::FormatStr(platform::LoadStr(9031), {unread, file_.string()}));
        else if (error_.empty()) error_ = platform::FormatStr(platform::LoadStr(9004), {unread});
        return;
    }
    if (inFile.empty() || !secrets_) return;
    if (stored && *stored != inFile) {
        Note(platform::FormatStr(platform::LoadStr(9030), {file_.string()}));
        return;
    }
    // A damaged file is left as it is until the user saves; a file that cannot
    // be written now keeps the copy, which the next start blanks again.
    if ((stored || secrets_->Set(kPasswordSecret, inFile)) && !ini.Garbled()) {
        ini.WriteString("Quorvex", "Password", "");
        ini.Save();
    }
}

// Into the secret store, once the file is written: Kept when the store holds
// the password now (or none, for an empty one), so that a clear copy in the
// file can go; Left for a store that could not be read
// at the start, whose password stays, and the clear copy with it, as long as
// the user typed no new one; else Failed, with the reason.
Settings::PasswordSaved Settings::SavePassword(std::string& reason) {
    if (LeavesStoredPassword()) return PasswordSaved::Left;
    if (!secrets_) return QuorvexPassword.empty() ? PasswordSaved::Kept : PasswordSaved::Failed;
    const bool ok = QuorvexPassword.empty() ? secrets_->Remove(kPasswordSecret)
                                            : secrets_->Set(kPasswordSecret, QuorvexPassword);
    if (!ok) {
        reason = secrets_->LastError();
        return PasswordSaved::Failed;
    }
    passwordUnread_ = false;
    loadedPassword_ = QuorvexPassword;
    return PasswordSaved::Kept;
}

bool Settings::LeavesStoredPassword() const { return passwordUnread_ && QuorvexPassword == loadedPassword_; }

bool Settings::RemovesPassword() const { return QuorvexPassword.empty() && !LeavesStoredPassword(); }

std::filesystem::path Settings::DamagedCopy() const { return file_.string() + ".broken"; }

// A whole copy of the file as it was read (`bytes`), written like any other
// file, so that a full disk cannot leave half of it while the message says it
// is kept. The copy is the program's own new file: a link in its place is not
// written through (that would replace the file it names), and neither it nor
// anything else but a file of this user's is replaced.
bool Settings::KeepDamagedCopy(const std::string& bytes, std::string& reason) {
    if (damagedKept_) return true;
    struct stat st {};
    if (lstat(DamagedCopy().c_str(), &st) == 0) {
        reason = platform::OwnFileProblem(DamagedCopy(), st);
        if (!reason.empty()) return false;
    }
    damagedKept_ = platform::WriteFileAtomically(DamagedCopy(), bytes, reason);
    return damagedKept_;
}

// What the file holds now, so that the lines other programs wrote are kept.
// A file that could not be read is never overwritten, and a damaged one only
// once a whole copy of it is kept.
bool Settings::LoadForWriting(IniFile& ini) {
    std::string reason = unreadable_ ? unreadableReason_ : std::string();
    if (reason.empty() && !ini.Load()) reason = ini.LastError();
    if (reason.empty() && ini.Garbled() && !KeepDamagedCopy(ini.GarbledBytes(), reason))
        reason = platform::FormatStr(platform::LoadStr(9041), {file_.string(), DamagedCopy().string(), reason});
    if (reason.empty()) return true;
    error_ = platform::FormatStr(platform::LoadStr(9003), {reason});
    return false;
}

void Settings::Note(const std::string& text) {
    if (!error_.empty()) error_ += "\n\n";
    error_ += text;
}

// A path goes into the file as itself or not at all: Windows-1252 would turn
// the characters it lacks into "?", a line break would end its line (a NUL
// would end the file), and the next start would look elsewhere. False, with
// the refusal, for a path that must not be lost; the default database path
// is left out (the start finds it by default), and so is a recent file of
// the copying dialog, with a note.
bool Settings::PathsStorable() {
    std::string* recent[] = {&SyncDB1, &SyncDB2, &SyncDB3, &SyncDB4, &SyncDB5};
    std::vector<std::string> kept;
    for (std::string* file : recent) {
        std::string note = PathNotHeld(*file, kRecentFileLeftOut);
        if (note.empty()) kept.push_back(*file);
        else Note(note);
    }
    kept.resize(std::size(recent));
    for (std::size_t i = 0; i < kept.size(); ++i) *recent[i] = kept[i];
    if (std::string refusal = DatabasePathRefusal(DatabasePath); !refusal.empty()) {
        error_ = std::move(refusal);
        return false;
    }
    for (const std::string* path : {&BackupPath, &CompanyLogo, &QuorvexCAFile}) {
        if (std::string refusal = PathRefusal(*path); !refusal.empty()) {
            error_ = std::move(refusal);
            return false;
        }
    }
    return true;
}

// Any other text goes into the file as itself or not at all either: it would
// come back as "?" wherever it is shown or printed ("?ód? Studio"), or, past
// a line break, as a key or section of its own, and a NUL would make the
// next start take the rest of the file for damage. A file kept in UTF-8
// holds every character, but neither of those. False, naming the key, for
// the first value the file cannot hold.
bool Settings::TextsHeld(const IniFile& ini) {
    if (std::string refusal = ini.LineRefusal(); !refusal.empty()) {
        error_ = platform::FormatStr(platform::LoadStr(9003), {refusal});
        return false;
    }
    std::string section, key, character;
    if (!ini.FirstValueNotHeld(section, key, character)) return true;
    error_ = platform::FormatStr(platform::LoadStr(9046), {key, section, character});
    return false;
}

std::string Settings::CharacterNotHeld(const std::string& text) const {
    std::string character = platform::FirstCharacterOutsideCp1252(text);
    if (character.empty()) return character;
    // Read as Save reads it: only then is the file's encoding known.
    IniFile ini(file_);
    return ini.Load() && ini.HoldsAnyCharacter() ? std::string() : character;
}

// Every key Save writes, the password's clear copy as the file holds it.
void Settings::WriteKeys(IniFile& ini) const {
    ini.WriteString("Path", "BackupPath", BackupPath);
    ini.WriteString("Database", "Alias", DatabaseAlias);
    ini.WriteString("General", "Country", Country);
    ini.WriteBool("General", "SI Units", SIUnits);
    ini.WriteString("Default", "Model", DefaultModel);
    ini.WriteString("Connection", "Com-port", ComPort);
    if (PathRefusal(DatabasePath).empty()) ini.WriteString("Database", "Optional Path", DatabasePath);
    else ini.DeleteKey("Database", "Optional Path");  // the default, which the start finds without it
    for (const auto& k : kCompanyKeys) ini.WriteString(k.section, k.key, this->*k.field);
    for (const auto& k : kPrintoutKeys) ini.WriteBool(k.section, k.key, this->*k.field);
    for (const auto& k : kSyncKeys) ini.WriteString(k.section, k.key, this->*k.field);
    ini.WriteBool("General", "SmartFilter", SmartFilter);
    ini.WriteString("Quorvex", "Address", QuorvexAddress);
    ini.WriteString("Quorvex", "Username", QuorvexUsername);
    ini.WriteString("Quorvex", "Password", ini.ReadString("Quorvex", "Password", ""));  // in its place; Save decides
    ini.WriteString("Quorvex", "JoinedCheckDate", QuorvexJoinedCheckDate);
    ini.WriteString("Quorvex", "UpdatedCheckDate", QuorvexUpdatedCheckDate);
    ini.WriteInteger("Quorvex", "ImportInterval", QuorvexImportInterval);
    if (QuorvexCAFile.empty()) ini.DeleteKey("Quorvex", "CAFile");
    else ini.WriteString("Quorvex", "CAFile", QuorvexCAFile);
    if (StandardKeyHex.empty()) ini.DeleteKey("Database", "Standard Key");
    else ini.WriteString("Database", "Standard Key", StandardKeyHex);
    for (std::size_t i = 0; i < Models.size(); ++i)
        ini.WriteString("Model", std::to_string(i + 1), Models[i]);
}

bool Settings::Save() {
    error_.clear();
    if (!PathsStorable()) return false;
    // A new password is kept only as the web link can send it: libcurl
    // would send it cut at a NUL.
    if (QuorvexPassword != loadedPassword_ && QuorvexPassword.find('\0') != std::string::npos) {
        error_ = platform::LoadStr(9036);
        return false;
    }
    IniFile ini(file_);
    if (!LoadForWriting(ini)) return false;
    WriteKeys(ini);
    if (!TextsHeld(ini)) return false;
    // The file first, with the clear copy an older version left in it as it
    // is; the password goes to the secret store only once the file is
    // written, so a save that writes no file changes no password either.
    // A password removed goes from the store only once the clear copy is
    // gone with that write: a start that finds the store empty takes a clear
    // copy for the password, whatever write failed after. A new password is
    // kept: the clear copy is blanked once the store holds it (a store that
    // fails loses none), and should that last write fail, the start keeps
    // the stored one and names the clear one, which the next save removes.
    // A new password never goes into the file.
    if (RemovesPassword()) ini.WriteString("Quorvex", "Password", "");
    std::error_code ec;
    platform::CreatePrivateDirectories(file_.parent_path(), ec);
    if (!ini.Save()) {
        error_ = platform::FormatStr(platform::LoadStr(9003), {ini.LastError()});
        return false;
    }
    damagedKept_ = false;  // the file is whole again; a later damage is copied anew
    std::string notKept;
    const PasswordSaved password = SavePassword(notKept);
    if (password == PasswordSaved::Kept && !ini.ReadString("Quorvex", "Password", "").empty()) {
        ini.WriteString("Quorvex", "Password", "");
        if (!ini.Save()) Note(platform::FormatStr(platform::LoadStr(9035), {ini.LastError()}));
    }
    if (password == PasswordSaved::Failed) Note(platform::FormatStr(platform::LoadStr(9005), {notKept}));
    return true;
}

bool Settings::LoadReportItems(const std::string& section) {
    const int index = ReportSectionIndex(section);
    if (index < 0) return true;
    IniFile ini(file_);
    if (!ini.Load()) return false;
    for (const auto& k : kReportKeys) this->*k.field = ini.ReadBool(section, k.key, k.def[index]);
    return true;
}

bool Settings::SaveReportItems(const std::string& section) {
    IniFile ini(file_);
    if (!LoadForWriting(ini)) return false;
    for (const auto& k : kReportKeys) ini.WriteBool(section, k.key, this->*k.field);
    std::error_code ec;
    platform::CreatePrivateDirectories(file_.parent_path(), ec);
    if (ini.Save()) return true;
    error_ = platform::FormatStr(platform::LoadStr(9003), {ini.LastError()});
    return false;
}

std::string Settings::GetModelAt(std::size_t index) const {
    return index < Models.size() ? Models[index] : std::string();
}

void Settings::GetSyncDatabases(std::string& db1, std::string& db2, std::string& db3,
                                std::string& db4, std::string& db5) const {
    db1 = SyncDB1, db2 = SyncDB2, db3 = SyncDB3, db4 = SyncDB4, db5 = SyncDB5;
}

void Settings::SetSyncDatabases(const std::string& db1, const std::string& db2,
                                const std::string& db3, const std::string& db4,
                                const std::string& db5) {
    SyncDB1 = db1, SyncDB2 = db2, SyncDB3 = db3, SyncDB4 = db4, SyncDB5 = db5;
}

bool Settings::GetDatabaseKey(std::vector<std::uint8_t>& key) const {
    if (StandardKeyHex.empty()) {
        key.assign(std::begin(kBuiltInKey), std::end(kBuiltInKey));
        return true;
    }
    if (ParseHexKey(StandardKeyHex, key)) return true;
    key.clear();
    return false;
}

std::string Settings::DatabaseKeyError() const {
    std::vector<std::uint8_t> key;
    return GetDatabaseKey(key) ? std::string() : platform::FormatStr(platform::LoadStr(9042), {file_.string()});
}

bool Settings::IsDefaultDatabase(const std::string& path) {
    return std::filesystem::path(path).lexically_normal() == platform::DefaultDatabasePath().lexically_normal();
}

std::string Settings::DatabasePathRefusal(const std::string& path) {
    return IsDefaultDatabase(path) ? std::string() : PathRefusal(path);
}

std::string Settings::PathRefusal(const std::string& path) { return PathNotHeld(path, kPathRefused); }

namespace {

// What "general.ini" said when it was last read, and where it lay.
struct BrandReading {
    std::filesystem::path file;
    bool alternative = false;
    std::string error;
};

BrandReading& LastBrandReading() {
    static BrandReading reading;
    return reading;
}

const BrandReading& Brand() {
    if (LastBrandReading().file != platform::BrandFile()) Settings::ReadBrand();
    return LastBrandReading();
}

}  // namespace

void Settings::ReadBrand() {
    BrandReading& reading = LastBrandReading();
    reading.file = platform::BrandFile();
    IniFile ini(reading.file);
    const bool loaded = ini.Load();
    reading.alternative = loaded && !ini.Garbled() &&
                          ini.ReadString("Body Composition Software", "Version", "KYR Labs") == "MORVENTALIS";
    reading.error = loaded ? std::string() : platform::FormatStr(platform::LoadStr(9027), {ini.LastError()});
}

bool Settings::IsAlternativeBrand() { return Brand().alternative; }

std::string Settings::BrandFileError() { return Brand().error; }

std::string Settings::GetBrandResourceName(const std::string& name) {
    const std::string rest = name.size() > 4 ? name.substr(4) : std::string();
    return (IsAlternativeBrand() ? "IDI_EXT_" : "IDI_KYR_") + rest;
}
