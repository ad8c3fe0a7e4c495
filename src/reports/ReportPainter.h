#pragma once
// Draws a report's pages with QPainter: onto a picture for the preview, into
// a PDF file, or onto the printer. Every output draws the same laid-out pages
// at its own resolution, so a page prints as the preview shows it.
#include "reports/ReportDocument.h"

#include <QString>

#include <string>

class QPainter;
class QPrinter;

// Draws one page; `scale` is device pixels per report pixel. The painter's
// device must have that resolution (scale x 96 dpi), so fonts keep their size.
void DrawReportPage(QPainter& painter, const ReportPage& page, double scale);

// The widest the text is drawn in the font on any output (the preview's
// zooms and the printed page), in report pixels.
double ReportTextWidth(const ReportFont& font, const std::string& text);

// A page as a white picture at `zoomPercent` (100 = 96 pixels per inch).
QImage RenderReportPage(const ReportDocument& doc, const ReportPage& page, int zoomPercent);

// Writes every page as one A4 page of a PDF file. Failures come back as the
// message to show; an existing file is replaced only when writing works.
bool SaveReportPdf(const ReportDocument& doc, const std::string& path, std::string& error);

// Prints every page on `printer`, which prints on the whole sheet: report
// positions are taken from the paper's corner. Throws std::runtime_error with
// the message to show when the printer cannot be used, naming `chosenName`
// (the printer the user chose) where given.
void PrintReportDocument(const ReportDocument& doc, QPrinter& printer, const QString& chosenName = QString());
