/*
 * Maps each analyser model name to the record layout it sends, and passes a received line to the
 * parser of that layout. Several models share one parser, so the table maps names to layouts
 * rather than to functions.
 */
#include "devices/ResultRecords.h"

#include "devices/KeyedRecords.h"
#include "devices/PositionalRecords.h"
#include "platform/StringTable.h"

namespace devices {

namespace {

struct ModelRecord {
    std::string_view model;
    ResultRecord record;
};

// Names must match exactly and in full, so "VB-610MF" needs its own entry and is not found through
// "VB-610".
constexpr ModelRecord kModelRecords[] = {
    {"VX-250", ResultRecord::VX250},   {"VX-210", ResultRecord::VX250},
    {"VB-610", ResultRecord::VB610},   {"VB-610MF", ResultRecord::VB610},
    {"VB-620", ResultRecord::VB620},   {"VS-430", ResultRecord::VB620},
    {"VS-440", ResultRecord::VS440},   {"VD-530MF", ResultRecord::VD530},
    {"VD-560", ResultRecord::VD530},   {"VM-810MF", ResultRecord::VM810},
    {"VM-810ST", ResultRecord::VM810}, {"VM-890", ResultRecord::VM890},
    {"VM-890MF-PLUS", ResultRecord::VM890}, {"VM-870", ResultRecord::VM890},
    {"VM-850", ResultRecord::VM890},
};

}  // namespace

// Searches the table in order and returns the first exact match.
std::optional<ResultRecord> ResultRecordOfModel(std::string_view modelName) {
    for (const auto& m : kModelRecords)
        if (m.model == modelName) return m.record;
    return std::nullopt;
}

bool ParseResultRecord(ResultRecord record, std::string_view line, ResultUnits units,
                       CKyrCompleteVavovuTest& test) {
    switch (record) {
    // Only the VX250, VM810 and VM890 parsers take the unit mode; the others read a line the same
    // way in both modes.
    case ResultRecord::VX250: return ParseVX250Record(line, units, test);
    case ResultRecord::VB610: return ParseVB610Record(line, test);
    case ResultRecord::VB620: return ParseVB620Record(line, test);
    case ResultRecord::VS440: return ParseVS440Record(line, test);
    case ResultRecord::VD530: return ParseVD530Record(line, test);
    case ResultRecord::VM810: return ParseVM810Record(line, units, test);
    case ResultRecord::VM890: return ParseVM890Record(line, units, test);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

// The message text is read from the string table at each call.
std::string RejectedLineMessage() { return platform::LoadStr(6515); }

}  // namespace devices
