// The company header that the reports share: texts from the settings, the
// logo from the logo folder, the footer, and how they come out in a PDF.
#include "ReportFixtures.h"
#include "model/Settings.h"
#include "platform/Paths.h"
#include "reports/CompanyHeader.h"
#include "reports/ReportPainter.h"
#include "support/RecordingMessageBox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Each test gets settings stored in its own temporary folder, filled with a full company address,
// and a logo folder that exists so logos can be saved into it.
class CompanyHeaderTest : public ::testing::Test {
protected:
    // The postal code is set as a plain field, while the other company texts go through setters.
    CompanyHeaderTest() : settings(dir / "settings.ini", nullptr) {
        settings.SetCompanyName("Fitness Nord");
        settings.SetCompanyAddress("Hafenstraße 4");
        settings.CompanyPostal = "24103";
        settings.SetCompanyCity("Kiel");
        settings.SetCompanyCountry("Deutschland");
        settings.SetCompanyPhone("0431 123");
        settings.SetCompanyWebpage("www.fitness-nord.de");
        settings.SetCompanyEmail("info@fitness-nord.de");
        fs::create_directories(platform::LogoDir());
    }
    // The format argument lets a file carry a ".png" name but hold another format, such as a JPEG.
    static void SavePng(const fs::path& file, QSize size, const char* format = "PNG") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format));
    }
    TempDir dir;
    Settings settings;
};

TEST_F(CompanyHeaderTest, TheCompanyBlockAndThePrintLineComeFromTheSettingsAndTheDay) {
    const CompanyTexts c = CompanyBlock(settings);
    EXPECT_EQ(c.Name, "Fitness Nord");
    EXPECT_EQ(c.Address, "Hafenstraße 4");
    // The postal code and city are joined by a space, and the country follows after ", ".
    EXPECT_EQ(c.Postal, "24103 Kiel, Deutschland");
    EXPECT_EQ(c.Phone, "0431 123");
    EXPECT_EQ(c.Webpage, "www.fitness-nord.de");
    EXPECT_EQ(c.Email, "info@fitness-nord.de");
    // The date is printed as day.month.year with two-digit day and month.
    EXPECT_EQ(PrintedLine(platform::EncodeDate(2024, 12, 12)), "Bericht gedruckt: 12.12.2024");
}

TEST_F(CompanyHeaderTest, ThePostalLineLeavesOutTheSeparatorsOfEmptyParts) {
    struct Case { const char* postal; const char* city; const char* country; const char* line; };
    // The postal code is the only non-empty part in the second case, so the line is just "24103"
    // with no comma or space.
    const Case cases[] = {{"", "", "", ""},
                          {"24103", "", "", "24103"},
                          {"", "Kiel", "", "Kiel"},
                          {"", "", "Deutschland", "Deutschland"},
                          {"24103", "", "Deutschland", "24103, Deutschland"},
                          {"", "Kiel", "Deutschland", "Kiel, Deutschland"}};
    for (const Case& c : cases) {
        settings.CompanyPostal = c.postal;
        settings.SetCompanyCity(c.city);
        settings.SetCompanyCountry(c.country);
        EXPECT_EQ(CompanyBlock(settings).Postal, c.line) << c.postal << "|" << c.city << "|" << c.country;
    }
}

TEST_F(CompanyHeaderTest, TheLogoIsReadByItsNameFromTheLogoFolderOnlyAndAsPng) {
    SavePng(platform::LogoDir() / "firma.png", {40, 20});
    SavePng(platform::ProgramDataDir() / "geheim.png", {30, 30});
    SavePng(platform::LogoDir() / "foto.png", {30, 30}, "JPG");
    TempDir::Write(platform::LogoDir() / "kaputt.png", "\x89PNG\r\n\x1a\n kein Bild");
    struct Case { const char* setting; QSize size; bool message; };
    const QSize none(0, 0);
    // A name from a Windows path resolves to its file name in the logo folder. A name that leads
    // out of the folder, a missing file, an empty name or ".." all give no logo and no message.
    // Only a file that exists but is not a readable PNG reports an error.
    const Case cases[] = {{"firma.png", {40, 20}, false},
                          {"C:\\Programme\\KYR\\Logos\\firma.png", {40, 20}, false},  // a Windows path
                          {"../geheim.png", none, false},  // not in the logo folder: as if missing
                          {"fehlt.png", none, false},
                          {"", none, false},
                          {"..", none, false},
                          {"kaputt.png", none, true},
                          {"foto.png", none, true}};  // a JPEG by a PNG name
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string error;
        const QImage logo = LoadLogo(c.setting, error);
        // A 0 x 0 size means no logo was loaded.
        EXPECT_EQ(logo.size(), c.size);  // 0 x 0: no logo
        EXPECT_EQ(!error.empty(), c.message) << error;
    }
    std::string error;
    LoadLogo("kaputt.png", error);
    EXPECT_EQ(error, "Das Firmenlogo \"kaputt.png\" ist kein lesbares PNG-Bild. Der Bericht wird ohne dieses Logo "
                     "gedruckt.");
}

TEST_F(CompanyHeaderTest, AnUnreadableLogoIsReportedAndTheBuiltInPictureTakesItsPlace) {
    ScopedMessageBox box;
    // With true, the built-in picture is used whatever the company logo setting says, so it also
    // serves as the fallback size below.
    const QImage builtIn = HeaderPicture(settings, true);
    ASSERT_FALSE(builtIn.isNull());

    SavePng(platform::LogoDir() / "firma.png", {40, 20});
    settings.CompanyLogo = "firma.png";
    EXPECT_EQ(HeaderPicture(settings, false).size(), QSize(40, 20));
    EXPECT_EQ(HeaderPicture(settings, true).size(), builtIn.size());  // the alternative brand keeps its own

    TempDir::Write(platform::LogoDir() / "kaputt.png", "kein Bild");
    settings.CompanyLogo = "kaputt.png";
    EXPECT_EQ(HeaderPicture(settings, false).size(), builtIn.size());
    // An unreadable logo shows exactly one message, and it names the file.
    ASSERT_EQ(box.recorder->texts.size(), 1u);
    EXPECT_NE(box.recorder->texts[0].find("kaputt.png"), std::string::npos);
}

TEST_F(CompanyHeaderTest, AHeaderAndFooterComeOutOnEveryPageOfThePdf) {
    // The 60 rows fill two pages, so the loop checks that the header and footer repeat on each
    // page.
    ReportDocument doc = ListReport(60);
    ReportBand& header = doc.Bands[0];
    ReportItem picture;
    picture.Name = "MainQRImage";
    picture.Kind = ItemKind::Image;
    picture.Image = HeaderPicture(settings, true);
    // The picture is scaled to fit 200 x 36 pixels with its aspect ratio kept.
    picture.Rect = QRectF(QPointF(0, 0), QSizeF(picture.Image.size()).scaled(200, 36, Qt::KeepAspectRatio));
    header.Items.push_back(picture);
    ReportItem company;
    company.Name = "CompanyNameQRLabel";
    company.Rect = QRectF(472, 0, 200, 17);
    company.Text = CompanyBlock(settings).Name + "\n" + CompanyBlock(settings).Postal;
    header.Items.push_back(company);
    doc.Bands[1] = PageFooterBand();
    const fs::path pdf = PictureDir() / "report-header.pdf";
    std::string error;
    ASSERT_TRUE(SaveReportPdf(doc, pdf.string(), error)) << error;
    KeepPagePictures(pdf);

    const std::vector<PdfWord> words = PdfWords(pdf);
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        int kiel = 0, copyright = 0;
        for (const PdfWord& w : words) {
            if (w.Page != page) continue;
            if (w.Text == "Kiel,") {
                ++kiel;
                // The PDF is in points at 96 dpi, so 0.75 points per pixel: 40 px is 30 pt, below
                // the first line of the block.
                EXPECT_GT(w.YMin, 40 * 0.75);  // the second line of the block
            }
            if (w.Text == "Labs") {
                ++copyright;
                // Right-aligned to the band's right edge, 38 + 718 pixels.
                EXPECT_NEAR(w.XMax, (10 / 25.4 * 96 + 718) * 0.75, 0.5);
                // 1123 px is the A4 height at 96 dpi. (1123 - 38 - 28) * 0.75 is 792.75 pt, so the
                // word lies in the page's bottom 66 px.
                EXPECT_GT(w.YMin, (1123 - 38 - 28) * 0.75);
            }
        }
        // Exactly one per page: the block is neither missing nor printed twice.
        EXPECT_EQ(kiel, 1);
        EXPECT_EQ(copyright, 1);
    }
}

}  // namespace
