#pragma once
// The save dialog of the exports: the filters of the file types offered and
// no overwrite question of its own (the export asks about the name it writes,
// extension included).
#include "export/ExportFile.h"

class QtExportFilePrompt : public ExportFilePrompt {
public:
    std::optional<Choice> AskExportFile(const std::string& title, const std::string& filter,
                                        const std::string& proposedName) override;
};
