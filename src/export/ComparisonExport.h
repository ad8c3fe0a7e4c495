#pragma once
// The export of the comparison view: one line per compared test, the optional
// results only where some test of the set has them.
#include "export/ExportText.h"
#include "model/CKyrVavovuTest.h"

#include <string>
#include <vector>

// `tests` in the view's order; `title`: the Normal layout's line
// "<source> Vergleich:" above the table, left out in the SPSS layout.
ExportText ComparisonExport(const std::string& sourceName, const std::vector<CKyrCompleteVavovuTest*>& tests,
                            ExportFormat format, bool title);
