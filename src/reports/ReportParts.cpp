/*
 * Builds the bands and items that report documents are assembled from, as plain values the caller
 * pushes into a band's Items or a document's Bands. Label is the base of most text items, and
 * StripCaption, PrintedLabel, AddPairColumn and AddCompanyBlock change its font, width, alignment
 * or eliding. Strip, VerticalLine and AddFrame draw filled rectangles that share the 718-wide
 * strip width, and RowTitleBand combines them with the company block into a framed title band.
 * ChartImage renders a chart view into an image that ChartItem places in a slot, and the last
 * helpers turn numbers into the texts the reports print.
 */
#include "reports/ReportParts.h"

#include "model/Conversions.h"
#include "platform/DateTime.h"
#include "platform/StringTable.h"
#include "reports/ReportPainter.h"

#include <QChartView>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

ReportBand MakeBand(const std::string& name, BandKind kind, double height) {
    ReportBand band;
    band.Name = name;
    band.Kind = kind;
    band.Height = height;
    return band;
}

namespace {
constexpr double kStripWidth = 718;  // the width of the bands' strips and frames
}  // namespace

// The box is always 80 wide and twice the point size high, e.g. 16 high at 8 pt; callers that need
// another width set it afterwards.
ReportItem Label(const std::string& name, double left, double top, const std::string& text, double pt, bool bold) {
    ReportItem item;
    item.Name = name;
    item.Rect = QRectF(left, top, 80, pt * 2);
    item.Text = text;
    item.Font.PointSize = pt;
    item.Font.Bold = bold;
    return item;
}

void AddPairColumn(ReportBand& band, double left, double valueLeft, double right, const std::vector<HeaderPair>& pairs) {
    constexpr double kGap = 6;  // as the single-test report's widest caption leaves
    // The first pass only measures, so valueLeft can only move right. Example: the widest caption
    // at left 8 measures 70, which gives 8 + 70 + 6 = 84; that beats a requested 80, so every
    // value of the column starts at 84.
    for (const HeaderPair& pair : pairs) {
        const ReportItem caption = Label(pair.CaptionName, left, pair.Top, pair.Caption);
        valueLeft = std::max(valueLeft, left + ReportTextWidth(caption.Font, caption.Text) + kGap);
    }
    // The second pass pushes caption then value for each pair, so the two kinds of item alternate
    // in the band.
    for (const HeaderPair& pair : pairs) {
        band.Items.push_back(Label(pair.CaptionName, left, pair.Top, pair.Caption));
        ReportItem value = Label(pair.ValueName, valueLeft, pair.Top, pair.Value);
        // With right 0, or with values already starting past right, a value keeps Label's 80 width
        // and is not elided. Otherwise it ends 4 before right: values at 80 with right 232 get
        // width 148.
        if (right > valueLeft) {
            value.Rect.setWidth(right - 4 - valueLeft);
            value.Elide = true;
        }
        band.Items.push_back(std::move(value));
    }
}

void AddPair(ReportBand& band, const std::string& captionName, double left, const std::string& caption,
             const std::string& valueName, double valueLeft, double top, const std::string& value, double right) {
    // A one-pair column, so the value is still pushed right when the caption is wider than
    // valueLeft allows.
    AddPairColumn(band, left, valueLeft, right, {{captionName, caption, valueName, value, top}});
}

ReportItem PrintedLabel(double right) {
    // Starts 120 left of right and is given width 120, so its right-aligned text ends exactly at
    // right; top 9 keeps it inside a strip drawn at 0.
    ReportItem printed = Label("PrintedQRLabel", right - 120, 9, PrintedLine(platform::Today()), 6);
    printed.Rect.setWidth(120);
    printed.Align = ItemAlign::Right;
    return printed;
}

ReportBand RowTitleBand(const std::string& name, double height, const std::string& caption, double printedRight,
                        const std::string& companyCaption, const QColor& strip, const CompanyTexts& company) {
    // The line at 464 starts 25 down, under the strip, and runs to the band's bottom. The company
    // block starts at 472, right of that line, and 32 down, below the strip. AddFrame comes last
    // because its lines are sized from band.Height.
    ReportBand band = MakeBand(name, BandKind::Title, height);
    band.Items = {Strip("Header1QRShape", 0, strip), StripCaption("QRLabel35", 8, 6, caption, strip),
                  PrintedLabel(printedRight), VerticalLine("TitleLineQRShape", 464, 25, height - 25),
                  StripCaption("QRLabel42", 472, 6, companyCaption, strip)};
    AddCompanyBlock(band, 472, 32, company, false);
    AddFrame(band);
    return band;
}

ReportItem StripCaption(const std::string& name, double left, double top, const std::string& text,
                        const QColor& strip) {
    ReportItem item = Label(name, left, top, text, 8, true);
    item.Font.Underline = true;
    item.Background = strip;
    return item;
}

ReportItem Strip(const std::string& name, double top, const QColor& colour) {
    ReportItem item;
    item.Name = name;
    item.Kind = ItemKind::Rectangle;
    // Spans the whole strip width from x 0; pen and brush share the colour, so the outline does
    // not stand out.
    item.Rect = QRectF(0, top, kStripWidth, 25);
    item.Pen = colour;
    item.Brush = colour;
    return item;
}

ReportItem VerticalLine(const std::string& name, double left, double top, double height) {
    ReportItem item;
    item.Name = name;
    item.Kind = ItemKind::Rectangle;
    item.Rect = QRectF(left, top, 0.5, height);
    item.Brush = Qt::black;
    item.PenWidth = 0.5;
    return item;
}

void AddFrame(ReportBand& band) {
    auto line = [&](const std::string& name, QRectF rect) {
        // Reuses VerticalLine for its black fill and pen width, then replaces the empty rect.
        // Names are the band name plus the side, e.g. QRBand2Top.
        ReportItem item = VerticalLine(band.Name + name, 0, 0, 0);
        item.Rect = rect;
        band.Items.push_back(item);
    };
    line("Top", QRectF(0, 0, kStripWidth, 0.5));
    // The bottom and right lines are inset by their 0.5 thickness so they lie inside the band
    // height and the strip width.
    line("Bottom", QRectF(0, band.Height - 0.5, kStripWidth, 0.5));
    line("Left", QRectF(0, 0, 0.5, band.Height));
    line("Right", QRectF(kStripWidth - 0.5, 0, 0.5, band.Height));
}

ReportBand PageHeaderBand(const std::string& title, const QImage& logo) {
    ReportBand band;
    band.Name = "QRBand1";
    band.Kind = BandKind::PageHeader;
    band.Height = 51;
    // A null logo adds no image item, and the band then holds only the title.
    if (!logo.isNull()) {
        ReportItem image;
        image.Name = "MainQRImage";
        image.Kind = ItemKind::Image;
        // Sized to the picture, but never beyond the band and the title.
        const QSizeF size = QSizeF(logo.size()).scaled(350, 48, Qt::KeepAspectRatio);
        // A picture that fits is kept at its own size; a larger one is scaled to fit 350 x 48 with
        // its aspect kept, e.g. 700 x 48 becomes 350 x 24. 350 stops short of the title at 360,
        // and 48 stays within the band's 51.
        image.Rect = QRectF(QPointF(0, 0), logo.width() <= 350 && logo.height() <= 48 ? QSizeF(logo.size()) : size);
        image.Image = logo;
        band.Items.push_back(image);
    }
    ReportItem caption = Label("TitleQRLabel", 360, 8, title, 16, true);
    band.Items.push_back(caption);
    return band;
}

void AddCompanyBlock(ReportBand& band, double left, double top, const CompanyTexts& c, bool withContact) {
    // Order: name, address and postal, then phone when withContact, web page, then e-mail when
    // withContact. That is 4 lines without contact and 6 with, each 16 below the one before.
    std::vector<std::pair<std::string, std::string>> lines = {
        {"CompanyNameQRLabel", c.Name}, {"AddressQRLabel", c.Address}, {"PostalQRLabel", c.Postal}};
    if (withContact) lines.push_back({"CompanyPhoneQRLabel", c.Phone});
    lines.push_back({"WebpageQRLabel", c.Webpage});
    if (withContact) lines.push_back({"CompanyEmailQRLabel", c.Email});
    for (const auto& [name, text] : lines) {
        ReportItem line = Label(name, left, top, text);
        // Ends 4 short of the frame's right edge: 718 - 4 - 472 = 242 for a block at left 472.
        line.Rect.setWidth(kStripWidth - 4 - left);  // within the frame
        line.Elide = true;
        band.Items.push_back(std::move(line));
        top += 16;
    }
}

// Rendered at twice the slot's size: sharp on paper, and the chart's
// texts keep their size against its plot when the image fills the slot.
QImage ChartImage(QChartView& view, QSizeF size) {
    // A 329 x 185 slot renders at 658 x 370 pixels.
    const QSize pixels = (size * 2).toSize();
    view.resize(pixels);
    view.grab();  // lays the chart out; a view never shown cuts its labels
    // Filled white first, so any area the view does not paint prints as white.
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the whole view onto the whole image; both are the same pixel size, so nothing is
    // scaled.
    view.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)), QRect(QPoint(0, 0), pixels));
    return image;
}

// One column per report pixel of the slot width, truncated: a width of 329.0 gives 329.
int ChartColumns(QSizeF size) { return int(size.width()); }

ReportItem ChartItem(const std::string& name, const QRectF& rect, const QImage& image) {
    ReportItem item;
    item.Name = name;
    item.Kind = ItemKind::Image;
    item.Rect = rect;
    item.Image = image;
    return item;
}

std::string FixedOne(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", value);
    return buf;
}

std::string FixedTwo(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// Pounds go through float because KgToLb takes and returns one.
double MassIn(double kg, bool metric) { return metric ? kg : double(KgToLb(float(kg))); }

std::string HeightText(double cm, bool metric) {
    // Truncated before either branch, so 175.9 cm prints as 175 and the feet and inches are
    // computed from 175.
    const int whole = int(std::trunc(cm));
    if (metric) return std::to_string(whole) + " " + platform::LoadStr(7028);
    int feet = 0, inches = 0;
    CmToFeetInches(whole, feet, inches);
    return std::to_string(feet) + "' " + std::to_string(inches) + "\"";
}
