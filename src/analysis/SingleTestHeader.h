#pragma once
// The header texts of the single-test view, which the report and the analysis
// export copy.
#include <string>

class CKyrCompleteVavovuTest;

struct SingleTestHeader {
    std::string TestName;
    std::string Date;
    std::string Supervisor;
    std::string PersonTested;
    std::string DateBirth;
    std::string Sex;
    std::string Info;     // the info memo's text: the additional information and one line break
    std::string Caption;  // the form's caption
};

SingleTestHeader MakeSingleTestHeader(const CKyrCompleteVavovuTest& test);
