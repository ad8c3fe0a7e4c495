#pragma once
// The printer a report prints on: the one chosen in the printer set-up when
// the report was made (a printer, or a PDF file when the set-up prints to a
// file). A copy, so the report keeps it while the set-up changes.
#include <QString>

class QPrinter;
class ReportDocument;

struct ReportPrinterChoice {
    QString PrinterName;
    QString OutputFile;  // set when the set-up prints into a PDF file

    static ReportPrinterChoice Of(const QPrinter& printer);
};

// Prints the report on the chosen printer; throws std::runtime_error with the
// message to show when it cannot.
void PrintReport(const ReportDocument& doc, const ReportPrinterChoice& choice);
