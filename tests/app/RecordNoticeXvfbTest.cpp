// Under a real X server at 1366x768: the program starts, linked to a web
// service, over a record of writes in doubt ("writes-in-doubt" beside the
// settings) of 20,000 lines that cannot be read. The notice that tells of the
// record is made while the main window is being built. Once the maximised
// window shows, the notice lies in front of it, also after a click on the
// window, and fits the laptop's screen with its OK button on it: for the
// window built here, with a window manager (openbox) and without one, and for
// the real program started under the window manager. The screen is pictured.
#include "AppTestSupport.h"
#include "app/QtMessageBox.h"
#include "app/TMainForm.h"
#include "app/TMainStatusBar.h"
#include "support/WindowManager.h"
#include "support/Xdotool.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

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

// Settings linked to a web service, a database folder and a record of writes
// in doubt of 20,000 lines that cannot be read, in `dir`'s config folder,
// which the program's settings and the web link read.
void PrepareStartOverDamagedRecord(const TempDir& dir) {
    std::filesystem::create_directories(dir / "db");
    TempDir::Write(dir / "config" / "settings.ini",
                   "[Database]\nOptional Path=" + (dir / "db" / "kyr.s3db").string() +
                       "\n[Quorvex]\nAddress=localhost:9\nUsername=coach\nPassword=geheim\n");
    std::string damaged;
    for (int i = 0; i < 20000; ++i) damaged += "{\"file\":\"/x/kyr.s3db\",\"key\":\n";
    TempDir::Write(dir / "config" / "writes-in-doubt", damaged);
}

// The program's windows on the screen that the manager looks after, dialogs
// or the others, bottom first. A dialog names the normal kind too, as what
// a manager that knows no dialogs should take it for.
std::vector<xcb_window_t> ProgramWindows(qint64 pid, bool dialogs) {
    std::vector<xcb_window_t> found;
    for (xcb_window_t w : x11::ManagedWindows())
        if (x11::Value(w, "_NET_WM_PID") == static_cast<uint32_t>(pid) &&
            x11::IsOfType(w, "_NET_WM_WINDOW_TYPE_DIALOG") == dialogs)
            found.push_back(w);
    return found;
}

QString Picture(const char* name) {
    return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/" + name;
}

}  // namespace

// With a window manager, as on the trainers' desktops, and without one (a
// bare X server stacks the windows as the program asks); the notice on the
// screen already while the window is being built (as when the start asks for
// the password), or made just before the window shows, with no event handled
// between them (as at the end of the window's construction).
struct NoticeCase {
    const char* name;
    bool manager;
    bool onScreenFirst;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class RecordNoticeXvfb : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(RecordNoticeXvfb, ANoticeMadeDuringTheStartLiesInFrontOfTheMainWindowAndFitsTheScreen) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    std::optional<WindowManager> manager;
    if (GetParam().manager) {
        manager.emplace();
        ASSERT_TRUE(manager->Started()) << manager->Failure();
    }
    TempDir dir;
    PrepareStartOverDamagedRecord(dir);
    auto shown = std::make_shared<ShownNotices>();
    const auto previous = platform::SetMessageBoxService(shown);
    ScriptedPasswords passwords;
    {
        auto settings = MakeSettings(dir);
        TMainForm window(*settings, passwords);
        ASSERT_FALSE(window.IsTerminated());
        QMessageBox* notice = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (notice = NoticeNaming("writes-in-doubt")) != nullptr; }, kWait));
        if (GetParam().onScreenFirst) ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        window.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(notice));
        const auto inFront = [&] { return x11::OnTop(x11::Of(*notice)); };
        EXPECT_TRUE(WaitUntil(inFront)) << "the notice lies beneath the main window";
        EXPECT_EQ(x11::TransientFor(x11::Of(*notice)), x11::Of(window));
        // The trainer clicks the window beside the notice, on the status bar:
        // the manager raises the window, and the notice stays in front of it.
        XClick(window.MainStatusBar->mapToGlobal(QPoint(10, window.MainStatusBar->height() / 2)));
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &window; }));
        LayoutAndPaint();
        EXPECT_TRUE(inFront()) << "the click on the main window hid the notice";
        const QString file = Picture((std::string("record-notice-") + GetParam().name + ".png").c_str());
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

INSTANTIATE_TEST_SUITE_P(Starts, RecordNoticeXvfb,
                         ::testing::Values(NoticeCase{"OpenboxOnScreenFirst", true, true},
                                           NoticeCase{"OpenboxJustBefore", true, false},
                                           NoticeCase{"BareOnScreenFirst", false, true},
                                           NoticeCase{"BareJustBefore", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordNoticeXvfbProgram, TheProgramShowsItsNoticeOfTheStartInFrontOfItsWindow) {
    if (qgetenv("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "needs an X server";
    const WindowManager manager;
    ASSERT_TRUE(manager.Started()) << manager.Failure();
    TempDir dir;
    PrepareStartOverDamagedRecord(dir);
    // A runtime folder of its own (the lock that keeps a second copy out lies
    // there) that Qt accepts, and a temporary folder of its own.
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir / "tmp");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "run").string()));
    environment.insert("TMPDIR", QString::fromStdString((dir / "tmp").string()));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(NIMBARA_BINARY, {});
    ASSERT_TRUE(program.waitForStarted());
    const qint64 pid = program.processId();

    // The maximised window and the notice, as the manager shows them.
    xcb_window_t window = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (xcb_window_t w : ProgramWindows(pid, false))
                if (x11::HasState(w, "_NET_WM_STATE_MAXIMIZED_VERT") && x11::HasState(w, "_NET_WM_STATE_MAXIMIZED_HORZ"))
                    window = w;
            return window != 0 && !ProgramWindows(pid, true).empty();
        },
        kWait))
        << "the program showed no maximised window with a notice";
    // Each notice is seen: at its centre lies a notice, not the window; the
    // manager keeps it in front of the window.
    const auto noticesInFront = [&] {
        const auto notices = ProgramWindows(pid, true);
        return std::all_of(notices.begin(), notices.end(), [&](xcb_window_t notice) {
            const QPoint centre = x11::CentreOf(notice);
            return x11::TransientFor(notice) == window &&
                   std::any_of(notices.begin(), notices.end(), [&](xcb_window_t n) { return x11::OnTopAt(n, centre); });
        });
    };
    EXPECT_TRUE(WaitUntil(noticesInFront)) << "a notice lies beneath the main window";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(Picture("record-notice-program.png")));

    program.terminate();  // ends the way a session's end does
    if (!program.waitForFinished(kWait)) program.kill();
    program.waitForFinished();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}
