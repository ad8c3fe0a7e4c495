#pragma once
// Hands web addresses and folders to the desktop's opener. Only http(s)
// addresses are passed on, so a stored or typed text can never start a program.
#include <QString>

namespace DesktopOpener {

bool IsWebAddress(const QString& address);
// Opens an http or https address in the browser; false for anything else.
bool OpenWebAddress(const QString& address);
// Opens a local folder or file with the desktop's default program.
bool OpenLocalPath(const QString& path);

}  // namespace DesktopOpener
