#include "reports/ReportPrinterChoice.h"

#include "platform/StringTable.h"
#include "reports/ReportPainter.h"

#include <QPrinter>

#include <stdexcept>

ReportPrinterChoice ReportPrinterChoice::Of(const QPrinter& printer) {
    return {printer.printerName(), printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : ""};
}

void PrintReport(const ReportDocument& doc, const ReportPrinterChoice& choice) {
    if (!choice.OutputFile.isEmpty()) {
        // Printing into a file: our own PDF, which replaces the file only
        // when it was written whole.
        std::string error;
        if (!SaveReportPdf(doc, choice.OutputFile.toStdString(), error)) throw std::runtime_error(error);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!choice.PrinterName.isEmpty()) {
        // A printer the system no longer knows is not taken: Qt keeps the
        // printer it had (the default one, or none), so the user is told
        // that the chosen one is gone rather than printing elsewhere.
        printer.setPrinterName(choice.PrinterName);
        if (printer.printerName() != choice.PrinterName)
            throw std::runtime_error(platform::FormatStr(platform::LoadStr(9971), {choice.PrinterName.toStdString()}));
    }
    PrintReportDocument(doc, printer, choice.PrinterName);
}
