#include "db/ParadoxTable.h"

#include "db/OldDataError.h"
#include "platform/Cp1252.h"
#include "platform/NumberText.h"
#include "platform/StringTable.h"

extern "C" {  // pxlib's header declares no C linkage itself
#include <paradox.h>
}

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

using platform::FormatStr;
using platform::LoadStr;

namespace {

// Paradox counts days from 1 January of the year 1 (day 1); the records count
// them from 30 December 1899.
constexpr double kDayOne = 693594.0;
constexpr double kMsPerDay = 86400000.0;

bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                  std::tolower(static_cast<unsigned char>(y)); });
}

// The .MB beside the table, in whatever case the old system wrote its name.
std::filesystem::path MemoFileOf(const std::filesystem::path& table) {
    const std::string wanted = table.stem().string() + ".MB";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(table.parent_path(), ec))
        if (SameName(entry.path().filename().string(), wanted)) return entry.path();
    return table.parent_path() / wanted;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "12,5" as well as "12.5": the old engine read numbers with the user's
// decimal mark, which was "," on the German systems the tables come from.
bool ToReal(const std::string& text, double& out) {
    std::string t = Trimmed(text);
    std::replace(t.begin(), t.end(), ',', '.');
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out, std::chars_format::fixed);
    return !t.empty() && ec == std::errc{} && end == t.data() + t.size() && std::isfinite(out);
}

bool ToInt(const std::string& text, int& out) {
    std::string t = Trimmed(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc{} && end == t.data() + t.size();
}

// A number field read as text: the same text on every desktop.
std::string NumberText(double v) { return platform::GeneralNumberText(v, 15); }

}  // namespace

ParadoxTable::ParadoxTable(const std::filesystem::path& file)
    : TableName(file.filename().string()), Memos(MemoFileOf(file)) {
    static std::once_flag booted;
    std::call_once(booted, [] { PX_boot(); });
    Doc = PX_new3(&ParadoxTable::OnError, nullptr, nullptr, nullptr, this);
    bool opened = false;
    try {
        opened = Doc && PX_open_file(Doc, file.c_str()) >= 0;
        if (!opened) throw OldDataError(FormatStr(LoadStr(9825), {TableName, LastError}));
        Check(file);
    } catch (...) {
        Release(opened);  // the destructor does not run for a constructor that throws
        throw;
    }
    int offset = 0;
    for (int i = 0; i < PX_get_num_fields(Doc); ++i) {
        const pxfield_t* f = PX_get_field(Doc, i);
        Fields.push_back({f->px_fname ? f->px_fname : "", f->px_ftype, offset, f->px_flen});
        offset += f->px_flen;
    }
    Record.resize(static_cast<std::size_t>(std::max(offset, PX_get_recordsize(Doc))));
}

ParadoxTable::~ParadoxTable() { Release(true); }

void ParadoxTable::Release(bool opened) {
    if (!Doc) return;
    if (opened) PX_close(Doc);
    PX_delete(Doc);
    Doc = nullptr;
}

void ParadoxTable::OnError(px_doc*, int, const char* message, void* self) {
    if (self && message) static_cast<ParadoxTable*>(self)->LastError = message;
}

// A damaged header can promise millions of records in a small file, and a cut
// file gives its last records half-read without any error: the header must
// describe a file of exactly the size on disk.
void ParadoxTable::Check(const std::filesystem::path& file) {
    const pxhead_t* head = Doc->px_head;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    const int recordSize = PX_get_recordsize(Doc);
    Count = PX_get_num_records(Doc);
    const auto expected = static_cast<std::uintmax_t>(head->px_headersize) +
                          static_cast<std::uintmax_t>(head->px_fileblocks) * head->px_maxtablesize * 1024u;
    const bool fits = recordSize > 0 && Count >= 0 && size >= static_cast<std::uintmax_t>(head->px_headersize) &&
                      static_cast<std::uintmax_t>(Count) <= (size - head->px_headersize) / recordSize;
    if (ec || !fits || size < expected)
        throw OldDataError(FormatStr(LoadStr(9825), {TableName, LoadStr(9826)}));
}

void ParadoxTable::Read(int n) {
    Current = n;
    LastError.clear();
    if (n < 0 || n >= Count || !PX_get_record(Doc, n, Record.data()))
        RowError(LastError.empty() ? LoadStr(9826) : LastError);
}

void ParadoxTable::RowError(const std::string& detail) const {
    throw OldDataError(FormatStr(LoadStr(9827), {std::to_string(Current + 1), TableName, detail}));
}

int ParadoxTable::ColumnIndex(const std::string& column) const {
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (SameName(Fields[i].Name, column)) return static_cast<int>(i);
    return -1;
}

ParadoxTable::Value ParadoxTable::Get(const std::string& column) {
    const int i = ColumnIndex(column);
    if (i < 0) throw OldDataError(FormatStr(LoadStr(9828), {TableName, column}));
    return Decode(Fields[static_cast<std::size_t>(i)]);
}

ParadoxTable::Value ParadoxTable::Decode(const Field& field) {
    char* data = Record.data() + field.Offset;
    Value v;
    long l = 0;
    short s = 0;
    double d = 0;
    char c = 0;
    switch (field.Type) {
    case pxfAlpha: {
        char* text = nullptr;
        if (PX_get_data_alpha(Doc, data, field.Length, &text) > 0 && text) {
            v = {Value::Text, 0, platform::Cp1252ToUtf8(text)};
            Doc->free(Doc, text);
        }
        break;
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        if (field.Length > 10) {
            try {
                v = {Value::Text, 0, platform::Cp1252ToUtf8(Memos.Read(data, field.Length))};
            } catch (const OldDataError& e) {
                RowError(FormatStr(LoadStr(9829), {field.Name, e.what()}));
            }
        }
        break;
    case pxfShort:
        if (PX_get_data_short(Doc, data, field.Length, &s) > 0) v = {Value::Number, double(s), {}};
        break;
    case pxfLong:
    case pxfAutoInc:
        if (PX_get_data_long(Doc, data, field.Length, &l) > 0) v = {Value::Number, double(l), {}};
        break;
    case pxfLogical:
        if (PX_get_data_byte(Doc, data, field.Length, &c) > 0) v = {Value::Number, double(c), {}};
        break;
    case pxfNumber:
    case pxfCurrency:
        if (PX_get_data_double(Doc, data, field.Length, &d) > 0) v = {Value::Number, d, {}};
        break;
    case pxfDate:
        if (PX_get_data_long(Doc, data, field.Length, &l) > 0) v = {Value::Date, double(l) - kDayOne, {}};
        break;
    case pxfTime:
        if (PX_get_data_long(Doc, data, field.Length, &l) > 0) v = {Value::Date, double(l) / kMsPerDay, {}};
        break;
    case pxfTimestamp:
        if (PX_get_data_double(Doc, data, field.Length, &d) > 0) v = {Value::Date, d / kMsPerDay - kDayOne, {}};
        break;
    default:
        break;  // graphics, OLE and bytes: no column of the old tables
    }
    return v;
}

std::string ParadoxTable::Text(const std::string& column) {
    const Value v = Get(column);
    switch (v.Kind) {
    case Value::Text: return v.Str;
    case Value::Number: return NumberText(v.Num);
    case Value::Date: return platform::DateTimeToStr(v.Num);
    default: return {};
    }
}

int ParadoxTable::Integer(const std::string& column) {
    const Value v = Get(column);
    int out = 0;
    if (v.Kind == Value::Text) {
        if (!ToInt(v.Str, out)) RowError(FormatStr(LoadStr(9830), {column, v.Str}));
        return out;
    }
    const double rounded = std::round(v.Num);
    if (!(std::abs(rounded) <= std::numeric_limits<int>::max()))
        RowError(FormatStr(LoadStr(9830), {column, NumberText(v.Num)}));
    return static_cast<int>(rounded);
}

double ParadoxTable::Real(const std::string& column) {
    const Value v = Get(column);
    double out = 0;
    if (v.Kind != Value::Text) return v.Num;
    if (!ToReal(v.Str, out)) RowError(FormatStr(LoadStr(9833), {column, v.Str}));
    return out;
}

platform::TDateTime ParadoxTable::DateTime(const std::string& column) {
    const Value v = Get(column);
    platform::TDateTime out = 0;
    if (v.Kind != Value::Text) return v.Num;
    if (!platform::TryStrToDate(Trimmed(v.Str), out)) RowError(FormatStr(LoadStr(9834), {column, v.Str}));
    return out;
}
