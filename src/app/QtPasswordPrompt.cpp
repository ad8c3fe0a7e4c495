/*
 * Asks the password questions with modal dialogs built afresh for each call; any answer but OK
 * yields nothing, otherwise the edits' texts come back as UTF-8.
 */
#include "app/QtPasswordPrompt.h"

#include "app/TEnterPassword.h"
#include "app/TNewPasswordForm.h"

#include <QLineEdit>

std::optional<std::string> QtPasswordPrompt::AskPassword() {
    TEnterPassword dialog;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.PassEdit->text().toStdString();
}

std::optional<PasswordPrompt::NewPassword> QtPasswordPrompt::AskNewPassword() {
    TNewPasswordForm dialog;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return NewPassword{dialog.PassEdit1->text().toStdString(), dialog.PassEdit2->text().toStdString()};
}
