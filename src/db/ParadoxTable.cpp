#include "db/ParadoxTable.h"

#include "db/OldDataError.h"
#include "db/ParadoxFileCheck.h"
#include "platform/NumberText.h"
#include "platform/StringTable.h"

extern "C" {  // pxlib's header declares no C linkage itself
#include <paradox.h>
}

#include <algorithm>
#include <bit>
#include <cstdint>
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

std::uint64_t BigEndian(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

std::int32_t SignedLong(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(BigEndian(p, 4)) ^ 0x80000000u);
}

// A positive number has the sign bit set; a negative one has all bits inverted.
double Double(const unsigned char* p) {
    std::uint64_t bits = BigEndian(p, 8);
    bits = (bits & 0x8000000000000000u) ? bits & 0x7fffffffffffffffu : ~bits;
    return std::bit_cast<double>(bits);
}

// A number field read as text: the same text on every desktop.
std::string NumberText(double v) { return platform::GeneralNumberText(v, 15); }

}  // namespace

ParadoxTable::ParadoxTable(const std::filesystem::path& file)
    : TableName(file.filename().string()), Memos(MemoFileOf(file)) {
    // pxlib walks the block chain as it opens the file: a bad chain must never reach it.
    auto blocks = ParadoxDataBlocks(file);
    if (!blocks) throw OldDataError(FormatStr(LoadStr(9825), {TableName, LoadStr(9826)}));
    Blocks = std::move(*blocks);
    static std::once_flag booted;
    std::call_once(booted, [] { PX_boot(); });
    Doc = PX_new3(&ParadoxTable::OnError, nullptr, nullptr, nullptr, this);
    bool opened = false;
    try {
        opened = Doc && PX_open_file(Doc, file.c_str()) >= 0;
        if (!opened) throw OldDataError(FormatStr(LoadStr(9825), {TableName, LastError}));
        // Field names and texts alike are in the header's code page (none
        // before Paradox 4: 0).
        const int codePage = Doc->px_head->px_doscodepage;
        if (!ParadoxCodePage::CanRead(codePage))
            throw OldDataError(
                FormatStr(LoadStr(9825), {TableName, FormatStr(LoadStr(9846), {std::to_string(codePage)})}));
        CodePage = ParadoxCodePage(codePage);
        ReadFields();
    } catch (...) {
        Release(opened);  // the destructor does not run for a constructor that throws
        throw;
    }
    for (const ParadoxBlock& block : Blocks) BlockEnds.push_back(Count += block.Records);
    Record.resize(static_cast<std::size_t>(PX_get_recordsize(Doc)));
    // Whole blocks are read, so the stream's own buffer would only copy them twice.
    File.rdbuf()->pubsetbuf(nullptr, 0);
    File.open(file, std::ios::binary);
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

// Every field is read from its place in the record by its type: a width that
// does not fit the type, or fields that do not fill the record exactly, would
// read past the field or the record.
void ParadoxTable::ReadFields() {
    int offset = 0;
    for (int i = 0; i < PX_get_num_fields(Doc); ++i) {
        const pxfield_t* f = PX_get_field(Doc, i);
        const std::string name = f->px_fname ? CodePage.ToUtf8(f->px_fname) : std::string();
        if (!ParadoxFieldWidthFits(f->px_ftype, f->px_flen))
            throw OldDataError(FormatStr(LoadStr(9825), {TableName, FormatStr(LoadStr(9842), {name})}));
        Fields.push_back({name, f->px_ftype, offset, f->px_flen});
        offset += f->px_flen;
    }
    if (Fields.empty() || offset != PX_get_recordsize(Doc))
        throw OldDataError(FormatStr(LoadStr(9825), {TableName, LoadStr(9826)}));
}

// Records are read from the blocks found when the table was opened, a whole
// block at a time: reading a table in its order reads each block once.
// (pxlib looks for each record's block from the first block on, so a table of
// many small blocks took as many steps as records times blocks.)
void ParadoxTable::Read(int n) {
    Current = n;
    if (n < 0 || n >= Count) RowError(LoadStr(9826));
    const auto block = std::upper_bound(BlockEnds.begin(), BlockEnds.end(), n) - BlockEnds.begin();
    if (block != Loaded) Load(block);
    const auto first = BlockEnds[std::size_t(block)] - Blocks[std::size_t(block)].Records;
    std::copy_n(BlockBytes.begin() + std::ptrdiff_t(n - first) * std::ptrdiff_t(Record.size()), Record.size(),
                Record.begin());
}

void ParadoxTable::Load(std::ptrdiff_t block) {
    const ParadoxBlock& b = Blocks[std::size_t(block)];
    Loaded = -1;
    BlockBytes.resize(std::size_t(b.Records) * Record.size());
    if (!File.seekg(std::streamoff(b.RecordsAt)) ||
        !File.read(BlockBytes.data(), std::streamsize(BlockBytes.size()))) {
        File.clear();
        RowError(LoadStr(9826));
    }
    Loaded = block;
    ++BlocksLoaded;
}

void ParadoxTable::RowError(const std::string& detail) const {
    throw OldDataError(FormatStr(LoadStr(9827), {std::to_string(Current + 1), TableName, detail}));
}

int ParadoxTable::ColumnIndex(const std::string& column) const {
    for (std::size_t i = 0; i < Fields.size(); ++i)
        if (SameName(Fields[i].Name, column)) return static_cast<int>(i);
    return -1;
}

void ParadoxTable::RequireTypes(const std::vector<ColumnTypes>& columns) const {
    for (const ColumnTypes& c : columns) {
        const int i = ColumnIndex(c.Column);
        if (i < 0) continue;
        const Field& field = Fields[static_cast<std::size_t>(i)];
        if (std::find(c.Types.begin(), c.Types.end(), field.Type) == c.Types.end()) WrongType(field);
    }
}

void ParadoxTable::WrongType(const Field& field) const {
    throw OldDataError(FormatStr(LoadStr(9825), {TableName, FormatStr(LoadStr(9845), {field.Name})}));
}

ParadoxTable::Value ParadoxTable::Get(const std::string& column, Reading as) {
    const int i = ColumnIndex(column);
    if (i < 0) throw OldDataError(FormatStr(LoadStr(9828), {TableName, column}));
    const Field& field = Fields[static_cast<std::size_t>(i)];
    if (!TypeReadsAs(field.Type, as)) WrongType(field);
    return Decode(field);
}

// A type of the same width as the one expected would otherwise be read as
// nonsense: the bytes of a date as a count (a birth in the year 3839), those
// of a weight as a time stamp.
bool ParadoxTable::TypeReadsAs(int type, Reading as) {
    switch (type) {
    case pxfAlpha:
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return true;  // a text, converted as it is read
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfNumber: return as != Reading::Date;
    case pxfCurrency:
    case pxfLogical: return as == Reading::Number;
    case pxfDate:
    case pxfTime:
    case pxfTimestamp: return as == Reading::Date;
    default: return false;  // bytes, graphics, OLE, BCD: no column of the old tables
    }
}

// Paradox keeps numbers big-endian with the sign bit flipped, so that their
// bytes sort as the numbers do; a field of zero bytes is blank. pxlib's own
// readers cannot tell a blank date or long integer on a 64-bit system (they
// test eight bytes of a four-byte copy), so the bytes are read here. A value
// no field of its type can hold (FF FF FF FF as a date, NaN) is blank too:
// kept, it would be stored as something that does not read back as itself,
// and every later import would take its row for a new one.
ParadoxTable::Value ParadoxTable::Decode(const Field& field) {
    const auto* data = reinterpret_cast<const unsigned char*>(Record.data() + field.Offset);
    const auto width = static_cast<std::size_t>(field.Length);
    if (std::all_of(data, data + width, [](unsigned char b) { return b == 0; })) return {};
    const auto within = [](Value value, bool inRange) { return inRange ? value : Value{}; };
    const auto inCalendar = [&](double day) { return within({Value::Date, day, {}}, platform::IsValidDate(day)); };
    switch (field.Type) {
    case pxfAlpha: {
        const auto* end = std::find(data, data + width, 0);
        return {Value::Text, 0, CodePage.ToUtf8(std::string(data, end))};
    }
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        try {
            return {Value::Text, 0, CodePage.ToUtf8(Memos.Read(Record.data() + field.Offset, field.Length))};
        } catch (const OldDataError& e) {
            RowError(FormatStr(LoadStr(9829), {field.Name, e.what()}));
        }
    case pxfShort: return {Value::Number, double(std::int16_t(BigEndian(data, 2) ^ 0x8000u)), {}};
    case pxfLong:
    case pxfAutoInc: return {Value::Number, double(SignedLong(data)), {}};
    case pxfLogical: return within({Value::Number, double(data[0] & 0x7f), {}}, data[0] == 0x80 || data[0] == 0x81);
    case pxfNumber:
    case pxfCurrency: return within({Value::Number, Double(data), {}}, std::isfinite(Double(data)));
    case pxfDate: return inCalendar(double(SignedLong(data)) - kDayOne);
    case pxfTime: {
        const std::int32_t ms = SignedLong(data);
        return within({Value::Date, ms / kMsPerDay, {}}, ms >= 0 && ms < kMsPerDay);
    }
    case pxfTimestamp: return inCalendar(Double(data) / kMsPerDay - kDayOne);
    default: return {};  // no reading takes another type
    }
}

std::string ParadoxTable::Text(const std::string& column) {
    const Value v = Get(column, Reading::Text);
    switch (v.Kind) {
    case Value::Text: return v.Str;
    case Value::Number: return NumberText(v.Num);
    default: return {};
    }
}

int ParadoxTable::Integer(const std::string& column, int blank) {
    const Value v = Get(column, Reading::Number);
    int out = 0;
    if (v.Kind == Value::Null) return blank;
    if (v.Kind == Value::Text) {
        if (!ToInt(v.Str, out)) RowError(FormatStr(LoadStr(9830), {column, v.Str}));
        return out;
    }
    const double rounded = std::round(v.Num);
    if (!(std::abs(rounded) <= std::numeric_limits<int>::max()))
        RowError(FormatStr(LoadStr(9830), {column, platform::ReadableNumberText(v.Num)}));
    return static_cast<int>(rounded);
}

double ParadoxTable::Real(const std::string& column, double blank) {
    const Value v = Get(column, Reading::Number);
    double out = 0;
    if (v.Kind == Value::Null) return blank;
    if (v.Kind != Value::Text) return v.Num;
    if (!ToReal(v.Str, out)) RowError(FormatStr(LoadStr(9833), {column, v.Str}));
    return out;
}

platform::TDateTime ParadoxTable::DateTime(const std::string& column) {
    const Value v = Get(column, Reading::Date);
    platform::TDateTime out = 0;
    if (v.Kind != Value::Text) return v.Num;
    if (!platform::TryStrToDate(Trimmed(v.Str), out)) RowError(FormatStr(LoadStr(9834), {column, v.Str}));
    return out;
}
