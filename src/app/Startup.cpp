#include "app/Startup.h"

#include "app/AppPrinter.h"
#include "app/NimbaraApplication.h"
#include "app/QtMessageBox.h"
#include "app/QtPasswordPrompt.h"
#include "app/QuitOnSignals.h"
#include "app/TMainForm.h"
#include "app/TSplashForm.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/TemporaryFiles.h"
#include "reports/Reports.h"

#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <csignal>
#include <cstdlib>
#include <exception>

std::unique_ptr<platform::SingleInstanceLock> AcquireInstance() {
    auto lock = std::make_unique<platform::SingleInstanceLock>(kInstanceLockName);
    if (lock->Acquired()) return lock;
    if (lock->HeldByAnother())
        platform::MessageBox("Nimbara software is already running. You can only start it once.");
    else
        platform::MessageBox(platform::FormatStr(platform::LoadStr(9025), {lock->LastError()}), "Nimbara",
                             platform::MbButtons::Ok, platform::MbIcon::Error);
    return nullptr;
}

int RunNimbara(int argc, char** argv) {
    // A write past the file-size limit (ulimit -f) fails with EFBIG, and is
    // told like a full disk, instead of ending the program without a word.
    signal(SIGXFSZ, SIG_IGN);
    // One temporary folder for every temporary file, also for those the
    // libraries make (Qt, the database engine) and for the programs started
    // from here: a TMPDIR that names no usable folder gives way to /tmp.
    setenv("TMPDIR", platform::TemporaryFolder().c_str(), 1);
    NimbaraApplication app(argc, argv);
    platform::SetMessageBoxService(std::make_shared<QtMessageBox>());
    const auto lock = AcquireInstance();
    if (!lock) return 1;
    QuitOnSignals quitSignals;
    app.setWindowIcon(QIcon(":/icons/IDI_KYR_MAIN.svg"));
    InstallReports(AppPrinter());

    QPointer<TSplashForm> splash = new TSplashForm;
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    Settings& settings = Settings::GetInstance();
    // A settings file that could not be read is not fatal, but the user must know
    // that the defaults are in use.
    if (!settings.LastError().empty())
        platform::MessageBox(settings.LastError(), "Nimbara", platform::MbButtons::Ok,
                             platform::MbIcon::Warning);
    if (const std::string brand = Settings::BrandFileError(); !brand.empty())
        platform::MessageBox(brand, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Warning);

    QtPasswordPrompt passwords;
    try {
        TMainForm mainForm(settings, passwords, splash);
        if (mainForm.IsTerminated() || app.Terminated() || quitSignals.Requested()) {
            if (splash) splash->close();
            return 0;
        }
        // Maximised; the geometry first, for desktops whose window manager
        // ignores the request (or that have none).
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            mainForm.setGeometry(screen->availableGeometry());
        mainForm.showMaximized();
        app.exec();
    } catch (const std::exception& e) {
        if (splash) splash->close();
        NimbaraApplication::ShowException(e.what());
    } catch (...) {
        if (splash) splash->close();
        NimbaraApplication::ShowException("");
    }
    return 0;
}
