#pragma once
// The export of one analysed test: the SPSS layout (a header line and a value
// line) and the Normal layout (label lines, result lines, segment table).
#include "export/ExportText.h"
#include "model/CKyrVavovuTest.h"

#include <string>
#include <utility>
#include <vector>

// What the single-test view shows of its test, as its labels, memo and
// attribute grid hold it; the exports copy these texts unchanged.
struct SingleTestViewTexts {
    std::string TestName;
    std::string PersonTested;  // last name, a blank, first name
    std::string Date;
    std::string DateBirth;
    std::string Sex;  // "Mann" or "Frau"
    std::string Supervisor;
    std::string Info;  // the additional information, without the memo's closing line break
    // The grid's rows below its title row: caption with unit, value text.
    std::vector<std::pair<std::string, std::string>> Grid;
};

ExportText SingleTestSpssExport(const SingleTestViewTexts& view, const CKyrCompleteVavovuTest& test,
                                ExportFormat format);
ExportText SingleTestNormalExport(const SingleTestViewTexts& view, const CKyrCompleteVavovuTest& test,
                                  ExportFormat format);

// The name of the tested person's group; empty for a test without a person or
// a person without a group.
const std::string& GroupNameOf(const CKyrBaseVavovuTest& test);
