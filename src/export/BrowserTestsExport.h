#pragma once
// The browser's export of all tests of a group or a person: one header line
// and one line per test, with the optional columns that some test of the list
// calls for, so that every line has the same cells.
#include "export/ExportText.h"
#include "model/CKyrVavovuTest.h"

#include <vector>

// Numbers with a decimal comma whatever the regional settings say.
ExportText BrowserTestsExport(const std::vector<const CKyrCompleteVavovuTest*>& tests, bool metric);
