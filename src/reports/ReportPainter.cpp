/*
 * Draws laid-out report pages with QPainter onto three outputs: preview images, a PDF built in
 * memory, and a printer. Item rectangles are given in report pixels and are multiplied by a scale
 * of device pixels per report pixel, for example 1200 / 96 = 12.5 for the PDF. DrawItem sends each
 * item kind to its own drawing routine, and DrawPages calls the output's page break between pages.
 * The pages are laid out anew by doc.Pages() for each PDF or printout.
 */
#include "reports/ReportPainter.h"

#include "platform/SafeFile.h"
#include "platform/StringTable.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace {

// Scales all four values with no rounding, so positions stay fractional at every zoom.
QRectF Scaled(const QRectF& r, double scale) {
    return {r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale};
}

QFont FontOf(const ReportFont& font) {
    QFont f(QString::fromStdString(font.Family));
    f.setPointSizeF(font.PointSize);
    f.setBold(font.Bold);
    f.setUnderline(font.Underline);
    return f;
}

// The text from the label's top; each line placed by the alignment within
// the label's width.
void DrawLabel(QPainter& p, const ReportItem& item, double scale) {
    const QFont font = FontOf(item.Font);
    // Measured against the painter's device, so the font's point size becomes the right number of
    // device pixels at that resolution.
    const QFontMetricsF metrics(font, p.device());
    const QRectF box = Scaled(item.Rect, scale);
    if (item.Background.alpha() > 0) p.fillRect(box, item.Background);
    p.setFont(font);
    p.setPen(item.TextColor);
    const QStringList lines = QString::fromStdString(item.Text).split('\n');
    double baseline = box.top() + metrics.ascent();
    for (QString line : lines) {
        // Measured on the device drawn on, so that print and screen both fit.
        if (item.Elide) line = metrics.elidedText(line, Qt::ElideRight, box.width());
        const double width = metrics.horizontalAdvance(line);
        double x = box.left();
        if (item.Align == ItemAlign::Right) x = box.right() - width;
        if (item.Align == ItemAlign::Center) x = box.left() + (box.width() - width) / 2;
        p.drawText(QPointF(x, baseline), line);
        baseline += metrics.lineSpacing();
    }
}

void SetShapePens(QPainter& p, const ReportItem& item, double scale) {
    // A pen width of 0 or less draws no outline, and a fully transparent brush draws no fill.
    if (item.PenWidth > 0)
        p.setPen(QPen(item.Pen, item.PenWidth * scale));
    else
        p.setPen(Qt::NoPen);
    p.setBrush(item.Brush.alpha() > 0 ? QBrush(item.Brush) : QBrush(Qt::NoBrush));
}

void DrawChart(QPainter& p, const ReportItem& item, double scale) {
    const ReportChart& c = item.Chart;
    const QRectF box = Scaled(item.Rect, scale);
    // Maps chart values linearly into the box; y is flipped because device y grows downward.
    // Example: XMin 0, XMax 10, x value 5 gives left + 0.5 × width.
    const auto at = [&](const QPointF& v) {
        return QPointF(box.left() + (v.x() - c.XMin) / (c.XMax - c.XMin) * box.width(),
                       box.bottom() - (v.y() - c.YMin) / (c.YMax - c.YMin) * box.height());
    };
    p.save();
    // Clipping keeps points outside the fixed ranges inside the box; save and restore remove the
    // clip afterwards.
    p.setClipRect(box);
    p.setBrush(Qt::NoBrush);
    for (const ChartSeries& s : c.Series) {
        p.setPen(QPen(Qt::black, s.PenWidth * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // A circle series that does not have exactly two points falls through and is drawn as a
        // polyline.
        if (s.Kind == ChartSeries::Style::Circle && s.Points.size() == 2) {
            // The y flip turns the corners upside down, so normalized() is needed to give the
            // ellipse a positive size.
            p.drawEllipse(QRectF(at(s.Points[0]), at(s.Points[1])).normalized());
            continue;
        }
        QPolygonF line;
        for (const QPointF& v : s.Points) line << at(v);
        p.drawPolyline(line);
    }
    p.restore();
}

void DrawPicture(QPainter& p, const ReportItem& item, double scale) {
    const QRect bounds = item.Picture.boundingRect();
    if (bounds.isEmpty()) return;
    const QRectF box = Scaled(item.Rect, scale);
    p.save();
    p.translate(box.topLeft());
    // Stretches the picture's bounding rectangle over the box. Drawing at −topLeft cancels any
    // offset of the picture's own origin.
    p.scale(box.width() / bounds.width(), box.height() / bounds.height());
    p.drawPicture(-bounds.topLeft(), item.Picture);
    p.restore();
}

void DrawItem(QPainter& p, const ReportItem& item, double scale) {
    switch (item.Kind) {
    case ItemKind::Label: DrawLabel(p, item, scale); break;
    case ItemKind::Rectangle:
        SetShapePens(p, item, scale);
        p.drawRect(Scaled(item.Rect, scale));
        break;
    case ItemKind::Ellipse:
        SetShapePens(p, item, scale);
        p.drawEllipse(Scaled(item.Rect, scale));
        break;
    case ItemKind::Image:
        if (!item.Image.isNull()) p.drawImage(Scaled(item.Rect, scale), item.Image);
        break;
    case ItemKind::Picture: DrawPicture(p, item, scale); break;
    case ItemKind::Chart: DrawChart(p, item, scale); break;
    }
}

QPageLayout SheetLayout() {
    // A4 portrait with zero margins, so device coordinates start at the paper's corner, as report
    // positions do.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

// Draws the pages onto a device that `painter` has begun on; `next` opens the
// following page.
template <typename NewPage>
void DrawPages(QPainter& painter, const std::vector<ReportPage>& pages, double scale, NewPage next) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The page break comes before every page except the first, so no empty page follows the
        // last one.
        if (i > 0) next();
        DrawReportPage(painter, pages[i], scale);
    }
}

}  // namespace

void DrawReportPage(QPainter& painter, const ReportPage& page, double scale) {
    for (const ReportItem& item : page.Items) {
        // Each item's pen, brush, font and clip are undone here, so none carries over to the next
        // item.
        painter.save();
        DrawItem(painter, item, scale);
        painter.restore();
    }
}

// Small sizes are hinted to whole pixels, so a text can be wider at screen
// resolution than on paper: both are measured.
double ReportTextWidth(const ReportFont& font, const std::string& text) {
    double widest = 0;
    // 1250 % matches the PDF's 1200 dpi (12.5 × 96); the widths are divided back by the scale into
    // report pixels.
    for (const int zoom : {50, 100, 200, 1250}) {
        const double scale = zoom / 100.0;
        QImage device(1, 1, QImage::Format_RGB32);
        // At 100 %, 96 / 0.0254 ≈ 3779.5, rounded to 3780 dots per metre.
        const int dotsPerMeter = qRound(kReportDpi * scale / 0.0254);
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
        const QFontMetricsF metrics(FontOf(font), &device);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(text)) / scale);
    }
    return widest;
}

QImage RenderReportPage(const ReportDocument& doc, const ReportPage& page, int zoomPercent) {
    const double scale = zoomPercent / 100.0;
    // At 50 %, A4 gives 397 × 562, because toSize rounds 561.5 up.
    QImage image((doc.PageSize * scale).toSize(), QImage::Format_RGB32);
    const int dotsPerMeter = qRound(kReportDpi * scale / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawReportPage(painter, page, scale);
    return image;
}

bool SaveReportPdf(const ReportDocument& doc, const std::string& path, std::string& error) {
    // Built in memory and written through a temporary file: the PDF writer
    // does not notice a write that a full disk cut short.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The block's end destroys the painter and then the writer, which finishes the PDF;
        // pdf.data() is read only after that, so it holds the whole file.
        QPdfWriter writer(&pdf);
        writer.setPageLayout(SheetLayout());
        writer.setResolution(1200);
        writer.setTitle(QString::fromStdString(doc.Title));
        writer.setCreator("Nimbara");
        QPainter painter(&writer);
        DrawPages(painter, doc.Pages(), writer.resolution() / kReportDpi, [&] { writer.newPage(); });
    }
    std::string why;
    // `why` comes from the file writer and is set into the message together with the path.
    if (platform::WriteFileAtomically(path, pdf.data().toStdString(), why)) return true;
    error = platform::FormatStr(platform::LoadStr(9970), {path, why});
    return false;
}

void PrintReportDocument(const ReportDocument& doc, QPrinter& printer, const QString& chosenName) {
    // Full-page mode measures from the paper's corner rather than from the printable area, which
    // matches SheetLayout's zero margins.
    printer.setFullPage(true);
    printer.setPageLayout(SheetLayout());
    printer.setDocName(QString::fromStdString(doc.Title));
    QPainter painter;
    if (!painter.begin(&printer)) {
        // The printer object may have lost the name of a printer it could
        // not open; the user's choice still has it.
        QString name = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        if (!chosenName.isEmpty()) name = chosenName;
        if (name.isEmpty()) throw std::runtime_error(platform::LoadStr(9977));
        throw std::runtime_error(platform::FormatStr(platform::LoadStr(9971), {name.toStdString()}));
    }
    // The scale follows the printer's own resolution, for example 600 dpi gives 6.25.
    DrawPages(painter, doc.Pages(), printer.resolution() / kReportDpi, [&] { printer.newPage(); });
    painter.end();
}
