#pragma once
// The frame every export runs once its text is built: the file types of the
// save dialog, the chosen name's extension, the atomic save and the report to
// the user.
#include "export/ExportText.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct ExportFileType {
    int FilterId;           // the dialog's filter text, "…|*.XLS"
    const char* Style;      // "Normal" or "SPSS"
    const char* Extension;  // appended to a name without any "."
};

// "Excel Dateien, üblicher Stiel", "Excel Dateien, SPSS Stiel", "Txt Dateien, üblicher Stiel".
extern const std::array<ExportFileType, 3> kAnalysisExportFileTypes;
// The browser export offers the SPSS kind of table only.
extern const ExportFileType kBrowserExportFileType;

// The save dialog's filter: the types' filter texts joined by "|".
std::string ExportFilter(const std::vector<ExportFileType>& types);
// The chosen path, with the type's extension appended when the path holds no
// "." anywhere (folders included).
std::string WithExportExtension(const std::string& path, const ExportFileType& type);
// Exactly "SPSS" selects the SPSS layouts; every other style the Normal ones.
bool IsSpssStyle(const std::string& style);

// True when nothing is at `fileName` yet or the user agrees to replace it
// (9900). Asked once the extension is added, about the name that is written.
// A folder or a write-protected file of that name is named as such and false
// returned without a question.
bool MayReplaceFile(const std::string& fileName);
// The file name a save dialog proposes for a test, person or group `name`:
// without the slashes, which would make it a folder.
std::string ProposedFileName(const std::string& name);

// Asks for the export file; behind an interface so that tests answer it.
class ExportFilePrompt {
public:
    struct Choice {
        std::string Path;
        int TypeIndex = 0;  // the chosen filter, counted from 0
    };
    virtual ~ExportFilePrompt() = default;
    // `proposedName` is the file name the dialog starts with ("" for none).
    virtual std::optional<Choice> AskExportFile(const std::string& title, const std::string& filter,
                                                const std::string& proposedName) = 0;
};

struct ExportTarget {
    std::string FileName;
    std::string Style;  // of the chosen file type
};
// Asks for the file among the types under "Expotiere Daten in die Datei",
// proposing `name`; nothing when the dialog was cancelled or the user would
// not replace an existing file. No file is touched.
std::optional<ExportTarget> AskExportTarget(ExportFilePrompt& prompt, const std::vector<ExportFileType>& types,
                                            const std::string& name = "");

// Puts the text's bytes in place of the file's content, or leaves an existing
// file as it was. False with the message to show.
bool SaveExportFile(const std::string& fileName, const ExportText& text, std::string& error);
// Saves and tells the user: "Daten erfolgreich exportiert!", or the reason
// under the caption "Fehler beim Exportieren!". True when the file was written.
bool WriteExportFile(const std::string& fileName, const ExportText& text);
