#pragma once
// A layout as a table of columns: each column writes its header cell and the
// cell of one row. A column may be left out of a row, where a layout writes
// nothing at all for a record that a row lacks.
#include "export/ExportText.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <future>
#include <thread>
#include <vector>

template <class Row>
struct ExportColumn {
    std::function<void(ExportText&)> Header;
    std::function<void(ExportText&, const Row&)> Cell;
    // Null: the column is in every row.
    std::function<bool(const Row&)> InRow;

    bool IsIn(const Row& row) const { return !InRow || InRow(row); }
};

template <class Row>
using ExportColumns = std::vector<ExportColumn<Row>>;

template <class Row, class Iterator>
void WriteExportRows(ExportText& text, const ExportColumns<Row>& columns, Iterator first, Iterator last) {
    for (; first != last; ++first) {
        for (const auto& column : columns)
            if (column.IsIn(*first)) column.Cell(text, *first);
        text.EndLine();
    }
}

// One part per core for a large export; a part of fewer rows costs more in
// starting its thread than it saves.
inline std::size_t ExportParts(std::size_t rows) {
    constexpr std::size_t kMinRowsPerPart = 1000;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(rows / kMinRowsPerPart, 1, cores);
}

// The header line, then one line per row. The rows are cut into `parts` runs
// written at the same time, each into a part of the text, then appended in
// order: the bytes are those of the rows written one after another.
template <class Row, class Rows>
void WriteExportTableInParts(ExportText& text, const ExportColumns<Row>& columns, const Rows& rows,
                             std::size_t parts) {
    for (const auto& column : columns) column.Header(text);
    text.EndLine();
    const std::size_t n = rows.size();
    // Where the header left no bytes, whether a row's line end counts hangs on
    // the rows before it: such a table is written in one go.
    if (text.Bytes().empty()) parts = 1;
    parts = std::max<std::size_t>(parts, 1);
    auto runStart = [&](std::size_t part) { return rows.begin() + std::ptrdiff_t(n * part / parts); };
    std::vector<ExportText> texts;
    texts.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) {
        texts.push_back(text.Part());
        texts.back().Reserve(text.Capacity() / parts);
    }
    // Declared after the texts, so that a failure waits for every thread
    // before the texts go.
    std::vector<std::future<void>> written;
    for (std::size_t part = 1; part < parts; ++part) {
        auto writePart = [&, part] {
            WriteExportRows(texts[part - 1], columns, runStart(part), runStart(part + 1));
        };
        try {
            written.push_back(std::async(std::launch::async, writePart));
        } catch (const std::system_error&) {
            // No thread to be had: this part is written here when its turn comes.
            written.push_back(std::async(std::launch::deferred, writePart));
        }
    }
    WriteExportRows(text, columns, rows.begin(), runStart(1));
    for (std::size_t part = 1; part < parts; ++part) {
        written[part - 1].get();
        text.Append(std::move(texts[part - 1]));
    }
}

template <class Row, class Rows>
void WriteExportTable(ExportText& text, const ExportColumns<Row>& columns, const Rows& rows) {
    WriteExportTableInParts(text, columns, rows, ExportParts(rows.size()));
}
