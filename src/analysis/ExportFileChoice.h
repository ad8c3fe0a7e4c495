#pragma once
// What the export file dialog's answer means: the layout by the chosen filter
// and the file name with the filter's extension when the name has none.
#include <string>

// The dialog's three filters, joined as the dialog takes them.
std::string ExportFilter();
// "Normal" for filters 1 and 3, "SPSS" for 2 (1-based, as the dialog counts).
std::string ExportStyleOfFilter(int filterIndex);
// Appends ".xls" (filters 1, 2) or ".txt" (3) when the file's own name has no
// suffix; a dot in a folder name does not count.
std::string ExportFileNameWithExtension(const std::string& fileName, int filterIndex);
