#pragma once
// The pieces that the single-test, history, comparison and group reports are
// built from: labels, header strips, the page header with the logo, the
// company block, charts copied as pictures, and numbers as the reports write
// them.
#include "reports/CompanyHeader.h"
#include "reports/ReportDocument.h"

#include <QSize>

#include <string>
#include <vector>

class QChartView;

ReportBand MakeBand(const std::string& name, BandKind kind, double height);
// A label at (left, top) of its band; 8 pt unless told.
ReportItem Label(const std::string& name, double left, double top, const std::string& text, double pt = 8,
                 bool bold = false);
// A caption and its value label on one line of a header.
struct HeaderPair {
    std::string CaptionName, Caption, ValueName, Value;
    double Top = 0;
};
// A column of header lines: captions at `left`, values at `valueLeft`, or a
// blank's width after the widest caption where that is further right, so
// that no caption runs into its value in any font. A value that would reach
// `right` (the next column's start; 0 for none) is shortened there with "…".
void AddPairColumn(ReportBand& band, double left, double valueLeft, double right, const std::vector<HeaderPair>& pairs);
// A column of one line.
void AddPair(ReportBand& band, const std::string& captionName, double left, const std::string& caption,
             const std::string& valueName, double valueLeft, double top, const std::string& value, double right = 0);
// The print line, right-aligned to end at `right`, 6 pt.
ReportItem PrintedLabel(double right);
// A caption of a header strip: bold and underlined.
ReportItem StripCaption(const std::string& name, double left, double top, const std::string& text,
                        const QColor& strip);
// A header strip, 718 x 25, at `top` of its band.
ReportItem Strip(const std::string& name, double top, const QColor& colour);
ReportItem VerticalLine(const std::string& name, double left, double top, double height);
// A frame around a band: four thin lines.
void AddFrame(ReportBand& band);

// The page header: the logo at 0,0 and the bold title at left 360.
ReportBand PageHeaderBand(const std::string& title, const QImage& logo);
// The company texts one under another from `top`; `withContact` adds the
// phone and e-mail lines.
void AddCompanyBlock(ReportBand& band, double left, double top, const CompanyTexts& company, bool withContact);

// The title band of the row reports: framed, a header strip with its
// caption and the print line, a line at 464 and the company block right of
// it under its caption.
ReportBand RowTitleBand(const std::string& name, double height, const std::string& caption, double printedRight,
                        const std::string& companyCaption, const QColor& strip, const CompanyTexts& company);
// The chart a view draws, rendered as it stands into an image for a slot of
// `size` report pixels; the view is resized for it.
QImage ChartImage(QChartView& view, QSizeF size);
// The columns a printed series is drawn in: one per report pixel of the
// slot, a quarter of a millimetre, narrower than the printed line.
int ChartColumns(QSizeF size);
ReportItem ChartItem(const std::string& name, const QRectF& rect, const QImage& image);

// One decimal with a point, whatever the value: the reports that print a
// missing value print the mark as it is stored.
std::string FixedOne(double value);
// Two decimals with a point: the waist-hip ratio.
std::string FixedTwo(double value);
// The mass in the unit of the unit flag (pounds converted with KgToLb).
double MassIn(double kg, bool metric);
// "175 cm", or 5' 9" under the imperial flag; whole centimetres.
std::string HeightText(double cm, bool metric);
// The missing value of the optional columns and labels.
inline const std::string kReportNoValue = "- - -";
