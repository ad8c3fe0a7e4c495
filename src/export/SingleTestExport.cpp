/*
 * Builds the two exports of one test from the view's texts and the test's segment records. Both
 * layouts share SegmentValueColumns, a list of header and cell writers for five values, twelve
 * impedance values and the phase angle, the last thirteen only where the segment has the matching
 * record. SPSS flattens identity, grid and each present segment's columns into one header line and
 * one value line through WriteExportTable; Normal writes label lines, grid lines and a segment
 * table itself.
 */
#include "export/SingleTestExport.h"

#include "export/ExportSegments.h"
#include "export/ExportTable.h"
#include "model/CKyrGroup.h"
#include "platform/StringTable.h"

using platform::LoadStr;

namespace {

using SegmentColumns = ExportColumns<CKyrSegmentVavovuTest>;

enum class SegmentUnit { Percent, Mass, Ohm };

// One of the five value columns: the string-table id of its name, the unit that picks its header's
// unit text, and the writer of its cell.
struct SegmentValue {
    int NameId;
    SegmentUnit Unit;
    void (*Write)(ExportText&, const CKyrSegmentVavovuTest&);
};

// Fat percent, fat mass, fat-free mass, muscle mass and impedance: the five
// values of every segment row, with only the masses converted.
const SegmentValue kSegmentValues[] = {
    {7004, SegmentUnit::Percent, [](ExportText& t, const CKyrSegmentVavovuTest& s) { t.Number(s.FatPercent); }},
    {7109, SegmentUnit::Mass, [](ExportText& t, const CKyrSegmentVavovuTest& s) { t.Mass(s.FatMass); }},
    {7110, SegmentUnit::Mass, [](ExportText& t, const CKyrSegmentVavovuTest& s) { t.Mass(s.FFM); }},
    {7177, SegmentUnit::Mass, [](ExportText& t, const CKyrSegmentVavovuTest& s) { t.Mass(s.MuscleMass); }},
    {7153, SegmentUnit::Ohm,
     [](ExportText& t, const CKyrSegmentVavovuTest& s) { t.Number(static_cast<double>(s.Impedance)); }},
};

// How a layout names a segment value's header cell ("Fett [%]" or "Fett %")
// and the phase angle's.
struct SegmentHeaders {
    // Value builds a value's header from its loaded name, its unit and the text's mass unit; Phase
    // is the phase angle's header as it stands.
    std::string (*Value)(const std::string& name, SegmentUnit unit, const std::string& massUnit);
    std::string Phase;
};

// Masses take the export's mass unit; any other unit takes one fixed string-table text.
std::string UnitWord(SegmentUnit unit, const std::string& massUnit) {
    return unit == SegmentUnit::Mass ? massUnit : LoadStr(7123);
}

// The five values, the twelve resistances and reactances where the segment
// has a resistance record, and the phase angle where it has a phase record;
// every header begins with `prefix`.
SegmentColumns SegmentValueColumns(const SegmentHeaders& headers, const std::string& prefix = {}) {
    SegmentColumns columns;
    for (const SegmentValue& value : kSegmentValues) {
        // The header lambda keeps references to `headers` and to the element of kSegmentValues;
        // both callers pass a static SegmentHeaders, so these stay valid after this function
        // returns.
        columns.push_back({[&headers, &value, prefix](ExportText& t) {
                               t.Label(prefix + headers.Value(LoadStr(value.NameId), value.Unit, t.MassUnit()));
                           },
                           [&value](ExportText& t, const CKyrSegmentVavovuTest& s) { value.Write(t, s); },
                           nullptr});
    }
    const auto names = ImpedanceHeaders();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The cell reads through s.Resistance, so callers write it only where the column's
        // presence test holds, as both do through IsIn.
        columns.push_back({[name = prefix + names[i]](ExportText& t) { t.Label(name); },
                           [i](ExportText& t, const CKyrSegmentVavovuTest& s) {
                               t.Number(ImpedanceValue(*s.Resistance, i));
                           },
                           [](const CKyrSegmentVavovuTest& s) { return s.Resistance != nullptr; }});
    }
    columns.push_back({[name = prefix + headers.Phase](ExportText& t) { t.Label(name); },
                       [](ExportText& t, const CKyrSegmentVavovuTest& s) { t.Number(s.Phase->Phase); },
                       [](const CKyrSegmentVavovuTest& s) { return s.Phase != nullptr; }});
    return columns;
}

struct SingleTestRow {
    const SingleTestViewTexts& View;
    const CKyrCompleteVavovuTest& Test;
};
using SingleTestColumns = ExportColumns<SingleTestRow>;

void AddLabelColumn(SingleTestColumns& columns, int headerId,
                    std::function<std::string(const SingleTestRow&)> value) {
    columns.push_back({[headerId](ExportText& t) { t.Label(LoadStr(headerId)); },
                       [value](ExportText& t, const SingleTestRow& row) { t.Text(value(row)); }, nullptr});
}

}  // namespace

// A function-static empty string is returned when the test has no person or the person no group,
// so the reference stays valid after the call.
const std::string& GroupNameOf(const CKyrBaseVavovuTest& test) {
    static const std::string none;
    return test.Person && test.Person->Group ? test.Person->Group->Name : none;
}

// Seven identity columns, one column per grid row, and a block per segment
// that the test has.
ExportText SingleTestSpssExport(const SingleTestViewTexts& view, const CKyrCompleteVavovuTest& test,
                                ExportFormat format) {
    SingleTestColumns columns;
    AddLabelColumn(columns, 7195, [](const SingleTestRow& r) { return r.View.TestName; });
    AddLabelColumn(columns, 7196, [](const SingleTestRow& r) { return r.View.PersonTested; });
    AddLabelColumn(columns, 7197, [](const SingleTestRow& r) { return GroupNameOf(r.Test); });
    AddLabelColumn(columns, 7178, [](const SingleTestRow& r) { return r.View.Date; });
    AddLabelColumn(columns, 7198, [](const SingleTestRow& r) { return r.View.DateBirth; });
    AddLabelColumn(columns, 7152, [](const SingleTestRow& r) { return r.View.Sex; });
    AddLabelColumn(columns, 7199, [](const SingleTestRow& r) { return r.View.Supervisor; });
    // One column per grid row: the caption is the header and the value text the cell, both by
    // reference into `view`, which outlives the table write.
    for (const auto& [caption, value] : view.Grid) {
        columns.push_back({[&caption](ExportText& t) { t.Text(caption); },
                           [&value](ExportText& t, const SingleTestRow&) { t.Text(value); }, nullptr});
    }
    // The SPSS header joins name and unit: "Fett [%]" for a percent, "Fett[kg]" without a blank
    // for a mass.
    static const SegmentHeaders headers {
        [](const std::string& name, SegmentUnit unit, const std::string& massUnit) {
            return unit == SegmentUnit::Percent ? name + " [%]" : name + "[" + UnitWord(unit, massUnit) + "]";
        },
        "phase"};
    // Holds each present segment's columns until the table is written, since the copied cells call
    // into them; the reserve keeps blocks from growing while columns refer to its elements.
    std::vector<SegmentColumns> blocks;
    blocks.reserve(kExportSegments.size());
    for (const ExportSegment& segment : kExportSegments) {
        const CKyrSegmentVavovuTest* s = (test.*segment.Link).get();
        if (!s) continue;
        blocks.push_back(SegmentValueColumns(headers, LoadStr(segment.NameId) + " "));
        for (const auto& column : blocks.back()) {
            // Only the columns the segment has: a segment without a phase record gets no phase
            // column.
            if (!column.IsIn(*s)) continue;
            columns.push_back({column.Header,
                               [&column, s](ExportText& t, const SingleTestRow&) { column.Cell(t, *s); }, nullptr});
        }
    }
    ExportText text(format, ExportText::CellEnd::Separated);
    const SingleTestRow row {view, test};
    // A single row: one header line and one value line.
    WriteExportTable(text, columns, std::vector<SingleTestRow> {row});
    return text;
}

// Nine label lines, the grid's rows, and the segment table.
ExportText SingleTestNormalExport(const SingleTestViewTexts& view, const CKyrCompleteVavovuTest& test,
                                  ExportFormat format) {
    ExportText text(format, ExportText::CellEnd::Separated);
    const std::pair<int, std::string> head[] = {
        {7195, view.TestName}, {7196, view.PersonTested}, {7197, GroupNameOf(test)},
        {7178, view.Date},     {7198, view.DateBirth},     {7152, view.Sex},
        {7199, view.Supervisor}, {7200, view.Info}};
    for (const auto& [id, value] : head) {
        text.Label(LoadStr(id) + ":");
        text.Text(value);
        text.EndLine();
    }
    text.EndLine();  // the memo's own closing line break
    text.Label(LoadStr(7201) + ":");
    text.EndLine();
    for (const auto& [caption, value] : view.Grid) {
        text.Text(caption);
        text.Text(value);
        text.EndLine();
    }

    // The Normal header puts the unit in parentheses after a blank, "Fett (kg)", but keeps "Fett
    // %" for a percent.
    static const SegmentHeaders headers {
        [](const std::string& name, SegmentUnit unit, const std::string& massUnit) {
            return unit == SegmentUnit::Percent ? name + " %" : name + " (" + UnitWord(unit, massUnit) + ")";
        },
        "Phase Angle"};
    const SegmentColumns columns = SegmentValueColumns(headers);
    // The header's optional columns follow the right leg's records alone; a
    // test without a right leg gets rows without a header.
    if (const CKyrSegmentVavovuTest* rightLeg = test.RightLegSegment.get()) {
        // An empty cell above the segment names, so the headers line up with the value cells
        // below.
        text.Empty();
        for (const auto& column : columns)
            if (column.IsIn(*rightLeg)) column.Header(text);
        text.EndLine();
    }
    // Each present segment gives one line: its name, then the cells of the columns whose records
    // it has.
    for (const ExportSegment& segment : kExportSegments) {
        const CKyrSegmentVavovuTest* s = (test.*segment.Link).get();
        if (!s) continue;
        text.Label(LoadStr(segment.NameId));
        for (const auto& column : columns)
            if (column.IsIn(*s)) column.Cell(text, *s);
        text.EndLine();
    }
    return text;
}
