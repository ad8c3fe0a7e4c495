#include "reports/ReportPrinterChoice.h"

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
    if (!choice.PrinterName.isEmpty()) printer.setPrinterName(choice.PrinterName);
    PrintReportDocument(doc, printer);
}
