#include "export/ExportTable.h"

#include "export/ExportFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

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
    columns.push_back(
        {[](ExportText& t) { t.Label("Wert"); }, [](ExportText& t, int i) { t.Number(i * 0.37); }, Full});
    return columns;
}

// One column whose header leaves no bytes in a separated file.
ExportColumns<int> EmptyHeaderColumn() {
    return {{[](ExportText& t) { t.Label(""); }, [](ExportText& t, int i) { t.Integer(i); }, Full}};
}

ExportText TableText(ExportText::CellEnd cellEnd, const ExportColumns<int>& columns, std::size_t parts,
                     int rowCount = kRows) {
    std::vector<int> rows(static_cast<std::size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) rows[std::size_t(i)] = i;
    ExportText text({',', true}, cellEnd);
    WriteExportTableInParts(text, columns, rows, parts);
    return text;
}

std::string Table(ExportText::CellEnd cellEnd, const ExportColumns<int>& columns, std::size_t parts) {
    return TableText(cellEnd, columns, parts).Bytes();
}

constexpr ExportText::CellEnd kCellEnds[] = {ExportText::CellEnd::Separated, ExportText::CellEnd::Terminated};

}  // namespace

// A large export is written in parts at the same time; the file must be the
// one written row after row, wherever the parts begin and end (one row each at
// the most).
TEST(ExportTable, RowsWrittenInPartsGiveTheSameBytesAsInOneGo) {
    for (const auto cellEnd : kCellEnds) {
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

// The parts are kept as pieces: cells written after them, a copy and the
// saved file hold the same bytes as a table written in one go.
TEST(ExportTable, TextInPiecesIsWrittenOnAndSavedWhole) {
    TempDir dir;
    for (const auto cellEnd : kCellEnds) {
        auto withEnd = [](ExportText text) {
            text.Label("Ende");
            text.EndLine();
            return text;
        };
        const std::string inOneGo = withEnd(TableText(cellEnd, Columns(), 1)).Bytes();
        const ExportText inParts = withEnd(TableText(cellEnd, Columns(), 7));
        EXPECT_GT(inParts.Pieces().size(), 1u);
        std::string error;
        ASSERT_TRUE(SaveExportFile((dir / "daten.xls").string(), inParts, error)) << error;
        EXPECT_EQ(TempDir::Read(dir / "daten.xls"), inOneGo);
        const ExportText copy = inParts;
        EXPECT_EQ(copy.Bytes(), inOneGo);
        EXPECT_EQ(inParts.Bytes(), inOneGo);
        EXPECT_EQ(inParts.Pieces().size(), 1u);
    }
}

// A write that fails in a later piece is reported and leaves the old file whole.
TEST(ExportTable, FailingWriteOfALaterPieceKeepsTheOldFile) {
    TempDir dir;
    const auto file = dir / "daten.xls";
    TempDir::Write(file, "alt");
    const ExportColumns<int> number {
        {[](ExportText& t) { t.Label("#"); }, [](ExportText& t, int i) { t.Integer(i); }, nullptr}};
    const ExportText text = TableText(ExportText::CellEnd::Terminated, number, 4, 20000);
    ASSERT_GT(text.Pieces().size(), 2u);
    ASSERT_LT(text.Pieces()[0].size(), std::size_t(65536));
    std::string error;
    bool saved = true;
    {
        FileSizeLimit limit(65536);
        saved = SaveExportFile(file.string(), text, error);
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("nicht exportiert"), std::string::npos) << error;
    EXPECT_TRUE(TempDir::Read(file) == "alt");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
