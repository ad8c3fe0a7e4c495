// Under a real X server (Xvfb): the preview window of the VM-810 sheet as the
// user sees it, fitted and at 100 %, kept as pictures in build/reports.
#include "ReportFixtures.h"
#include "reports/TFKyrReportPreviewForm.h"
#include "reports/VM810Sheet.h"
#include "support/StateWait.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The share of dark pixels in the middle of the preview area: a drawn page
// has text and marks there.
double DarkShare(const QImage& picture) {
    int dark = 0, all = 0;
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; y += 2)
        for (int x = picture.width() / 4; x < picture.width() * 3 / 4; x += 2, ++all)
            dark += qGray(picture.pixel(x, y)) < 100;
    return all ? double(dark) / all : 0;
}

TEST(PreviewXvfb, PicturesOfTheSheetsPreview) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
    VM810Fixture f;
    f.SetMuscleScores(1, 2, 0, -1, 0);
    f.SetFatScores(-2, 0, 1, 2, 3);
    f.AddBothLegs();
    QPointer<TFKyrReportPreviewForm> window =
        new TFKyrReportPreviewForm(std::make_shared<const ReportDocument>(BuildVM810Sheet(*f.test)), {});
    window->setGeometry(0, 0, 1270, 1000);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    LayoutAndPaint();  // fitted to the window once it is laid out
    const QString dir = QString::fromStdString(PictureDir().string());
    const QImage fitted = window->grab().toImage();
    EXPECT_TRUE(fitted.save(dir + "/report-preview-fitted.png"));
    EXPECT_EQ(window->PagePanel->text(), "Seite 1 von 1");
    window->SetZoom(100);
    window->UpdateStatus();
    LayoutAndPaint();
    const QImage full = window->QRPreview->grab().toImage();
    EXPECT_TRUE(window->grab().save(dir + "/report-preview-100.png"));
    EXPECT_GT(DarkShare(full), 0.001);
    window->close();
}

}  // namespace
