#pragma once
// The result record of each analyser model and one entry point that reads a
// received result line into a test. Plain, stateless code: safe to call from
// the measurement thread, unaffected by the process locale.
#include "devices/ResultFields.h"
#include "model/CKyrVavovuTest.h"

#include <optional>
#include <string>
#include <string_view>

namespace devices {

enum class ResultRecord {
    VX250,  // "VX-250", "VX-210": positional
    VB610,  // "VB-610", "VB-610MF": positional with five segments
    VB620,  // "VB-620", "VS-430": keyed, whole body
    VS440,  // "VS-440": keyed, whole body
    VD530,  // "VD-530MF", "VD-560": keyed, whole body
    VM810,  // "VM-810MF", "VM-810ST": keyed, segmental
    VM890,  // "VM-890", "VM-890MF-PLUS", "VM-870", "VM-850": keyed, segmental, phase angles
};

// The record an analyser model sends; nothing for an unknown model name.
std::optional<ResultRecord> ResultRecordOfModel(std::string_view modelName);

// Reads `line` (as received, line end included or not) into `test`. True when
// it was a readable result line; false when not, and the test is then exactly
// as it was: show RejectedLineMessage() to the user.
bool ParseResultRecord(ResultRecord record, std::string_view line, ResultUnits units,
                       CKyrCompleteVavovuTest& test);

// "Werte konnten nicht gelesen werden. ..." for a rejected result line.
std::string RejectedLineMessage();

}  // namespace devices
