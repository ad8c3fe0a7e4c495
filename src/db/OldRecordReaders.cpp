// The readers that turn rows of the old Paradox tables into the records of
// this program: groups, persons, and the tests of the VX-250 and VB-610
// analysers. They belong to the table controllers of the records they make.
#include "db/CGroupKyrDataCtrl.h"
#include "db/CKyrBTestDataCtrl.h"
#include "db/COldDatabase.h"
#include "db/CPersonKyrDataCtrl.h"
#include "db/OldTestNames.h"
#include "model/DBLMapper.h"
#include "model/NoValue.h"
#include "platform/Cp1252.h"
#include "platform/NumberText.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// Strips spaces and tabs from both ends only; text that is empty or all blanks gives an empty
// string, so " 12\t" becomes "12".
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The whole trimmed text must be one integer: a leading '+' is dropped first because from_chars
// does not take it, while "12a", "", "1 2" or a number too large for int give false.
bool ReadInt(std::string_view text, int& out) {
    std::string t = Trimmed(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc{} && end == t.data() + t.size();
}

// The analysers wrote "." as the decimal mark; the old program read the memo
// with the user's mark and turned "." into it first, so both read alike.
bool ReadReal(std::string_view text, double& out) {
    // A comma becomes the decimal point, so "72,5" reads as 72.5. Fixed format takes no exponent,
    // so "1e3" stops at 'e' and fails the end check, and isfinite turns away "inf" and "nan",
    // which from_chars would accept.
    std::string t = Trimmed(text);
    std::replace(t.begin(), t.end(), ',', '.');
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out, std::chars_format::fixed);
    return !t.empty() && ec == std::errc{} && end == t.data() + t.size() && std::isfinite(out);
}

// Cuts the field in front of the separator; false (text unchanged) without one.
bool CutField(std::string& text, const std::string& separator, std::string& field) {
    // On success `text` keeps only what follows the separator: "3/14/2001" cut at "/" gives the
    // field "3" and leaves "14/2001".
    const auto p = text.find(separator);
    if (p == std::string::npos) return false;
    field = text.substr(0, p);
    text.erase(0, p + separator.size());
    return true;
}

// A date and time read from fixed places of an old text; anything that is no
// number or no valid date or time is an error of the row.
class TimeText {
public:
    // Holds the column and the untouched original text only to name them in the row error that
    // Fail raises; At and Encode return only when their check passed.
    TimeText(ParadoxTable& table, std::string column, std::string original)
        : Table(table), Column(std::move(column)), Original(std::move(original)) {}

    // The integer at 1-based position `pos`, `length` characters long.
    int At(const std::string& text, std::size_t pos, std::size_t length) const {
        int value = 0;
        // A start past the end fails, which also keeps substr from throwing. A length running past
        // the end is cut short, and the shorter field must still be wholly a number.
        if (pos > text.size() || !ReadInt(std::string_view(text).substr(pos - 1, length), value)) Fail();
        return value;
    }
    platform::TDateTime Encode(int year, int month, int day, int hour, int minute, int second) const {
        // The month is checked before DaysInMonth is called, so by short-circuit it only ever gets
        // a month from 1 to 12; the year itself is not checked.
        if (month < 1 || month > 12 || day < 1 || day > platform::DaysInMonth(year, month) || hour < 0 ||
            hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            Fail();
        return platform::EncodeDateTime(year, month, day, hour, minute, second);
    }
    [[noreturn]] void Fail() const { Table.RowError(FormatStr(LoadStr(9835), {Column, Original})); }

private:
    ParadoxTable& Table;
    std::string Column, Original;
};

// "MM/DD/YYYY HH:MM:SS" with "AM" or "PM" (dots count as slashes): month
// first, then day. "12:15 AM" is a quarter past midnight, "12:15 PM" a
// quarter past noon.
platform::TDateTime VX250Created(ParadoxTable& table) {
    const std::string original = table.Text("CreationDateTime");
    // An empty cell gives 0 rather than an error.
    if (original.empty()) return 0;  // not set
    const TimeText time(table, "CreationDateTime", original);
    std::string text = original;
    std::replace(text.begin(), text.end(), '.', '/');
    // NextIntField gives 1 for a missing or unreadable field, so a bad month or day falls back to
    // 1 instead of failing the row. For "03/14/2001 12:15:00 PM" this reads month 3 and day 14 and
    // leaves "2001 12:15:00 PM", from which the fixed places read year 2001, hour 12, minute 15
    // and second 0.
    const int month = CKyrBTestDataCtrl::NextIntField(text, "/");
    const int day = CKyrBTestDataCtrl::NextIntField(text, "/");
    const int year = time.At(text, 1, 4);
    int hour = time.At(text, 6, 2);
    const int minute = time.At(text, 9, 2), second = time.At(text, 12, 2);
    const bool pm = text.find("PM") != std::string::npos;
    // PM adds 12 except at 12 itself: 3 PM gives 15, 12 PM stays 12. AM changes only 12, which
    // becomes 0.
    if (pm) hour = hour + 12 == 24 ? 12 : hour + 12;
    else if (hour == 12 && text.find("AM") != std::string::npos) hour = 0;
    return time.Encode(year, month, day, hour, minute, second);
}

// Initials and the day, to which OldTestNames adds the test's number.
std::string OldTestStem(const CKyrPerson& person, platform::TDateTime created) {
    // Utf8Left takes the first character rather than the first byte, so a multi-byte initial stays
    // whole. For example "Anna Berg" gives "AB ", then the date, then " - ".
    return platform::Utf8Left(person.FirstName, 1) + platform::Utf8Left(person.LastName, 1) + " " +
           platform::DateToStr(created) + " - ";
}

// A blank cell is the no-value.
int WholePart(ParadoxTable& table, const std::string& column) {
    // A blank cell comes back as kNoValueD, and HasValue maps it to kNoValue. Otherwise the value
    // is cut toward zero, so 72.9 gives 72.
    const double read = table.Real(column, kNoValueD);
    if (!HasValue(read)) return kNoValue;
    const double value = std::trunc(read);
    // Written as a negated <= so that a NaN, for which every comparison is false, is also refused
    // before the cast to int.
    if (!(std::abs(value) <= std::numeric_limits<int>::max()))
        table.RowError(FormatStr(LoadStr(9830), {column, platform::ReadableNumberText(read)}));
    return static_cast<int>(value);
}

}  // namespace

void CGroupKyrDataCtrl::ReadOldGroups(COldDatabase& old, std::list<CKyrGroup>& groups) {
    ParadoxTable& table = old.RequiredTable("GROUPS");
    for (int n = 0; n < table.RecordCount(); ++n) {
        // Read loads row n, and every Text and DateTime call that follows reads from that loaded
        // row, so it must come first.
        table.Read(n);
        CKyrGroup group;
        group.SetOldID(table.Text("ID"));
        group.SetName(table.Text("Name"));
        group.SetContactFirstName(table.Text("ContactFirstName"));
        group.SetContactLastName(table.Text("ContactLastName"));
        group.SetContactPhone(table.Text("ContactPhone"));
        group.SetAdditionalInfo(table.Text("AdditionalInfo"));
        group.SetContactEmail(table.Text("ContactEmail"));
        group.SetCreated(table.DateTime("Created"));
        groups.push_back(group);
    }
}

void CPersonKyrDataCtrl::ReadOldPersons(COldDatabase& old, CKyrGroup& group) {
    ParadoxTable& table = old.RequiredTable("PERSONS");
    // Only the rows whose GroupID equals the group's old ID are visited; each person is built with
    // a pointer to the group and then handed to AddPerson.
    for (const int n : old.RowsWhere("PERSONS", "GroupID", group.OldID)) {
        table.Read(n);
        CKyrPerson person(&group);
        person.SetOldID(table.Text("ID"));
        person.SetFirstName(table.Text("FirstName"));
        person.SetLastName(table.Text("LastName"));
        person.SetStreetAddress(table.Text("StreetAddress"));
        person.SetPostCode(table.Text("PostCode"));
        person.SetTown(table.Text("Town"));
        const std::string country = table.Text("Country");
        // The mapper's display name replaces the stored country text; when it gives nothing, the
        // text is kept as it stands.
        const std::string shown = DBLMapper::GetInstance().ToDisplayName(country);
        person.SetCountry(shown.empty() ? country : shown);
        person.SetPhone(table.Text("Phone"));
        person.SetEMail(table.Text("Email"));
        person.SetSex(table.Text("Sex"));
        person.SetDateOfBirth(table.DateTime("DateOfBirth"));
        person.SetWeight(WholePart(table, "Weight"));
        person.SetHeight(table.Integer("Height", kNoValue));
        person.SetAdditionalInfo(table.Text("AdditionalInfo"));
        person.SetCreated(table.DateTime("Created"));
        group.AddPerson(person);
    }
}

int CKyrBTestDataCtrl::NextIntField(std::string& text, const std::string& separator) {
    std::string field;
    int value = 1;
    // When CutField fails the text is left as it was; when only ReadInt fails, the field has still
    // been consumed. Either way the result is 1.
    if (!CutField(text, separator, field) || !ReadInt(field, value)) return 1;
    return value;
}

double CKyrBTestDataCtrl::NextFloatField(std::string& text, const std::string& separator) {
    std::string field;
    double value = 1.0;
    if (!CutField(text, separator, field) || !ReadReal(field, value)) return 1.0;
    return value;
}

void CKyrBTestDataCtrl::IndexOldTests(COldDatabase& old) {
    // The rows found are thrown away, so this call matters only for what RowsWhere does inside
    // COldDatabase for these tables and this column.
    for (const char* table : {"BCTest", "VB610"}) old.RowsWhere(table, "Id", {});
}

int CKyrBTestDataCtrl::CountOldTests(COldDatabase& old, const CKyrPerson& person) {
    int rows = 0;
    for (const char* table : {"BCTest", "VB610"})
        rows += static_cast<int>(old.RowsWhere(table, "Id", person.OldID).size());
    return rows;
}

void CKyrBTestDataCtrl::ReadOldVX250Tests(COldDatabase& old, CKyrPerson& person, TestList& tests) {
    ParadoxTable* table = old.Table("BCTest");
    TestList read;
    OldTestNames names;
    // Tests are gathered in a local list and spliced onto `tests` only after the loop. If reading
    // a row throws, `tests` gets no part of this person's VX-250 tests. Each call starts its own
    // OldTestNames, so numbering starts again for each person and table.
    for (const int n : old.RowsWhere("BCTest", "Id", person.OldID)) {
        table->Read(n);
        CKyrCompleteVavovuTest test(&person);
        test.SetSupervisor(table->Text("Supervisor"));
        test.SetAdditionalInfo(table->Text("Info"));
        test.SetCreated(VX250Created(*table));
        // The creation time is set before the name because the stem is built from it.
        test.SetName(names.Take(OldTestStem(person, test.Created)));
        test.SetModel("VX-250");
        test.SetGender(table->Text("Gender"));
        // Only "S" gives body type 0; any other text, an empty one included, gives 1.
        test.SetBodyType(table->Text("BodyType") == "S" ? 0 : 1);
        test.SetHeight(table->Integer("Height", kNoValue));
        test.SetWeight(table->Integer("Weight", kNoValue));
        test.SetImpedance(table->Integer("Impedance", kNoValue));
        test.SetFatPercent(table->Real("Fat", kNoValueD));
        test.SetFatMass(table->Real("FatMass", kNoValueD));
        test.SetFFM(table->Real("FFM", kNoValueD));
        test.SetTBW(table->Real("TBW", kNoValueD));
        test.SetAgeInTest(table->Integer("Age", kNoValue));
        test.SetBMI(table->Real("BMI", kNoValueD));
        test.SetBMR(table->Real("BMR", kNoValueD));
        read.push_back(test);
    }
    tests.splice(tests.end(), read);
}

namespace {

// The memo "TestData" of a VB-610 row: "?D/M/YY   HH:MM" and, from the 13th
// character after the month, 36 comma-separated values up to a carriage return.
void ReadVB610Data(ParadoxTable& table, CKyrCompleteVavovuTest& test) {
    std::string memo = table.Text("TestData");
    if (memo.empty()) return;  // nothing measured: every value and the date stay not set
    // The first character, however many bytes it has, becomes "0". So "x3/7/98   14:05..." reads
    // day 3 and month 7 and leaves "98   14:05...", which gives year 1998, hour 14 and minute 05.
    memo.replace(0, platform::Utf8Left(memo, 1).size(), "0");
    // The error text is the memo's first line as changed above, with its first character already
    // "0".
    const TimeText time(table, "TestData", memo.substr(0, memo.find('\r')));
    const int day = CKyrBTestDataCtrl::NextIntField(memo, "/");
    const int month = CKyrBTestDataCtrl::NextIntField(memo, "/");
    const int yy = time.At(memo, 1, 2);
    // A two-digit year below 50 falls in the 2000s and any other in the 1900s: 49 gives 2049, 50
    // gives 1950. Seconds are always 0.
    test.SetCreated(time.Encode(yy < 50 ? 2000 + yy : 1900 + yy, month, day, time.At(memo, 6, 2),
                                time.At(memo, 9, 2), 0));
    // The values start at index 12, and the memo's last character is left out. A memo of 12
    // characters or fewer leaves `v` empty, and then every value below reads as 1.
    std::string v = memo.size() > 12 ? memo.substr(12, memo.size() - 13) : std::string();
    const auto nextInt = [&] { return CKyrBTestDataCtrl::NextIntField(v, ","); };
    const auto nextReal = [&] { return CKyrBTestDataCtrl::NextFloatField(v, ","); };
    // Each call consumes the next field of `v`, so the order of these statements is the order of
    // the values in the memo. The 12 here, 4 segment impedances and 5 times 4 segment values make
    // the 36.
    test.SetBodyType(nextInt() == 0 ? 0 : 1);
    // Only 1 gives "M"; any other value gives "F".
    test.SetGender(nextInt() == 1 ? "M" : "F");
    test.SetHeight(nextInt());
    test.SetWeight(nextReal());
    test.SetFatPercent(nextReal());
    test.SetFatMass(nextReal());
    test.SetFFM(nextReal());
    test.SetTBW(nextReal());
    test.SetAgeInTest(nextInt());
    test.SetBMI(nextReal());
    test.SetBMR(nextInt());
    test.SetImpedance(nextInt());
    SegmentPtr segments[5];
    // All five segments are made and attached before any is filled; segment 4 takes the test's own
    // impedance and reads none from the memo.
    for (int type = 0; type < 5; ++type) {
        segments[type] = std::make_shared<CKyrSegmentVavovuTest>(nullptr);
        segments[type]->SetType(type);
        test.SetSegmentOfType(type, segments[type]);
    }
    segments[4]->SetImpedance(test.Impedance);
    for (int type = 0; type < 4; ++type) segments[type]->SetImpedance(nextInt());
    for (int type = 0; type < 5; ++type) {
        auto& s = *segments[type];
        s.SetFatPercent(static_cast<float>(nextReal()));
        s.SetFatMass(static_cast<float>(nextReal()));
        s.SetFFM(static_cast<float>(nextReal()));
        // The very last value ends at the carriage return, not at a comma.
        s.SetMuscleMass(static_cast<float>(type == 4 ? CKyrBTestDataCtrl::NextFloatField(v, "\r") : nextReal()));
    }
}

}  // namespace

void CKyrBTestDataCtrl::ReadOldVB610Tests(COldDatabase& old, CKyrPerson& person, TestList& tests) {
    ParadoxTable* table = old.Table("VB610");
    TestList read;
    OldTestNames names;
    for (const int n : old.RowsWhere("VB610", "Id", person.OldID)) {
        table->Read(n);
        CKyrCompleteVavovuTest test(&person);
        ReadVB610Data(*table, test);
        test.SetSupervisor(table->Text("Supervisor"));
        test.SetAdditionalInfo(table->Text("Info"));
        test.SetName(names.Take(OldTestStem(person, test.Created)));
        test.SetModel("VB-610");
        read.push_back(test);
    }
    tests.splice(tests.end(), read);
}
