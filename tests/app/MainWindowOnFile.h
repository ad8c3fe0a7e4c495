#pragma once
// The program's main window on the file a fixture filled, for tests under a
// real X server: the settings name the file, the window opens it as at a start
// and is shown at `geometry` and exposed. Use it within
// ASSERT_NO_FATAL_FAILURE, so that a failed start ends the caller too.
#include "app/AppTestSupport.h"
#include "app/TMainForm.h"

#include <QRect>
#include <QTest>
#include <gtest/gtest.h>

inline void ShowMainWindowOnFile(const TempDir& dir, const std::string& file, PasswordPrompt& passwords,
                                 const QRect& geometry, std::unique_ptr<Settings>& settings,
                                 std::unique_ptr<TMainForm>& window) {
    TempDir::Write(dir / "config" / "settings.ini", "[Database]\nOptional Path=" + file + "\n");
    settings = MakeSettings(dir);
    window = std::make_unique<TMainForm>(*settings, passwords);
    ASSERT_FALSE(window->IsTerminated());
    window->setGeometry(geometry);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}
