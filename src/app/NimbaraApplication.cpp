#include "app/NimbaraApplication.h"

#include "app/QtMessageBox.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

// QApplication sets the process locale from the desktop (setlocale(LC_ALL, "")):
// views, reports and exports show its decimal separator, "," on a German
// desktop. Numbers for the web service, files and analysers are written and
// read without it (platform/NumberText.h).
NimbaraApplication::NimbaraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Nimbara");
    InstallGermanTranslations(*this);
    // Tahoma, 11 pixels, as the forms were designed; DejaVu Sans has its metrics.
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    setFont(font);
}

// The user interface is German whatever the system's language: the locale is
// named, since the system's may be "C". The translator lives as long as `app`.
bool NimbaraApplication::InstallGermanTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool NimbaraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        AppException(e.what());
    } catch (...) {
        AppException("");
    }
    return false;
}

void NimbaraApplication::ShowException(const std::string& text) {
    QtMessageBox::ShowOnGuiThread(text, "Nimbara", platform::MbButtons::Ok, platform::MbIcon::Error);
}

void NimbaraApplication::AppException(const std::string& text) {
    ShowException(text);
    if (terminateOnException_) {
        terminated_ = true;
        quit();
    }
}
