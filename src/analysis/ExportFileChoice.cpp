/*
 * Reads the export dialog's answer: filter 2 selects the SPSS layout, and a name without an
 * extension gets ".txt" for filter 3 and ".xls" otherwise.
 */
#include "analysis/ExportFileChoice.h"

#include "platform/StringTable.h"

#include <filesystem>

using platform::LoadStr;

std::string ExportFilter() { return LoadStr(7092) + "|" + LoadStr(7093) + "|" + LoadStr(7094); }

std::string ExportStyleOfFilter(int filterIndex) { return filterIndex == 2 ? "SPSS" : "Normal"; }

std::string ExportFileNameWithExtension(const std::string& fileName, int filterIndex) {
    if (std::filesystem::path(fileName).has_extension()) return fileName;
    return fileName + (filterIndex == 3 ? ".txt" : ".xls");
}
