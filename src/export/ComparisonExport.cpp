/*
 * Writes the comparison table. An optional title line comes first, then a header row and one row
 * per test. The quantities are chosen once from kExportQuantities, so every row has the same cells
 * as the header.
 */
#include "export/ComparisonExport.h"

#include "export/ExportQuantities.h"
#include "model/CKyrGroup.h"
#include "platform/StringTable.h"

using platform::LoadStr;

namespace {

// A test without a person gets an empty name, not a missing cell.
std::string OwnerName(const CKyrCompleteVavovuTest& test) {
    return test.Person ? test.Person->LastName + " " + test.Person->FirstName : std::string();
}

}  // namespace

// Every row cell ends with a TAB; so does every header cell but a last ICW
// title, as the files have always had it.
ExportText ComparisonExport(const std::string& sourceName, const std::vector<CKyrCompleteVavovuTest*>& tests,
                            ExportFormat format, bool title) {
    ExportText text(format, ExportText::CellEnd::Separated);
    if (title) {
        text.Text(sourceName + " " + LoadStr(7168) + ":");
        text.EndLine();
    }
    std::vector<const ExportQuantity*> quantities;
    for (const ExportQuantity& q : kExportQuantities)
        if (!q.Optional || AnyTestHas(q, tests)) quantities.push_back(&q);

    const QuantityHeaderShape shape {"(", ")", true};
    text.Label("#");
    text.Label(LoadStr(7165));
    text.Label(LoadStr(7178));
    for (const ExportQuantity* q : quantities) text.Label(QuantityHeader(*q, shape, text.MassUnit()));
    // back() needs at least one quantity in the list, which a non-optional entry in
    // kExportQuantities provides.
    if (quantities.back()->NameId != 7194) text.Empty();

    for (std::size_t i = 0; i < tests.size(); ++i) {
        const CKyrCompleteVavovuTest& test = *tests[i];
        text.EndLine();
        text.Integer(int(i) + 1);
        text.Text(OwnerName(test));
        WriteDateTime(text, test.Created);
        for (const ExportQuantity* q : quantities) WriteQuantity(text, *q, test, true);
        // Adds the trailing empty cell that gives every row cell its closing TAB.
        text.Empty();
    }
    return text;
}
