#pragma once
// A printed report as plain data: a page, bands of printable items and items
// placed directly on the sheet. Everything is copied in when the report is
// built, so a preview can outlive the analysis, its tests and its view.
// Positions and sizes are pixels of the page drawn at 96 pixels per inch,
// measured from the paper's top-left corner (A4 portrait is 794 x 1123).
#include <QColor>
#include <QImage>
#include <QPicture>
#include <QPointF>
#include <QRectF>

#include <string>
#include <vector>

constexpr double kReportDpi = 96.0;

// Millimetres to report pixels.
double MmToReportPx(double mm);

enum class ItemKind { Label, Rectangle, Ellipse, Image, Picture, Chart };
enum class ItemAlign { Left, Center, Right };

struct ReportFont {
    std::string Family = "Arial";
    double PointSize = 10;
    bool Bold = false;
    bool Underline = false;
};

// A small chart with fixed axis ranges and no axes of its own: line series
// drawn point to point in the order given, and circles between two corners.
struct ChartSeries {
    enum class Style { Line, Circle };
    Style Kind = Style::Line;
    std::string Name;
    std::vector<QPointF> Points;  // a circle: its two corners
    double PenWidth = 2;
};

struct ReportChart {
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    std::vector<ChartSeries> Series;
};

struct ReportItem {
    std::string Name;
    ItemKind Kind = ItemKind::Label;
    QRectF Rect;  // in the band, or on the sheet for sheet items
    bool Enabled = true;  // a disabled item is not printed
    // Labels: the text is drawn from the top of Rect; it grows beyond Rect's
    // width rather than being cut (labels size themselves to their text).
    std::string Text;
    ReportFont Font;
    ItemAlign Align = ItemAlign::Left;
    QColor TextColor = Qt::black;
    QColor Background = Qt::transparent;  // behind a label's text
    // Shapes: outline and filling.
    QColor Pen = Qt::black;
    double PenWidth = 1;
    QColor Brush = Qt::transparent;
    QImage Image;      // drawn into Rect
    QPicture Picture;  // drawn scaled into Rect (copied charts)
    ReportChart Chart;
};

enum class BandKind { PageHeader, Title, ColumnHeader, Detail, Child, Summary, PageFooter };

struct ReportBand {
    std::string Name;
    BandKind Kind = BandKind::Detail;
    double Height = 0;
    bool Enabled = true;
    std::vector<ReportItem> Items;
};

// One laid-out page: every printed item with its place on the sheet.
struct ReportPage {
    std::vector<ReportItem> Items;
};

class ReportDocument {
public:
    std::string Title;
    std::string FileName;  // proposed when the preview saves a PDF; no extension
    QSizeF PageSize{794, 1123};
    double MarginMm = 10;  // on all four sides
    // Page header and page footer bands go on every page, the column header
    // above the first detail band of every page; the other bands follow one
    // another in their order, onto a new page when one does not fit any more.
    std::vector<ReportBand> Bands;
    std::vector<ReportItem> SheetItems;  // on the first page, outside any band

    std::vector<ReportPage> Pages() const;

    // The item of that name among the sheet items and the bands, or null.
    ReportItem* Find(const std::string& name);
    const ReportItem* Find(const std::string& name) const;
    ReportBand* FindBand(const std::string& name);
};
