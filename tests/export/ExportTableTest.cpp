#include "export/ExportTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 306;

// Rows without any cell, and rows with one empty cell only, in runs and at the
// end, so that line ends are pending across the borders of the parts.
bool Blank(int i) { return i % 37 < 3 || i >= kRows - 2; }
bool OnlyEmpty(int i) { return i % 29 == 0 || i == kRows - 3; }
bool Full(int i) { return !Blank(i) && !OnlyEmpty(i); }

ExportColumns<int> Columns() {
    ExportColumns<int> columns;
    columns.push_back({[](ExportText& t) { t.Label("#"); }, [](ExportText& t, int i) { t.Integer(i); }, Full});
    columns.push_back({[](ExportText& t) { t.Label("Name"); },
                       [](ExportText& t, int i) { t.Text({"Zoë ", std::to_string(i)}); }, Full});
    columns.push_back({[](ExportText& t) { t.Empty(); }, [](ExportText& t, int) { t.Empty(); },
                       [](int i) { return !Blank(i); }});
    columns.push_back({[](ExportText& t) { t.Label("Wert"); }, [](ExportText& t, int i) { t.Number(i * 0.37); }, Full});
    return columns;
}

// One column whose header leaves no bytes in a separated file.
ExportColumns<int> EmptyHeaderColumn() {
    return {{[](ExportText& t) { t.Label(""); }, [](ExportText& t, int i) { t.Integer(i); }, Full}};
}

std::string Table(ExportText::CellEnd cellEnd, const ExportColumns<int>& columns, std::size_t parts) {
    std::vector<int> rows(kRows);
    for (int i = 0; i < kRows; ++i) rows[std::size_t(i)] = i;
    ExportText text({',', true}, cellEnd);
    WriteExportTableInParts(text, columns, rows, parts);
    return text.Bytes();
}

}  // namespace

// A large export is written in parts at the same time; the file must be the
// one written row after row, wherever the parts begin and end (one row each at
// the most).
TEST(ExportTable, RowsWrittenInPartsGiveTheSameBytesAsInOneGo) {
    for (const auto cellEnd : {ExportText::CellEnd::Separated, ExportText::CellEnd::Terminated}) {
        for (const ExportColumns<int>& columns : {Columns(), EmptyHeaderColumn()}) {
            const std::string inOneGo = Table(cellEnd, columns, 1);
            ASSERT_GT(inOneGo.size(), std::size_t(kRows));
            for (const std::size_t parts : {0, 2, 3, 7, 8, 64, kRows - 1, kRows, kRows + 5})
                EXPECT_EQ(Table(cellEnd, columns, parts), inOneGo) << int(cellEnd) << " in " << parts << " parts";
        }
    }
}

TEST(ExportTable, ALargeTableIsCutIntoOnePartPerCoreAndASmallOneIsNot) {
    EXPECT_EQ(ExportParts(0), 1u);
    EXPECT_EQ(ExportParts(999), 1u);
    EXPECT_EQ(ExportParts(1000000), std::max(1u, std::thread::hardware_concurrency()));
}
