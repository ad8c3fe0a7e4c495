#include "app/NimbaraApplication.h"

#include "app/QtMessageBox.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

NimbaraApplication::NimbaraApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Nimbara");
    // The user interface is German, the standard buttons included.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::German), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    // Tahoma, 11 pixels, as the forms were designed; DejaVu Sans has its metrics.
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    setFont(font);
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
