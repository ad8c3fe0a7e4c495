#pragma once
// The VM-810 result sheet: one test's values, crosses, scale marks and small
// charts at fixed places of an A4 sheet whose captions, boxes and scales are
// pre-printed. It prints the stored metric values whatever the unit flag says.
#include "reports/ReportDocument.h"

#include <string>

class CKyrCompleteVavovuTest;

// The text of a missing value on the sheet.
inline const std::string kSheetNoValue = "- - -";

// One decimal with the locale's separator, or kSheetNoValue.
std::string SheetNumber(double value);
std::string SheetInteger(int value);

// Fills the sheet from a copy of everything it prints. A test without its
// person or without one of the five body segments throws std::runtime_error
// with the message to show.
ReportDocument BuildVM810Sheet(const CKyrCompleteVavovuTest& test);
