/*
 * Asks for an export file with Qt's save dialog. Returns the chosen path and the index of the
 * chosen file type, or nothing when the dialog is cancelled.
 */
#include "browser/QtExportFilePrompt.h"

#include <QFileDialog>
#include <QStringList>

// The filter holds "description|pattern" pairs joined by "|"; Qt's dialog
// takes the descriptions, whose brackets name the patterns.
std::optional<ExportFilePrompt::Choice> QtExportFilePrompt::AskExportFile(const std::string& title,
                                                                          const std::string& filter,
                                                                          const std::string& proposedName) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList descriptions;
    // Even entries are descriptions and odd entries are patterns, which are dropped. "CSV
    // (*.csv)|*.csv|Text (*.txt)|*.txt" offers two filters, indexes 0 and 1.
    for (qsizetype i = 0; i < parts.size(); i += 2) descriptions.append(parts[i]);
    QString selected = descriptions.value(0);
    const QString path = QFileDialog::getSaveFileName(nullptr, QString::fromStdString(title),
                                                      QString::fromStdString(proposedName),
                                                      descriptions.join(";;"), &selected,
                                                      QFileDialog::DontConfirmOverwrite);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return std::nullopt;
    // The index follows the order of the filter's pairs. A selected filter that is not found (-1)
    // becomes 0.
    return Choice {path.toStdString(), std::max(0, int(descriptions.indexOf(selected)))};
}
