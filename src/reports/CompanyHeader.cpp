/*
 * Gathers what several reports print around their content from the settings: the company texts
 * with a postal line built from postal code, city and country, the printed-on line, the strip
 * colour, the header picture and the page footer band. HeaderPicture tries the logo through
 * LoadLogo, shows LoadLogo's error in a message box and falls back to a picture rendered from a
 * built-in SVG resource. The alternative brand never reads the logo file.
 */
#include "reports/CompanyHeader.h"

#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <filesystem>

using platform::LoadStr;

namespace {

// Renders the SVG resource at its own default size onto a transparent image; an invalid resource
// gives a null image, which HeaderPicture then returns as it is.
QImage BuiltInPicture() {
    QSvgRenderer svg(QString(":/reports/IDI_EXT_LOGO.svg"));
    if (!svg.isValid()) return {};
    QImage image(svg.defaultSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

ReportItem FooterLine(const std::string& name, double top, const std::string& text) {
    ReportItem item;
    item.Name = name;
    // 718 is the sheet width inside the margins: 794 − 2 × 37.8 (10 mm at 96 dpi) ≈ 718, so right
    // alignment ends at the right margin.
    item.Rect = QRectF(0, top, 718, 12);
    item.Text = text;
    item.Font.PointSize = 6;
    item.Align = ItemAlign::Right;
    return item;
}

// "24103 Kiel, Deutschland"; the separators of parts left empty go with them,
// so that a site without an address prints no lone ", ".
std::string PostalLine(const Settings& s) {
    // Traced: postal "24103", no city, country set gives "24103, " plus the country; all three
    // empty gives "".
    std::string place = s.CompanyPostal;
    if (!place.empty() && !s.CompanyCity.empty()) place += ' ';
    place += s.CompanyCity;
    if (!place.empty() && !s.CompanyCountry.empty()) place += ", ";
    return place + s.CompanyCountry;
}

}  // namespace

CompanyTexts CompanyBlock(const Settings& s) {
    return {s.CompanyName, s.CompanyAddress, PostalLine(s), s.CompanyPhone, s.CompanyWebpage, s.CompanyEmail};
}

std::string PrintedLine(platform::TDateTime day) { return LoadStr(7166) + ": " + platform::DateToStr(day); }

QColor HeaderStripColour(bool alternativeBrand) {
    return alternativeBrand ? QColor(255, 184, 149) : QColor(204, 224, 247);
}

QImage LoadLogo(const std::string& fileName, std::string& error) {
    // Settings written on Windows may name the file with a backslash path.
    std::string name = fileName;
    // On POSIX, std::filesystem treats only '/' as a separator, so without this a Windows path
    // would stay one long file name.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::filesystem::path base = std::filesystem::path(name).filename();
    // Only the last part is kept and "." or ".." are refused, so the path built below always names
    // an entry directly inside the logo folder.
    if (base.empty() || base == "." || base == "..") return {};
    const std::filesystem::path file = platform::LogoDir() / base;
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, gives a null image and no error,
    // so no message is shown.
    if (!std::filesystem::exists(file, ec)) return {};
    // The format is forced to PNG, so a file in another format fails to read and sets the error.
    QImageReader reader(QString::fromStdString(file.string()), "png");
    QImage logo = reader.read();
    if (logo.isNull()) error = platform::FormatStr(LoadStr(9974), {base.string()});
    return logo;
}

QImage HeaderPicture(const Settings& settings, bool alternativeBrand) {
    if (!alternativeBrand) {
        std::string error;
        QImage logo = LoadLogo(settings.CompanyLogo, error);
        if (!error.empty())
            platform::MessageBox(error, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Warning);
        if (!logo.isNull()) return logo;
    }
    return BuiltInPicture();
}

ReportBand PageFooterBand() {
    ReportBand band;
    band.Name = "PageFooter";
    band.Kind = BandKind::PageFooter;
    band.Height = 28;
    band.Items = {FooterLine("ContactQRLabel", 2, LoadStr(9975)), FooterLine("CopyrightQRLabel", 14, LoadStr(9976))};
    return band;
}
