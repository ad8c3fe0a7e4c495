// Feeds arbitrary bytes to the reader of the old Paradox tables, as a table
// and its memo file: two bytes (little-endian) give the table's length, the
// table follows, and the rest is the memo file. Every column of every record
// is read in every way the import reads one. Besides crashes and sanitizer
// reports, a hang (a block chain that loops) and a huge allocation (a memo
// length beyond the file) fail the run; a damaged table may only refuse
// itself with OldDataError.
#include "db/OldDataError.h"
#include "db/ParadoxTable.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Every column name of the old program's four tables.
const char* const kColumns[] = {
    "ID", "Name", "ContactFirstName", "ContactLastName", "ContactPhone", "AdditionalInfo", "ContactEmail",
    "Created", "GroupID", "FirstName", "LastName", "StreetAddress", "PostCode", "Town", "Country", "Phone",
    "Email", "Sex", "DateOfBirth", "Weight", "Height", "Supervisor", "Info", "CreationDateTime", "Gender",
    "BodyType", "Impedance", "Fat", "FatMass", "FFM", "TBW", "Age", "BMI", "BMR", "TestData"};

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/pxfuzzXXXXXX");
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void Write(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                    static_cast<std::streamsize>(size));
}

void ReadEveryWay(ParadoxTable& table, const char* column) {
    if (!table.HasColumn(column)) return;
    for (auto read : {+[](ParadoxTable& t, const char* c) { (void)t.Text(c); },
                      +[](ParadoxTable& t, const char* c) { (void)t.Integer(c, -999); },
                      +[](ParadoxTable& t, const char* c) { (void)t.Real(c, -999.0); },
                      +[](ParadoxTable& t, const char* c) { (void)t.DateTime(c); }}) {
        try {
            read(table, column);
        } catch (const OldDataError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t tableSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    Write(Folder() / "T.DB", data + 2, tableSize);
    Write(Folder() / "T.MB", data + 2 + tableSize, size - 2 - tableSize);
    try {
        ParadoxTable table(Folder() / "T.DB");
        for (int n = 0; n < table.RecordCount() && n < 256; ++n) {
            try {
                table.Read(n);
            } catch (const OldDataError&) {
                continue;
            }
            for (const char* column : kColumns) ReadEveryWay(table, column);
        }
    } catch (const OldDataError&) {
    }
    return 0;
}
