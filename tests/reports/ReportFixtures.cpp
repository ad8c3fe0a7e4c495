/*
 * Builds the shared test data and the readers the report tests use. The fixture fills a person and
 * a complete test with whole-body values and five segments, each with a resistance record. The PDF
 * readers run pdftotext and pdftoppm through QProcess and return an empty result when a tool fails
 * or needs more than 30 seconds. ListReport makes a synthetic document of several bands, and
 * ChooserAnswer replaces the static TPrintItemsForm::Choose for its lifetime and then restores the
 * one it found, so overlapping answers must end in the reverse order of their creation.
 */
#include "ReportFixtures.h"

#include "platform/DateTime.h"

#include <QProcess>
#include <QRegularExpression>

#include <cstdlib>

VM810Fixture::VM810Fixture() {
    person.SetLastName("Keller");
    person.SetFirstName("Maria");
    person.SetSex("F");
    person.SetHeight(170);
    person.SetDateOfBirth(platform::EncodeDate(1979, 3, 2));
    // The test is built on the address of the fixture's own person.
    test = std::make_unique<CKyrCompleteVavovuTest>(&person);
    CKyrCompleteVavovuTest& t = *test;
    t.SetName("MK 12.12.2024 - 1");
    t.SetCreated(platform::EncodeDateTime(2024, 12, 12, 9, 5, 0));
    t.SetModel("VM-810MF");
    t.SetBodyType(0);
    t.SetGender("F");
    t.SetAgeInTest(45);
    t.SetHeight(170.6);
    t.SetClothesWeight(1.5);
    t.SetWeight(70);
    t.SetFatPercent(30.2);
    t.SetFatMass(21.1);
    t.SetFFM(48.9);
    t.SetTBW(35.0);
    t.SetBMI(24.2);
    t.SetBMR(7000);
    t.SetMuscleMass(33.6);  // 48 % of the weight
    t.SetBoneMass(2.4);
    t.SetICW(21.0);
    t.SetECW(14.0);
    t.SetVisceralScore(8);
    const float fat[] = {31.0f, 31.4f, 33.0f, 33.5f, 28.9f};
    // Types 0 to 4 each get a segment. Fat percent comes from the table by type; type 4 has its
    // own fat and muscle mass, and the others get 2.1 + 0.5 × type and 7 − type, so type 2 has 3.1
    // and 5.0. All scores start at 0.
    for (int type = 0; type < 5; ++type) {
        auto s = std::make_shared<CKyrSegmentVavovuTest>(test.get());
        s->SetType(type);
        s->SetFatPercent(fat[type]);
        s->SetFatMass(type == 4 ? 10.5f : 2.1f + type * 0.5f);
        s->SetMuscleMass(type == 4 ? 22.3f : 7.0f - type);
        s->SetFatPercentScore(0);
        s->SetMuscleMassScore(0);
        // Resistance r = 500 + 10 type + frequency index, reactance -(20 + type).
        const float r = 500.0f + 10 * type, x = -20.0f - type;
        // Six resistances and six reactances, one per frequency index; for type 3 that is 530 to
        // 535 and −23.0 to −23.5.
        s->SetResistance(std::make_shared<CKyrResistance>(s.get(), r, r + 1, r + 2, r + 3, r + 4, r + 5, x, x - 0.1f,
                                                          x - 0.2f, x - 0.3f, x - 0.4f, x - 0.5f));
        test->SetSegmentOfType(type, s);
    }
}

// Assigns the same member of each of the five named segments through the member pointer; those
// segments must exist, and a both-legs segment is left unchanged.
void VM810Fixture::SetScores(int CKyrSegmentVavovuTest::*score, int trunk, int leftArm, int rightArm, int leftLeg,
                             int rightLeg) {
    (*test->TrunkSegment).*score = trunk;
    (*test->LeftArmSegment).*score = leftArm;
    (*test->RightArmSegment).*score = rightArm;
    (*test->LeftLegSegment).*score = leftLeg;
    (*test->RightLegSegment).*score = rightLeg;
}

// The both-legs segment is type 5 and carries only a resistance record, with no fat or muscle
// values set.
void VM810Fixture::AddBothLegs() {
    auto s = std::make_shared<CKyrSegmentVavovuTest>(test.get());
    s->SetType(5);
    s->SetResistance(std::make_shared<CKyrResistance>(s.get(), 900, 901, 902, 903, 904, 905, -30, -31, -32, -33,
                                                      -34, -35));
    test->SetSegmentOfType(5, s);
}

namespace {

// Returns empty when the program cannot start, runs longer than 30 seconds or exits non-zero; only
// standard output is kept.
QString Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// &amp; is replaced last, so an escaped &amp;lt; ends as &lt; and not as <.
QString Unescape(QString s) {
    return s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
}

}  // namespace

std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf) {
    const QString html = Run("pdftotext", {"-bbox", QString::fromStdString(pdf.string()), "-"});
    std::vector<PdfWord> words;
    int page = 0;
    // Each match is either the start of a page or one word with its box; a page start only
    // advances the counter, so words after the first page tag get page 1.
    static const QRegularExpression token(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        // Captures 1 to 4 are xMin, yMin, xMax and yMax in the order of the struct; capture 5 is
        // the escaped text.
        words.push_back({Unescape(m.captured(5)).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble(),
                         m.captured(3).toDouble(), m.captured(4).toDouble(), page});
    }
    return words;
}

std::string PdfText(const std::filesystem::path& pdf) {
    // -layout keeps the text in its physical layout; a failed run gives an empty string.
    return Run("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"}).toStdString();
}

QImage PdfPage(const std::filesystem::path& pdf, int page) {
    const QString stem = QString::fromStdString((pdf.parent_path() / pdf.stem()).string());
    const QString n = QString::number(page);
    QProcess p;
    // -singlefile writes exactly the prefix plus .png, so page 2 of x.pdf becomes x-page2.png
    // beside it, the name loaded below.
    p.start("pdftoppm", {"-r", "96", "-gray", "-png", "-singlefile", "-f", n, "-l", n,
                         QString::fromStdString(pdf.string()), stem + "-page" + n});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QImage(stem + "-page" + n + ".png");
}

std::filesystem::path PictureDir() {
    const char* dir = std::getenv("NIMBARA_SCREENSHOT_DIR");
    // An empty variable counts as unset; the folder is created on every call.
    std::filesystem::path path = dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(REPORT_PICTURES);
    std::filesystem::create_directories(path);
    return path;
}

ReportDocument ListReport(int rows) {
    ReportDocument doc;
    doc.Title = "Liste";
    // Each band holds one label, named and filled with the band's text, 200 wide and as tall as
    // the band.
    const auto band = [](BandKind kind, double height, const std::string& text) {
        ReportBand b;
        b.Kind = kind;
        b.Height = height;
        ReportItem label;
        label.Name = text;
        label.Rect = QRectF(0, 0, 200, height);
        label.Text = text;
        b.Items.push_back(label);
        return b;
    };
    doc.Bands.push_back(band(BandKind::PageHeader, 40, "Kopf"));
    doc.Bands.push_back(band(BandKind::PageFooter, 20, "Fuss"));
    doc.Bands.push_back(band(BandKind::Title, 100, "Titel"));
    // Rows are numbered from 1, Zeile1 up to Zeile followed by the row count.
    for (int i = 1; i <= rows; ++i) doc.Bands.push_back(band(BandKind::Detail, 20, "Zeile" + std::to_string(i)));
    // A disabled band 500 tall, placed before the summary.
    ReportBand hidden = band(BandKind::Detail, 500, "Versteckt");
    hidden.Enabled = false;
    doc.Bands.push_back(hidden);
    doc.Bands.push_back(band(BandKind::Summary, 200, "Summe"));
    return doc;
}


// Without -singlefile, pdftoppm writes one PNG per page, numbered after the stem; the result of
// the run is not checked.
void KeepPagePictures(const std::filesystem::path& pdf) {
    QProcess p;
    p.start("pdftoppm", {"-r", "96", "-png", QString::fromStdString(pdf.string()),
                         QString::fromStdString((pdf.parent_path() / pdf.stem()).string())});
    p.waitForFinished(30000);
}

#include "reports/TPrintItemsForm.h"

#include <algorithm>

// Keeps the current chooser so the destructor can put it back.
ChooserAnswer::ChooserAnswer(std::vector<std::string> tick, bool ok) : saved_(TPrintItemsForm::Choose) {
    // The lambda captures this, so the object must outlive every call made while it is installed.
    TPrintItemsForm::Choose = [this, tick, ok](PrintItems& items, bool limited) {
        ++Calls;
        // Offered is copied before anything is unticked, so it shows the chooser as it was
        // pre-set.
        Offered = items.Items;
        Limited = limited;
        // Everything is unticked before the wanted captions are ticked, so the pre-set choice
        // never adds to the answer; ticks go in chooser order, and SetChecked still refuses any
        // beyond the maximum.
        for (std::size_t i = 0; i < items.Items.size(); ++i) items.SetChecked(i, false);
        for (std::size_t i = 0; i < items.Items.size(); ++i)
            if (std::find(tick.begin(), tick.end(), items.Items[i].Caption) != tick.end()) items.SetChecked(i, true);
        return ok;
    };
}

ChooserAnswer::~ChooserAnswer() { TPrintItemsForm::Choose = saved_; }

std::unique_ptr<CKyrCompleteVavovuTest> SimpleTest(CKyrPerson& person) {
    auto t = std::make_unique<CKyrCompleteVavovuTest>(&person);
    t->SetName("Einfach 1");
    t->SetCreated(platform::EncodeDate(2024, 11, 2));
    t->SetModel("VB-620");
    t->SetBodyType(0);
    // Gender is taken from the person's sex.
    t->SetGender(person.Sex);
    t->SetAgeInTest(40);
    t->SetHeight(180);
    t->SetWeight(82.4);
    t->SetFatPercent(21.5);
    t->SetFatMass(17.7);
    t->SetFFM(64.7);
    t->SetTBW(47.4);
    t->SetBMI(25.4);
    t->SetBMR(7531);
    t->SetImpedance(512);
    return t;
}
