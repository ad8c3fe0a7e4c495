#pragma once
// The save dialog of the exports: no overwrite question (an export replaces
// the file it names), the filters of the file types offered.
#include "export/ExportFile.h"

class QtExportFilePrompt : public ExportFilePrompt {
public:
    std::optional<Choice> AskExportFile(const std::string& title, const std::string& filter) override;
};
