#pragma once
// The results of a test that the history and comparison exports list as
// columns, in their order: the same quantities and cell rules in every table,
// only the header's shape and the no-value handling differ by layout.
#include "export/ExportText.h"
#include "model/CKyrVavovuTest.h"

#include <string>
#include <vector>

enum class QuantityUnit { None, Percent, Mass, Kcal, Ohm };

struct ExportQuantity {
    int NameId;  // "Fett", "Fettmasse", ...
    QuantityUnit Unit;
    void (*Write)(ExportText&, const CKyrCompleteVavovuTest&);
    // Null: the layouts never test the quantity for the no-value mark.
    bool (*Missing)(const CKyrCompleteVavovuTest&);
    // Shown only where the layout finds it in some test (Viszeral to ICW).
    bool Optional;
};

// Fett, Fettmasse, Fettfreie Masse, Gewicht, BMI, TBW, BMR, Impedanz, then the
// optional Viszeral, Metabolisches Alter, Brust-Hüftverhältnis, Muskelmasse,
// ECW and ICW.
extern const std::vector<ExportQuantity> kExportQuantities;

// How a layout shapes a header cell: "Fettmasse [kg]" or "Fettmasse (kg)";
// the fat percent as "Fett %" or plain "Fett".
struct QuantityHeaderShape {
    const char* Open;
    const char* Close;
    bool PercentSign;
};
std::string QuantityHeader(const ExportQuantity& quantity, const QuantityHeaderShape& shape,
                           const std::string& massUnit);

// True when some test of the list holds the optional quantity.
bool AnyTestHas(const ExportQuantity& quantity, const std::vector<CKyrCompleteVavovuTest*>& tests);

// The quantity's cell, empty where `testMissing` and the test lacks it.
void WriteQuantity(ExportText& text, const ExportQuantity& quantity, const CKyrCompleteVavovuTest& test,
                   bool testMissing);

// A date-time in the export's pictures: date alone at midnight, time alone
// below one day.
std::string ExportDateTimeText(const ExportFormat& format, platform::TDateTime value);
// A birth date so, or nothing for the empty date 0 of one nobody entered.
std::string ExportBirthDateText(const ExportFormat& format, platform::TDateTime value);
// The date-time cell.
void WriteDateTime(ExportText& text, platform::TDateTime value);
