#pragma once
// The application object. It catches every exception that escapes an event
// handler, shows its text and, once the main window is built, ends the program:
// a half-done operation must not go on with unknown state.
#include <QApplication>

#include <functional>
#include <string>

class NimbaraApplication : public QApplication {
public:
    NimbaraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Until the main window is built an escaped exception is shown and the
    // program goes on; from then on it ends the program after the message.
    void SetTerminateOnException(bool terminate) { terminateOnException_ = terminate; }
    bool Terminated() const { return terminated_; }

    // Loads Qt's German texts of its own buttons and dialogs ("&Ja", "Abbrechen",
    // "Drucken") into `app`; false when they are not installed.
    static bool InstallGermanTranslations(QCoreApplication& app);

    // Shows the exception's text with the program's title.
    static void ShowException(const std::string& text);

private:
    void AppException(const std::string& text);

    bool terminateOnException_ = false;
    bool terminated_ = false;
};
