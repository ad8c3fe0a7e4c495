/*
 * Implements the shared export and print frame of the analysis controllers. Export asks for a file
 * through RunSaveDialog and records the choice in ExportFileName and ExportStyle. ExportWith then
 * checks that the records are still current, calls the derived view's builder with the chosen
 * layout and the current format, and writes the file. PrintReport builds a report through a
 * callback, prints or previews it, and returns the view to the page it was on.
 */
#include "analysis/CBaseWithFormCtrl.h"

#include "analysis/ExportFileChoice.h"
#include "analysis/PageTabs.h"
#include "export/ExportFile.h"
#include "model/CKyrVavovuTest.h"
#include "model/DBTools.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QLocale>

#include <exception>
#include <optional>

using platform::LoadStr;

namespace {

// Sets the hourglass for its lifetime and restores the previous cursor when it leaves scope, also
// on an exception.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

bool CBaseWithFormCtrl::Export() {
    std::string name = ProposedFileName(FileNameProposal());
    int filterIndex = 1;
    if (!RunSaveDialog(LoadStr(7091), ExportFilter(), name, filterIndex)) return false;
    name = ExportFileNameWithExtension(name, filterIndex);
    // The extension may lead to a file the dialog never saw: ask here, for
    // every name alike.
    if (!MayReplaceFile(name)) return false;
    // The members change only after the name is confirmed, so a cancelled dialog or a refused
    // replacement leaves the previous choice.
    ExportStyle = ExportStyleOfFilter(filterIndex);
    ExportFileName = name;
    return true;
}

// Numbers and dates both follow the regional settings read at start, so that
// a spreadsheet reading the file under them takes 10.01.2024 (or 1/10/2024)
// as the day it is.
ExportFormat CBaseWithFormCtrl::RegionalFormat(const QLocale& locale, bool metric) {
    // Only a comma is taken as the decimal separator; any other decimal point is written as '.'.
    return RegionalExportFormat(locale.decimalPoint() == QStringLiteral(",") ? ',' : '.',
                                locale.dateFormat(QLocale::ShortFormat).toStdString(),
                                locale.timeFormat(QLocale::LongFormat).toStdString(), metric);
}

ExportFormat CBaseWithFormCtrl::CurrentExportFormat() {
    // The regional part is computed once, on the first call; the metric flag is reread from
    // DBTools on every call.
    static const ExportFormat regional = RegionalFormat(QLocale::system(), true);
    ExportFormat format = regional;
    format.Metric = DBTools::SIPreferredFlag;
    return format;
}

// Nothing is written of what left the register while the file was chosen.
bool CBaseWithFormCtrl::ExportWith(const std::function<ExportText(bool spss, ExportFormat format)>& build) {
    {
        const Busy busy(*this);
        if (!CBaseWithFormCtrl::Export()) return false;
    }
    // Returns false here as well when the shown records went out of date during the dialog.
    if (IsOutdated()) return false;
    std::optional<ExportText> text;
    try {
        const WaitCursor wait;
        if (QWidget* form = GetForm()) form->repaint();
        text.emplace(build(IsSpssStyle(ExportStyle), CurrentExportFormat()));
    } catch (const std::exception& e) {
        platform::MessageBox(e.what(), LoadStr(6537), platform::MbButtons::Ok, platform::MbIcon::Error);
        // A failed build is shown and counts as handled: the result is true, and no file is
        // written.
        return true;
    }
    WriteExportFile(ExportFileName, *text);
    return true;
}

// The filter text pairs a caption with its pattern, "|" between all; the Qt
// dialog takes the captions, which name their patterns in brackets.
bool CBaseWithFormCtrl::RunSaveDialog(const std::string& title, const std::string& filter, std::string& fileName,
                                      int& filterIndex) {
    // Example: "Text (*.txt)|*.txt|CSV (*.csv)|*.csv" gives the two captions at even positions,
    // and choosing the second yields filterIndex 2.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList captions;
    for (int i = 0; i < parts.size(); i += 2) captions << parts[i];
    QFileDialog dialog(nullptr, QString::fromStdString(title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Overwrite confirmation is left to MayReplaceFile in Export, which runs after the extension
    // is added.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(captions);
    if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().first().toStdString();
    filterIndex = int(captions.indexOf(dialog.selectedNameFilter())) + 1;
    // A filter missing from the captions gives indexOf -1, hence 0, which is raised to 1.
    if (filterIndex < 1) filterIndex = 1;
    return true;
}

void CBaseWithFormCtrl::PrintReport(bool preview, PageTabs* pages,
                                    const std::function<std::unique_ptr<AnalysisReport>()>& make,
                                    const std::function<void()>& rebuildPage) {
    const Busy busy(*this);
    const int page = pages ? pages->currentIndex() : -1;
    try {
        std::unique_ptr<AnalysisReport> report;
        {
            const WaitCursor wait;
            // The wait cursor ends once the report is made, before its chooser, preview or print
            // runs.
            report = make();
        }
        if (report) {
            report->ProposeFileName(ProposedFileName(FileNameProposal()));
            report->Shows(Shown());
        }
        // What left the register while the chooser was open is not printed.
        if (report && report->Accepted() && !IsOutdated()) preview ? report->Preview() : report->Print();
        if (pages) {
            // Signals are blocked so that restoring the page does not fire its change handler;
            // rebuildPage then rebuilds the page explicitly.
            const QSignalBlocker quiet(pages);
            pages->setCurrentIndex(page);
        }
        if (rebuildPage) rebuildPage();
    } catch (const std::exception& e) {
        platform::MessageBox(e.what(), LoadStr(6534), platform::MbButtons::Ok, platform::MbIcon::Error);
    }
}

std::vector<CKyrCompleteVavovuTest*> CBaseWithFormCtrl::StoredTests(const std::vector<CKyrCompleteVavovuTest*>& tests,
                                                                   const Register& stored) {
    std::vector<CKyrCompleteVavovuTest*> left;
    for (CKyrCompleteVavovuTest* test : tests)
        if (stored.HasTest(*test)) left.push_back(test);
    return left;
}

void CBaseWithFormCtrl::KeepPage(const PageTabs* from, PageTabs* to) {
    if (!from || !to) return;
    const int page = from->currentIndex();
    // Nothing changes when the page is out of range, hidden in the new tabs, or already current.
    if (page >= 0 && page < to->count() && to->isTabVisible(page) && page != to->currentIndex())
        to->setCurrentIndex(page);
}
