// Under a real X server at 1366x768: the program starts, linked to a web
// service, over a record of writes in doubt ("writes-in-doubt" beside the
// settings) of 20,000 lines that cannot be read. The main window shows, and
// the notice that tells of the record fits the laptop's screen with its OK
// button on it. The notice is pictured.
#include "AppTestSupport.h"
#include "app/QtMessageBox.h"
#include "app/TMainForm.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWait = 60000;  // ms: a generous limit for what a loaded machine shows late

// Notices as the program shows them (real boxes); questions and messages
// that wait for an answer are only recorded, so that none holds the test.
class ShownNotices : public platform::MessageBoxService {
public:
    platform::MbResult Show(const std::string& text, const std::string&, platform::MbButtons,
                            platform::MbIcon) override {
        waited.push_back(text);
        return platform::MbResult::Ok;
    }
    void Notify(const std::string& text, const std::string& caption, std::function<void()> closed) override {
        boxes.Notify(text, caption, std::move(closed));
    }
    QtMessageBox boxes;
    std::vector<std::string> waited;
};

QMessageBox* NoticeNaming(const QString& part) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains(part)) return box;
    return nullptr;
}

}  // namespace

TEST(RecordNoticeXvfb, ANoticeOfManyDamagedLinesFitsTheLaptopScreen) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (screen.size() != QSize(1366, 768)) GTEST_SKIP() << "needs a 1366 x 768 screen";
    TempDir dir;
    // The web link reads the process's own settings: this test's, before
    // anything of the program has asked for them.
    setenv("NIMBARA_CONFIG_DIR", (dir / "config").c_str(), 1);
    std::filesystem::create_directories(dir / "db");
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() +
                       "\n[Quorvex]\nAddress=localhost:9\nUsername=coach\nPassword=geheim\n");
    std::string damaged;
    for (int i = 0; i < 20000; ++i) damaged += "{\"file\":\"/x/kyr.s3db\",\"key\":\n";
    TempDir::Write(dir / "config" / "writes-in-doubt", damaged);
    auto shown = std::make_shared<ShownNotices>();
    const auto previous = platform::SetMessageBoxService(shown);
    ScriptedPasswords passwords;
    {
        auto settings = MakeSettings(dir);
        TMainForm window(*settings, passwords);
        ASSERT_FALSE(window.IsTerminated());
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QMessageBox* notice = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = NoticeNaming("writes-in-doubt")) != nullptr; }, kWait));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));
        notice->raise();  // shown while the window was being made, so beneath it here
        QTest::qWait(200);  // laid out and drawn
        const QString file = qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/record-notice.png";
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(file)) << file.toStdString();
        EXPECT_TRUE(screen.contains(notice->frameGeometry()))
            << notice->frameGeometry().width() << " x " << notice->frameGeometry().height();
        QAbstractButton* ok = notice->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        EXPECT_TRUE(notice->text().contains("20.000 Zeilen")) << notice->text().left(300).toStdString();
        notice->close();
    }
    platform::SetMessageBoxService(previous);
}
