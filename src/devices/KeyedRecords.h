#pragma once
// Result lines of keyed items: a two-character key, a separator, the value, a
// ",", the next key and so on. Keys are looked up wherever they stand; a
// missing key stores the no-value mark, a value that is not a number stores 1
// or 1.0 (views and reports know these marks). A line without the weight key
// "Wk" is no result line: it is rejected and the test stays unchanged.
#include "devices/ResultFields.h"
#include "model/CKyrVavovuTest.h"

#include <string_view>

namespace devices {

// Whole-body records; the same in both units. They make no segments.
bool ParseVB620Record(std::string_view line, CKyrCompleteVavovuTest& test);  // "VB-620", "VS-430"
bool ParseVS440Record(std::string_view line, CKyrCompleteVavovuTest& test);  // "VS-440": no "RO"
bool ParseVD530Record(std::string_view line, CKyrCompleteVavovuTest& test);  // "VD-530MF", "VD-560"

// Segmental records: five segments with their fat and muscle values, six
// measuring paths (the five segments and both legs) with resistance and
// reactance at 5, 50, 250 and 500 kHz, and for the VM-890 family also at 1
// and 1000 kHz and a phase angle per path. The test's impedance becomes 1
// (none). The imperial record writes some whole numbers as decimals.
bool ParseVM810Record(std::string_view line, ResultUnits units, CKyrCompleteVavovuTest& test);
// "VM-890", "VM-890MF-PLUS", "VM-870", "VM-850"
bool ParseVM890Record(std::string_view line, ResultUnits units, CKyrCompleteVavovuTest& test);

}  // namespace devices
