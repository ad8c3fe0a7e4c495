// Reports rendered to PDF and read back: texts with pdftotext, their places
// with pdftotext -bbox (points: report pixels x 0.75), marks and charts from
// the page's pixels at 96 dpi.
#include "ReportFixtures.h"
#include "support/FileSizeLimit.h"
#include "platform/StringTable.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPrinterChoice.h"
#include "reports/VM810Sheet.h"

#include <QFontInfo>
#include <QPainter>
#include <QPicture>
#include <QPrinterInfo>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Returns the first word whose text and page both match, so a text printed twice on a page yields
// its leftmost-in-stream occurrence; nullptr when none matches, which callers assert against
// before dereferencing.
const PdfWord* FindWord(const std::vector<PdfWord>& words, const std::string& text, int page = 1) {
    for (const PdfWord& w : words)
        if (w.Text == text && w.Page == page) return &w;
    return nullptr;
}

// The darkest grey in a small square around a report pixel.
int Darkest(const QImage& page, double x, double y, int radius = 1) {
    // Starts at white (255) and keeps the minimum grey over a (2·radius+1)² square, so radius 1
    // checks 3×3 pixels and radius 2 checks 5×5; the coordinates are truncated to int before the
    // offsets are added.
    int darkest = 255;
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) darkest = std::min(darkest, qGray(page.pixel(int(x) + dx, int(y) + dy)));
    return darkest;
}

// Saves the document as a PDF under the picture folder and returns its path. The EXPECT lets a
// failed save fall through, so the later pdftotext reads are the ones that stop the test.
fs::path Save(const ReportDocument& doc, const std::string& name) {
    const fs::path path = PictureDir() / name;
    std::string error;
    EXPECT_TRUE(SaveReportPdf(doc, path.string(), error)) << error;
    KeepPagePictures(path);
    return path;
}

TEST(ReportFonts, OffscreenRenderingHasAFont) {
    EXPECT_FALSE(QFontInfo(QFont("Arial")).family().isEmpty());
}

TEST(VM810Pdf, TextsStandAtTheSheetsPositions) {
    PointNumbers points;
    VM810Fixture f;
    f.AddBothLegs();
    const ReportDocument doc = BuildVM810Sheet(*f.test);
    const fs::path pdf = Save(doc, "vm810-sheet.pdf");
    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.empty()) << "pdftotext read nothing from " << pdf;
    struct Mark { const char* text; double left, top; };
    // Left and top are report pixels; 208 becomes 156 points in the PDF's word boxes.
    const Mark marks[] = {{"12.12.2024", 208, 92},  {"X", 423, 123},      {"70.0", 216, 213},   {"67.9", 336, 213},
                          {"28.0", 336, 240},       {"33.6", 216, 319},   {"23.5", 336, 373},   {"35.0", 168, 456},
                          {"40.0", 168, 493},       {"1673.0", 492, 486}, {"8", 528, 454},      {"22.3", 136, 719},
                          {"28.9", 476, 739},       {"541.0", 344, 986},  {"903.0", 544, 1043}, {"170", 264, 126}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.text);
        const PdfWord* w = FindWord(words, m.text);
        ASSERT_NE(w, nullptr);
        // Horizontal places must match to a twentieth of a point, e.g. 216 × 0.75 = 162 ± 0.05.
        EXPECT_NEAR(w->XMin, m.left * 0.75, 0.05);
        // The word's box starts at the font's ascent above the baseline, as
        // the label's top does.
        EXPECT_NEAR(w->YMin, m.top * 0.75, 1.0);
    }
    // A second "X" stands right of the one in the table; the loop keeps the last word with XMin
    // above 400 points, and that word must sit at 625 × 0.75 = 468.75 points.
    const PdfWord* bodyType = nullptr;
    for (const PdfWord& w : words)
        if (w.Text == "X" && w.XMin > 400) bodyType = &w;
    ASSERT_NE(bodyType, nullptr);
    EXPECT_NEAR(bodyType->XMin, 625 * 0.75, 0.05);
}

TEST(VM810Pdf, MarksDotAndChartsArePaintedWhereTheSheetsScalesAre) {
    VM810Fixture f;  // visceral 8: four marks; 1673 kcal: six marks
    f.SetMuscleScores(0, 2, 0, 1, 1);
    const QImage page = PdfPage(Save(BuildVM810Sheet(*f.test), "vm810-marks.pdf"));
    ASSERT_FALSE(page.isNull());
    // 794 × 1123 pixels is A4 (210 × 297 mm) at 96 dpi, so page pixels are report pixels here.
    ASSERT_EQ(page.size(), QSize(794, 1123));
    // The 13 marks of each scale stand 14 pixels apart; k = 1 checks x 572.5 and k = 13 checks x
    // 740.5. A mark counts as painted below grey 80, and only the first four (visceral) or six
    // (kcal) may be.
    for (int k = 1; k <= 13; ++k) {
        const double x = 568 + 14 * (k - 1) + 4.5;
        EXPECT_EQ(Darkest(page, x, 454.5) < 80, k <= 4) << "V" << k;
        EXPECT_EQ(Darkest(page, x, 488.5) < 80, k <= 6) << "B" << k;
    }
    EXPECT_LT(Darkest(page, 564 + 8, 273 + 8), 80);  // the body-type dot
    EXPECT_GT(Darkest(page, 564 + 8, 297 + 8), 200);  // one row lower
    // The level leg beam at y 6 of -1..11 and the tilted arm beam's low left end.
    EXPECT_LT(Darkest(page, 102 + 60.5, 1014 + 49 - 7.0 / 12 * 49), 128);
    // Arm beam's low left end: x 102 + 5.5 = 107.5, y 816 + 49 − 3/12 × 49 = 852.75, checked over
    // a 5×5 square because the tilted line is thin.
    EXPECT_LT(Darkest(page, 102 + 121.0 / 22, 816 + 49 - 3.0 / 12 * 49, 2), 128);
    // The muscle pentagon's top at (0, 7) of -11..11.
    EXPECT_LT(Darkest(page, 209 + 71.5, 555 + 140 - 18.0 / 22 * 140, 2), 128);
}

TEST(VM810Pdf, MissingValuesReadAsDashes) {
    VM810Fixture f;
    f.test->SetECW(kNoValueD);
    const fs::path pdf = Save(BuildVM810Sheet(*f.test), "vm810-novalue.pdf");
    // The stored no-value number must never reach the printed text.
    EXPECT_EQ(PdfText(pdf).find("-999"), std::string::npos);
    // pdftotext reads "- - -" as three words.
    const std::vector<PdfWord> words = PdfWords(pdf);
    // Each dash must lie within 1 point of y 342 (456 × 0.75) and start in a 15-point window from
    // the column's left, so exactly three are counted per column.
    for (const double left : {168.0, 248.0}) {  // body fluid and extracellular water
        int dashes = 0;
        for (const PdfWord& w : words)
            dashes += w.Text == "-" && std::abs(w.YMin - 456 * 0.75) < 1 && w.XMin >= left * 0.75 - 0.05 &&
                      w.XMin < left * 0.75 + 15;
        EXPECT_EQ(dashes, 3) << left;
    }
}

TEST(ReportLayout, BandsFlowOntoNewPagesUnderTheirHeaderAndAboveTheirFooter) {
    // 1123 - 2 x 37.8 leaves 1047.4; header 40 and footer 20 leave 987.4.
    const ReportDocument doc = ListReport(60);
    const std::vector<ReportPage> pages = doc.Pages();
    // 44 rows after the 100-pixel title must end page 1, so the 45th opens page 2.
    ASSERT_EQ(pages.size(), 2u);  // title 100 + 44 rows fill page 1; 16 rows and the summary page 2
    const auto names = [](const ReportPage& p) {
        std::vector<std::string> n;
        for (const ReportItem& i : p.Items) n.push_back(i.Name);
        return n;
    };
    const std::vector<std::string> first = names(pages[0]), second = names(pages[1]);
    // Every page starts with the header item and ends with the footer item, with the bands in
    // between.
    EXPECT_EQ(first.front(), "Kopf");
    EXPECT_EQ(first[1], "Titel");
    EXPECT_EQ(first[first.size() - 2], "Zeile44");
    EXPECT_EQ(first.back(), "Fuss");
    EXPECT_EQ(second.front(), "Kopf");
    EXPECT_EQ(second[1], "Zeile45");
    EXPECT_EQ(second[second.size() - 2], "Summe");
    // An item named "Versteckt" is in the list report but must not be laid out on any page.
    EXPECT_EQ(std::count(second.begin(), second.end(), "Versteckt"), 0);
    const ReportItem& footer = pages[1].Items.back();
    // The footer sits on the bottom margin: 1123 − 37.8 (10 mm at 96 dpi) − 20 = 1065.2.
    EXPECT_NEAR(footer.Rect.top(), 1123 - 10 / 25.4 * 96 - 20, 1e-9);
    EXPECT_NEAR(pages[0].Items[1].Rect.topLeft().x(), 10 / 25.4 * 96, 1e-9);

    const fs::path pdf = Save(doc, "report-layout.pdf");
    const std::vector<PdfWord> words = PdfWords(pdf);
    ASSERT_NE(FindWord(words, "Kopf", 2), nullptr);
    ASSERT_NE(FindWord(words, "Zeile45", 2), nullptr);
    // The same 10 mm margin in the PDF is 10/25.4 × 72 ≈ 28.35 points.
    EXPECT_NEAR(FindWord(words, "Zeile45", 2)->XMin, 10 / 25.4 * 72, 0.05);
    EXPECT_EQ(FindWord(words, "Zeile45", 1), nullptr);
}

TEST(ReportOutput, PrintingGoesToTheChosenPrinterAndFailuresSaySo) {
    PointNumbers points;
    VM810Fixture f;
    const ReportDocument doc = BuildVM810Sheet(*f.test);
    const fs::path printed = PictureDir() / "vm810-printed.pdf";
    // The old file is removed first, so only this print can make the reads below pass.
    fs::remove(printed);
    // The choice's second field names the output file; printing there must yield a readable PDF
    // with the sheet's values in their places.
    PrintReport(doc, ReportPrinterChoice{"", QString::fromStdString(printed.string())});
    KeepPagePictures(printed);
    EXPECT_NE(PdfText(printed).find("1673.0"), std::string::npos);
    const std::vector<PdfWord> words = PdfWords(printed);
    ASSERT_NE(FindWord(words, "67.9"), nullptr);
    EXPECT_NEAR(FindWord(words, "67.9")->XMin, 336 * 0.75, 0.05);

    // Printing into a folder that does not exist has to throw, and the message must name the path.
    try {
        PrintReport(doc, ReportPrinterChoice{"", "/no/such/folder/x.pdf"});
        ADD_FAILURE() << "printing into a missing folder reported success";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/no/such/folder/x.pdf"), std::string::npos);
    }
}

TEST(ReportOutput, WithoutAnyPrinterTheMessageSaysWhatToDo) {
    // Only meaningful where no printer is installed; otherwise the default choice would reach a
    // real printer.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed; nothing is printed";
    VM810Fixture f;
    try {
        PrintReport(BuildVM810Sheet(*f.test), ReportPrinterChoice{});
        ADD_FAILURE() << "printing without a printer reported success";
    } catch (const std::runtime_error& e) {
        // The message must equal string table entry 9977 exactly.
        EXPECT_EQ(std::string(e.what()), platform::LoadStr(9977));
    }
}

TEST(ReportOutput, ImagesPicturesAndShapesFillTheirRectangles) {
    ReportDocument doc;
    // Adds an item to the sheet items and returns a reference to the stored copy so the caller can
    // set its content.
    const auto add = [&](ItemKind kind, QRectF rect) -> ReportItem& {
        ReportItem item;
        item.Kind = kind;
        item.Rect = rect;
        doc.SheetItems.push_back(item);
        return doc.SheetItems.back();
    };
    QImage black(10, 10, QImage::Format_RGB32);
    black.fill(Qt::black);
    // A 10×10 image scaled to 50×50: pixels 101..148 are black, x 152 (past 150) is white.
    add(ItemKind::Image, {100, 100, 50, 50}).Image = black;
    QPicture chart;  // a copied chart: drawn at its own size, scaled to the item
    {
        QPainter p(&chart);
        p.fillRect(QRect(0, 0, 200, 100), Qt::black);
    }
    // The 200×100 picture is drawn into 40×20 at (300, 100): (338, 118) lies inside, x 342 and y
    // 122 lie outside.
    add(ItemKind::Picture, {300, 100, 40, 20}).Picture = chart;
    ReportItem& box = add(ItemKind::Rectangle, {500, 100, 30, 30});
    // Grey fill without an outline: the inside reads about 128, x 532 past the 530 edge reads
    // white.
    box.Brush = QColor(128, 128, 128);
    box.PenWidth = 0;
    // Zoom 100 renders one image pixel per report pixel.
    const QImage page = RenderReportPage(doc, doc.Pages().at(0), 100);
    ASSERT_EQ(page.size(), QSize(794, 1123));
    const auto grey = [&](int x, int y) { return qGray(page.pixel(x, y)); };
    EXPECT_EQ(grey(101, 101), 0);
    EXPECT_EQ(grey(148, 148), 0);
    EXPECT_EQ(grey(152, 125), 255);
    EXPECT_EQ(grey(338, 118), 0);
    EXPECT_EQ(grey(342, 110), 255);
    EXPECT_EQ(grey(320, 122), 255);
    EXPECT_NEAR(grey(515, 115), 128, 2);
    EXPECT_EQ(grey(532, 115), 255);
}

TEST(ReportOutput, APdfThatCannotBeWrittenLeavesTheOldFileAndSaysWhy) {
    VM810Fixture f;
    const ReportDocument doc = BuildVM810Sheet(*f.test);
    std::string error;
    EXPECT_FALSE(SaveReportPdf(doc, "/no/such/folder/x.pdf", error));
    EXPECT_NE(error.find("Die PDF-Datei \"/no/such/folder/x.pdf\" konnte nicht geschrieben werden."),
              std::string::npos);

    const fs::path old = PictureDir() / "old-report.pdf";
    std::ofstream(old) << "alt";
    error.clear();
    {
        // While `full` lives the save must fail, and the old file must keep its three bytes "alt"
        // afterwards.
        const FileSizeLimit full(2000);  // a full disk
        EXPECT_FALSE(SaveReportPdf(doc, old.string(), error));
    }
    EXPECT_FALSE(error.empty());
    std::ifstream in(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "alt");
}

}  // namespace
