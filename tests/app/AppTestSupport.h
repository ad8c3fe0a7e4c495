#pragma once
// What the GUI tests share: one application object, answers to modal dialogs,
// and a settings object over a file of the test's own.
#include "app/NimbaraApplication.h"
#include "app/PasswordPrompt.h"
#include "model/Settings.h"
#include "platform/SecretStore.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The application object of the test program's main (AppTestMain.cpp), or
// else one made for the rest of the run.
inline NimbaraApplication& App() {
    if (auto* running = dynamic_cast<NimbaraApplication*>(QCoreApplication::instance())) return *running;
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static NimbaraApplication* app = new NimbaraApplication(argc, argv);
    return *app;
}

// Settings over "<dir>/config/settings.ini" with secrets in a file beside it.
inline std::unique_ptr<Settings> MakeSettings(const TempDir& dir) {
    auto settings = std::make_unique<Settings>(
        dir / "config" / "settings.ini",
        std::make_shared<platform::FileSecretStore>(dir / "config" / "secrets"));
    settings->Load();
    return settings;
}

// Settings that name `databaseFile`, written first, as a program that ran
// before left them.
inline std::unique_ptr<Settings> SettingsForDatabase(const TempDir& dir, const std::filesystem::path& databaseFile) {
    std::filesystem::create_directories(databaseFile.parent_path());
    TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + databaseFile.string() + "\n");
    return MakeSettings(dir);
}

// Scripted answers to the password questions; counts how often it was asked.
class ScriptedPasswords : public PasswordPrompt {
public:
    std::optional<std::string> AskPassword() override {
        ++asked;
        return Next(passwords);
    }
    std::optional<NewPassword> AskNewPassword() override {
        ++asked;
        return Next(newPasswords);
    }
    std::deque<std::optional<std::string>> passwords;
    std::deque<std::optional<NewPassword>> newPasswords;
    int asked = 0;

private:
    template <class T>
    static std::optional<T> Next(std::deque<std::optional<T>>& q) {
        if (q.empty()) return std::nullopt;
        auto v = q.front();
        q.pop_front();
        return v;
    }
};
