#pragma once
// A VM-810 test and the tools that read a rendered report back: pdftotext
// for texts and their boxes, pdftoppm for the pixels of a page.
#include "model/CKyrPerson.h"
#include "model/CKyrVavovuTest.h"
#include "support/NumberLocale.h"

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A woman of 45, 170 cm tall, measured on a VM-810MF: every whole-body value,
// the five body segments with scores and resistance records, no both-legs
// segment.
struct VM810Fixture {
    CKyrPerson person;
    std::unique_ptr<CKyrCompleteVavovuTest> test;

    VM810Fixture();
    CKyrSegmentVavovuTest& Segment(int type) { return *test->SegmentOfType(type); }
    // Sets the muscle score (or the fat score) of trunk, left arm, right arm,
    // left leg and right leg.
    void SetMuscleScores(int trunk, int leftArm, int rightArm, int leftLeg, int rightLeg) {
        SetScores(&CKyrSegmentVavovuTest::MuscleMassScore, trunk, leftArm, rightArm, leftLeg, rightLeg);
    }
    void SetFatScores(int trunk, int leftArm, int rightArm, int leftLeg, int rightLeg) {
        SetScores(&CKyrSegmentVavovuTest::FatPercentScore, trunk, leftArm, rightArm, leftLeg, rightLeg);
    }
    void SetScores(int CKyrSegmentVavovuTest::*score, int trunk, int leftArm, int rightArm, int leftLeg,
                   int rightLeg);
    void AddBothLegs();
};

// A report of several pages: page header "Kopf" and footer "Fuss", a title
// band, `rows` detail bands "Zeile1" .. of 20 pixels, a disabled band
// "Versteckt" and a summary band "Summe".
#include "reports/ReportDocument.h"
ReportDocument ListReport(int rows);

// One word of `pdftotext -bbox`, in points from the page's top-left corner.
struct PdfWord {
    std::string Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    int Page = 0;  // from 1
};

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf);
std::string PdfText(const std::filesystem::path& pdf);
// The page at 96 pixels per inch in grey, so a report pixel is a picture
// pixel; null when pdftoppm failed. The PNG stays beside the PDF.
QImage PdfPage(const std::filesystem::path& pdf, int page = 1);
// Saves every page of the PDF as a PNG beside it, for a look.
void KeepPagePictures(const std::filesystem::path& pdf);
// Where the test keeps its PDFs and pictures: $NIMBARA_SCREENSHOT_DIR, else
// build/reports.
std::filesystem::path PictureDir();

// Answers the chooser of printed charts for the scope: ticks the items of the
// given captions (in the chooser's order) and presses OK, or cancels. The
// items the chooser offered and how it was pre-set stay for a look.
#include "reports/PrintItems.h"
#include <functional>
class ChooserAnswer {
public:
    explicit ChooserAnswer(std::vector<std::string> tick, bool ok = true);
    ~ChooserAnswer();
    std::vector<PrintItem> Offered;  // as pre-set, before the answer
    bool Limited = false;
    int Calls = 0;

private:
    std::function<bool(PrintItems&, bool)> saved_;
};

// A test of the simplest analysers: whole-body values only, no segments.
std::unique_ptr<CKyrCompleteVavovuTest> SimpleTest(CKyrPerson& person);
