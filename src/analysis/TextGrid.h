#pragma once
// The cells of a read-only grid of the analysis views, row 0 the header.
#include <string>
#include <vector>

using TextGrid = std::vector<std::vector<std::string>>;

// The grid as a spreadsheet pastes it: cells separated by TAB, every row
// (the last one too) ended by CR LF.
std::string TabSeparatedText(const TextGrid& grid);
// The number a cell shows, unit words ("kg", "lbs", "Ohm", "%") and blanks
// around it left out, with "." or "," as the decimal separator whatever the
// process locale; false when the cell holds no number.
bool CellNumber(const std::string& cell, double& value);
