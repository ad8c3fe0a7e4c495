/*
 * Handles the steps of saving an export. It builds the file dialog filter, asks the user for a
 * target, adds an extension, checks whether an existing file may be replaced, and writes the text,
 * showing a message box for each outcome.
 */
#include "export/ExportFile.h"

#include "platform/MessageBox.h"
#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <filesystem>

// The dialog's type index selects an entry in this order, so the order must match the filter
// strings built from FilterId.
const std::array<ExportFileType, 3> kAnalysisExportFileTypes = {{
    {7092, "Normal", ".xls"},
    {7093, "SPSS", ".xls"},
    {7094, "Normal", ".txt"},
}};

const ExportFileType kBrowserExportFileType = {7093, "SPSS", ".xls"};

std::string ExportFilter(const std::vector<ExportFileType>& types) {
    std::string filter;
    for (const ExportFileType& type : types) {
        // The filter texts are joined with "|" and get no separator before the first one.
        if (!filter.empty()) filter += '|';
        filter += platform::LoadStr(type.FilterId);
    }
    return filter;
}

std::string WithExportExtension(const std::string& path, const ExportFileType& type) {
    // Any "." anywhere in the path leaves it unchanged; "results" becomes "results.xls" for an
    // .xls type.
    return path.find('.') == std::string::npos ? path + type.Extension : path;
}

bool IsSpssStyle(const std::string& style) { return style == "SPSS"; }

bool MayReplaceFile(const std::string& fileName) {
    std::error_code ec;
    // If the existence check itself fails, it reports false and the file counts as absent, so no
    // question is asked.
    if (!std::filesystem::exists(fileName, ec)) return true;
    // A folder, or a file protected against writing, is not ours to replace:
    // it is named for what it is and nothing is asked.
    if (const std::string refusal = platform::ReplaceRefusal(fileName); !refusal.empty()) {
        platform::MessageBox(refusal, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
        return false;
    }
    // Replacing happens only when the user answers Yes.
    return platform::MessageBox(platform::FormatStr(platform::LoadStr(9900), {fileName}), "Nimbara",
                                platform::MbButtons::YesNo, platform::MbIcon::Question) == platform::MbResult::Yes;
}

std::string ProposedFileName(const std::string& name) {
    std::string proposed = name;
    // Each "/" becomes "-", so "A/B" is proposed as "A-B".
    std::replace(proposed.begin(), proposed.end(), '/', '-');
    return proposed;
}

std::optional<ExportTarget> AskExportTarget(ExportFilePrompt& prompt, const std::vector<ExportFileType>& types,
                                            const std::string& name) {
    const auto choice = prompt.AskExportFile(platform::LoadStr(7091), ExportFilter(types), ProposedFileName(name));
    // A cancelled dialog or an empty type list gives no target.
    if (!choice || types.empty()) return std::nullopt;
    // An out-of-range type index is clamped to the nearest valid entry instead of being rejected.
    const ExportFileType& type = types[std::size_t(std::clamp(choice->TypeIndex, 0, int(types.size()) - 1))];
    const std::string fileName = WithExportExtension(choice->Path, type);
    if (!MayReplaceFile(fileName)) return std::nullopt;
    return ExportTarget {fileName, type.Style};
}

bool SaveExportFile(const std::string& fileName, const ExportText& text, std::string& error) {
    std::string reason;
    // An empty file name is reported with reason 9951 without trying to write.
    if (fileName.empty()) reason = platform::LoadStr(9951);
    else if (platform::WriteFileAtomically(fileName, text.Pieces(), reason)) return true;
    // Both failure paths wrap their reason in message 9950.
    error = platform::FormatStr(platform::LoadStr(9950), {reason});
    return false;
}

bool WriteExportFile(const std::string& fileName, const ExportText& text) {
    std::string error;
    if (!SaveExportFile(fileName, text, error)) {
        platform::MessageBox(error, platform::LoadStr(6537));
        return false;
    }
    // The success message is shown only after the write succeeded.
    platform::MessageBox(platform::LoadStr(7176));
    return true;
}
